// An object's position record and model instance, tied to its set-up record;
// models loaded once through the image's asset table; attachment slots and
// item pairs.
#include "active_objects/active_objects.h"
#include "character_models/character_models.h"
#include "game_pools/pools.h"
#include "rex/logging.h"
#include "scene/scene.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"

using namespace tb;

namespace {

constexpr uint32_t kOutlineSize = 80;
constexpr uint32_t kStagePool = 1;
constexpr uint32_t kSecondModelName = 0x82003FF8;
constexpr uint8_t kAnimatedKind = 40;

void store_scale(PPCContext& ctx, uint8_t* base, uint32_t instance, float scale) {
  ctx.f1.f64 = scale;
  CallGuest(ctx, base, slots::StoreFloatAt20, {instance});
}

// The model header of a record's model, 0 when its number names none.
uint32_t asset_header(const uint8_t* base, uint32_t record) {
  const uint32_t entry = AssetEntry(base, static_cast<int16_t>(Load16(base, record + kObjModel)));
  return entry != 0 ? Load32(base, entry) : 0;
}

}  // namespace

TB_GUEST_FUNCTION(CreateObjectInstance) {
  const uint32_t record = ctx.r3.u32, header = ctx.r4.u32;
  uint32_t position = ctx.r5.u32, instance = ctx.r6.u32;
  if (position == 0) position = CallGuest(ctx, base, slots::TakeFreePosition, {});
  if (instance == 0)
    instance = CallGuest(ctx, base,
                         Load8(base, record + kObjKind) == kAnimatedKind ? slots::AllocAnimatedModel
                                                                          : slots::AllocModelRecord,
                         {header});
  if (position == 0) {
    if (instance != 0) CallGuest(ctx, base, slots::ModelRecordClearHeader, {instance});
    ctx.r3.u64 = 0;
    return;
  }
  if (instance == 0) {
    CallGuest(ctx, base, slots::ReleasePosition, {position});
    ctx.r3.u64 = 0;
    return;
  }
  Store32(base, record + kObjModelRecord, instance);
  Store32(base, record + kObjOutline, 0);
  const uint8_t flags = Load8(base, record + kObjFlagsByte);
  if ((Load32(base, record + kObjFlags) & kObjFlagOutline) != 0) {
    Store32(base, record + kObjOutline, CallGuest(ctx, base, slots::PoolAllocRaw, {kOutlineSize, kStagePool}));
    Store8(base, record + kObjFlagsByte, flags | kObjByteOutline);
  } else {
    Store8(base, record + kObjFlagsByte, flags & ~kObjByteOutline);
  }
  Store32(base, record + kObjPosition, position);
  Store32(base, record + kObjLinked, 0);
  Store8(base, record + kObjColour, 0);
  const float zero = ImageFloat(base, kConstA80);
  StoreF32(base, record + kObjDamage, zero);
  for (uint32_t k = 1; k < 8; ++k) Store8(base, record + kObjColour + k, 0);
  Store16(base, instance, 0xFFFF);
  Store32(base, instance + 4, 0);
  const uint32_t entry = AssetEntry(base, static_cast<int16_t>(Load16(base, record + kObjModel)));
  store_scale(ctx, base, instance, entry != 0 ? LoadF32(base, entry + 8) : ImageFloat(base, kConstAD8));
  StoreF32(base, position + 12, zero);
  Store32(base, position + 8, record);
  Store8(base, position, kThingObject);
  StoreF32(base, record + kObjPlace, zero);
  StoreF32(base, position + 16, zero);
  StoreF32(base, record + kObjPlace + 4, zero);
  StoreF32(base, position + 20, zero);
  StoreF32(base, record + kObjPlace + 8, zero);
  Store32(base, position + 24, 0);
  ctx.r3.u64 = position;
}

TB_GUEST_FUNCTION(CreateObjectInstanceFresh) {
  ctx.r3.u64 = CallGuest(ctx, base, slots::CreateObjectInstance, {ctx.r3.u32, ctx.r4.u32, 0, 0});
}

TB_GUEST_FUNCTION(CreateObjectInstanceFromAsset) {
  const uint32_t record = ctx.r3.u32;
  ctx.r3.u64 = CallGuest(ctx, base, slots::CreateObjectInstanceFresh, {record, asset_header(base, record)});
}

TB_GUEST_FUNCTION(CreateAttachedInstance) {
  const uint32_t record = ctx.r3.u32, character = ctx.r4.u32;
  const uint32_t position =
      CallGuest(ctx, base, slots::CreateObjectInstance, {record, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32});
  const uint32_t instance = Load32(base, record + kObjModelRecord);
  if (position == 0 || instance == 0) {
    ctx.r3.u64 = position;
    return;
  }
  const float extra = ImageFloat(base, kConst40DC) * static_cast<float>(Load16(base, record));
  store_scale(ctx, base, instance, LoadF32(base, instance + 20) * extra);
  const uint32_t character_model = Load32(base, character + 28);
  Store32(base, instance + 24, character_model);
  const uint32_t character_header = Load32(base, character_model + 8);
  const uint32_t nodes = character_header != 0 ? Load32(base, character_header + 8) : 0;
  Store32(base, instance + 28, nodes != 0 ? Load32(base, nodes + 24) : 0);
  CallGuest(ctx, base, slots::AttachChildPosition, {position, Load32(base, character + 24)});
  Store32(base, character + 472, position);
  ctx.r3.u64 = position;
}

TB_GUEST_FUNCTION(AssetLoadOnce) {
  const int32_t model = ctx.r3.s32;
  const uint32_t entry = AssetEntry(base, model);
  if (entry == 0) {
    // Set-up data names the model; a number past the table is not loaded.
    rex::GetLogger("stage")->warn("Stage set-up: model {} is not in the asset table", model);
    ctx.r3.u64 = 0;
    return;
  }
  if (Load8(base, entry + 12) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t header = Load32(base, entry);
  CallGuest(ctx, base, slots::LoadCharacterModelFiles,
            {header, Load32(base, entry + 4), kSecondModelName, Load32(base, header + 8), Load32(base, header)});
  CallGuest(ctx, base, slots::ModelPrepareStates, {header});
  Store8(base, entry + 12, 1);
  ctx.r3.u64 = 1;
}

TB_GUEST_FUNCTION(TakeAttachmentSlot) {
  for (uint32_t i = 0; i < kAttachmentSlotCount; ++i) {
    const uint32_t slot = kAttachmentSlots + 72 * i;
    if ((Load32(base, slot) & 1) != 0) {
      Store32(base, slot, 0);
      Store32(base, slot + 68, 0);
      ctx.r3.u64 = slot;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(LinkObjectPair) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32;
  Store32(base, a + 132, b);
  Store8(base, a + 129, Load8(base, b + 128));
  Store8(base, b + 129, Load8(base, a + 128));
  Store32(base, b + 132, a);
  ctx.r3.u64 = a;
}

TB_GUEST_FUNCTION(CreateObjectInstanceType4) {
  const uint32_t position = CallGuest(ctx, base, slots::CreateObjectInstance, {ctx.r3.u32, ctx.r4.u32, 0, 0});
  if (position != 0) {
    Store8(base, position, kThingModelObject);
    CallGuest(ctx, base, slots::ObjectModelKindCheck, {position, 0});
  }
  ctx.r3.u64 = position;
}

TB_GUEST_FUNCTION(CreateHeldObjectInstance) {
  const uint32_t record = ctx.r3.u32, character = ctx.r4.u32;
  const uint32_t position =
      CallGuest(ctx, base, slots::CreateObjectInstance, {record, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32});
  if (position == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  Store8(base, position, kThingModelObject);
  CallGuest(ctx, base, slots::ObjectModelKindCheck, {position, 0});
  if (const uint32_t instance = Load32(base, record + kObjModelRecord); instance != 0) {
    const float extra = static_cast<float>(Load16(base, record)) * ImageFloat(base, kConst40DC);
    store_scale(ctx, base, instance, extra * LoadF32(base, instance + 20));
  }
  CallGuest(ctx, base, slots::PutObjectInCharacterHand, {record, character});
  ctx.r3.u64 = position;
}

TB_GUEST_FUNCTION(CreateKind8Extra) {
  const uint32_t record = ctx.r3.u32, character = ctx.r4.u32;
  StoreF32(base, record + kObjStrength,
           static_cast<float>(static_cast<int32_t>(Load32(base, record + kObjStrength))) * ImageFloat(base, kConst3D04));
  const int32_t model = static_cast<int16_t>(Load16(base, record + kObjModel));
  if (AssetEntry(base, model) == 0) {
    rex::GetLogger("stage")->warn("Stage set-up: carried item with model {} outside the asset table", model);
    ctx.r3.u64 = 0;
    return;
  }
  CallGuest(ctx, base, slots::AssetLoadOnce, {static_cast<uint32_t>(model)});
  ctx.r3.u64 = CallGuest(ctx, base, slots::CreateHeldObjectInstance, {record, character, asset_header(base, record), 0, 0});
}
