// Ordering a new archive's files so that files of one kind stand together.
#include "driver/storage_order.h"

#include "driver/filter_selection.h"
#include "text/dictionary/wrt_state.h"

namespace zelko {

int32_t currentOrderKey() {
    // The detector's values are those of the latest detection (0 before the
    // first), also for files that did not reach it.
    return orderKey(wrtState.chosenDictionary, filterSelection.activeFilterType,
                    wrtState.chosenShortDictionary, wrtState.textOptions);
}

StorageOrder orderForStorage(const std::vector<std::string>& names) {
    StorageOrder order;
    for (const std::string& name : names) {
        selectFilter(name.c_str(), nullptr);
        // Insertion at the end of equal keys keeps the input order.
        order.emplace(currentOrderKey(), name);
    }
    return order;
}

}  // namespace zelko
