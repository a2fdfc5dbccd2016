// RenderPage: plays a page image onto a QPainter.
//
// Positions are mapped from thousandths of an inch straight into device
// coordinates of the target rectangle, and fonts are sized in device pixels
// (through the device's own resolution), so a page renders the same on a
// screen image, a printer and a PDF. Arial is drawn with Liberation Sans,
// which has the same metrics. Texts are drawn with the top of their cell at
// their y, as they were laid out.
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <algorithm>
#include <mutex>

#include "eoc/host_api/render.h"
#include "platform/metafile/page.h"
#include "platform/metafile/wmf_format.h"
#include "platform/runtime/windows1252_qt.h"

namespace eoc::platform {
namespace {

void InstallFontSubstitutions() {
  static std::once_flag once;
  std::call_once(once, [] { QFont::insertSubstitution("Arial", "Liberation Sans"); });
}

// From page units to device coordinates of the target.
struct Mapping {
  double x0, y0, sx, sy;
  QPointF Map(int x, int y) const { return QPointF(x0 + x * sx, y0 + y * sy); }
};

QImage ToQImage(const DrawImage& im) {
  QImage out(im.pixel_w, im.pixel_h, QImage::Format_RGB888);
  const auto stride = static_cast<std::size_t>(wmf::DibStride(im.pixel_w));
  for (int row = 0; row < im.pixel_h; ++row) {
    const std::uint8_t* src =
        im.bgr.data() + stride * static_cast<std::size_t>(im.pixel_h - 1 - row);
    uchar* dst = out.scanLine(row);
    for (int x = 0; x < im.pixel_w; ++x) {
      dst[3 * x + 0] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x + 0];
    }
  }
  return out;
}

QFont ToQFont(const PageFont& f, double pixel_height, const QPaintDevice* device) {
  QFont font(QString::fromLatin1(f.typeface.data(), static_cast<qsizetype>(f.typeface.size())));
  // A point size through the device's resolution gives a fractional pixel
  // size, which setPixelSize cannot.
  const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
  font.setPointSizeF(std::max(pixel_height, 0.01) * 72.0 / dpi);
  font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 1, 1000)));
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setKerning(false);
  return font;
}

}  // namespace

Status PageSizeInches(const std::string& wmf_path, QSizeF& size) {
  wmf::PlaceableBounds b;
  if (Status s = wmf::ReadPlaceableBounds(wmf_path, b); !s.ok()) return s;
  size = QSizeF(double(b.right - b.left) / b.units_per_inch,
                double(b.bottom - b.top) / b.units_per_inch);
  return Status::Ok();
}

Status RenderPage(QPainter& painter, const std::string& wmf_path, const QRectF& target) {
  PageDrawing page;
  if (Status s = ReadMetafile(wmf_path, page); !s.ok()) return s;
  InstallFontSubstitutions();

  const Mapping m{target.x(), target.y(), target.width() / page.width,
                  target.height() / page.height};
  painter.save();

  for (const DrawImage& im : page.images) {
    const QPointF a = m.Map(im.x, im.y);
    const QPointF b = m.Map(im.x + im.w, im.y + im.h);
    painter.drawImage(QRectF(a, b).normalized(), ToQImage(im));
  }

  // A thin line: its width in the page, but never thinner than one device
  // pixel.
  const double pen_width = wmf::kPenWidth * std::min(m.sx, m.sy);
  QPen pen(Qt::black);
  pen.setCapStyle(Qt::FlatCap);
  if (pen_width < 1.0) {
    pen.setWidth(0);  // cosmetic: one device pixel
  } else {
    pen.setWidthF(pen_width);
  }
  painter.setPen(pen);
  for (const DrawLine& l : page.lines) painter.drawLine(m.Map(l.x1, l.y1), m.Map(l.x2, l.y2));

  painter.setPen(Qt::black);
  const PageFont* current = nullptr;
  QFont font;
  double ascent = 0;
  for (const DrawText& t : page.texts) {
    if (!current || !(*current == t.font)) {
      const double em = static_cast<double>(-wmf::FontHeight(t.font.size_pt)) * m.sy;
      font = ToQFont(t.font, em, painter.device());
      painter.setFont(font);
      ascent = QFontMetricsF(painter.font(), painter.device()).ascent();
      current = &t.font;
    }
    const QPointF top_left = m.Map(t.x, t.y);
    painter.drawText(QPointF(top_left.x(), top_left.y() + ascent), FromWindows1252(t.text));
  }

  painter.restore();
  return Status::Ok();
}

}  // namespace eoc::platform
