// A tiny shared library for the memory-library tests.
extern "C" __attribute__((visibility("default"))) int memory_test_value() { return 42; }
