// Set-up kinds that need more than plain creation: an object that faces a
// target pad (6), one with a sequence block that may be mounted on a node of
// another object (10), one with four sequence blocks (11) and one carried by
// a character (17).
#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "world_records/character_record.h"
#include "character_models/animated_model.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "players/present_players.h"
#include "rex/logging.h"
#include "scene/scene.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// This is the address of a float in the image, not the angle itself, so it has to be read through
// ImageFloat.
constexpr uint32_t kMountAngle = 0x82004154;
// In bytes, and a multiple of four because the template is copied word by word: 116 / 4 = 29
// words. It is also the stride between the consecutive blocks of a four-panel record.
constexpr uint32_t kSequenceBlockSize = 116;
constexpr uint32_t kSetPositionFlag = 0x40000000;
// All bits set means that the model number in the record is used.
constexpr uint32_t kNoOverride = 0xFFFFFFFF;

auto log() { return rex::GetLogger("stage"); }

void copy_template(uint8_t* base, uint32_t to) {
  for (uint32_t k = 0; k < kSequenceBlockSize; k += 4) Store32(base, to + k, Load32(base, kSequenceTemplate + k));
}

// Entry k of the node table of an object's model, 0 when a link is missing.
uint32_t model_node(const uint8_t* base, uint32_t object, uint32_t k) {
  // Each link is tested before it is followed, so an object without an instance gives 0 instead of
  // a read through a null address.
  const uint32_t instance = View<ObjectRecord>(base, object).model;
  const uint32_t header = instance != 0 ? View<ModelRecord>(base, instance).header.get() : 0;
  const uint32_t table = header != 0 ? View<ModelHeader>(base, header).special_nodes.get() : 0;
  return table != 0 ? Load32(base, table + 4 * k) : 0;
}

// Rewrites the strength in place. Only the paths that build the instance in this code call it;
// those that go through CreateObjectFromSetup do not.
void convert_strength(uint8_t* base, uint32_t record) {
  SetupIntegerToFloat(View<ObjectRecord>(base, record).strength, ImageFloat(base, kConst3D04));
}

}  // namespace

// Creates the object first, because the position and model read afterwards belong to the created
// object. It then builds the head matrix from the target pad and resets the sweep. With a negative
// pad number the object stays as plain creation left it.
TB_GUEST_FUNCTION(SetupAimedObject) {
  const uint32_t stage = ctx.r3.u32, record = ctx.r4.u32;
  const int32_t index = ctx.r5.s32;
  slots::CreateObjectFromSetup.Call(ctx, base, stage, record, static_cast<int32_t>(index));
  auto& c = View<CameraRecord>(base, record);
  const int32_t target = c.target_pad;
  if (target < 0) return;
  const uint32_t pad = PadAddress(base, target);
  const uint32_t position = c.object.position;
  const uint32_t node = model_node(base, record, 0);
  const uint32_t pivot = node != 0 ? View<ModelNode>(base, node).data.get() : 0;
  if (pad == 0 || position == 0 || pivot == 0) {
    log()->warn("Stage set-up: aimed record {} has no pad, place or pivot to aim with", index + 1);
    return;
  }
  // The pivot is copied to the stack because the rotation overwrites its vector, and the model
  // node's own data must stay unrotated.
  GuestFrame frame(ctx, 16);
  const uint32_t w = frame.locals();
  for (uint32_t k = 0; k < 3; ++k) Store32(base, w + 4 * k, Load32(base, pivot + 4 * k));
  slots::MatrixRotateVector.Call(ctx, base, record + kObjMatrix, w);
  const auto& p = View<PositionRecord>(base, position);
  const auto& turned = View<Vec3>(base, w);
  // The rotated offset plus the object's place gives the pivot in world space.
  float wx = turned.x + p.x;
  float wy = turned.y + p.y;
  float wz = turned.z + p.z;
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  ctx.f1.f64 = zero, ctx.f2.f64 = zero, ctx.f3.f64 = zero;
  const auto& aim = View<StagePad>(base, pad);
  // The vector runs from the pad to the pivot, not the other way. A pivot at x 10 and a pad at x 4
  // give +6.
  ctx.f4.f64 = wx - aim.position[0], ctx.f5.f64 = wy - aim.position[1], ctx.f6.f64 = wz - aim.position[2];
  ctx.f7.f64 = zero, ctx.f8.f64 = one, ctx.f9.f64 = zero;
  CallGuest(ctx, base, slots::MatrixLookAtAlt, {record + kCameraHeadMatrix});
  // Scaling has to follow the look-at call, which writes the matrix.
  slots::MatrixScale3x3.Call(ctx, base, c.object.model.at(base).scale.get(), record + kCameraHeadMatrix);
  // The conversion overwrites the set-up integers with floats, so the mark keeps a repeated set-up
  // of the same record from converting them again.
  if (c.converted == 0) {
    c.converted = 1;
    SetupIntegerToFloat(c.range);
    const float factor = ImageFloat(base, kConst414C);
    for (be<float>* field : {&c.sweep_targets[0], &c.sweep_targets[1], &c.top_sweep_speed})
      SetupIntegerToFloat(*field, factor);
  }
  // Copied after the conversion, so the sweep starts from the float targets and not from the raw
  // integers.
  std::memcpy(&c.sweep, &c.sweep_targets[0], sizeof c.sweep);
  c.sweep_speed = zero;
  c.sweep_side = 0;
  // Only x and z are passed, so a height difference between pivot and pad does not change the yaw.
  slots::AngleOfVector2.Call(ctx, base, wx - aim.position[0], wz - aim.position[2]);
  c.base_yaw = static_cast<float>(ctx.f1.f64);
  c.seen_ticks = 0;
}

// The sequence block is prepared first on both paths. A record with a pad or the carried flag is
// then created normally; any other is hung on a node of its carrier's model.
TB_GUEST_SIGNED_FUNCTION(SetupMountedObject, uint32_t stage, uint32_t record, int32_t index) {
  auto& m = View<MountedObjectRecord>(base, record);
  auto& o = m.object;
  copy_template(base, record + kObjSequences);
  slots::SelectBuiltinSequence.Call(ctx, base, record + kObjSequences, static_cast<uint32_t>(m.first_sequence));
  if (o.pad >= 0 || (o.flags & kObjFlagObjectCarried) != 0) {
    slots::CreateObjectFromSetup.Call(ctx, base, stage, record, static_cast<int32_t>(index));
  } else {
    const int32_t model = o.model_number;
    // The carrier is named relative to this record: index 12 with a carrier index of -3 looks up
    // record 9. A sum below zero or past the list's end gives 0 and is refused below.
    const uint32_t carrier =
        slots::SetupRecordByIndex.Call(ctx, base, static_cast<int32_t>(index + m.carrier_index));
    // The carrier must be an object in play with a model to hang on.
    const auto* held_by = carrier != 0 ? &View<ObjectRecord>(base, carrier) : nullptr;
    // The model field is read only for object kinds, since other records need not have an object's
    // layout.
    const uint32_t carrier_instance = held_by != nullptr && IsObjectKind(held_by->kind) ? held_by->model.get() : 0;
    if (AssetEntry(base, model) == 0 || carrier_instance == 0 || held_by->position == 0) {
      log()->warn("Stage set-up: mounted record {} has no model or no carrier in play", index + 1);
      return;
    }
    slots::AssetLoadOnce.Call(ctx, base, static_cast<int32_t>(model));
    convert_strength(base, record);
    const float extra = ImageFloat(base, kConst40DC) * static_cast<float>(o.extra_scale.get());
    // WalkSetupRecordsForObject passes over records with this bit when it looks for placed objects
    // to offer.
    if (slots::CountPlayers.Call(ctx, base) > 1) o.flag_byte |= kObjByteMultiplayer;
    const uint32_t t = slots::CreateObjectInstanceFromAsset.Call(ctx, base, record);
    const uint32_t s = slots::TakeAttachmentSlot.Call(ctx, base);
    o.linked = s;
    // Mounting needs both the instance and the slot; without either, no parent is set and nothing
    // is attached.
    if (t != 0 && s != 0) {
      o.state |= kObjectOnModelPart;
      const uint32_t instance = o.model;
      slots::StoreFloatAt20.Call(ctx, base, instance, View<ModelRecord>(base, instance).scale.get() * extra);
      View<ModelRecord>(base, instance).parent_model = carrier_instance;
      const int32_t selector = m.carrier_node;
      // Selectors 0 to 2 pick their own table entry and everything else picks entry 3, so both -1
      // and 5 give entry 3.
      View<ModelRecord>(base, instance).parent_node =
          model_node(base, carrier, selector >= 0 && selector <= 2 ? selector : 3);
      StageObjectsCallsUp().attach_child_position.Call(ctx, base, t, held_by->position.get());
      slots::MatrixRotationX.Call(ctx, base, ImageFloat(base, kMountAngle), s + 4);
      const float carrier_scale = View<ModelRecord>(base, carrier_instance).scale.get();
      // A carrier of scale zero leaves the relative matrix unscaled.
      if (carrier_scale != 0.0f) {
        // Dividing takes the carrier's scale out of the relative matrix: 0.5 on a carrier of scale
        // 2 gives 0.25. The rotation must already be in the matrix.
        slots::MatrixScale3x3.Call(ctx, base, View<ModelRecord>(base, instance).scale.get() / carrier_scale, s + 4);
      }
    }
  }
  // Read again here because either path above may have set it; it can still be 0.
  const uint32_t position = o.position;
  if ((o.flags & kSetPositionFlag) != 0 && position != 0)
    View<PositionRecord>(base, position).flags |= kPositionFlagPassChoice;
}

// Fills all four blocks before the object is created. They lie at offsets 0, 116, 232 and 348 from
// the first, each with its own starting sequence.
TB_GUEST_SIGNED_FUNCTION(SetupFourPanelObject, uint32_t stage, uint32_t record, uint32_t index) {
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t block = record + kObjSequences + kSequenceBlockSize * k;
    copy_template(base, block);
    slots::SelectBuiltinSequence.Call(ctx, base, block, View<PanelObjectRecord>(base, record).first_sequences[k]);
  }
  slots::CreateObjectFromSetup.Call(ctx, base, stage, record, static_cast<int32_t>(index));
}

TB_GUEST_SIGNED_FUNCTION(SetupCarriedObject, uint32_t stage, uint32_t record, int32_t index) {
  const auto& o = View<ObjectRecord>(base, record);
  if ((o.flags & kObjFlagCharacterCarried) == 0) {
    slots::CreateObjectFromSetup.Call(ctx, base, stage, record, static_cast<int32_t>(index));
    return;
  }
  // With the character flag set, the pad field holds a character id instead of a pad number.
  const int32_t id = o.pad;
  const uint32_t c = StageObjectsCallsUp().find_character_slot_by_id.Call(ctx, base, static_cast<uint32_t>(id));
  // The character must have both a position and a model, or the object is left uncreated.
  if (c == 0 || View<CharacterRecord>(base, c).position == 0 || View<CharacterRecord>(base, c).model == 0) {
    log()->warn("Stage set-up: character {} of carried record {} is not there", id + 1, index + 1);
    return;
  }
  slots::CreateCarriedObject.Call(ctx, base, record, c);
}

TB_GUEST_SIGNED_FUNCTION(CreateCarriedObject, uint32_t record, uint32_t character) {
  convert_strength(base, record);
  // While the override word is set, it replaces the model number of whichever record is created
  // here.
  const uint32_t override_model = Load32(base, kCarriedModelOverride);
  const int32_t model = override_model != kNoOverride ? static_cast<int32_t>(override_model)
                                                      : View<ObjectRecord>(base, record).model_number.get();
  const uint32_t entry = AssetEntry(base, model);
  if (entry == 0) {
    log()->warn("Stage set-up: carried object of model {} is not in the asset table", model);
    return 0;
  }
  slots::AssetLoadOnce.Call(ctx, base, static_cast<int32_t>(model));
  // The entry's first word is passed as the model header, and it is read only after the load call.
  return slots::CreateAttachedInstance.Call(ctx, base, record, character, Load32(base, entry), 0u, 0u);
}
