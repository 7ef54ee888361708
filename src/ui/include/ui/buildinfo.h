// What this build of the tool is: the project version, the `git describe` of the tree it was
// built from (empty when it was not built from a git checkout) and the day it was built (UTC).
#pragma once

#include <string_view>

struct BuildInfo
{
    std::string_view version;
    std::string_view gitDescription;
    std::string_view buildDate;
};

BuildInfo buildInfo();
