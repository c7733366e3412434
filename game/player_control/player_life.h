#pragma once
// Words and image constants of the player's hits and death, the in-game
// menu's state changes and the alternate control mode's motion and carried
// object.
// Shared by the player's stage set-up and the respawn: the stage's player
// set-up list, the spawn pads and the placement on one of them.
#include <cstdint>

#include "image_constants.h"
#include "net_records/net_object_records.h"
#include "tb_pch.h"

namespace tb::life {

// Hits and death.
inline constexpr uint32_t kAltDeathWord = 0x82F1F918;         // s32, 1: died while steering
inline constexpr uint32_t kGameStateChangeB = 0x830633F8;     // s32, counts down from 90
inline constexpr uint32_t kPlayerStateClass = kNetObjectQueryClass;  // the object query class
inline constexpr uint32_t kHitSourceName = 0x82003BF8;        // the sound start's source string
inline constexpr uint32_t kHurtSound = 68;
inline constexpr uint32_t kHurtSoundLine = 10084;
inline constexpr uint32_t kNetHurtSoundLine = 10138;
inline constexpr int32_t kNetModeRunning = 4;
inline constexpr uint32_t kNetQueryRecordBytes = 20;

// Image constants of the hit.
inline constexpr uint32_t kFacingHigh = 0x82003CD8;

// Statistics record fields.
inline constexpr uint32_t kStatKillsOf = 36;        // + 4 x victim
inline constexpr uint32_t kStatFacingHits = 60;
inline constexpr uint32_t kStatShortestLife = 80;
inline constexpr uint32_t kStatDamageScale = 92;    // f32
inline constexpr uint32_t kStatNetFlagByte = 105;

// Player-state object members.
inline constexpr uint32_t kNetStateDead = 140;      // byte
inline constexpr uint32_t kNetStateRecord = 76;     // word: record with an 8-bit property at +120
inline constexpr uint32_t kNetStateCarrier = 1004;  // property
inline constexpr uint32_t kNetStateKillsOf = 1648;  // + 52 x victim

// In-game menu.
inline constexpr uint32_t kMenuArcVertices = 46;

// Alternate control mode.
inline constexpr uint32_t kAltAimRate = 0x82F1F914;        // f32
inline constexpr uint32_t kAltAimAccum = 0x82F1F904;       // f32
inline constexpr uint32_t kAltRateAccum = 0x82F1F908;      // f32
inline constexpr uint32_t kAltEntryProgress = 0x82F1F1A8;  // f32
inline constexpr uint32_t kAltEntryWeight = 0x82F1F444;    // f32
inline constexpr uint32_t kAltEntryStartX = 0x82F1F470;    // f32
inline constexpr uint32_t kAltEntryStartZ = 0x82F1F478;    // f32
inline constexpr uint32_t kAltEntryStartHeading = 0x82F1F898;
inline constexpr uint32_t kAltEntryStartPitch = 0x82F1F8B0;
inline constexpr uint32_t kAltViewAccum = 0x82F1F8FC;      // f32
inline constexpr uint32_t kAltImpactTimer = 0x82F1F91C;    // s32 ticks
inline constexpr uint32_t kPositionRecordBytes = 80;
inline constexpr uint32_t kBumpedBit = 0x01000000;

// Image constants of the alternate control mode.
inline constexpr uint32_t kAltTurnScale = 0x82003CB0;
inline constexpr uint32_t kAltRateLead = 0x82003CAC;
inline constexpr uint32_t kAltEntryPitchFloor = kConstBD4;
inline constexpr uint32_t kMoveLevelLow = 0x82003CA4;
inline constexpr uint32_t kMoveLevelRise = 0x82003CA0;
inline constexpr uint32_t kMoveLevelBase = 0x82003C9C;
inline constexpr uint32_t kIdleLevelScale = 0x82003C98;
inline constexpr uint32_t kIdleLevelBase = 0x82003C94;
inline constexpr uint32_t kViewLevelMin = 0x82003C8C;
inline constexpr uint32_t kViewLevelMax = 0x82003C90;
inline constexpr uint32_t kViewLevelKeep = 0x82003C88;
inline constexpr uint32_t kViewLevelOut = 0x82003C84;
inline constexpr uint32_t kGroundKeep = 0x82003C34;
inline constexpr uint32_t kGroundWeight = 0x82003C30;

inline constexpr uint32_t kAltStartSound = 66, kAltStartLine = 6832;
inline constexpr uint32_t kAltMoveSound = 62, kAltMoveLine = 6859;
inline constexpr uint32_t kAltIdleSound = 65, kAltIdleLine = 6877;
inline constexpr uint32_t kBumpSoundA = 183, kBumpLineA = 7419;
inline constexpr uint32_t kBumpSoundB = 213, kBumpLineB = 7424;
inline constexpr int32_t kFullSoundLevel = 32767;
inline constexpr int32_t kStartSoundLevel = 25000;
inline constexpr int32_t kImpactTicks = 90;
// Game words.
inline constexpr uint32_t kPlayerSetupListWord = 0x82F303A8;  // the list, 0 = none
inline constexpr uint32_t kPadRecordBytes = 44;
inline constexpr uint32_t kSpawnPads = 0x82F1F150;
inline constexpr uint32_t kSpawnPadCapacity = 27;
inline constexpr uint32_t kSpawnPadCount = 0x82F1F89C;
inline constexpr uint32_t kStartItemHand0 = 0x82F1F42C;
inline constexpr uint32_t kStartItemHand1 = 0x82F1F430;
inline constexpr uint8_t kPlayerBodyType = 6;

// Image constants.
inline constexpr uint32_t kFloorLevelScale = 0x82003C38;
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
// Reports a list without an end entry within reach (the port's own check).
void ReportUnclosedSetupList(uint32_t list);

// Bytes a player set-up list may span, its end entry included. A stage's
// list holds a few dozen entries; one that has not closed by then runs on
// through memory that is not the list.
inline constexpr uint32_t kSetupListMaxBytes = 0x10000;

// The bytes of the list up to and with its end entry, stepping as the walk
// does; 0 when it does not close within kSetupListMaxBytes (an entry that
// runs over the end entry steps past it into what follows).
inline uint32_t SetupListBytes(const uint8_t* base, uint32_t list) {
  for (uint32_t at = 0; at < kSetupListMaxBytes;) {
    const int32_t type = static_cast<int32_t>(Load32(base, list + at));
    if (type == kSetupEnd) return at + 4;
    const uint32_t bytes = SetupEntryBytes(type);
    at += bytes == 0 ? 4 : bytes;
  }
  return 0;
}

// Calls `visit(entry, type)` for each entry before the end entry; an entry of
// an unknown type is reported and passed over by one word. A list that does
// not close is refused whole (reported, nothing visited), so no entry of it
// is acted on or converted in place.
template <typename Visit>
void WalkPlayerSetupList(PPCContext&, uint8_t* base, uint32_t list, Visit&& visit) {
  if (list == 0) return;
  if (SetupListBytes(base, list) == 0) {
    ReportUnclosedSetupList(list);
    return;
  }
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

namespace tb {

inline constexpr uint32_t kGameStateChangeA = 0x830633F0;  // written through SetMatchEndPending

}  // namespace tb
