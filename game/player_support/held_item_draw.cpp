// The held item of each hand drawn into the player's view: placed on its
// sway path before the camera, smoothed, offset per item, shaken when it
// fires and turned to follow the aim; then its model's part matrices, muzzle
// flash and node states for the frame, and the firing visuals of the item.
#include <cmath>

#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "player_support/port_hooks.h"
#include "game_items/hand_block.h"
#include "game_items/items.h"
#include "players/option_bits.h"
#include "game_pools/pools.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "player_control/hand_effects.h"
#include "players/hand_items.h"
#include "player_support/player_support.h"
#include "player_support/held_item_draw.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"
#include "character_models/animated_model.h"
#include "player_control/held_item_model.h"
#include "player_control/hand_effect_pieces.h"
#include "player_control/hand_launch.h"
#include "player_support/upper_calls.h"

using namespace tb;
namespace tb {
namespace {

// Hand block fields whose addresses the drawing hands to other routines.
using hands::HandBlock;
// Places a hand's item in view space and builds its model's matrices for the frame. HeldItemDraw
// sets up guest stack space and a HeldItemDrawer, whose Run moves through the steps in a fixed
// order. The first steps build the position P, Orientation builds the rotation M, and ItemMatrices
// joins them into R. ModelSetup hangs the parts and the flash on R if the model is visible. Firing
// comes last and launches effects whether or not the model was drawn, reading the shot and flash
// flags left by the held-item update.
constexpr uint32_t kHeld = offsetof(HandBlock, item), kFlashShown = offsetof(HandBlock, flash);
constexpr uint32_t kPose = offsetof(HandBlock, pose);
constexpr uint32_t kRings = offsetof(HandBlock, sway_rings);
constexpr uint32_t kItemMatrix = offsetof(HandBlock, item_matrix);
constexpr uint32_t kWorldMatrix = offsetof(HandBlock, world_matrix), kPreviousWorld = offsetof(HandBlock, previous_world);
constexpr uint32_t kFlashPoint = offsetof(HandBlock, muzzle), kModelRecord = offsetof(HandBlock, model_record);
constexpr uint32_t kNodeStates = offsetof(HandBlock, node_states);
// The room the hand has for node states, in words; ModelSetup turns to the pool when a model needs
// more.
constexpr uint32_t kNodeStateWords = sizeof(HandBlock::node_states) / 4;
// The muzzle is written as three floats by address, and this pins the depth word right behind
// them.
static_assert(kFlashPoint + 12 == offsetof(HandBlock, muzzle_depth));

// Item flags.
constexpr uint32_t kFlagFlashRoll = 0x1, kFlagHideEmpty = 0x2, kFlagShake = 0x20, kFlagShakeSideways = 0x40;
constexpr uint32_t kFlagMirror = 0x400, kFlagShown = 0x800, kFlagNeverShown = 0x2000;

constexpr uint32_t kModelB = 0x82ED654C;

constexpr uint32_t kSideShiftRate = 0x82003848;
constexpr uint32_t kSideShiftMin1 = kConst37B8;

float frame_step_float(const uint8_t* base) { return LoadF32(base, kFrameStepFloat); }
float k(const uint8_t* base, uint32_t address) { return ImageFloat(base, address); }

// Joins two draws into one 32-bit number before scaling: 3 and 4 give 1 + 8 = 9. The doubling
// wraps, which drops the second draw's top bit. Separate statements fix the order of the draws.
float random01(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = slots::RandomInt.Call(ctx, base);
  const uint32_t second = slots::RandomInt.Call(ctx, base);
  return float((first & 1u) + 2u * second) * k(base, kConst36CC);
}

// A next_item of 0 or more is drawn in place of the held one; a negative value means there is
// none.
int32_t drawn_code(const HandBlock& block) {
  const int32_t over = block.next_item;
  return over >= 0 ? over : int32_t(block.item);
}

// Returns 0 when the model has no table or the index is past its count. A table entry can itself
// be 0, so callers test the result before they use the node.
uint32_t node_of(const uint8_t* base, uint32_t header, uint32_t n) {
  const auto& h = View<ModelHeader>(base, header);
  const uint32_t table = h.special_nodes;
  if (table == 0 || n >= uint16_t(h.optional_parts)) return 0;
  return Load32(base, table + 4 * n);
}
uint32_t node_data(const uint8_t* base, uint32_t node) { return View<ModelNode>(base, node).data; }

void store3(uint8_t* base, uint32_t at, const float v[3]) {
  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, at + 4 * i, v[i]);
}

// One call's stack values: P, M, R and the work matrices.
struct DrawFrame {
  uint32_t p, m, r, f, t, u, v, w;
};

// The item code and its flags are read once, when the object is built, and serve for the whole
// draw. The initializers depend on earlier members, such as the code on the block, so the order in
// which the members are declared must be kept.
class HeldItemDrawer {
 public:
  HeldItemDrawer(PPCContext& ctx, uint8_t* base, uint32_t hand, const DrawFrame& frame)
      : ctx_(ctx), base_(base), hand_(hand), fr_(frame),
        player_at_(CurrentPlayerAddress(base)),
        block_at_(HandItemsAddress(base, hand)),
        player_(View<PlayerRecord>(base, player_at_)),
        block_(View<HandBlock>(base, block_at_)),
        other_(View<HandBlock>(base, HandItemsAddress(base, hand ^ 1u))),
        code_(drawn_code(block_)),
        info_(items::ItemInfoAddress(base, code_)),
        flags_(View<items::ItemPropertyRecord>(base, info_).flags) {}

  void Run();

 private:
  float info_f(uint32_t offset) const { return LoadF32(base_, info_ + offset); }
  float pf(uint32_t i) const { return LoadF32(base_, fr_.p + 4 * i); }
  void pf(uint32_t i, float v) const { StoreF32(base_, fr_.p + 4 * i, v); }
  // The product replaces M, so the order of these calls decides how the rotations combine.
  void multiply_into_m(uint32_t x) { slots::MatrixMultiplyInPlace.Call(ctx_, base_, x, fr_.m); }

  void SideShift();
  void Smooth();
  void Position();
  void Shake();
  void ScreenFollow();
  void Orientation();
  void ItemMatrices();
  bool ModelVisible();
  void ModelSetup();
  void Sprite(uint32_t node, float s, uint32_t out);
  template <typename Signature>
  void StoreSlot(int32_t slot, const SignedGuestSlot<Signature>& multiply, uint32_t local);
  void SetState(uint32_t node, uint32_t value);
  void Firing();

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t hand_;
  DrawFrame fr_;
  uint32_t player_at_, block_at_;
  PlayerRecord& player_;
  HandBlock& block_;
  HandBlock& other_;
  int32_t code_;
  uint32_t info_;
  uint32_t flags_;
  uint32_t header_ = 0, mats_ = 0, parts_ = 0;
};

// Slides the hands apart when the other hand shows an item and back to 0 when it does not. Hand 0
// moves up to at most 2 and hand 1 moves down to its own minimum. Each update moves by the frame
// step times a rate and then clamps, so 1.8 plus a step of 0.5 ends at 2.
void HeldItemDrawer::SideShift() {
  const int32_t other_code = drawn_code(other_);
  const bool other_shown = (items::ItemProperties(base_, other_code).flags & kFlagShown) != 0;
  const float step = frame_step_float(base_) * k(base_, kSideShiftRate);
  const float zero = k(base_, kConstA80);
  float v = block_.side_shift;
  if (hand_ == 0) {
    if (other_shown) {
      v = v + step;
      block_.side_shift = v;
      if (v > k(base_, kImageTwo)) block_.side_shift = k(base_, kImageTwo);
    } else {
      v = v - step;
      block_.side_shift = v;
      if (v < zero) block_.side_shift = zero;
    }
  } else if (!other_shown) {
    v = v + step;
    block_.side_shift = v;
    if (v > zero) block_.side_shift = zero;
  } else {
    v = v - step;
    block_.side_shift = v;
    if (v < k(base_, kSideShiftMin1)) block_.side_shift = k(base_, kSideShiftMin1);
  }
}

void HeldItemDrawer::Smooth() {
  // Each ring holds four points of 12 bytes. The curve runs between points i and i + 1 and also
  // needs the neighbours on both sides. The mask wraps them: index 0 uses points 3, 0, 1 and 2.
  const uint32_t i = static_cast<uint32_t>(block_.sway_ring_index.get()) & 3u;
  const float t = block_.sway_t;
  float targets[9];
  for (uint32_t ring = 0; ring < 3; ++ring) {
    const uint32_t at = block_at_ + kRings + 48 * ring;
    const uint32_t out = fr_.v + 12 * ring;
    slots::Vec3CatmullRom.Call(ctx_, base_, at + 12 * ((i + 3) & 3u), at + 12 * i, at + 12 * ((i + 1) & 3u),
                               at + 12 * ((i + 2) & 3u), t, out);
    for (uint32_t c = 0; c < 3; ++c) targets[3 * ring + c] = LoadF32(base_, out + 4 * c);
  }
  const float amplitude = player_.sway_amplitude;
  // The amplitude scales the position ring alone. The turn, look and side offsets are added
  // afterwards so that a small sway does not shrink them.
  for (uint32_t c = 0; c < 3; ++c) targets[c] = targets[c] * amplitude;
  targets[0] = targets[0] + block_.turn_offset;
  targets[1] = targets[1] + block_.look_offset;
  targets[0] = targets[0] + block_.side_shift;
  const int32_t ticks = int32_t(Load32(base_, kFrameStep));
  const float keep = k(base_, kConst37C8);
  // A leaky sum, stepped once per tick. Fed a constant target it settles at target / (1 - keep),
  // ten times the target for a keep of 0.9, which is why the sums are scaled down after the loop.
  // The sums stay unscaled in the block for the next draw.
  for (int32_t n = 0; n < ticks; ++n) {
    for (uint32_t c = 0; c < 9; ++c)
      block_.sway_accumulators[c] = std::fmaf(block_.sway_accumulators[c], keep, targets[c]);
  }
  const float scale = k(base_, kSmoothScale);
  for (uint32_t c = 0; c < 9; ++c) block_.sway_smoothed[c] = block_.sway_accumulators[c] * scale;
}

void HeldItemDrawer::Position() {
  const float prop = slots::HandSideOffset.Call(ctx_, base_, hand_);
  const float lateral = block_.lateral;
  const float ax = block_.sway_smoothed[0], ay = block_.sway_smoothed[1], az = block_.sway_smoothed[2];
  // The lateral offset is added for hand 0 and subtracted for hand 1, so one value moves the two
  // hands in opposite directions.
  pf(0, hand_ == 0 ? (lateral + prop) + ax : (prop + ax) - lateral);
  pf(1, (info_f(8) + block_.height) + ay);
  pf(2, (info_f(12) + block_.bob) + az);

  // Head height lowers y and z by amounts that depend on the item: items 23, 25 and 30 share one
  // pair of factors, 31 has its own and the rest use the default pair.
  const float e = player_.head_height;
  uint32_t ky = 0x82003724, kz = 0x8200383C;
  if (code_ == 23 || code_ == 25 || code_ == 30) {
    ky = 0x82000F40;
    kz = 0x82003838;
  } else if (code_ == 31) {
    ky = 0x82003844;
    kz = 0x82003840;
  }
  pf(1, std::fmaf(-e, k(base_, ky), pf(1)));
  pf(2, std::fmaf(-e, k(base_, kz), pf(2)));
  // Item 25 sits lower when either option reads 1 or 2. The second option is asked for just when
  // the first has not decided it.
  if (code_ == 25) {
    const int32_t a = int32_t(slots::GetPrimaryOption11.Call(ctx_, base_));
    bool lower = a == 1 || a == 2;
    if (!lower) {
      const int32_t b = int32_t(slots::GetPrimaryOption13.Call(ctx_, base_));
      lower = b == 2 || b == 1;
    }
    if (lower) pf(1, pf(1) - k(base_, 0x82000F44));
  }
}

// Each axis draws its own random offset, and x joins in just with the sideways flag. The jitter
// goes into P, which Position rebuilds on the next draw, so it does not build up.
void HeldItemDrawer::Shake() {
  if (block_.shot == 0 || (flags_ & kFlagShake) == 0) return;
  auto d = [&] { return std::fmaf(random01(ctx_, base_), k(base_, 0x82003268), -k(base_, 0x820036C0)); };
  if ((flags_ & kFlagShakeSideways) != 0) pf(0, pf(0) - d());
  pf(1, pf(1) - d());
  pf(2, pf(2) - d());
}

void HeldItemDrawer::ScreenFollow() {
  const float h = k(base_, kImageHalf);
  const float left = static_cast<float>(slots::CurrentPlayerFloat4432.Call(ctx_, base_));
  const float width = static_cast<float>(slots::CurrentPlayerFloat4424.Call(ctx_, base_));
  // The distance from the pane's centre, divided by half its width, gives -1..1 inside the pane.
  // On a pane 640 wide, a point 480 from the left gives 160 / 320 = 0.5, and x moves by half of
  // the item's +24 value.
  const float dx = std::fmaf(-width, h, player_.item_screen_point[0] - left);
  pf(0, pf(0) + info_f(24) * dx / (width * h));
  const float top = static_cast<float>(slots::CurrentPlayerFloat4436.Call(ctx_, base_));
  const float dy = player_.item_screen_point[1] - top;
  const float height = static_cast<float>(slots::CurrentPlayerFloat4428.Call(ctx_, base_));
  const float mid = height * h;
  // The vertical follow has separate strengths above and below the middle. The result is
  // subtracted, so a point with a larger screen y takes the item down.
  const float factor = dy > mid ? info_f(20) : info_f(16);
  pf(1, pf(1) - factor * (dy - mid) / mid);
}

void HeldItemDrawer::Orientation() {
  slots::ApplyHandPosePreset.Call(ctx_, base_);
  slots::MatrixIdentity.Call(ctx_, base_, fr_.m);

  const uint32_t* angles = nullptr;
  static constexpr uint32_t kAngles30[3] = {0x82003818, 0x82003814, 0x82003810};
  static constexpr uint32_t kAngles31[3] = {0x82003834, 0x82003830, 0x8200382C};
  static constexpr uint32_t kAnglesOwn[3] = {0x82003828, 0x82003824, 0x82003820};
  // The same own item value of 17 selects the other swing tables in the strike states, so the
  // resting angle and the animation change together.
  const bool own = code_ == items::kItemOwnCode && player_.own_item == 17;
  if (code_ == 30 || code_ == 23) angles = kAngles30;
  if (code_ == 31) angles = kAngles31;
  if (own) angles = kAnglesOwn;
  // The angles are copied to V first because the matrix routine takes the address of three
  // consecutive floats.
  if (angles != nullptr) {
    for (uint32_t i = 0; i < 3; ++i) StoreF32(base_, fr_.v + 4 * i, k(base_, angles[i]));
    slots::MatrixFromEulerAngles.Call(ctx_, base_, fr_.v, fr_.t);
    multiply_into_m(fr_.t);
  }
  if (own) {
    pf(0, pf(0) - k(base_, 0x82003734));
    pf(1, pf(1) + k(base_, 0x8200381C));
    pf(2, pf(2) + k(base_, 0x82000BF4));
  }

  // Without an active pose the recoil pose is cleared, so the next recoil starts from rest. With
  // one, its translation is added to P and its matrix goes into M. The translation has to go
  // through P, because ItemMatrices sets R's translation from P afterwards.
  if (block_.pose_active == 0) {
    for (uint32_t i = 0; i < 4; ++i) block_.recoil_pose[i] = ImageFloat(base_, kConstA80);
  } else {
    for (uint32_t i = 0; i < 3; ++i) pf(i, pf(i) + block_.pose.m[3][i]);
    multiply_into_m(block_at_ + kPose);
  }

  const float zero = k(base_, kConstA80);
  // Rings 1 and 2 of the sway supply the two vectors after the zero origin, so the sway tilts the
  // item as well as moving it.
  CallWithFloats(ctx_, base_, slots::MatrixLookAtAlt, {fr_.t},
                 {zero, zero, zero, block_.sway_smoothed[3], block_.sway_smoothed[4], block_.sway_smoothed[5],
                  block_.sway_smoothed[6], block_.sway_smoothed[7], block_.sway_smoothed[8]});
  multiply_into_m(fr_.t);

  // Turns the item along the line from its rest point to P. This must follow the last change to P,
  // or the item would be turned for a position it is not drawn at.
  CallWithFloats(ctx_, base_, slots::MatrixOrientAlongWithRollScaled, {fr_.t},
                 {zero, pf(0) - block_.rest_x, pf(1) - block_.rest_y, pf(2) - block_.rest_z});
  multiply_into_m(fr_.t);
}

void HeldItemDrawer::ItemMatrices() {
  slots::MatrixCopy.Call(ctx_, base_, fr_.m, fr_.r);
  slots::MatrixSetTranslation.Call(ctx_, base_, fr_.p, fr_.r);
  // The item matrix is saved here, before ModelSetup mirrors and scales R, so the block keeps the
  // plain placement.
  slots::MatrixCopy.Call(ctx_, base_, fr_.r, block_at_ + kItemMatrix);
  // The old world matrix must be copied out before the multiply below overwrites it.
  slots::MatrixCopy.Call(ctx_, base_, block_at_ + kWorldMatrix, block_at_ + kPreviousWorld);
  const uint32_t view = slots::CurrentPlayerWord4492.Call(ctx_, base_);
  slots::MatrixMultiply.Call(ctx_, base_, view, block_at_ + kItemMatrix, block_at_ + kWorldMatrix);
}

// Decides whether the model is set up this frame and records the answer in reload_pose. States 6
// and 7, a model that is not ready, an item without a model and a hand with nothing loaded all
// hide it.
bool HeldItemDrawer::ModelVisible() {
  // The own item code stands for whatever the player's own_item names, so the model is looked up
  // under that code.
  const int32_t model_code = code_ == items::kItemOwnCode ? player_.own_item : code_;
  const int32_t state = block_.state;
  bool shown = true;
  if (items::ItemEntry(base_, model_code).model == 0) {
    shown = false;
  } else if ((flags_ & kFlagShown) == 0 || (flags_ & kFlagNeverShown) != 0) {
    shown = false;
  } else if (state == 6 || state == 7) {
    shown = false;
  } else if (slots::HandModelReady.Call(ctx_, base_, hand_) == 0) {
    shown = false;
  } else if (player_.hand_loaded_item[hand_] == 0) {
    shown = false;
  }
  // Kept apart from the chain above because it depends on the rounds: an item with the hide-empty
  // flag disappears at 0 and comes back when loaded.
  if (block_.rounds <= 0 && (flags_ & kFlagHideEmpty) != 0) shown = false;
  block_.reload_pose = shown ? 1 : 0;  // the reload states lower only a shown model
  return shown;
}

// A part matrix is stored only into a slot the model has.
template <typename Signature>
void HeldItemDrawer::StoreSlot(int32_t slot, const SignedGuestSlot<Signature>& multiply, uint32_t local) {
  if (slot < 0 || uint32_t(slot) >= parts_) return;
  multiply.Call(ctx_, base_, fr_.r, local, mats_ + 64 * uint32_t(slot));
}

// A state address of 0 means there is no word to write, and the call then does nothing.
void HeldItemDrawer::SetState(uint32_t node, uint32_t value) {
  const uint32_t state = slots::ModelNodeState.Call(ctx_, base_, block_at_ + kModelRecord, node);
  if (state != 0) Store32(base_, state, value);
}

// A camera-facing sprite of the flash at the node's offset under F.
void HeldItemDrawer::Sprite(uint32_t node, float s, uint32_t out) {
  const uint32_t d = node_data(base_, node);
  const auto& offset = View<Vec3>(base_, d);
  const float x = offset.x, y = offset.y, z = offset.z;
  // Takes the node's offset through F by hand, with rows 0 to 2 for the axes and row 3 for the
  // translation. The result q is the sprite's place in view space.
  float q[3];
  for (uint32_t c = 0; c < 3; ++c) {
    float v = x * LoadF32(base_, fr_.f + 4 * c);
    v = std::fmaf(y, LoadF32(base_, fr_.f + 16 + 4 * c), v);
    v = std::fmaf(z, LoadF32(base_, fr_.f + 32 + 4 * c), v);
    q[c] = v + LoadF32(base_, fr_.f + 48 + 4 * c);
  }
  const float roll = random01(ctx_, base_) * k(base_, 0x820019BC);
  // Aiming along -q turns the sprite back toward the origin, where the camera is. The random roll
  // gives each drawn flash a new angle.
  CallWithFloats(ctx_, base_, slots::MatrixOrientAlongWithRollScaled, {fr_.t}, {roll, -q[0], -q[1], -q[2]});
  slots::MatrixScale3x3.Call(ctx_, base_, s * k(base_, 0x82003760), fr_.t);
  const float zero = k(base_, kConstA80);
  // Uses the same direction from the rest point to P as Orientation did, since the sprite is
  // multiplied by M again below.
  slots::MatrixLookAlongWithRoll.Call(ctx_, base_, fr_.u, zero, pf(0) - block_.rest_x, pf(1) - block_.rest_y,
                                      pf(2) - block_.rest_z);
  slots::MatrixMultiplyAlt.Call(ctx_, base_, fr_.u, fr_.t, fr_.w);
  slots::MatrixScaleColumn2.Call(ctx_, base_, info_f(0), fr_.w);
  slots::MatrixMultiplyAlt.Call(ctx_, base_, fr_.m, fr_.w, fr_.t);
  store3(base_, fr_.v, q);
  // The position is set after the products, which would otherwise have moved it.
  slots::MatrixSetTranslation.Call(ctx_, base_, fr_.v, fr_.t);
  slots::MatrixCopy.Call(ctx_, base_, fr_.t, out);
}

void HeldItemDrawer::ModelSetup() {
  header_ = items::ModelSlots(base_, player_at_).model_record[hand_];
  // No model record for the hand ends the setup before anything is allocated or the muzzle is
  // updated.
  if (header_ == 0) return;
  const uint32_t record = block_at_ + kModelRecord;
  auto& model = View<ModelRecord>(base_, record);
  const auto& header = View<ModelHeader>(base_, header_);
  parts_ = header.part_matrix_count;
  // One matrix of 64 bytes per part. All start as identity, so a part that no step below fills
  // still holds a valid matrix.
  mats_ = slots::CurrentPoolAlloc.Call(ctx_, base_, parts_ * 64);
  for (uint32_t i = 0; i < parts_; ++i) slots::MatrixIdentity.Call(ctx_, base_, mats_ + 64u * i);

  slots::ModelPrepareStates.Call(ctx_, base_, header_);
  const uint32_t words = uint16_t(header.state_words);
  uint32_t states = block_at_ + kNodeStates;
  if (words > kNodeStateWords) {
    // The hand keeps 32 state words; a larger model takes its states for this
    // frame from the pool, as it does its part matrices.
    rex::GetLogger("player")->warn("Held item model 0x{:08X} needs {} node state words; the hand holds {}", header_,
                                   words, kNodeStateWords);
    states = slots::CurrentPoolAlloc.Call(ctx_, base_, words * 4);
  }
  slots::ModelRecordInit.Call(ctx_, base_, record, header_, states);
  PlayerSupportCallsUp().hand_model_node_step.Call(ctx_, base_, record, 1u);

  const uint32_t count = uint16_t(header.optional_parts);
  // ready_to_throw is 0 from a throw's release to the end of its follow-through, so these two
  // nodes change when the item leaves the hand. It comes after the record is set up because
  // SetState looks the word up through the record.
  if (count >= 16) {
    const uint32_t selector = block_.ready_to_throw;
    for (uint32_t n : {14u, 15u}) {
      if (const uint32_t node = node_of(base_, header_, n)) SetState(node, selector);
    }
  }
  const uint32_t node1 = node_of(base_, header_, 1);
  // The address of node 1's state word, found through the 16-bit index at +4 of the node's data; 0
  // means the model has no such node. The flash code below turns this word off and, for a flash,
  // on again.
  const uint32_t s1 = node1 != 0 ? model.states + 4 * Load16(base_, node_data(base_, node1) + 4) : 0;
  const uint32_t node3 = node_of(base_, header_, 3);
  const uint32_t d3 = node3 != 0 ? node_data(base_, node3) : 0;
  model.part_matrices = mats_;

  // Only hand 1 is mirrored, by scaling the first row of R. Parts multiplied by R afterwards
  // inherit both this and the scale on the next step.
  if ((flags_ & kFlagMirror) != 0 && hand_ == 1)
    slots::MatrixScaleRow0.Call(ctx_, base_, k(base_, 0x820019B4), fr_.r);
  slots::MatrixScale3x3.Call(ctx_, base_, k(base_, 0x82003760), fr_.r);
  if (parts_ > 0) slots::MatrixCopy.Call(ctx_, base_, fr_.r, mats_);

  const uint32_t model_word = header.joints;
  const int32_t state = block_.state, ticks = block_.ticks, loaded = block_.rounds;
  if (model_word == kSplitPartsModel) {
    if (const uint32_t node4 = node_of(base_, header_, 4)) {
      float angle = k(base_, kConstA80);
      // For item 18 the angle follows the rounds as well as the wind-up. With 4 loaded and 3 ticks
      // gone the factor is 3 + 6 * (5 - 4) = 9; outside state 1 it is 6 - 4 = 2, with a constant
      // of its own. Other items turn during the first 6 ticks and then return to the starting
      // angle.
      if (code_ == 18 && state == 1) {
        angle = float(ticks + 6 * (5 - loaded)) * k(base_, 0x82003698);
      } else if (code_ == 18) {
        angle = float(6 - loaded) * k(base_, 0x820037EC);
      } else if (state == 1 && ticks < 6) {
        angle = float(ticks) * k(base_, 0x82003698);
      }
      slots::MatrixRotationZ.Call(ctx_, base_, angle, fr_.t);
      slots::MatrixSetTranslation.Call(ctx_, base_, node_data(base_, node4), fr_.t);
      StoreSlot(3, slots::MatrixMultiplyAlt, fr_.t);
    }
    if (const uint32_t node5 = node_of(base_, header_, 5)) {
      if (state == 1) {
        // The part rocks out and back in 6 ticks: the factor runs 0, 1, 2, 3, 2, 1 and is 0 again
        // at tick 6, when items 18 and 24 leave state 1.
        const int32_t kk = ticks < 3 ? ticks : 6 - ticks;
        slots::MatrixRotationX.Call(ctx_, base_, float(kk) * k(base_, 0x820037E8), fr_.t);
        slots::MatrixSetTranslation.Call(ctx_, base_, node_data(base_, node5), fr_.t);
      } else {
        slots::MatrixTranslation.Call(ctx_, base_, node_data(base_, node5), fr_.t);
      }
      StoreSlot(4, slots::MatrixMultiplyAlt, fr_.t);
    }
  }

  // Flash. A model without a flash node puts its sprites under the root.
  if (s1 != 0) Store32(base_, s1, 0);
  float s = k(base_, kConstAD8);
  const uint32_t flash_point = block_at_ + kFlashPoint;
  // Without a flash node the muzzle falls back to the item's own origin. The depth is the negated
  // view-space z.
  if (d3 == 0) {
    for (uint32_t i = 0; i < 3; ++i) block_.muzzle[i] = block_.world_matrix.m[3][i];
    block_.muzzle_depth = -block_.item_matrix.m[3][2];
    slots::MatrixCopy.Call(ctx_, base_, fr_.r, fr_.f);
  } else {
    s = std::fmaf(random01(ctx_, base_), k(base_, 0x82003264), k(base_, kConstAD8));
    if ((flags_ & kFlagFlashRoll) != 0) {
      slots::MatrixRotationZ.Call(ctx_, base_, random01(ctx_, base_) * k(base_, 0x820019BC), fr_.t);
      slots::MatrixSetTranslation.Call(ctx_, base_, d3, fr_.t);
    } else {
      slots::MatrixTranslation.Call(ctx_, base_, d3, fr_.t);
    }
    slots::MatrixScale3x3.Call(ctx_, base_, s, fr_.t);
    slots::MatrixScaleRow2Full.Call(ctx_, base_, info_f(0), fr_.t);
    slots::MatrixMultiplyAlt.Call(ctx_, base_, fr_.r, fr_.t, fr_.f);
    if (parts_ > 1) slots::MatrixCopy.Call(ctx_, base_, fr_.f, mats_ + 64u);
    // The point is copied out of F in view space and then transformed in place to world space. The
    // depth below is taken from F itself, which the transform does not touch. All this runs
    // without a flash too, so the muzzle stays current.
    for (uint32_t i = 0; i < 3; ++i) StoreF32(base_, flash_point + 4 * i, LoadF32(base_, fr_.f + 48 + 4 * i));
    const uint32_t view = slots::CurrentPlayerWord4492.Call(ctx_, base_);
    slots::MatrixTransformPoint.Call(ctx_, base_, view, flash_point);
    block_.muzzle_depth = -View<Matrix4x4>(base_, fr_.f).m[3][2];
  }
  if (block_.flash != 0) {
    if (s1 != 0) Store32(base_, s1, 1);
    // Node 2 writes part matrix 2 at byte 128 and node 4 writes matrix 3 at byte 192. The part
    // counts are tested first so that a small model is not written past its end.
    if (const uint32_t node2 = node_of(base_, header_, 2); node2 != 0 && parts_ > 2) Sprite(node2, s, mats_ + 128);
    if (model_word == kModelB) {
      if (const uint32_t node4 = node_of(base_, header_, 4); node4 != 0 && parts_ > 3) Sprite(node4, s, mats_ + 192);
    }
  }

  if (const uint32_t node6 = node_of(base_, header_, 6)) {
    const int32_t slot = int32_t(static_cast<uint32_t>(slots::ModelFindPartNumber.Call(ctx_, base_, node6, 0u)));
    // Steps the raise before block_.raise is read below, so the part shows this frame's value.
    slots::StepHandRaise.Call(ctx_, base_, hand_, static_cast<uint32_t>(block_.fire.get()));
    const uint32_t node28 = count >= 29 ? node_of(base_, header_, 28) : 0;
    const float ramp = block_.raise;
    // Node 28 holds two points, and their difference is the axis the part turns about. Without
    // that node the raise value is passed on as the angle of a turn about y.
    if (node28 != 0) {
      const int32_t held = block_.item;
      const float bound = k(base_, held == 30 || held == 23 ? 0x82003694 : 0x82003698);
      const float angle = k(base_, 0x820037E4) * ((ramp + k(base_, 0x820019BC)) - bound);
      const Vec3* ends = &View<Vec3>(base_, node_data(base_, node28));
      slots::ObjectGeometryLeaf.Call(ctx_, base_, fr_.t, angle, ends[0].x - ends[1].x, ends[0].y - ends[1].y,
                                     ends[0].z - ends[1].z);
      slots::MatrixSetTranslation.Call(ctx_, base_, node_data(base_, node6), fr_.t);
    } else {
      slots::MatrixRotationYTranslation.Call(ctx_, base_, node_data(base_, node6), ramp, fr_.t);
    }
    StoreSlot(slot, slots::MatrixMultiply, fr_.t);
  }

  if (count >= 30) slots::ModelNodeDrawStep.Call(ctx_, base_, record, header_, 29u);

  if (const uint32_t node7 = node_of(base_, header_, 7)) {
    const int32_t slot = int32_t(static_cast<uint32_t>(slots::ModelFindPartNumber.Call(ctx_, base_, node7, 0u)));
    slots::StepHandCycle.Call(ctx_, base_, hand_);
    slots::MatrixTranslation.Call(ctx_, base_, node_data(base_, node7), fr_.t);
    // Moves the part back along z by the cycle value, which StepHandCycle has just advanced.
    auto& slide = View<Matrix4x4>(base_, fr_.t).m[3][2];
    slide = slide - block_.cycle;
    StoreSlot(slot, slots::MatrixMultiplyAlt, fr_.t);
  }

  // Two rows of five nodes show the rounds from the last node upward. With 3 rounds, nodes 20 to
  // 22 and 25 to 27 are on and the others off; 5 or more turn on all ten. Nodes the model lacks
  // are skipped.
  if (count >= 19) {
    const int32_t now = block_.rounds;
    for (uint32_t j = 0; j < 5; ++j) {
      const int32_t n = 5 - int32_t(j);
      for (uint32_t index : {18 + j, 23 + j}) {
        if (const uint32_t node = node_of(base_, header_, index)) SetState(node, now < n ? 0 : 1);
      }
    }
  }

  // Comes after all the node states above have been written, so that it works from this frame's
  // values.
  slots::ModelRefreshSelectors.Call(ctx_, base_, record);
}

void HeldItemDrawer::Firing() {
  const bool fired = block_.shot != 0;
  // use_count feeds the limit on item 22 in the idle logic. For 22 and 23 it rises before the
  // effect is drawn, for the others after. Items 15 and 16 are left out because the hook below
  // draws their effect from the flash instead.
  if (fired && code_ >= 4 && code_ <= 23) {
    if (code_ == 22 || code_ == 23) {
      block_.use_count = block_.use_count + 1;
      PlayerSupportCallsUp().item_extra_effect_draw.Call(ctx_, base_, hand_);
    } else if (code_ != 15 && code_ != 16) {
      PlayerSupportCallsUp().item_extra_effect_draw.Call(ctx_, base_, hand_);
      block_.use_count = block_.use_count + 1;
    }
  }

  // The host hook reads the hand, the code and the block's +8 address from
  // the caller's frame.
  Store32(base_, fr_.v, hand_);
  Store32(base_, fr_.v + 4, uint32_t(code_));
  Store32(base_, fr_.v + 8, block_at_ + kHeld);
  slots::HeldItemExtraEffectHook.Call(ctx_, base_, fr_.v, fr_.v + 4, fr_.v + 8);

  // Placed before the shot test, so item 25 is handled on each draw and not just when it fires.
  if (code_ == 25) PlayerSupportCallsUp().hand_model_placement.Call(ctx_, base_, hand_);
  if (!fired) return;
  slots::GetPlayerFloat376.Call(ctx_, base_, player_at_);
  // FloatResult picks up the value the previous call left behind, so no other call may come
  // between the two.
  slots::HandEffectDraw.Call(ctx_, base_, hand_, FloatResult(ctx_));
  // The strike states raise the shot flag at the moment of release, so for thrown items this is
  // where the object leaves the hand. Item 3 raises no flag in a network game and does not launch
  // from here.
  switch (code_) {
    case 24: case 35: case 36:
      slots::HandLaunchObject.Call(ctx_, base_, hand_);
      break;
    case 26: slots::HandLaunchTimedObject.Call(ctx_, base_, hand_); break;
    case 25: slots::HandFireEffectStep.Call(ctx_, base_, hand_); break;
    case 3: slots::HandLaunchSpinningObject.Call(ctx_, base_, hand_); break;
    case 27: case 28: case 29: case 33: case 34: case 47: case 48: case 61:
      slots::HandThrowObject.Call(ctx_, base_, hand_);
      break;
    default: break;
  }
}

// Each step uses what the earlier ones left: the side shift feeds the smoothing, the smoothing
// feeds P, and P must be final before M is turned toward it. R is needed by ModelSetup, and Firing
// comes last so that the muzzle is up to date for a shown model.
void HeldItemDrawer::Run() {
  SideShift();
  Smooth();
  Position();
  Shake();
  ScreenFollow();
  Orientation();
  ItemMatrices();
  if (ModelVisible()) ModelSetup();
  Firing();
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(HeldItemDraw, uint32_t arg1) {
  const uint32_t hand = arg1 != 0 ? 1 : 0;
  // The 448 bytes hold P in 16, six matrices of 64 and V in 48. V has to take nine floats, or 36
  // bytes, during the smoothing. The offsets below must stay in step with this size.
  GuestFrame frame(ctx, 16 + 64 * 6 + 48);
  const uint32_t at = frame.locals();
  const DrawFrame f{at, at + 16, at + 80, at + 144, at + 208, at + 272, at + 336, at + 384};
  HeldItemDrawer(ctx, base, hand, f).Run();
}

TB_GUEST_SIGNED_FUNCTION(HandsDrawPass) {
  slots::HeldItemDraw.Call(ctx, base, 0u);
  slots::HeldItemDraw.Call(ctx, base, 1u);
}

// The arguments are addresses of words, not the values. The third word holds the address of the
// block's item field, from which the flash field is reached by the difference of their offsets.
// The effect is drawn for items 15 and 16 while the flash is on, whatever the shot flag says.
TB_GUEST_SIGNED_FUNCTION(HeldItemExtraEffectHook, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const uint32_t hand = Load32(base, arg1);
  const int32_t code = int32_t(Load32(base, arg2));
  const uint32_t held_word = Load32(base, arg3);
  if ((code != 15 && code != 16) || Load8(base, held_word + (kFlashShown - kHeld)) == 0) return;
  ctx.r3.u64 = hand;
  PlayerSupportCallsUp().item_extra_effect_draw.Call(ctx, base, hand);
}
