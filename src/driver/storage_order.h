// The order of the files in a new archive: by orderKey, ties in input order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zelko {

using StorageOrder = std::multimap<int32_t, std::string>;

// The key of the file whose type selectFilter has just decided.
int32_t currentOrderKey();

// Decides each name's type (selectFilter without a coder) and files the name
// under its key. A name given twice is stored twice.
StorageOrder orderForStorage(const std::vector<std::string>& names);

}  // namespace zelko
