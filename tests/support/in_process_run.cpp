// Runs the program in-process with its standard streams sent to temporary
// files for the call.
#include "support/in_process_run.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "driver/program.h"

namespace zelko::testing {

namespace {

// Sends one standard stream to a temporary file until the object goes.
class Capture {
public:
    Capture(FILE* stream, int fd) : stream_(stream), fd_(fd) {
        std::fflush(stream_);
        file_ = std::tmpfile();
        saved_ = ::dup(fd_);
        ::dup2(::fileno(file_), fd_);
    }
    ~Capture() { std::fclose(file_); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Restores the stream and returns what was written to it.
    std::string finish() {
        std::fflush(stream_);
        ::dup2(saved_, fd_);
        ::close(saved_);
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::getc(file_)) != EOF;) text += char(c);
        return text;
    }

private:
    FILE* stream_;
    int fd_;
    FILE* file_;
    int saved_;
};

}  // namespace

InProcessResult runInProcess(const std::vector<std::string>& arguments,
                             const std::string& directory) {
    std::vector<const char*> argv{"zelko"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    Capture out(stdout, STDOUT_FILENO), err(stderr, STDERR_FILENO);
    InProcessResult result;
    result.exitCode = runProgram(int(argv.size() - 1), argv.data());
    result.out = out.finish();
    result.err = err.finish();
    std::filesystem::current_path(previous);
    return result;
}

}  // namespace zelko::testing
