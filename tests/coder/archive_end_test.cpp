// How far past its end the decoder reads a coded stream: exactly 3 bytes for
// a complete one, whatever it holds, so that it takes the encoder's bytes
// plus 3, and more as soon as bytes are missing. The driver tells incomplete
// archives and bytes after an archive's end by this.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "coder/coder.h"

namespace zelko {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes encode(int level, const Bytes& data) {
    FILE* f = std::tmpfile();
    CodingSession session(level);
    ArithmeticCoder coder;
    coder.start(session, Encoding, f);
    for (uint8_t c : data) coder.putByte(c);
    coder.finish();
    std::rewind(f);
    Bytes stream;
    for (int c; (c = std::getc(f)) != EOF;) stream.push_back(uint8_t(c));
    std::fclose(f);
    return stream;
}

struct Decoded {
    Bytes data;
    int32_t pastEndBeforeLastByte = 0;
    int32_t pastEnd = 0;
    int64_t consumed = 0;
    bool endsAsWritten = false;
};

// Moves a decoder's limit where it is reached, noting how far the decoder had
// read each time it was told.
struct LimitMover : ReadLimitListener {
    const ArithmeticCoder* coder = nullptr;
    int64_t movedTo = 0;
    std::vector<int64_t> toldAt;
    int64_t limitReached() override {
        toldAt.push_back(coder->bytesConsumed());
        return movedTo;
    }
};

// Decodes count bytes of the stream's first keep bytes, followed in the file
// by the bytes after (which a limit of keep hides from the decoder, or one
// that mover moves).
Decoded decode(int level, const Bytes& stream, size_t keep, size_t count, const Bytes& after = {},
               bool limited = false, LimitMover* mover = nullptr) {
    FILE* f = std::tmpfile();
    std::fwrite(stream.data(), 1, keep, f);
    if (!after.empty()) std::fwrite(after.data(), 1, after.size(), f);
    std::rewind(f);
    CodingSession session(level);
    ArithmeticCoder coder;
    if (mover != nullptr) mover->coder = &coder;
    coder.start(session, Decoding, f, limited ? int64_t(keep) : INT64_MAX, mover);
    Decoded d;
    for (size_t i = 0; i < count; ++i) {
        if (i + 1 == count) d.pastEndBeforeLastByte = coder.readsPastEnd();
        d.data.push_back(uint8_t(coder.getByte()));
    }
    d.pastEnd = coder.readsPastEnd();
    d.consumed = coder.bytesConsumed();
    d.endsAsWritten = coder.endsAsWritten();
    EXPECT_EQ(coder.pastArchiveEnd(), d.pastEnd > 3);
    std::fclose(f);
    return d;
}

// Inputs of every kind: empty, one byte, short and long noise, long runs of
// one value (which code to almost nothing), text, and their mixtures.
std::vector<Bytes> manyInputs() {
    std::mt19937 rng(2024);
    std::vector<Bytes> inputs = {{}, {0}, {255}, {'A'}, Bytes(70000, 0), Bytes(5000, 0xff)};
    const char* words[] = {"the ", "archive ", "ends ", "here", "\r\n", "zelko "};
    for (int n = 0; n < 120; ++n) {
        size_t length = n < 100 ? rng() % 64 : rng() % 8000;
        Bytes b;
        int kind = n % 3;
        while (b.size() < length) {
            if (kind == 0) b.push_back(uint8_t(rng()));
            if (kind == 1)
                for (const char* w = words[rng() % 6]; *w; ++w) b.push_back(uint8_t(*w));
            if (kind == 2) {
                // Drawn one after the other: the order of a call's arguments
                // differs between compilers, and so would the inputs.
                const uint8_t value = uint8_t(rng());
                const size_t run = rng() % 300;
                b.insert(b.end(), run, value);
            }
        }
        b.resize(length);
        inputs.push_back(b);
    }
    return inputs;
}

TEST(ArchiveEnd, CompleteStreamsAreReadExactlyThreeBytesPastTheirEnd) {
    std::vector<Bytes> inputs = manyInputs();
    for (int level : {1, 2, 3, 4}) {
        for (size_t n = 0; n < inputs.size(); ++n) {
            // The larger levels only see every tenth input, for time.
            if (level > 1 && n % 10 != 0) continue;
            const Bytes& input = inputs[n];
            Bytes stream = encode(level, input);
            Decoded d = decode(level, stream, stream.size(), input.size());
            ASSERT_EQ(d.data, input) << "level " << level << " input " << n;
            EXPECT_EQ(d.pastEnd, 3)
                << "level " << level << " input " << n << " of " << input.size() << " bytes";
            EXPECT_EQ(d.consumed, int64_t(stream.size()) + 3)
                << "level " << level << " input " << n;
            EXPECT_TRUE(d.endsAsWritten) << "level " << level << " input " << n;
            EXPECT_LE(d.pastEndBeforeLastByte, 3) << n;
            // Bytes after the stream, hidden by a limit at its end, change nothing.
            Decoded hidden =
                decode(level, stream, stream.size(), input.size(), {0, 0x1a, 10}, true);
            EXPECT_EQ(hidden.data, input) << "level " << level << " input " << n;
            EXPECT_EQ(hidden.consumed, int64_t(stream.size()) + 3);
            EXPECT_TRUE(hidden.endsAsWritten);
        }
    }
}

// A stream missing bytes at its end that still decodes to its input took the
// encoder's path, so it is read 3 + missing bytes past its end and noticed.
// (One that decodes to other bytes may take fewer steps and be read 3 or
// fewer bytes past its end: its damage is not told by the count.)
TEST(ArchiveEnd, TruncatedStreamsThatDecodeAsBeforeAreNoticed) {
    std::vector<Bytes> inputs = manyInputs();
    int noticed = 0;
    for (size_t n = 0; n < inputs.size(); n += 7) {
        const Bytes& input = inputs[n];
        Bytes stream = encode(1, input);
        for (size_t missing = 1; missing <= std::min<size_t>(stream.size(), 6); ++missing) {
            Decoded d = decode(1, stream, stream.size() - missing, input.size());
            if (d.data == input) {
                EXPECT_EQ(d.pastEnd, int32_t(3 + missing))
                    << "input " << n << " missing " << missing;
            }
            noticed += d.pastEnd > 3;
        }
    }
    EXPECT_GT(noticed, 0);
}

// A decoder told at a limit L that moves it to E reads as one limited to E:
// up to byte L both read alike, whatever follows. It is told once, when byte
// L is first asked for, the four bytes read at start included.
TEST(ArchiveEnd, ALimitMovedWhereItIsReachedReadsAsTheLimitMovedTo) {
    const Bytes input = manyInputs()[110];
    const Bytes stream = encode(2, input);
    const Bytes after = {7, 0, 0x1a, 255, 10, 3};
    const int64_t size = int64_t(stream.size());
    ASSERT_GT(size, 40);
    const struct {
        int64_t at, movedTo;
    } cases[] = {
        {2, 2},       {2, size},       {size / 2, size / 2}, {size / 2, size}, {size - 5, size - 2},
        {size, size}, {size, size + 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + " to " + std::to_string(c.movedTo));
        LimitMover mover;
        mover.movedTo = c.movedTo;
        Bytes file = stream;
        file.insert(file.end(), after.begin(), after.end());
        Decoded moved = decode(2, file, size_t(c.at), input.size(),
                               Bytes(file.begin() + c.at, file.end()), true, &mover);
        Decoded direct = decode(2, file, size_t(c.movedTo), input.size(),
                                Bytes(file.begin() + c.movedTo, file.end()), true);
        EXPECT_EQ(mover.toldAt, std::vector<int64_t>({c.at}));
        EXPECT_EQ(moved.data, direct.data);
        EXPECT_EQ(moved.pastEnd, direct.pastEnd);
        EXPECT_EQ(moved.consumed, direct.consumed);
        EXPECT_EQ(moved.endsAsWritten, direct.endsAsWritten);
    }
}

}  // namespace
}  // namespace zelko
