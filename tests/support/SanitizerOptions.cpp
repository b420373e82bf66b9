// Built into every test executable. LeakSanitizer follows the thread-local blocks of libraries
// loaded at run time; the GL driver's come and go with each context, and following a stale one
// crashes the leak check at exit. Leaks are still found: only that tracking is off.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
