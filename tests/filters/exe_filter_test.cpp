// The x86 filter's form, byte for byte, and its decoder on good and damaged forms.
#include "filters/exe_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "coder/coder.h"
#include "driver/file_operations.h"
#include "model/bit_context.h"
#include "model/model_test_support.h"
#include "support/windows_executables.h"

namespace zelko {
namespace {

using Bytes = std::vector<uint8_t>;

FILE* tmpfileHolding(const Bytes& bytes) {
    FILE* f = std::tmpfile();
    if (f == nullptr) return nullptr;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

Bytes readFrom(FILE* f) {
    Bytes bytes;
    for (int c; (c = std::getc(f)) != EOF;) bytes.push_back(uint8_t(c));
    return bytes;
}

// The form encode writes for the file; encode must leave the form's end as
// the temporary file's position.
Bytes encodeForm(const Bytes& file) {
    FILE* source = tmpfileHolding(file);
    FILE* form = std::tmpfile();
    EXPECT_NE(source, nullptr);
    EXPECT_NE(form, nullptr);
    ExeFilter filter(nullptr);
    filter.transformedFile = form;
    filter.encode(source, int32_t(file.size()));
    long end = std::ftell(form);
    std::rewind(form);
    Bytes bytes = readFrom(form);
    EXPECT_EQ(end, long(bytes.size()));
    std::fclose(source);
    std::fclose(form);
    return bytes;
}

struct Decoded {
    std::vector<int> bytes;
    int32_t fetchCount;
    bool restoreFailed;
};

// length calls of decode on the given form, as packFile and unpackFile make them.
Decoded decodeForm(const Bytes& form, int32_t length) {
    FILE* f = tmpfileHolding(form);
    EXPECT_NE(f, nullptr);
    ExeFilter filter(nullptr);
    filter.transformedFile = f;
    Decoded out;
    for (int32_t i = 0; i < length; ++i) out.bytes.push_back(filter.decode());
    out.fetchCount = filter.fetchCount;
    out.restoreFailed = filter.restoreFailed;
    std::fclose(f);
    return out;
}

std::vector<int> asInts(const Bytes& bytes) { return std::vector<int>(bytes.begin(), bytes.end()); }

Bytes header(uint32_t length, uint32_t limit) {
    return {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length),
            uint8_t(limit >> 24),  uint8_t(limit >> 16),  uint8_t(limit >> 8),  uint8_t(limit)};
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A valid form must decode to the file with every byte of it fetched, no more.
void expectRoundTrip(const Bytes& file, const Bytes& form) {
    Decoded d = decodeForm(form, int32_t(file.size()));
    EXPECT_EQ(d.bytes, asInts(file));
    EXPECT_EQ(d.fetchCount, int32_t(form.size()));
    EXPECT_FALSE(d.restoreFailed);
}

const Bytes jfif = {0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46};

struct FormCase {
    const char* what;
    Bytes file;
    Bytes form;
};

TEST(ExeFilter, WritesTheExpectedFormAndDecodesItBack) {
    const FormCase cases[] = {
        {"call within the file",
         {0x90, 0xE8, 0x10, 0x00, 0x00, 0x00, 0x90},
         concat(header(7, 7), {0x90, 0xE8, 0x16, 0x00, 0x00, 0x00, 0x90})},
        {"jump with a negative displacement",
         {0xE9, 0xF0, 0xFF, 0xFF, 0xFF, 0x90},
         concat(header(6, 6), {0xE9, 0xF5, 0xFF, 0xFF, 0xFF, 0x90})},
        {"top byte neither 00 nor FF",
         {0xE8, 0x10, 0x00, 0x00, 0x7F, 0x90},
         concat(header(6, 6), {0xE8, 0x10, 0x00, 0x00, 0x7F, 0x90})},
        // 00FFFFFF + 5 carries into bit 24, which is copied upward.
        {"sum sign-extended from bit 24",
         {0xE8, 0xFF, 0xFF, 0xFF, 0x00, 0x90},
         concat(header(6, 6), {0xE8, 0x04, 0x00, 0x00, 0xFF, 0x90})},
        // The limit is the length: an instruction must end before the last byte.
        {"instruction ending the file",
         {0xE8, 0x00, 0x00, 0x00, 0x00},
         concat(header(5, 5), {0xE8, 0x00, 0x00, 0x00, 0x00})},
        {"overlapping candidates",
         {0xE8, 0xE8, 0x00, 0x00, 0x00, 0x00, 0x00},
         concat(header(7, 7), {0xE8, 0xED, 0x06, 0x00, 0x00, 0x00, 0x00})},
        {"empty file", {}, header(0, 0)},
        {"four bytes", {0xE8, 0x00, 0x00, 0x00}, concat(header(4, 4), {0xE8, 0x00, 0x00, 0x00})},
        {"one byte", {0xE9}, concat(header(1, 1), {0xE9})},
        {"pattern in the first 8 bytes", concat(jfif, {0xE8, 0x00, 0x00, 0x00, 0x00}),
         concat(header(13, 0xFFFFFFFF), concat(jfif, {0xE8, 0x00, 0x00, 0x00, 0x00}))},
        // Pattern from offset 7: limit 6, and the instruction ends at 5 < 6.
        {"instruction just before the limit",
         concat({0xE8, 0x00, 0x00, 0x00, 0x00, 0x90, 0x90}, jfif),
         concat(header(15, 6), concat({0xE8, 0x05, 0x00, 0x00, 0x00, 0x90, 0x90}, jfif))},
        // Pattern from offset 6: limit 5, which the instruction reaches.
        {"instruction reaching the limit", concat({0xE8, 0x00, 0x00, 0x00, 0x00, 0x90}, jfif),
         concat(header(14, 5), concat({0xE8, 0x00, 0x00, 0x00, 0x00, 0x90}, jfif))},
        // Only all eight bytes make the pattern.
        {"JFIF without its segment marker",
         {0x00, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0xE8, 0x00, 0x00, 0x00, 0x00, 0x90},
         concat(header(14, 14), {0x00, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0xE8, 0x0D, 0x00,
                                 0x00, 0x00, 0x90})},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(encodeForm(c.file), c.form);
        if (c.file.empty()) {
            // No decode call consumes the header, so such a form is never stored.
            EXPECT_EQ(decodeForm(c.form, 0).fetchCount, 0);
        } else {
            expectRoundTrip(c.file, c.form);
        }
    }
}

TEST(ExeFilter, DisplacementsNeverStraddleABlockBoundary) {
    struct BoundaryCase {
        int32_t opcodeOffset;
        Bytes displacement;
    };
    const BoundaryCase cases[] = {
        {ExeFilter::blockSize - 1, {0x00, 0x00, 0x00, 0x00}},  // opcode ends the block
        {ExeFilter::blockSize - 4, {0x00, 0x00, 0x00, 0x00}},  // crosses into the next block
        {ExeFilter::blockSize - 5, {0x00, 0x00, 0x01, 0x00}},  // last one inside the block
        {ExeFilter::blockSize, {0x05, 0x00, 0x01, 0x00}},      // first one of the next block
    };
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(c.opcodeOffset);
        Bytes file(ExeFilter::blockSize + 100, 0);
        file[c.opcodeOffset] = 0xE8;
        Bytes form = encodeForm(file);
        ASSERT_EQ(form.size(), file.size() + 8);
        Bytes expected = concat(header(uint32_t(file.size()), uint32_t(file.size())), file);
        for (int k = 0; k < 4; ++k) expected[8 + c.opcodeOffset + 1 + k] = c.displacement[k];
        EXPECT_EQ(form, expected);
        expectRoundTrip(file, form);
    }
}

TEST(ExeFilter, FirstDecodeFetchesHeaderAndFiveBytes) {
    Bytes file = {0x90, 0xE8, 0x10, 0x00, 0x00, 0x00, 0x90};
    FILE* f = tmpfileHolding(encodeForm(file));
    ASSERT_NE(f, nullptr);
    ExeFilter filter(nullptr);
    filter.transformedFile = f;
    EXPECT_EQ(filter.decode(), 0x90);
    EXPECT_EQ(filter.fetchCount, 13);
    EXPECT_EQ(filter.position, 5);
    EXPECT_EQ(filter.storedLength, 7);
    EXPECT_EQ(filter.transformLimit, 7);
    EXPECT_EQ(filter.windowFill, 4);
    EXPECT_EQ(filter.decode(), 0xE8);
    EXPECT_EQ(filter.fetchCount, 14);
    std::fclose(f);
}

// Code-like random data: opcodes and 00/FF top bytes are frequent, so many
// transforms overlap and some meet block boundaries.
Bytes codeLikeData(size_t length, uint32_t seed) {
    std::mt19937 random(seed);
    const uint8_t common[] = {0xE8, 0xE9, 0x00, 0xFF};
    Bytes bytes(length);
    for (uint8_t& b : bytes) {
        uint32_t r = random();
        b = (r & 3) ? common[(r >> 2) & 3] : uint8_t(r >> 8);
    }
    return bytes;
}

TEST(ExeFilter, RandomDataRoundTrips) {
    const size_t lengths[] = {5, 6, 9, 1000, 65535, 65536, 65537, 200003};
    uint32_t seed = 1;
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        Bytes file = codeLikeData(length, seed++);
        Bytes form = encodeForm(file);
        ASSERT_EQ(form.size(), length + 8);
        if (length >= 1000) {
            EXPECT_NE(Bytes(form.begin() + 8, form.end()), file);
        }
        expectRoundTrip(file, form);
    }
}

TEST(ExeFilter, RealExecutablesRoundTrip) {
    std::vector<std::string> paths = test::installedWindowsExecutables();
    if (paths.empty()) GTEST_SKIP() << "no i686 Windows DLLs installed";
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        Bytes file = readFrom(f);
        std::fclose(f);
        ASSERT_GE(file.size(), 2u);
        EXPECT_EQ(file[0], 'M');
        EXPECT_EQ(file[1], 'Z');
        Bytes form = encodeForm(file);
        EXPECT_NE(Bytes(form.begin() + 8, form.end()), file);
        expectRoundTrip(file, form);
    }
}

// Reading an archive: the forms of consecutive files come from the coder, and
// each filter takes exactly its own form, so the next file stays in step.
TEST(ExeFilter, DecodesConsecutiveFormsFromTheCoder) {
    const Bytes files[] = {codeLikeData(3000, 21),
                           {0x90, 0xE8, 0x10, 0x00, 0x00, 0x00, 0x90},
                           codeLikeData(70000, 22)};
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        FILE* archive = std::tmpfile();
        ASSERT_NE(archive, nullptr);
        CodingSession writing(level);
        ArithmeticCoder writer;
        writer.start(writing, Encoding, archive);
        for (const Bytes& file : files) {
            for (uint8_t b : encodeForm(file)) writer.putByte(b);
        }
        writer.finish();

        std::rewind(archive);
        CodingSession reading(level);  // starts as the writer's did
        ArithmeticCoder reader;
        reader.start(reading, Decoding, archive);
        for (const Bytes& file : files) {
            ExeFilter filter(&reader);
            std::vector<int> decoded;
            for (size_t i = 0; i < file.size(); ++i) decoded.push_back(filter.decode());
            EXPECT_EQ(decoded, asInts(file));
            EXPECT_EQ(filter.fetchCount, int32_t(file.size()) + 8);
        }
        std::fclose(archive);
    }
}

// packFile keeps the form only when it decodes back to the file as listed; a
// source that grew or shrank since it was listed is stored as type 0.
TEST(ExeFilter, PackFileKeepsOnlyFormsThatVerify) {
    const Bytes exe = {'M', 'Z', 0x90, 0xE8, 0x10, 0x00, 0x00, 0x00, 0x90};
    struct PackCase {
        const char* what;
        Bytes source;
        int32_t listed;
        std::string message;
        Bytes stored;
    };
    const PackCase cases[] = {
        {"as listed", exe, 9, "-> 17 (x86) ",
         concat({0x02},
                concat(header(9, 9), {'M', 'Z', 0x90, 0xE8, 0x18, 0x00, 0x00, 0x00, 0x90}))},
        {"grew", concat(exe, {0x41, 0x42, 0x43}), 9, "filter 2 reads 17/20 bytes, skipping\n",
         concat({0x00}, exe)},
        {"shrank", exe, 12, "filter 2 failed at 9: -1 -> 255, skipping\n",
         concat({0x00}, concat(exe, {0xFF, 0xFF, 0xFF}))},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.what);
        FILE* archive = std::tmpfile();
        FILE* source = tmpfileHolding(c.source);
        ASSERT_NE(archive, nullptr);
        ASSERT_NE(source, nullptr);
        CodingSession session(0);
        ArithmeticCoder coder;
        coder.start(session, Encoding, archive);
        ExeFilter filter(&coder);
        testing::internal::CaptureStdout();
        const PackOutcome packed = packFile(filter, FilterX86, source, c.listed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(packed.storedType, c.stored[0]);
        std::rewind(archive);
        EXPECT_EQ(readFrom(archive), c.stored);
        std::fclose(source);
        std::fclose(archive);
    }
}

Bytes withLengthField(Bytes form, uint32_t length) {
    Bytes h = header(length, 0);
    for (int k = 0; k < 4; ++k) form[k] = h[k];
    return form;
}

TEST(ExeFilter, ShortOrNegativeLengthFieldEndsWithMinusOne) {
    Bytes file = {0x90, 0xE8, 0x10, 0x00, 0x00, 0x00, 0x90, 0x41, 0x42, 0x43};
    Bytes form = encodeForm(file);
    struct LengthCase {
        uint32_t field;
        int32_t good;  // bytes given back before the form runs dry
    };
    const LengthCase cases[] = {{6, 6}, {0, 0}, {0x80000000u, 0}, {0xFFFFFFFFu, 0}};
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.field);
        Decoded d = decodeForm(withLengthField(form, c.field), int32_t(file.size()));
        std::vector<int> expected(file.begin(), file.begin() + c.good);
        expected.resize(file.size(), -1);
        EXPECT_EQ(d.bytes, expected);
        EXPECT_TRUE(d.restoreFailed);
        EXPECT_EQ(d.fetchCount, 8 + c.good);
    }
}

// A longer field reads on into whatever follows (the next file's bytes in an
// archive); the bytes come back, but the form is not consumed exactly.
TEST(ExeFilter, LongLengthFieldReadsAheadOfTheForm) {
    Bytes file(100, 'A');
    Bytes form = withLengthField(encodeForm(file), 200);
    Decoded d = decodeForm(concat(form, Bytes(50, 'B')), int32_t(file.size()));
    EXPECT_EQ(d.bytes, asInts(file));
    EXPECT_EQ(d.fetchCount, int32_t(form.size()) + 4);  // four more wait in the window
    EXPECT_FALSE(d.restoreFailed);
}

TEST(ExeFilter, DamagedFormsDecodeWithoutCrashing) {
    Bytes file = codeLikeData(70000, 11);
    Bytes form = encodeForm(file);
    std::mt19937 random(3);
    std::vector<Bytes> damaged;
    damaged.push_back(Bytes(form.begin(), form.end() - 3));    // missing bytes at the end
    damaged.push_back(Bytes(form.begin(), form.begin() + 3));  // header cut short
    damaged.push_back(Bytes());
    for (int k = 0; k < 20; ++k) {  // random bytes overwritten, header included
        Bytes b = form;
        for (int j = 0; j < 8; ++j) b[random() % (j < 2 ? 8 : b.size())] = uint8_t(random());
        damaged.push_back(b);
    }
    for (const Bytes& b : damaged) {
        SCOPED_TRACE(b.size());
        Decoded d = decodeForm(b, int32_t(file.size()));
        ASSERT_EQ(d.bytes.size(), file.size());
        for (int v : d.bytes) ASSERT_TRUE(v >= -1 && v <= 255) << v;
        EXPECT_LE(d.fetchCount, int32_t(file.size()) + 12);
    }
    // A form that ends early cannot give the file back.
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(decodeForm(damaged[k], int32_t(file.size())).restoreFailed);
    // A form missing its last bytes still gives back everything before them.
    Decoded cut = decodeForm(damaged[0], int32_t(file.size()));
    EXPECT_EQ(std::vector<int>(cut.bytes.begin(), cut.bytes.end() - 8),
              std::vector<int>(file.begin(), file.end() - 8));
}

}  // namespace
}  // namespace zelko
