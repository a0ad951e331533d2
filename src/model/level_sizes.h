// The table sizes of every compression level in one place: the history
// buffer, each hashed map, the run and match tables, and the refiners, which
// are the same at every level. The constructors read them; nothing else
// picks a size.
#pragma once

#include <cstdint>

namespace zelko {

struct LevelSizes {
    int32_t historyBytes;        // history buffer, a power of two
    int32_t mainMapBytes;        // ensemble's order-0..14 map
    int32_t runTableEntries;     // each of the three byte run tables
    int32_t matchTableEntries;   // match model's hash table
    int32_t gappedPairMapBytes;  // from level 4: the models' maps
    int32_t singleByteMapBytes;
    int32_t wordLineMapBytes;
    int32_t followerMapBytes;
    int32_t recurrenceMapBytes;
};

// Level 0 codes nothing but keeps a history buffer; every other table grows
// with the level's unit of 2^(16 + level) bytes.
constexpr LevelSizes scaledLevelSizes(int level) {
    int32_t unit = int32_t(65536) << level;
    return LevelSizes{8 * unit, 32 * unit, unit / 4, 2 * unit, 8 * unit, unit,
                      32 * unit, 4 * unit, 65536};
}

#ifdef ZELKO_TINY_TABLES
// For fuzzing builds only: the same models on tables of a few kilobytes, so
// that an input is coded in microseconds. Changes every coded byte.
constexpr LevelSizes tinyLevelSizes() {
    int32_t unit = 256;
    return LevelSizes{8 * unit, 32 * unit, unit / 4, 2 * unit, 8 * unit, unit,
                      32 * unit, 4 * unit, 1024};
}
#endif

constexpr LevelSizes kLevelSizes[10] = {
#ifdef ZELKO_TINY_TABLES
    tinyLevelSizes(), tinyLevelSizes(), tinyLevelSizes(), tinyLevelSizes(), tinyLevelSizes(),
    tinyLevelSizes(), tinyLevelSizes(), tinyLevelSizes(), tinyLevelSizes(), tinyLevelSizes(),
#else
    scaledLevelSizes(0), scaledLevelSizes(1), scaledLevelSizes(2), scaledLevelSizes(3),
    scaledLevelSizes(4), scaledLevelSizes(5), scaledLevelSizes(6), scaledLevelSizes(7),
    scaledLevelSizes(8), scaledLevelSizes(9),
#endif
};

// The row of a level 0..9.
inline const LevelSizes& levelSizes(int level) { return kLevelSizes[level]; }

// The mixer's weight sets are numbered by the selections' contexts. The tiny
// tables keep 512 of them and fold every number into that range; elsewhere
// the mask keeps every number as it is.
#ifdef ZELKO_TINY_TABLES
constexpr int32_t kWeightSetMask = 511;
#else
constexpr int32_t kWeightSetMask = -1;
#endif

// The order-0 refiner is keyed by the partial byte, the four others by
// hashes that the session masks to their size.
constexpr int32_t kOrderZeroRefinerContexts = 256;
#ifdef ZELKO_TINY_TABLES
constexpr int32_t kRefinerContexts = 512;
#else
constexpr int32_t kRefinerContexts = 65536;
#endif

}  // namespace zelko
