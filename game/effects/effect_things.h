#pragma once
// Effects that live as things or inside their owners: shot tracers, the
// sprite effects (emitters) with their pieces, glass shards, and the objects
// players release into the world.
#include <cstdint>

#include "tb_pch.h"

namespace tb {

// --- shot tracers (embedded in their owners: hands, characters, objects) ---
struct TracerRecord {
  uint8_t state;  // 0..127 running (steps since the start), 128.. idle
  int8_t kind;    // 22 and 23 have looks of their own
  uint8_t pad2[2];
  be<float> origin[3];
  be<float> direction[3];  // +16
  be<float> end_distance;  // +28
  be<float> speed;         // +32
  be<float> length;        // +36
  be<float> head;          // +40
};
static_assert(sizeof(TracerRecord) == 44 && offsetof(TracerRecord, end_distance) == 28);
inline constexpr uint8_t kTracerIdle = 255;
inline constexpr uint8_t kTracerFirstIdle = 128;
inline constexpr int8_t kTracerCapped = 22;  // a band with a cap at the nearer end
inline constexpr int8_t kTracerBeam = 23;    // keeps a least size on screen, flickers
inline constexpr uint32_t kTracerPairCapped = 0x83066DA8;
inline constexpr uint32_t kTracerPairBeam = 0x830667A8;
inline constexpr uint32_t kTracerPairPlain = 0x83067108;
inline constexpr uint32_t kTracerCapFar = 0x820036EC;   // f32

// --- sprite effects (the emitter records of the pool at kEmitterPool) ---
struct SpriteRecord {
  be<float> position[3];
  be<float> size;  // the image's zero: free
  be<float> angle;
  be<float> spin;          // +20
  be<float> wobble_x;      // +24
  be<float> wobble_z;      // +28
  be<float> alpha;         // +32
  be<int16_t> age;         // +36
  uint8_t pad38[2];
};
static_assert(sizeof(SpriteRecord) == 40);
struct SpriteEffectRecord {
  be<uint32_t> position;  // its type 8 PositionRecord, 0 = free
  be<uint16_t> age;
  be<int16_t> kind;
  SpriteRecord sprites[10];
};
static_assert(sizeof(SpriteEffectRecord) == 408);
// 24-byte kind entries at kEmitterKindTable.
struct SpriteKind {
  be<int16_t> emit_duration;  // +0
  be<int16_t> fade_in;        // +2
  be<int16_t> period;         // +4 0: never emits
  be<int16_t> life_scale;     // +6
  be<float> vertical_scale;   // +8
  uint8_t red, green, blue;   // +12
  uint8_t pad15;
  be<float> alpha_loss;       // +16
  be<int16_t> fade_out;       // +20
  uint8_t pad22[2];
};
static_assert(sizeof(SpriteKind) == 24 && offsetof(SpriteKind, alpha_loss) == 16);
inline constexpr uint32_t kSpriteWobbleOffset = 0x8200387C;  // f32
inline constexpr uint32_t kSpriteSizeBase = 0x82003BE8;      // f32
inline constexpr uint32_t kSpriteTexturePair = 0x83066B28;
inline constexpr uint32_t kFlameAddressModeByte = 0x82420243;
inline constexpr uint32_t kFlameSizeScale = 0x82420244;  // f32
inline constexpr uint32_t kFlameAlphaScale = 0x82420248;  // f32
inline constexpr uint32_t kSteppedFrameCap = 15;            // frame steps from here on take the image's cap

// --- glass ---
struct ShardVertex {
  be<float> x, y, z;
  be<float> unused;
  be<float> u, v;
  uint8_t red, green, blue, alpha;
};
static_assert(sizeof(ShardVertex) == 28);
struct GlassShardRecord {
  be<int32_t> age;  // 0 free
  be<float> position[3];
  be<float> angles[3];    // +16
  be<float> velocity[3];  // +28
  be<float> spin[3];      // +40
  ShardVertex corners[3]; // +52
};
static_assert(sizeof(GlassShardRecord) == 136 && offsetof(GlassShardRecord, corners) == 52);
inline constexpr uint32_t kGlassShards = 0x83066754;
inline constexpr uint32_t kGlassShardCount = 0x83066758;
inline constexpr uint32_t kGlassShardNext = 0x8306675C;
inline constexpr uint32_t kGlassShardTextures = 0x83067398;
inline constexpr uint32_t kGlassPoolFormat = 0x82017D38;
inline constexpr uint32_t kGlassSoundFile = 0x82017D24;
inline constexpr int32_t kGlassSound = 71;
inline constexpr int32_t kGlassSoundLine = 106;
inline constexpr int32_t kGlassShardLife = 150;
inline constexpr int32_t kGlassBudget = 200;

// --- released objects ---
inline constexpr uint32_t kHandEffectPoint = 3268;  // player +, 936 per hand
inline constexpr uint32_t kObjectLinked = 108;
inline constexpr uint32_t kObjectLifetime = 130;
inline constexpr uint32_t kObjectPlacedFlag = 136;
inline constexpr uint32_t kObjectStateWordOffset = 100;
inline constexpr uint32_t kObjectHasLinkBit = 0x80;          // as the placement reads it
inline constexpr uint32_t kObjectHasLinkedRecord = 0x80000000u;  // as the effect events read it
inline constexpr uint32_t kObjectOwnerShift = 17;
inline constexpr uint32_t kPlayerPendingObject = 2888;
inline constexpr uint32_t kPlayerPendingTaken = 2892;
inline constexpr uint32_t kPlayerMatrix = 2960;
inline constexpr uint32_t kPlayerEffectAge = 4372;

// A peer event that names a player (placed objects and effects, kinds 0, 1,
// 2, 5 and 6) read from its record: +40 point, +52 vector B, +64 vector A,
// +76 player index, +80 kind.
struct PeerObjectEvent {
  be<float> reserved[10];
  be<float> point[3];     // +40
  be<float> vector_b[3];  // +52
  be<float> vector_a[3];  // +64
  be<int32_t> player;     // +76
  be<uint32_t> kind;      // +80
};
static_assert(offsetof(PeerObjectEvent, player) == 76 && offsetof(PeerObjectEvent, kind) == 80);
// The players the sending console plays (bit n: player n).
struct PeerEventSender {
  uint32_t player_mask;
};
// Applies an object event from a peer; an event that names a player who is
// not present or not the sender's own is dropped. Returns whether it was
// applied. `parameter` and the kind's extra values are handed on.
bool ApplyPeerObjectEvent(PPCContext& ctx, uint8_t* base, uint32_t event, const PeerEventSender& sender,
                          uint32_t parameter = 0, uint32_t extra_a = 0, uint32_t extra_b = 0);

}  // namespace tb
