#pragma once
// Texts read from files outside the program for the menus and the log
// header: the installed version and the processor's name.
#include <string>
#include <string_view>

namespace tb::menu {

// "v" + the version file's first 31 bytes without trailing line ends and
// spaces; empty when nothing is left.
std::string VersionFromFileBytes(std::string_view bytes);
// The processor name of /proc/cpuinfo's text (at most 255 bytes, trimmed);
// "unknown" without one.
std::string CpuNameFromCpuinfo(std::string_view text);

}  // namespace tb::menu
