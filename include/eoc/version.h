// The version of the contract between a host and a print module. It changes
// whenever a record, a global, a table declaration or a function of
// include/eoc/ changes in a way a module built before would misread; a host
// refuses a module built for another one. (A test builds a module with
// another value on the command line to check that refusal.)
#pragma once

#ifndef EOC_CONTRACT_VERSION
#define EOC_CONTRACT_VERSION 1
#endif
