// Which stored files a command picks by the names given after the archive.
#pragma once

#include <string>
#include <vector>

#include "archive/text_part.h"

namespace zelko {

// True when the name given picks the stored name: the same name, or a
// directory of it ("docs" and "docs/" pick "docs/a.txt", not "docs.txt").
bool namePicks(const std::string& given, const std::string& stored);

struct MemberPick {
    std::vector<bool> picked;         // one per member; all when no name is given
    std::vector<std::string> unused;  // names given that pick no member, in order
    int last = -1;                    // the last picked member's index, -1 for none
};

MemberPick pickMembers(const std::vector<TextPartMember>& members,
                       const std::vector<std::string>& names);

}  // namespace zelko
