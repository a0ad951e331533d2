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

constexpr size_t kHugePage = size_t(1) << 21;

// Whether a block of bytes is mapped on a 2 MB boundary with huge pages
// asked for: a Huge table of two pages or more, outside the plain build. A
// heap block starts anywhere, and only the whole pages inside it could be
// huge: a 4 MB table kept half of itself on 4 KB pages.
inline bool mapsHuge(size_t bytes, Paging paging) {
#if !defined(ZELKO_PLAIN) && defined(MADV_HUGEPAGE)
    return paging == Paging::Huge && bytes >= 2 * kHugePage;
#else
    (void)bytes;
    (void)paging;
    return false;
#endif
}

// The bytes a block of bytes takes where mapsHuge: whole 4 KB pages.
inline size_t mappedBytes(size_t bytes) { return (bytes + 4095) & ~size_t(4095); }

// Maps bytes zero-filled on a 2 MB boundary and asks for huge pages over
// every whole 2 MB page of them; null where the system has no room.
inline void* mapHugeZeroed(size_t bytes) {
#if !defined(ZELKO_PLAIN) && defined(MADV_HUGEPAGE)
    size_t used = mappedBytes(bytes);
    if (used < bytes || used > SIZE_MAX - kHugePage) return nullptr;
    // Room to move up to the boundary; what lies outside is given back.
    size_t span = used + kHugePage;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    uintptr_t mapped = reinterpret_cast<uintptr_t>(p);
    uintptr_t start = (mapped + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (start > mapped) munmap(p, start - mapped);
    size_t tail = span - (start - mapped) - used;
    if (tail > 0) munmap(reinterpret_cast<void*>(start + used), tail);
    madvise(reinterpret_cast<void*>(start), bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
#else
    (void)bytes;
    return nullptr;
#endif
}

// Allocates bytes zero-filled; throws OutOfMemory on failure. Release with
// freeZeroed and the same bytes and paging.
inline void* allocateZeroed(size_t bytes, Paging paging = Paging::Huge) {
    void* block = mapsHuge(bytes, paging) ? mapHugeZeroed(bytes) : std::calloc(bytes, 1);
    if (block == nullptr) throw OutOfMemory();
    return block;
}

inline void freeZeroed(void* block, size_t bytes, Paging paging) {
    if (block == nullptr) return;
    if (mapsHuge(bytes, paging)) {
        munmap(block, mappedBytes(bytes));
    } else {
        std::free(block);
    }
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
            std::swap(bytes_, other.bytes_);
            std::swap(paging_, other.paging_);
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
        bytes_ = bytes;
        paging_ = paging;
        char* start = static_cast<char*>(block_);
        if (Align > 0) start += Align - (reinterpret_cast<uintptr_t>(block_) % Align);
        data_ = reinterpret_cast<T*>(start);
        count_ = count;
    }

    void release() {
        freeZeroed(block_, bytes_, paging_);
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
    size_t bytes_ = 0;
    Paging paging_ = Paging::Small;
};

}  // namespace zelko
