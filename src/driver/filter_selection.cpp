// Filter selection and the storage order of a new archive's files.
#include "driver/filter_selection.h"

namespace zelko {

FilterSelectionState filterSelection;

std::unique_ptr<Filter> selectFilter(const char* name, ArithmeticCoder* coder) {
    if (name != nullptr) filterSelection.activeFilterType = FilterNone;
    if (coder == nullptr) return nullptr;
    return std::make_unique<DefaultFilter>(coder);
}

bool sameTextIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

int32_t orderKey(int32_t chosenDictionary, int32_t activeFilterType,
                 int32_t chosenShortDictionary, int32_t textOptions) {
    // Wrapping 32-bit arithmetic, as the key is defined.
    uint32_t k = 524271u - 16u * uint32_t(chosenDictionary) - 128u * uint32_t(activeFilterType) -
                 uint32_t(chosenShortDictionary);
    return int32_t(k * 2048u - uint32_t(textOptions));
}

}  // namespace zelko
