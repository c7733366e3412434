#pragma once
// The regular expressions that test scripts and steps files match state
// lines with (an input script's UNTIL, a step's expression). They come from
// files a run is handed, so they are compiled from a string that owns its
// end, and counts the library cannot hold are refused before it reads them:
// a repeat count or back-reference number is parsed into an int without an
// overflow check, and each repeat copies the repeated automaton, so a large
// count costs memory in proportion.
#include <optional>
#include <regex>
#include <string>
#include <string_view>

namespace tb::hooks {

// The largest repeat count ({n}, {n,m}) and back-reference number taken.
inline constexpr int kMaxPatternCount = 1000;

// The compiled expression, or nullopt with the reason in `fault`.
std::optional<std::regex> CompileLinePattern(std::string_view pattern, std::string* fault = nullptr);

}  // namespace tb::hooks
