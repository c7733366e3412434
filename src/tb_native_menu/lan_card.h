#pragma once
// The LAN join list's "Refresh" entry and the player card's name editing:
// "<" and ">" step through a built-in list of names, a click on the name
// types a new one in place.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tb::menu {

inline constexpr uint32_t kPlayerNameCount = 77;
extern const std::array<const char*, kPlayerNameCount> kPlayerNameList;
inline constexpr int32_t kCardCooldownFrames = 20;
inline constexpr int32_t kTypedNameLength = 15;

// The refresh entry's y below `found` games.
int32_t RefreshEntryY(int32_t found);
// The next (+1) or previous (-1) name of the list for the player's name.
void CycleName(int32_t step);
// Ends a running text edit with `text` (the test input script's TEXT= line).
void CommitTypedText(std::string_view text);

bool CardTyping();
int32_t CardCooldown();
void ResetLanCardForTesting();

}  // namespace tb::menu
