// The contract version this module is built for, in its file's note, which a
// host reads before it loads the module. The module a test builds for
// another version names it on its command line.
#include "eoc/contract_note.h"

#ifdef EOC01_BUILT_FOR_MAJOR
EOC_CONTRACT_NOTE_FOR(EOC01_BUILT_FOR_MAJOR, EOC01_BUILT_FOR_MINOR);
#else
EOC_CONTRACT_NOTE();
#endif
