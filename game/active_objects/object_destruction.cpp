// Breaking placed objects: the first destruction with its explosion and
// debris, the later stages of a destroyed object, the destruction a peer
// reports, loose debris thrown with a random speed and spin, and the pool of
// run-time object records that broken objects release smaller objects from.
#include <cmath>

#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "net_transport/net_transport.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/object_hit_tests.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "unplaced_zero.h"
#include "active_objects/upper_calls.h"
#include "active_objects/position_queries.h"
#include "active_objects/world_list.h"

using namespace tb;

namespace tb {
namespace {

constexpr uint32_t kExplosionTypes = kUnplacedBase + 0xE500;  // placeholder image table: s8 per model number
constexpr uint32_t kLaunchA = kUnplacedBase + 0xE428;
constexpr uint32_t kLaunchB = kUnplacedBase + 0xE42C;
constexpr uint32_t kLaunchC = kUnplacedBase + 0xE430;  // placeholder floats
constexpr uint32_t kLaunchSpinD = kUnplacedBase + 0xE434;
constexpr uint32_t kLaunchSpinE = kUnplacedBase + 0xE438;  // placeholder floats

constexpr uint8_t kDestroyed = 0x80, kRespawnable = 0x04, kWreckMemory = 0x10;  // flag byte +2
constexpr uint32_t kMayLaunch = 0x1, kExplosionModeBits = 0xE, kCollisionBlock = 0x100;  // flag word +8
constexpr uint32_t kNeverLaunched = 0x100, kNoSpin = 0x200, kRemovedWhenDestroyed = 0x2000;  // set-up word +12
constexpr uint32_t kRemoval = 0x04, kCarriedOnPart = 0x40, kLoose = 0x80, kWreck = 0x1000;  // state word +100
// The source takes bits 17 and 18 of the state word, next to the resting and self-launched bits,
// so a source runs from 0 to 3.
constexpr uint32_t kResting = 0x8000, kSelfLaunched = 0x10000, kSourceBits = 0x60000;
constexpr int32_t kRespawnFrames = 1200;
constexpr uint32_t kLaterStageExplosion = 16;
constexpr uint32_t kSpawnedRecordCount = 20, kSpawnedRecordSize = 132;

// Converting a NaN or an out-of-range float to an integer is undefined in C++, so those cases are
// settled first: NaN gives INT32_MIN and values too large give INT32_MAX.
int32_t truncated(float v) {
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

float random_fraction(PPCContext& ctx, uint8_t* base) {
  return static_cast<float>(RandomWord32(ctx, base)) * ImageFloat(base, kConst36CC);
}

bool networked(PPCContext& ctx, uint8_t* base) {
  return slots::IsNetworkGame.Call(ctx, base) != 0 && slots::NetMultiplayerFlagGet.Call(ctx, base) != 0;
}

// A thin handle that caches nothing: each accessor reads the record again, so a change made by a
// called routine is seen at the next use. The callers below rely on this after the release step
// and after mark_destroyed.
struct Obj {
  uint8_t* base;
  uint32_t at;

  uint32_t word(uint32_t offset) const { return Load32(base, at + offset); }
  void set_word(uint32_t offset, uint32_t v) { Store32(base, at + offset, v); }
  void state_or(uint32_t bits) { set_word(kObjState, word(kObjState) | bits); }
  ObjectRecord& record() const { return View<ObjectRecord>(base, at); }
  uint8_t byte2() const { return record().flag_byte; }
  bool destroyed() const { return (byte2() & kDestroyed) != 0; }
  float account() const { return record().damage; }
  // Four units of damage make one stage: an account of 3.9 is stage 0 and 4 is stage 1. The shift
  // rounds downward, so accounts from -1 to just above -5 give stage -1, which the callers treat
  // as not yet broken even when the destroyed bit is set.
  int32_t stage() const { return truncated(account()) >> 2; }
  uint32_t position() const { return word(kObjPosition); }
  uint32_t root() const {
    // Climbs to the record without a parent and gives 0 for an object that has no position. The
    // parent chain has to end, as nothing else stops the loop.
    uint32_t r = position();
    while (r != 0 && View<PositionRecord>(base, r).parent != 0) r = View<PositionRecord>(base, r).parent;
    return r;
  }
  void respawn_countdown() {
    if (position() != 0) View<PositionRecord>(base, position()).respawn_countdown = kRespawnFrames;
  }
  // Destroyed with the account back at zero.
  void mark_destroyed() {
    // With the account at zero the stage becomes 0, and destroyed together with stage 0 is what
    // the damage code tests as just destroyed. A leftover account of 12 would read as stage 3, and
    // the children and held objects would not be released.
    record().damage = ImageFloat(base, kConstA80);
    record().flag_byte = static_cast<uint8_t>(byte2() | kDestroyed);
  }
};

void record_source(uint8_t* base, uint32_t object, uint32_t source) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t state = obj.state;
  // The old source is cleared before the new one is put in: source 2 sets 0x40000. A source above
  // 3 would reach past the two bits, as 4 shifted by 17 is 0x80000.
  obj.state = (state & ~kSourceBits) | (source << 17);
}

// The explosion of a breaking object at the hit point, on the ground the
// root's place leads to.
void start_explosion(PPCContext& ctx, uint8_t* base, const Obj& o, uint32_t hit, uint32_t type, uint32_t source) {
  auto& hit_v = View<Vec3>(base, hit);
  const uint32_t root = o.root();
  if (root == 0) return;
  const auto& r = View<PositionRecord>(base, root);
  if (r.triangle == 0) return;
  GuestFrame frame(ctx, 16, 10);
  const uint32_t ground = frame.locals();
  // The walk takes the address of this word, so it starts with the root's triangle and is read
  // back once the walk has succeeded.
  Store32(base, ground, r.triangle);
  bool walked = false;
  // When the flag skips the walk, or the walk fails, the explosion keeps the root's own triangle,
  // its mode is 0 and its last register argument is 1.
  if ((r.flags & kPositionFlagRoomsFromOwner) == 0) {
    walked = slots::CollisionWalkTilesPlain.Call(ctx, base, ground, r.x.get(), r.z.get(), static_cast<float>(hit_v.x),
                                                 static_cast<float>(hit_v.z)) != 0;
  }
  const uint32_t triangle = walked ? Load32(base, ground) : r.triangle.get();
  const uint32_t mode = walked && (o.word(kObjFlags) & kExplosionModeBits) == 0 ? 1 : 0;
  // The call below carries eight arguments itself; the ninth and tenth go on the stack and must be
  // in place before it.
  SetStackArgument(base, ctx, 9, 0xFFFFFFFFu);
  SetStackArgument(base, ctx, 10, 0);
  ActiveObjectsCallsUp().start_explosion.Call(ctx, base, o.position(), hit, triangle, type, mode, source, root + 48,
                                              walked ? 0u : 1u);
}

// The debris of a first destruction: what rests on the object, then the
// object itself (one time in three when it rests on something).
void launch_debris(PPCContext& ctx, uint8_t* base, Obj& o, uint32_t source) {
  // Only an object that is its own root throws debris; one attached to a parent is left to that
  // parent's chain.
  if (o.position() == 0 || o.root() != o.position()) return;
  // This goes first because it measures what lies above by this object's collision data and
  // height, which are needed before the object itself is released.
  slots::LaunchObjectsAbove.Call(ctx, base, o.position(), source);
  // The random word is drawn only for a resting object, so one that rests on nothing is always
  // tried and uses up no draw.
  if ((o.word(kObjState) & kResting) && RandomWord32(ctx, base) % 3 != 0) return;
  o.state_or(kSelfLaunched);
  slots::LaunchObject.Call(ctx, base, o.at, source);
}

// The position is followed without a test for zero. That holds because TakeSpawnedObjectRecord
// asks only after finding no record with an empty position.
bool loose_candidate(const uint8_t* base, uint32_t record, bool undrawn) {
  const auto& record_rec = View<ObjectRecord>(base, record);
  if (record_rec.state & kLoose) return false;
  if (record_rec.flag_byte & kRespawnable) return false;
  const auto& p = View<PositionRecord>(base, record_rec.position);
  if (p.parent != 0) return false;
  return !undrawn || (p.flags & kPositionFlagDrawn) == 0;
}

}  // namespace
}  // namespace tb

// Called after the damage has been booked. A first break marks the object, explodes and throws
// debris; later hits on a destroyed object move it through further model steps as its ratio grows.
// DamageObject tests for a fresh break after this returns, so the zeroed account must survive the
// call.
TB_GUEST_SIGNED_FUNCTION(ObjectDestructionStep, uint32_t object, uint32_t hit, uint32_t source) {
  auto& obj = View<ObjectRecord>(base, object);
  Obj o{base, object};
  // The comparison is strict: damage equal to the strength does not break the object here, while
  // the glass kinds in DamageObject do break at equality.
  const bool over = o.account() > obj.strength;
  if (!over && !(o.destroyed() && o.stage() != -1)) return;
  const int16_t model = obj.model_number;
  // The table byte is signed and is widened with its sign, so 0xFF is passed on as 0xFFFFFFFF and
  // not as 255.
  const uint32_t type = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(Load8(base, kExplosionTypes + model))));
  if (type == 0)
    UnplacedDataMissing(base, kExplosionTypes, 0xF0, "kExplosionTypes",
                        "every destroyed object explodes as explosion type 0");

  if (!o.destroyed() || o.stage() == -1) {
    o.mark_destroyed();
    // In a networked game DamageObject turns away hits on an object already destroyed, unless its
    // stage is -1, so the countdown of the later stages is not reached that way and has to start
    // with the first break.
    if (networked(ctx, base) && (o.byte2() & kRespawnable)) o.respawn_countdown();
    start_explosion(ctx, base, o, hit, type, source);
    // An object marked for removal still explodes, but gets neither a broken model step nor
    // debris.
    if (o.word(kObjExclusion) & kRemovedWhenDestroyed) {
      o.state_or(kRemoval);
      return;
    }
    slots::ObjectModelNodeStep.Call(ctx, base, object, 1u);
    launch_debris(ctx, base, o, source);
    return;
  }

  const int32_t r = slots::ObjectDamageRatio.Call(ctx, base, object);
  // Each multiple of four brings the next model step: 4 gives step 2 and 8 gives step 3, following
  // step 1 of the first break. The booking of damage cuts a larger hit down to 4 - r % 4, so at a
  // ratio of 6 a big hit adds 2 and does not jump over 8.
  if (r % 4 == 0) {
    slots::ObjectModelNodeStep.Call(ctx, base, object, static_cast<uint32_t>(r / 4 + 1));
    start_explosion(ctx, base, o, hit, kLaterStageExplosion, source);
  }
  if (o.stage() >= 0 && (o.byte2() & kRespawnable)) {
    // The memory bit is rebuilt from the state word at each such hit. It is read before the wreck
    // bit is set below, so a wreck made by this call shows in the flag byte only after a later
    // one.
    const uint8_t wreck = (o.word(kObjState) & kWreck) ? kWreckMemory : 0;
    obj.flag_byte = static_cast<uint8_t>((o.byte2() & ~kWreckMemory) | wreck);
    o.respawn_countdown();
  }
  if (r >= 12) {
    // From a ratio of 12, three groups of four, the object counts as a wreck and gives up its
    // collision block.
    o.state_or(kWreck);
    o.set_word(kObjFlags, o.word(kObjFlags) & ~kCollisionBlock);
  }
}

// The peer has already decided, so there is no strength test, and no explosion is started here. An
// object already destroyed is left alone, which keeps a repeated notice from throwing the debris
// twice. The debris carries source 0.
TB_GUEST_SIGNED_FUNCTION(DestroyObjectRemote, uint32_t object) {
  Obj o{base, object};
  if (o.destroyed()) return;
  o.mark_destroyed();
  if (o.byte2() & kRespawnable) o.respawn_countdown();
  if (o.word(kObjExclusion) & kRemovedWhenDestroyed) {
    o.state_or(kRemoval);
    return;
  }
  slots::ObjectModelNodeStep.Call(ctx, base, object, 1u);
  launch_debris(ctx, base, o, 0);
}

TB_GUEST_SIGNED_FUNCTION(LaunchObject, uint32_t object, uint32_t source) {
  Obj o{base, object};
  // The source is stored before the tests, so it changes even when the launch is refused.
  record_source(base, object, source);
  if ((o.word(kObjExclusion) & kNeverLaunched) || !(o.word(kObjFlags) & kMayLaunch) ||
      (o.word(kObjState) & (kCarriedOnPart | kLoose)))
    return;
  slots::ObjectReleaseStep.Call(ctx, base, o.position());
  const uint32_t record = o.word(kObjLinked);
  // The loose bit was clear at the test above, so finding it set now shows that the release step
  // took effect. The linked word is read after that step for the same reason; without both there
  // is no motion record to fill.
  if (!(o.word(kObjState) & kLoose) || record == 0) return;
  auto& r = View<ReleaseRecord>(base, record);
  // The five floats lie side by side, so one check over 20 bytes, from the first to the end of the
  // last, covers them all.
  UnplacedDataMissing(base, kLaunchA, kLaunchSpinE + 4 - kLaunchA,
                      "kLaunchA, kLaunchB, kLaunchC, kLaunchSpinD, kLaunchSpinE",
                      "a destroyed object's loose part drops where it is, without spin");
  const float a = ImageFloat(base, kLaunchA), b = ImageFloat(base, kLaunchB), c = ImageFloat(base, kLaunchC);
  // Sideways speed is fraction * a - b, and upward speed is fraction * c + a, with a serving in
  // both. For example, with a 4, b 2, c 3 and a fraction of 0.25, they are -1 and 4.75.
  r.velocity[0] = FusedMulAdd(random_fraction(ctx, base), a, -b);
  r.velocity[1] = FusedMulAdd(random_fraction(ctx, base), c, a);
  r.velocity[2] = FusedMulAdd(random_fraction(ctx, base), a, -b);
  const float zero = ImageFloat(base, kConstA80);
  // In a networked game the part goes straight up or down. The sideways speeds are cleared after
  // their draws, so the upward speed still comes from the second draw.
  if (networked(ctx, base)) {
    r.velocity[0] = zero;
    r.velocity[2] = zero;
  }
  GuestFrame frame(ctx, 16);
  const uint32_t angles = frame.locals();
  // Without spin the angles are zero and no random words are drawn for them, but the matrix is
  // still built, so the record does not keep an old rotation.
  const bool spin = !networked(ctx, base) && !(o.word(kObjExclusion) & kNoSpin);
  const float d = ImageFloat(base, kLaunchSpinD), e = ImageFloat(base, kLaunchSpinE);
  for (uint32_t k = 0; k < 3; ++k)
    StoreF32(base, angles + 4 * k, spin ? FusedMulAdd(random_fraction(ctx, base), d, -e) : zero);
  slots::MatrixFromEulerAngles.Call(ctx, base, angles, record + 32);
  r.flags |= 1u;
  o.set_word(kObjFlags, o.word(kObjFlags) & ~kCollisionBlock);
  // Both bits are cleared only once the release has succeeded. Clearing the resting bit takes the
  // object out of the search in LaunchObjectsAbove.
  o.set_word(kObjState, o.word(kObjState) & ~kResting);
}

TB_GUEST_SIGNED_FUNCTION(LaunchObjectsAbove, uint32_t position, uint32_t source) {
  const auto& p = View<PositionRecord>(base, position);
  const uint32_t object = p.owner;
  auto& obj = View<ObjectRecord>(base, object);
  GuestFrame frame(ctx, 16);
  const uint32_t vertices = frame.locals(), count_word = frame.locals() + 4;
  // Both words start at zero, so if the query fills in nothing the count is below 1 and the
  // routine ends.
  Store32(base, vertices, 0);
  Store32(base, count_word, 0);
  slots::PositionCollisionDataFull.Call(ctx, base, position, vertices, count_word);
  const int32_t count = static_cast<int32_t>(Load32(base, count_word));
  if (count < 1 || p.triangle == 0) return;
  const uint8_t room = View<CollisionTile>(base, p.triangle).room;
  const float y = obj.place[1];
  for (uint32_t t = slots::ActiveListTail.Call(ctx, base); t != 0;) {
    const auto& thing = View<PositionRecord>(base, t);
    // The next record is taken before the launch, which may change the links of the current one.
    const uint32_t next = thing.previous;
    if ((thing.type == kThingObject || thing.type == kThingModelObject) && thing.triangle != 0 &&
        View<CollisionTile>(base, thing.triangle).room == room) {
      const uint32_t other = thing.owner;
      auto& other_rec = View<ObjectRecord>(base, other);
      // Strictly higher also rules out the object itself, whose height equals y. The range scan is
      // the last test, so it runs only for resting things in the same room.
      if (LoadF32(base, other + kObjPlace + 4) > y && (other_rec.state & kResting) &&
          slots::PositionRangeScan.Call(ctx, base, other + kObjPlace, Load32(base, vertices),
                                        static_cast<uint32_t>(count)) != 0)
        slots::LaunchObject.Call(ctx, base, other, source);
    }
    t = next;
  }
}

// Leaves the record's address in r3, or 0 when none can be had. Taking a record does not reserve
// it: it counts as free until its position word is filled, so the caller must create the instance
// before taking another.
TB_GUEST_FUNCTION(TakeSpawnedObjectRecord) {
  const auto record = [](uint32_t i) { return kSpawnedObjectRecords + kSpawnedRecordSize * i; };
  for (uint32_t i = 0; i < kSpawnedRecordCount; ++i)
    if (Load32(base, record(i) + kObjPosition) == 0) {
      // Records are 132 bytes apart, so the fourth starts 396 bytes into the pool of 2640.
      ctx.r3.u64 = record(i);
      return;
    }
  // All taken: the first one nobody sees or carries is reused, else the
  // first one nobody carries.
  for (bool undrawn : {true, false})
    for (uint32_t i = 0; i < kSpawnedRecordCount; ++i)
      if (loose_candidate(base, record(i), undrawn)) {
        // The old object is removed before its record is handed out, because the caller overwrites
        // the record, position word included, and the old position could no longer be found from
        // it.
        slots::RemoveObject.Call(ctx, base, record(i), 1u, 0u);
        ctx.r3.u64 = record(i);
        return;
      }
  // The caller takes 0 as no record to spare and goes on to its next slot.
  ctx.r3.u64 = 0;
}
