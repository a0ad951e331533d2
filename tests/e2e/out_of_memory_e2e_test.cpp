// A level whose tables do not fit the memory the program may use ends the
// run with "Out of memory" and exit code 1, and leaves nothing half-made: no
// archive (which a later run would read, or compare against), no member.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

constexpr long kMegabyte = 1L << 20;

// Why a limit on the address space cannot be tried in this build, or null.
const char* whyNoMemoryLimit() {
#if defined(ZELKO_SANITIZED)
    return "the sanitizers need more address space than the limit";
#elif defined(ZELKO_EMULATED)
    return "the emulator does not pass an address-space limit on to the host";
#else
    return nullptr;
#endif
}

void expectOutOfMemory(const RunResult& r) {
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Out of memory\n");
    EXPECT_EQ(r.out.find("extracted"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" -> "), std::string::npos) << r.out;
}

TEST(OutOfMemory, CreationLeavesNoArchive) {
    if (const char* why = whyNoMemoryLimit()) GTEST_SKIP() << why;
    // Level 6 needs about 414 MB and level 8 about 1566 MB.
    struct Case {
        const char* level;
        long limit;
    };
    for (const Case& c : {Case{"-6", 300 * kMegabyte}, Case{"-8", 1024 * kMegabyte}}) {
        TempDir dir;
        dir.write("x.tar", "abc");
        RunOptions limited{dir.path()};
        limited.memoryLimit = c.limit;
        expectOutOfMemory(runZelko({c.level, "a.zk", "x.tar"}, limited));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"temp_QORT_dict1.dic", "x.tar"}))
            << c.level;
        // The same command, run again with room, creates the archive instead
        // of comparing against a stub.
        RunResult again = runZelko({"-1", "a.zk", "x.tar"}, {dir.path()});
        EXPECT_EQ(again.exitCode, 0) << c.level;
        EXPECT_NE(again.out.find("3\tx.tar:  -> "), std::string::npos) << again.out;
    }
}

TEST(OutOfMemory, ExtractionLeavesNoMember) {
    if (const char* why = whyNoMemoryLimit()) GTEST_SKIP() << why;
    TempDir source, target;
    source.write("y.tar", "stored bytes");
    source.makeDirectory("sub");
    source.write("sub/z.tar", "more");
    ASSERT_EQ(runZelko({"-6", "b.zk", "y.tar", "sub/z.tar"}, {source.path()}).exitCode, 0);
    RunOptions limited{target.path()};
    limited.memoryLimit = 300 * kMegabyte;
    expectOutOfMemory(runZelko({source.file("b.zk")}, limited));
    EXPECT_EQ(target.entries(), std::vector<std::string>{"temp_QORT_dict1.dic"});
}

TEST(OutOfMemory, CommandsThatDecodeEndWithTheMessage) {
    if (const char* why = whyNoMemoryLimit()) GTEST_SKIP() << why;
    TempDir source;
    source.write("y.tar", "stored bytes");
    ASSERT_EQ(runZelko({"-6", "b.zk", "y.tar"}, {source.path()}).exitCode, 0);
    for (const char* command : {"-t", "-x", "-c"}) {
        TempDir target;
        RunOptions limited{target.path()};
        limited.memoryLimit = 300 * kMegabyte;
        RunResult r = runZelko({command, source.file("b.zk")}, limited);
        expectOutOfMemory(r);
        EXPECT_EQ(r.out, "") << command;
        EXPECT_TRUE(target.entries().empty()) << command;
    }
}

}  // namespace
}  // namespace zelko::test
