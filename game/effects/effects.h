#pragma once
// Effects of a stage: the pools laid out at stage set-up, explosions with
// their flames, sound, debris, area damage and ground marks, the debris
// particles, and the impact marks left by shots.
#include <cstdint>

#include "tb_pch.h"
#include "tb_pch/guest_signature.h"
// The effects that lower folders start, step, clear and draw are declared
// with their callers (the three headers above).

namespace tb {

// One corner of an effect quad; drawn as x, y, z, colour, u, v.
struct EffectVertex {
  be<float> x, y, z;
  be<uint16_t> word12;  // not drawn
  uint8_t pad14[2];
  be<float> u, v;
  uint8_t red, green, blue, alpha;
};
static_assert(sizeof(EffectVertex) == 28 && offsetof(EffectVertex, u) == 16 && offsetof(EffectVertex, red) == 24);

// --- pools (stage pool, laid out by EffectPoolSetupA) ---
inline constexpr uint32_t kImpactQuadLists = 0x83063B20;  // two ring words, one per graphics mode
inline constexpr uint32_t kEmitterPool = 0x83063B28;      // 100 EmitterRecords
inline constexpr uint32_t kExplosionPool = 0x83063B2C;    // 12 ExplosionRecords
inline constexpr uint32_t kEffectMatrix = 0x83063B30;     // 4x4 floats
inline constexpr uint32_t kDebrisParticleCount = 0x83063B70;
inline constexpr uint32_t kGroundMarks = 0x83063B74;      // 20 GroundMarks
inline constexpr uint32_t kDebrisParticles = 0x83063B78;
inline constexpr uint32_t kEffectSignalWord = 0x83063B7C;
inline constexpr uint32_t kEffectSignalWordB = 0x83063B80;
inline constexpr uint32_t kDebrisParticleNext = 0x83063B84;
inline constexpr uint32_t kGroundMarkNext = 0x83063B88;
inline constexpr uint32_t kImpactQuadNext = 0x83063B8C;  // two words, one per ring
inline constexpr uint32_t kImpactPartMatrices = 0x83063BA0;  // 33 x 64 bytes, for a new mark
inline constexpr uint32_t kImpactDrawMatrices = 0x830643E0;  // 33 x 64 bytes, for drawing
// Written 1.0 at every stage set-up; the area damage's one-player factor.
inline constexpr uint32_t kOnePlayerBlastFactor = 0x82DEDD98;

inline constexpr uint32_t kExplosionCount = 12;
inline constexpr uint32_t kExplosionFlameCount = 40;
inline constexpr uint32_t kEmitterCount = 100;
inline constexpr uint32_t kEmitterPieceCount = 10;
inline constexpr uint32_t kGroundMarkCount = 20;
inline constexpr uint32_t kImpactQuadCount = 100;
inline constexpr uint32_t kImpactFadeSteps = 10;
inline constexpr int32_t kDebrisBudget = 400;
inline constexpr uint32_t kEffectStagePool = 1;

// --- explosions ---
struct ExplosionFlame {
  be<float> x, y, z;
  be<float> drift_x, drift_z;
  be<int16_t> state;  // 0 free, else its age
  uint8_t pad22[2];
};
static_assert(sizeof(ExplosionFlame) == 24);

struct ExplosionRecord {
  be<uint32_t> source;    // the thing that caused it, 0 none
  be<uint32_t> position;  // its own type 7 PositionRecord, 0 = free slot
  ExplosionFlame flames[kExplosionFlameCount];
  be<int16_t> age;             // +968 game steps
  be<int16_t> next_area_step;  // +970 -1 at start
  int8_t type;                 // +972
  uint8_t ground;              // +973 +976.. hold a ground point
  int8_t causer;               // +974 player index
  uint8_t pad975;
  be<float> ground_point[3];  // +976
  be<int16_t> ground_room;    // +988
  uint8_t pad990[2];
};
static_assert(offsetof(ExplosionRecord, age) == 968 && offsetof(ExplosionRecord, ground_point) == 976 &&
              offsetof(ExplosionRecord, ground_room) == 988 && sizeof(ExplosionRecord) == 992);

// 64-byte entries of the image, by explosion type.
inline constexpr uint32_t kExplosionTypeTable = 0x82DEDEA8;
inline constexpr uint32_t kExplosionTypeSize = 64;
// The table runs up to the impact kinds that follow it in the image.
inline constexpr uint32_t kExplosionTypeCount = 21;
struct ExplosionType {
  be<float> size_a0, size_b0, size_a_rate, size_b_rate;  // +0 sizes by age
  be<float> drift_scale;                                  // +16
  be<float> radius_start, radius_end;                     // +20
  be<int16_t> duration;                                   // +28 growth in steps
  be<int16_t> flame_budget;                               // +30
  be<float> end_margin;                                   // +32
  be<int16_t> debris_count;                               // +36
  uint8_t pad38[2];
  be<float> debris_size, debris_radius, debris_speed, debris_lift;  // +40
  uint8_t emitter_kind;  // +56
  uint8_t sound;         // +57 0 silent
  uint8_t pad58[2];
  be<float> damage;  // +60 full damage of the area step
};
static_assert(offsetof(ExplosionType, duration) == 28 && offsetof(ExplosionType, debris_count) == 36 &&
              offsetof(ExplosionType, emitter_kind) == 56 && offsetof(ExplosionType, damage) == 60 && sizeof(ExplosionType) == 64);
inline const ExplosionType& ExplosionTypeOf(const uint8_t* base, int32_t type) {
  return View<ExplosionType>(base, kExplosionTypeTable + kExplosionTypeSize * static_cast<uint32_t>(type));
}

inline constexpr uint32_t kDebrisCountScale = 0x8242024C;  // f32, the debug menu edits it
inline constexpr uint32_t kFlameBudgetScale = 0x82420250;  // f32, the debug menu edits it
inline constexpr uint32_t kExplosionSourceFile = 0x82016184;
inline constexpr int32_t kExplosionSoundLine = 268;
inline constexpr uint32_t kNoGroundX = 0x82016180;  // f32
inline constexpr uint32_t kExplosionEndScale = 0x8201619C;
inline constexpr int32_t kEffectSignal = 6;
// Types that leave the signal word alone; the first is never sent to peers.
inline constexpr int32_t kShotExplosion = 1;
inline constexpr int32_t kQuietExplosion = 16;
inline constexpr int32_t kRisingExplosion = 14;
inline constexpr uint8_t kExplosionFromPeer = 0x40;
inline constexpr uint32_t kExplosionRoomBytes = 7;

// --- emitters (the sprite effects) ---
inline constexpr uint32_t kEmitterRecordSize = 408;
inline constexpr uint32_t kEmitterPieceSize = 40;
inline constexpr uint32_t kEmitterPieceLife = 12;  // f32, the free value when unused
inline constexpr uint32_t kEmitterKindTable = 0x82DEDDA0;  // 24-byte entries
inline constexpr uint32_t kEmitterKindSize = 24;

// --- debris particles ---
struct DebrisParticle {
  be<int32_t> age;  // 0 free, 1 at spawn
  be<float> position[3];
  be<float> angles[3];    // +16
  be<float> velocity[3];  // +28, per step
  be<float> spin[3];      // +40, per step
  EffectVertex corners[4];  // +52
};
static_assert(offsetof(DebrisParticle, corners) == 52 && sizeof(DebrisParticle) == 164);
inline constexpr uint32_t kDebrisTexturePair = 0x83067388;
inline constexpr uint32_t kDebrisDown = 0x82006F8C;  // f32, vertical spread of the direction
inline constexpr uint32_t kDebrisDownBias = 0x82016134;  // f32
inline constexpr uint32_t kDebrisDrawsPerSpawn = 24;

// --- impact marks ---
struct ImpactQuad {
  be<int16_t> room;  // -1 free
  be<int16_t> kind;
  EffectVertex corners[4];
  be<uint32_t> owner;  // +116 0 for a world mark
  int8_t part;         // +120
  uint8_t key;         // +121
  uint8_t pad122[2];
};
static_assert(offsetof(ImpactQuad, owner) == 116 && sizeof(ImpactQuad) == 124);
inline constexpr uint32_t kImpactKindTable = 0x82DEE3E8;  // 12-byte entries
inline constexpr uint32_t kImpactKindSize = 12;
struct ImpactKind {
  be<float> width, height;
  uint8_t scheme;     // +8 the corners' colours
  uint8_t draw_mode;  // +9
  uint8_t pad10[2];
};
static_assert(offsetof(ImpactKind, scheme) == 8 && offsetof(ImpactKind, draw_mode) == 9 &&
              sizeof(ImpactKind) == kImpactKindSize);
inline constexpr uint32_t kImpactKindCount = 20;
inline constexpr uint32_t kImpactColourText = 0x8201613C;
inline constexpr uint32_t kImpactNormalMinimum = 0x82016178;  // f64
inline constexpr int32_t kModifierGreyMarks = 15;
inline constexpr int16_t kGreyMarkKind = 16;
inline constexpr uint32_t kImpactPartMatrixCount = 33;

// --- ground marks ---
struct GroundMark {
  be<int16_t> room;  // -1 free
  uint8_t pad2[2];
  be<float> centre[3];  // in the room's frame
  be<float> half_size;
  EffectVertex corners[4];  // +20
};
static_assert(offsetof(GroundMark, corners) == 20 && sizeof(GroundMark) == 132);
inline constexpr uint32_t kGroundMarkTexturePair = 0x83066FB8;

// Two rings of impact marks; any non-zero graphics mode picks the second.
uint32_t ImpactRing(const uint8_t* base);

// Records of the particle ring for the players present (0 with none).
int32_t DebrisBudget(PPCContext& ctx, uint8_t* base);

// --- checks of explosions that come from peers ---
// Type within the table and every room byte (up to the end marker) a room of
// the stage.
bool PeerExplosionAcceptable(const uint8_t* base, int32_t type, uint32_t rooms);

}  // namespace tb

// --- pools ---
TB_DECLARE_GUEST_SIGNED(EffectPoolSetupA, 0x82143A68, void())
TB_DECLARE_GUEST_SIGNED(EffectMatrixReset, 0x82143A48, void())
// Stage tear-down: the running explosions and emitters leave the world.
TB_DECLARE_GUEST_SIGNED(ReleaseEffectObjects, 0x82143960, void())  // also known as EffectObjectTick
// (type 8 position): the pieces, their emission and placement.
TB_DECLARE_GUEST_SIGNED(SpriteEffectStep, 0x8213F598, void(uint32_t))  // also known as EmitterPiecesStep
TB_DECLARE_GUEST_SIGNED(EmitterEmitStep, 0x8213F750, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SpriteEffectBounds, 0x8213F428, void(uint32_t))  // also known as EmitterPlacementStep

// --- explosions ---
// (type 7 position, f1 horizontal half-size, f2 vertical half-size).
TB_DECLARE_GUEST_SIGNED(ExplosionAreaStep, 0x8213E648, void(uint32_t, double, double))  // also known as ExplosionRadiusStep
// (centre; f1 radius, f2 horizontal speed, f3 vertical speed, f4 size).
TB_DECLARE_GUEST_SIGNED(ExplosionDebrisSpawn, 0x8213FD60, void(uint32_t, double, double, double, double))  // also known as SpawnExplosionParticles
// Once per game update (drawn: DrawParticles).
TB_DECLARE_GUEST_SIGNED(UpdateParticles, 0x82140740, void())  // also known as FrontEndParticles, WorldParticleStep

// --- marks ---
// (ring index just made the next one).
TB_DECLARE_GUEST_SIGNED(FadeOldImpactQuads, 0x82141610, void(uint32_t))
// (mark index, pass, f1 height limit) -> 1 to draw.
TB_DECLARE_GUEST_SIGNED(ImpactMarkDrawTest, 0x82142300, uint32_t(uint32_t, uint32_t, double))
// (ground point, -, room, f1 size): the point is rewritten in the room's frame.
TB_DECLARE_GUEST_SIGNED(SpawnGroundMark, 0x82140B70, void(uint32_t, uint32_t, int16_t, double))  // also known as AddRoomMark
