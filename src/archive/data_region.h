// The data region: per file in list order one type byte, then the file's
// filtered form, all of it through the coder.
#pragma once

#include "coder/coder.h"

namespace zelko {

// The type byte that opens a file's share of the data region.
inline void putTypeByte(ArithmeticCoder& coder, int type) { coder.putByte(type); }
inline int getTypeByte(ArithmeticCoder& coder) { return coder.getByte(); }

}  // namespace zelko
