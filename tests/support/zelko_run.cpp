// Temporary directories and runs of the built program for end-to-end tests.
#include "support/zelko_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace zelko::test {

// Gives an end-to-end test a private directory and runs the built program as a child process, its
// standard streams normally files in a second such directory. The RunningZelko constructor forks
// and executes; afterwards the methods share pid_, reaped_ and status_. Whichever waitpid call
// first collects the child's end sets reaped_, and from then on the process id is neither waited
// for nor signalled again. wait() turns the stored status and the two output files into a
// RunResult. The archive and byte-value builders at the end make expected data without running
// anything.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zelko-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary directory";
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Files made read-only or unreadable by a test must not stay behind.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Setting permissions through a link would change its target, possibly outside the
        // directory; remove_all needs no rights on a link's target.
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& relative) const { return path_ + "/" + relative; }

void TempDir::write(const std::string& relative, const std::string& bytes) const {
    fs::path target = file(relative);
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << target;
}

std::string TempDir::read(const std::string& relative) const {
    std::ifstream in(file(relative), std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << file(relative);
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::exists(const std::string& relative) const {
    std::error_code ignored;
    // symlink_status looks at the name itself, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(file(relative), ignored));
}

std::vector<std::string> TempDir::entries(const std::string& relative) const {
    std::vector<std::string> names;
    std::error_code ignored;
    // A directory that cannot be opened gives an empty list, not a failure.
    for (const auto& entry : fs::directory_iterator(file(relative), ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string TempDir::makeDirectory(const std::string& relative) const {
    fs::create_directories(file(relative));
    return file(relative);
}

namespace {

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

RunningZelko::RunningZelko(const std::vector<std::string>& arguments, const RunOptions& options) {
    // Standard streams go through files in a directory of the run's own, so
    // no pipe can fill up and stall the program or the test.
    std::string inPath = streams_.file("stdin"), outPath = streams_.file("stdout"),
                errPath = streams_.file("stderr");
    streams_.write("stdin", options.input.value_or(""));

    std::vector<std::string> argv0{ZELKO_BINARY};
    argv0.insert(argv0.end(), arguments.begin(), arguments.end());
    // The pointers lead into argv0's strings, so argv0 must be complete before they are taken and
    // stay unchanged until execv.
    std::vector<char*> argv;
    for (std::string& a : argv0) argv.push_back(a.data());
    argv.push_back(nullptr);

    int closedPipe[2] = {-1, -1};
    if (options.stdoutToClosedPipe) {
        if (::pipe(closedPipe) != 0) {
            ADD_FAILURE() << "cannot make a pipe";
            return;
        }
        ::close(closedPipe[0]);  // no reader from the start
    }
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        int in = ::open(inPath.c_str(), O_RDONLY);
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The stdout file has already been created and stays empty, so wait() still finds one to
        // read.
        if (options.stdoutToClosedPipe) out = closedPipe[1];
        // Decided after the pipe, so with both options set standard error goes to the closed pipe
        // as well.
        if (options.stderrIntoStdout) err = out;
        // A failed setup step ends the child with 127, as a failed execv does. _exit skips the
        // test runner's exit handlers, which the child inherited.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0) {
            ::_exit(127);
        }
        // Default actions whatever the test runner was started with (a
        // background shell ignores SIGINT).
        for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
        if (options.fileSizeLimit) {
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = rlim_t(*options.fileSizeLimit);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
        }
        if (options.memoryLimit) {
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = rlim_t(*options.memoryLimit);
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
        }
        for (const auto& [name, value] : options.environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        // The binary is executed after this change of directory and without a PATH search, so
        // ZELKO_BINARY must be valid from the new directory.
        if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (options.stdoutToClosedPipe) ::close(closedPipe[1]);
    // pid_ stays -1 here, which the other methods read as nothing to signal or wait for.
    if (child < 0) {
        ADD_FAILURE() << "cannot start " << ZELKO_BINARY;
        return;
    }
    pid_ = child;
}

RunningZelko::~RunningZelko() {
    if (pid_ > 0 && !ended()) {
        ::kill(pid_, SIGKILL);
        // Reaps the killed child before streams_ removes the directory that holds its output.
        wait();
    }
}

// A run that never started counts as ended, so waitUntil does not poll for a minute. WNOHANG makes
// waitpid return 0 while the child still runs.
bool RunningZelko::ended() {
    if (pid_ <= 0 || reaped_) return true;
    reaped_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
    return reaped_;
}

void RunningZelko::pauseAMillisecond() { ::usleep(1000); }

bool RunningZelko::freeze() {
    if (pid_ <= 0 || reaped_ || ::kill(pid_, SIGSTOP) != 0) return false;
    for (;;) {
        // WUNTRACED reports a stop as well as an end. A stop leaves status_ alone, since the child
        // must still be reaped; an end is stored, because waitpid delivers it once.
        int status = 0;
        if (::waitpid(pid_, &status, WUNTRACED) == pid_) {
            if (WIFSTOPPED(status)) return true;
            status_ = status;
            reaped_ = true;
            return false;
        }
        if (errno != EINTR) return false;
    }
}

void RunningZelko::interruptFrozen(int signal) {
    if (pid_ <= 0 || reaped_) return;
    // A stopped process keeps the signal pending; on SIGCONT it takes it
    // before returning to its own code.
    ::kill(pid_, signal);
    ::kill(pid_, SIGCONT);
}

RunResult RunningZelko::wait() {
    RunResult result;
    if (pid_ <= 0) return result;
    while (!reaped_) {
        if (::waitpid(pid_, &status_, 0) == pid_)
            reaped_ = true;
        else if (errno != EINTR)
            break;
    }
    // A program killed by a signal keeps exitCode -1, and one that exits keeps signal 0.
    if (WIFEXITED(status_)) result.exitCode = WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) result.signal = WTERMSIG(status_);
    result.out = readWholeFile(streams_.file("stdout"));
    result.err = readWholeFile(streams_.file("stderr"));
    return result;
}

RunResult runZelko(const std::vector<std::string>& arguments, const RunOptions& options) {
    // The temporary object lives until wait() has copied the output into the result; its directory
    // goes afterwards.
    return RunningZelko(arguments, options).wait();
}

// One file x.tar holding abc gives the header, "3", a tab, "x.tar\r\n", the byte 26, a zero byte
// and "abc".
std::string levelZeroArchive(const std::vector<StoredFile>& files) {
    std::string archive = "zelko -0\r\n";
    for (const StoredFile& f : files)
        archive += std::to_string(f.bytes.size()) + "\t" + f.name + "\r\n";
    archive += '\x1a';
    for (const StoredFile& f : files) archive += '\0' + f.bytes;
    return archive;
}

// 512 bytes in all: 255 stands twice in the middle and 0 at both ends.
std::string allByteValues() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(char(i));
    for (int i = 255; i >= 0; --i) bytes.push_back(char(i));
    return bytes;
}

}  // namespace zelko::test
