// The unlocked byte reads and writes against the locking ones: the same bytes
// written, the same bytes and EOF read back, also around ungetc and a seek.
#include "platform/byte_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace zelko {
namespace {

using ReadFn = int (*)(FILE*);
using WriteFn = int (*)(int, FILE*);

// Writes every byte value twice, then 300 (whose low 8 bits go out), and
// returns the stream's contents together with what the writes returned.
std::vector<int> writeAll(WriteFn write) {
    FILE* f = std::tmpfile();
    std::vector<int> seen;
    for (int round = 0; round < 2; ++round)
        for (int c = 0; c < 256; ++c) seen.push_back(write(c, f));
    seen.push_back(write(300, f));
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) seen.push_back(c);
    std::fclose(f);
    return seen;
}

// Reads a stream of every byte value, pushes one back, reads past the end
// twice, seeks back and reads again.
std::vector<int> readAll(ReadFn read) {
    FILE* f = std::tmpfile();
    for (int c = 255; c >= 0; --c) std::fputc(c, f);
    std::rewind(f);
    std::vector<int> seen;
    seen.push_back(read(f));
    std::ungetc(7, f);
    for (int i = 0; i < 258; ++i) seen.push_back(read(f));
    std::fseek(f, 100, SEEK_SET);
    seen.push_back(read(f));
    seen.push_back(read(f));
    std::fclose(f);
    return seen;
}

TEST(ByteIo, UnlockedWritesMatchLockingWrites) {
    std::vector<int> plain = writeAll(writeBytePlain);
    ASSERT_EQ(plain.size(), 2u * (2 * 256 + 1));
    EXPECT_EQ(plain[512], 300 & 255);
    EXPECT_EQ(writeAll(writeByteUnlocked), plain);
    EXPECT_EQ(writeAll(writeByte), plain);
}

TEST(ByteIo, UnlockedReadsMatchLockingReads) {
    std::vector<int> plain = readAll(readBytePlain);
    ASSERT_EQ(plain.size(), 261u);
    EXPECT_EQ(plain[0], 255);
    EXPECT_EQ(plain[1], 7);
    EXPECT_EQ(plain[256], 0);
    EXPECT_EQ(plain[257], EOF);
    EXPECT_EQ(plain[258], EOF);
    EXPECT_EQ(plain[259], 155);
    EXPECT_EQ(readAll(readByteUnlocked), plain);
    EXPECT_EQ(readAll(readByte), plain);
}

// The frame numbers of both filters: most significant byte first, and a
// stream that ends inside the four bytes reads as a failure.
TEST(BigEndian32, WritesHighByteFirstAndReadsBack) {
    FILE* f = std::tmpfile();
    putBigEndian32(f, 0x01020304u);
    putBigEndian32(f, 0xfffffffeu);
    std::fputc(7, f);
    std::rewind(f);
    std::vector<int> bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(c);
    EXPECT_EQ(bytes, (std::vector<int>{1, 2, 3, 4, 255, 255, 255, 254, 7}));
    std::rewind(f);
    uint32_t value = 0;
    EXPECT_TRUE(readBigEndian32(f, value));
    EXPECT_EQ(value, 0x01020304u);
    EXPECT_TRUE(readBigEndian32(f, value));
    EXPECT_EQ(value, 0xfffffffeu);
    EXPECT_FALSE(readBigEndian32(f, value));  // one byte left
    std::fclose(f);
}

}  // namespace
}  // namespace zelko
