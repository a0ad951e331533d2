// The progress counter that the filters' byte loops show.
#include "filters/filter.h"

#include <gtest/gtest.h>

#include <string>

namespace zelko {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(ShowProgress, CountsOnlyAtMultiplesOf16384AfterTheFirst) {
    CaptureStdout();
    for (int32_t i : {0, 1, 16383, 16384, 16385, 32767, 32768, 40000}) showProgress(i);
    const std::string back(11, '\b');
    EXPECT_EQ(GetCapturedStdout(), "     16384 " + back + "     32768 " + back);
}

}  // namespace
}  // namespace zelko
