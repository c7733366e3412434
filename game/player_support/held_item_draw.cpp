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
#include "player_support/hand_effects.h"
#include "player_support/hand_items.h"
#include "player_support/player_support.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"
#include "character_models/animated_model.h"

using namespace tb;
namespace tb {
namespace {

// Hand block words (offsets from the block), as the hands name them.
using hands::HandBlock;
constexpr uint32_t kHeld = offsetof(HandBlock, item), kOverride = offsetof(HandBlock, next_item);
constexpr uint32_t kFlashShown = offsetof(HandBlock, flash);
constexpr uint32_t kFire = offsetof(HandBlock, fire), kTicks = offsetof(HandBlock, ticks);
constexpr uint32_t kState = offsetof(HandBlock, state), kRounds = offsetof(HandBlock, rounds);
constexpr uint32_t kUseCount = offsetof(HandBlock, use_count), kRecoilPose = offsetof(HandBlock, recoil_pose);
constexpr uint32_t kPose = offsetof(HandBlock, pose), kPoseOffset = kPose + offsetof(Matrix4x4, m[3]);
constexpr uint32_t kPoseActive = offsetof(HandBlock, pose_active);
constexpr uint32_t kSmoothed = offsetof(HandBlock, sway_smoothed), kAccumulators = offsetof(HandBlock, sway_accumulators);
constexpr uint32_t kRings = offsetof(HandBlock, sway_rings), kRingIndex = offsetof(HandBlock, sway_ring_index);
constexpr uint32_t kSplineT = offsetof(HandBlock, sway_t);
constexpr uint32_t kTurnOffset = offsetof(HandBlock, turn_offset), kLookOffset = offsetof(HandBlock, look_offset);
constexpr uint32_t kLateral = offsetof(HandBlock, lateral), kHeight = offsetof(HandBlock, height);
constexpr uint32_t kBob = offsetof(HandBlock, bob), kSideShift = offsetof(HandBlock, side_shift);
constexpr uint32_t kAimPoint = offsetof(HandBlock, rest_x), kRaise = offsetof(HandBlock, raise);
constexpr uint32_t kCycle = offsetof(HandBlock, cycle), kItemMatrix = offsetof(HandBlock, item_matrix);
constexpr uint32_t kWorldMatrix = offsetof(HandBlock, world_matrix), kPreviousWorld = offsetof(HandBlock, previous_world);
constexpr uint32_t kFlashPoint = offsetof(HandBlock, muzzle), kModelRecord = offsetof(HandBlock, model_record);
constexpr uint32_t kNodeStates = offsetof(HandBlock, node_states);
constexpr uint32_t kNodeStateWords = sizeof(HandBlock::node_states) / 4;
static_assert(kFlashPoint + 12 == offsetof(HandBlock, muzzle_depth));

// Player record words.
constexpr uint32_t kEyeTerm = offsetof(PlayerRecord, head_height);
constexpr uint32_t kHandLoaded = offsetof(PlayerRecord, hand_loaded_item);
constexpr uint32_t kHandHeaders = items::kPlayerHandSlots + offsetof(items::HandModelSlots, model_record);
constexpr uint32_t kSwayAmplitude = offsetof(PlayerRecord, sway_amplitude);
constexpr uint32_t kScreenPointX = offsetof(PlayerRecord, item_screen_point), kScreenPointY = kScreenPointX + 4;
constexpr uint32_t kOwnItem = hands::kPlayerOwnItem;

// Item flags.
constexpr uint32_t kFlagFlashRoll = 0x1, kFlagHideEmpty = 0x2, kFlagShake = 0x20, kFlagShakeSideways = 0x40;
constexpr uint32_t kFlagMirror = 0x400, kFlagShown = 0x800, kFlagNeverShown = 0x2000;

constexpr uint32_t kModelB = 0x82ED654C;

constexpr uint32_t kSideShiftRate = 0x82003848;
constexpr uint32_t kSideShiftMin1 = kConst37B8;

float frame_step_float(const uint8_t* base) { return LoadF32(base, kFrameStepFloat); }
float k(const uint8_t* base, uint32_t address) { return ImageFloat(base, address); }

float random01(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = CallGuest(ctx, base, slots::RandomInt, {});
  const uint32_t second = CallGuest(ctx, base, slots::RandomInt, {});
  return float((first & 1u) + 2u * second) * k(base, kConst36CC);
}

int32_t drawn_code(const RecordWords& block) {
  const int32_t over = block.s(kOverride);
  return over >= 0 ? over : block.s(kHeld);
}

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

class HeldItemDrawer {
 public:
  HeldItemDrawer(PPCContext& ctx, uint8_t* base, uint32_t hand, const DrawFrame& frame)
      : ctx_(ctx), base_(base), hand_(hand), fr_(frame),
        player_{base, CurrentPlayerAddress(base)},
        block_{base, HandItemsAddress(base, hand)},
        other_{base, HandItemsAddress(base, hand ^ 1u)},
        code_(drawn_code(block_)),
        info_(items::ItemInfoAddress(base, code_)),
        flags_(View<items::ItemPropertyRecord>(base, info_).flags) {}

  void Run();

 private:
  hands::HandBlock& hand_block() const { return View<hands::HandBlock>(base_, block_.address); }
  float info_f(uint32_t offset) const { return LoadF32(base_, info_ + offset); }
  float pf(uint32_t i) const { return LoadF32(base_, fr_.p + 4 * i); }
  void pf(uint32_t i, float v) const { StoreF32(base_, fr_.p + 4 * i, v); }
  float current_float(const rex::GuestFunctionSlot& slot) {
    CallGuest(ctx_, base_, slot, {});
    return FloatResult(ctx_);
  }
  void multiply_into_m(uint32_t x) { CallGuest(ctx_, base_, slots::MatrixMultiplyInPlace, {x, fr_.m}); }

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
  void StoreSlot(int32_t slot, const rex::GuestFunctionSlot& multiply, uint32_t local);
  void SetState(uint32_t node, uint32_t value);
  void Firing();

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t hand_;
  DrawFrame fr_;
  RecordWords player_, block_, other_;
  int32_t code_;
  uint32_t info_;
  uint32_t flags_;
  uint32_t header_ = 0, mats_ = 0, parts_ = 0;
};

void HeldItemDrawer::SideShift() {
  const int32_t other_code = drawn_code(other_);
  const bool other_shown = (items::ItemProperties(base_, other_code).flags & kFlagShown) != 0;
  const float step = frame_step_float(base_) * k(base_, kSideShiftRate);
  const float zero = k(base_, kConstA80);
  float v = block_.f(kSideShift);
  if (hand_ == 0) {
    if (other_shown) {
      v = v + step;
      block_.f(kSideShift, v);
      if (v > k(base_, kImageTwo)) block_.f(kSideShift, k(base_, kImageTwo));
    } else {
      v = v - step;
      block_.f(kSideShift, v);
      if (v < zero) block_.f(kSideShift, zero);
    }
  } else if (!other_shown) {
    v = v + step;
    block_.f(kSideShift, v);
    if (v > zero) block_.f(kSideShift, zero);
  } else {
    v = v - step;
    block_.f(kSideShift, v);
    if (v < k(base_, kSideShiftMin1)) block_.f(kSideShift, k(base_, kSideShiftMin1));
  }
}

void HeldItemDrawer::Smooth() {
  const uint32_t i = block_.u(kRingIndex) & 3u;
  const float t = block_.f(kSplineT);
  float targets[9];
  for (uint32_t ring = 0; ring < 3; ++ring) {
    const uint32_t at = block_.address + kRings + 48 * ring;
    const uint32_t out = fr_.v + 12 * ring;
    slots::Vec3CatmullRom.Call(ctx_, base_, at + 12 * ((i + 3) & 3u), at + 12 * i, at + 12 * ((i + 1) & 3u),
                               at + 12 * ((i + 2) & 3u), t, out);
    for (uint32_t c = 0; c < 3; ++c) targets[3 * ring + c] = LoadF32(base_, out + 4 * c);
  }
  const float amplitude = player_.f(kSwayAmplitude);
  for (uint32_t c = 0; c < 3; ++c) targets[c] = targets[c] * amplitude;
  targets[0] = targets[0] + block_.f(kTurnOffset);
  targets[1] = targets[1] + block_.f(kLookOffset);
  targets[0] = targets[0] + block_.f(kSideShift);
  const int32_t ticks = int32_t(Load32(base_, kFrameStep));
  const float keep = k(base_, kConst37C8);
  for (int32_t n = 0; n < ticks; ++n) {
    for (uint32_t c = 0; c < 9; ++c) {
      const uint32_t at = kAccumulators + 4 * c;
      block_.f(at, std::fmaf(block_.f(at), keep, targets[c]));
    }
  }
  const float scale = k(base_, kSmoothScale);
  for (uint32_t c = 0; c < 9; ++c) block_.f(kSmoothed + 4 * c, block_.f(kAccumulators + 4 * c) * scale);
}

void HeldItemDrawer::Position() {
  CallGuest(ctx_, base_, slots::HandSideOffset, {hand_});
  const float prop = FloatResult(ctx_);
  const float lateral = block_.f(kLateral);
  const float ax = block_.f(kSmoothed), ay = block_.f(kSmoothed + 4), az = block_.f(kSmoothed + 8);
  pf(0, hand_ == 0 ? (lateral + prop) + ax : (prop + ax) - lateral);
  pf(1, (info_f(8) + block_.f(kHeight)) + ay);
  pf(2, (info_f(12) + block_.f(kBob)) + az);

  const float e = player_.f(kEyeTerm);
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
  if (code_ == 25) {
    const int32_t a = int32_t(CallGuest(ctx_, base_, slots::GetPrimaryOption11, {}));
    bool lower = a == 1 || a == 2;
    if (!lower) {
      const int32_t b = int32_t(CallGuest(ctx_, base_, slots::GetPrimaryOption13, {}));
      lower = b == 2 || b == 1;
    }
    if (lower) pf(1, pf(1) - k(base_, 0x82000F44));
  }
}

void HeldItemDrawer::Shake() {
  if (hand_block().shot == 0 || (flags_ & kFlagShake) == 0) return;
  auto d = [&] { return std::fmaf(random01(ctx_, base_), k(base_, 0x82003268), -k(base_, 0x820036C0)); };
  if ((flags_ & kFlagShakeSideways) != 0) pf(0, pf(0) - d());
  pf(1, pf(1) - d());
  pf(2, pf(2) - d());
}

void HeldItemDrawer::ScreenFollow() {
  const float h = k(base_, kImageHalf);
  const float left = current_float(slots::CurrentPlayerFloat4432);
  const float width = current_float(slots::CurrentPlayerFloat4424);
  const float dx = std::fmaf(-width, h, player_.f(kScreenPointX) - left);
  pf(0, pf(0) + info_f(24) * dx / (width * h));
  const float top = current_float(slots::CurrentPlayerFloat4436);
  const float dy = player_.f(kScreenPointY) - top;
  const float height = current_float(slots::CurrentPlayerFloat4428);
  const float mid = height * h;
  const float factor = dy > mid ? info_f(20) : info_f(16);
  pf(1, pf(1) - factor * (dy - mid) / mid);
}

void HeldItemDrawer::Orientation() {
  CallGuest(ctx_, base_, slots::ApplyHandPosePreset, {});
  slots::MatrixIdentity.Call(ctx_, base_, fr_.m);

  const uint32_t* angles = nullptr;
  static constexpr uint32_t kAngles30[3] = {0x82003818, 0x82003814, 0x82003810};
  static constexpr uint32_t kAngles31[3] = {0x82003834, 0x82003830, 0x8200382C};
  static constexpr uint32_t kAnglesOwn[3] = {0x82003828, 0x82003824, 0x82003820};
  const bool own = code_ == items::kItemOwnCode && player_.s(kOwnItem) == 17;
  if (code_ == 30 || code_ == 23) angles = kAngles30;
  if (code_ == 31) angles = kAngles31;
  if (own) angles = kAnglesOwn;
  if (angles != nullptr) {
    for (uint32_t i = 0; i < 3; ++i) StoreF32(base_, fr_.v + 4 * i, k(base_, angles[i]));
    CallGuest(ctx_, base_, slots::MatrixFromEulerAngles, {fr_.v, fr_.t});
    multiply_into_m(fr_.t);
  }
  if (own) {
    pf(0, pf(0) - k(base_, 0x82003734));
    pf(1, pf(1) + k(base_, 0x8200381C));
    pf(2, pf(2) + k(base_, 0x82000BF4));
  }

  if (block_.s(kPoseActive) == 0) {
    for (uint32_t i = 0; i < 4; ++i) block_.u(kRecoilPose + 4 * i, Load32(base_, kConstA80));
  } else {
    for (uint32_t i = 0; i < 3; ++i) pf(i, pf(i) + block_.f(kPoseOffset + 4 * i));
    multiply_into_m(block_.address + kPose);
  }

  const float zero = k(base_, kConstA80);
  CallWithFloats(ctx_, base_, slots::MatrixLookAtAlt, {fr_.t},
                 {zero, zero, zero, block_.f(kSmoothed + 12), block_.f(kSmoothed + 16), block_.f(kSmoothed + 20),
                  block_.f(kSmoothed + 24), block_.f(kSmoothed + 28), block_.f(kSmoothed + 32)});
  multiply_into_m(fr_.t);

  CallWithFloats(ctx_, base_, slots::MatrixOrientAlongWithRollScaled, {fr_.t},
                 {zero, pf(0) - block_.f(kAimPoint), pf(1) - block_.f(kAimPoint + 4), pf(2) - block_.f(kAimPoint + 8)});
  multiply_into_m(fr_.t);
}

void HeldItemDrawer::ItemMatrices() {
  slots::MatrixCopy.Call(ctx_, base_, fr_.m, fr_.r);
  CallGuest(ctx_, base_, slots::MatrixSetTranslation, {fr_.p, fr_.r});
  slots::MatrixCopy.Call(ctx_, base_, fr_.r, block_.address + kItemMatrix);
  slots::MatrixCopy.Call(ctx_, base_, block_.address + kWorldMatrix, block_.address + kPreviousWorld);
  const uint32_t view = CallGuest(ctx_, base_, slots::CurrentPlayerWord4492, {});
  slots::MatrixMultiply.Call(ctx_, base_, view, block_.address + kItemMatrix, block_.address + kWorldMatrix);
}

bool HeldItemDrawer::ModelVisible() {
  const int32_t model_code = code_ == items::kItemOwnCode ? player_.s(kOwnItem) : code_;
  const int32_t state = block_.s(kState);
  bool shown = true;
  if (items::ItemEntry(base_, model_code).model == 0) {
    shown = false;
  } else if ((flags_ & kFlagShown) == 0 || (flags_ & kFlagNeverShown) != 0) {
    shown = false;
  } else if (state == 6 || state == 7) {
    shown = false;
  } else if (CallGuest(ctx_, base_, slots::HandModelReady, {hand_}) == 0) {
    shown = false;
  } else if (player_.u(kHandLoaded + 4 * hand_) == 0) {
    shown = false;
  }
  if (block_.s(kRounds) <= 0 && (flags_ & kFlagHideEmpty) != 0) shown = false;
  hand_block().reload_pose = shown ? 1 : 0;  // the reload states lower only a shown model
  return shown;
}

// A part matrix is stored only into a slot the model has.
void HeldItemDrawer::StoreSlot(int32_t slot, const rex::GuestFunctionSlot& multiply, uint32_t local) {
  if (slot < 0 || uint32_t(slot) >= parts_) return;
  CallGuest(ctx_, base_, multiply, {fr_.r, local, mats_ + 64 * uint32_t(slot)});
}

void HeldItemDrawer::SetState(uint32_t node, uint32_t value) {
  const uint32_t state = CallGuest(ctx_, base_, slots::ModelNodeState, {block_.address + kModelRecord, node});
  if (state != 0) Store32(base_, state, value);
}

// A camera-facing sprite of the flash at the node's offset under F.
void HeldItemDrawer::Sprite(uint32_t node, float s, uint32_t out) {
  const uint32_t d = node_data(base_, node);
  const auto& offset = View<Vec3>(base_, d);
  const float x = offset.x, y = offset.y, z = offset.z;
  float q[3];
  for (uint32_t c = 0; c < 3; ++c) {
    float v = x * LoadF32(base_, fr_.f + 4 * c);
    v = std::fmaf(y, LoadF32(base_, fr_.f + 16 + 4 * c), v);
    v = std::fmaf(z, LoadF32(base_, fr_.f + 32 + 4 * c), v);
    q[c] = v + LoadF32(base_, fr_.f + 48 + 4 * c);
  }
  const float roll = random01(ctx_, base_) * k(base_, 0x820019BC);
  CallWithFloats(ctx_, base_, slots::MatrixOrientAlongWithRollScaled, {fr_.t}, {roll, -q[0], -q[1], -q[2]});
  slots::MatrixScale3x3.Call(ctx_, base_, s * k(base_, 0x82003760), fr_.t);
  const float zero = k(base_, kConstA80);
  slots::MatrixLookAlongWithRoll.Call(ctx_, base_, fr_.u, zero, pf(0) - block_.f(kAimPoint),
                                      pf(1) - block_.f(kAimPoint + 4), pf(2) - block_.f(kAimPoint + 8));
  slots::MatrixMultiplyAlt.Call(ctx_, base_, fr_.u, fr_.t, fr_.w);
  slots::MatrixScaleColumn2.Call(ctx_, base_, info_f(0), fr_.w);
  slots::MatrixMultiplyAlt.Call(ctx_, base_, fr_.m, fr_.w, fr_.t);
  store3(base_, fr_.v, q);
  CallGuest(ctx_, base_, slots::MatrixSetTranslation, {fr_.v, fr_.t});
  slots::MatrixCopy.Call(ctx_, base_, fr_.t, out);
}

void HeldItemDrawer::ModelSetup() {
  header_ = player_.u(kHandHeaders + 4 * hand_);
  if (header_ == 0) return;
  const uint32_t record = block_.address + kModelRecord;
  auto& model = View<ModelRecord>(base_, record);
  const auto& header = View<ModelHeader>(base_, header_);
  parts_ = header.part_matrix_count;
  mats_ = CallGuest(ctx_, base_, slots::CurrentPoolAlloc, {parts_ * 64});
  for (uint32_t i = 0; i < parts_; ++i) slots::MatrixIdentity.Call(ctx_, base_, mats_ + 64 * i);

  CallGuest(ctx_, base_, slots::ModelPrepareStates, {header_});
  const uint32_t words = uint16_t(header.state_words);
  uint32_t states = block_.address + kNodeStates;
  if (words > kNodeStateWords) {
    // The hand keeps 32 state words; a larger model takes its states for this
    // frame from the pool, as it does its part matrices.
    rex::GetLogger("player")->warn("Held item model 0x{:08X} needs {} node state words; the hand holds {}", header_,
                                   words, kNodeStateWords);
    states = CallGuest(ctx_, base_, slots::CurrentPoolAlloc, {words * 4});
  }
  CallGuest(ctx_, base_, slots::ModelRecordInit, {record, header_, states});
  CallGuest(ctx_, base_, slots::HandModelNodeStep, {record, 1});

  const uint32_t count = uint16_t(header.optional_parts);
  if (count >= 16) {
    const uint32_t selector = hand_block().ready_to_throw;
    for (uint32_t n : {14u, 15u}) {
      if (const uint32_t node = node_of(base_, header_, n)) SetState(node, selector);
    }
  }
  const uint32_t node1 = node_of(base_, header_, 1);
  const uint32_t s1 = node1 != 0 ? model.states + 4 * Load16(base_, node_data(base_, node1) + 4) : 0;
  const uint32_t node3 = node_of(base_, header_, 3);
  const uint32_t d3 = node3 != 0 ? node_data(base_, node3) : 0;
  model.part_matrices = mats_;

  if ((flags_ & kFlagMirror) != 0 && hand_ == 1)
    slots::MatrixScaleRow0.Call(ctx_, base_, k(base_, 0x820019B4), fr_.r);
  slots::MatrixScale3x3.Call(ctx_, base_, k(base_, 0x82003760), fr_.r);
  if (parts_ > 0) slots::MatrixCopy.Call(ctx_, base_, fr_.r, mats_);

  const uint32_t model_word = header.joints;
  const int32_t state = block_.s(kState), ticks = block_.s(kTicks), loaded = block_.s(kRounds);
  if (model_word == kSplitPartsModel) {
    if (const uint32_t node4 = node_of(base_, header_, 4)) {
      float angle = k(base_, kConstA80);
      if (code_ == 18 && state == 1) {
        angle = float(ticks + 6 * (5 - loaded)) * k(base_, 0x82003698);
      } else if (code_ == 18) {
        angle = float(6 - loaded) * k(base_, 0x820037EC);
      } else if (state == 1 && ticks < 6) {
        angle = float(ticks) * k(base_, 0x82003698);
      }
      slots::MatrixRotationZ.Call(ctx_, base_, angle, fr_.t);
      CallGuest(ctx_, base_, slots::MatrixSetTranslation, {node_data(base_, node4), fr_.t});
      StoreSlot(3, slots::MatrixMultiplyAlt, fr_.t);
    }
    if (const uint32_t node5 = node_of(base_, header_, 5)) {
      if (state == 1) {
        const int32_t kk = ticks < 3 ? ticks : 6 - ticks;
        slots::MatrixRotationX.Call(ctx_, base_, float(kk) * k(base_, 0x820037E8), fr_.t);
        CallGuest(ctx_, base_, slots::MatrixSetTranslation, {node_data(base_, node5), fr_.t});
      } else {
        CallGuest(ctx_, base_, slots::MatrixTranslation, {node_data(base_, node5), fr_.t});
      }
      StoreSlot(4, slots::MatrixMultiplyAlt, fr_.t);
    }
  }

  // Flash. A model without a flash node puts its sprites under the root.
  if (s1 != 0) Store32(base_, s1, 0);
  float s = k(base_, kConstAD8);
  const uint32_t flash_point = block_.address + kFlashPoint;
  if (d3 == 0) {
    for (uint32_t i = 0; i < 3; ++i) block_.f(kFlashPoint + 4 * i, block_.f(kWorldMatrix + 48 + 4 * i));
    block_.f(kFlashPoint + 12, -block_.f(kItemMatrix + 56));
    slots::MatrixCopy.Call(ctx_, base_, fr_.r, fr_.f);
  } else {
    s = std::fmaf(random01(ctx_, base_), k(base_, 0x82003264), k(base_, kConstAD8));
    if ((flags_ & kFlagFlashRoll) != 0) {
      slots::MatrixRotationZ.Call(ctx_, base_, random01(ctx_, base_) * k(base_, 0x820019BC), fr_.t);
      CallGuest(ctx_, base_, slots::MatrixSetTranslation, {d3, fr_.t});
    } else {
      CallGuest(ctx_, base_, slots::MatrixTranslation, {d3, fr_.t});
    }
    slots::MatrixScale3x3.Call(ctx_, base_, s, fr_.t);
    slots::MatrixScaleRow2Full.Call(ctx_, base_, info_f(0), fr_.t);
    slots::MatrixMultiplyAlt.Call(ctx_, base_, fr_.r, fr_.t, fr_.f);
    if (parts_ > 1) slots::MatrixCopy.Call(ctx_, base_, fr_.f, mats_ + 64);
    for (uint32_t i = 0; i < 3; ++i) StoreF32(base_, flash_point + 4 * i, LoadF32(base_, fr_.f + 48 + 4 * i));
    const uint32_t view = CallGuest(ctx_, base_, slots::CurrentPlayerWord4492, {});
    CallGuest(ctx_, base_, slots::MatrixTransformPoint, {view, flash_point});
    block_.f(kFlashPoint + 12, -View<Matrix4x4>(base_, fr_.f).m[3][2]);
  }
  if (hand_block().flash != 0) {
    if (s1 != 0) Store32(base_, s1, 1);
    if (const uint32_t node2 = node_of(base_, header_, 2); node2 != 0 && parts_ > 2) Sprite(node2, s, mats_ + 128);
    if (model_word == kModelB) {
      if (const uint32_t node4 = node_of(base_, header_, 4); node4 != 0 && parts_ > 3) Sprite(node4, s, mats_ + 192);
    }
  }

  if (const uint32_t node6 = node_of(base_, header_, 6)) {
    const int32_t slot = int32_t(CallGuest(ctx_, base_, slots::ModelFindPartNumber, {node6, 0}));
    CallGuest(ctx_, base_, slots::StepHandRaise, {hand_, block_.u(kFire)});
    const uint32_t node28 = count >= 29 ? node_of(base_, header_, 28) : 0;
    const float ramp = block_.f(kRaise);
    if (node28 != 0) {
      const int32_t held = block_.s(kHeld);
      const float bound = k(base_, held == 30 || held == 23 ? 0x82003694 : 0x82003698);
      const float angle = k(base_, 0x820037E4) * ((ramp + k(base_, 0x820019BC)) - bound);
      const Vec3* ends = &View<Vec3>(base_, node_data(base_, node28));
      CallWithFloats(ctx_, base_, slots::ObjectGeometryLeaf, {fr_.t},
                     {angle, ends[0].x - ends[1].x, ends[0].y - ends[1].y, ends[0].z - ends[1].z});
      CallGuest(ctx_, base_, slots::MatrixSetTranslation, {node_data(base_, node6), fr_.t});
    } else {
      slots::MatrixRotationYTranslation.Call(ctx_, base_, node_data(base_, node6), ramp, fr_.t);
    }
    StoreSlot(slot, slots::MatrixMultiply, fr_.t);
  }

  if (count >= 30) CallGuest(ctx_, base_, slots::ModelNodeDrawStep, {record, header_, 29});

  if (const uint32_t node7 = node_of(base_, header_, 7)) {
    const int32_t slot = int32_t(CallGuest(ctx_, base_, slots::ModelFindPartNumber, {node7, 0}));
    CallGuest(ctx_, base_, slots::StepHandCycle, {hand_});
    CallGuest(ctx_, base_, slots::MatrixTranslation, {node_data(base_, node7), fr_.t});
    auto& slide = View<Matrix4x4>(base_, fr_.t).m[3][2];
    slide = slide - block_.f(kCycle);
    StoreSlot(slot, slots::MatrixMultiplyAlt, fr_.t);
  }

  if (count >= 19) {
    const int32_t now = block_.s(kRounds);
    for (uint32_t j = 0; j < 5; ++j) {
      const int32_t n = 5 - int32_t(j);
      for (uint32_t index : {18 + j, 23 + j}) {
        if (const uint32_t node = node_of(base_, header_, index)) SetState(node, now < n ? 0 : 1);
      }
    }
  }

  CallGuest(ctx_, base_, slots::ModelRefreshSelectors, {record});
}

void HeldItemDrawer::Firing() {
  const bool fired = hand_block().shot != 0;
  if (fired && code_ >= 4 && code_ <= 23) {
    if (code_ == 22 || code_ == 23) {
      block_.s(kUseCount, block_.s(kUseCount) + 1);
      CallGuest(ctx_, base_, slots::ItemExtraEffectDraw, {hand_});
    } else if (code_ != 15 && code_ != 16) {
      CallGuest(ctx_, base_, slots::ItemExtraEffectDraw, {hand_});
      block_.s(kUseCount, block_.s(kUseCount) + 1);
    }
  }

  // The host hook reads the hand, the code and the block's +8 address from
  // the caller's frame.
  Store32(base_, fr_.v, hand_);
  Store32(base_, fr_.v + 4, uint32_t(code_));
  Store32(base_, fr_.v + 8, block_.address + kHeld);
  CallGuest(ctx_, base_, slots::HeldItemExtraEffectHook, {fr_.v, fr_.v + 4, fr_.v + 8});

  if (code_ == 25) CallGuest(ctx_, base_, slots::HandModelPlacement, {hand_});
  if (!fired) return;
  CallGuest(ctx_, base_, slots::GetPlayerFloat376, {player_.address});
  CallWithFloats(ctx_, base_, slots::HandEffectDraw, {hand_}, {FloatResult(ctx_)});
  switch (code_) {
    case 24: case 35: case 36:
      CallGuest(ctx_, base_, slots::HandLaunchObject, {hand_});
      break;
    case 26: CallGuest(ctx_, base_, slots::HandLaunchTimedObject, {hand_}); break;
    case 25: CallGuest(ctx_, base_, slots::HandFireEffectStep, {hand_}); break;
    case 3: CallGuest(ctx_, base_, slots::HandLaunchSpinningObject, {hand_}); break;
    case 27: case 28: case 29: case 33: case 34: case 47: case 48: case 61:
      CallGuest(ctx_, base_, slots::HandThrowObject, {hand_});
      break;
    default: break;
  }
}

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

TB_GUEST_FUNCTION(HeldItemDraw) {
  const uint32_t hand = ctx.r3.u32 != 0 ? 1 : 0;
  GuestFrame frame(ctx, 16 + 64 * 6 + 48);
  const uint32_t at = frame.locals();
  const DrawFrame f{at, at + 16, at + 80, at + 144, at + 208, at + 272, at + 336, at + 384};
  HeldItemDrawer(ctx, base, hand, f).Run();
}

TB_GUEST_FUNCTION(HandsDrawPass) {
  CallGuest(ctx, base, slots::HeldItemDraw, {0});
  CallGuest(ctx, base, slots::HeldItemDraw, {1});
}

TB_GUEST_FUNCTION(HeldItemExtraEffectHook) {
  const uint32_t hand = Load32(base, ctx.r3.u32);
  const int32_t code = int32_t(Load32(base, ctx.r4.u32));
  const uint32_t held_word = Load32(base, ctx.r5.u32);
  if ((code != 15 && code != 16) || Load8(base, held_word + (kFlashShown - kHeld)) == 0) return;
  ctx.r3.u64 = hand;
  CallGuest(ctx, base, slots::ItemExtraEffectDraw, {hand});
}
