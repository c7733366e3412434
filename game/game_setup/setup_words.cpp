// The set-up words' readers and setters: the network game, the game type,
// the menu player, the view layout, the current set-up row and the character
// options, as the front end left them.
#include "game_setup/game_setup.h"

using namespace tb;

namespace {

constexpr uint32_t kSetupRowBytes = 12;

// Works the address out anew at each call, so a changed row index takes effect at once. Index 2
// gives kSetupRows + 24.
uint32_t setup_row(const uint8_t* base) {
  return kSetupRows + kSetupRowBytes * Load32(base, kSetupRowIndex);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(IsNetworkGame) { return LoadS32(base, kFrontEndMode) == kNetworkMode ? 1 : 0; }

TB_GUEST_SIGNED_FUNCTION(NetworkGameStartFlag) {
  return LoadS32(base, kFrontEndMode) == kNetworkMode && Load32(base, kNetworkMultiplayerChosen) != 0;
}

TB_GUEST_SIGNED_FUNCTION(GetGameTypeIndex) { return LoadS32(base, kGameTypeIndex); }
TB_GUEST_SIGNED_FUNCTION(SetGameTypeIndex, uint32_t arg1) { Store32(base, kGameTypeIndex, arg1); }
TB_GUEST_SIGNED_FUNCTION(GetMenuPlayerIndex) { return LoadS32(base, kMenuPlayerIndex); }
// Only the low eight bits are kept: 0x101 is stored as 1.
TB_GUEST_SIGNED_FUNCTION(SetFrontEndNoticeByte,
                         uint32_t arg1) { Store8(base, kNetStatusFlags, static_cast<uint8_t>(arg1)); }
TB_GUEST_SIGNED_FUNCTION(SetFrontEndNetState, uint32_t arg1) { Store32(base, kFrontEndNetState, arg1); }
TB_GUEST_SIGNED_FUNCTION(ReadFrontEndWord424) { return LoadS32(base, kViewLayout); }

TB_GUEST_SIGNED_FUNCTION(FrontEndViewCount) {
  const uint32_t layout = Load32(base, kViewLayout);  // unsigned: negative layouts give 1
  // The test for 0 has to come first, as 0 would also pass the second one. Layout 0 gives 4 views,
  // 1 and 2 give 2, and 3 gives 1.
  return layout == 0 ? 4 : layout <= 2 ? 2 : 1;
}

TB_GUEST_SIGNED_FUNCTION(CurrentSetupRowValue) { return LoadS32(base, setup_row(base) + 8); }
TB_GUEST_SIGNED_FUNCTION(CurrentSetupRowTime) { return LoadS32(base, setup_row(base) + 4); }
// Dividing before multiplying drops any part below 60: 150 gives 2 and then 2000, and 59 gives 0.
TB_GUEST_SIGNED_FUNCTION(CurrentSetupRowTimeMs) { return LoadS32(base, setup_row(base) + 4) / 60 * 1000; }

// The same bit that PlayerCharacterFloat tests for itself, so both have to change together.
TB_GUEST_SIGNED_FUNCTION(UseCharacterFloats) { return (Load8(base, kSetupFlagsByte) >> 5) & 1; }
// Equal to kCharacterRows, the limit that character_row checks against.
TB_GUEST_SIGNED_FUNCTION(SetSelectableCharacterCount64) { Store32(base, kSelectableCharacterCount, 64); }

// The stored count is read only in network mode, so a number left there has no effect on a local
// game.
TB_GUEST_SIGNED_FUNCTION(GetMatchPlayerCount) {
  return LoadS32(base, kFrontEndMode) == kNetworkMode ? LoadS32(base, kFrontEndPlayerCount) : 1;
}
