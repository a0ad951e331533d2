// A level whose tables do not fit the memory the program may use ends the
// run abnormally with "Out of memory", before any file is claimed complete:
// the new archive holds no data (so a later read finds it incomplete), and
// extraction leaves no file behind.
#include <gtest/gtest.h>

#include <string>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

constexpr long kMemoryLimit = 1L << 30;  // level 9 needs about 3.6 GB, level 6 450 MB

void expectOutOfMemory(const RunResult& r) {
    EXPECT_EQ(r.exitCode, -1) << "the run should end abnormally";
    EXPECT_NE(r.err.find("Out of memory"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("extracted"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" -> "), std::string::npos) << r.out;
}

TEST(OutOfMemory, LargeLevelEndsBeforeAnyFileIsClaimed) {
#ifdef ZELKO_SANITIZED
    GTEST_SKIP() << "the sanitizers need more address space than the limit";
#endif
    // Creating: the text part is written, then the models do not fit.
    TempDir dir;
    dir.write("x.tar", "abc");
    RunResult made = runZelko({"-9", "a.zk", "x.tar"}, {dir.path(), {}, {}, kMemoryLimit});
    expectOutOfMemory(made);
    EXPECT_EQ(dir.read("a.zk"), "zelko -9\r\n3\tx.tar\r\n\x1a");

    // Extracting: an archive made at level 6 without a limit is read with
    // one; the stored file is not created.
    TempDir source, target;
    source.write("y.tar", "stored bytes");
    ASSERT_EQ(runZelko({"-6", "b.zk", "y.tar"}, {source.path()}).exitCode, 0);
    RunOptions limited{target.path(), {}, {}, 400L << 20};
    expectOutOfMemory(runZelko({source.file("b.zk")}, limited));
    EXPECT_FALSE(target.exists("y.tar"));
}

}  // namespace
}  // namespace zelko::test
