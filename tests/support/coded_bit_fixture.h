// A test fixture that starts and leaves the shared codedBit at 0, for tests
// of parts that learn from it.
#pragma once

#include <gtest/gtest.h>

#include "model/bit_context.h"

namespace zelko::testing {

class CodedBitTest : public ::testing::Test {
  protected:
    void SetUp() override { bitContext.codedBit = 0; }
    void TearDown() override { bitContext.codedBit = 0; }
};

}  // namespace zelko::testing
