// The default filter and the progress counter that every filter's byte loops
// show.
#include "filters/filter.h"

namespace zelko {

void showProgress(int32_t i) {
    if (i > 0 && i % 16384 == 0) {
        std::printf("%10d \b\b\b\b\b\b\b\b\b\b\b", i);
        std::fflush(stdout);
    }
}

void DefaultFilter::encode(FILE* source, int32_t length) {
    for (int32_t i = 0; i < length; ++i) writeByte(readByte(source) & 255, transformedFile);
}

}  // namespace zelko
