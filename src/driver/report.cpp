// The totals and speed report.
#include "driver/report.h"

#include <cinttypes>
#include <cstdio>

namespace zelko {

// Prints both sizes with the input first, then the rates.
void printTotals(bool creating, int64_t total, int64_t archiveSize, int64_t elapsedMs) {
    if (creating) {
        std::printf("%" PRId64 " -> %" PRId64, total, archiveSize);
    } else {
        std::printf("%" PRId64 " -> %" PRId64, archiveSize, total);
    }
    if (archiveSize > 0 && total > 0 && elapsedMs > 0) {
        // Bytes per millisecond equal thousands of bytes per second: 1000 bytes stored as 250 in
        // 500 ms print 2.0000 bpc, 0.50 sec, 2.000 KB/sec.
        std::printf(" (%1.4f bpc) in %1.2f sec (%1.3f KB/sec)", archiveSize * 8.0 / double(total),
                    double(elapsedMs) * 0.001, double(total) / double(elapsedMs));
    }
}

}  // namespace zelko
