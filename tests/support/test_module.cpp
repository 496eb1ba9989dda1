// A small library for tests that load a library into their process (the hack scanner's walk
// must see it); its file is named like an entry of the default hack list.
#ifdef _WIN32
#define TEST_MODULE_EXPORT __declspec(dllexport)
#else
#define TEST_MODULE_EXPORT __attribute__((visibility("default")))
#endif
extern "C" TEST_MODULE_EXPORT int velkor_test_module_marker() { return 42; }
