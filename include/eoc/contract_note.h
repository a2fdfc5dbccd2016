// The contract version a module is built for, written into the module's file
// as an ELF note (section .note.eoc.contract: owner "EOC", type 1, two
// 32-bit words, major and minor). A host reads it from the file before it
// loads the module, so a module it refuses runs none of its code; a module
// without the note is refused. One source file of the module says
//   EOC_CONTRACT_NOTE();
// at namespace scope.
#pragma once

#include "eoc/version.h"

#define EOC_CONTRACT_NOTE_TEXT_(x) #x
#define EOC_CONTRACT_NOTE_TEXT(x) EOC_CONTRACT_NOTE_TEXT_(x)

// The note for a given version; EOC_CONTRACT_NOTE() is this module's.
#define EOC_CONTRACT_NOTE_FOR(major, minor) \
  __asm__(".pushsection .note.eoc.contract,\"a\",%note\n"                          \
          ".balign 4\n"                                                            \
          ".long 4\n" /* the owner's size, with its NUL */                         \
          ".long 8\n" /* the description's: two words */                           \
          ".long 1\n" /* the type: a contract version */                           \
          ".asciz \"EOC\"\n"                                                       \
          ".long " EOC_CONTRACT_NOTE_TEXT(major) "\n"                              \
          ".long " EOC_CONTRACT_NOTE_TEXT(minor) "\n"                              \
          ".popsection\n")

#define EOC_CONTRACT_NOTE() EOC_CONTRACT_NOTE_FOR(EOC_CONTRACT_MAJOR, EOC_CONTRACT_MINOR)
