// Helpers for end-to-end tests that run the built zelko program.
//
// Each test makes a TempDir (a fresh directory, removed with everything in it
// when the object goes), writes its input files there, runs the program with
// runZelko and checks the captured result and the files left behind:
//
//     TempDir dir;
//     dir.write("x.tar", "abc");
//     RunResult r = runZelko({"-0", "a.zk", "x.tar"}, {dir.path()});
//     EXPECT_EQ(r.exitCode, 0);
//     EXPECT_EQ(dir.read("a.zk"), levelZeroArchive({{"x.tar", "abc"}}));
//
// runZelko starts ZELKO_BINARY (the program the build just made) with the
// given arguments in the given working directory, feeds it the given standard
// input (empty when none is given, so a test never waits on a terminal) and
// captures standard output, standard error and the exit code. File contents
// are std::string and may hold any bytes, NUL included.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelko::test {

// A fresh, empty temporary directory for one test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory's absolute path.
    const std::string& path() const { return path_; }
    // The absolute path of relative inside the directory.
    std::string file(const std::string& relative) const;
    // Writes bytes to relative, creating its parent directories.
    void write(const std::string& relative, const std::string& bytes) const;
    // The whole content of relative; fails the test when it cannot be read.
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    // The names in relative (the directory itself when empty), sorted; a
    // temporary file left behind shows here.
    std::vector<std::string> entries(const std::string& relative = "") const;
    // A new empty subdirectory (parents included); returns its absolute path.
    std::string makeDirectory(const std::string& relative) const;

private:
    std::string path_;
};

struct RunOptions {
    std::string workingDirectory{};      // empty: the test's own
    std::optional<std::string> input{};  // standard input; none: empty input
    // Largest file the program may write (RLIMIT_FSIZE, with SIGXFSZ ignored),
    // so that a write fails as on a full disk; none: no limit.
    std::optional<long> fileSizeLimit{};
    // Largest address space of the program in bytes (RLIMIT_AS), so that
    // the large levels run out of memory; none: no limit.
    std::optional<long> memoryLimit{};
    // Standard error goes where standard output goes, so out shows the order
    // in which the two were written (err stays empty).
    bool stderrIntoStdout = false;
    // Standard output is a pipe whose reader has gone (a pager that was quit);
    // out stays empty. SIGPIPE has its default action in the program.
    bool stdoutToClosedPipe = false;
};

struct RunResult {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;    // standard output
    std::string err;    // standard error
};

RunResult runZelko(const std::vector<std::string>& arguments, const RunOptions& options = {});

// The bytes of a level-0 archive of type-0 files, as the program writes it:
// header, one list line per file, the byte 26, then each type byte and file.
struct StoredFile {
    std::string name;
    std::string bytes;
};
std::string levelZeroArchive(const std::vector<StoredFile>& files);

// Every byte value 0..255 once, then the same again reversed: a binary fixture.
std::string allByteValues();

}  // namespace zelko::test
