#pragma once
// Shared by the player's stage set-up and the respawn: the stage's player
// set-up list, the spawn pads and the placement on one of them.
#include <cstdint>

#include "tb_pch.h"

namespace tb::life {

// Game words.
inline constexpr uint32_t kPlayerSetupListWord = 0x82F303A8;  // the list, 0 = none
inline constexpr uint32_t kPadTableWord = 0x82F303B8;         // 44-byte pad records
inline constexpr uint32_t kPadRecordBytes = 44;
inline constexpr uint32_t kSpawnPads = 0x82F1F150;
inline constexpr uint32_t kSpawnPadCapacity = 27;
inline constexpr uint32_t kSpawnPadCount = 0x82F1F89C;
inline constexpr uint32_t kStartItemHand0 = 0x82F1F42C;
inline constexpr uint32_t kStartItemHand1 = 0x82F1F430;
inline constexpr uint32_t kFloatClockWord = 0x82F1F8A4;
inline constexpr uint32_t kBodyPoseList = 0x824240D4;  // words ended by 0
inline constexpr uint32_t kBodyPoseCount = 0x82F1F948;
inline constexpr uint32_t kGlobalPlayerFlagsWord = 0x82F1F968;
inline constexpr uint8_t kPlayerBodyType = 6;

// Image constants.
inline constexpr uint32_t kStandLevel = 0x82003CDC;
inline constexpr uint32_t kRadiansToDegrees = 0x820037E4;
inline constexpr uint32_t kFloorLevelScale = 0x82003C38;
inline constexpr uint32_t kRoomSearchValue = 0x82000C28;
inline constexpr uint32_t kViewPointScale = 0x82003CFC;
inline constexpr uint32_t kFullTurnFloat = 0x820019BC;
inline constexpr uint32_t kSetupListFormat = 0x82003CE0;  // text of the unknown-entry report

// Entry types of the player set-up list.
enum SetupEntryType : int32_t {
  kSetupSpawnPad = 0,
  kSetupItem = 1,
  kSetupAmmo = 2,
  kSetupValues = 3,
  kSetupStageWord = 4,
  kSetupPlayerWord = 5,
  kSetupIntroView = 6,
  kSetupClock = 7,
  kSetupViewTable = 8,
  kSetupEnd = 9,
};

// Bytes of an entry of a known type, 0 for any other type.
inline uint32_t SetupEntryBytes(int32_t type) {
  static constexpr uint32_t kBytes[] = {12, 16, 16, 32, 8, 8, 40, 12, 8, 4};
  return type >= 0 && type <= kSetupEnd ? kBytes[type] : 0;
}

// Reports an entry of an unknown type through the game's debug text.
void ReportUnknownSetupEntry(const uint8_t* base, uint32_t entry, int32_t type);

// Calls `visit(entry, type)` for each entry before the end entry; an entry of
// an unknown type is reported and passed over by one word.
template <typename Visit>
void WalkPlayerSetupList(PPCContext&, uint8_t* base, uint32_t list, Visit&& visit) {
  if (list == 0) return;
  for (uint32_t e = list;;) {
    const int32_t type = static_cast<int32_t>(Load32(base, e));
    if (type == kSetupEnd) return;
    const uint32_t bytes = SetupEntryBytes(type);
    if (bytes == 0) {
      ReportUnknownSetupEntry(base, e, type);
      e += 4;
      continue;
    }
    visit(e, type);
    e += bytes;
  }
}

// The selector of the entries that apply to this game.
int32_t SetupSelector(PPCContext& ctx, uint8_t* base);

// A start item of the list: the single item when `second` is negative, else
// the pair (after `before_pair`).
template <typename BeforePair>
void GiveListItem(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t second, BeforePair&& before_pair);

// Two draws as the game combines them: the second shifted up by one, the low
// bit from the first.
uint32_t RandomWord(PPCContext& ctx, uint8_t* base);

struct SpawnPoint {
  uint32_t pad = 0;  // the pad record, 0 at the origin
  uint32_t room = 0;
  float floor = 0;
};

// Where the current player starts: the pad the pick gives (pad 0 alone or
// with one player), or the origin's room when the stage has no spawn pads.
// Writes x, y, z to `position` (three floats in guest memory), y at eye height
// over the floor, and the floor height to the player's +372.
SpawnPoint ChooseSpawnPoint(PPCContext& ctx, uint8_t* base, uint32_t position);

// The player's +1248.. from the eye point +1500.., scaled.
void ScaleViewPoint(uint8_t* base, uint32_t player);

void GiveSingleItem(PPCContext& ctx, uint8_t* base, uint32_t code);
void GivePair(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t second);

template <typename BeforePair>
void GiveListItem(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t second, BeforePair&& before_pair) {
  if (static_cast<int32_t>(second) < 0) {
    GiveSingleItem(ctx, base, first);
    return;
  }
  before_pair();
  GivePair(ctx, base, first, second);
}

}  // namespace tb::life
