#pragma once
// A network game's players told when another console's player leaves: each
// frame of a session the other consoles' network players are compared with
// the last frame's, and one gone (its console left or was removed) is named
// on every screen that stays, in the lobby as in a match. The host's own
// departure is the game's to tell (its host-lost text), so it is left out.
#include <cstdint>
#include <string>

#include "tb_pch.h"

namespace tb::menu {

// The timed message the port's network notices use.
inline constexpr uint32_t kNetNoticeText = 61641;

// Compares this frame's players with the last seen and tells of each one
// gone; answers their names ("" for none), joined by ", ". Run once a frame
// and wherever a decision needs to know first; a second call in a frame
// finds nothing new.
std::string NoteDepartures(PPCContext& ctx, uint8_t* base);
// The network players of other consoles now.
uint32_t OtherConsolesPlayers(PPCContext& ctx, uint8_t* base);
// The names of the players that left in the last kRecentDepartureMs, "" for none.
inline constexpr uint64_t kRecentDepartureMs = 2000;
std::string RecentDepartures();
// A notice on the screen for the status message's time, in the log too.
void PostNetNotice(PPCContext& ctx, uint8_t* base, const std::string& text);

void ResetDeparturesForTesting();

}  // namespace tb::menu
