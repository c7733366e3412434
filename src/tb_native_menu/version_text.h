#pragma once
// The port's installed version, as the main menu shows it.
#include <filesystem>
#include <string>

namespace tb::menu {

// "v" and the first line's text of resources/version.txt, else version.txt,
// in `folder` (at most 31 bytes, trailing line ends and spaces dropped);
// empty when neither holds any.
std::string InstalledVersionText(const std::filesystem::path& folder);
// Tests: the version is read again at the next draw.
void ResetVersionTextForTesting();

}  // namespace tb::menu
