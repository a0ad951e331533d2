// Gapped model: the eleven gapped and masked contexts and the eight single
// bytes, each in its own map.
#include "model/gapped_model.h"

#include "model/level_sizes.h"

namespace zelko {

// At level 4 with the normal tables the unit is 1 MiB, giving the pair map 8 MiB and the
// single-byte map 1 MiB.
GappedModel::GappedModel(const BitContext& bc, LaggedXorGenerator& random)
    : bc_(bc),
      pairMap_(levelSizes(bc.level).gappedPairMapBytes, kPairContexts, random,
               bc.pagingFor(levelSizes(bc.level).gappedPairMapBytes)),
      singleByteMap_(levelSizes(bc.level).singleByteMapBytes, kSingleByteContexts, random,
                     bc.pagingFor(levelSizes(bc.level).singleByteMapBytes)) {}

void GappedModel::registerPairContexts() {
    const BitContext& bc = bc_;
    uint32_t l = bc.lastBytes;
    auto back = [&bc](int i) { return uint32_t(bc.byteBack(i)); };
    // In hex these masks are 00FF00FF, FF0000FF and 00FFFF00: each keeps two of the four bytes
    // whole.
    pairMap_.setContext(l & 16711935u);
    pairMap_.setContext(l & 4278190335u);
    pairMap_.setContext(l & 16776960u);
    // The added 512 to 2048 exceed any byte value, so the four pairs get separate number ranges:
    // bytes 1 and 2 give 513 * 256 + 2 = 131330 here, but 262402 on the next line.
    pairMap_.setContext((back(5) + 512) * 256 + back(1));
    pairMap_.setContext((back(6) + 1024) * 256 + back(1));
    pairMap_.setContext((back(6) + 1536) * 256 + back(3));
    pairMap_.setContext((back(8) + 2048) * 256 + back(4));
    pairMap_.setContext(l & 15790320u);
    // The masks clear at least the low three bits of each byte, so the added 1 to 3 keeps these
    // contexts distinct.
    pairMap_.setContext((l & 4042322160u) + 1);
    pairMap_.setContext((l & 16316664u) + 2);
    pairMap_.setContext((l & 4177066232u) + 3);
}

void GappedModel::registerSingleByteContexts(const BitContext& bc) {
    for (int i = 1; i <= 8; ++i) singleByteMap_.setContext(uint32_t(bc.byteBack(i)));
}

void GappedModel::predictPairs(LogitMixer& mixer) {
    const BitContext& bc = bc_;
    pairMap_.predictBit(mixer, bc.partialByte, bc.bitPosition, bc.byteBack(1), bc.codedBit);
}

// Adds 8 * 6 = 48 inputs, after the pair map's 66.
void GappedModel::predictSingleBytes(LogitMixer& mixer, const BitContext& bc) {
    singleByteMap_.predictBit(mixer, bc.partialByte, bc.bitPosition, bc.byteBack(1), bc.codedBit);
}

}  // namespace zelko
