// The names to store with every directory among them replaced by the regular
// files under it.
#pragma once

#include <string>
#include <vector>

namespace zelko {

// Each name that is a directory becomes the paths of its regular files in
// bytewise order ("docs" gives "docs/a.txt", "docs/sub/b.txt"); other names
// stay as they are, in place. Symbolic links and special files under a
// directory, subdirectories that cannot be read and a directory without any
// regular file are reported on standard error and give nothing; anyLeftOut
// is then set.
std::vector<std::string> expandDirectories(const std::vector<std::string>& names, bool& anyLeftOut);

}  // namespace zelko
