// The process-wide bit context and its reset for a new run.
#include "model/bit_context.h"

namespace zelko {

BitContext bitContext;

void BitContext::reset(int newLevel) {
    codedBit = 0;
    partialByte = 1;
    bitPosition = 0;
    lastBytes = 0;
    bytesCoded = 0;
    level = newLevel;
    memUnit = 65536 << newLevel;
    historyBuffer.create(memUnit * 8);
    historyMask = uint32_t(memUnit) * 8 - 1;
}

}  // namespace zelko
