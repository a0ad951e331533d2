// The per-file operations on a level-0 data region in a temporary file:
// what packFile stores and prints for good and bad filters, and how unpack,
// compare and skip consume a file's share and report.
#include "driver/file_operations.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zelko {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

FILE* fileHolding(const std::string& bytes) {
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

std::string contentOf(FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string bytes;
    for (int c; (c = std::getc(f)) != EOF;) bytes.push_back(char(c));
    return bytes;
}

// A level-0 data region in a temporary file, written or read by a coder.
class LevelZeroRegion : public testing::Test {
  protected:
    void SetUp() override { archive_ = std::tmpfile(); }
    void TearDown() override { std::fclose(archive_); }
    void startReading(const std::string& region) {
        std::fwrite(region.data(), 1, region.size(), archive_);
        std::rewind(archive_);
        coder_.start(session_, Decoding, archive_);
    }
    FILE* archive_ = nullptr;
    CodingSession session_{0};
    ArithmeticCoder coder_;
};

// A filter whose form is the file with every byte XORed with 0x55, then one
// trailer byte; its decode can be made to go wrong in two ways.
class XorFilter : public Filter {
  public:
    enum Fault { None, LeavesTrailerUnread, WrongSecondByte };
    XorFilter(ArithmeticCoder* coder, Fault fault) : Filter(coder), fault_(fault) {}
    void encode(FILE* source, int32_t length) override {
        length_ = length;
        for (int32_t i = 0; i < length; ++i) std::putc(std::getc(source) ^ 0x55, transformedFile);
        std::putc(0xAA, transformedFile);
    }
    int decode() override {
        int c = fetchTransformedByte() ^ 0x55;
        if (++decoded_ == length_ && fault_ != LeavesTrailerUnread) fetchTransformedByte();
        return fault_ == WrongSecondByte && decoded_ == 2 ? 0 : c;
    }

  private:
    Fault fault_;
    int32_t length_ = 0;
    int32_t decoded_ = 0;
};

TEST_F(LevelZeroRegion, PackFileStoresTypeZeroAsIs) {
    coder_.start(session_, Encoding, archive_);
    DefaultFilter filter(&coder_);
    FILE* source = fileHolding("abc");
    CaptureStdout();
    EXPECT_TRUE(packFile(filter, FilterNone, source, 3).heldLength);
    EXPECT_EQ(GetCapturedStdout(), "");
    std::fclose(source);
    EXPECT_EQ(contentOf(archive_), std::string("\0abc", 4));
}

TEST_F(LevelZeroRegion, PackFileNoticesASourceOfAnotherSize) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t listed;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"shrunk: padded with 255", "ab", 4, std::string("\0ab\xff\xff", 5)},
        {"grew: stored to its listed size", "abcd", 2, std::string("\0ab", 3)},
    };
    for (const Case& c : cases) {
        FILE* region = std::tmpfile();
        coder_.start(session_, Encoding, region);
        DefaultFilter filter(&coder_);
        FILE* source = fileHolding(c.bytes);
        EXPECT_FALSE(packFile(filter, FilterNone, source, c.listed).heldLength) << c.what;
        EXPECT_EQ(contentOf(region), c.stored) << c.what;
        std::fclose(source);
        std::fclose(region);
    }
}

TEST_F(LevelZeroRegion, PackFileStoresAVerifiedFormAfterItsTypeByte) {
    struct Case {
        int type;
        const char* message;
    };
    const std::vector<Case> cases = {
        {FilterX86, "-> 3 (x86) "},
        {FilterText, "-> 3 (text) "},
        {FilterBinaryText, "-> 3 (binary+text) "},
    };
    for (const Case& c : cases) {
        FILE* region = std::tmpfile();
        coder_.start(session_, Encoding, region);
        XorFilter filter(&coder_, XorFilter::None);
        FILE* source = fileHolding("ab");
        CaptureStdout();
        const PackOutcome packed = packFile(filter, c.type, source, 2);
        EXPECT_TRUE(packed.heldLength);
        EXPECT_EQ(packed.storedType, c.type);
        EXPECT_EQ(GetCapturedStdout(), c.message);
        const std::string form = {char(c.type), 'a' ^ 0x55, 'b' ^ 0x55, '\xAA'};
        EXPECT_EQ(contentOf(region), form);
        EXPECT_EQ(filter.transformedFile, nullptr);
        std::fclose(source);
        std::fclose(region);
    }
}

TEST_F(LevelZeroRegion, PackFileFallsBackToTypeZeroWhenVerificationFails) {
    struct Case {
        XorFilter::Fault fault;
        const char* message;
    };
    const std::vector<Case> cases = {
        {XorFilter::WrongSecondByte, "filter 2 failed at 1: 98 -> 0, skipping\n"},
        {XorFilter::LeavesTrailerUnread, "filter 2 reads 2/3 bytes, skipping\n"},
    };
    for (const Case& c : cases) {
        FILE* region = std::tmpfile();
        coder_.start(session_, Encoding, region);
        XorFilter filter(&coder_, c.fault);
        FILE* source = fileHolding("ab");
        CaptureStdout();
        const PackOutcome packed = packFile(filter, FilterX86, source, 2);
        EXPECT_TRUE(packed.heldLength);
        EXPECT_EQ(GetCapturedStdout(), c.message);
        EXPECT_EQ(contentOf(region), std::string("\0ab", 3));
        EXPECT_EQ(packed.storedType, FilterNone);
        std::fclose(source);
        std::fclose(region);
    }
}

TEST_F(LevelZeroRegion, UnpackFileWritesEveryByte) {
    startReading(
        "ab\xff"
        "c");
    DefaultFilter filter(&coder_);
    FILE* target = std::tmpfile();
    CaptureStdout();
    EXPECT_EQ(unpackFile(filter, target, 3), UnpackOutcome::Extracted);
    EXPECT_EQ(GetCapturedStdout(), "extracted  \n");
    EXPECT_EQ(contentOf(target), "ab\xff");
    EXPECT_EQ(coder_.getByte(), 'c');  // the next file starts in step
    std::fclose(target);
}

TEST_F(LevelZeroRegion, UnpackFileReportsWhatWasNotRestored) {
    // The region ends one byte early: the last byte cannot be given back.
    startReading("ab");
    DefaultFilter truncated(&coder_);
    FILE* target = std::tmpfile();
    CaptureStdout();
    EXPECT_EQ(unpackFile(truncated, target, 3), UnpackOutcome::NotRestored);
    EXPECT_EQ(GetCapturedStdout(), "not restored\n");
    std::fclose(target);

    // A target that cannot take the bytes (as a full disk) is not "extracted".
    std::rewind(archive_);
    coder_.start(session_, Decoding, archive_);
    DefaultFilter filter(&coder_);
    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    CaptureStdout();
    EXPECT_EQ(unpackFile(filter, full, 2), UnpackOutcome::WriteFailed);
    EXPECT_EQ(GetCapturedStdout(), "");
    std::fclose(full);
}

TEST_F(LevelZeroRegion, CompareFileReportsTheFirstDifferenceAndStaysInStep) {
    struct Case {
        std::string existing;
        std::string message;
    };
    // The stored file is "abc"; the region holds "Z" for the next file.
    const std::vector<Case> cases = {
        {"abc", "identical  \n"},
        {"abd", "differ at 2: file=100 archive=99\n"},
        {"xbd", "differ at 0: file=120 archive=97\n"},
        {"a", "differ at 1: file=-1 archive=98\n"},
        {"abcd", "file is longer\n"},
    };
    startReading("abcZ");
    for (const Case& c : cases) {
        fseeko(archive_, 0, SEEK_SET);
        DefaultFilter filter(&coder_);
        FILE* existing = fileHolding(c.existing);
        EXPECT_EQ(compareFile(filter, existing, 3).text, c.message) << c.existing;
        EXPECT_EQ(filter.fetchCount, 3) << c.existing;
        EXPECT_EQ(coder_.getByte(), 'Z') << c.existing;
        std::fclose(existing);
    }
}

TEST_F(LevelZeroRegion, EmptyFiles) {
    startReading("Z");
    struct Case {
        std::string existing;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{{"", "identical  \n"}, {"x", "file is longer\n"}}) {
        DefaultFilter filter(&coder_);
        FILE* existing = fileHolding(c.existing);
        EXPECT_EQ(compareFile(filter, existing, 0).text, c.message);
        std::fclose(existing);
    }
    DefaultFilter filter(&coder_);
    FILE* target = std::tmpfile();
    CaptureStdout();
    EXPECT_EQ(unpackFile(filter, target, 0), UnpackOutcome::Extracted);
    EXPECT_EQ(GetCapturedStdout(), "extracted  \n");
    EXPECT_EQ(contentOf(target), "");
    EXPECT_EQ(coder_.getByte(), 'Z');
    std::fclose(target);
}

TEST_F(LevelZeroRegion, SkipFileConsumesTheFile) {
    startReading("abcZ");
    DefaultFilter filter(&coder_);
    CaptureStdout();
    skipFile(filter, 3);
    EXPECT_EQ(GetCapturedStdout(), "skipped    \n");
    EXPECT_EQ(coder_.getByte(), 'Z');
}

// A filter that gives its form's bytes until the byte '!', which it cannot
// restore: from then on it reads nothing and gives -1, as a text or x86 form
// that has run out.
class FailingFilter : public Filter {
  public:
    using Filter::Filter;
    void encode(FILE*, int32_t) override {}
    int decode() override {
        ++decodeCalls;
        if (restoreFailed) return -1;
        int c = fetchTransformedByte();
        if (c != '!') return c;
        restoreFailed = true;
        return -1;
    }
    int decodeCalls = 0;
};

// A listed size far beyond a failed form ends the reading at the failure:
// the rest could only be -1s, and the archive stays where the form left it.
TEST_F(LevelZeroRegion, ReadingEndsWhereTheFormFails) {
    constexpr int32_t kListed = 100000000;
    enum Operation { Restore, Compare, Skip };
    struct Case {
        Operation operation;
        const char* existing;  // the file compared with
        std::string output;    // what the operation wrote, then printed
    };
    const std::vector<Case> cases = {
        {Restore, "", "ab\xff"},
        {Compare, "abcdef", "differ at 2: file=99 archive=-1\n"},
        // The file ends where the form fails: the rest is no match for it.
        {Compare, "ab", "differ at 3: file=-1 archive=-1\n"},
        {Skip, "", ""},
    };
    startReading("ab!cdZ");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.operation << " " << c.existing);
        fseeko(archive_, 0, SEEK_SET);
        FailingFilter filter(&coder_);
        FILE* file = fileHolding(c.existing);
        CaptureStdout();
        if (c.operation == Restore) {
            EXPECT_EQ(restoreFile(filter, file, kListed, true), UnpackOutcome::NotRestored);
        } else if (c.operation == Compare) {
            CompareVerdict verdict = compareFile(filter, file, kListed);
            EXPECT_FALSE(verdict.same);
            std::fputs(verdict.text.c_str(), stdout);
            // A copy of what the filter gives compares alike.
            fseeko(archive_, 0, SEEK_SET);
            FailingFilter again(&coder_);
            FILE* copy = std::tmpfile();
            bool endsFailing = false;
            EXPECT_TRUE(copyFileBytes(again, copy, kListed, endsFailing));
            EXPECT_EQ(contentOf(copy), "ab");
            EXPECT_TRUE(endsFailing);
            std::rewind(file);
            EXPECT_EQ(compareWithCopy(copy, endsFailing, file, kListed).text, verdict.text);
            std::fclose(copy);
        } else {
            skipFile(filter, kListed, true);
        }
        std::string printed = GetCapturedStdout();
        EXPECT_EQ((c.operation == Restore ? contentOf(file) : "") + printed, c.output);
        EXPECT_EQ(filter.decodeCalls, 3);
        EXPECT_EQ(coder_.getByte(), 'c');
        std::fclose(file);
    }
}

// A filter whose form reaches 2^31 bytes (a sparse temporary file).
class HugeFormFilter : public Filter {
  public:
    using Filter::Filter;
    void encode(FILE*, int32_t) override {
        fseeko(transformedFile, int64_t(1) << 31, SEEK_SET);
        std::putc(0, transformedFile);
    }
    int decode() override {
        ++decodeCalls;
        return fetchTransformedByte();
    }
    int decodeCalls = 0;
};

TEST_F(LevelZeroRegion, FormOfTwoGigabytesIsStoredUnfiltered) {
    coder_.start(session_, Encoding, archive_);
    HugeFormFilter filter(&coder_);
    FILE* source = fileHolding("ab");
    CaptureStdout();
    const PackOutcome packed = packFile(filter, FilterText, source, 2);
    EXPECT_TRUE(packed.heldLength);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(filter.decodeCalls, 0) << "no verification of a form the archive cannot hold";
    EXPECT_EQ(packed.storedType, FilterNone);
    std::fclose(source);
    EXPECT_EQ(contentOf(archive_), std::string("\0ab", 3));
}

}  // namespace
}  // namespace zelko
