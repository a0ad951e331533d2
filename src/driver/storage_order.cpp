// Ordering a new archive's files so that files of one kind stand together.
#include "driver/storage_order.h"

#include "driver/filter_selection.h"

namespace zelko {

int32_t currentOrderKey() {
    // No text detection yet: the dictionaries and text options count as 0.
    return orderKey(0, filterSelection.activeFilterType, 0, 0);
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
