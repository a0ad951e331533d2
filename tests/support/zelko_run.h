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
#include <utility>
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
    // Largest file the program may write (RLIMIT_FSIZE, as ulimit -f sets
    // it; SIGXFSZ keeps its default action), so that a write fails as on a
    // full disk; none: no limit.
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
    // Variables set in the program's environment, such as TMPDIR.
    std::vector<std::pair<std::string, std::string>> environment{};
};

struct RunResult {
    int exitCode = -1;  // -1 when the program did not exit normally
    int signal = 0;     // the signal that ended it, 0 when it exited
    std::string out;    // standard output
    std::string err;    // standard error
};

// The program started and not waited for, so that a test can watch what it
// does and send it signals. Killed and reaped when dropped still running.
class RunningZelko {
  public:
    RunningZelko(const std::vector<std::string>& arguments, const RunOptions& options = {});
    ~RunningZelko();
    RunningZelko(const RunningZelko&) = delete;
    RunningZelko& operator=(const RunningZelko&) = delete;

    // Polls, every millisecond and for a minute at most, until condition
    // holds (true) or the program has ended (false).
    template <class Condition>
    bool waitUntil(Condition condition) {
        for (int i = 0; i < 60000; ++i) {
            if (condition()) return true;
            if (ended()) return false;
            pauseAMillisecond();
        }
        return false;
    }
    // Stops the program (SIGSTOP) and waits until it has stopped, so that
    // what it has written stays as the test sees it; false when it ended
    // first.
    bool freeze();
    // Sends signal to the frozen program and lets it go on: the signal is
    // handled before the program does any more of its own work.
    void interruptFrozen(int signal);
    // Waits for the end and collects the result.
    RunResult wait();

  private:
    bool ended();
    static void pauseAMillisecond();

    TempDir streams_;
    int pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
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
