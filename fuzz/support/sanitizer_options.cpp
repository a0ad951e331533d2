// The AddressSanitizer settings every fuzz target starts from; ASAN_OPTIONS
// adds to them and overrides them.
//
// A quarantine of 16 MB in place of 256: freed blocks come back for reuse
// after some 16 MB of later frees, which still spans many runs, so a block
// freed by one run and used by the next is still caught. With the default,
// each run's tables took fresh memory, and every page of it faulted in:
// about half of a short input's session set-up.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
