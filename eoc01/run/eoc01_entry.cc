// Placeholder entry until the run lands.
extern "C" void EOC01() {}
