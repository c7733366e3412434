// What a firing hand does to the world in the current player's view pass:
// bullets, the pellets of items 15 and 16, strikes and item actions.
#include "active_objects/active_objects.h"
#include "active_objects/shot_records.h"
#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "game_audio/upper_calls.h"
#include "active_objects/upper_calls.h"
#include "game_items/items.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "game_items/hand_block.h"
#include "players/record_accessors.h"
#include "players/item_tables.h"
#include "active_objects/hand_firing.h"
#include "active_objects/shot_spread.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "unplaced_zero.h"
#include "world_geometry/world_geometry.h"
#include "active_objects/upper_calls.h"

using namespace tb;
namespace {

constexpr uint32_t kSoundNearDistance = kUnplacedBase + 0xE024;  // placeholder image floats: a sound's volume
constexpr uint32_t kSoundFarDistance = kUnplacedBase + 0xE028;
constexpr int32_t kLongReachItem = 17;
constexpr int32_t kMeleeHitKind = 15, kMeleeHitKindLow = 200, kMeleeHitKindHigh = 201;
constexpr int32_t kSwingSoundItem = 1;
constexpr uint32_t kSwingSound = 105;
constexpr uint32_t kLineKinds = 19;
constexpr unsigned kLineMaskPosition = 10;
constexpr uint32_t kObjectSeenTagged = 0x10;  // state word +100

constexpr uint32_t kPelletsPerShot = 5;

// Item codes for which HandFireStep stops before its switch, so they trace nothing and add nothing
// to the item statistic. A code missing both here and in that switch fires one bullet.
bool fires_nothing(int32_t code) {
  switch (code) {
    case 3: case 24: case 25: case 26: case 27: case 28: case 29: case 33: case 34:
    case 35: case 36: case 47: case 48: case 61: case 88:
      return true;
    default:
      return false;
  }
}

// The statistic goes up once per shot however many traces follow, so the five pellets of items 15
// and 16 count as one.
void trace_bullets(PPCContext& ctx, uint8_t* base, uint32_t hand, int32_t code, uint32_t count) {
  slots::BumpItemStatistic.Call(ctx, base, static_cast<int32_t>(code), 0u);
  for (uint32_t i = 0; i < count; ++i) CallGuest(ctx, base, slots::TraceShot, {hand});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(HandFireSteps) {
  slots::HandFireStep.Call(ctx, base, 0u);
  slots::HandFireStep.Call(ctx, base, 1u);
}

TB_GUEST_SIGNED_FUNCTION(HandFireStep, uint32_t arg1) {
  // Any nonzero argument means hand 1.
  const uint32_t hand = arg1 != 0 ? 1 : 0;
  const uint32_t player = CurrentPlayerAddress(base);
  const hands::HandBlock& block = hands::Hand(base, player, hand);
  if (block.shot == 0) return;
  const int32_t code = block.item;
  if (fires_nothing(code)) return;
  switch (code) {
    case 30: slots::SetPlayerBitAndPlaySound.Call(ctx, base); break;
    case 32: ActiveObjectsCallsUp().hand_fire_effect_step.Call(ctx, base, hand); break;
    case 1:
    // The strike receives the item code as well, since its hit call and its sounds depend on it.
    case 2: CallGuest(ctx, base, slots::HandMeleeStrike, {hand, static_cast<uint32_t>(code)}); break;
    case 15:
    case 16: trace_bullets(ctx, base, hand, code, kPelletsPerShot); break;
    case 40: slots::HandItemAction.Call(ctx, base); break;
    case 60: View<PlayerRecord>(base, player).loop_sound_timer = 0; break;
    default: trace_bullets(ctx, base, hand, code, 1); break;
  }
}

namespace {

template <typename Sig>
float call_float(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Sig>& slot) {
  // Narrowed to float so that the screen comparisons in HandItemAction run in single precision.
  return static_cast<float>(slot.Call(ctx, base));
}

// Keeps a melee strike off the striker's own body: true only for a body that has an owner and
// whose player index differs from the current player's.
bool another_players_body(PPCContext& ctx, uint8_t* base, uint32_t thing) {
  return View<PositionRecord>(base, thing).owner != 0 && static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx,
                                                                                                                   base, thing)) !=
                                             static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base));
}

struct Extent {
  float larger, smaller;
};
// The scratch at out is two floats, the larger end first. They are returned by value because
// HandMeleeStrike reuses the same scratch for the next axis.
Extent box_extent(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t out, uint32_t axis) {
  auto& out_v = View<Vec3>(base, out);
  slots::ModelAxisExtent.Call(ctx, base, model, out, out + 4, axis);
  return {out_v.x, out_v.y};
}

// The line from the body to the target at eye height is clear and ends on
// the target's own triangle.
bool in_line_of_sight(PPCContext& ctx, uint8_t* base, uint32_t ground, uint32_t body, uint32_t target, float eye) {
  const auto& b = View<PositionRecord>(base, body);
  const auto& t = View<PositionRecord>(base, target);
  // The word goes in holding the body's triangle and is read back after the test as the triangle
  // where the line ended, so it must be set again for each target.
  Store32(base, ground, b.triangle.get());
  const uint32_t clear = slots::CollisionLineTest.Call(ctx, base, ground, b.x.get(), b.z.get(), t.x.get(), t.z.get(), eye,
                                                       eye, ImageFloat(base, kShotOrigin), ImageFloat(base, kConstAD8),
                                                       kLineKinds);
  return clear != 0 && Load32(base, ground) == t.triangle.get();
}

}  // namespace

// Marks a use condition as done when its tagged object is drawn, in front of the viewer, accepted
// by ObjectStateTest and has both projected corners inside the current player's screen window.
TB_GUEST_SIGNED_FUNCTION(HandItemAction) {
  GuestFrame frame(ctx, 48);
  // Scratch layout: root takes 12 bytes and the two extents and two screen corners 8 each, 44 of
  // the 48 reserved.
  const uint32_t root = frame.locals(), x_extent = root + 12, y_extent = root + 20, a = root + 28, b = root + 36;
  const float origin = ImageFloat(base, kShotOrigin);
  int32_t walked = 0;
  // The walk stops at kSetupRecordLimit records, so a list that loops back on itself cannot hang
  // it.
  for (uint32_t cond = Load32(base, kUseConditionListWord); cond != 0 && walked < kSetupRecordLimit;
       cond = View<ConditionRecord>(base, cond).next, ++walked) {
    auto& use = View<ConditionRecord>(base, cond);
    if (use.done != 0) continue;
    // Only the low 16 bits of the value name the tag.
    const uint32_t tag = slots::FindTagRecord.Call(ctx, base, use.value & 0xFFFF);
    const uint32_t object = tag != 0 ? View<TagRecord>(base, tag).object.get() : 0;
    auto& obj = View<ObjectRecord>(base, object);
    // The object test comes first, so the state is not read through a zero address.
    if (object == 0 || (obj.state & kObjectSeenTagged) == 0) continue;
    const uint32_t position = obj.position;
    if (position == 0) continue;
    const auto& p = View<PositionRecord>(base, position);
    // The negated comparison also turns away a NaN depth.
    if ((p.flags & kPositionFlagDrawn) == 0 || !(p.depth.get() >= origin)) continue;
    if (slots::ObjectStateTest.Call(ctx, base, object) == 0) continue;
    if (CallGuest(ctx, base, slots::ObjectViewExtents, {position, root, x_extent, y_extent}) != 1) continue;
    slots::ProjectExtentToScreen.Call(ctx, base, root, x_extent, y_extent, a, b);
    const float w = call_float(ctx, base, slots::CurrentPlayerFloat4424);
    const float h = call_float(ctx, base, slots::CurrentPlayerFloat4428);
    const float x0 = call_float(ctx, base, slots::CurrentPlayerFloat4432);
    const float y0 = call_float(ctx, base, slots::CurrentPlayerFloat4436);
    // Strictly inside: with x0 = 100 and w = 200, an x of 100 or 300 is out and 101 is in.
    auto inside = [&](uint32_t corner) {
      const auto& on_screen = View<Vec2>(base, corner);
      const float x = on_screen.x, y = on_screen.y;
      return x0 < x && x < x0 + w && y0 < y && y < y0 + h;
    };
    // Both corners have to be inside, so an object partly off the window does not count. Once set,
    // done makes later walks skip the record.
    if (inside(a) && inside(b)) use.done = 1;
  }
}

TB_GUEST_FUNCTION(ObjectViewExtents) {
  // The arguments are copied out of the registers first, because the calls below reuse them.
  const uint32_t position = ctx.r3.u32, root = ctx.r4.u32, x_extent = ctx.r5.u32, y_extent = ctx.r6.u32;
  auto& root_v = View<Vec3>(base, root);
  auto& pr = View<PositionRecord>(base, position);
  ctx.r3.u64 = 0;
  if ((View<PositionRecord>(base, position).flags & kPositionFlagDrawn) == 0) return;
  const uint32_t model = View<ObjectRecord>(base, pr.owner).model;
  const auto& m = View<Matrix4x4>(base, slots::ModelRootMatrix.Call(ctx, base, model)).m[3];
  const float origin = ImageFloat(base, kShotOrigin);
  root_v.z = m[2];
  // In front means a z below the origin. On this exit root's z has been written but its x and y
  // have not, so a caller must check for 1 before using the outputs.
  if (!(root_v.z < origin)) {
    // Set again because the ModelRootMatrix call may have changed r3 since the first zero.
    ctx.r3.u64 = 0;
    return;
  }
  root_v.x = m[0];
  root_v.y = m[1];
  for (uint32_t o = 0; o < 8; o += 4) StoreF32(base, x_extent + o, origin), StoreF32(base, y_extent + o, origin);
  // Each pair is stored smaller end first, hence the swapped addresses: the larger end goes to +4.
  slots::ModelAxisExtent.Call(ctx, base, model, x_extent + 4, x_extent, 0u);
  slots::ModelAxisExtent.Call(ctx, base, model, y_extent + 4, y_extent, 1u);
  ctx.r3.u64 = 1;
}

// Hits each target that passes the tests rather than stopping at the first, walking the gathered
// list from its end back to its start.
TB_GUEST_FUNCTION(HandMeleeStrike) {
  const uint32_t hand = ctx.r3.u32;
  const int32_t code = ctx.r4.s32;
  GuestFrame frame(ctx, 64, kLineMaskPosition);
  const uint32_t box = frame.locals(), ground = box + 8, start = box + 16, direction = box + 32;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  slots::PlayerEyeLevel.Call(ctx, base, CurrentPlayerAddress(base));
  // PlayerEyeLevel leaves its result in f1, so it is read before another call can overwrite the
  // register.
  const float eye = static_cast<float>(ctx.f1.f64);
  const float origin = ImageFloat(base, kShotOrigin);
  bool struck = false;
  for (uint32_t at = Load32(base, kGatheredEnd); at > kGatheredPositions;) {
    at -= 4;
    const uint32_t thing = Load32(base, at);
    if (thing == 0) continue;
    const auto& p = View<PositionRecord>(base, thing);
    if (!(p.depth.get() < ImageFloat(base, kMeleeDepthLimit))) continue;
    // Characters and other players' bodies can be struck; other kinds of thing are passed over.
    if (p.type != kThingCharacter && !(p.type == kThingPlayerBody && another_players_body(ctx, base, thing))) continue;
    const uint32_t owner = p.owner.get();
    const bool long_reach = static_cast<int32_t>(slots::CurrentPlayerItemWord.Call(ctx, base)) == kLongReachItem;
    const float reach = ImageFloat(base, long_reach ? kMeleeLongReach : kMeleeReach);
    // The view axis passes through the model's box within reach in front.
    const uint32_t model = Load32(base, owner + 28);
    const Extent x = box_extent(ctx, base, model, box, 0);
    // The box must span the view axis sideways, and in the next test vertically too.
    if (!(x.larger >= origin && origin >= x.smaller)) continue;
    const Extent y = box_extent(ctx, base, model, box, 1);
    if (!(y.larger >= origin && origin >= y.smaller)) continue;
    const Extent z = box_extent(ctx, base, model, box, 2);
    // Forward is negative z. With the origin at 0 and a reach of 150, a box from -200 to -100 is
    // hit, and one from -300 to -160 is too far away.
    if (!(z.smaller <= origin && z.larger >= -reach)) continue;
    if (!in_line_of_sight(ctx, base, ground, body, thing, eye)) continue;
    // ShotPlayerLeaf picks the hit kind: 1 gives 200, 0 gives 201, and other results leave 15.
    int32_t kind = kMeleeHitKind;
    const int32_t stance = static_cast<int32_t>(static_cast<uint32_t>(slots::ShotPlayerLeaf.Call(ctx, base)));
    if (stance == 1) kind = kMeleeHitKindLow;
    else if (stance == 0) kind = kMeleeHitKindHigh;
    slots::ShotEffectTransform.Call(ctx, base, start, direction, hand);
    // Turns the direction in place, which is why ShotEffectTransform fills it anew for each
    // target.
    slots::MatrixRotateVector.Call(ctx, base, slots::CurrentPlayerWord4492.Call(ctx, base), direction);
    // A target counts as struck, and plays its sound, only when this returns nonzero; a refused
    // hit leaves the swing sound below possible.
    if (ActiveObjectsCallsUp().character_take_hit.Call(ctx, base, owner, static_cast<int32_t>(kind), direction,
                                                       static_cast<uint32_t>(code), 1u) != 0) {
      slots::PlayRandomSoundAtObject.Call(ctx, base, static_cast<int32_t>(code), thing,
                                          static_cast<int32_t>(0xFFFFFFFFu));
      struck = true;
    }
  }
  // Item 1 plays a sound when it strikes nothing; a miss with item 2 is silent.
  if (!struck && code == kSwingSoundItem)
    ActiveObjectsCallsUp().sound_at_current_player.Call(ctx, base, Load32(base, kAudioEngineRecordWord), kSwingSound, 0u,
                                                        Load32(base, kEffectsBankWord), 0u, 0u);
}

// Without its own distances a point sound fades over a door's, the image's
// other hearing distances (at 0 it played at full volume at any distance).
TB_GUEST_FUNCTION(ObjectStepWithConstantsB) {
  // The 8 bytes checked hold both distances, so near and far are replaced together and never mixed
  // between the two pairs.
  const bool missing = UnplacedDataMissing(base, kSoundNearDistance, 8, "kSoundNearDistance, kSoundFarDistance",
                                           "a point sound fades over a door sound's distances");
  slots::ObjectProximityStep.Call(ctx, base, ctx.r3.u32, ImageFloat(base, missing ? kConst45B8 : kSoundNearDistance),
                                  ImageFloat(base, missing ? kConst45BC : kSoundFarDistance));
}

// The point sounds below run it through their interface.
const tb::UpperRoutineFill fill_point_volume{tb::AudioCallsUp().point_volume, tb::slots::ObjectStepWithConstantsB};
