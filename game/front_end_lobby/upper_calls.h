#pragma once
// What the lobby screens ask of the port above them: the split layout under
// its single-view flag and the rows of another console's player card. The
// port fills the places at start-up (architecture page, "Calls up through an
// interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct LobbyScreensUpperCalls {
  // (), r11 the split layout just worked out: 3, one view, while the flag is
  // set.
  UpperRoutine<void()> lobby_check;
  // (address of the row word): the card's further rows of another console's
  // player are no row.
  UpperRoutine<void(uint32_t)> player_card_state;
};

inline LobbyScreensUpperCalls& LobbyScreensCallsUp() {
  static constinit LobbyScreensUpperCalls places{};
  return places;
}

}  // namespace tb
