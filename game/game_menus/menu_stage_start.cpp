// The in-game menu's words at a stage's start: the menu closed on its main
// list, its effects restarted, player 0's layout words reset, and the primary
// profile's settings applied.
#include "game_menus/front_end_lobby_calls.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_stage_start.h"
#include "player_control/pad_response.h"
#include "players/player_options.h"
#include "players/player_record.h"
#include "image_constants.h"

using namespace tb;

namespace {

// Words of the in-game menu's effects and floats that only its pages name.
constexpr uint32_t kMenuWordsCleared[] = {0x82F1F988, 0x82F1F990, 0x82F1F9CC, 0x82F1F9E4, 0x82F1F9F4, 0x82F1F9F8};
constexpr uint32_t kMenuFloatsAtZero[] = {0x82F1F9AC, 0x82F1F9B0, 0x82F1F9B4, 0x82F1F9C4, 0x82F1F9C8,
                                          0x82F1F9D0, 0x82F1F9D4, 0x82F1F9D8, 0x82F1F9DC, 0x82F1F9E0,
                                          0x82F1F9E8, 0x82F1F9EC, 0x82F1F9F0};
struct MenuWordValue {
  uint32_t address, value;
};
constexpr MenuWordValue kMenuEffectStart[] = {
    {0x8242458C, 0xFFFFFFFFu}, {0x82424590, 4}, {0x82424654, 10}, {0x82424658, 255}, {0x8242465C, 10},
    {0x82424664, 0xFF00},      {0x82424674, 50}, {0x82424678, 50}, {0x8242467C, 50}, {0x82424680, 50}};
constexpr uint32_t kMenuEffectFloatA = 0x82424650;
constexpr uint32_t kQuietFlicker = 224, kExtraSoundChance = 0xF800, kStartSection = 4;

}  // namespace

// Every stage opens the menu closed on its main list, whatever page the last
// stage left it on.
TB_GUEST_SIGNED_FUNCTION(ApplyPlayerSettingsAtStageStart) {
  const uint32_t zero_float = Load32(base, kConstA80);
  for (uint32_t a : {kInGameMenuPage, kInGameMenuFocus, kOptionsPageRow, kInGameMenuRow, kMenuSubState,
                     kItemPageScroll, kItemPageScrollTarget, kItemPageCursor, kItemPageScrollSettled,
                     kItemPageSelectTimer, kMenuStickReadyH, kMenuStickReadyV, kItemPageStickHeld})
    Store32(base, a, 0);
  for (uint32_t a : kMenuWordsCleared) Store32(base, a, 0);
  Store32(base, kItemPagePosition, zero_float);
  for (uint32_t a : kMenuFloatsAtZero) Store32(base, a, zero_float);
  Store32(base, kMenuHighlightColour, Load32(base, kMenuTextColour));
  Store32(base, kMenuSection, kStartSection);
  for (const MenuWordValue& w : kMenuEffectStart) Store32(base, w.address, w.value);
  Store32(base, kMenuEffectFloatA, Load32(base, kZoomStepTime));
  Store32(base, kMenuFlicker, kQuietFlicker);
  Store32(base, kMenuExtraSoundChance, kExtraSoundChance);
  Store32(base, kMenuAnimSpeed, Load32(base, kConst3734));
  Store16(base, kMenuToggleHalf, 1);
  const uint32_t player = CurrentPlayerAddress(base);
  Store32(base, player + kPlayerControlLayout, 0);
  Store32(base, player + kPlayerControlLayout + 4, zero_float);
  Store32(base, player + kPlayerControlLayout + 8, 0);
  Store32(base, player + kPlayerControlLayout + 12, 1);
  TB_CALL(ApplyPrimaryPlayerSettings);
  Store32(base, kQuitToFrontEnd, 0);
}
