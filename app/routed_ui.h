// The user interface of one `eoc print`: the Qt windows, with some of the
// questions answered from the options instead of asking. On Qt's offscreen
// platform nobody can answer a modal window, so there the device choice,
// the preview's answer, the stop prompt and the messages come from the
// options while the progress window, preview pages and clipboard are real.
// The progress window shows the run's progress as the terminal line does,
// and its button cancels the run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/progress_line.h"
#include "eoc/host_api/backend.h"

namespace eoc::app {

struct Routing {
  bool device = false;   // the device choice from the options
  bool preview = false;  // the preview's answer from the options, nothing shown
  bool stop = false;     // the stop prompt's answer from the options
  // Messages to standard error instead of a window; a refused selection
  // is left to the program's last line, which tells it.
  bool messages = false;
};

// How many stop prompts' texts the summary names.
constexpr std::size_t kUnaskedNamed = 3;

// What the run asked and was answered, as the summary and the exit status
// tell it. Written on the run's thread, read after the run.
struct RunObservations {
  std::optional<bool> preview_print;  // the preview's answer, once asked
  // A selection the run refused (its "Revise" message other than "no
  // orders"), in Windows-1252; empty when none.
  std::string refusal;
  // After "go on with all": the stop prompts answered without asking, and
  // the first texts of them (Windows-1252).
  long unasked = 0;
  std::vector<std::string> unasked_first;
};

// The run's progress now, for the progress window.
using ProgressNow = std::function<RunProgressParts()>;

std::unique_ptr<platform::UiBackend> MakeRoutedUi(std::unique_ptr<platform::UiBackend> windows,
                                                  const platform::UnattendedAnswers& answers,
                                                  Routing routing, RunObservations* seen,
                                                  ProgressNow progress = {});

}  // namespace eoc::app
