// Console output as a user sees it: messages on standard error stay in place
// among the per-file lines, and a closed pager does not end a run.
#include <gtest/gtest.h>

#include <string>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

TEST(Output, MessagesStayAfterTheFileTheyAreAbout) {
    TempDir dir;
    std::string work = dir.makeDirectory("work");
    dir.write("work/plain", "");
    dir.write("a.zk", levelZeroArchive({{"plain/x", "1"}, {"y", "2"}}));
    RunOptions options{work};
    options.stderrIntoStdout = true;
    RunResult r = runZelko({"../a.zk"}, options);
    EXPECT_EQ(r.exitCode, 1);
    const std::string expected =
        "1\tplain/x: plain/x: Not a directory\nskipped    \n1\ty: extracted  \n";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
}

TEST(Output, AClosedPagerDoesNotStopTheRun) {
    TempDir dir;
    dir.write("f.tar", std::string(100000, 'f'));
    RunOptions options{dir.path()};
    options.stdoutToClosedPipe = true;
    RunResult r = runZelko({"-0", "a.zk", "f.tar"}, options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(dir.read("a.zk"), levelZeroArchive({{"f.tar", std::string(100000, 'f')}}));
}

}  // namespace
}  // namespace zelko::test
