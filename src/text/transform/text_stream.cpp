// Big-endian numbers of the stream frame.
#include "text/transform/text_stream.h"

#include "platform/byte_io.h"

namespace zelko {

// Moves 32-bit numbers to and from a stream highest byte first, whatever the host's own byte
// order.
void putBigEndian32(FILE* stream, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) writeByte(int(value >> shift & 255), stream);
}

bool readBigEndian32(FILE* stream, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        int c = readByte(stream);
        // On a short read, value holds only the bytes read so far.
        if (c == EOF) return false;
        value = value << 8 | uint32_t(c);
    }
    return true;
}

}  // namespace zelko
