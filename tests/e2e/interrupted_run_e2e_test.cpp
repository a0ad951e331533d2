// SIGINT, SIGTERM and SIGHUP in the middle of a run: the program ends by the
// signal, and what it leaves is only ever complete. No archive of an
// interrupted creation, no temporary file, and no member under its name but
// one that was wholly restored. The test stops the program at the point it
// waited for and only then sends the signal, so that the signal meets the
// program in the state the test saw, however loaded the machine is.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/zelko_run.h"

namespace zelko::test {
namespace {

// Bytes no model predicts, so that level 1 codes them slowly (a few hundred
// KB a second) and the run can be caught in the middle. The members are
// .tar files, which skip text detection, so their bytes are written as they
// are decoded; the word transform would write a member out in one burst at
// its end.
std::string noise(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        c = char(seed >> 24);
    }
    return bytes;
}

const size_t kMemberSize = 300000;

// The largest temporary file of the run in relative, 0 when there is none.
uintmax_t temporarySize(const TempDir& dir, const std::string& relative = "") {
    uintmax_t largest = 0;
    for (const std::string& name : dir.entries(relative)) {
        if (name.rfind(".zelko-", 0) != 0) continue;
        std::error_code gone;
        uintmax_t size = std::filesystem::file_size(dir.file(relative + name), gone);
        if (!gone && size > largest) largest = size;
    }
    return largest;
}

bool hasTemporary(const TempDir& dir, const std::string& relative = "") {
    for (const std::string& name : dir.entries(relative))
        if (name.rfind(".zelko-", 0) == 0) return true;
    return false;
}

// Waits until the run reaches point, stops it there and sends it signal.
void interruptAt(RunningZelko& run, const std::function<bool()>& point, int signal) {
    ASSERT_TRUE(run.waitUntil(point)) << "the run ended before the point";
    ASSERT_TRUE(run.freeze()) << "the run ended before it could be stopped";
    ASSERT_TRUE(point()) << "the run went past the point before it stopped";
    run.interruptFrozen(signal);
}

struct Interruption {
    int signal;
    const char* point;
};

const std::vector<Interruption> kInterruptions = {
    {SIGINT, "started"},      {SIGINT, "first member"},  {SIGINT, "second member"},
    {SIGTERM, "started"},     {SIGTERM, "first member"}, {SIGTERM, "second member"},
    {SIGHUP, "first member"},
};

TEST(InterruptedRun, CreationLeavesNoArchive) {
    for (const Interruption& c : kInterruptions) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " at " + c.point);
        TempDir dir;
        dir.write("one.tar", noise(kMemberSize, 1));
        dir.write("two.tar", noise(kMemberSize, 2));
        RunningZelko run({"-1", "a.zk", "one.tar", "two.tar"}, {dir.path()});
        // The dictionary is written first, also under a temporary name.
        const std::string point = c.point;
        const uintmax_t reached = point == "started"        ? 1
                                  : point == "first member" ? 100000
                                                            : kMemberSize + 100000;
        ASSERT_NO_FATAL_FAILURE(interruptAt(
            run, [&] { return dir.exists("temp_QORT_dict1.dic") && temporarySize(dir) >= reached; },
            c.signal));
        RunResult r = run.wait();
        EXPECT_EQ(r.signal, c.signal) << r.err;
        EXPECT_EQ(dir.entries(),
                  (std::vector<std::string>{"one.tar", "temp_QORT_dict1.dic", "two.tar"}));
    }
}

TEST(InterruptedRun, ExtractionLeavesOnlyCompleteMembers) {
    TempDir source;
    const std::string one = noise(kMemberSize, 3), two = noise(kMemberSize, 4);
    source.write("one.tar", one);
    source.write("sub/two.tar", two);
    ASSERT_EQ(runZelko({"-1", "a.zk", "one.tar", "sub/two.tar"}, {source.path()}).exitCode, 0);

    for (const Interruption& c : kInterruptions) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " at " + c.point);
        TempDir dir;
        RunningZelko run({source.file("a.zk")}, {dir.path()});
        const std::string point = c.point;
        ASSERT_NO_FATAL_FAILURE(interruptAt(
            run,
            [&] {
                if (!dir.exists("temp_QORT_dict1.dic")) return false;
                if (point == "started") return hasTemporary(dir);
                if (point == "first member") return temporarySize(dir) >= 100000;
                return dir.exists("one.tar") && hasTemporary(dir, "sub/");
            },
            c.signal));
        RunResult r = run.wait();
        EXPECT_EQ(r.signal, c.signal) << r.err;
        EXPECT_FALSE(hasTemporary(dir));
        EXPECT_FALSE(dir.exists("sub/two.tar"));
        if (point == "second member") {
            EXPECT_EQ(dir.read("one.tar"), one);
            EXPECT_FALSE(hasTemporary(dir, "sub/"));
        } else {
            EXPECT_FALSE(dir.exists("one.tar"));
        }
    }
}

}  // namespace
}  // namespace zelko::test
