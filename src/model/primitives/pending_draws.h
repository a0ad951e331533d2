// Top-state promotions whose random draw is not known yet. The maps of a
// model lane that runs ahead of the lanes after it write a promoted state
// provisionally and note its byte here; the lane settles the notes, oldest
// first, once the other lanes' draw counts give each its place in the one
// sequence of draws. No noted byte may be read before it is settled, and no
// bucket holding one may have a slot claimed or filled in: the maps guard
// every such access, and a guard that finds a note settles through it.
#pragma once

#include <cstdint>

#include "model/primitives/aligned_array.h"
#include "model/primitives/bit_history.h"
#include "model/primitives/lagged_xor_generator.h"

namespace zelko {

class PendingDraws {
  public:
    // Settles notes, oldest first, until at most `count` are left; may wait
    // for the lanes after it.
    class Settler {
      public:
        virtual void settleDownTo(uint32_t count) = 0;

      protected:
        ~Settler() = default;
    };

    static constexpr uint32_t kCapacity = 1 << 13;

    // The arrays start zeroed.
    explicit PendingDraws(Settler& settler)
        : settler_(settler),
          notes_(kCapacity),
          byteFilter_(kFilterSize),
          lineFilter_(kFilterSize) {}
    PendingDraws(const PendingDraws&) = delete;
    PendingDraws& operator=(const PendingDraws&) = delete;

    uint32_t size() const { return tail_ - head_; }
    // Notes written since the start.
    uint32_t written() const { return tail_; }

    // Notes the state byte at p, which holds the promoted state.
    void note(uint8_t* p) {
        if (size() == kCapacity) settler_.settleDownTo(kCapacity - 1);
        uint32_t& e = byteFilter_[byteKey(p)];
        e = (tail_ << 16) | ((e & 0xffff) + 1);
        ++lineFilter_[lineKey(p)];
        notes_[tail_++ & (kCapacity - 1)] = p;
    }

    // Before the byte at p is read or written.
    void guardByte(const uint8_t* p) {
        uint32_t e = byteFilter_[byteKey(p)];
        if ((e & 0xffff) != 0) settleByte(p, e);
    }

    // True where no note lies on the 64-byte line of p: a guard of any byte
    // there would find nothing. One check in place of a guard per byte.
    bool lineClear(const void* p) const { return lineFilter_[lineKey(p)] == 0; }

    // Before a slot of the bucket (64-byte line) at p is claimed or filled in.
    void guardBucket(const void* p) {
        if (!lineClear(p)) settleBucket(p);
    }

    // Settles the count oldest notes with the next count draws of random, in
    // order. The arrays are read through locals: each settled byte's store
    // may alias anything else, and would reload them.
    void settleOldest(uint32_t count, LaggedXorGenerator& random) {
        uint8_t* const* notes = notes_.data();
        uint32_t* byteFilter = byteFilter_.data();
        uint16_t* lineFilter = lineFilter_.data();
        uint32_t head = head_;
        for (uint32_t end = head + count; head != end; ++head) {
            uint8_t* p = notes[head & (kCapacity - 1)];
            --byteFilter[byteKey(p)];
            --lineFilter[lineKey(p)];
            *p = uint8_t(settledTopState(*p, random.next()));
        }
        head_ = head;
    }

  private:
    static constexpr uint32_t kFilterSize = 1 << 12;

    static uint32_t byteKey(const void* p) {
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        return uint32_t(a ^ (a >> 12)) & (kFilterSize - 1);
    }
    static uint32_t lineKey(const void* p) {
        uintptr_t a = reinterpret_cast<uintptr_t>(p) >> 6;
        return uint32_t(a ^ (a >> 12)) & (kFilterSize - 1);
    }
    uint8_t* noteAt(uint32_t i) const { return notes_[i & (kCapacity - 1)]; }
    // Settles through note i and everything older.
    void settleThrough(uint32_t i) { settler_.settleDownTo(tail_ - i - 1); }

    // A key's entry holds its count of unsettled notes and the low 16 bits
    // of its newest note's number: with one note, that is the only one left,
    // as notes settle oldest first.
    void settleByte(const uint8_t* p, uint32_t e) {
        if ((e & 0xffff) == 1) {
            uint32_t i = tail_ - ((tail_ - (e >> 16)) & 0xffff);
            if (noteAt(i) == p) settleThrough(i);
            return;
        }
        for (uint32_t i = tail_; i != head_; --i) {
            if (noteAt(i - 1) == p) {
                settleThrough(i - 1);
                return;
            }
        }
    }
    void settleBucket(const void* p) {
        uintptr_t line = reinterpret_cast<uintptr_t>(p) >> 6;
        for (uint32_t i = tail_; i != head_; --i) {
            if (reinterpret_cast<uintptr_t>(noteAt(i - 1)) >> 6 == line) {
                settleThrough(i - 1);
                return;
            }
        }
    }

    Settler& settler_;
    AlignedArray<uint8_t*> notes_;
    AlignedArray<uint32_t> byteFilter_;  // per byte key: count, newest note
    AlignedArray<uint16_t> lineFilter_;  // per line key: count
    uint32_t head_ = 0;
    uint32_t tail_ = 0;
};

}  // namespace zelko
