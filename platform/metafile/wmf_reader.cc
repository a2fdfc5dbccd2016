// ReadMetafile: a page image back into drawing operations.
//
// Every length in the file is checked against what is left of its record
// and of the file before it is used, so a truncated or damaged file gives an
// error and never a read outside the data. Records that draw nothing we
// know are skipped; records that make objects still take their slot, so
// later object numbers stay right.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/regular_file.h"
#include "platform/metafile/page.h"
#include "platform/metafile/wmf_format.h"

namespace eoc::platform {
namespace {

// Turns a page image into a PageDrawing in stages: ReadMetafile loads the file, Parse checks the
// placeable header and then the standard header, and Player walks the records up to the end
// record. A Cursor over the file cuts out each record's parameters as a second Cursor, so a
// handler cannot read into the next record. Player carries the origin, pen position, selected font
// and object table from one record to the next, so records have to be played in file order.
// ReadPlaceableBounds shares the first header check but reads just the header's bytes.
constexpr std::size_t kMaxFileBytes = 256u << 20;  // far above any page we write
// The header's object count is a 16-bit number, up to 65535; Parse refuses more than this before
// Player allocates its table.
constexpr int kMaxObjects = 4096;

// A bounds-checked little-endian reader over part of the file. A read past
// the end sets `ok` to false and yields zeros.
class Cursor {
 public:
  // The bytes are borrowed: they must outlive the cursor and the pointers that here() and Take()
  // hand out.
  Cursor(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  bool ok() const { return ok_; }
  std::size_t left() const { return n_ - pos_; }
  const std::uint8_t* here() const { return p_ + pos_; }

  // Failure sticks: once ok_ is false, later skips and reads fail too and the position stays put.
  // A handler can therefore read a run of fields and test ok() once at the end.
  bool Skip(std::size_t n) {
    // Comparing n with what is left, rather than adding it to pos_, cannot overflow however large
    // a length the file gives.
    if (!ok_ || n > left()) return ok_ = false;
    pos_ += n;
    return true;
  }
  std::uint8_t U8() {
    const std::uint8_t* b = Take(1);
    return b ? b[0] : 0;
  }
  std::uint16_t U16() {
    const std::uint8_t* b = Take(2);
    return b ? static_cast<std::uint16_t>(b[0] | b[1] << 8) : 0;
  }
  // The cast brings back the sign: 0xFFFF reads as -1.
  int I16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() {
    // Two statements, because the operands of | have no fixed evaluation order and the low word
    // must be read first.
    const std::uint32_t lo = U16();
    const std::uint32_t hi = U16();
    return lo | hi << 16;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  // Gives a pointer to the next n bytes and steps past them, or null if fewer remain. Taking zero
  // bytes succeeds and yields the current position.
  const std::uint8_t* Take(std::size_t n) {
    if (!ok_ || n > left()) {
      ok_ = false;
      return nullptr;
    }
    const std::uint8_t* b = p_ + pos_;
    pos_ += n;
    return b;
  }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// A page image is opened only as a regular file, without waiting: a FIFO
// named in its place would hold the reader for ever.
Status OpenPageImage(const std::string& path, int& fd) {
  fd = OpenRegularFile(path, O_RDONLY);
  if (fd >= 0) return Status::Ok();
  // The reason is read from errno, so no call that could change it may come between the open and
  // these tests.
  if (errno == EISDIR) return Status::IoError("es una carpeta");
  if (errno == kNotRegular) return Status::IoError("no es un archivo regular");
  return Status::IoError("no se puede abrir");
}

// Reads up to `n` bytes at `at`; false when the file could not be read.
bool ReadAt(int fd, std::uint8_t* to, std::size_t n, off_t at, std::size_t& got) {
  got = 0;
  // pread may return less than asked, so the loop goes on from `got`. The end of the file is not a
  // failure: the result is true with got < n, and callers must compare the two.
  while (got < n) {
    const ssize_t r = ::pread(fd, to + got, n - got, at + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

Status ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& data) {
  int fd = -1;
  if (Status s = OpenPageImage(path, fd); !s.ok()) return s;
  struct stat st;
  // The size is taken from the open descriptor, so it belongs to the file being read even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return Status::IoError("no se puede leer");
  }
  // Checked before the resize, so an oversized file costs no memory.
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    return Status::InvalidInput("archivo demasiado grande");
  }
  data.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  const bool read = ReadAt(fd, data.data(), data.size(), 0, got);
  ::close(fd);
  // A file that shrank after fstat gives fewer bytes than its stated size and is refused here. An
  // empty file passes and is turned down by ParsePlaceable.
  if (!read || got != data.size()) return Status::IoError("no se puede leer");
  return Status::Ok();
}

// A length in whole inches, for a message.
std::string Inches(int units, int units_per_inch) {
  // Rounds to the nearest inch, halves up: 8500 units at 1000 per inch give 9000 / 1000 = 9. The
  // resolution must not be zero.
  return std::to_string((units + units_per_inch / 2) / units_per_inch);
}

// On success the cursor stands just past the 22 bytes. The bounds are filled in before they are
// checked, so they mean something only when the result is Ok.
Status ParsePlaceable(Cursor& c, wmf::PlaceableBounds& b) {
  if (c.left() < static_cast<std::size_t>(wmf::kPlaceableBytes)) {
    return Status::InvalidInput("demasiado corto para el encabezado de p\xE1gina");
  }
  // Kept because the checksum goes over the same bytes again after the cursor has moved on.
  const std::uint8_t* raw = c.here();
  if (c.U32() != wmf::kPlaceableKey)
    return Status::InvalidInput("no es una imagen de p\xE1gina (metarchivo con encabezado)");
  c.U16();  // handle
  b.left = c.I16();
  b.top = c.I16();
  b.right = c.I16();
  b.bottom = c.I16();
  b.units_per_inch = c.U16();
  c.U32();  // reserved
  const std::uint16_t stored = c.U16();
  std::uint16_t sum = 0;
  // The checksum is the XOR of the ten 16-bit words before it, the key included.
  for (int i = 0; i < 10; ++i) sum ^= static_cast<std::uint16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
  if (sum != stored) return Status::InvalidInput("la suma de control del encabezado no coincide");
  if (b.units_per_inch == 0) return Status::InvalidInput("el encabezado no da la resoluci\xF3n");
  if (b.right <= b.left || b.bottom <= b.top)
    return Status::InvalidInput("el marco de la p\xE1gina est\xE1 vac\xEDo");
  // The frame's sides are differences of 16-bit values, at most 65535, so the limit can be passed
  // only below 328 units per inch. At 1 unit per inch it is 200, and a frame 8500 wide is refused.
  const long limit = long{wmf::kMaxPageInches} * b.units_per_inch;
  if (b.right - b.left > limit || b.bottom - b.top > limit) {
    return Status::InvalidInput("la p\xE1gina mide " + Inches(b.right - b.left, b.units_per_inch) +
                                " \xD7 " + Inches(b.bottom - b.top, b.units_per_inch) +
                                " pulgadas (" + std::to_string(b.units_per_inch) +
                                " unidades por pulgada), m\xE1s que cualquier papel (hasta " +
                                std::to_string(wmf::kMaxPageInches) + " \xD7 " +
                                std::to_string(wmf::kMaxPageInches) + ")");
  }
  return Status::Ok();
}

enum class ObjectKind : unsigned char { kFree, kFont, kPen, kOther };
// `font` matters only for kFont. Pens and other objects are recorded just to occupy their slot.
struct Object {
  ObjectKind kind = ObjectKind::kFree;
  PageFont font;
};

// Plays records into a page it does not own. The resolution must be nonzero, since CreateFont
// divides by it; ParsePlaceable has already refused zero.
class Player {
 public:
  Player(PageDrawing& page, int units_per_inch) : page_(page), units_per_inch_(units_per_inch) {}

  Status Play(Cursor& file, std::size_t declared_objects) {
    // The table has its declared size from the start and does not grow; Create fails when no slot
    // is free.
    objects_.assign(declared_objects, Object{});
    while (true) {
      if (file.left() < static_cast<std::size_t>(wmf::kRecordHeadWords) * 2) {
        return Status::InvalidInput("cortado: falta el registro final");
      }
      // A record's size counts 16-bit words and includes its own three-word head: 5 words leave (5
      // - 3) * 2 = 4 parameter bytes. Sizes below 3 are refused first, or the subtraction would
      // wrap.
      const std::uint32_t words = file.U32();
      const std::uint16_t function = file.U16();
      if (words < static_cast<std::uint32_t>(wmf::kRecordHeadWords)) {
        return Status::InvalidInput("registro de tama\xF1o imposible");
      }
      const std::size_t param_bytes = (static_cast<std::size_t>(words) - wmf::kRecordHeadWords) * 2;
      if (param_bytes > file.left()) return Status::InvalidInput("registro cortado");
      // Taking the whole record moves the file cursor to the next one, however much of it the
      // handler reads. That is how unknown records are passed over.
      Cursor params(file.Take(param_bytes), param_bytes);
      if (function == wmf::kEof) return Status::Ok();
      if (Status s = PlayRecord(function, params); !s.ok()) return s;
      // Catches short records for handlers that do not test ok() themselves. Zeros may have
      // reached the page by then, but ReadMetafile discards it on failure.
      if (!params.ok()) return Status::InvalidInput("registro m\xE1s corto que su contenido");
    }
  }

 private:
  Status PlayRecord(std::uint16_t function, Cursor& p) {
    switch (function) {
      case wmf::kSetWindowOrg:
        // Metafile parameters are stored last first, so y comes before x and height before width.
        org_y_ = p.I16();
        org_x_ = p.I16();
        return Status::Ok();
      case wmf::kSetWindowExt: {
        const int h = p.I16();
        const int w = p.I16();
        if (w <= 0 || h <= 0)
          return Status::InvalidInput("la extensi\xF3n de la ventana no es positiva");
        // The window extent replaces the size Parse took from the placeable frame.
        page_.width = w;
        page_.height = h;
        return Status::Ok();
      }
      case wmf::kMoveTo:
        // The origin is subtracted as each point is read, so a later change of origin leaves
        // earlier points alone.
        cur_y_ = p.I16() - org_y_;
        cur_x_ = p.I16() - org_x_;
        return Status::Ok();
      case wmf::kLineTo: {
        const int y = p.I16() - org_y_;
        const int x = p.I16() - org_x_;
        if (p.ok()) page_.lines.push_back(DrawLine{cur_x_, cur_y_, x, y});
        // The end of a line starts the next: a move to (0,0) and lines to (10,0) and (10,5) give
        // two joined lines.
        cur_x_ = x;
        cur_y_ = y;
        return Status::Ok();
      }
      case wmf::kCreateFontIndirect:
        return CreateFont(p);
      case wmf::kCreatePenIndirect:
        return Create(Object{ObjectKind::kPen, {}});
      case wmf::kCreateBrushIndirect:
      case wmf::kCreatePalette:
      case wmf::kCreatePatternBrush:
      case wmf::kCreateRegion:
      case wmf::kDibCreatePatternBrush:
        return Create(Object{ObjectKind::kOther, {}});
      case wmf::kSelectObject: {
        const Object* o = Lookup(p.U16());
        if (!o) return Status::InvalidInput("selecciona un objeto que no existe");
        // The font is copied, so deleting its object later does not affect text that follows.
        // Selecting any other kind changes nothing here.
        if (o->kind == ObjectKind::kFont) font_ = o->font;
        return Status::Ok();
      }
      case wmf::kDeleteObject: {
        const std::uint16_t i = p.U16();
        if (!Lookup(i)) return Status::InvalidInput("borra un objeto que no existe");
        // The slot is freed in place, so the other objects keep their numbers.
        objects_[i] = Object{};
        return Status::Ok();
      }
      case wmf::kTextOut: {
        const int len = p.I16();
        if (len < 0) return Status::InvalidInput("largo de texto negativo");
        const std::uint8_t* s = p.Take(static_cast<std::size_t>(len));
        // Text of odd length has a padding byte: after 5 characters one byte is skipped, so that y
        // starts on a word boundary.
        p.Skip(static_cast<std::size_t>(len) % 2);
        const int y = p.I16();
        const int x = p.I16();
        // Must come before AddText, because a failed Take leaves `s` null.
        if (!p.ok()) return Status::InvalidInput("registro de texto m\xE1s corto que su texto");
        AddText(x, y, s, len);
        return Status::Ok();
      }
      case wmf::kExtTextOut: {
        const int y = p.I16();
        const int x = p.I16();
        const int len = p.I16();
        const std::uint16_t options = p.U16();
        if (len < 0) return Status::InvalidInput("largo de texto negativo");
        // The rectangle of four 16-bit values is present only when one of these flags is set.
        // Skipping it otherwise would lose the first 8 bytes of text.
        if (options & (wmf::kEtoOpaque | wmf::kEtoClipped)) p.Skip(8);
        const std::uint8_t* s = p.Take(static_cast<std::size_t>(len));
        if (!p.ok()) return Status::InvalidInput("registro de texto m\xE1s corto que su texto");
        AddText(x, y, s, len);
        return Status::Ok();
      }
      case wmf::kStretchDib:
        return StretchDib(p);
      default:
        return Status::Ok();  // nothing we draw
    }
  }

  // Gives null for a number beyond the table and for a slot that is empty or was deleted.
  Object* Lookup(std::uint16_t index) {
    if (index >= objects_.size() || objects_[index].kind == ObjectKind::kFree) return nullptr;
    return &objects_[index];
  }

  Status Create(const Object& o) {
    // Creating records carry no number: an object gets the lowest free slot, and later records
    // rely on that. With slots 0 to 2 filled and 1 deleted, the next object becomes 1.
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [](const Object& x) { return x.kind == ObjectKind::kFree; });
    if (it == objects_.end())
      return Status::InvalidInput("la tabla de objetos pasa su tama\xF1o declarado");
    *it = o;
    return Status::Ok();
  }

  Status CreateFont(Cursor& p) {
    Object o{ObjectKind::kFont, {}};
    const int height = p.I16();
    p.Skip(6);  // width, escapement, orientation
    o.font.weight = std::clamp(p.I16(), 0, 1000);
    o.font.italic = p.U8() != 0;
    o.font.underline = p.U8() != 0;
    p.Skip(6);  // strike-out .. pitch and family
    if (!p.ok()) return Status::InvalidInput("registro de fuente demasiado corto");
    // The face name runs to its zero, to the end of the record, or to the
    // 31 characters its field holds besides the zero.
    const std::size_t max_face = std::min<std::size_t>(p.left(), wmf::kFaceNameBytes - 1);
    // This cannot fail, as max_face is no more than what is left. A record ending here gives an
    // empty name.
    const std::uint8_t* face = p.Take(max_face);
    const void* zero = std::memchr(face, 0, max_face);
    const std::size_t face_len = zero ? static_cast<const std::uint8_t*>(zero) - face : max_face;
    o.font.typeface.assign(reinterpret_cast<const char*>(face), face_len);
    const long magnitude = height < 0 ? -static_cast<long>(height) : height;
    // Undoes wmf::FontHeight, with rounding: at 1000 units per inch 8 pt is written as -111, and
    // (111 * 72 + 500) / 1000 gives 8 again. The sign of the height is dropped.
    o.font.size_pt = static_cast<int>((magnitude * 72 + units_per_inch_ / 2) / units_per_inch_);
    return Create(o);
  }

  void AddText(int x, int y, const std::uint8_t* s, int len) {
    page_.texts.push_back(DrawText{x - org_x_, y - org_y_, font_,
                                   std::string(reinterpret_cast<const char*>(s), len)});
  }

  Status StretchDib(Cursor& p) {
    p.U32();  // raster operation
    const std::uint16_t usage = p.U16();
    p.Skip(8);  // source rectangle: we draw the whole bitmap
    DrawImage im;
    // A negative width or height is kept as it is; RenderPage normalizes the rectangle when
    // drawing.
    im.h = p.I16();
    im.w = p.I16();
    im.y = p.I16() - org_y_;
    im.x = p.I16() - org_x_;
    const std::uint32_t header_size = p.U32();
    const std::int32_t width = p.I32();
    const std::int32_t height = p.I32();
    p.U16();  // planes
    const std::uint16_t bits = p.U16();
    const std::uint32_t compression = p.U32();
    p.Skip(12);  // image size, resolution
    const std::uint32_t colours = p.U32();
    p.U32();  // important colours
    if (!p.ok()) return Status::InvalidInput("registro de imagen demasiado corto");
    // The 40 standard bytes are already read, so only the excess of a longer header is skipped.
    // The size test comes first to keep the subtraction from wrapping.
    if (header_size < static_cast<std::uint32_t>(wmf::kBitmapInfoHeaderBytes) ||
        !p.Skip(header_size - wmf::kBitmapInfoHeaderBytes)) {
      return Status::InvalidInput("encabezado de imagen no v\xE1lido");
    }
    if (usage != wmf::kDibRgbColors || bits != 24 || compression != 0) {
      return Status::InvalidInput("la imagen no es un mapa de bits simple de 24 bits");
    }
    // Bounding both sides to 32767 keeps the byte count below within 64 bits and makes negating
    // the height well defined.
    if (width <= 0 || width > INT16_MAX || height == 0 || height < -INT16_MAX ||
        height > INT16_MAX) {
      return Status::InvalidInput("tama\xF1o de imagen fuera de rango");
    }
    // A 24-bit picture does not need its colour table, but the table lies before the pixels and
    // has to be stepped over, 4 bytes an entry.
    if (colours > 256 || !p.Skip(static_cast<std::size_t>(colours) * 4)) {
      return Status::InvalidInput("tabla de colores de la imagen no v\xE1lida");
    }
    im.pixel_w = width;
    im.pixel_h = height < 0 ? -height : height;
    const std::size_t stride = static_cast<std::size_t>(wmf::DibStride(width));
    // The pixels must be present in the record before memory is set aside for them. A row of 2
    // pixels takes 6 bytes, padded to 8.
    const std::uint8_t* pixels = p.Take(stride * static_cast<std::size_t>(im.pixel_h));
    if (!pixels) return Status::InvalidInput("p\xEDxeles de la imagen cortados");
    im.bgr.assign(pixels, pixels + stride * im.pixel_h);
    if (height < 0) {  // top-down rows: keep ours bottom-up
      // Each row in the first half changes places with its mirror image; with 3 rows, 0 and 2 swap
      // and the middle one stays.
      for (int r = 0; r < im.pixel_h / 2; ++r) {
        std::swap_ranges(im.bgr.begin() + r * stride, im.bgr.begin() + (r + 1) * stride,
                         im.bgr.begin() + (im.pixel_h - 1 - r) * stride);
      }
    }
    page_.images.push_back(std::move(im));
    return Status::Ok();
  }

  PageDrawing& page_;
  int units_per_inch_;
  std::vector<Object> objects_;
  // Text that comes before any font is selected gets PageFont's defaults.
  PageFont font_;
  int org_x_ = 0, org_y_ = 0;
  int cur_x_ = 0, cur_y_ = 0;
};

Status Parse(const std::vector<std::uint8_t>& data, PageDrawing& page) {
  Cursor c(data.data(), data.size());
  wmf::PlaceableBounds b;
  if (Status s = ParsePlaceable(c, b); !s.ok()) return s;
  if (c.left() < static_cast<std::size_t>(wmf::kHeaderBytes))
    return Status::InvalidInput("encabezado cortado");
  const std::uint16_t type = c.U16();
  const std::uint16_t header_words = c.U16();
  c.U16();  // version
  const std::uint32_t size_words = c.U32();
  const std::uint16_t objects = c.U16();
  c.U32();  // largest record
  c.U16();  // members
  // The header must be exactly 9 words, because the records are read from right behind those 18
  // bytes.
  if ((type != 1 && type != 2) || header_words != wmf::kHeaderWords) {
    return Status::InvalidInput("encabezado de metarchivo no v\xE1lido");
  }
  // The stated size leaves out the placeable header. A longer file is accepted; the subtraction
  // cannot wrap, as ParsePlaceable has already required those 22 bytes.
  if (static_cast<std::uint64_t>(size_words) * 2 > data.size() - wmf::kPlaceableBytes) {
    return Status::InvalidInput("cortado: m\xE1s corto de lo que dice su encabezado");
  }
  if (objects > kMaxObjects) return Status::InvalidInput("demasiados objetos");
  // Clears whatever the caller's page held, since Player only appends.
  page = PageDrawing{};
  page.width = b.right - b.left;
  page.height = b.bottom - b.top;
  Player player(page, b.units_per_inch);
  return player.Play(c, objects);
}

}  // namespace

namespace wmf {

// Gives the page's size without loading the file. Ok speaks for the header alone: the records
// behind it may still be damaged.
Status ReadPlaceableBounds(const std::string& path, PlaceableBounds& bounds) {
  int fd = -1;
  if (Status s = OpenPageImage(path, fd); !s.ok()) {
    return Status::IoError("imagen de p\xE1gina " + path + ": " + s.message());
  }
  std::uint8_t head[kPlaceableBytes];
  std::size_t got = 0;
  const bool read = ReadAt(fd, head, sizeof head, 0, got);
  ::close(fd);
  if (!read) return Status::IoError("imagen de p\xE1gina " + path + ": no se puede leer");
  if (got != sizeof head) {
    return Status::InvalidInput("imagen de p\xE1gina " + path +
                                ": demasiado corta para el encabezado");
  }
  Cursor c(head, sizeof head);
  if (Status s = ParsePlaceable(c, bounds); !s.ok()) {
    return Status::InvalidInput("imagen de p\xE1gina " + path + ": " + s.message());
  }
  return Status::Ok();
}

}  // namespace wmf

Status ReadMetafile(const std::string& path, PageDrawing& page) {
  std::vector<std::uint8_t> data;
  Status s = ReadWholeFile(path, data);
  if (s.ok()) s = Parse(data, page);
  if (!s.ok()) {
    // Player may have added drawings before it met the bad record; the caller gets an empty
    // default page rather than part of one.
    page = PageDrawing{};
    return s.Prefixed("imagen de p\xE1gina " + path + ": ");
  }
  return Status::Ok();
}

}  // namespace eoc::platform
