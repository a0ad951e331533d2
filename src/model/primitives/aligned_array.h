// Zero-filled heap tables, optionally aligned to 16 or 64 bytes, that fail
// with the program's "Out of memory" exception when the heap runs dry.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace zelko {

// Raised when a table cannot be allocated; the program ends the run with
// "Out of memory" and exit code 1.
struct OutOfMemory : std::runtime_error {
    OutOfMemory() : std::runtime_error("Out of memory") {}
};

// How a table is backed. Huge asks the kernel for 2 MB pages where the table
// is large: the model tables are probed at random, and with 4 KB pages nearly
// every probe also misses the address translation cache. Small keeps 4 KB
// pages, for a table that a short stream probes only here and there: each of
// its few probes would make the kernel clear a whole 2 MB page. Contents and
// layout are the same either way.
enum class Paging { Small, Huge };

// Huge pages for the whole 2 MB pages inside a large block; the plain build
// leaves it out.
inline void adviseHugePages(void* block, size_t bytes) {
#if !defined(ZELKO_PLAIN) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHugePage = uintptr_t(1) << 21;
    if (bytes < 2 * kHugePage) return;
    uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

// Allocates bytes zero-filled; throws OutOfMemory on failure.
inline void* allocateZeroed(size_t bytes, Paging paging = Paging::Huge) {
    void* block = std::calloc(bytes, 1);
    if (block == nullptr) throw OutOfMemory();
    if (paging == Paging::Huge) adviseHugePages(block, bytes);
    return block;
}

// Repeats the first patternCount entries of data over the first count, in
// copies that double in length: the bulk of a table's set-up at the speed of
// a block copy, whatever the build optimises.
template <class T>
void repeatPattern(T* data, int64_t patternCount, int64_t count) {
    if (patternCount <= 0) return;
    for (int64_t done = patternCount; done < count; done *= 2)
        std::memcpy(data + done, data, size_t(std::min(done, count - done)) * sizeof(T));
}

// Align is 0 (none), 16 or 64. With alignment the block is Align bytes larger
// and data always moves forward by 1..Align bytes, even from an aligned block,
// so the layout is the same whatever the heap returns.
template <class T, int Align = 0>
class AlignedArray {
    static_assert(Align == 0 || Align == 16 || Align == 64, "alignment is none, 16 or 64");

  public:
    AlignedArray() = default;
    explicit AlignedArray(int32_t count, Paging paging = Paging::Huge) { create(count, paging); }
    ~AlignedArray() { release(); }

    AlignedArray(const AlignedArray&) = delete;
    AlignedArray& operator=(const AlignedArray&) = delete;
    AlignedArray(AlignedArray&& other) noexcept { *this = std::move(other); }
    AlignedArray& operator=(AlignedArray&& other) noexcept {
        if (this != &other) {
            release();
            std::swap(count_, other.count_);
            std::swap(block_, other.block_);
            std::swap(data_, other.data_);
        }
        return *this;
    }

    // Replaces any earlier contents; a count of 0 or less leaves the array empty.
    void create(int32_t count, Paging paging = Paging::Huge) {
        release();
        if (count <= 0) return;
        // A 64-aligned array also ends on a line of its own, so that arrays
        // used by different threads never share one.
        size_t used = size_t(count) * sizeof(T);
        if (Align == 64) used = (used + 63) & ~size_t(63);
        size_t bytes = used + size_t(Align);
        block_ = allocateZeroed(bytes, paging);
        char* start = static_cast<char*>(block_);
        if (Align > 0) start += Align - (reinterpret_cast<uintptr_t>(block_) % Align);
        data_ = reinterpret_cast<T*>(start);
        count_ = count;
    }

    void release() {
        std::free(block_);
        block_ = nullptr;
        data_ = nullptr;
        count_ = 0;
    }

    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    int32_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const void* block() const { return block_; }

  private:
    int32_t count_ = 0;
    void* block_ = nullptr;
    T* data_ = nullptr;
};

}  // namespace zelko
