// A module as one built before the contract had a version: it exports EOC01
// alone, and a host must refuse it (embed_test).
extern "C" __attribute__((visibility("default"))) void EOC01() {}
