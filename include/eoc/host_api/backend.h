// The user-interface back end that answers the module's windows: messages,
// stop prompts, clipboard, the device dialog, the progress window and the
// preview. The host program installs one before a run: real Qt windows, Qt on
// the offscreen platform, or the unattended back end, which answers from
// options and writes every message to standard error.
#pragma once

#include "eoc/export.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eoc/globals.h"
#include "eoc/layout.h"
#include "eoc/report.h"

namespace eoc::platform {

// A progress window shown by a back end.
class EOC_API WindowView {
 public:
  virtual ~WindowView() = default;
  virtual void SetTitle(std::string_view title) = 0;
  virtual void SetControlText(int control, std::string_view text) = 0;
  virtual void SetProgress(int percent) = 0;
  // The window's cancel button, where it has one, calls `cancel`.
  virtual void WhenCancelled(const std::function<void()>& /*cancel*/) {}
};

// The answers to a stop prompt: go on, go on now and at every later prompt
// of the run, or end the application.
enum class StopAnswer { kGoOn, kGoOnWithAll, kEnd };

// The pages a preview shows: the run's page list itself, so that a run of
// many thousand pages holds no second copy of their names unless a window
// needs them all.
class EOC_API PageNames {
 public:
  explicit PageNames(const host::PageList& list) : list_(list) {}
  int size() const { return list_.Records(); }
  std::vector<std::string> All() const {
    std::vector<std::string> names;
    list_.ForEach(
        [&](const host::PageEntry& e) { names.emplace_back(e.PRINTPREVIEWIMAGE.trimmed()); });
    return names;
  }

 private:
  const host::PageList& list_;
};

class EOC_API UiBackend {
 public:
  virtual ~UiBackend() = default;
  virtual void Message(std::string_view text, std::string_view caption, int icon) = 0;
  // true: the user goes on; false: the user ends the application.
  virtual bool StopPrompt(std::string_view text) = 0;
  // The stop prompt, where the user may also answer once for all; a back
  // end without that answer asks as StopPrompt does.
  virtual StopAnswer AskAtStop(std::string_view text) {
    return StopPrompt(text) ? StopAnswer::kGoOn : StopAnswer::kEnd;
  }
  virtual void SetClipboard(std::string_view text) = 0;
  virtual std::string Clipboard() = 0;
  virtual void Notice(std::string_view text) = 0;
  // Fills the ZAF globals; false when the user cancels.
  virtual bool ChooseDevice(host::ZafGlobals& zaf) = 0;
  // Shows the page images; true when the user asks to print them.
  virtual bool Preview(const PageNames& pages) = 0;
  // True when the preview's answer is known before it is shown, and it is
  // to print (the options give it): the print file can then be made while
  // the pages are laid out.
  virtual bool PrintsAfterPreview() { return false; }
  virtual std::unique_ptr<WindowView> OpenWindow(const host::WindowDecl& layout) = 0;
  // Lets windows repaint during a long run; called after every page written
  // and every page sent to a printer, on the run's thread.
  virtual void Pump() {}
};

// A back end that passes every question on to another: a back end that
// answers one or two questions its own way derives from it and overrides
// just those.
class EOC_API ForwardingUi : public UiBackend {
 public:
  explicit ForwardingUi(std::unique_ptr<UiBackend> inner) : inner_(std::move(inner)) {}
  void Message(std::string_view text, std::string_view caption, int icon) override {
    inner_->Message(text, caption, icon);
  }
  bool StopPrompt(std::string_view text) override { return inner_->StopPrompt(text); }
  StopAnswer AskAtStop(std::string_view text) override { return inner_->AskAtStop(text); }
  void SetClipboard(std::string_view text) override { inner_->SetClipboard(text); }
  std::string Clipboard() override { return inner_->Clipboard(); }
  void Notice(std::string_view text) override { inner_->Notice(text); }
  bool ChooseDevice(host::ZafGlobals& zaf) override { return inner_->ChooseDevice(zaf); }
  bool Preview(const PageNames& pages) override { return inner_->Preview(pages); }
  bool PrintsAfterPreview() override { return inner_->PrintsAfterPreview(); }
  std::unique_ptr<WindowView> OpenWindow(const host::WindowDecl& layout) override {
    return inner_->OpenWindow(layout);
  }
  void Pump() override { inner_->Pump(); }

 private:
  std::unique_ptr<UiBackend> inner_;
};

// The device choice the unattended back end gives, as the host program's
// options set it.
struct DeviceAnswer {
  bool cancel = false;
  std::string destination = "MetaFile";  // ZAF.DESTINO
  std::string printer;                   // device name; empty: default printer
  std::string generic_printer = "PDF";   // ZAF.GENPRINT
  std::string file_base;                 // ZAF.TMPFILE
  int copies = 1;
  bool font = false;
  std::string typeface = "Arial";
  int font_size = 8;
  int font_color = 0;
  int font_style = 400;
  bool landscape = false;
};

struct UnattendedAnswers {
  DeviceAnswer device;
  bool print_after_preview = false;  // the preview's answer
  bool go_on_at_stop = true;         // the stop prompt's answer
};

// Any thread.
EOC_API std::unique_ptr<UiBackend> MakeUnattendedUi(UnattendedAnswers answers);

// Installs the back end for the whole process (replacing the previous one).
// Without one, the unattended back end with default answers is used.
// Before any run starts.
EOC_API void InstallUi(std::unique_ptr<UiBackend> ui);
// Any thread.
EOC_API UiBackend& Ui();

}  // namespace eoc::platform
