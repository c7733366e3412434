#pragma once
// The stage's set-up data as the loaded stage keeps it: the header, the
// section table, the packed record list, the pad tables and the image's asset
// table. The data comes from the player's game files, so every reader goes
// through the bounded accessors here: a record is only handed out when it
// lies wholly inside its section's copy, a pad only when it lies inside its
// table.
#include "stage_objects/object_records.h"
#include "tb_pch.h"
#include "game_state.h"

namespace tb {

// Header (72 bytes): eight section addresses, two plain words, eight sizes.
inline constexpr uint32_t kSetupHeaderWord = 0x82F30398;  // address of the pool copy
inline constexpr uint32_t kSetupHeaderSize = 72;
inline constexpr uint32_t kSetupSectionCount = 8;
inline constexpr uint32_t kSetupSizesOffset = 40;
// Section table: ten words, the copies of the eight sections then the two words.
inline constexpr uint32_t kSetupSections = 0x82F303A0;
// The header of the set-up data: eight sections, the two label tables of
// the fault reports and the sections' sizes.
struct SetupHeader {
  be<uint32_t> sections[8];
  be<uint32_t> node_labels;   // +32
  be<uint32_t> group_labels;  // +36
  be<uint32_t> sizes[8];      // +40
};
// An entry of the stage paths section: an id list ended by a negative id
// and the count set-up finds in it.
struct StagePathEntry {
  be<uint32_t> ids;    // 0 ends the section
  be<uint16_t> word4;
  be<uint16_t> count;  // +6
};
static_assert(offsetof(StagePathEntry, count) == 6 && sizeof(StagePathEntry) == 8);
inline constexpr uint32_t kStagePathsWord = kSetupSections + 16;  // the stage paths section
inline constexpr uint32_t kSetupListWord = 0x82F303AC;
inline constexpr uint32_t kSetupListSection = 3;
inline constexpr uint32_t kSetupPadSection = 6;
inline constexpr uint32_t kSetupBoundPadSection = 7;
// A section larger than this is not a stage's: the copy is refused.
inline constexpr uint32_t kSetupSectionLimit = 0x400000;
static_assert(offsetof(SetupHeader, node_labels) == 32 && offsetof(SetupHeader, sizes) == kSetupSizesOffset &&
              sizeof(SetupHeader) == kSetupHeaderSize);
// More records than this are not a stage's; walks stop there (every
// reference between records is a walk from the start).
inline constexpr int32_t kSetupRecordLimit = 16384;

// Records.
inline constexpr uint8_t kSetupEnd = 48;
inline constexpr uint8_t kSetupLastKind = 47;
inline constexpr uint64_t kObjectKindMask64 = 0x57C80019DEFDull;             // over kind - 1
inline constexpr uint64_t kKeptAtUnloadMask64 = 0x2837FFE6E102ull;           // kinds passed over
inline constexpr uint32_t kPlainObjectWords = 32;  // the fields every object has
inline bool IsObjectKind(uint8_t kind) { return kind >= 1 && kind <= 47 && ((kObjectKindMask64 >> (kind - 1)) & 1); }

inline constexpr uint8_t kObjByteMultiplayer = 0x04;
inline constexpr uint8_t kObjByteOutline = 0x08;
inline constexpr uint8_t kObjByteSwitchedOff = 0x20;
inline constexpr uint32_t kObjFlagSwapAxes = 0x00000002;
inline constexpr uint32_t kObjFlagFitUniform = 0x10;
inline constexpr uint32_t kObjFlagFitX = 0x20, kObjFlagFitY = 0x40, kObjFlagFitZ = 0x80;
inline constexpr uint32_t kObjFlagOutline = 0x100;
inline constexpr uint32_t kObjFlagQuietOffFloor = 0x1000;
inline constexpr uint32_t kObjFlagCharacterCarried = 0x4000;
inline constexpr uint32_t kObjFlagObjectCarried = 0x8000;
inline constexpr uint32_t kObjFlagKind = 0x10000000;
inline constexpr uint32_t kObjExclPadPoint = 0x00000001;
inline constexpr uint32_t kObjStateLinkedA = 0x1, kObjStateTagged = 0x10, kObjStateListed = 0x400,
                          kObjStateLinkedB = 0x2000, kObjStateAttached = 0x80000;

// Pads: 44-byte records below number 10000, 68-byte bound pads from it.
inline constexpr int32_t kBoundPadBase = 10000;
inline constexpr uint32_t kPadSize = 44, kBoundPadSize = 68;
inline constexpr uint32_t kPadFloor = 40;
// A pad: a point of the stage with its two directions and the floor it stands on.
struct StagePad {
  be<float> position[3];  // +0
  be<float> front[3];     // +12 a point in front of the pad lies along it
  be<float> facing[3];    // +24 the heading of what is placed there (x, z)
  be<uint32_t> name;      // +36 handed to the room lookup; 0 ends the table
  be<uint32_t> floor;     // +40 collision triangle, 0 none
};
static_assert(sizeof(StagePad) == kPadSize && offsetof(StagePad, facing) == 24 && offsetof(StagePad, name) == 36 &&
              offsetof(StagePad, floor) == kPadFloor);

// A bound pad: a pad with a box about it, spans along the pad's side, up and
// look axes.
struct BoundPad {
  StagePad pad;
  be<float> side_min, side_max;  // +44
  be<float> up_min, up_max;      // +52
  be<float> look_min, look_max;  // +60
};
static_assert(sizeof(BoundPad) == kBoundPadSize && offsetof(BoundPad, side_min) == 44 &&
              offsetof(BoundPad, up_min) == 52 && offsetof(BoundPad, look_max) == 64);

// The first word of every set-up record: its last byte is the kind.
struct SetupRecordHead {
  uint8_t head[3];
  uint8_t kind;  // +3
};

// One of the current mode's item slots (CurrentModeItemSlots): what an
// item or ammunition box of a slot code takes.
struct ItemSlotRecord {
  int8_t code;                // +0 the item a kind-8 record gets
  int8_t pair;                // +1 the ammunition pair a box sets, 1..13
  int8_t count;               // +2 that pair's count; 0 or less leaves the box out
  uint8_t placed;             // +3 0: the item is left out
  be<int16_t> model_number;   // +4
  be<uint16_t> extra_scale;   // +6
};
static_assert(offsetof(ItemSlotRecord, placed) == 3 && offsetof(ItemSlotRecord, extra_scale) == 6 &&
              sizeof(ItemSlotRecord) == 8);

// The door pad scale (kind 2): an integer in set-up units.
struct DoorScaleRecord {
  SetupRecordHead head;
  be<float> scale;  // +4 set-up: an integer
};
// A character setting (kind 18): a byte of the character with that id.
struct CharacterByteRecord {
  SetupRecordHead head;
  be<uint32_t> character;  // +4 id
  be<uint32_t> value;      // +8 its low byte is set
};
// A tag (kind 22): names the object a set-up list distance away.
struct TagRecord {
  SetupRecordHead head;
  be<uint16_t> id;       // +4
  be<int16_t> distance;  // +6 to the tagged record's index
  be<uint32_t> next;     // +8 the tag list
  be<uint32_t> object;   // +12 set-up: the tagged ObjectRecord, 0 none
};
// An objective's start (kind 23).
struct ObjectiveStartRecord {
  SetupRecordHead head;
  be<int32_t> number;    // +4 0..9
  be<uint16_t> text;     // +8 the description's text id
  uint8_t pad10[4];
  uint8_t flags;         // +14 bit 0: counts as done until it fails
  int8_t difficulty;     // +15 the lowest at which it applies
};
// An objective's condition (kinds 25..32): the value it tests, the done
// word its event sets and the link of the list it is pushed on.
struct ConditionRecord {
  SetupRecordHead head;
  be<uint32_t> value;  // +4 tag id, flag mask or pad number
  be<uint32_t> done;   // +8 kinds 30 and 32
  be<uint32_t> next;   // +12
};
// An arrival condition (kind 33): an item of that code landing in the pad's room.
struct ArrivalConditionRecord {
  SetupRecordHead head;
  be<uint32_t> item;  // +4 item code
  be<uint32_t> pad;   // +8 pad number
  be<uint32_t> done;  // +12
  be<uint32_t> next;  // +16
};
// A briefing text (kind 35).
struct BriefingTextRecord {
  SetupRecordHead head;
  be<uint32_t> section;  // +4
  be<uint16_t> text;     // +8 text id, 0 the fallback
  uint8_t pad10[2];
  be<uint32_t> next;     // +12
};
// A player's keyed entry (kind 37): the object a set-up list distance away,
// on the current player's keyed list.
struct PlayerEntryRecord {
  SetupRecordHead head;
  be<int32_t> distance;  // +4
  uint8_t pad8[20];
  be<uint32_t> text;     // +28 text id
  be<uint32_t> next;     // +32
  be<uint32_t> object;   // +36 set-up: the ObjectRecord, the key
};
static_assert(offsetof(TagRecord, distance) == 6 && offsetof(TagRecord, object) == 12 &&
              offsetof(ObjectiveStartRecord, text) == 8 && offsetof(ObjectiveStartRecord, flags) == 14 &&
              offsetof(ObjectiveStartRecord, difficulty) == 15 && offsetof(ConditionRecord, next) == 12 &&
              offsetof(ArrivalConditionRecord, next) == 16 && offsetof(BriefingTextRecord, text) == 8 &&
              offsetof(BriefingTextRecord, next) == 12 && offsetof(PlayerEntryRecord, text) == 28 &&
              offsetof(PlayerEntryRecord, object) == 36 && offsetof(CharacterByteRecord, value) == 8);

// Door link records: set-up list distances at +4.. that pass two replaces
// with what they name; the records are then chained on their lists.
struct DoorLinkA {     // kind 19
  uint8_t head[4];     // +3 kind
  be<uint32_t> object_position;  // +4 the linked object's PositionRecord
  be<uint32_t> door_position;    // +8
  be<uint32_t> next;             // +12
};
struct DoorLinkB {     // kind 38
  uint8_t head[4];
  be<uint32_t> door;    // +4 ObjectRecord
  be<uint32_t> second;  // +8
  be<uint32_t> next;    // +12
};
struct DoorLinkC {     // kind 44
  uint8_t head[4];
  be<uint32_t> first;   // +4 ObjectRecord
  be<uint32_t> second;  // +8 a kind-43 object
  be<uint32_t> door;    // +12
  be<uint32_t> next;    // +16
};
static_assert(offsetof(DoorLinkA, next) == 12 && offsetof(DoorLinkB, next) == 12 && offsetof(DoorLinkC, door) == 12 &&
              offsetof(DoorLinkC, next) == 16);

// The image's asset table (g_AssetTable): 16 bytes per model number.
inline constexpr uint32_t kAssetTable = 0x825BF1E0;
struct AssetRecord {
  be<uint32_t> header;  // the model's ModelHeader
  be<uint32_t> name;    // +4 handed to the model loader
  be<float> scale;      // +8 of every instance
  uint8_t loaded;       // +12
  uint8_t pad13[3];
};
static_assert(offsetof(AssetRecord, scale) == 8 && offsetof(AssetRecord, loaded) == 12 && sizeof(AssetRecord) == 16);
// Rows of the table; a number past them, or a row with no model header, is
// not a model.
inline constexpr int32_t kAssetTableEntries = 1024;
inline constexpr uint32_t kAttachmentSlotCount = 40;
inline constexpr uint32_t kCarriedModelOverride = 0x827275C4;  // g_CarriedModelOverride, -1 none

// World list words cleared by the reset before set-up (the pool itself,
// g_PositionPool, is the world's).
inline constexpr uint32_t kGatheredPositions = 0x82F2F708;
inline constexpr uint32_t kGatheredCount = 0x82F2F6F8;
inline constexpr uint32_t kGatheredEnd = 0x82F2F6F0;
inline constexpr uint32_t kWorldFactor = 0x82424BBC;

// Stage-wide values.
inline constexpr uint32_t kDoorPadScale = 0x82424BC0;  // g_DoorPadScale, also the kind-2 value
inline constexpr uint32_t kCurrentItemSlot = kUnplacedBase + 0xF3FF00;   // s32, -1 none
inline constexpr uint32_t kGameVariantWord = kUnplacedBase + 0xF3FF04;
inline constexpr uint32_t kSetupPositionScale = kUnplacedBase + 0xF3FF08;  // float

// Image floats of the set-up code.
inline constexpr uint32_t kSetupDefaultC0 = kUnplacedBase + 0x4A00;
inline constexpr uint32_t kSetupDefaultC1 = kUnplacedBase + 0x4A04;
inline constexpr uint32_t kSetupFullTurnC2 = kUnplacedBase + 0x4A08;
inline constexpr uint32_t kSetupHeightC3 = kUnplacedBase + 0x4A0C;
inline constexpr uint32_t kSetupHalfLengthL = kUnplacedBase + 0x4A10;
inline constexpr uint32_t kSetupPositionUnit = kUnplacedBase + 0x4A14;
inline constexpr uint32_t kGunAngleA = kUnplacedBase + 0x4A18;
inline constexpr uint32_t kGunRateB = kUnplacedBase + 0x4A1C;
inline constexpr uint32_t kSpawnDiagonal = kUnplacedBase + 0x4A20;  // spawned records' matrix diagonal
inline constexpr uint32_t kSpawnFill = kUnplacedBase + 0x4A24;      // the rest, the place and the damage
inline constexpr uint32_t kSpawnStrength = kUnplacedBase + 0x4A28;

// Objectives and lists.
inline constexpr uint32_t kObjectiveStarts = kUnplacedBase + 0xF3FF20;         // 10 words
inline constexpr uint32_t kLastObjectiveIndex = kUnplacedBase + 0xF3FF48;      // s32
inline constexpr uint32_t kObjectiveDefaultStatus = kUnplacedBase + 0xF3FF50;  // 10 words
inline constexpr uint32_t kObjectiveStatusFrozen = kUnplacedBase + 0xF3FF78;
inline constexpr uint32_t kTagListWord = 0x82F1FCE8;
inline constexpr uint32_t kObjectivesChangedWord = 0x82F1FCEC;  // set to 1 when the objective list changes
inline constexpr uint32_t kUseConditionListWord = kUnplacedBase + 0xF3FF84;
inline constexpr uint32_t kReachConditionListWord = kUnplacedBase + 0xF3FF88;
inline constexpr uint32_t kBriefingTextListWord = kUnplacedBase + 0xF3FF8C;
inline constexpr uint32_t kObjectiveCount = 10;
inline constexpr uint32_t kObjectiveFormatA = kUnplacedBase + 0x4A40;  // image texts: the number of a message
inline constexpr uint32_t kObjectiveFormatB = kUnplacedBase + 0x4A50;

// The list section's extent: [start, end). Both 0 without a list.
struct SetupListExtent {
  uint32_t start = 0, end = 0;
};
inline SetupListExtent SetupList(const uint8_t* base) {
  SetupListExtent e;
  const uint32_t list = Load32(base, kSetupListWord);
  const uint32_t header = Load32(base, kSetupHeaderWord);
  if (list == 0 || header == 0) return e;
  const uint32_t size = Load32(base, header + kSetupSizesOffset + 4 * kSetupListSection);
  if (size > kSetupSectionLimit || list + size < list) return e;
  e.start = list;
  e.end = list + size;
  return e;
}
// A record of `words` words at `at` lies inside the list.
inline bool RecordFits(const SetupListExtent& e, uint32_t at, uint32_t words) {
  return at >= e.start && at < e.end && words <= (e.end - at) / 4;
}

// The pad of a number (bound pads from 10000), 0 when it lies outside its table.
inline uint32_t PadAddress(const uint8_t* base, int32_t number) {
  const uint32_t header = Load32(base, kSetupHeaderWord);
  if (header == 0 || number < 0) return 0;
  const bool bound = number >= kBoundPadBase;
  const uint32_t table = Load32(base, bound ? kSetupBoundPadsWord : kSetupPadsWord);
  const uint32_t size =
      Load32(base, header + kSetupSizesOffset + 4 * (bound ? kSetupBoundPadSection : kSetupPadSection));
  const uint32_t stride = bound ? kBoundPadSize : kPadSize;
  const uint32_t index = static_cast<uint32_t>(bound ? number - kBoundPadBase : number);
  if (table == 0 || size > kSetupSectionLimit || index >= size / stride) return 0;
  return table + stride * index;
}
// A door's bound pad: a plain index into the bound pad table.
inline uint32_t BoundPadByIndex(const uint8_t* base, int32_t index) {
  return index < 0 ? 0 : PadAddress(base, kBoundPadBase + index);
}

// The asset row of a model number, 0 when the number names no model.
inline uint32_t AssetEntry(const uint8_t* base, int32_t model) {
  if (model < 0 || model >= kAssetTableEntries) return 0;
  const uint32_t entry = kAssetTable + 16u * static_cast<uint32_t>(model);
  return Load32(base, entry) != 0 ? entry : 0;
}

inline constexpr uint32_t kAiLatchWordA = 0x82F1F938;     // s32: hits leave the player's health alone

}  // namespace tb
