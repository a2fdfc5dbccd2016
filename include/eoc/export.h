// What the contract's libraries show to other binaries. Everything else in
// libeochost and libeoc01.so is built hidden: a program or a module reaches
// only what is marked EOC_API here.
#pragma once

#define EOC_API __attribute__((visibility("default")))
