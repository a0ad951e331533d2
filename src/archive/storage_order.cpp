// Ordering a new archive's files so that files of one kind stand together.
#include "archive/storage_order.h"

#include "filters/filter_selection.h"

namespace zelko {

int32_t orderKey(int32_t chosenDictionary, int32_t activeFilterType, int32_t chosenShortDictionary,
                 int32_t textOptions) {
    // Wrapping 32-bit arithmetic, as the key is defined.
    uint32_t k = 524271u - 16u * uint32_t(chosenDictionary) - 128u * uint32_t(activeFilterType) -
                 uint32_t(chosenShortDictionary);
    return int32_t(k * 2048u - uint32_t(textOptions));
}

StorageOrder orderForStorage(const std::vector<std::string>& names, DictionaryCatalogue& catalogue,
                             TextDictionary& dictionary, DetectionResult& detection) {
    StorageOrder order;
    // The detector's values are those of the latest detection (0 before the
    // first), also for files that did not reach it.
    DetectionResult latest;
    for (const std::string& name : names) {
        FilterChoice choice = chooseFilter(name, catalogue, dictionary, detection);
        if (choice.detection) latest = *choice.detection;
        // Insertion at the end of equal keys keeps the input order.
        order.emplace(orderKey(latest.chosenDictionary, choice.type, latest.chosenShortDictionary,
                               latest.textOptions),
                      name);
    }
    return order;
}

}  // namespace zelko
