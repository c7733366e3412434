#pragma once
// The game's words that the input hooks read and write, beside the ones the
// game's own headers name. All big-endian in guest memory.
#include <cstdint>

#include "characters/characters.h"           // kChrSlotsWord, kChrSlotCountWord
#include "debug_menu/debug_menu.h"           // kDebugMenuOpenByte
#include "front_end_setup/front_end_words.h"  // kFrontEndCursorX: two floats, 440 x 330 menu space
#include "front_end_setup/later_screens.h"   // kCharacterBrowse, kSetupPlayerConfirmed
#include "game_frame/game_frame.h"           // kPauseWord: 1 while the watch is up
#include "game_main/game_main.h"             // kCurrentStage, kFrontEndStage
#include "game_menus/in_game_menu.h"         // the watch: its page and the selection words
#include "game_menus/pause_menu.h"           // the split-screen menu table and its rows
#include "players/pad_layer.h"         // kPadStates: 16 bytes each
#include "players/player_slots.h"      // kPlayerSlots: eight slot addresses
#include "players/profile_progress.h"   // kSlotControlLayout
#include "player_control/pad_control.h"      // kAltControlMode, kAltControlRecord, kAltAimAngle
#include "player_control/player_control.h"   // kAltAimSmoothed
#include "player_control/player_life.h"      // kAltAimAccum
#include "players/player_record.h"    // PlayerRecord, kPlayerRecords, kCurrentPlayerWord
#include "render_draw/render_draw.h"         // kCurrentScreen
#include "stage_objects/setup_records.h"     // kSetupHeaderWord
#include "tb_hooks/pad_bits.h"
#include "image_constants.h"  // kConst3C64
#include "tb_pch.h"

namespace tb::hooks {

using game_main::kCurrentStage;
using game_main::kFrontEndStage;
using draw::kCurrentScreen;
using life::kAltAimAccum;  // the alternate angle times the image factor

// The four pad states the game polls (kPadStates): 16 bytes each.
inline constexpr uint32_t kPadStateSize = 16;

inline constexpr int32_t kMainMenuScreen = 7;
inline constexpr int32_t kStageGridScreen = 8;
inline constexpr int32_t kDifficultyScreen = 9;
inline constexpr int32_t kBriefingScreen = 11;
// The multiplayer menu, host or join, the options menu, the controls and
// the options page.
inline constexpr int32_t kMultiplayerMenuScreen = 27, kHostJoinScreen = 28;
// The network match set-up, the join list, the lobby and the player card.
inline constexpr int32_t kNetSetupScreen = 29, kLanJoinListScreen = 30, kLobbyScreen = 31, kPlayerCardScreen = 37;
inline constexpr int32_t kOptionsMenuScreen = 33, kControlsScreen = 34, kOptionsPageScreen = 35;
inline constexpr int32_t kCharacterSelectScreen = 16;
inline constexpr int32_t kSniperRifle = 17;

// Player record words the typed view does not name.
inline constexpr uint32_t kPlayerWeapon = 2344;
inline constexpr uint32_t kPlayerMenuSelection = 8524;
// Player slot words.
inline constexpr uint32_t kSlotVolumeA = 660, kSlotVolumeB = 661;
inline constexpr uint32_t kSlotOptions = 664;  // bit 4: the game's auto-aim
inline constexpr uint32_t kSlotInUse = 1358;
inline constexpr uint32_t kAutoAimBit = 1u << 4;

using tb::LoadS32;  // front_end_words.h
inline uint32_t PadStateAddress(uint32_t user) { return kPadStates + kPadStateSize * user; }
inline uint32_t FirstPlayerSlot(const uint8_t* base) { return Load32(base, kPlayerSlots); }

// The pad state record the pads fill.
struct PadState {
  be<uint32_t> packet;
  be<uint16_t> buttons;
  uint8_t left_trigger, right_trigger;
  be<int16_t> left_x, left_y, right_x, right_y;
};
static_assert(sizeof(PadState) == kPadStateSize && offsetof(PadState, left_x) == 8);
inline PadState& Pad0(uint8_t* base) { return View<PadState>(base, kPadStates); }


}  // namespace tb::hooks
