#pragma once
// The game's words that the input hooks read and write, beside the ones the
// game's own headers name. All big-endian in guest memory.
#include <cstdint>

#include "characters/characters.h"           // kChrSlotsWord, kChrSlotCountWord
#include "game_frame/game_frame.h"           // kPauseWord: 1 while the watch is up
#include "game_main/game_main.h"             // kCurrentStage, kFrontEndStage
#include "player_control/pad_control.h"      // kAltControlMode, kAltControlRecord, kAltAimAngle
#include "player_control/player_control.h"   // kAltAimSmoothed
#include "players/player_life.h"      // kAltAimAccum
#include "players/player_record.h"    // PlayerRecord, kPlayerRecords, kCurrentPlayerWord
#include "stage_objects/setup_records.h"     // kSetupHeaderWord
#include "tb_hooks/pad_bits.h"
#include "image_constants.h"  // kConst3C64
#include "tb_pch.h"

namespace tb::hooks {

using game_main::kCurrentStage;
using game_main::kFrontEndStage;
using life::kAltAimAccum;  // the alternate angle times the image factor

// The four pad states the game polls: 16 bytes each.
inline constexpr uint32_t kPadStateWords = 0x830C8B98;
inline constexpr uint32_t kPadStateSize = 16;

inline constexpr uint32_t kFrontEndScreenNumber = 0x8272B35C;  // s32
inline constexpr uint32_t kFrontEndCursorWords = 0x8272B37C;   // two floats, 440 x 330 menu space
inline constexpr uint32_t kPlayerSlotTable = 0x83088228;       // eight slot addresses

// The watch: its tab and the selection word of tabs 0 to 3.
inline constexpr uint32_t kWatchTabWord = 0x82F1F970;
inline constexpr uint32_t kWatchSelectionTab2 = 0x82F1F974;
inline constexpr uint32_t kWatchSelectionTab3 = 0x82F1F978;
inline constexpr uint32_t kWatchSelectionTab0 = 0x82F1F97C;
inline constexpr uint32_t kWatchSelectionTab1 = 0x82F1F99C;
// The split-screen menu table: 12-byte entries (item, group, word).
inline constexpr uint32_t kMenuTable = 0x82DEDC08;
inline constexpr uint32_t kMenuTableCount = 0x82DEDD04;
inline constexpr uint32_t kMenuRowBase = 0x82DEDD3C;
inline constexpr uint32_t kMenuRowStep = 0x82DEDD40;

inline constexpr uint32_t kDebugMenuOpenByte = 0x82F0CB98;
inline constexpr uint32_t kSelectedCharacter = 0x82F60C8C;
inline constexpr uint32_t kCharacterSelectBusy = 0x82F60F30;

// Not yet declared by its owner: reached by address.
inline constexpr uint32_t kCountInventoryEntries = 0x820C1688;
inline constexpr uint32_t kDrawFrontEndBackground = 0x820EC700;  // draws the front-end cursor

inline constexpr int32_t kCharacterSelectScreen = 16;
inline constexpr int32_t kSniperRifle = 17;

// Player record words the typed view does not name.
inline constexpr uint32_t kPlayerViewCorner = 2308;  // the view's left and top; 0 for the first view
inline constexpr uint32_t kPlayerWeapon = 2344;
inline constexpr uint32_t kPlayerMenuSelection = 8524;
// Player slot words.
inline constexpr uint32_t kSlotVolumeA = 660, kSlotVolumeB = 661;
inline constexpr uint32_t kSlotOptions = 664;  // bit 4: the game's auto-aim
inline constexpr uint32_t kSlotInUse = 1358;
inline constexpr uint32_t kAutoAimBit = 1u << 4;

inline int32_t LoadS32(const uint8_t* base, uint32_t a) { return static_cast<int32_t>(Load32(base, a)); }
inline uint32_t PadStateAddress(uint32_t user) { return kPadStateWords + kPadStateSize * user; }
inline uint32_t FirstPlayerSlot(const uint8_t* base) { return Load32(base, kPlayerSlotTable); }

// The pad state record the pads fill.
struct PadState {
  be<uint32_t> packet;
  be<uint16_t> buttons;
  uint8_t left_trigger, right_trigger;
  be<int16_t> left_x, left_y, right_x, right_y;
};
static_assert(sizeof(PadState) == kPadStateSize && offsetof(PadState, left_x) == 8);
inline PadState& Pad0(uint8_t* base) { return View<PadState>(base, kPadStateWords); }


}  // namespace tb::hooks
