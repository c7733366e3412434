// Objects that leave a hand: thrown and launched items put into the world
// with the aimed velocity plus the player's own motion, their motion record
// and sound, and in a network game the event that makes the peers create the
// same object. The velocity then lies on a fixed grid, so the sender's object
// and the peers' copies move alike.
#include "tb_pch/points.h"
#include "active_objects/active_objects.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "core_vector/scalar.h"
#include "core_view/view.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "active_objects/shot_spread.h"
#include "net_transport/net_transport.h"
#include "player_control/inventory.h"
#include "player_control/player_frame.h"
#include "player_control/player_angles.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "game_items/hand_block.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/hand_effects.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "player_control/view_steps.h"
#include "player_control/hand_launch.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"
#include "stage_objects/id_counters.h"
#include "world_records/world_records.h"
#include "player_control/upper_calls.h"
#include "active_objects/upper_calls.h"
#include "active_objects/world_list.h"

using namespace tb;
namespace tb {
namespace {

// Game words and image constants.
constexpr uint32_t kSpinSpeed = 0x820037D4;
constexpr uint32_t kAltFireSpeed = 0x820037E0;

// Hand block fields.
constexpr uint32_t kHandMatrix = offsetof(hands::HandBlock, world_matrix);
// Thrown items start from this point, the translation row of the hand matrix; the objects that
// HandLaunchObject sends out start from the flash point instead.
constexpr uint32_t kHandPoint = kHandMatrix + offsetof(Matrix4x4, m[3]);
constexpr uint32_t kHandFlashPoint = offsetof(hands::HandBlock, muzzle);

// Object and motion record fields.
constexpr uint32_t kObjectPlace = offsetof(ObjectRecord, place);
// The mask covers bits 17 and 18, which leaves room for player indices 0 to 3; index 3 fills both
// bits.
constexpr uint32_t kOwnerBits = 0x00060000;
constexpr uint32_t kOwnerShift = 17;
// Read back after the placing call to learn whether the object got into the world.
constexpr uint32_t kPlacedBit = 0x80;
constexpr uint32_t kSpinningBit = 0x20;
constexpr int32_t kFlightCountdown = 60;

constexpr uint32_t kAltFireItem = 32;
// This item is thrown as the very object the player carries, taken from the inventory, where the
// other thrown items get a newly spawned one.
constexpr int32_t kCarriedItem = 61;

float image(const uint8_t* base, uint32_t a) { return ImageFloat(base, a); }


// Local words of a launch in the guest stack: every vector and matrix the
// called routines read or write.
struct LaunchFrame {
  // Vectors take 16 bytes and matrices 64. The last matrix starts at 0x110 and ends at 0x150, so a
  // new local needs a larger frame as well as its own offset.
  explicit LaunchFrame(PPCContext& ctx) : frame(ctx, 0x150) {}
  GuestFrame frame;
  uint32_t scratch() const { return frame.locals(); }
  uint32_t direction() const { return frame.locals() + 0x10; }
  uint32_t start() const { return frame.locals() + 0x20; }
  uint32_t velocity() const { return frame.locals() + 0x30; }
  uint32_t motion_acceleration() const { return frame.locals() + 0x40; }
  uint32_t orientation() const { return frame.locals() + 0x50; }
  uint32_t second() const { return frame.locals() + 0x90; }
  uint32_t spare() const { return frame.locals() + 0xD0; }
  uint32_t spare2() const { return frame.locals() + 0x110; }
};

// The same test decides both the rounding of velocities and the sending of events, so a velocity
// is put on the grid in just those games where peers are told of the object.
bool network_play(PPCContext& ctx, uint8_t* base) {
  return slots::IsNetworkGame.Call(ctx, base) != 0 &&
         slots::NetMultiplayerFlagGet.Call(ctx, base) != 0;
}

uint32_t player_index(PPCContext& ctx, uint8_t* base) {
  return slots::GetCurrentPlayerIndex.Call(ctx, base);
}

// The hand's aimed direction from the shot spread, turned into world space.
void aimed_direction(PPCContext& ctx, uint8_t* base, const LaunchFrame& f, uint32_t hand) {
  // The call writes scratch as well as direction, so whatever an earlier call left in scratch is
  // gone after this.
  slots::ShotEffectTransform.Call(ctx, base, f.scratch(), f.direction(), hand);
  const uint32_t view = slots::CurrentPlayerWord4492.Call(ctx, base);
  // The vector is turned in place: from here on direction is in world space, which is also what
  // HandFireEffectStep puts in its event.
  slots::MatrixRotateVector.Call(ctx, base, view, f.direction());
}

// The player's own motion of this step, added so the object leaves with it.
void add_player_motion(PPCContext& ctx, uint8_t* base, uint32_t velocity) {
  // A frame without ticks has no motion to add, and leaving here also keeps its step out of the
  // division below.
  if (static_cast<int32_t>(Load32(base, tb::kFrameStep)) <= 0) return;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  const uint32_t reference = slots::CurrentPlayerSubRecord1328.Call(ctx, base);
  // Turns the movement since the previous position into a speed per tick. With a constant of 1, a
  // body that moved 4 units over a step of 2 adds 2 to the object's speed on that axis.
  const float k = image(base, kConstAD8) / LoadF32(base, tb::kFrameStepFloat);
  // The body's current position is compared with the player's stored previous position, so this
  // must run while that record still holds the earlier place.
  const Point3 b = LoadPoint3(base, body + 12), r = LoadPoint3(base, reference);
  Point3 v = LoadPoint3(base, velocity);
  v.x = v.x + (b.x - r.x) * k;
  v.y = v.y + (b.y - r.y) * k;
  v.z = v.z + (b.z - r.z) * k;
  StorePoint3(base, velocity, v);
}

// Each axis is scaled up, given a half, truncated and scaled back. With factors 100 and 0.01 and a
// half of 0.5, 1.237 becomes 124.2, then 124, then 1.24. This has to be the last change to the
// velocity, because adding the player's motion afterwards would take it off the grid. Outside
// network games the velocity is left alone.
void grid_velocity(PPCContext& ctx, uint8_t* base, uint32_t velocity) {
  if (!network_play(ctx, base)) return;
  for (uint32_t i = 0; i < 3; ++i) {
    const float c = LoadF32(base, velocity + 4 * i);
    // The result comes back through the context, so it must be read before another guest call is
    // made.
    slots::FloatToIntTruncate.Call(ctx, base, c * image(base, kConstB88) + image(base, kImageHalf));
    StoreF32(base, velocity + 4 * i, FloatResult(ctx) * image(base, kConst368C));
  }
}

// (d.x k, d.y k + lift, d.z k), or without the lift.
void scaled_velocity(uint8_t* base, const LaunchFrame& f, float k, bool lift) {
  // The lift is added after scaling, so it does not grow with the speed. A direction y of 0.5 with
  // k = 4 and a lift of 1 gives 3, or 2 without the lift.
  const Point3 d = LoadPoint3(base, f.direction());
  StorePoint3(base, f.velocity(), {d.x * k, lift ? d.y * k + image(base, kConstADC) : d.y * k, d.z * k});
}

// The hand matrix without its translation.
void hand_rotation(PPCContext& ctx, uint8_t* base, uint32_t hand_block, uint32_t out) {
  // The position is cleared because the placing call takes the start point as a separate argument;
  // only the rotation is wanted here.
  slots::MatrixCopy.Call(ctx, base, hand_block + kHandMatrix, out);
  const float zero = image(base, kConstA80);
  StorePoint3(base, out + 48, {zero, zero, zero});
}

// The old owner is cleared before the new one is put in, so a reused object does not mix two
// owners. Index 2 gives 0x40000. The index must stay within 0 to 3, or it would reach the bits
// above the field.
void claim_for_player(PPCContext& ctx, uint8_t* base, uint32_t object) {
  auto& o = View<ObjectRecord>(base, object);
  const uint32_t index = player_index(ctx, base);
  o.state = (o.state & ~kOwnerBits) | (index << kOwnerShift);
}

// Success is read from the object's state, not from the call. Callers touch the linked motion
// record only after a true result, but they send their network event either way.
bool placed(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t start, uint32_t orientation,
            uint32_t velocity, uint32_t second) {
  PlayerControlCallsUp().place_object_from_player.Call(ctx, base, object, start, orientation, velocity, second, 0u);
  return (View<ObjectRecord>(base, object).state.get() & kPlacedBit) != 0;
}

// The handle is the address of a word that belongs to the sound, or 0 when the caller keeps none.
uint32_t play_sound(PPCContext& ctx, uint8_t* base, uint32_t sound, uint32_t handle, uint32_t line) {
  return slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), sound, handle,
                                     Load32(base, kEffectsBankWord), kConst36A8,
                    line);
}

// The object falls back into the motion that a thrown object gets.
void thrown_motion(uint8_t* base, uint32_t object, uint32_t float140) {
  // The object must have been placed, since its linked record is used without a test. The float
  // argument is the address of an image constant, not the value; the other flag bits are kept.
  auto& m = View<ObjectMotionRecord>(base, View<ObjectRecord>(base, object).linked.get());
  m.flags = m.flags | 0x2;
  m.restitution = image(base, float140);
  m.countdown = kFlightCountdown;
}

void positioned_sound_4(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t line) {
  const uint32_t slot = play_sound(ctx, base, 4, 0, line);
  // A zero slot means that there is no sound to position.
  if (slot != 0) slots::SetSoundPositionForward.Call(ctx, base, slot, object + kObjectPlace);
}

uint32_t hand_block(uint8_t* base, uint32_t hand) { return hands::HandBlockAddress(CurrentPlayerAddress(base), hand); }

// HandFireEffectStep's direction, start and velocity for item 32 (the
// alternate control's weapon or the screen aim point).
void alt_fire_aim(PPCContext& ctx, uint8_t* base, const LaunchFrame& f) {
  const uint32_t player = CurrentPlayerAddress(base);
  const uint32_t alt = slots::GetAltControlRecord.Call(ctx, base);
  // The record is tested before its flag byte is read. Both the aim and the start point below
  // depend on this one answer, so they come from the same source.
  const bool steered = alt != 0 && (Load8(base, alt + 1) & 0x02) != 0;
  const uint32_t view = slots::CurrentPlayerWord4492.Call(ctx, base);
  if (steered) {
    slots::AltControlAimDirection.Call(ctx, base, f.direction());
  } else {
    // The screen point gives a vector in view space, which the next call turns to world space. The
    // steered branch uses its direction as it comes, without that turn.
    slots::ScreenPointToViewVector.Call(ctx, base, player + 4256, f.direction(), image(base, kConstAD8));
    slots::MatrixRotateVector.Call(ctx, base, view, f.direction());
  }
  const float k = image(base, kAltFireSpeed);
  const Point3 d = LoadPoint3(base, f.direction());
  StorePoint3(base, f.velocity(), {d.x * k, d.y * k, d.z * k});
  // Unlike the other launches, this one does not put the velocity on the grid; the event for item
  // 32 carries the acceleration vector instead of the velocity.
  add_player_motion(ctx, base, f.velocity());
  if (steered) {
    // Three links lead from the alternate control record to the one that holds the start point at
    // +304. That point is then taken through the view matrix, while the other branch uses the
    // body's position directly.
    const uint32_t mount = Load32(base, Load32(base, Load32(base, alt + 8) + 20) + 12);
    StorePoint3(base, f.start(), LoadPoint3(base, mount + 304));
    slots::MatrixTransformPoint.Call(ctx, base, view, f.start());
  } else {
    const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
    StorePoint3(base, f.start(), LoadPoint3(base, body + 12));
  }
  PlayerControlCallsUp().hand_fire_effect_leaf.Call(ctx, base);
  // The acceleration is a fixed vector of the image and does not depend on the aim, unlike that of
  // item 25.
  StorePoint3(base, f.motion_acceleration(), LoadPoint3(base, kConst62E20));
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(CurrentPlayerSubRecord1328) {
  // Returns an address inside the record, not a copy, so a reader such as add_player_motion sees
  // whatever the record holds at that moment.
  return CurrentPlayerAddress(base) + uint32_t(offsetof(PlayerRecord, previous_position));
}

// (hand): the firing object of items 25 and 32, the hand's own object when it
// holds one.
TB_GUEST_SIGNED_FUNCTION(HandFireEffectStep, uint32_t hand) {
  const uint32_t block = hand_block(base, hand);
  const int32_t item = View<hands::HandBlock>(base, block).item;
  LaunchFrame f(ctx);
  // Only the address is chosen here. The vector is filled in below, so the event at the end sends
  // its final contents.
  const uint32_t message_vector = item == static_cast<int32_t>(kAltFireItem) ? f.motion_acceleration() : f.velocity();
  if (item == static_cast<int32_t>(kAltFireItem)) {
    alt_fire_aim(ctx, base, f);
  } else {
    aimed_direction(ctx, base, f, hand);
    // The aimed vector serves as the acceleration, and multiplied by the frame step it is the
    // starting velocity. A direction of 1, a factor of 2 and a step of 3 give an acceleration of 2
    // and a speed of 6, before the player's motion is added.
    const float k = image(base, kConst36D8);
    const Point3 d = LoadPoint3(base, f.direction());
    const Point3 u{d.x * k, d.y * k, d.z * k};
    StorePoint3(base, f.motion_acceleration(), u);
    StorePoint3(base, f.start(), LoadPoint3(base, block + kHandFlashPoint));
    const float g = LoadF32(base, tb::kFrameStepFloat);
    StorePoint3(base, f.velocity(), {u.x * g, u.y * g, u.z * g});
    add_player_motion(ctx, base, f.velocity());
    grid_velocity(ctx, base, f.velocity());
  }
  hand_rotation(ctx, base, block, f.orientation());
  slots::MatrixIdentity.Call(ctx, base, f.second());

  auto& b = View<hands::HandBlock>(base, block);
  // An object already on the hand is launched itself and marked as gone from the hand; a new one
  // is spawned only when there is none. If the spawn fails, nothing is placed and no event is
  // sent.
  uint32_t object = b.model_object;
  if (object != 0) {
    b.object_launched = 1;
  } else {
    object = slots::SpawnObjectFromModel.Call(ctx, base, 202, uint8_t{86});
    if (object == 0) return;
  }
  // As a signed 16-bit value this is -1.
  View<ItemObjectRecord>(base, object).timer = static_cast<int16_t>(0xFFFF);
  claim_for_player(ctx, base, object);
  if (placed(ctx, base, object, f.start(), f.orientation(), f.velocity(), f.second())) {
    const uint32_t motion = View<ObjectRecord>(base, object).linked;
    auto& m = View<ObjectMotionRecord>(base, motion);
    m.flags = m.flags | 0x80;
    m.flags = m.flags | 0x20;
    // Target height and rise speed are read back from the records after placing, so they match
    // what the object really started with and not what was asked for.
    m.rise_target = View<ObjectRecord>(base, object).place[1].get();
    m.rise_speed = m.velocity[1].get();
    const uint32_t acceleration = motion + uint32_t(offsetof(ObjectMotionRecord, acceleration));
    StorePoint3(base, acceleration, LoadPoint3(base, f.motion_acceleration()));
    m.countdown = kFlightCountdown;
    const uint32_t sounds = motion + uint32_t(offsetof(ObjectMotionRecord, sounds));
    // The motion record has two sound words and the sound goes to the first free one. With both in
    // use no new sound starts.
    if (m.sounds[0] == 0) {
      play_sound(ctx, base, 1, sounds, 2653);
    } else if (m.sounds[1] == 0) {
      play_sound(ctx, base, 1, sounds + 4, 2655);
    }
  }
  // The event depends on the object existing, not on its placing having worked.
  if (network_play(ctx, base)) {
    PlayerControlCallsUp().hand_fire_event_send.Call(ctx, base, f.start(), f.direction(), message_vector,
                                                     static_cast<int32_t>(player_index(ctx, base)));
  }
}

// (hand): the charged throw, whose fuse is what the charge left of 240 ticks.
TB_GUEST_SIGNED_FUNCTION(HandLaunchTimedObject, uint32_t hand) {
  const uint32_t block = hand_block(base, hand);
  const int32_t item = View<hands::HandBlock>(base, block).item;
  LaunchFrame f(ctx);
  // The second matrix gets its random content here and is handed to the placing call later. This
  // call must come before aimed_direction, which uses scratch again.
  slots::RandomVectorInRange.Call(ctx, base, f.scratch(), f.second());
  aimed_direction(ctx, base, f, hand);
  scaled_velocity(base, f, image(base, kHandThrowSpeed), true);
  // The order matters: the throw speed first, then the player's motion, then the grid, so that the
  // velocity placed here and the one in the event are the same rounded numbers.
  add_player_motion(ctx, base, f.velocity());
  grid_velocity(ctx, base, f.velocity());
  hand_rotation(ctx, base, block, f.orientation());
  slots::MatrixIdentity.Call(ctx, base, f.spare());
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, f.spare(), f.orientation());

  const uint32_t object = slots::SpawnObjectFromModel.Call(ctx, base, 196, static_cast<uint8_t>(item));
  if (object == 0) return;
  const uint32_t charge = static_cast<uint32_t>(CurrentPlayerRecord(base).charge_ticks.get());
  // A charge of 100 ticks leaves 140 on the timer. A charge of 300 gives -60, which the next line
  // turns into 0, so a throw held too long does not get a negative timer.
  const int16_t fuse = static_cast<int16_t>(240 - charge);
  View<ItemObjectRecord>(base, object).timer = static_cast<int16_t>(fuse < 0 ? 0 : static_cast<uint16_t>(fuse));
  claim_for_player(ctx, base, object);
  StorePoint3(base, f.start(), LoadPoint3(base, block + kHandPoint));
  // The bounce, friction and sound are set only for a placed object, because they go through its
  // linked motion record.
  if (placed(ctx, base, object, f.start(), f.orientation(), f.velocity(), f.second())) {
    thrown_motion(base, object, kConst36C0);
    View<ObjectMotionRecord>(base, View<ObjectRecord>(base, object).linked.get()).friction = image(base, kConst36BC);
    positioned_sound_4(ctx, base, object, 1849);
  }
  if (network_play(ctx, base)) {
    PlayerControlCallsUp().player_event_send_b.Call(ctx, base, f.start(), f.velocity(), player_index(ctx, base));
  }
}

// (hand): the held throw, tilted and spun about the hand's up axis at a
// random rate.
TB_GUEST_SIGNED_FUNCTION(HandLaunchSpinningObject, uint32_t hand) {
  const uint32_t block = hand_block(base, hand);
  LaunchFrame f(ctx);
  // What this leaves in the second matrix is replaced further down by the spin about one axis.
  slots::RandomVectorInRange.Call(ctx, base, f.scratch(), f.second());
  aimed_direction(ctx, base, f, hand);
  scaled_velocity(base, f, image(base, kSpinSpeed), true);
  add_player_motion(ctx, base, f.velocity());
  grid_velocity(ctx, base, f.velocity());
  hand_rotation(ctx, base, block, f.orientation());
  slots::MatrixRotationX.Call(ctx, base, image(base, kHalfTurn), f.spare());
  slots::MatrixRotationZ.Call(ctx, base, image(base, kThreeQuarterTurn), f.spare2());
  // The second argument receives the product: the two turns are first combined in spare, and the
  // result is then applied to the hand's rotation.
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, f.spare2(), f.spare());
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, f.spare(), f.orientation());

  const uint32_t first = slots::RandomInt.Call(ctx, base);
  const uint32_t second = slots::RandomInt.Call(ctx, base);
  // Bit 0 comes from the first draw and the rest from the second: draws of 3 and 5 give 10 + 1 =
  // 11.
  const uint32_t r = (second & 0x7FFFFFFFu) * 2u + (first & 1u);
  // The random part sits in the divisor, so a larger draw means a slower spin. With a full turn of
  // 360, a random part of 10 and an added constant of 20, the angle is 12. The added constant also
  // sets the fastest spin, reached when the draw is 0.
  const float angle =
      image(base, kFullTurnDegrees) / (static_cast<float>(r) * image(base, kConst36CC) + image(base, kConst36C8));
  // Row 1 of the rotation, read after the tilt has been applied; taken earlier, it would be the
  // axis of the untilted hand.
  const Point3 axis = LoadPoint3(base, f.orientation() + 16);
  slots::ObjectGeometryLeaf.Call(ctx, base, f.second(), angle, axis.x, axis.y, axis.z);

  const uint32_t object = slots::SpawnObjectFromModel.Call(ctx, base, 186, uint8_t{3});
  if (object == 0) return;
  claim_for_player(ctx, base, object);
  StorePoint3(base, f.start(), LoadPoint3(base, block + kHandPoint));
  if (placed(ctx, base, object, f.start(), f.orientation(), f.velocity(), f.second())) {
    thrown_motion(base, object, kConst368C);
    // Set only once the object is placed, next to the state bits already there.
    View<ObjectRecord>(base, object).state |= kSpinningBit;
  }
  // Runs for an object that was not placed too, as long as it was spawned.
  slots::ObjectSoundUpdate.Call(ctx, base, object);
  if (network_play(ctx, base)) {
    const uint32_t index = player_index(ctx, base);
    // All bits set stands for an object without a position record. Otherwise the next number of
    // this player's counter is stored in the record and sent in the event, so both sides hold the
    // same number for the object.
    uint32_t sequence = 0xFFFFFFFFu;
    const uint32_t position = View<ObjectRecord>(base, object).position.get();
    if (position != 0) {
      sequence = slots::SequenceCounterNext.Call(ctx, base, index, uint8_t{0});
      View<PositionRecord>(base, position).net_a = static_cast<int32_t>(sequence);
    }
    PlayerControlCallsUp().player_event_send_d.Call(ctx, base, f.start(), f.velocity(), index, sequence);
  }
}

namespace tb {
namespace {

struct ThrownModel {
  uint32_t model;
  uint16_t count;  // 0: 300 with one player, else 180
};

// Items 34, 47, 48 and 61 get a timer of 1, and an item not listed gets model 199 with 240. Item
// 29 has that same model, but its timer depends on the number of players.
ThrownModel thrown_model(int32_t item) {
  switch (item) {
    case 27: return {201, 0};
    case 28: return {200, 0};
    case 29: return {199, 0};
    case 33: return {226, 0};
    case 34: return {273, 1};
    case 47: return {245, 1};
    case 48: return {246, 1};
    case 61: return {248, 1};
    default: return {199, 240};
  }
}

// Throwing the carried object ends carrying: it leaves the inventory and
// its parent, and both hands change back to what they held before.
uint32_t release_carried(PPCContext& ctx, uint8_t* base) {
  // The object is looked up before the second walk takes the item out of the inventory, as its
  // address is still needed to detach it and to throw it. A result of 0 is allowed:
  // HandThrowObject then spawns a new object.
  const uint32_t carried = CallGuest(ctx, base, slots::InventoryWalkA, {static_cast<uint32_t>(kCarriedItem)});
  slots::InventoryWalkB.Call(ctx, base, static_cast<uint32_t>(kCarriedItem));
  if (carried != 0) slots::DetachPositionFromParent.Call(ctx, base, View<ObjectRecord>(base, carried).position.get());
  const uint32_t player = CurrentPlayerAddress(base);
  // Both hands are sent back, not just the throwing one. Each returns to its own previous item, so
  // the two may end up with different ones.
  for (uint32_t h = 0; h < hands::kHandCount; ++h) {
    hands::HandBlock& b = hands::Hand(base, player, h);
    b.queued_state = 5;
    b.target_item = b.previous_item.get();
    b.wait_flag = 0;
  }
  return carried;
}

}  // namespace
}  // namespace tb

// (hand): the held item's own object thrown with lift and tumble.
TB_GUEST_SIGNED_FUNCTION(HandThrowObject, uint32_t hand) {
  const uint32_t block = hand_block(base, hand);
  const int32_t item = View<hands::HandBlock>(base, block).item;
  LaunchFrame f(ctx);
  // The carried object has its own throw speed; the other items share the one used by the charged
  // throw.
  const float speed = image(base, item == kCarriedItem ? kConst37D8 : kHandThrowSpeed);
  slots::RandomVectorInRange.Call(ctx, base, f.scratch(), f.second());
  aimed_direction(ctx, base, f, hand);
  scaled_velocity(base, f, speed, true);
  add_player_motion(ctx, base, f.velocity());
  grid_velocity(ctx, base, f.velocity());
  StorePoint3(base, f.start(), LoadPoint3(base, block + kHandPoint));
  hand_rotation(ctx, base, block, f.orientation());
  slots::MatrixIdentity.Call(ctx, base, f.spare());
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, f.spare(), f.orientation());

  const ThrownModel kind = thrown_model(item);
  // By now the item number, the start point and the rotation have been read from the hand, so
  // releasing the carried object cannot change this throw.
  uint32_t object = item == kCarriedItem ? release_carried(ctx, base) : 0;
  if (object == 0) {
    object = slots::SpawnObjectFromModel.Call(ctx, base, static_cast<int32_t>(kind.model), static_cast<uint8_t>(item));
    if (object == 0) return;
  }
  uint16_t count = kind.count;
  // Zero marks a timer that depends on the game: item 27 gets 300 with one player and 180 with
  // more, while item 34 keeps its 1.
  if (count == 0) count = slots::CountPlayers.Call(ctx, base) == 1 ? 300 : 180;
  View<ItemObjectRecord>(base, object).timer = static_cast<int16_t>(count);
  claim_for_player(ctx, base, object);
  if (placed(ctx, base, object, f.start(), f.orientation(), f.velocity(), f.second())) {
    thrown_motion(base, object, kConst368C);
    positioned_sound_4(ctx, base, object, 2218);
  }
  if (network_play(ctx, base)) {
    // The number comes from another counter than the spinning throw's and goes into net_b. It
    // stays all ones, and the counter is not advanced, when the object has no position record.
    uint32_t id = 0xFFFFFFFFu;
    const uint32_t position = View<ObjectRecord>(base, object).position.get();
    if (position != 0) {
      id = slots::NetCounterTableNext.Call(ctx, base, player_index(ctx, base));
      View<PositionRecord>(base, position).net_b = static_cast<int32_t>(id);
    }
    PlayerControlCallsUp().player_event_send_c.Call(ctx, base, f.start(), f.velocity(), player_index(ctx, base),
                                                    static_cast<uint32_t>(item), id);
  }
}

// (hand): an object of model 203 sent from the flash point along the aim.
TB_GUEST_SIGNED_FUNCTION(HandLaunchObject, uint32_t hand) {
  const uint32_t block = hand_block(base, hand);
  LaunchFrame f(ctx);
  aimed_direction(ctx, base, f, hand);
  // No lift here, so before the player's motion is added the object leaves exactly along the aim.
  scaled_velocity(base, f, image(base, kConst37DC), false);
  add_player_motion(ctx, base, f.velocity());
  grid_velocity(ctx, base, f.velocity());
  StorePoint3(base, f.start(), LoadPoint3(base, block + kHandFlashPoint));
  hand_rotation(ctx, base, block, f.orientation());
  // The identity means that this launch passes no turn of its own in the second matrix, unlike the
  // throws, which pass a random or computed one.
  slots::MatrixIdentity.Call(ctx, base, f.second());

  const uint32_t object = slots::SpawnObjectFromModel.Call(ctx, base, 203, uint8_t{87});
  if (object == 0) return;
  View<ItemObjectRecord>(base, object).timer = 1200;
  claim_for_player(ctx, base, object);
  if (placed(ctx, base, object, f.start(), f.orientation(), f.velocity(), f.second())) {
    // Bounce, friction and countdown are set directly instead of through thrown_motion, so the
    // flag that a thrown object gets is not set here.
    auto& m = View<ObjectMotionRecord>(base, View<ObjectRecord>(base, object).linked.get());
    m.restitution = image(base, kConst36C0);
    m.friction = image(base, kConst36BC);
    m.countdown = kFlightCountdown;
  }
  // Reached even when placing failed, but not when the spawn did, since that returns above.
  if (network_play(ctx, base)) {
    PlayerControlCallsUp().player_event_send_a.Call(ctx, base, f.start(), f.velocity(), player_index(ctx, base));
  }
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_hand_fire_effect_step{tb::ActiveObjectsCallsUp().hand_fire_effect_step,
                                                      tb::slots::HandFireEffectStep};
}  // namespace
