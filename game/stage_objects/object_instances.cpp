// An object's position record and model instance, tied to its set-up record;
// models loaded once through the image's asset table; attachment slots and
// item pairs.
#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "world_records/character_record.h"
#include "character_models/character_models.h"
#include "game_pools/pools.h"
#include "rex/logging.h"
#include "scene/scene.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"
#include "game_items/upper_calls.h"

using namespace tb;

namespace {

// Gives an object record its two runtime partners, a position record and a model instance, and
// ties the three together. CreateObjectInstance does the core work, and the other creators wrap it
// to add an asset lookup, a parent character, another thing type or a place in a character's hand.
// They pass guest addresses and return the position, with 0 for failure. AssetLoadOnce brings in a
// model's files separately, so code that needs them loaded calls it before creating the instance,
// as CreateKind8Extra does.
constexpr uint32_t kOutlineSize = 80;
constexpr uint32_t kStagePool = 1;
constexpr uint32_t kSecondModelName = 0x82003FF8;
// Objects of this kind take their model from AllocAnimatedModel, others from AllocModelRecord; a
// model handed in by the caller is used as it is.
constexpr uint8_t kAnimatedKind = 40;

void store_scale(PPCContext& ctx, uint8_t* base, uint32_t instance, float scale) {
  slots::StoreFloatAt20.Call(ctx, base, instance, scale);
}

// The model header of a record's model, 0 when its number names none.
uint32_t asset_header(const uint8_t* base, uint32_t record) {
  const uint32_t entry = AssetEntry(base, View<ObjectRecord>(base, record).model_number);
  return entry != 0 ? Load32(base, entry) : 0;
}

}  // namespace

// A nonzero arg3 or arg4 is used as the position or the model instance, and a zero has one
// allocated. On failure the object record has not been written yet, so its old model and position
// fields stay as they were.
TB_GUEST_SIGNED_FUNCTION(CreateObjectInstance, uint32_t record, uint32_t header, uint32_t arg3, uint32_t arg4) {
  auto& o = View<ObjectRecord>(base, record);
  uint32_t position = arg3, instance = arg4;
  if (position == 0) position = StageObjectsCallsUp().take_free_position.Call(ctx, base);
  if (instance == 0)
    instance = (o.kind == kAnimatedKind ? slots::AllocAnimatedModel : slots::AllocModelRecord).Call(ctx, base, header);
  // Both partners are obtained before either is tested, so when one is missing the other can be
  // given back. This applies to one supplied by the caller too.
  if (position == 0) {
    if (instance != 0) slots::ModelRecordClearHeader.Call(ctx, base, instance);
    return 0;
  }
  if (instance == 0) {
    StageObjectsCallsUp().release_position.Call(ctx, base, position);
    return 0;
  }
  o.model = instance;
  o.outline = 0;
  const uint8_t flags = o.flag_byte;
  if ((o.flags & kObjFlagOutline) != 0) {
    o.outline = slots::PoolAllocRaw.Call(ctx, base, kOutlineSize, kStagePool);
    o.flag_byte = flags | kObjByteOutline;
  } else {
    o.flag_byte = flags & ~kObjByteOutline;
  }
  o.position = position;
  // The motion routines read this field as the address of the object's motion record, so a new
  // instance starts with none.
  o.linked = 0;
  o.colour[0] = 0;
  const float zero = ImageFloat(base, kConstA80);
  o.damage = zero;
  for (uint32_t k = 1; k < 4; ++k) o.colour[k] = 0;
  for (uint8_t& c : o.target_colour) c = 0;
  auto& model_record = View<ModelRecord>(base, instance);
  model_record.word0 = 0xFFFF;
  model_record.word4 = 0;
  const uint32_t entry = AssetEntry(base, o.model_number);
  // A model number outside the table falls back to the image constant. The scale must be set here
  // because the attached and held creators multiply the value they find.
  store_scale(ctx, base, instance, entry != 0 ? View<AssetRecord>(base, entry).scale.get() : ImageFloat(base, kConstAD8));
  auto& p = View<PositionRecord>(base, position);
  p.x = zero;
  // The owner is the way back from a position to its record; FindActiveObjectByNumber and
  // RequestLinkedObjectStates depend on it. The search also skips positions whose type is not
  // kThingObject.
  p.owner = record;
  p.type = kThingObject;
  o.place[0] = zero;
  p.y = zero;
  o.place[1] = zero;
  p.z = zero;
  o.place[2] = zero;
  // The new position has zero coordinates and no ground cell, while the motion step starts its
  // tile walk from this field, so the object has to be placed first.
  p.triangle = 0;
  return position;
}

// The two zeros make CreateObjectInstance allocate both the position and the model.
TB_GUEST_SIGNED_FUNCTION(CreateObjectInstanceFresh, uint32_t arg1, uint32_t arg2) {
  return slots::CreateObjectInstance.Call(ctx, base, arg1, arg2, 0u, 0u);
}

// Looks up the header by the record's own model number, without loading the model's files.
TB_GUEST_SIGNED_FUNCTION(CreateObjectInstanceFromAsset, uint32_t record) {
  return slots::CreateObjectInstanceFresh.Call(ctx, base, record, asset_header(base, record));
}

TB_GUEST_SIGNED_FUNCTION(CreateAttachedInstance, uint32_t record, uint32_t character, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5) {
  const uint32_t position =
      slots::CreateObjectInstance.Call(ctx, base, record, arg3, arg4, arg5);
  const uint32_t instance = View<ObjectRecord>(base, record).model;
  // The position is the real success test: after a failed creation the record's model field may
  // still hold an earlier instance.
  if (position == 0 || instance == 0) {
    return position;
  }
  const float extra = ImageFloat(base, kConst40DC) * static_cast<float>(View<ObjectRecord>(base, record).extra_scale.get());
  // Multiplies the scale set at creation instead of replacing it. An asset scale of 2 with an
  // extra factor of 0.5 ends as 1.
  store_scale(ctx, base, instance, View<ModelRecord>(base, instance).scale.get() * extra);
  auto& chr = View<CharacterRecord>(base, character);
  const uint32_t character_model = chr.model;
  View<ModelRecord>(base, instance).parent_model = character_model;
  const uint32_t character_header = View<ModelRecord>(base, character_model).header.get();
  // A character model without a header or special nodes gives a parent node of 0 instead of a read
  // near address 0.
  const uint32_t nodes = character_header != 0 ? View<ModelHeader>(base, character_header).special_nodes.get() : 0;
  View<ModelRecord>(base, instance).parent_node = nodes != 0 ? Load32(base, nodes + 24) : 0;
  StageObjectsCallsUp().attach_child_position.Call(ctx, base, position, chr.position.get());
  // The character has one such field, so a second attachment overwrites the first one's position
  // here.
  chr.attached = position;
  return position;
}

// Returns 1 when this call did the loading. A 0 means either an unknown model number or one
// already loaded, so it can't be read as an error.
TB_GUEST_SIGNED_FUNCTION(AssetLoadOnce, int32_t model) {
  const uint32_t entry = AssetEntry(base, model);
  if (entry == 0) {
    // Set-up data names the model; a number past the table is not loaded.
    rex::GetLogger("stage")->warn("Stage set-up: model {} is not in the asset table", model);
    return 0;
  }
  auto& asset = View<AssetRecord>(base, entry);
  if (asset.loaded != 0) {
    return 0;
  }
  const uint32_t header = asset.header;
  ItemsCallsUp().load_character_model_files.Call(ctx, base, header, static_cast<uint32_t>(asset.name), kSecondModelName,
                                                 static_cast<uint32_t>(View<ModelHeader>(base, header).special_nodes),
                                                 Load32(base, header));
  slots::ModelPrepareStates.Call(ctx, base, header);
  // Set after the files are loaded and the states prepared, so later calls for this model return
  // early.
  asset.loaded = 1;
  return 1;
}

// Takes the first slot whose lowest free bit is set and returns its guest address, or 0 when none
// is free. Slots lie 72 bytes apart, so index 2 is at kAttachmentSlots + 144.
TB_GUEST_SIGNED_FUNCTION(TakeAttachmentSlot) {
  for (uint32_t i = 0; i < kAttachmentSlotCount; ++i) {
    const uint32_t slot = kAttachmentSlots + 72 * i;
    auto& s = View<AttachmentSlot>(base, slot);
    if ((s.free & 1) != 0) {
      s.free = 0;
      s.motion = 0;
      return slot;
    }
  }
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(LinkObjectPair, uint32_t a, uint32_t b) {
  PairItems(base, a, b);
  return a;
}

TB_GUEST_SIGNED_FUNCTION(CreateObjectInstanceType4, uint32_t arg1, uint32_t arg2) {
  const uint32_t position = slots::CreateObjectInstance.Call(ctx, base, arg1, arg2, 0u, 0u);
  if (position != 0) {
    // Replaces the type given at creation, before the kind check runs. With this type the object
    // is passed over by FindActiveObjectByNumber.
    View<PositionRecord>(base, position).type = kThingModelObject;
    slots::ObjectModelKindCheck.Call(ctx, base, position, 0u);
  }
  return position;
}

TB_GUEST_SIGNED_FUNCTION(CreateHeldObjectInstance, uint32_t record, uint32_t character, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5) {
  const uint32_t position =
      slots::CreateObjectInstance.Call(ctx, base, record, arg3, arg4, arg5);
  if (position == 0) {
    return 0;
  }
  View<PositionRecord>(base, position).type = kThingModelObject;
  slots::ObjectModelKindCheck.Call(ctx, base, position, 0u);
  const auto& o = View<ObjectRecord>(base, record);
  // The extra scale is applied before the object is put in the hand; a missing model skips the
  // scaling but not the hand placement.
  if (const uint32_t instance = o.model; instance != 0) {
    const float extra = static_cast<float>(o.extra_scale.get()) * ImageFloat(base, kConst40DC);
    store_scale(ctx, base, instance, extra * View<ModelRecord>(base, instance).scale.get());
  }
  slots::PutObjectInCharacterHand.Call(ctx, base, record, character);
  return position;
}

TB_GUEST_SIGNED_FUNCTION(CreateKind8Extra, uint32_t record, uint32_t character) {
  auto& o = View<ObjectRecord>(base, record);
  // The strength is converted before the model number is checked, so the record is changed even
  // when the function then returns 0.
  SetupIntegerToFloat(o.strength, ImageFloat(base, kConst3D04));
  const int32_t model = o.model_number;
  if (AssetEntry(base, model) == 0) {
    rex::GetLogger("stage")->warn("Stage set-up: carried item with model {} outside the asset table", model);
    return 0;
  }
  // The result is ignored because 0 also covers a model loaded earlier, and an unknown number has
  // already been turned away above.
  slots::AssetLoadOnce.Call(ctx, base, static_cast<int32_t>(model));
  return slots::CreateHeldObjectInstance.Call(ctx, base, record, character, asset_header(base, record), 0u, 0u);
}
