// P1$PROGRESSWINDOW: the window shown while a run prints. Dialog units; the
// run replaces the title and the window takes no input.
#include "eoc01/layout/report_layout.h"

namespace eoc01 {
namespace {

using eoc::host::Align;
using eoc::host::ControlDecl;
using K = eoc::host::Kind;

// clang-format off
constexpr ControlDecl kControls[] = {
    // Bound to PROGRESS:THERMOMETER, range 0 to 100.
    {"?PROGRESS:THERMOMETER", K::kProgress, 15, 15, 111, 12, {}, Align::kLeft, 0, nullptr, nullptr, 0},
    {"?PROGRESS:USERSTRING", K::kText, 0, 3, 141, 10, {}, Align::kCenter, 0, ""},
    {"?PROGRESS:PCTTEXT", K::kText, 0, 30, 141, 10, {}, Align::kCenter, 0, ""},
    {"?PROGRESS:CANCEL", K::kButton, 45, 42, 50, 15, {}, Align::kLeft, 0, "Cancel"},
};
// clang-format on

}  // namespace

const eoc::host::WindowDecl kProgressWindow = {
    "EOC01$EOC01001", "P1$PROGRESSWINDOW", "Progress...", 142, 59, true, kControls,
};

}  // namespace eoc01
