// A small library for tests that load a library into their process (the hack scanner's walk
// must see it); its file is named like an entry of the default hack list.
extern "C" __attribute__((visibility("default"))) int velkor_test_module_marker() { return 42; }
