// The modelling of an encoder done elsewhere, on threads of its own: it takes
// the bytes and has the coder code every bit of them, in order.
#pragma once

namespace zelko {

class ByteModelling {
  public:
    virtual ~ByteModelling() = default;
    virtual void putByte(int c) = 0;
    // Returns once every byte taken so far is coded.
    virtual void drain() = 0;
};

}  // namespace zelko
