// The page-building core of the report engine: bands in, finished pages
// (drawing operations) out. It knows nothing of files or windows; the
// Report object around it writes the pages and loads pictures.
//
// Placing. Page header and footer bands stand at their own x, y on every
// page; the header is drawn when a page starts, the footer when it ends, each
// with the values current then. Every other band goes into the detail area
// below the band before it and takes its full height, hidden controls
// included. A band's x, y are offsets from that place and lie within its
// height: a band with y 10 and height 542 uses 542. A band that does not fit
// into what is left starts a new page; one taller than the whole area gets a
// page of its own and runs over its end. A page is started only when
// something is about to be placed on it, so page-break-after never leaves an
// empty page behind.
//
// Groups. Before a band of a break group prints, the current key is
// compared with the key of the group's last printed band; on the first band
// or a different key the footer of the previous key prints, then the header
// of the new one. The footer shows the values of the group it closes: after
// every band of the group the engine copies the bound values the footer
// shows, and the footer is formatted from that copy.
//
// Controls. Hidden controls never draw. A text box wraps its text at word
// boundaries within its width and shows as many lines as its height holds
// (the last line needs only the text height, at least one line); the rest
// is cut and the band never grows. An image whose file could not be read
// leaves its place blank.
//
// Fitting. A text (fixed, a text value or a text box) stays inside the room
// its band gives it: up to the next visible control to its right whose
// height meets its line, or the right margin (the detail area's right
// edge). A text wider than that wraps at word boundaries onto the lines
// below it that meet no other control within the band; what still does not
// fit ends in an ellipsis. A text that fits is drawn exactly as laid out.
// Numbers, dates and page numbers keep their pictures.
//
// Landscape swaps the paper to 11000 x 8500 and keeps every layout
// position but those measured from the page's foot: the detail area ends,
// and page footers stand, as far above the bottom edge as on the paper the
// layout was drawn for, so that nothing is placed below the page.
//
// Continuation and keeping together. On a page where the outermost group
// goes on from the page before, the layout's continuation band is drawn
// under the page header, with the values of the group it continues (kept
// like the footer's). The layout's keep-with-previous band never stands
// alone at the top of a page: when it does not fit, the band drawn just
// before it leaves its page, which ends there, and both go to the next one
// (unless that band itself began its page).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/layout.h"
#include "platform/fonts/font_metrics.h"
#include "platform/metafile/page.h"
#include "platform/report/number_columns.h"
#include "platform/report/picture.h"
#include "platform/report/report_structure.h"
#include "platform/report/text_room.h"

namespace eoc::platform {

// Receives every finished page (the page is reused afterwards).
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void PageFinished(const PageDrawing& page, int page_number) = 0;
  // What the engine calls: a sink that keeps the page may take it, leaving
  // a drawing of its own in its place (the engine reuses its elements'
  // memory and sets every element it draws).
  virtual void TakeFinishedPage(PageDrawing& page, int page_number) {
    PageFinished(page, page_number);
  }
};

class BandEngine {
 public:
  BandEngine(const host::ReportDecl& layout, std::span<const host::BoundValue> bound);

  // Control operations by number (0: the report itself).
  void SetProperty(int control, int property, std::string_view value);
  void SetFont(int control, std::string_view typeface, int size, int color, int style);
  int LastControl() const { return static_cast<int>(layout_.controls.size()); }

  // The decoded picture of an image control; an empty one leaves its place blank.
  void SetImage(int control, DrawImage image);

  void SetSink(PageSink* sink) { sink_ = sink; }
  void PrintBand(int number);
  // Prints the open groups' footers and finishes the last page.
  void EndReport();

  const host::ControlDecl* Control(int number) const;
  bool print_previewed() const { return print_previewed_; }
  bool landscape() const { return landscape_; }
  int pages_finished() const { return pages_finished_; }
  // The keys of the outermost group that placed a band on the page being
  // finished (read in PageFinished): whose output that page holds.
  std::span<const std::string> page_keys() const {
    return std::span<const std::string>(page_keys_.data(), page_key_count_);
  }
  // How many times the outermost break group has started (one per order),
  // and its key as it last started.
  long groups_started() const { return groups_started_; }
  std::string_view outer_key() const {
    return groups_.empty() ? std::string_view() : std::string_view(groups_.front().key);
  }

 private:
  struct FontOverride {
    bool set = false;
    std::string typeface;
    int size = 0;
    int style = 0;
  };
  struct ControlState {
    const host::ControlDecl* decl = nullptr;
    Picture picture;
    std::string text;  // fixed text, or the image file path
    FontOverride font_override;
    PageFont font;
    FontMeasure measure;
    bool page_break_after = false;
    DrawImage image;
    // A text kept to the room its band gives it (fixed texts, text values
    // and text boxes; numbers keep their pictures).
    bool fitted = false;
    Room room;
    // A number kept to its column (see number_columns.h), in band coordinates.
    bool kept = false;
    Span usual, kept_span;
    int below = 0;  // how wide the line under it is free from the kept span's left
  };

  void ResolveFonts();
  void FindRooms();
  int RightLimit(const ControlState& band) const;
  void FindNumberSpans();
  bool FitsUsualSpan(const ControlState& c, std::string_view text) const;
  void DrawKept(const ControlState& c, int x, int y, const void* value);
  int AlignedLeft(const ControlState& c, std::string_view text) const;
  Box ControlBox(const ControlState& c) const;
  bool IsFitted(const ControlState& c) const;
  void DrawFitted(const ControlState& c, int x, int y, std::string_view text);
  void PrintGroupBand(int number, int group);
  void PlaceBand(int number, const std::vector<const void*>& values);
  void StartPage();
  void FinishPage();
  void CarryPreviousBand();
  void DrawBand(int number, int x, int y, const std::vector<const void*>& values);
  void DrawControl(ControlState& c, int x, int y, const void* value);
  void DrawAligned(const ControlState& c, int x, int y, std::string_view text);
  void FormatValue(const ControlState& c, const void* value, std::string& out) const;
  void KeyText(int bound, const void* address, std::string& out) const;
  void KeepFooterValues(int group);
  int BandHeight(int number) const;
  DrawText& NextText();

  const host::ReportDecl& layout_;
  std::vector<host::BoundValue> bound_;
  // The layout's rows, then the continuation band's (numbered after them).
  std::vector<host::ControlDecl> rows_;
  ReportShape shape_;
  int continuation_ = 0;  // its band number in rows_, 0 when none
  std::vector<ControlState> controls_;
  PageSink* sink_ = nullptr;
  bool fonts_dirty_ = true;
  bool landscape_ = false;
  bool print_previewed_ = false;

  // Values as bands read them: the live addresses, and per group the live
  // addresses with the footer's values redirected to the group's copy.
  std::vector<const void*> live_;
  struct GroupState {
    bool active = false;
    std::string key;
    std::vector<unsigned char> kept;       // copies of the footer's values
    std::vector<const void*> footer_view;  // what the footer reads
  };
  std::vector<GroupState> groups_;

  // The page being built.
  PageDrawing page_;
  std::size_t text_count_ = 0, line_count_ = 0, image_count_ = 0;
  bool page_open_ = false;
  int page_number_ = 0;
  int pages_finished_ = 0;
  long groups_started_ = 0;
  int cursor_ = 0;              // top of the next band in the detail area
  int first_top_ = 0;           // where the page's first band of the detail area goes
  int bottom_ = 0;              // end of the page's detail area
  int lift_ = 0;                // how far page footers move up on a shorter page
  bool opening_group_ = false;  // the outermost group's header is being placed
  // The band drawn last on the open page: where it stands and where its
  // drawing begins among the page's elements.
  struct Placed {
    bool valid = false;
    int top = 0, bottom = 0;
    std::size_t texts = 0, lines = 0, images = 0;
  } previous_;
  std::vector<DrawText> carried_texts_;
  std::vector<DrawLine> carried_lines_;
  std::vector<DrawImage> carried_images_;
  // page_keys(): the first page_key_count_ entries; the rest keep their
  // storage for later pages, so a page allocates nothing for them.
  std::vector<std::string> page_keys_;
  std::size_t page_key_count_ = 0;
  std::string scratch_, key_scratch_, fit_scratch_;
  std::vector<std::string_view> lines_;
};

}  // namespace eoc::platform
