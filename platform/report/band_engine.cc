#include "platform/report/band_engine.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "eoc/report.h"
#include "platform/report/text_wrap.h"

namespace eoc::platform {

using host::kAuto;
using host::Kind;
using host::ValueKind;

namespace {

// Letter paper turned on its side, 11 by 8.5 inches; a landscape page takes this size whatever
// paper the layout names.
constexpr int kLandscapeWidth = 11000, kLandscapeHeight = 8500;

// How far a text may reach past a rule beside it: a glyph's advance ends in
// blank side bearing, so a text that long does not ink the rule (a bold
// "0001" in the item column reaches 8 past it).
constexpr int kRuleAllowance = 12;

// What a number drawn smaller keeps clear of the rules and numbers beside it.
constexpr int kNumberGap = 20;

// A number its kept span would shrink below this size goes whole, in its own
// size, onto the line below where that line is free wide enough.
constexpr int kSmallestOnItsLine = 5;

int OrZero(int v) { return v == kAuto ? 0 : v; }

// How wide the line [top, bottom) of a band is free from x rightwards, but
// for `own`: 0 where something stands at x, or the line leaves the band.
int FreeWidth(std::span<const Obstacle> obstacles, const Obstacle* own, int x, int top, int bottom,
              int right, int band_bottom) {
  if (bottom > band_bottom) return 0;
  int end = right;
  for (const Obstacle& o : obstacles) {
    if (&o == own || o.top >= bottom || o.bottom <= top) continue;
    if (o.left <= x && o.right >= x) return 0;
    if (o.left > x) end = std::min(end, o.left);
  }
  return std::max(0, end - x);
}

// Exactly "1" is on, once trailing blanks are gone: "1  " is on, while "01" and an empty value are
// off.
bool IsOn(std::string_view value) { return host::TrimRight(value) == "1"; }

bool IsNumeric(ValueKind t) { return t != ValueKind::kText && t != ValueKind::kFixed; }

// Bytes a bound value occupies.
std::size_t ValueSize(const host::BoundValue& v) {
  switch (v.type) {
    case ValueKind::kFloat:
      return sizeof(double);
    case ValueKind::kByte:
      return 1;
    case ValueKind::kText:
    case ValueKind::kFixed:
      return v.size > 0 ? static_cast<std::size_t>(v.size) : 0;
    default:
      return sizeof(std::int32_t);
  }
}

// Copies the bytes out instead of casting the pointer, since the values kept for footers are
// packed without padding: a double kept after a single byte starts at offset 1.
double NumberAt(ValueKind t, const void* p) {
  switch (t) {
    case ValueKind::kFloat: {
      double d;
      std::memcpy(&d, p, sizeof d);
      return d;
    }
    case ValueKind::kByte:
      return *static_cast<const unsigned char*>(p);
    default: {
      std::int32_t i;
      std::memcpy(&i, p, sizeof i);
      return i;
    }
  }
}

// A fixed text is its full size, blanks included; the other kind ends at its first zero byte, or
// at its size if there is none. The view points into the value's own storage, so it changes when
// the variable does.
std::string_view TextAt(const host::BoundValue& v, const void* p) {
  const char* s = static_cast<const char*>(p);
  const std::size_t n = ValueSize(v);
  if (v.type == ValueKind::kFixed) return std::string_view(s, n);
  const void* z = std::memchr(s, 0, n);
  return std::string_view(s, z ? static_cast<std::size_t>(static_cast<const char*>(z) - s) : n);
}

// A style number: a weight plus the italic and underline flags.
void ApplyStyle(int style, PageFont& f) {
  // The weight sits in the bits below the italic flag. A style of flags alone has weight 0 and
  // gets the regular weight.
  const int weight = style & (host::kStyleItalic - 1);
  f.weight = weight > 0 ? weight : host::kWeightRegular;
  f.italic = (style & host::kStyleItalic) != 0;
  f.underline = (style & host::kStyleUnderline) != 0;
}

}  // namespace

BandEngine::BandEngine(const host::ReportDecl& layout, std::span<const host::BoundValue> bound)
    : layout_(layout), bound_(bound.begin(), bound.end()) {
  rows_.assign(layout.controls.begin(), layout.controls.end());
  if (!layout.continuation.empty() && host::IsBand(layout.continuation.front().kind)) {
    continuation_ = static_cast<int>(rows_.size()) + 1;
    rows_.insert(rows_.end(), layout.continuation.begin(), layout.continuation.end());
  }
  host::ReportDecl all = layout;
  all.controls = rows_;
  shape_ = ReportShape::Of(all);
  // The continuation shows the outermost group as it went on: its values
  // are kept with those of that group's footer.
  if (continuation_ && !shape_.groups.empty()) {
    const BandShape& band = shape_.bands[static_cast<std::size_t>(continuation_ - 1)];
    std::vector<int>& kept = shape_.footer_values.front();
    for (int n = band.first; n <= band.last; ++n) {
      const int b = rows_[static_cast<std::size_t>(n - 1)].bound;
      if (b >= 0 && std::find(kept.begin(), kept.end(), b) == kept.end()) kept.push_back(b);
    }
  }
  controls_.resize(rows_.size());
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    ControlState& c = controls_[i];
    c.decl = &rows_[i];
    if (c.decl->picture) ParsePicture(c.decl->picture, c.picture);
    if (c.decl->text) c.text = c.decl->text;
  }
  live_.resize(bound_.size());
  for (std::size_t i = 0; i < bound_.size(); ++i) live_[i] = bound_[i].address;
  groups_.resize(shape_.groups.size());
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    GroupState& s = groups_[g];
    s.footer_view = live_;
    std::size_t total = 0;
    for (int b : shape_.footer_values[g])
      if (b < static_cast<int>(bound_.size()))
        total += ValueSize(bound_[static_cast<std::size_t>(b)]);
    s.kept.assign(total, 0);
    std::size_t off = 0;
    for (int b : shape_.footer_values[g]) {
      if (b >= static_cast<int>(bound_.size())) continue;
      s.footer_view[static_cast<std::size_t>(b)] = s.kept.data() + off;
      off += ValueSize(bound_[static_cast<std::size_t>(b)]);
    }
  }
  page_.width = layout.paper_w > 0 ? layout.paper_w : 8500;
  page_.height = layout.paper_h > 0 ? layout.paper_h : 11000;
}

// Controls are numbered from 1, so number n is at index n - 1. Null for 0 and for numbers past the
// last control, which is how the setters ignore them.
const host::ControlDecl* BandEngine::Control(int number) const {
  if (number < 1 || number > LastControl()) return nullptr;
  return controls_[static_cast<std::size_t>(number - 1)].decl;
}

void BandEngine::SetProperty(int control, int property, std::string_view value) {
  // Number 0 addresses the report itself. Orientation is read when a page starts, so a change made
  // while a page is open shows on the next one.
  if (control == 0) {
    if (property == host::kPropLandscape) landscape_ = IsOn(value);
    if (property == host::kPropPrintPreviewed) print_previewed_ = IsOn(value);
    return;
  }
  if (!Control(control)) return;
  ControlState& c = controls_[static_cast<std::size_t>(control - 1)];
  if (property == host::kPropText) c.text.assign(value);
  if (property == host::kPropPageBreakAfter && host::IsBand(c.decl->kind))
    c.page_break_after = IsOn(value);
}

void BandEngine::SetFont(int control, std::string_view typeface, int size, int /*color*/,
                         int style) {
  // Pages print in black only, so the colour is not kept.
  if (!Control(control)) return;
  // Replaces the whole earlier override: an empty typeface, or a size or style of 0, falls back to
  // the inherited one, not to what the previous call set.
  FontOverride& f = controls_[static_cast<std::size_t>(control - 1)].font_override;
  f.set = true;
  f.typeface.assign(host::TrimRight(typeface));
  f.size = size;
  f.style = style;
  // Fonts are worked out again at the next PrintBand or EndReport, so several changes in a row
  // cost one pass.
  fonts_dirty_ = true;
}

void BandEngine::SetImage(int control, DrawImage image) {
  if (!Control(control)) return;
  controls_[static_cast<std::size_t>(control - 1)].image = std::move(image);
}

// A control's font: its own override if set; otherwise the parts its layout
// gives over its band's font, which is the band's override or the report's
// default font.
void BandEngine::ResolveFonts() {
  PageFont report_font;
  report_font.typeface = layout_.default_typeface ? layout_.default_typeface : "Arial";
  report_font.size_pt = layout_.default_size > 0 ? layout_.default_size : 8;
  ApplyStyle(layout_.default_style, report_font);
  auto apply_override = [&](const FontOverride& o, PageFont& f) {
    if (!o.typeface.empty()) f.typeface = o.typeface;
    if (o.size > 0) f.size_pt = o.size;
    if (o.style > 0) ApplyStyle(o.style, f);
  };
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    ControlState& c = controls_[i];
    const int band = shape_.band_of[i];
    PageFont f = report_font;
    const bool is_band = host::IsBand(c.decl->kind);
    if (!is_band && band > 0) {
      const ControlState& b = controls_[static_cast<std::size_t>(band - 1)];
      if (b.font_override.set) apply_override(b.font_override, f);
    }
    const host::FontSpec& spec = c.decl->font;
    if (spec.typeface) f.typeface = spec.typeface;
    if (spec.size > 0) f.size_pt = spec.size;
    if (spec.style > 0) ApplyStyle(spec.style, f);
    if (c.font_override.set) apply_override(c.font_override, f);
    const FontFace& face = FindFace(f.typeface, f.weight >= 600, f.italic);
    // A face replaced by the standard one is drawn as that one everywhere.
    if (!face.drawn_typeface.empty()) f.typeface = face.drawn_typeface;
    c.font = f;
    c.measure = FontMeasure{&face, f.size_pt};
  }
  fonts_dirty_ = false;
  FindRooms();
  FindNumberSpans();
}

bool BandEngine::IsFitted(const ControlState& c) const {
  const host::ControlDecl& d = *c.decl;
  if (d.hidden) return false;
  if (d.kind == Kind::kText || d.kind == Kind::kTextBox) return true;
  // A number, date or time keeps its picture, also when it is held as text.
  const Picture::Kind shape = c.picture.kind;
  if (shape != Picture::Kind::kText && shape != Picture::Kind::kNone) return false;
  return d.kind == Kind::kValue && d.bound >= 0 && d.bound < static_cast<int>(bound_.size()) &&
         !IsNumeric(bound_[static_cast<std::size_t>(d.bound)].type);
}

// Where a control stands in its band. A value of no declared width takes
// what its picture can print: a fitted one its room, a number all its
// positions.
Box BandEngine::ControlBox(const ControlState& c) const {
  const host::ControlDecl& d = *c.decl;
  Box b;
  b.left = OrZero(d.x);
  b.top = OrZero(d.y);
  if (d.kind == Kind::kLine) {
    b.right = b.left + std::max(0, OrZero(d.w)) + 1;
    b.bottom = b.top + std::max(0, OrZero(d.h)) + 1;
    b.narrows = OrZero(d.h) != 0;
    if (b.narrows) b.reach = kRuleAllowance;
    return b;
  }
  b.bottom = b.top + (d.h != kAuto ? d.h : c.measure.TextHeight());
  b.keep = c.measure.TextWidth(" ");
  int w = d.w;
  if (w == kAuto) {
    if (d.kind == Kind::kText) {
      w = d.offset + c.measure.TextWidth(host::TrimRight(c.text));
    } else if (c.fitted) {
      w = d.offset + c.room.width;
    } else if (d.kind == Kind::kValue || d.kind == Kind::kPageNumber) {
      int positions = c.picture.width;
      if (c.picture.kind == Picture::Kind::kDate) positions = 10;
      if (c.picture.kind == Picture::Kind::kTime) positions = 8;
      if (c.picture.kind == Picture::Kind::kPattern)
        positions = static_cast<int>(c.picture.pattern.size());
      w = positions * c.measure.TextWidth("0");
    } else {
      w = 0;
    }
  }
  b.right = b.left + std::max(1, w);
  return b;
}

// How far right of a band's left edge its controls may print: the detail
// area's right edge, or the band's own width where narrower.
int BandEngine::RightLimit(const ControlState& band) const {
  const host::ControlDecl& d = *band.decl;
  const bool on_page = d.kind == Kind::kPageHeader || d.kind == Kind::kPageFooter;
  const int band_x = (on_page ? 0 : layout_.detail_x) + OrZero(d.x);
  const int limit = layout_.detail_x + layout_.detail_w - band_x;
  return d.w != kAuto ? std::min(limit, d.w) : limit;
}

// Rooms depend only on the layout and the fonts: they are found once per
// font change. A first round finds the widths, a second the lines, now that
// the fitted values' boxes reach as far as they may print.
void BandEngine::FindRooms() {
  std::vector<Box> others;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t band = 0; band < controls_.size(); ++band) {
      const ControlState& b = controls_[band];
      if (!host::IsBand(b.decl->kind)) continue;
      const BandShape& s = shape_.bands[band];
      const int right_limit = RightLimit(b);
      const int bottom_limit = BandHeight(static_cast<int>(band) + 1);
      for (int n = s.first; n <= s.last; ++n) {
        ControlState& c = controls_[static_cast<std::size_t>(n - 1)];
        if (round == 0) c.fitted = IsFitted(c);
        if (!c.fitted) continue;
        others.clear();
        for (int m = s.first; m <= s.last; ++m) {
          const ControlState& o = controls_[static_cast<std::size_t>(m - 1)];
          if (m != n && !o.decl->hidden) others.push_back(ControlBox(o));
        }
        const host::ControlDecl& d = *c.decl;
        const int start = OrZero(d.x) + d.offset;
        c.room = FindRoom(start, OrZero(d.y), c.measure.TextHeight(), c.measure.LineSpacing(),
                          right_limit, bottom_limit, others);
        // Right-aligned and centred texts of a declared width stay in it.
        if (d.align != host::Align::kLeft && d.w != kAuto)
          c.room.width = std::min(c.room.width, d.w - d.offset);
        c.room.fill = std::min(c.room.fill, c.room.width);
      }
    }
  }
}

// The spans of the numbers of every band, found with the rooms.
void BandEngine::FindNumberSpans() {
  std::vector<NumberSlot> slots;
  std::vector<Obstacle> obstacles;
  std::vector<ControlState*> numbers;
  std::string widest;
  for (std::size_t band = 0; band < controls_.size(); ++band) {
    const ControlState& b = controls_[band];
    if (!host::IsBand(b.decl->kind)) continue;
    const BandShape& s = shape_.bands[band];
    const int band_right = RightLimit(b);
    slots.clear();
    obstacles.clear();
    numbers.clear();
    for (int n = s.first; n <= s.last; ++n) {
      ControlState& c = controls_[static_cast<std::size_t>(n - 1)];
      const host::ControlDecl& d = *c.decl;
      c.kept = false;
      if (d.hidden) continue;
      if (d.kind == Kind::kLine) {
        if (OrZero(d.w) == 0 && OrZero(d.h) != 0)
          obstacles.push_back({OrZero(d.x), OrZero(d.x), OrZero(d.y), OrZero(d.y) + OrZero(d.h)});
        continue;
      }
      if (d.kind != Kind::kValue || c.fitted || c.picture.kind != Picture::Kind::kNumber) {
        const Box box = ControlBox(c);
        obstacles.push_back({box.left, box.right, box.top, box.bottom});
        continue;
      }
      const std::string digits = WidestNumber(c.picture);
      widest.assign(static_cast<std::size_t>(std::max(0, c.picture.width)) -
                        std::min(digits.size(), static_cast<std::size_t>(c.picture.width)),
                    ' ');
      widest += digits;
      NumberSlot slot;
      slot.top = OrZero(d.y);
      slot.bottom = slot.top + c.measure.TextHeight();
      slot.usual.left = OrZero(d.x) + AlignedLeft(c, widest);
      slot.usual.right = slot.usual.left + c.measure.TextWidth(digits);
      slot.anchor = d.align == host::Align::kRight ? slot.usual.right : slot.usual.left;
      slots.push_back(slot);
      numbers.push_back(&c);
    }
    FindNumberColumns(slots, obstacles, band_right, kNumberGap);
    // The line below a number meets the other numbers where they print.
    const std::size_t others = obstacles.size();
    for (const NumberSlot& slot : slots)
      obstacles.push_back({slot.usual.left, slot.usual.right, slot.top, slot.bottom});
    const int band_bottom = BandHeight(static_cast<int>(band) + 1);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      ControlState& c = *numbers[i];
      c.kept = true;
      c.usual = slots[i].usual;
      c.kept_span = slots[i].kept;
      const int top = OrZero(c.decl->y) + c.measure.LineSpacing();
      c.below = FreeWidth(obstacles, &obstacles[others + i], c.kept_span.left, top,
                          top + c.measure.TextHeight(), band_right, band_bottom) -
                kNumberGap;
    }
  }
}

void BandEngine::PrintBand(int number) {
  const host::ControlDecl* d = Control(number);
  if (!d || !host::IsBand(d->kind)) return;
  // Page headers and footers are drawn by StartPage and FinishPage, and a group prints through its
  // detail band, so asking for one of these directly does nothing.
  if (d->kind == Kind::kPageHeader || d->kind == Kind::kPageFooter || d->kind == Kind::kGroup)
    return;
  if (fonts_dirty_) ResolveFonts();
  const int group = shape_.bands[static_cast<std::size_t>(number - 1)].group;
  if (group >= 0 && d->kind == Kind::kDetail) {
    PrintGroupBand(number, group);
  } else {
    PlaceBand(number, live_);
  }
}

void BandEngine::PrintGroupBand(int number, int group) {
  const GroupShape& g = shape_.groups[static_cast<std::size_t>(group)];
  GroupState& s = groups_[static_cast<std::size_t>(group)];
  KeyText(g.key,
          g.key >= 0 && g.key < static_cast<int>(live_.size())
              ? live_[static_cast<std::size_t>(g.key)]
              : nullptr,
          key_scratch_);
  if (!s.active || key_scratch_ != s.key) {
    if (s.active && g.footer) PlaceBand(g.footer, s.footer_view);
    s.active = true;
    s.key.assign(key_scratch_);
    if (group == 0) ++groups_started_;
    if (g.header) {
      opening_group_ = group == 0;
      PlaceBand(g.header, live_);
      opening_group_ = false;
      KeepFooterValues(group);
    }
  }
  PlaceBand(number, live_);
  KeepFooterValues(group);
}

// A numeric key is its raw bytes, compared but never shown. Without an address the key is empty
// for every row, so the group starts once and lasts until EndReport.
void BandEngine::KeyText(int bound, const void* address, std::string& out) const {
  out.clear();
  if (!address) return;
  const host::BoundValue& v = bound_[static_cast<std::size_t>(bound)];
  if (IsNumeric(v.type)) {
    out.assign(static_cast<const char*>(address), ValueSize(v));
  } else {
    out.assign(host::TrimRight(TextAt(v, address)));  // keys compare without trailing blanks
  }
}

void BandEngine::KeepFooterValues(int group) {
  GroupState& s = groups_[static_cast<std::size_t>(group)];
  for (int b : shape_.footer_values[static_cast<std::size_t>(group)]) {
    if (b >= static_cast<int>(bound_.size())) continue;
    const std::size_t i = static_cast<std::size_t>(b);
    // The cast is sound because these entries point into the group's own `kept` buffer, as the
    // constructor set them, and not at the caller's variables.
    std::memcpy(const_cast<void*>(s.footer_view[i]), live_[i], ValueSize(bound_[i]));
  }
}

void BandEngine::EndReport() {
  if (fonts_dirty_) ResolveFonts();
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    GroupState& s = groups_[g];
    // The group is still active while its footer is placed, so that a page opened by the first
    // group's footer records its key.
    if (s.active && shape_.groups[g].footer) PlaceBand(shape_.groups[g].footer, s.footer_view);
    s.active = false;
  }
  // If nothing was printed no page is open, and the sink gets none.
  if (page_open_) FinishPage();
}

int BandEngine::BandHeight(int number) const {
  const ControlState& b = controls_[static_cast<std::size_t>(number - 1)];
  if (b.decl->h != kAuto) return b.decl->h;
  // An auto height: down to the lowest control.
  const BandShape& s = shape_.bands[static_cast<std::size_t>(number - 1)];
  // Controls at y 0 with height 200 and at y 100 with height 150 make a band of 250; a band
  // without controls has height 0.
  int h = 0;
  for (int n = s.first; n <= s.last; ++n) {
    const ControlState& c = controls_[static_cast<std::size_t>(n - 1)];
    const int ch = c.decl->h != kAuto ? c.decl->h : c.measure.TextHeight();
    h = std::max(h, OrZero(c.decl->y) + ch);
  }
  return h;
}

void BandEngine::PlaceBand(int number, const std::vector<const void*>& values) {
  const ControlState& b = controls_[static_cast<std::size_t>(number - 1)];
  const int h = BandHeight(number);
  if (page_open_ && cursor_ > first_top_ && cursor_ + h > bottom_) {
    if (number == layout_.keep_with_previous && previous_.valid && previous_.top > first_top_)
      CarryPreviousBand();
    else
      FinishPage();
  }
  if (!page_open_) StartPage();
  if (!groups_.empty() && groups_.front().active &&
      (page_key_count_ == 0 || page_keys_[page_key_count_ - 1] != groups_.front().key)) {
    if (page_key_count_ == page_keys_.size()) page_keys_.emplace_back();
    page_keys_[page_key_count_++].assign(groups_.front().key);
  }
  previous_ = {true, cursor_, cursor_ + h, text_count_, line_count_, image_count_};
  DrawBand(number, layout_.detail_x + OrZero(b.decl->x), cursor_ + OrZero(b.decl->y), values);
  cursor_ += h;
  if (b.page_break_after) FinishPage();
}

// Takes the band drawn last off the open page, ends the page and draws that
// band again at the top of the next one, as it was.
void BandEngine::CarryPreviousBand() {
  const Placed band = previous_;
  carried_texts_.assign(std::make_move_iterator(page_.texts.begin() + band.texts),
                        std::make_move_iterator(page_.texts.begin() + text_count_));
  carried_lines_.assign(page_.lines.begin() + band.lines, page_.lines.begin() + line_count_);
  carried_images_.assign(std::make_move_iterator(page_.images.begin() + band.images),
                         std::make_move_iterator(page_.images.begin() + image_count_));
  text_count_ = band.texts;
  line_count_ = band.lines;
  image_count_ = band.images;
  FinishPage();
  StartPage();
  const int dy = cursor_ - band.top;
  for (DrawText& t : carried_texts_) {
    DrawText& to = NextText();
    to = std::move(t);
    to.y += dy;
  }
  for (DrawLine l : carried_lines_) {
    if (line_count_ == page_.lines.size()) page_.lines.emplace_back();
    l.y1 += dy;
    l.y2 += dy;
    page_.lines[line_count_++] = l;
  }
  for (DrawImage& im : carried_images_) {
    if (image_count_ == page_.images.size()) page_.images.emplace_back();
    im.y += dy;
    page_.images[image_count_++] = std::move(im);
  }
  cursor_ += band.bottom - band.top;
}

void BandEngine::StartPage() {
  page_open_ = true;
  ++page_number_;
  page_key_count_ = 0;
  text_count_ = line_count_ = image_count_ = 0;
  page_.width = landscape_ ? kLandscapeWidth : (layout_.paper_w > 0 ? layout_.paper_w : 8500);
  const int paper_h = layout_.paper_h > 0 ? layout_.paper_h : 11000;
  page_.height = landscape_ ? kLandscapeHeight : paper_h;
  lift_ = paper_h - page_.height;
  bottom_ = layout_.detail_y + layout_.detail_h - lift_;
  cursor_ = layout_.detail_y;
  previous_.valid = false;
  for (int n : shape_.page_headers) {
    const host::ControlDecl& d = *controls_[static_cast<std::size_t>(n - 1)].decl;
    DrawBand(n, OrZero(d.x), OrZero(d.y), live_);
  }
  if (continuation_ && !groups_.empty() && groups_.front().active && !opening_group_) {
    const host::ControlDecl& d = *controls_[static_cast<std::size_t>(continuation_ - 1)].decl;
    DrawBand(continuation_, layout_.detail_x + OrZero(d.x), cursor_ + OrZero(d.y),
             groups_.front().footer_view);
    cursor_ += BandHeight(continuation_);
  }
  first_top_ = cursor_;
}

void BandEngine::FinishPage() {
  for (int n : shape_.page_footers) {
    const host::ControlDecl& d = *controls_[static_cast<std::size_t>(n - 1)].decl;
    DrawBand(n, OrZero(d.x), OrZero(d.y) - lift_, live_);
  }
  // Elements past the counts belong to longer earlier pages.
  page_.texts.resize(text_count_);
  page_.lines.resize(line_count_);
  page_.images.resize(image_count_);
  page_open_ = false;
  ++pages_finished_;
  if (sink_) sink_->TakeFinishedPage(page_, page_number_);
}

// `values` decides what bound controls show: the live variables, or a group's kept ones for its
// footer. An index outside it gives null, and the control counts as unbound.
void BandEngine::DrawBand(int number, int x, int y, const std::vector<const void*>& values) {
  const BandShape& s = shape_.bands[static_cast<std::size_t>(number - 1)];
  for (int n = s.first; n <= s.last; ++n) {
    ControlState& c = controls_[static_cast<std::size_t>(n - 1)];
    if (c.decl->hidden) continue;
    const int b = c.decl->bound;
    const void* value = b >= 0 && b < static_cast<int>(values.size())
                            ? values[static_cast<std::size_t>(b)]
                            : nullptr;
    DrawControl(c, x + OrZero(c.decl->x), y + OrZero(c.decl->y), value);
  }
}

DrawText& BandEngine::NextText() {
  if (text_count_ == page_.texts.size()) page_.texts.emplace_back();
  return page_.texts[text_count_++];
}

void BandEngine::FormatValue(const ControlState& c, const void* value, std::string& out) const {
  out.clear();
  // Also guards the lookup below: a value that is not null means the control's index is within
  // `bound_`.
  if (!value) return;
  const host::BoundValue& v = bound_[static_cast<std::size_t>(c.decl->bound)];
  if (IsNumeric(v.type))
    FormatNumber(c.picture, NumberAt(v.type, value), out);
  else
    FormatText(c.picture, TextAt(v, value), out);
}

void BandEngine::DrawControl(ControlState& c, int x, int y, const void* value) {
  const host::ControlDecl& d = *c.decl;
  switch (d.kind) {
    case Kind::kValue:
      FormatValue(c, value, scratch_);
      if (c.fitted)
        DrawFitted(c, x, y, scratch_);
      else if (c.kept && value && !FitsUsualSpan(c, scratch_))
        DrawKept(c, x, y, value);
      else
        DrawAligned(c, x, y, scratch_);
      break;
    case Kind::kText:
      DrawFitted(c, x, y, c.text);
      break;
    case Kind::kPageNumber:
      FormatNumber(c.picture, page_number_, scratch_);
      DrawAligned(c, x, y, scratch_);
      break;
    case Kind::kTextBox: {
      std::string_view text = c.text;
      if (value) text = TextAt(bound_[static_cast<std::size_t>(d.bound)], value);
      // Its own width where its room holds it, else what a text that makes way gets.
      const int width = d.w != kAuto && d.w <= c.room.width ? d.w : c.room.fill;
      const int spacing = c.measure.LineSpacing();
      int max_lines = INT_MAX;
      if (d.h != kAuto) max_lines = std::max(1, (d.h - c.measure.TextHeight()) / spacing + 1);
      FitText(text, width, c.measure, max_lines, lines_, fit_scratch_);
      for (std::size_t i = 0; i < lines_.size(); ++i)
        DrawAligned(c, x, y + static_cast<int>(i) * spacing, lines_[i]);
      break;
    }
    case Kind::kImage: {
      if (c.image.pixel_w <= 0 || c.image.pixel_h <= 0) break;
      if (image_count_ == page_.images.size()) page_.images.emplace_back();
      DrawImage& im = page_.images[image_count_++];
      im.x = x;
      im.y = y;
      // An auto size shows the picture at 96 pixels per inch.
      im.w = d.w != kAuto ? d.w : c.image.pixel_w * 1000 / 96;
      im.h = d.h != kAuto ? d.h : c.image.pixel_h * 1000 / 96;
      im.pixel_w = c.image.pixel_w;
      im.pixel_h = c.image.pixel_h;
      im.bgr.assign(c.image.bgr.begin(), c.image.bgr.end());
      break;
    }
    case Kind::kLine: {
      if (line_count_ == page_.lines.size()) page_.lines.emplace_back();
      DrawLine& l = page_.lines[line_count_++];
      l.x1 = x;
      l.y1 = y;
      l.x2 = x + OrZero(d.w);
      l.y2 = y + OrZero(d.h);
      break;
    }
    default:
      break;
  }
}

// A text as laid out when it fits its room; otherwise wrapped onto the lines
// the room has, the last one ended with an ellipsis where it is cut.
void BandEngine::DrawFitted(const ControlState& c, int x, int y, std::string_view text) {
  const std::string_view shown = host::TrimRight(text);
  if (c.measure.TextWidth(shown) <= c.room.width) {
    DrawAligned(c, x, y, text);
    return;
  }
  FitText(shown, c.room.fill, c.measure, c.room.lines, lines_, fit_scratch_);
  const int spacing = c.measure.LineSpacing();
  for (std::size_t i = 0; i < lines_.size(); ++i)
    DrawAligned(c, x, y + static_cast<int>(i) * spacing, lines_[i]);
}

// A number stays as laid out while its printed part keeps to its usual span.
bool BandEngine::FitsUsualSpan(const ControlState& c, std::string_view text) const {
  if (text.find('#') != std::string_view::npos) return false;
  const std::size_t lead = std::min(text.find_first_not_of(' '), text.size());
  if (lead == text.size()) return true;
  const int left = OrZero(c.decl->x) + AlignedLeft(c, text);
  const int right = left + c.measure.TextWidth(text.substr(lead));
  // Each text's width rounds on its own: a thousandth either way is the same place.
  return left >= c.usual.left - 1 && right <= c.usual.right + 1;
}

// The whole number, right-aligned in its kept span, in the largest size of
// its face up to its own that the span holds; where that is too small to
// read, in its own size from the span's left on the line below, if free.
void BandEngine::DrawKept(const ControlState& c, int x, int y, const void* value) {
  const host::BoundValue& v = bound_[static_cast<std::size_t>(c.decl->bound)];
  const Picture wide = WholeNumberPicture(c.picture);
  if (IsNumeric(v.type))
    FormatNumber(wide, NumberAt(v.type, value), scratch_);
  else
    FormatText(wide, TextAt(v, value), scratch_);
  scratch_.erase(0, std::min(scratch_.find_first_not_of(' '), scratch_.size()));
  if (scratch_.empty()) return;
  const int room = c.kept_span.right - c.kept_span.left;
  FontMeasure measure = c.measure;
  while (measure.size_pt > 1 && measure.TextWidth(scratch_) > room) --measure.size_pt;
  const bool drop =
      measure.size_pt < kSmallestOnItsLine && c.measure.TextWidth(scratch_) <= c.below;
  if (drop) measure = c.measure;
  DrawText& t = NextText();
  t.x = x - OrZero(c.decl->x) +
        (drop ? c.kept_span.left : c.kept_span.right - measure.TextWidth(scratch_));
  t.y = drop ? y + c.measure.LineSpacing() : y;
  t.font = c.font;
  t.font.size_pt = measure.size_pt;
  t.text.assign(scratch_);
}

// Where the printed part of `text` starts, from the control's left edge.
// Left: `offset` from the left edge; right: the end of the text `offset`
// before the right edge; centred: centred in the width, shifted by
// `offset`. Leading blanks (numbers right-aligned in their positions) move
// the text instead of being drawn.
int BandEngine::AlignedLeft(const ControlState& c, std::string_view text) const {
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == ' ') ++lead;
  const host::ControlDecl& d = *c.decl;
  const int full = c.measure.TextWidth(text);
  const int w = d.w == kAuto ? full : d.w;
  int left = d.offset;
  if (d.align == host::Align::kRight) left = w - d.offset - full;
  if (d.align == host::Align::kCenter) left = (w - full) / 2 + d.offset;
  return left + (lead ? c.measure.TextWidth(text.substr(0, lead)) : 0);
}

void BandEngine::DrawAligned(const ControlState& c, int x, int y, std::string_view text) {
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == ' ') ++lead;
  if (lead == text.size()) return;
  DrawText& t = NextText();
  t.x = x + AlignedLeft(c, text);
  t.y = y;
  t.font = c.font;
  t.text.assign(text.substr(lead));
}

}  // namespace eoc::platform
