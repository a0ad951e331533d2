// What the fuzz targets share: a fresh scratch directory per input, a stream
// over bytes, and the decoding of a filtered form.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "filters/filter.h"

namespace zelko::fuzz {

// Where the scratch directories go: the machine's memory file system when it
// has one (making and removing a few files per input costs far less there),
// else the system's temporary directory.
inline std::filesystem::path scratchRoot() {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// A new empty directory under scratchRoot, its name starting with prefix,
// removed with its contents when the object goes.
class TemporaryDirectory {
  public:
    explicit TemporaryDirectory(const char* prefix) {
        std::string pattern = (scratchRoot() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Writes bytes to a new file of the working directory (replacing one of the
// same name).
inline void writeFile(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// A new temporary directory made the working directory while the object
// lives; then the previous one is the working directory again.
class ScratchDirectory {
  public:
    ScratchDirectory() : directory_("zelko-fuzz"), previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(directory_.path());
    }
    ~ScratchDirectory() { std::filesystem::current_path(previous_); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return directory_.path(); }

    // Writes bytes to a file of the directory.
    void write(const char* name, const uint8_t* data, size_t size) const {
        writeFile(name, data, size);
    }

  private:
    TemporaryDirectory directory_;
    std::filesystem::path previous_;
};

// A read-only stream over the bytes (an empty one for no bytes).
inline FILE* streamOver(const uint8_t* data, size_t size) {
    static char none = 0;
    return size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : fmemopen(&none, 0, "rb");
}

// Decoder targets: the input's first two bytes give the number of decode
// calls (the listed size), the rest is the filtered form, read as packFile's
// verification reads it. Every result must be a byte or -1.
inline void decodeForm(Filter& filter, const uint8_t* data, size_t size) {
    const int32_t calls = data[0] << 8 | data[1];
    filter.transformedFile = streamOver(data + 2, size - 2);
    for (int32_t i = 0; i < calls; ++i) {
        int c = filter.decode();
        if (c < -1 || c > 255) __builtin_trap();
    }
    std::fclose(filter.transformedFile);
    filter.transformedFile = nullptr;
}

}  // namespace zelko::fuzz
