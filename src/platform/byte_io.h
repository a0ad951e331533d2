// Byte reads and writes on buffered streams. The program has one thread, so
// the stream lock that getc and putc take on every call only costs time; the
// unlocked calls read and write the same buffer with the same results.
// Building with ZELKO_PLAIN selects the locking calls.
#pragma once

#include <cstdint>
#include <cstdio>

namespace zelko {

inline int readBytePlain(FILE* stream) { return std::getc(stream); }
inline int writeBytePlain(int c, FILE* stream) { return std::putc(c, stream); }

inline int readByteUnlocked(FILE* stream) { return getc_unlocked(stream); }
inline int writeByteUnlocked(int c, FILE* stream) { return putc_unlocked(c, stream); }

// The next byte 0..255 of stream, or EOF.
inline int readByte(FILE* stream) {
#ifdef ZELKO_PLAIN
    return readBytePlain(stream);
#else
    return readByteUnlocked(stream);
#endif
}

// Writes the low 8 bits of c; returns them, or EOF on a write error.
inline int writeByte(int c, FILE* stream) {
#ifdef ZELKO_PLAIN
    return writeBytePlain(c, stream);
#else
    return writeByteUnlocked(c, stream);
#endif
}

// Writes value as four bytes, most significant first.
inline void putBigEndian32(FILE* stream, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) writeByte(int(value >> shift & 255), stream);
}

// Reads four bytes, most significant first; false when the stream ends before.
inline bool readBigEndian32(FILE* stream, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        int c = readByte(stream);
        if (c == EOF) return false;
        value = value << 8 | uint32_t(c);
    }
    return true;
}

}  // namespace zelko
