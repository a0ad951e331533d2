// Temporary files are made in TMPDIR (else /tmp) and have no name from the
// start, so none is left behind.
#include "platform/temporary_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include "support/zelko_run.h"

namespace zelko {
namespace {

// Sets TMPDIR for one test and puts back what was there.
class TemporaryDirectorySetting {
  public:
    explicit TemporaryDirectorySetting(const char* value) {
        if (const char* old = std::getenv("TMPDIR")) previous_ = old;
        if (value != nullptr) {
            ::setenv("TMPDIR", value, 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    ~TemporaryDirectorySetting() {
        if (previous_) {
            ::setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

  private:
    std::optional<std::string> previous_;
};

// Where the open file was made, as the kernel names it.
std::string madeAt(FILE* file) {
    char target[PATH_MAX] = {};
    std::string link = "/proc/self/fd/" + std::to_string(::fileno(file));
    ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, size_t(length)) : std::string();
}

TEST(TemporaryFile, IsMadeInTmpdirWithoutAName) {
    test::TempDir dir;
    TemporaryDirectorySetting setting(dir.path().c_str());
    EXPECT_EQ(temporaryDirectory(), dir.path());
    FILE* file = openTemporaryFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(madeAt(file).rfind(dir.path() + "/zelko-", 0), 0u) << madeAt(file);
    EXPECT_TRUE(dir.entries().empty());
    std::fputs("form", file);
    std::rewind(file);
    EXPECT_EQ(std::getc(file), 'f');
    std::fclose(file);
}

TEST(TemporaryFile, FallsBackToTmpAndFailsWithTheReason) {
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        TemporaryDirectorySetting setting(unset);
        EXPECT_EQ(temporaryDirectory(), "/tmp");
    }
    TemporaryDirectorySetting setting("/nonexistent-zelko-directory");
    errno = 0;
    EXPECT_EQ(openTemporaryFile(), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace zelko
