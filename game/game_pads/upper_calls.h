#pragma once
// What the pad step asks of the layers above it: the player's update, which
// takes the frame's pad values, and a remote player's placement from its
// network record; the debug menu's open test, which hides pad presses from
// the game while the menu is open. The places are filled at start-up by the
// folder
// that builds the routine (architecture page, "Calls up through an interface").
#include "game_pads/player_calls.h"
#include "tb_pch/guest_signature.h"

namespace tb {

struct PadUpperCalls {
  // (0, 0, held buttons, look x, look y, move x, move y): the current
  // player's update for the frame.
  UpperRoutine<PadInputCall> player_update_all;
  // (network player state, f1 frame time): the remote player snapped or
  // brought towards its network pose.
  UpperRoutine<void(uint32_t, double)> remote_players_place;
  // () -> the debug menu's open byte.
  UpperRoutine<uint32_t()> debug_menu_is_open;
};

inline PadUpperCalls& PadCallsUp() {
  static constinit PadUpperCalls places{};
  return places;
}

}  // namespace tb
