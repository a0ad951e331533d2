// The table of filters: for every type byte the filter that reads and writes
// its form and its name in messages.
#pragma once

#include <memory>

#include "filters/filter.h"

namespace zelko {

struct TextWork;

struct FilterKind {
    int type;
    // The form's name after the form's size when a file is stored.
    const char* name;
    std::unique_ptr<Filter> (*make)(ArithmeticCoder* coder, const TextWork& text);
};

// The kind of a type byte; every unknown type is read like type 0.
const FilterKind& filterKind(int type);

// Builds the filter of a type byte over coder; the text filters work with text.
std::unique_ptr<Filter> makeFilter(int type, ArithmeticCoder* coder, const TextWork& text);

}  // namespace zelko
