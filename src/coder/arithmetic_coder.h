// Binary arithmetic coder: codes one bit at a time with a 12-bit probability
// in a 32-bit interval, or moves raw bytes at level 0.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/byte_modelling.h"
#include "platform/byte_io.h"

namespace zelko {

enum CoderDirection { Encoding = 0, Decoding = 1 };

// Told when a decoder first asks for the byte at its limit, before anything
// is read for it: returns the limit the decoder reads on with (the same
// limit: the archive ends there). It may also let the decoder go no further
// by throwing.
class ReadLimitListener {
  public:
    virtual int64_t limitReached() = 0;

  protected:
    ~ReadLimitListener() = default;
};

// Session needs level() -> 0..9, probabilityOfOne() -> 0..4095 and
// learn(bit), called once per coded bit with it. Tests plug in their own.
template <class Session>
class BasicArithmeticCoder {
  public:
    // Starts coding the session's stream at the archive's current position.
    // A decoder at a coded level reads its first four bytes now; an encoder
    // writes nothing. The session outlives the coding. A decoder given a
    // limit reads as if the archive ended limit bytes after its current
    // position; told of that limit, listener is asked once what to do there.
    void start(Session& session, CoderDirection direction, FILE* archive, int64_t limit = INT64_MAX,
               ReadLimitListener* listener = nullptr) {
        session_ = &session;
        level_ = session.level();
        direction_ = direction;
        archive_ = archive;
        rangeLow_ = 0;
        rangeHigh_ = 0xffffffffu;
        codeWindow_ = 0;
        readsPastEnd_ = 0;
        bytesConsumed_ = 0;
        readLimit_ = limit;
        limitListener_ = listener;
        if (direction_ == Decoding && level_ > 0) {
            for (int i = 0; i < 4; ++i) codeWindow_ = (codeWindow_ << 8) | nextArchiveByte();
        }
    }

    // Encoding: codes bit and returns it. Decoding: returns the decoded bit.
    int codeBit(int bit) {
        int y = codeWithProbability(session_->probabilityOfOne(), bit);
        session_->learn(y);
        return y;
    }

    // codeBit with the probability of a 1 (0..4095) given, the session left
    // alone.
    int codeWithProbability(int probability, int bit) {
        uint32_t p = uint32_t(probability);
        if (p < 2048) ++p;
        uint32_t range = rangeHigh_ - rangeLow_;
        uint32_t mid = rangeLow_ + (range >> 12) * p + (((range & 4095) * p) >> 12);
        int y = direction_ == Encoding ? bit : int(mid >= codeWindow_);
        if (y) {
            rangeHigh_ = mid;
        } else {
            rangeLow_ = mid + 1;
        }
        while (((rangeLow_ ^ rangeHigh_) & 0xff000000u) == 0) {
            if (direction_ == Encoding) writeByte(int(rangeHigh_ >> 24), archive_);
            rangeLow_ <<= 8;
            rangeHigh_ = (rangeHigh_ << 8) | 255;
            if (direction_ == Decoding) codeWindow_ = (codeWindow_ << 8) | nextArchiveByte();
        }
        return y;
    }

    // Encoding at a coded level, before the first byte: the bytes go to
    // modelling instead of the session from now on (nullptr: back to it).
    void setModelling(ByteModelling* modelling) { modelling_ = modelling; }

    // Encoding only: the low 8 bits of c, most significant bit first.
    void putByte(int c) {
        if (level_ == 0) {
            writeByte(c & 255, archive_);
            return;
        }
        if (modelling_ != nullptr) {
            modelling_->putByte(c & 255);
            return;
        }
        for (int i = 7; i >= 0; --i) codeBit((c >> i) & 1);
    }

    // Encoding: returns once every byte put so far has been coded.
    void drain() {
        if (modelling_ != nullptr) modelling_->drain();
    }

    // Decoding only: 0..255, or -1 at the end of the archive at level 0.
    int getByte() {
        if (level_ == 0) {
            int c = readByte(archive_);
            if (c == EOF) {
                ++readsPastEnd_;
                return -1;
            }
            return c;
        }
        int c = 0;
        for (int i = 0; i < 8; ++i) c = (c << 1) | codeBit(0);
        return c;
    }

    // Encoding at a coded level: the one final byte, the top of rangeLow.
    void finish() {
        drain();
        if (direction_ == Encoding && level_ > 0) writeByte(int(rangeLow_ >> 24), archive_);
    }

    CoderDirection direction() const { return direction_; }
    uint32_t rangeLow() const { return rangeLow_; }
    uint32_t rangeHigh() const { return rangeHigh_; }
    // How many times the archive's end was met (each such read counts as 255
    // at a coded level, -1 at level 0); tells a truncated archive.
    int32_t readsPastEnd() const { return readsPastEnd_; }
    // True once decoding has met more of the archive's end than a complete
    // archive has: at level 0 any end inside the data region; at a coded
    // level more than 3 bytes, because the decoder reads 4 bytes at start and
    // one per byte the encoder shifted out, while the encoder adds just one
    // final byte, so a complete stream is always read 3 bytes past its end.
    bool pastArchiveEnd() const { return readsPastEnd_ > (level_ > 0 ? 3 : 0); }
    // Decoding at a coded level: the bytes taken so far, the missing ones
    // (read as 255) included. Once the last byte is decoded from a complete
    // stream this is the encoder's bytes plus 3, wherever the archive ends.
    int64_t bytesConsumed() const { return bytesConsumed_; }
    // Decoding at a coded level, after the last byte: true when the stream
    // ended as the encoder ends one, read exactly 3 bytes past its end, its
    // last byte the top of rangeLow (what finish writes).
    bool endsAsWritten() const {
        return readsPastEnd_ == 3 && (codeWindow_ >> 24) == (rangeLow_ >> 24);
    }

  private:
    uint32_t nextArchiveByte() {
        int c = bytesConsumed_ < readLimit_ ? readByte(archive_) : byteAtLimit();
        ++bytesConsumed_;
        if (c == EOF) {
            ++readsPastEnd_;
            return 255;
        }
        return uint32_t(c);
    }

    // Past the limit the archive has ended, unless the listener moves the
    // limit the first time.
    int byteAtLimit() {
        if (ReadLimitListener* listener = limitListener_) {
            limitListener_ = nullptr;
            readLimit_ = listener->limitReached();
            if (bytesConsumed_ < readLimit_) return readByte(archive_);
        }
        return EOF;
    }

    Session* session_ = nullptr;
    ByteModelling* modelling_ = nullptr;
    int32_t level_ = 0;
    CoderDirection direction_ = Encoding;
    FILE* archive_ = nullptr;
    uint32_t rangeLow_ = 0;
    uint32_t rangeHigh_ = 0xffffffffu;
    uint32_t codeWindow_ = 0;
    int32_t readsPastEnd_ = 0;
    int64_t bytesConsumed_ = 0;
    int64_t readLimit_ = INT64_MAX;
    ReadLimitListener* limitListener_ = nullptr;
};

}  // namespace zelko
