// A test fixture holding the coded bit that the parts under test learn, 0
// until a test sets it.
#pragma once

#include <gtest/gtest.h>

namespace zelko::testing {

class CodedBitTest : public ::testing::Test {
  protected:
    int codedBit = 0;
};

}  // namespace zelko::testing
