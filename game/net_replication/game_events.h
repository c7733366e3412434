#pragma once
// Game events sent to every other console and replayed there: things taken
// out of play and put back (0x59), the held items' effects (0x5c), and the
// direction packing they share.
#include "effects/network_calls.h"
#include "net_replication/ordered_messages.h"
#include "tb_pch/guest_signature.h"

namespace tb {

struct ThingPresenceMessage {
  NetMessage header;
  uint8_t remove;         // +40 1 out of play, 0 back
  uint8_t pad41[3];
  be<int32_t> short_id;   // +44 -1 when the long id is used
  be<int32_t> long_id;    // +48
};
static_assert(sizeof(ThingPresenceMessage) == 52);
inline constexpr uint32_t kThingPresenceClassId = 0x59;
inline constexpr uint32_t kShortIdBits = 10, kLongIdBits = 13;
// Frames a thing taken elsewhere stays hidden before it may return.
inline constexpr int32_t kThingRespawnFrames = 1200;

struct EffectEventMessage {
  NetMessage header;
  be<float> point_a[3];    // +40
  be<float> point_b[3];    // +52
  be<float> direction[3];  // +64 kind 0 only
  be<int32_t> player;      // +76 0..3
  be<int32_t> kind;        // +80 0..6
  be<int32_t> extra;       // +84 0..8191, -1 none
};
static_assert(sizeof(EffectEventMessage) == 88);
inline constexpr uint32_t kEffectEventClassId = 0x5C;
inline constexpr int32_t kEffectKinds = 7;
inline constexpr uint32_t kExtraBits = 13;

// The second point travels scaled so that fractions survive the rounding;
// the game's two scales are not known, so the port's undo each other.
inline constexpr float kEventVectorEncodeScale = 64.0f;
inline constexpr float kEventVectorDecodeScale = 1.0f / 64.0f;

// Direction words: one full turn over the 16-bit yaw word; the pitch from
// straight down (0) to straight up, clamped into 15 bits.
inline constexpr float kAngleToWord = 65536.0f / 6.28318530717958647692f;
inline constexpr float kWordToAngle = 6.28318530717958647692f / 65536.0f;
inline constexpr float kYawWrapLimit = 65536.0f;
inline constexpr float kPitchOffset = 1.57079632679489661923f;
inline constexpr float kPitchMaximum = 32767.0f;

// Host forms of the packing, for tests and benches; the guest routines run
// the same steps through the game's maths.
void PackDirection(float dx, float dy, float dz, uint16_t& yaw, uint16_t& pitch);

}  // namespace tb

// (from, to, yaw out, pitch out): the vector between the points as two words.
TB_DECLARE_GUEST_SIGNED(DirectionPack, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (yaw word, pitch word, out): the words back into a unit direction.
TB_DECLARE_GUEST_SIGNED(DirectionUnpack, 0, void(uint32_t, uint32_t, uint32_t))

// Thing presence (0x59).
TB_DECLARE_GUEST_SIGNED(ThingPresenceCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(ThingPresenceInit, 0, void(uint32_t))
// (message, remove, long, id).
TB_DECLARE_GUEST_SIGNED(ThingPresenceSetup, 0, void(uint32_t, uint8_t, uint8_t, int32_t))
TB_DECLARE_GUEST_SIGNED(ThingPresenceClassId, 0, uint32_t())
TB_DECLARE_GUEST(ThingPresenceWrite, 0)
TB_DECLARE_GUEST_SIGNED(ThingPresenceRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ThingPresenceApply, 0, uint32_t(uint32_t))

// Held-item effect events (0x5c).
TB_DECLARE_GUEST_SIGNED(EffectEventCreate, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(EffectEventClassId, 0, uint32_t())
TB_DECLARE_GUEST(EffectEventWrite, 0)
TB_DECLARE_GUEST_SIGNED(EffectEventRead, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(EffectEventApply, 0, uint32_t(uint32_t))

namespace tb {

// Class 0x31: a remote player's weapon fire, replayed for its look.
struct WeaponFireMessage {
  NetMessage header;
  NetRef target;              // +40 the firing player's network object
  be<uint16_t> yaw;           // +60
  be<uint16_t> pitch;         // +62 15 bits on the wire
  uint8_t first_hand;         // +64 1: hand 0
  uint8_t pad65[3];
  be<uint32_t> effect_kind;   // +68 7 bits on the wire
};
static_assert(sizeof(WeaponFireMessage) == 72);
inline constexpr uint32_t kWeaponFireClassId = 0x31;
// The replay is the class's own operation after the base's eighteen.
inline constexpr uint32_t kWeaponFireReplaySlot = 18;
// The far point of a replayed shot lies this far along its direction.
inline constexpr float kWeaponFireRayLength = kYawWrapLimit;

}  // namespace tb

// Weapon fire (0x31).
TB_DECLARE_GUEST_SIGNED(WeaponFireCreate, 0, uint32_t())
// (message, object, yaw word, pitch word, first hand, effect kind).
TB_DECLARE_GUEST_SIGNED(WeaponFireBuild, 0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint8_t, uint32_t))
// (message, connection): queued once, without a delivery record.
TB_DECLARE_GUEST_SIGNED(WeaponFireQueue, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(WeaponFireDestroy, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(WeaponFireClassId, 0, uint32_t())
TB_DECLARE_GUEST(WeaponFireWrite, 0)
TB_DECLARE_GUEST_SIGNED(WeaponFireRead, 0, void(uint32_t, uint32_t))
// (message) -> 1 done, 0 wait: one replay per player and network time step.
TB_DECLARE_GUEST_SIGNED(WeaponFireArrive, 0, uint32_t(uint32_t))
// (message, object, direction): the shot's look replayed here.
TB_DECLARE_GUEST_SIGNED(RemoteWeaponFireApply, 0x8216E1D0, void(uint32_t, uint32_t, uint32_t))
