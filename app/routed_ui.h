// The user interface of one `eoc print`: the Qt windows, with some of the
// questions answered from the options instead of asking. On Qt's offscreen
// platform nobody can answer a modal window, so there the device choice,
// the preview's answer, the stop prompt and the messages come from the
// options while the progress window, preview pages and clipboard are real.
#pragma once

#include <memory>
#include <optional>
#include <string>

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

// What the run asked and was answered, as the summary and the exit status
// tell it. Written on the run's thread, read after the run.
struct RunObservations {
  std::optional<bool> preview_print;  // the preview's answer, once asked
  // A selection the run refused (its "Revise" message other than "no
  // orders"), in Windows-1252; empty when none.
  std::string refusal;
};

std::unique_ptr<platform::UiBackend> MakeRoutedUi(std::unique_ptr<platform::UiBackend> windows,
                                                  const platform::UnattendedAnswers& answers,
                                                  Routing routing, RunObservations* seen);

}  // namespace eoc::app
