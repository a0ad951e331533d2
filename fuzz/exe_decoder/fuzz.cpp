// The x86 decoder on an arbitrary form behind a two-byte call count.
#include "filters/exe_filter.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    zelko::ExeFilter filter(nullptr);
    zelko::fuzz::decodeForm(filter, data, size);
    // The header, then at most one byte per call and four ahead of the last.
    if (filter.fetchCount > 8 + (data[0] << 8 | data[1]) + 4) __builtin_trap();
    return 0;
}
