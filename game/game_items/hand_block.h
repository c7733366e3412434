#pragma once
// The block of one hand of a player (two per player record) and the player
// record's hand-selection words: the held item, its state machine, rounds,
// poses, fire sounds and accumulator. Offsets are from the block's start;
// hand n's block lies at player +2336 + 936 n, so its first 8 bytes are the
// last 8 of the block before (for hand 0: two words of the player record).
#include "tb_pch.h"

namespace tb::hands {

inline constexpr uint32_t kHandBlocks = 2336;
inline constexpr uint32_t kHandBlockSize = 936;
inline constexpr uint32_t kHandCount = 2;

// Held-item states (0 idle); the queued ones are written into queued_state.
enum HeldState : int32_t {
  kIdle = 0,
  kUseRequested = 1,
  kFiring = 2,
  kRecoil = 3,
  kShortRecoil = 4,
  kPutAway = 5,
  kItemAway = 6,
  kAwaitItem = 7,
  kBringUp = 8,
  kReloadCheck = 9,
  kReloadLower = 10,
  kReloadLowered = 11,
  kReloadRaise = 12,
  kDryFire = 13,
  kQuickLower = 14,
  kQuickWait = 15,
  kQuickRaise = 16,
  kStrikeA1 = 17, kStrikeA2 = 18, kStrikeA3 = 19,
  kStrikeB1 = 20, kStrikeB2 = 21, kStrikeB3 = 22,
  kHeldThrowHold = 23, kHeldThrow = 24, kHeldThrowFollow = 25,
  kChargedThrow = 26, kChargedFollow = 27,
  kThrow = 28, kThrowFollow = 29,
  kSwingA1 = 30, kSwingA2 = 31, kSwingB1 = 32, kSwingB2 = 33,
  kUsed = 36,
};

struct HandBlock {
  be<uint32_t> lead[2];       // +0 not the hand's own
  be<int32_t> item;           // +8 held item code, 0 = empty
  be<int32_t> next_item;      // +12 pending change, negative = none
  be<int32_t> previous_item;  // +16 last code below 33 (not 1) that left
  int8_t shot;                // +20 1 on the update the hand fired, swung or threw (read sign-extended)
  uint8_t flash;              // +21 2, 1, 0 on the following updates
  uint8_t ready_to_throw;     // +22
  uint8_t reload_pose;        // +23 0 skips the lowering of states 10 and 14, and the hand's model is not drawn
  be<int32_t> fire;           // +24 fire input of this update
  be<int32_t> fire_previous;  // +28
  be<int32_t> rearmed;        // +32 1 once the trigger was let go since a use began
  be<int32_t> frames;         // +36 updates in the state
  be<int32_t> ticks;          // +40 ticks in the state
  be<int32_t> state;          // +44
  be<int32_t> queued_state;   // +48 taken over when idle (5, 9, 14)
  be<int32_t> rounds;         // +52 rounds loaded (items in hand for thrown ones)
  be<int32_t> use_count;      // +56 item 22: a use starts below 200
  be<int32_t> set_aside;      // +60 items 15 and 16 in both hands
  be<int32_t> short_recoil;   // +64 length of state 4
  be<int32_t> target_item;    // +68 the item a change puts in
  be<int32_t> wait_ticks;     // +72 waits of states 7 and 11
  be<int32_t> wait_flag;      // +76 non-zero: state 7 waits for wait_ticks
  be<int32_t> request_tag;    // +80
  be<float> recoil_start[4];   // +84 offset x, y, z, pitch
  be<float> recoil_target[4];  // +100
  be<float> recoil_pose[4];    // +116
  Matrix4x4 pose;              // +132 the hand matrix; its translation row m[3] is the lowered offset +180..+188
  be<int32_t> pose_active;     // +196 1 when an animation wrote the pose this update (the matrix-set word)
  be<float> sway_smoothed[9];  // +200 the smoothed sway: position x, y, z, then the look-at forward and up
  be<float> sway_accumulators[9];  // +236 their running sums
  be<float> sway_rings[3][4][3];   // +272 three rings of four random points
  be<int32_t> sway_ring_index;     // +416 the point written last (of 4)
  be<float> sway_t;            // +420 the sway spline's parameter
  uint8_t unknown424[4];
  be<float> sway_width;        // +428 its sign flips on every refill
  be<int32_t> sway_side;       // +432 cycles 2, -1, -2, 1
  be<float> turn_offset;       // +436
  be<float> look_offset;       // +440
  uint8_t unknown444[4];
  be<float> lateral;           // +448 the item's offsets beside, above and (bob) ahead of the hand
  be<float> height;            // +452
  be<float> bob;               // +456
  be<float> side_shift;        // +460 the side-shift ramp
  be<float> rest_x;            // +464 the aim reference point, x and z written by the hand drawing
  be<float> rest_y;            // +468
  be<float> rest_z;            // +472
  be<uint32_t> voice[2];       // +476, +480 sound handle words
  be<int32_t> sound_next;      // +484 earliest clock for the fire sound
  be<int32_t> sound_last;      // +488 clock the fire sound last started
  uint8_t tracer[44];          // +492 the first-person tracer record
  be<float> fire_accumulator;  // +536
  be<float> raise;             // +540
  be<float> cycle;             // +544
  be<int32_t> draw_notice;     // +548 set by a single shot and a dry fire (the hand motion's cycle flag)
  be<uint32_t> model_object;     // +552 the object shown in the hand (item 25), 0 = none
  be<uint32_t> object_launched;  // +556 non-zero: the object left the hand
  Matrix4x4 item_matrix;       // +560 the item in the view's space
  Matrix4x4 world_matrix;      // +624 the item in the world; its translation the hand's point +672
  Matrix4x4 previous_world;    // +688 last frame's; its translation +736
  be<float> muzzle[3];         // +752 the first-person muzzle point
  be<float> muzzle_depth;      // +764 the flash's depth in the view
  uint8_t model_record[32];    // +768 the held item's model record
  be<uint32_t> node_states[32];  // +800 the model's node state words
  be<int32_t> burst;           // +928 rounds fired in this use
  uint8_t unknown932[4];
};
static_assert(sizeof(HandBlock) == kHandBlockSize);
static_assert(offsetof(HandBlock, shot) == 20 && offsetof(HandBlock, state) == 44);
static_assert(offsetof(HandBlock, target_item) == 68 && offsetof(HandBlock, recoil_start) == 84);
static_assert(offsetof(HandBlock, pose) == 132 && offsetof(HandBlock, pose_active) == 196);
static_assert(offsetof(HandBlock, rest_x) == 464 && offsetof(HandBlock, voice) == 476);
static_assert(offsetof(HandBlock, fire_accumulator) == 536 && offsetof(HandBlock, draw_notice) == 548);
static_assert(offsetof(HandBlock, model_object) == 552 && offsetof(HandBlock, burst) == 928);
static_assert(offsetof(HandBlock, tracer) == 492 && offsetof(HandBlock, muzzle) == 752);
static_assert(offsetof(HandBlock, bob) == 456 && offsetof(HandBlock, raise) == 540 && offsetof(HandBlock, cycle) == 544);
static_assert(offsetof(HandBlock, object_launched) == 556);
static_assert(offsetof(HandBlock, sway_t) == 420 && offsetof(HandBlock, look_offset) == 440);
static_assert(offsetof(HandBlock, sway_accumulators) == 236 && offsetof(HandBlock, sway_rings) == 272 &&
              offsetof(HandBlock, sway_ring_index) == 416 && offsetof(HandBlock, lateral) == 448);
static_assert(offsetof(HandBlock, world_matrix) == 624 && offsetof(HandBlock, previous_world) == 688 &&
              offsetof(HandBlock, model_record) == 768 && offsetof(HandBlock, node_states) == 800);

// Player record words of the trigger and the hand selection (+4224).
inline constexpr uint32_t kHandSelection = 4224;
struct HandSelection {
  be<int32_t> trigger_released;  // +4224 a release edge until the state machine takes it
  be<int32_t> trigger;           // +4228
  be<int32_t> trigger_previous;  // +4232
  be<int32_t> hold_ticks;        // +4236 0 while released
  be<int32_t> selected_hand;     // +4240 the hand that fires alone
  uint8_t light_colour[4];       // +4244
  be<int32_t> colour_snap;       // +4248 non-zero: take the next colour at once
};
static_assert(sizeof(HandSelection) == 28);

// Further player record words of the held-item code.
inline constexpr uint32_t kPlayerChargeTicks = 4372;     // item 26's charge
inline constexpr uint32_t kPlayerAmmo = 4580;            // 30 pools of s32
inline constexpr uint32_t kPlayerOwnItem = 8376;         // the item code 1 stands for
inline constexpr uint32_t kPlayerHandModelState = 2312;  // + 4 hand
inline constexpr uint32_t kPlayerHandLoadedItem = 2320;  // + 4 hand
inline constexpr uint32_t kPlayerHandRequest = 8388;     // + 4 hand

inline uint32_t HandBlockAddress(uint32_t player, uint32_t hand) {
  return player + kHandBlocks + kHandBlockSize * hand;
}
inline HandBlock& Hand(uint8_t* base, uint32_t player, uint32_t hand) {
  return View<HandBlock>(base, HandBlockAddress(player, hand));
}
inline HandSelection& Selection(uint8_t* base, uint32_t player) {
  return View<HandSelection>(base, player + kHandSelection);
}
inline uint32_t AmmoPoolAddress(uint32_t player, int32_t type) {
  return player + kPlayerAmmo + 4 * static_cast<uint32_t>(type);
}

// The item an update works with: the pending one, else the held one.
inline int32_t LocalItem(const HandBlock& hand) {
  const int32_t next = hand.next_item;
  return next >= 0 ? next : int32_t(hand.item);
}

}  // namespace tb::hands
