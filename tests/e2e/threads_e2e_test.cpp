// Compression on several threads: at every thread count the archive and the
// output are those of one thread, for text, x86 (made and real) and binary
// members, runs that switch the long-match shortcut on and off, members
// around the pipeline's block size, below and from level 4 (where the
// models run on lanes from four threads), also with every thread on one
// processor, so that the threads interleave at every point; the archives
// test and extract alike at every count (from level 4 and two threads on
// decoding lanes); a bad ZELKO_THREADS is refused by every run that codes or
// decodes before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/processor_affinity.h"
#include "support/windows_executables.h"
#include "support/zelko_run.h"

namespace zelko::test {
namespace {

// Sets ZELKO_THREADS for the programs this test starts, and unsets it after.
class ThreadsVariable {
  public:
    explicit ThreadsVariable(const std::string& value) {
        setenv("ZELKO_THREADS", value.c_str(), 1);
    }
    ~ThreadsVariable() { unsetenv("ZELKO_THREADS"); }
    ThreadsVariable(const ThreadsVariable&) = delete;
    ThreadsVariable& operator=(const ThreadsVariable&) = delete;
};

// A deterministic byte source, so the fixtures are the same in every run.
struct Lcg {
    uint32_t x;
    uint32_t next() { return x = x * 1664525u + 1013904223u; }
};

std::string prose(size_t bytes) {
    const char* const words[] = {"the",    "archive",  "keeps",  "every", "byte",  "of",
                                 "which",  "files",    "models", "learn", "from",  "context",
                                 "mixing", "predicts", "bits",   "and",   "codes", "them"};
    Lcg r{7};
    std::string text;
    while (text.size() < bytes) {
        text += words[(r.next() >> 16) % 18];
        text += (r.next() >> 20) % 11 == 0 ? ".\n" : " ";
    }
    return text;
}

// "MZ", then calls and jumps between runs of other instructions.
std::string executable(size_t bytes) {
    Lcg r{11};
    std::string exe = "MZ";
    while (exe.size() < bytes) {
        uint32_t v = r.next();
        exe += char((v >> 24) % 3 == 0 ? 0xE8 : (v >> 24) % 3 == 1 ? 0xE9 : 0x8B);
        uint32_t target = (v >> 8) & 0xfff;
        for (int k = 0; k < 4; ++k) exe += char((target >> (8 * k)) & 255);
        exe += "\x55\x89\xE5\x90";
    }
    return exe;
}

std::string noise(size_t bytes, uint32_t seed) {
    Lcg r{seed};
    std::string s;
    while (s.size() < bytes) s += char(r.next() >> 24);
    return s;
}

// The start of an installed Windows DLL, or nothing without one.
std::vector<StoredFile> realExecutable() {
    std::vector<std::string> dlls = installedWindowsExecutables();
    if (dlls.empty()) return {};
    std::ifstream in(dlls[0], std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return {{"real.dll", bytes.substr(0, 40000)}};
}

const std::vector<StoredFile>& members() {
    static const std::vector<StoredFile> files = [] {
        std::vector<StoredFile> f = {
            {"prose.txt", prose(24000)},
            {"setup.exe", executable(9000)},
            {"noise.bin", noise(5000, 3)},
            // A block met again three times: matches far past the long-match
            // length, broken by the noise after it.
            {"repeat.bin", noise(2500, 5) + noise(2500, 5) + noise(2500, 5) + noise(300, 9)},
            {"empty", ""},
            {"one", "1"},
            {"block.bin", std::string(127, 'b')},
            {"block1.bin", noise(129, 13)},
            {"blocks.bin", prose(1025)},
        };
        for (const StoredFile& dll : realExecutable()) f.push_back(dll);
        return f;
    }();
    return files;
}

// The output without its last lines: the totals give the time taken.
std::string withoutTotals(const std::string& out) {
    size_t end = out.rfind(" -> ");
    size_t line = out.rfind('\n', end);
    return line == std::string::npos ? out : out.substr(0, line);
}

// Codes members() at each level and thread count (the first 1) and expects
// the one-thread archive and output every time, and the members back.
void expectOneThreadArchives(const std::vector<int>& levels, const std::vector<int>& counts) {
    for (int level : levels) {
        std::string option = "-" + std::to_string(level);
        TempDir source;
        std::vector<std::string> create = {option, "a.zk"};
        for (const StoredFile& f : members()) {
            source.write(f.name, f.bytes);
            create.push_back(f.name);
        }
        std::string reference, referenceOut, referenceTest;
        for (int threads : counts) {
            ThreadsVariable variable(std::to_string(threads));
            TempDir run;
            for (const StoredFile& f : members()) run.write(f.name, f.bytes);
            RunResult made = runZelko(create, {run.path()});
            ASSERT_EQ(made.exitCode, 0) << option << " threads " << threads << "\n" << made.err;
            std::string archive = run.read("a.zk");
            // Testing decodes as extraction does: on lanes from two threads.
            RunResult tested = runZelko({"-t", "a.zk"}, {run.path()});
            EXPECT_EQ(tested.exitCode, 0) << option << " threads " << threads << "\n" << tested.err;
            if (threads == 1) {
                referenceTest = tested.out;
                reference = archive;
                referenceOut = withoutTotals(made.out);
                // The filters were taken: the text and x86 forms are in the output.
                EXPECT_NE(referenceOut.find("(text)"), std::string::npos) << referenceOut;
                EXPECT_NE(referenceOut.find("(x86)"), std::string::npos) << referenceOut;
                continue;
            }
            EXPECT_TRUE(archive == reference) << option << " threads " << threads;
            EXPECT_EQ(withoutTotals(made.out), referenceOut) << option << " threads " << threads;
            EXPECT_EQ(tested.out, referenceTest) << option << " threads " << threads;

            TempDir target;
            RunResult extracted = runZelko({run.file("a.zk")}, {target.path()});
            EXPECT_EQ(extracted.exitCode, 0) << option << "\n" << extracted.err;
            for (const StoredFile& f : members())
                EXPECT_TRUE(target.read(f.name) == f.bytes) << option << ": " << f.name;
        }
    }
}

TEST(ThreadsEndToEnd, EveryThreadCountWritesTheOneThreadArchive) {
    expectOneThreadArchives({1, 4, 6}, {1, 2, 3, 4, 6});
}

TEST(ThreadsEndToEnd, ThreadsSharingOneProcessorWriteTheOneThreadArchive) {
    // Each thread is stopped and resumed at arbitrary points: the lanes meet
    // every drift between them.
    OnFirstProcessors pinned(1);
    expectOneThreadArchives({4}, {1, 4, 6});
}

TEST(ThreadsEndToEnd, BadThreadCountIsRefusedBeforeAnythingIsWritten) {
    TempDir source;
    source.write("x.txt", "some text\n");
    ASSERT_EQ(runZelko({"-4", "a.zk", "x.txt"}, {source.path()}).exitCode, 0);
    const std::string archive = source.file("a.zk");
    // Creating, and every command that decodes: plain extraction, testing,
    // extracting, writing to standard output.
    const std::vector<std::vector<std::string>> runs = {
        {"-1", "b.zk", source.file("x.txt")}, {archive}, {"-t", archive},
        {"-x", archive},                      {"-c", archive}};
    for (const char* value : {"0", "65", "two", ""}) {
        ThreadsVariable variable(value);
        for (const std::vector<std::string>& arguments : runs) {
            TempDir dir;
            RunResult r = runZelko(arguments, {dir.path()});
            const std::string what = '"' + std::string(value) + "\" " + arguments[0];
            EXPECT_EQ(r.exitCode, 1) << what;
            EXPECT_NE(r.err.find("ZELKO_THREADS: not a thread count"), std::string::npos)
                << what << "\n" << r.err;
            EXPECT_EQ(r.out, "") << what;
            // At most the dictionary file every archive run writes first.
            std::vector<std::string> left = dir.entries();
            left.erase(std::remove(left.begin(), left.end(), "temp_QORT_dict1.dic"), left.end());
            EXPECT_TRUE(left.empty()) << what << ": " << (left.empty() ? "" : left[0]);
        }
    }
}

}  // namespace
}  // namespace zelko::test
