#pragma once
// The world's records of placed things: the 800 position records with their
// world list and free chain, the per-room membership blocks, the pool of
// release records of loose objects and the sequence blocks of the object
// drawing. Every reader of these records takes the layout from here.
#include "game_state.h"
#include "tb_pch.h"

namespace tb {

// One placed thing (object, door, character, player body, effect).
struct PositionRecord {
  uint8_t type;   // kThing* below
  uint8_t flags;  // kPositionFlag* below
  uint8_t pad2[2];
  be<int32_t> respawn_countdown;  // +4 frames until a removed object returns
  be<uint32_t> owner;             // +8 the thing's own record
  be<float> x, y, z;              // +12
  be<uint32_t> triangle;          // +24 collision triangle it stands on, 0 none
  be<float> depth;                // +28 drawing order key
  guest_ptr<PositionRecord> parent;      // +32
  guest_ptr<PositionRecord> last_child;  // +36
  guest_ptr<PositionRecord> previous;    // +40 toward the head; free chain; earlier sibling
  guest_ptr<PositionRecord> next;        // +44 toward the tail; later sibling
  uint8_t rooms[8];               // +48 ended by kNoRoom
  be<int32_t> net_id;             // +56 -1: unknown to the network
  be<int32_t> net_a, net_b;       // +60, +64
  be<float> setting_a, setting_b;  // +68, +72
  uint8_t fade;  // +76 fade level of this frame's draw, 255 fully shown (or drawn by the own path); the player views' pre-pass stores it too, 255 not drawn there
  uint8_t pad77[3];
};
static_assert(offsetof(PositionRecord, triangle) == 24 && offsetof(PositionRecord, previous) == 40 &&
              offsetof(PositionRecord, rooms) == 48 && offsetof(PositionRecord, net_id) == 56 &&
              offsetof(PositionRecord, setting_b) == 72 && sizeof(PositionRecord) == 80);
// Fields whose addresses the game hands to its routines.
inline constexpr uint32_t kPositionPoint = offsetof(PositionRecord, x);  // x, y, z
inline constexpr uint32_t kPositionRooms = offsetof(PositionRecord, rooms);

inline constexpr uint8_t kThingObject = 1;
inline constexpr uint8_t kThingDoor = 2;
inline constexpr uint8_t kThingCharacter = 3;
inline constexpr uint8_t kThingModelObject = 4;
inline constexpr uint8_t kThingPlayerBody = 6;
inline constexpr uint8_t kThingExplosion = 7;
inline constexpr uint8_t kThingEffect = 8;
inline bool IsObjectThing(uint8_t type) {
  return type == kThingObject || type == kThingDoor || type == kThingModelObject;
}

inline constexpr uint8_t kPositionFlagPassChoice = 0x01;
inline constexpr uint8_t kPositionFlagDrawn = 0x02;
inline constexpr uint8_t kPositionFlagInWorld = 0x04;
inline constexpr uint8_t kPositionFlagRoomsFromOwner = 0x08;
inline constexpr uint8_t kPositionFlagKeepRooms = 0x10;
inline constexpr uint8_t kNoRoom = 255;
inline constexpr unsigned kMaxThingRooms = 7;

// The pool and the world list.
inline constexpr uint32_t kPositionPool = 0x82F1FCF0;  // 800 records
inline constexpr uint32_t kPositionCount = 800;
inline constexpr uint32_t kActiveTailWord = 0x82F3038C;
inline constexpr uint32_t kActiveHeadWord = 0x82F30390;
inline constexpr uint32_t kFreePositionsWord = 0x82F30394;
inline constexpr uint32_t kPositionSettingA = 0x82003F10;  // float stored at +68 when taken
inline uint32_t PositionAddress(int32_t index) { return kPositionPool + 80u * static_cast<uint32_t>(index); }
inline int16_t PositionIndex(uint32_t position) {
  return static_cast<int16_t>((position - kPositionPool) / 80u);
}

// Room membership: per room the s16 index of its first block; a block holds
// 15 s16 record indices (negative: empty) and the s16 index of the next.
struct RoomListBlock {
  be<int16_t> entries[15];
  be<int16_t> next;  // +30
};
static_assert(sizeof(RoomListBlock) == 32);
inline constexpr int16_t kRoomEntryEmpty = -1;
inline constexpr int16_t kRoomBlockFree = -2;  // in entry 0
inline constexpr unsigned kRoomBlockCount = 256;
inline constexpr unsigned kRoomQueryEntries = 512;  // s16 entries of the gather table
inline constexpr uint32_t kRoomListBlocksWord = 0x82F2F6F4;   // address of the 256 blocks
inline constexpr uint32_t kRoomListHeadsWord = 0x82F2F6FC;    // address of the s16 heads
inline constexpr uint32_t kRoomQueryListWord = 0x82F2F700;    // address of the gather table
inline constexpr uint32_t kRoomQueryCountWord = 0x82F2F704;   // s32 entries, the ending -1 included

// Kind mask of the room queries.
inline constexpr uint32_t kKindPlainObjects = 0x0001;
inline constexpr uint32_t kKindDoors = 0x0002;
inline constexpr uint32_t kKindPlayers = 0x0004;
inline constexpr uint32_t kKindCharacters = 0x0008;
inline constexpr uint32_t kKindMarkedObjects = 0x0010;
inline constexpr uint32_t kKindRefusePrePass = 0x0100;
inline constexpr uint32_t kKindNeedHitRule = 0x0200;
inline constexpr uint32_t kDoorShut = 0x1000;
inline constexpr uint32_t kDoorFullyOpen = 0x2000;
inline constexpr uint32_t kDoorPartlyOpen = 0x4000;
inline constexpr uint32_t kDoorClassBit = 0x8000;

// The motion record of a loose or thrown object; 20 of them.
struct ReleaseRecord {
  be<uint32_t> flags;  // kReleaseFree, kReleaseHasSounds
  be<float> velocity[3];
  be<float> motion16[4];
  be<float> spin[16];  // +32
  be<float> motion96;               // settling progress
  be<float> turn_rate;              // +100
  uint8_t start_orientation[16];    // +104
  uint8_t rest_orientation[16];     // +120
  be<uint32_t> word136;
  be<float> motion140;
  be<uint32_t> word144;
  be<float> motion148;
  be<uint32_t> sounds[2];  // +152
  be<int32_t> word160;
  be<uint32_t> word164, word168;
  be<int32_t> word172;
  be<float> rise_height;  // +176 target height of the rise phase
  be<float> rise_speed;   // +180
  be<uint32_t> release_flag;  // +184
  be<uint32_t> word188;
  be<float> motion192[3];  // scale of the matrix rows
  uint8_t rooms[8];         // +204 ended by kNoRoom, at most 7
  be<float> target[3];      // +212 this frame's move
  be<uint32_t> word224;
  be<uint32_t> owner;        // +228 ObjectRecord; 0 never recycled
  be<int32_t> order;         // +232 smallest recycled first
};
static_assert(offsetof(ReleaseRecord, spin) == 32 && offsetof(ReleaseRecord, motion96) == 96 &&
              offsetof(ReleaseRecord, word136) == 136 && offsetof(ReleaseRecord, sounds) == 152 &&
              offsetof(ReleaseRecord, release_flag) == 184 && offsetof(ReleaseRecord, motion192) == 192 &&
              offsetof(ReleaseRecord, word224) == 224 && offsetof(ReleaseRecord, rest_orientation) == 120 &&
              offsetof(ReleaseRecord, rooms) == 204 && offsetof(ReleaseRecord, target) == 212 &&
              sizeof(ReleaseRecord) == 236);
// The same record as the flight, ground and settling moves see it.
using MotionRecord = ReleaseRecord;
inline constexpr uint32_t kMotionDropped = 0x01;
inline constexpr uint32_t kMotionFlight = 0x04;
inline constexpr uint32_t kMotionOffMesh = 0x08;
inline constexpr uint32_t kMotionBandFromMove = 0x40;
inline constexpr uint32_t kReleaseFree = 0x80000000;
inline constexpr uint32_t kReleaseHasSounds = 0x00000080;
inline constexpr uint32_t kReleaseRecords = kUnplacedBase + 0xF3B000;  // 20 records
inline constexpr uint32_t kReleaseRecordCount = 20;
inline constexpr uint32_t kReleaseConstant = kUnplacedBase + 0x4780;  // float stored at +140 when taken

// Object state word (+100) bits used by the world code.
inline constexpr uint32_t kObjectOnModelPart = 0x40;
inline constexpr uint32_t kObjectLoose = 0x80;
inline constexpr uint32_t kObjectRemoveNextUpdate = 0x04;

// The running state of a command-word sequence.
struct SequenceBlock {
  be<uint32_t> sequence;
  be<uint16_t> index;  // +4
  be<uint16_t> word6;
  be<uint32_t> word8;
  be<float> f12, f16, f20, f24, f28, f32, f36, f40, f44, f48, f52, f56, f60, f64, f68, f72, f76, f80, f84,
      f88, f92;
  uint8_t bytes96[12];
  be<float> f108, f112;
};
static_assert(offsetof(SequenceBlock, f12) == 12 && offsetof(SequenceBlock, bytes96) == 96 &&
              sizeof(SequenceBlock) == 116);
inline constexpr unsigned kBuiltinSequenceCount = 52;
inline constexpr uint32_t kBuiltinSequenceTable = kUnplacedBase + 0x4800;  // 52 sequence addresses


// The scene pass's list of drawn things (the stage reset's gathered words).
inline constexpr uint32_t kThingDrawFloor = kUnplacedBase + 0xE04C;     // placeholder image float: sort floor
inline constexpr uint32_t kPlayerScriptHoldWord = kUnplacedBase + 0xF3E900;  // placeholder: non-zero while a script holds the player  // four player record words

inline constexpr uint32_t kPlacementMargin = kUnplacedBase + 0x4788;  // float widening an object's box in x and z

// Placement geometry tests.
inline constexpr uint32_t kDoubleZero = kUnplacedBase + 0x47A0;             // double
inline constexpr uint32_t kSegmentHitDirection = kUnplacedBase + 0xF3A030;     // 3 floats
inline constexpr uint32_t kSegmentHitViewDirection = kUnplacedBase + 0xF3A040;  // 3 floats
inline constexpr uint32_t kArrivalConditionListWord = kUnplacedBase + 0xF3A050;

// Ramped motion.
inline constexpr uint32_t kRampWrapLower = kUnplacedBase + 0x4784;    // float, minus half a turn

// Stage-wide tables and words of the object code, reset at every stage start.
inline constexpr uint32_t kSequenceTemplate = 0x82F31528;   // copied by set-up kinds 10 and 11
inline constexpr uint32_t kSceneSequenceB = 0x82F315A8;
inline constexpr uint32_t kSceneSequenceA = 0x82F314A8;
inline constexpr uint32_t kBuiltinSequence0 = 0x82424BE8;
inline constexpr uint32_t kSceneSequenceBData = 0x82425F80;
inline constexpr uint32_t kSceneSequenceAData = 0x82425FC8;
inline constexpr uint32_t kArmedProximityItems = 0x82F308F0;  // 30 words
inline constexpr uint32_t kImageProximityTrigger = 0x82004590;  // image float: squared trigger distance
inline constexpr uint32_t kAttachmentSlots = 0x82F30968;        // 40 records, +0 = 1 free
inline constexpr uint32_t kSpawnSlots8 = kUnplacedBase + 0xF3C400;          // 30 records of 140 bytes
inline constexpr uint32_t kSpawnSlots8Next = kUnplacedBase + 0xF3A004;
inline constexpr uint32_t kSpawnSlots17 = kUnplacedBase + 0xF3D500;         // 10 records of 128 bytes
inline constexpr uint32_t kSpawnSlots17Next = kUnplacedBase + 0xF3A008;
inline constexpr uint32_t kSpawnedObjectRecords = kUnplacedBase + 0xF3DA00;  // 20 records of 132 bytes
inline constexpr uint32_t kDifficultyFactors = kUnplacedBase + 0xF3A010;     // 6 floats
inline constexpr uint32_t kStageStateA = 0x82F34354;
inline constexpr uint32_t kStateASound = 0x82F34358;
inline constexpr uint32_t kBLevel = 0x82F3435C;
inline constexpr uint32_t kStateB = 0x82F34360;
inline constexpr uint32_t kStageStateBPosition = 0x82F34364;  // 3 floats
inline constexpr uint32_t kBLastHurt = 0x82F34370;
inline constexpr uint32_t kBSoundTime = 0x82F34374;
inline constexpr uint32_t kBSound = 0x82F34378;
inline constexpr uint32_t kTimerRunning = 0x82F3437C;
inline constexpr uint32_t kTimer = 0x82F34380;
inline constexpr uint32_t kDetonatePlayerBits = 0x82F34384;
inline constexpr uint32_t kDoorLinkListA = 0x82F34390;
// The kind-38 blocker links' head: the game keeps it beside the other two,
// but its own address in the image is not known, and only this code reads it.
inline constexpr uint32_t kDoorLinkListB = kUnplacedBase + 0xF34394;
inline constexpr uint32_t kDoorLinkListC = 0x82F34398;
inline constexpr uint32_t kModelHitFound = 0x82F3439C;
inline constexpr uint32_t kGameFlagWord = 0x82424BC8;
inline constexpr uint32_t kSegmentHitPart = 0x82424BCC;

// Host forms shared by the world list's routines and the world walk. A
// position's address may come from stage set-up data, so the links are read
// and written bytewise rather than through a bound record.
inline constexpr uint32_t kPositionTriangle = offsetof(PositionRecord, triangle);
inline constexpr uint32_t kPositionParent = offsetof(PositionRecord, parent);
inline constexpr uint32_t kPositionLastChild = offsetof(PositionRecord, last_child);
inline constexpr uint32_t kPositionPrevious = offsetof(PositionRecord, previous);
inline constexpr uint32_t kPositionNext = offsetof(PositionRecord, next);

// The record goes to the head of the free list.
inline void PushFreePosition(uint8_t* base, uint32_t position) {
  Store32(base, position + kPositionNext, 0);
  Store32(base, position + kPositionTriangle, 0);
  Store32(base, position + kPositionPrevious, Load32(base, kFreePositionsWord));
  Store32(base, kFreePositionsWord, position);
}

// Out of the active list and in again at its head, as ActiveListRemove and
// ActiveListPrepend do it.
inline void MoveActivePositionToHead(uint8_t* base, uint32_t position) {
  const uint32_t previous = Load32(base, position + kPositionPrevious), next = Load32(base, position + kPositionNext);
  if (Load32(base, kActiveTailWord) == position) Store32(base, kActiveTailWord, previous);
  if (Load32(base, kActiveHeadWord) == position) Store32(base, kActiveHeadWord, next);
  if (previous != 0) Store32(base, previous + kPositionNext, next);
  if (next != 0) Store32(base, next + kPositionPrevious, previous);
  const uint32_t head = Load32(base, kActiveHeadWord);
  Store32(base, position + kPositionPrevious, 0);
  Store32(base, position + kPositionNext, head);
  if (head != 0)
    Store32(base, head + kPositionPrevious, position);
  else
    Store32(base, kActiveTailWord, position);
  Store32(base, kActiveHeadWord, position);
}

// The child becomes the parent's last child.
inline void LinkChildPosition(uint8_t* base, uint32_t child, uint32_t parent) {
  Store32(base, child + kPositionParent, parent);
  const uint32_t last = Load32(base, parent + kPositionLastChild);
  if (last != 0) Store32(base, last + kPositionNext, child);
  Store32(base, child + kPositionPrevious, last);
  Store32(base, child + kPositionNext, 0);
  Store32(base, child + kPositionTriangle, 0);
  Store32(base, parent + kPositionLastChild, child);
}

}  // namespace tb
