// Printer, print preview, messages, clipboard and the per-thread line file.
#pragma once

#include "eoc/export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "eoc/report.h"
#include "eoc/types.h"

namespace eoc::host {

// Printer property numbers (the calling thread's printer settings).
inline constexpr int kPrinterCopies = 0x7B05;
inline constexpr int kPrinterToFile = 0x7B20;  // "1" / "0"
inline constexpr int kPrinterFileName = 0x7B21;
inline constexpr int kPrinterDevice = 0x7B28;

// Any thread: each reads and sets its own printer settings.
EOC_API std::string PrinterProperty(int property);
// Any thread (its own printer settings).
EOC_API void SetPrinterProperty(int property, std::string_view value);

// The print preview. The run uses initialise, display and end; the two byte
// options are switched on between initialise and display.
class EOC_API PRINTPREVIEWCLASS {
 public:
  virtual ~PRINTPREVIEWCLASS() = default;
  // end: releases what the object holds.
  virtual void Kill() = 0;
  // display: shows the pages and waits; not 0 when the user asks to print.
  virtual Byte Display(std::int16_t zoom, std::int32_t first_page, std::int16_t pages_across,
                       std::int16_t pages_down) = 0;
  // initialise: takes the run's page list.
  virtual void Init(PageList& pages) = 0;
  Byte AllowUserZoom = 0;
  Byte Maximize = 0;
};
// The run's thread only: the preview belongs to the thread that made it.
EOC_API std::unique_ptr<PRINTPREVIEWCLASS> NewPrintPreview();

// System icon numbers for Message.
inline constexpr int kIconAsterisk = 32516;  // information

// A modal message with one acknowledgement button; waits for the user.
// Any thread (as are the prompt, clipboard and notices below).
EOC_API void Message(std::string_view text, std::string_view caption, int icon);
// A fatal-error prompt that lets the user go on or end the application.
// Ending it asks every run to end (EndRequested): the run leaves through
// its exit point and the host ends the process after it. Any thread.
EOC_API void StopPrompt(std::string_view text);
// Replaces the system clipboard's content. Any thread.
EOC_API void SetClipboard(std::string_view text);
// A problem the run reports without stopping; shown without waiting.
// Any thread.
EOC_API void Notice(std::string_view text);
// Output the user asked for that was not made (a page copy that failed, an
// index file that could not be written): shown like a notice, and the host
// learns that the run's output is incomplete. Any thread.
EOC_API void OutputLost(std::string_view text);

// Open modes of the line file: low four bits access (0 read, 2 read and
// write), next four bits sharing (1 deny all, 2 deny write).
inline constexpr int kOpenReadDenyAll = 0x10;
inline constexpr int kOpenReadWriteDenyWrite = 0x22;

// A text-line file addressing the file whose name is in `name` at the
// moment of each operation. ErrorCode() is 0 after a successful operation.
// Create() starts a new file that replaces the named one only when Close()
// ends it with every append written (until then the name keeps the file it
// had); Copy() likewise makes the copy whole or not at all.
class EOC_API LineFile {
 public:
  virtual ~LineFile() = default;
  virtual void Open(int mode) = 0;
  virtual void Close() = 0;
  virtual std::int64_t Bytes() = 0;  // size of the open file
  virtual void Copy(std::string_view new_name) = 0;
  virtual void Remove() = 0;
  virtual void Create() = 0;
  virtual void Append() = 0;  // appends STRING, trailing blanks removed, CRLF
  virtual int ErrorCode() const = 0;
  virtual std::string ErrorMessage() const = 0;  // why the last operation failed
  Fixed<255> STRING;
};
// Makes a line file that belongs to the calling thread. Any thread; the
// file is then used by that thread only.
EOC_API std::unique_ptr<LineFile> NewLineFile(const Text<255>& name);

// Keeps the runs of every process that ask for the folder holding `path`
// one after the other, from now until the returned object is destroyed
// (waits for the run that holds it). Null when the folder cannot be opened.
class EOC_API FolderHold {
 public:
  virtual ~FolderHold() = default;
};
// Any thread.
EOC_API std::unique_ptr<FolderHold> HoldOutputFolder(std::string_view path);

// Existence test of a file (trailing blanks are not part of the path).
// Any thread.
EOC_API bool FileExists(std::string_view path);

}  // namespace eoc::host
