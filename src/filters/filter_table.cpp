// The three filters and the types they read and write.
#include "filters/filter_table.h"

#include "filters/exe_filter.h"
#include "filters/text_filter.h"

namespace zelko {

namespace {

// Turns a type byte into a new filter owned by the caller: makeFilter finds the row through
// filterKind and calls its make function, whose shared signature carries a TextWork that only
// makeText uses.
std::unique_ptr<Filter> makeDefault(ArithmeticCoder* coder, const TextWork&) {
    return std::make_unique<DefaultFilter>(coder);
}
std::unique_ptr<Filter> makeExe(ArithmeticCoder* coder, const TextWork&) {
    return std::make_unique<ExeFilter>(coder);
}
std::unique_ptr<Filter> makeText(ArithmeticCoder* coder, const TextWork& text) {
    return std::make_unique<TextFilter>(coder, text);
}

// The FilterNone row must stay first, because filterKind falls back to index 0.
constexpr FilterKind filterKinds[] = {
    {FilterNone, "none", makeDefault},
    {FilterX86, "x86", makeExe},
    {FilterBinaryText, "binary+text", makeText},
    {FilterText, "text", makeText},
};

}  // namespace

const FilterKind& filterKind(int type) {
    for (const FilterKind& kind : filterKinds) {
        if (kind.type == type) return kind;
    }
    // Type 1, for example, matches no row and gets the DefaultFilter.
    return filterKinds[0];
}

std::unique_ptr<Filter> makeFilter(int type, ArithmeticCoder* coder, const TextWork& text) {
    return filterKind(type).make(coder, text);
}

}  // namespace zelko
