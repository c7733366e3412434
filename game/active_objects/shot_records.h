#pragma once
// The working records of one traced bullet: the shot with its ten hit slots
// and the surface record of a hit. The per-target tests read and write them
// by offset, so the layout is binding.
#include "tb_pch.h"

namespace tb {

// A surface met by a bullet: point, normal and the material number.
struct ShotSurfaceRecord {
  be<float> point[3];
  be<float> normal[3];  // +12
  be<int16_t> word24;
  be<int16_t> material;  // +26 index into the impact effect table
  be<int16_t> word28, word30;
};
static_assert(offsetof(ShotSurfaceRecord, normal) == 12 && offsetof(ShotSurfaceRecord, material) == 26 &&
              sizeof(ShotSurfaceRecord) == 32);

// One hit of the bullet; a slot whose position word is 0 is free.
struct ShotHitEntry {
  be<float> depth;          // view-space depth of the hit
  be<uint32_t> position;    // +4 the hit thing's PositionRecord
  be<int32_t> kind;         // +8 1 object part, else a body-part code
  be<int32_t> reserved;     // +12
  ShotSurfaceRecord surface;  // +16
  be<uint32_t> part;        // +48 part index; its low byte goes to the impact effect
  be<uint32_t> special;     // +52 door-window or camera-lens node, 0 none
  be<uint32_t> detail;      // +56 the adder's word: model instance or character model
  be<int32_t> stop;         // +60 counts against the item's stopping hits
  be<float> point[3];       // +64 hit point in view space
};
static_assert(offsetof(ShotHitEntry, surface) == 16 && offsetof(ShotHitEntry, part) == 48 &&
              offsetof(ShotHitEntry, stop) == 60 && offsetof(ShotHitEntry, point) == 64 &&
              sizeof(ShotHitEntry) == 76);

inline constexpr unsigned kShotHitSlots = 10;

// One bullet, in view space (+0) and world space (+28).
struct ShotRecord {
  be<float> start[3];
  be<float> direction[3];      // +12 unit length
  be<int32_t> item;            // +24 held item code of the firing hand
  be<float> world_start[3];    // +28
  be<float> world_direction[3];  // +40
  be<float> depth_limit;       // +52 hits deeper than this are not taken
  ShotHitEntry hits[kShotHitSlots];  // +56
};
static_assert(offsetof(ShotRecord, item) == 24 && offsetof(ShotRecord, world_direction) == 40 &&
              offsetof(ShotRecord, depth_limit) == 52 && offsetof(ShotRecord, hits) == 56 &&
              sizeof(ShotRecord) == 816);

// The impact effects of a material, in the game's data.
struct ImpactEffectRecord {
  be<uint32_t> word0;
  be<uint32_t> effects;  // +4 effect id bytes
  be<uint16_t> word8;
  be<int16_t> count;     // +10 0 or less: no impact effect
};
static_assert(offsetof(ImpactEffectRecord, effects) == 4 && offsetof(ImpactEffectRecord, count) == 10);

inline constexpr uint32_t ShotHitAddress(uint32_t shot, unsigned slot) { return shot + 56 + 76 * slot; }

// The argument positions of AddShotHit past the eight register words: the
// depth travels in f1 and takes position 9.
inline constexpr unsigned kShotHitDetailPosition = 10;
inline constexpr unsigned kShotHitStopPosition = 11;
inline constexpr unsigned kShotHitEndingPosition = 12;
inline constexpr unsigned kShotHitPointPosition = 13;

}  // namespace tb

namespace tb {

// Image floats of the shot code (those at 0x8200E0xx are placeholders until
// the image's own are known).
inline constexpr uint32_t kShotOrigin = kUnplacedBase + 0xE000;       // start of depth maxima; view origin
inline constexpr uint32_t kShotRange = kUnplacedBase + 0xE004;        // length of the traced world segment
inline constexpr uint32_t kShotFarDepth = kUnplacedBase + 0xE008;     // first depth limit of a bullet
inline constexpr uint32_t kShotItem23Cap = kUnplacedBase + 0xE00C;    // depth limit of item 23
inline constexpr uint32_t kShotPullBack = kUnplacedBase + 0xE010;     // impact point drawn back toward the shooter
// A shot's damage factors for kinds 13 and 6 and a camera's lens
// (placeholders too).
inline constexpr uint32_t kLensDamageFactor = kUnplacedBase + 0xE404;
inline constexpr uint32_t kKind13DamageFactor = kUnplacedBase + 0xE408;
inline constexpr uint32_t kKind6DamageFactor = kUnplacedBase + 0xE40C;

// The table of ImpactEffectRecord addresses by material number (+4 id list,
// +10 s16 count).
inline constexpr uint32_t kImpactEffectTable = kUnplacedBase + 0xE100;

}  // namespace tb
