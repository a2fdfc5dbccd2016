// The report engine and the window system as the module sees them.
//
// A report or window is prepared from its layout data and the list of its
// bound values; control operations address the current target of the calling
// thread (SetTarget) by control number, 0 being the window or report itself.
#pragma once

#include "eoc/export.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/layout.h"
#include "eoc/queue.h"
#include "eoc/types.h"

namespace eoc::host {

// Property numbers.
inline constexpr int kPropText = 0x7C00;            // text of a control; title for 0
inline constexpr int kPropPageList = 0x7C53;        // see Report::AttachPageList
inline constexpr int kPropPrintPreviewed = 0x7C54;  // "1": closing prints the page list
inline constexpr int kPropLandscape = 0x7C6C;       // "1": landscape
inline constexpr int kPropPageBreakAfter = 0x7C77;  // "1": page ends after the band

// An entry of a page list: the file name of one finished page image.
struct PageEntry {
  Fixed<256> PRINTPREVIEWIMAGE;
};
// A page list keeps each file name without its padding.
template <>
struct QueueCodec<PageEntry> {
  static std::size_t Pack(const PageEntry& e, char* out) {
    const std::string_view name = e.PRINTPREVIEWIMAGE.trimmed();
    std::memcpy(out, name.data(), name.size());
    return name.size();
  }
  static void Unpack(std::string_view packed, PageEntry& e) { e.PRINTPREVIEWIMAGE = packed; }
};
using PageList = Queue<PageEntry>;

// Anything control operations can address.
class EOC_API Target {
 public:
  virtual ~Target() = default;
  virtual void SetProperty(int control, int property, std::string_view value) = 0;
  virtual void SetFont(int control, std::string_view typeface, int size, int color, int style) = 0;
  virtual int LastControl() const = 0;
};

class EOC_API Report : public Target {
 public:
  // Ready to receive bands.
  virtual void Open() = 0;
  // From now on every finished page is written as an image file and its
  // name appended to `pages`.
  virtual void AttachPageList(PageList& pages) = 0;
  // Prints the band with this control number (the order group's header and
  // footer follow the break rules of the layout).
  virtual void PrintBand(int number) = 0;
  // Ends the report: the last group footer is printed and the last page
  // finished (and listed).
  virtual void EndReport() = 0;
  // The numbers of the finished pages whose image could not be written (told
  // by a notice when it failed), in order; the page list holds the others,
  // in page order.
  virtual std::vector<int> PagesLost() const = 0;
  // Closes the report; with kPropPrintPreviewed set, the listed page images
  // go to the printer under the thread's printer settings.
  virtual void Close() = 0;
};

class EOC_API Window : public Target {
 public:
  virtual void Open() = 0;
  virtual void Close() = 0;
};

// The run's thread only: a report and a window belong to the thread that
// prepared them.
EOC_API std::unique_ptr<Report> PrepareReport(const ReportDecl& layout,
                                              std::span<const BoundValue> bound);
// The calling thread's run only.
EOC_API std::unique_ptr<Window> PrepareWindow(const WindowDecl& layout,
                                              std::span<const BoundValue> bound);

// The calling thread's target of control operations. The run's thread only
// (as are the control operations below): each thread has its own target.
EOC_API void SetTarget(Target* target);
// The calling thread's run only.
EOC_API Target* CurrentTarget();
// Control operations on the current target (no effect without one).
// The calling thread's run only.
EOC_API void SetProperty(int control, int property, std::string_view value);
// The calling thread's run only.
EOC_API void SetFont(int control, std::string_view typeface, int size, int color, int style);
// The calling thread's run only.
EOC_API int LastControl();

}  // namespace eoc::host
