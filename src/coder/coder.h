// The coder the program runs: the arithmetic coder driven by a coding session.
#pragma once

#include "coder/arithmetic_coder.h"
#include "model/coding_session.h"

namespace zelko {

using ArithmeticCoder = BasicArithmeticCoder<CodingSession>;

}  // namespace zelko
