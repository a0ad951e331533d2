// Picking members by exact name or by directory.
#include "driver/member_pick.h"

namespace zelko {

bool namePicks(const std::string& given, const std::string& stored) {
    if (given.empty() || stored.compare(0, given.size(), given) != 0) return false;
    // Past the prefix match, unequal sizes mean stored is longer, so the index is in range. "doc"
    // meets 's' in "docs/a.txt" and does not pick it.
    return stored.size() == given.size() || given.back() == '/' || stored[given.size()] == '/';
}

MemberPick pickMembers(const std::vector<TextPartMember>& members,
                       const std::vector<std::string>& names) {
    MemberPick pick;
    pick.picked.assign(members.size(), names.empty());
    std::vector<bool> used(names.size(), false);
    for (size_t m = 0; m < members.size(); ++m) {
        for (size_t n = 0; n < names.size(); ++n) {
            if (!namePicks(names[n], members[m].name)) continue;
            // The loop goes on after a match so that overlapping names, such as "docs" and
            // "docs/a.txt", are both marked used.
            pick.picked[m] = true;
            used[n] = true;
        }
        if (pick.picked[m]) pick.last = int(m);
    }
    for (size_t n = 0; n < names.size(); ++n) {
        if (!used[n]) pick.unused.push_back(names[n]);
    }
    return pick;
}

}  // namespace zelko
