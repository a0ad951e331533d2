// The coder the program runs: the arithmetic coder driven by the bit predictor.
#pragma once

#include "coder/arithmetic_coder.h"
#include "model/bit_predictor.h"

namespace zelko {

using ArithmeticCoder = BasicArithmeticCoder<BitPredictor>;

}  // namespace zelko
