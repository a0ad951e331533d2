// Which textOptions bit each bit of the option bytes stands for.
#include "text/transform/option_bytes.h"

#include "text/transform/text_options.h"

namespace zelko {

namespace {

// Translates textOptions into the two header bytes and back through one table, optionBits, so that
// writing and reading agree on each bit. Both directions end in the same normalisation. An option
// that is not in the table is not recorded: a reader has it as readerStartOptions sets it.
struct OptionBit {
    int32_t option;
    int byte;  // 0: optionByte1, 1: optionByte2
    int mask;
};

constexpr OptionBit optionBits[] = {
    {pairCodes, 0, 0x80},     {useDictionary, 0, 0x40}, {spaceCodes, 0, 0x10}, {textMode, 0, 0x08},
    {lineStartSwap, 0, 0x04}, {capitalCodes, 1, 0x20},  {foldUtf8, 1, 0x10},
};
constexpr int variantMask = 0x03;

int32_t normalised(int32_t options) {
    if ((options & textMode) == 0) options &= ~capitalCodes;
    if ((options & useDictionary) == 0) options &= ~pairCodes;
    return options;
}

}  // namespace

OptionBytes optionBytes(int32_t& textOptions) {
    // Written back to the caller, so its options match what the bytes record.
    textOptions = normalised(textOptions);
    int bytes[2] = {writtenVariantBits & variantMask, 0};
    for (const OptionBit& bit : optionBits)
        if ((textOptions & bit.option) != 0) bytes[bit.byte] |= bit.mask;
    // With useDictionary and textMode alone the bytes are 0x4B (0x40 + 0x08 + 3) and 0.
    return {uint8_t(bytes[0]), uint8_t(bytes[1])};
}

ReadOptions readOptionBytes(int first, int second) {
    const int bytes[2] = {first, second};
    int32_t options = readerStartOptions;
    for (const OptionBit& bit : optionBits) {
        if ((bytes[bit.byte] & bit.mask) != 0)
            options |= bit.option;
        else
            options &= ~bit.option;
    }
    return {normalised(options), first & variantMask};
}

}  // namespace zelko
