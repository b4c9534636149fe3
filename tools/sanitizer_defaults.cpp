// The sanitizers' settings, built into every program of a sanitizer build,
// so that the suite, the random-use driver and a program started by hand
// run alike. ASAN_OPTIONS, UBSAN_OPTIONS or LSAN_OPTIONS in the environment
// still add to them or override them.

extern "C" {

__attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "detect_leaks=1:check_initialization_order=1";
}

__attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1";
}

// tests/lsan.supp: leaks inside system libraries that the program cannot free.
__attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  return "suppressions=" MIVONA_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
}
