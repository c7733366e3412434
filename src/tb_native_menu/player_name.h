#pragma once
// The PC player name into the signed-in profile, and the one-time
// corrections of the game's data tables.
#include <cstdint>
#include <string>

namespace tb::menu {

// At most 15 bytes (cut at a character boundary); empty gives "User".
std::string PlayerNameFor(const std::string& name);
// The name into user 0's profile, then the frame tick makes the game take
// it. Nothing before the runtime's kernel exists.
void ApplyPlayerName(const std::string& name);
// At start, before the game runs: the saved tb_username into user 0's profile.
void ApplySavedPlayerName();

// Stage view records, the four default records and the 29 eight-byte
// writes; run once from the first frame tick.
void ApplyGameDataCorrections(uint8_t* base);

}  // namespace tb::menu
