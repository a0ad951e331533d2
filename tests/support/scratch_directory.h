// A fresh temporary directory per test, removed with everything in it, and
// small helpers to put files there and to hold bytes in an open stream and
// read them back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace zelko::testing {

class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelko-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern + "/";
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // The directory, ending in '/'.
    const std::string& path() const { return path_; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path_ + name, std::ios::binary);
        out << bytes;
    }

  private:
    std::string path_;
};

// A temporary stream holding bytes, positioned at its start.
inline FILE* streamOf(const std::string& bytes) {
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

// The bytes of a stream, from its start.
inline std::string contentsOf(FILE* file) {
    std::rewind(file);
    std::string bytes;
    for (int c; (c = std::getc(file)) != EOF;) bytes += char(c);
    return bytes;
}

// Stdout printed while running body (the loader reports there).
template <class Body>
std::string printedBy(Body body) {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    body();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace zelko::testing
