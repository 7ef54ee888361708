// The one option of the benchmarks that take a single count, "--runs N" or "--seconds N": its
// value (at least 1), the default when it is not given, or nothing after the usage line on
// stderr for any other argument.
#pragma once

#include <optional>
#include <string_view>

std::optional<int> countOption(int argc, char** argv, std::string_view name, int fallback);
