// A module that calls a function no library defines: dlopen refuses it, and
// the host names the file, not the descriptor it loaded it through
// (embed_test). Its note is right, so it gets as far as dlopen.
#include "eoc/contract_note.h"

EOC_CONTRACT_NOTE();

extern "C" void eoc_function_no_library_has();
extern "C" __attribute__((visibility("default"))) void EOC01() { eoc_function_no_library_has(); }
