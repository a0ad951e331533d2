// Starting to load a cache line ahead of its use. Only timing depends on it;
// the plain build leaves it out.
//
// GCC counts __builtin_prefetch as free of side effects: a function that
// does nothing else is taken for pure, and a call to it whose result is
// unused is deleted before it can be inlined, with every call above it that
// only prefetches. On x86 and arm64 the load is a volatile asm statement,
// which the compiler must keep wherever it is written.
#pragma once

namespace zelko {

inline void prefetchLine(const void* p) {
#if defined(ZELKO_PLAIN)
    (void)p;
#elif defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#elif defined(__aarch64__)
    asm volatile("prfm pldl1keep, %0" : : "Q"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

}  // namespace zelko
