#pragma once
// The online lobby's ready handshake and start countdown: guests mark their
// players ready through their start flags, the host starts a 3-second
// countdown only when every other player is ready, and the host's pick of
// the match music travels on the host player's music property.
#include <cstdint>
#include <functional>
#include <string>

#include "tb_pch.h"

namespace tb::menu {

inline constexpr uint64_t kCountdownMs = 3000, kMusicWithdrawMs = 2000;
inline constexpr uint32_t kMusicListLimit = 250;

// Milliseconds of the monotonic clock (the console's tick count).
uint64_t LobbyTickMs();
void SetLobbyClockForTesting(std::function<uint64_t()> clock);

// Once a frame with the current screen: leaving the lobby and the player
// card makes this machine not ready and drops any countdown.
void ResetLobbyReadyState(int32_t screen);
// The same, and a host's countdown cancelled on every console when the host
// leaves the lobby screens (its start flags cleared).
void LobbyScreenStep(PPCContext& ctx, uint8_t* base, int32_t screen);
// The host's countdown is over and the match start waits for the others;
// false once it is entered, called off or its start flags cleared.
bool StartPending(PPCContext& ctx, uint8_t* base);

bool LocalReady();
void ToggleClientReady(PPCContext& ctx, uint8_t* base);
// The test input script's READY line: the same flip without a sound.
void TestToggleReady();

// Players that hold the start back: every slot's network player except the
// host player's, and on the host except this machine's own.
uint32_t NotReadyCount(PPCContext& ctx, uint8_t* base);
// Stops the host's countdown and clears its start flags, which stops every
// client's; each console shows why.
void CancelCountdown(PPCContext& ctx, uint8_t* base, const char* reason);
// The seconds the lobby shows (3, 2, 1; 0 none) and its prompt text, "" for
// the game's own.
int32_t CountdownSeconds(PPCContext& ctx, uint8_t* base);
std::string LobbyPromptText(PPCContext& ctx, uint8_t* base, int32_t seconds);

// The host's countdown start, 0 while none runs.
uint64_t CountdownStart();
void ResetLobbyReadyForTesting();

}  // namespace tb::menu
