// The bit predictor: advances the bit context, asks the ensemble, and blends
// the outputs of five refiners keyed by the partial byte and the last bytes.
#include "model/bit_predictor.h"

#include "model/bit_context.h"
#include "model/model_state.h"

namespace zelko {

void BitPredictor::learn() {
    PredictorRefiners& stages = modelState.refinersOnFirstUse();
    advanceBitContext();
    const BitContext& bc = bitContext;
    int pr = modelState.ensembleOnFirstUse().predictNext();
    int rate = refinedRate(bc.bytesCoded);
    int c0 = bc.partialByte;

    int p0 = stages.orderZeroRefiner.refine(pr, c0, 8);
    int pr1 = (p0 * 5 + pr * 11 + 8) >> 4;

    uint32_t c1 = uint32_t(bc.byteBack(1));
    uint32_t c2 = uint32_t(bc.byteBack(2));
    uint32_t c3 = uint32_t(bc.byteBack(3));
    uint32_t c2s = uint32_t(foldSeparators(int(c2)));
    uint32_t c3s = uint32_t(foldSeparators(int(c3)));
    uint32_t uc0 = uint32_t(c0);

    int pA = stages.coarseOrderThreeRefiner.refine(
        pr1, int((mixHash3(c3s >> 4, c1 & 252, c2s & 248) ^ (uc0 << 4)) & 65535), rate);
    int pB = stages.orderThreeRefiner.refine(pr1, int((mixHash3(c1, c2, c3) ^ uc0) & 65535), rate);
    int pC = stages.orderTwoRefiner.refine(
        pr1, int((mixHash3(c1, c2, 4294967295u) & 65535) ^ (uc0 << 2)), rate);
    int pD = stages.orderOneRefiner.refine(pr1, int(uc0 | (c1 << 8)), rate);

    probability_ = (3 * (pA + pD + 2 * pB) + 4 * pC + 8) >> 4;
}

}  // namespace zelko
