// The table of filters: each type byte's filter and name, and the default
// filter for every type the table does not know.
#include "filters/filter_table.h"

#include <gtest/gtest.h>

#include <string>

#include "filters/exe_filter.h"
#include "support/text_objects.h"
#include "filters/text_filter.h"

namespace zelko {
namespace {

enum class Built { Default, Exe, Text };

Built builtKind(Filter* filter) {
    if (dynamic_cast<ExeFilter*>(filter) != nullptr) return Built::Exe;
    if (dynamic_cast<TextFilter*>(filter) != nullptr) return Built::Text;
    EXPECT_NE(dynamic_cast<DefaultFilter*>(filter), nullptr);
    return Built::Default;
}

TEST(FilterTable, EveryTypeByteHasItsFilterAndName) {
    struct KindCase {
        int type;
        int kindType;  // the table entry the type reads as
        const char* name;
        Built built;
    };
    const KindCase cases[] = {
        {FilterNone, FilterNone, "none", Built::Default},
        {1, FilterNone, "none", Built::Default},
        {FilterX86, FilterX86, "x86", Built::Exe},
        {FilterBinaryText, FilterBinaryText, "binary+text", Built::Text},
        {FilterText, FilterText, "text", Built::Text},
        {5, FilterNone, "none", Built::Default},
        {255, FilterNone, "none", Built::Default},
        {-1, FilterNone, "none", Built::Default},
    };
    ArithmeticCoder coder;
    testing::TextObjects text;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.type);
        const FilterKind& kind = filterKind(c.type);
        EXPECT_EQ(kind.type, c.kindType);
        EXPECT_EQ(std::string(kind.name), c.name);
        std::unique_ptr<Filter> filter = makeFilter(c.type, &coder, text.work());
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(builtKind(filter.get()), c.built);
        EXPECT_EQ(filter->coder, &coder);
        EXPECT_EQ(filter->transformedFile, nullptr);
        EXPECT_EQ(filter->fetchCount, 0);
        EXPECT_FALSE(filter->restoreFailed);
    }
}

// A text filter built from the table has copied no stream yet.
TEST(FilterTable, TextFilterStartsWithoutAStream) {
    ArithmeticCoder coder;
    testing::TextObjects text;
    std::unique_ptr<Filter> filter = makeFilter(FilterText, &coder, text.work());
    auto* textFilter = dynamic_cast<TextFilter*>(filter.get());
    ASSERT_NE(textFilter, nullptr);
    EXPECT_TRUE(textFilter->firstDecode);
    EXPECT_EQ(textFilter->ownCopy, nullptr);
}

}  // namespace
}  // namespace zelko
