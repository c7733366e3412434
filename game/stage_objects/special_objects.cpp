// Set-up kinds that need more than plain creation: an object that faces a
// target pad (6), one with a sequence block that may be mounted on a node of
// another object (10), one with four sequence blocks (11) and one carried by
// a character (17).
#include "active_objects/active_objects.h"
#include "characters/characters.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_menus/game_menus.h"
#include "rex/logging.h"
#include "scene/scene.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"

using namespace tb;

namespace {

constexpr uint32_t kMountAngle = 0x82004154;
constexpr uint32_t kSequenceBlockSize = 116;
constexpr uint32_t kSetPositionFlag = 0x40000000;
constexpr uint32_t kNoOverride = 0xFFFFFFFF;

auto log() { return rex::GetLogger("stage"); }

void copy_template(uint8_t* base, uint32_t to) {
  for (uint32_t k = 0; k < kSequenceBlockSize; k += 4) Store32(base, to + k, Load32(base, kSequenceTemplate + k));
}

// Entry k of the node table of an object's model, 0 when a link is missing.
uint32_t model_node(const uint8_t* base, uint32_t object, uint32_t k) {
  const uint32_t instance = Load32(base, object + kObjModelRecord);
  const uint32_t header = instance != 0 ? Load32(base, instance + 8) : 0;
  const uint32_t table = header != 0 ? Load32(base, header + 8) : 0;
  return table != 0 ? Load32(base, table + 4 * k) : 0;
}

void convert_strength(uint8_t* base, uint32_t record) {
  StoreF32(base, record + kObjStrength,
           static_cast<float>(static_cast<int32_t>(Load32(base, record + kObjStrength))) * ImageFloat(base, kConst3D04));
}

}  // namespace

TB_GUEST_FUNCTION(SetupAimedObject) {
  const uint32_t stage = ctx.r3.u32, record = ctx.r4.u32;
  const int32_t index = ctx.r5.s32;
  CallGuest(ctx, base, slots::CreateObjectFromSetup, {stage, record, static_cast<uint32_t>(index)});
  const int32_t target = static_cast<int32_t>(Load32(base, record + 128));
  if (target < 0) return;
  const uint32_t pad = PadAddress(base, target);
  const uint32_t position = Load32(base, record + kObjPosition);
  const uint32_t node = model_node(base, record, 0);
  const uint32_t pivot = node != 0 ? Load32(base, node + 4) : 0;
  if (pad == 0 || position == 0 || pivot == 0) {
    log()->warn("Stage set-up: aimed record {} has no pad, place or pivot to aim with", index + 1);
    return;
  }
  GuestFrame frame(ctx, 16);
  const uint32_t w = frame.locals();
  for (uint32_t k = 0; k < 3; ++k) Store32(base, w + 4 * k, Load32(base, pivot + 4 * k));
  CallGuest(ctx, base, slots::MatrixRotateVector, {record + kObjMatrix, w});
  float wx = LoadF32(base, w) + LoadF32(base, position + 12);
  float wy = LoadF32(base, w + 4) + LoadF32(base, position + 16);
  float wz = LoadF32(base, w + 8) + LoadF32(base, position + 20);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  ctx.f1.f64 = zero, ctx.f2.f64 = zero, ctx.f3.f64 = zero;
  ctx.f4.f64 = wx - LoadF32(base, pad), ctx.f5.f64 = wy - LoadF32(base, pad + 4), ctx.f6.f64 = wz - LoadF32(base, pad + 8);
  ctx.f7.f64 = zero, ctx.f8.f64 = one, ctx.f9.f64 = zero;
  CallGuest(ctx, base, slots::MatrixLookAtAlt, {record + 132});
  ctx.f1.f64 = LoadF32(base, Load32(base, record + kObjModelRecord) + 20);
  CallGuest(ctx, base, slots::MatrixScale3x3, {0, record + 132});
  if (Load32(base, record + 228) == 0) {
    Store32(base, record + 228, 1);
    StoreF32(base, record + 232, static_cast<float>(static_cast<int32_t>(Load32(base, record + 232))));
    const float factor = ImageFloat(base, kConst414C);
    for (uint32_t off : {204u, 208u, 220u})
      StoreF32(base, record + off, static_cast<float>(static_cast<int32_t>(Load32(base, record + off))) * factor);
  }
  Store32(base, record + 200, Load32(base, record + 204));
  StoreF32(base, record + 216, zero);
  Store32(base, record + 212, 0);
  ctx.f1.f64 = wx - LoadF32(base, pad);
  ctx.f2.f64 = wz - LoadF32(base, pad + 8);
  CallGuest(ctx, base, slots::AngleOfVector2, {});
  StoreF32(base, record + 196, static_cast<float>(ctx.f1.f64));
  Store32(base, record + 224, 0);
}

TB_GUEST_FUNCTION(SetupMountedObject) {
  const uint32_t stage = ctx.r3.u32, record = ctx.r4.u32;
  const int32_t index = ctx.r5.s32;
  copy_template(base, record + 128);
  CallGuest(ctx, base, slots::SelectBuiltinSequence, {record + 128, Load32(base, record + 252)});
  if (static_cast<int16_t>(Load16(base, record + kObjPad)) >= 0 ||
      (Load32(base, record + kObjFlags) & kObjFlagObjectCarried) != 0) {
    CallGuest(ctx, base, slots::CreateObjectFromSetup, {stage, record, static_cast<uint32_t>(index)});
  } else {
    const int32_t model = static_cast<int16_t>(Load16(base, record + kObjModel));
    const uint32_t carrier = CallGuest(
        ctx, base, slots::SetupRecordByIndex,
        {static_cast<uint32_t>(index + static_cast<int32_t>(Load32(base, record + 244)))});
    // The carrier must be an object in play with a model to hang on.
    const uint32_t carrier_instance = carrier != 0 && IsObjectKind(Load8(base, carrier + 3))
                                          ? Load32(base, carrier + kObjModelRecord)
                                          : 0;
    if (AssetEntry(base, model) == 0 || carrier_instance == 0 || Load32(base, carrier + kObjPosition) == 0) {
      log()->warn("Stage set-up: mounted record {} has no model or no carrier in play", index + 1);
      return;
    }
    CallGuest(ctx, base, slots::AssetLoadOnce, {static_cast<uint32_t>(model)});
    convert_strength(base, record);
    const float extra = ImageFloat(base, kConst40DC) * static_cast<float>(Load16(base, record));
    if (CallGuest(ctx, base, slots::CountPlayers, {}) > 1)
      Store8(base, record + kObjFlagsByte, Load8(base, record + kObjFlagsByte) | kObjByteMultiplayer);
    const uint32_t t = CallGuest(ctx, base, slots::CreateObjectInstanceFromAsset, {record});
    const uint32_t s = CallGuest(ctx, base, slots::TakeAttachmentSlot, {});
    Store32(base, record + kObjLinked, s);
    if (t != 0 && s != 0) {
      Store32(base, record + kObjState, Load32(base, record + kObjState) | kObjectOnModelPart);
      const uint32_t instance = Load32(base, record + kObjModelRecord);
      ctx.f1.f64 = LoadF32(base, instance + 20) * extra;
      CallGuest(ctx, base, slots::StoreFloatAt20, {instance});
      Store32(base, instance + 24, carrier_instance);
      const int32_t selector = static_cast<int32_t>(Load32(base, record + 248));
      Store32(base, instance + 28, model_node(base, carrier, selector >= 0 && selector <= 2 ? selector : 3));
      CallGuest(ctx, base, slots::AttachChildPosition, {t, Load32(base, carrier + kObjPosition)});
      ctx.f1.f64 = ImageFloat(base, kMountAngle);
      CallGuest(ctx, base, slots::MatrixRotationX, {0, s + 4});
      const float carrier_scale = LoadF32(base, carrier_instance + 20);
      // A carrier of scale zero leaves the relative matrix unscaled.
      if (carrier_scale != 0.0f) {
        ctx.f1.f64 = LoadF32(base, instance + 20) / carrier_scale;
        CallGuest(ctx, base, slots::MatrixScale3x3, {0, s + 4});
      }
    }
  }
  const uint32_t position = Load32(base, record + kObjPosition);
  if ((Load32(base, record + kObjFlags) & kSetPositionFlag) != 0 && position != 0)
    Store8(base, position + 1, Load8(base, position + 1) | kPositionFlagPassChoice);
}

TB_GUEST_FUNCTION(SetupFourPanelObject) {
  const uint32_t stage = ctx.r3.u32, record = ctx.r4.u32, index = ctx.r5.u32;
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t block = record + 128 + kSequenceBlockSize * k;
    copy_template(base, block);
    CallGuest(ctx, base, slots::SelectBuiltinSequence, {block, Load8(base, record + 592 + k)});
  }
  CallGuest(ctx, base, slots::CreateObjectFromSetup, {stage, record, index});
}

TB_GUEST_FUNCTION(SetupCarriedObject) {
  const uint32_t stage = ctx.r3.u32, record = ctx.r4.u32;
  const int32_t index = ctx.r5.s32;
  if ((Load32(base, record + kObjFlags) & kObjFlagCharacterCarried) == 0) {
    CallGuest(ctx, base, slots::CreateObjectFromSetup, {stage, record, static_cast<uint32_t>(index)});
    return;
  }
  const int32_t id = static_cast<int16_t>(Load16(base, record + kObjPad));
  const uint32_t c = CallGuest(ctx, base, slots::FindCharacterSlotById, {static_cast<uint32_t>(id)});
  if (c == 0 || Load32(base, c + 24) == 0 || Load32(base, c + 28) == 0) {
    log()->warn("Stage set-up: character {} of carried record {} is not there", id + 1, index + 1);
    return;
  }
  CallGuest(ctx, base, slots::CreateCarriedObject, {record, c});
}

TB_GUEST_FUNCTION(CreateCarriedObject) {
  const uint32_t record = ctx.r3.u32, character = ctx.r4.u32;
  convert_strength(base, record);
  const uint32_t override_model = Load32(base, kCarriedModelOverride);
  const int32_t model = override_model != kNoOverride ? static_cast<int32_t>(override_model)
                                                      : static_cast<int16_t>(Load16(base, record + kObjModel));
  const uint32_t entry = AssetEntry(base, model);
  if (entry == 0) {
    log()->warn("Stage set-up: carried object of model {} is not in the asset table", model);
    ctx.r3.u64 = 0;
    return;
  }
  CallGuest(ctx, base, slots::AssetLoadOnce, {static_cast<uint32_t>(model)});
  ctx.r3.u64 = CallGuest(ctx, base, slots::CreateAttachedInstance, {record, character, Load32(base, entry), 0, 0});
}
