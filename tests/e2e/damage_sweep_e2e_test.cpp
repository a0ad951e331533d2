// Damaged archives of every filter type, at level 0 and at level 4: cut at
// every length and with bytes changed at every position. Reading one ends
// normally or with exit code 1 and a message, never by a signal (which would
// end this test), and writes nothing outside its working directory. The
// program runs in-process, so that thousands of runs stay quick; the
// sanitizer build of the tests runs the sweep too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/in_process_run.h"
#include "support/scratch_directory.h"

namespace zelko::testing {
namespace {

namespace fs = std::filesystem;

struct Sample {
    const char* name;
    std::string bytes;
};

// One small file per filter type: type 0, type 2 (x86), type 4 (text).
const Sample samples[] = {
    {"plain.tar", std::string("abc\0\x1a\xff\r\nplain", 13)},
    {"setup.exe", std::string("MZ\x90\xE8\x10\0\0\0\x90\xE9\xF0\xFF\xFF\xFF\x90", 15)},
    {"notes.txt", "The words of the archive.\r\nThe archive of the words.\r\n"},
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The archive the program makes of one sample at the level.
std::string makeArchive(const Sample& sample, const std::string& level) {
    ScratchDirectory dir;
    dir.write(sample.name, sample.bytes);
    InProcessResult made = runInProcess({level, "a.zk", sample.name}, dir.path());
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return readFile(dir.path() + "a.zk");
}

// Every damaged form of an archive: each shorter prefix, and each byte
// replaced by its complement and (in the text part, and everywhere at level
// 0, where runs are cheap) by itself with the low bit changed. The level
// digit is only ever made a non-digit (level 4), so that no damage asks for
// the gigabytes of levels 8 and 9.
std::vector<std::string> damagedForms(const std::string& archive) {
    std::vector<std::string> forms;
    for (size_t cut = 0; cut < archive.size(); ++cut) forms.push_back(archive.substr(0, cut));
    const size_t levelDigit = archive.find("\r\n") - 1;
    const bool coded = archive[levelDigit] != '0';
    const size_t dataRegion = archive.find('\x1a') + 1;
    for (size_t p = 0; p < archive.size(); ++p) {
        for (int change : {0xff, 0x01}) {
            if (p == levelDigit && change != 0xff) continue;
            if (coded && p >= dataRegion && change != 0xff) continue;
            std::string d = archive;
            d[p] = char(d[p] ^ change);
            forms.push_back(d);
        }
    }
    return forms;
}

// Reads one damaged archive in a fresh directory beside nothing else.
void expectOrderlyRead(const std::string& damaged) {
    ScratchDirectory root;
    const std::string run = root.path() + "run/";
    fs::create_directory(run);
    std::ofstream(run + "a.zk", std::ios::binary) << damaged;
    InProcessResult r = runInProcess({"a.zk"}, run);
    ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode;
    if (r.exitCode == 1) {
        bool said = !r.err.empty() || r.out.find("not restored") != std::string::npos;
        EXPECT_TRUE(said) << "exit code 1 without a message:\n" << r.out;
    }
    std::vector<std::string> beside;
    for (const fs::directory_entry& e : fs::directory_iterator(root.path())) {
        beside.push_back(e.path().filename().string());
    }
    EXPECT_EQ(beside, std::vector<std::string>{"run"}) << "written outside the directory";
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(run)) {
        EXPECT_TRUE(e.is_regular_file() || e.is_directory()) << e.path();
    }
}

TEST(DamageSweep, EveryCutAndChangedByteReadsInAnOrderlyWay) {
    for (const std::string level : {"-0", "-4"}) {
        for (const Sample& sample : samples) {
            SCOPED_TRACE(level + " " + sample.name);
            const std::string archive = makeArchive(sample, level);
            ASSERT_FALSE(archive.empty());
            for (const std::string& damaged : damagedForms(archive)) {
                expectOrderlyRead(damaged);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

}  // namespace
}  // namespace zelko::testing
