#pragma once
// The start-up check that logs which IPv4 networks the PC is on and whether
// other PCs can reach this program. It only reads; nothing waits for it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tb_lan_diagnostics/local_addresses.h"

namespace tb {

// Firewall profile bits; all profiles is 0x7FFFFFFF.
inline constexpr int32_t kProfileDomain = 1;
inline constexpr int32_t kProfilePrivate = 2;
inline constexpr int32_t kProfilePublic = 4;
inline constexpr int32_t kProfileAll = 0x7FFFFFFF;

// "Private+Public", "all networks", "none" ...
std::string ProfileTypesText(int32_t mask);
// Appends the name, after "+" when the text is not empty, when the mask has
// the bit.
void AppendProfileName(int32_t mask, std::string& text, int32_t bit, std::string_view name);

struct LanCheckLine {
  bool warning = false;
  std::string text;
};

// The check's lines in order: the networks, then the firewall.
std::vector<LanCheckLine> LanCheckLines(const NetworkSource& source);

// Writes the lines to the "core" log, the logger fetched before each line.
void RunLanCheck(const NetworkSource& source);

// Runs the check on a detached thread of its own and returns at once; a
// thread that cannot start is logged and the program goes on.
void StartLanCheck();

}  // namespace tb
