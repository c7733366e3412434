// The stage start's object set-up: the set-up data copied into the stage
// pool, pads resolved to their floor, pools sized from the record counts,
// then two walks of the record list. The first creates objects and
// characters and files tags, objectives, conditions and briefing texts; the
// second attaches carried objects to their carriers and builds the link
// lists. The data comes from the player's files: every record and pad is
// reached through the bounded accessors, so damaged data is skipped with a
// log line rather than read past.
#include <vector>

#include "world_geometry/placed_thing_routines.h"
#include "stage_objects/active_object_calls.h"
#include "character_models/character_models.h"
#include "character_models/animated_model.h"
#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "stage_words/stage_words.h"
#include "game_setup/game_setup.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "game_pools/pools.h"
#include "rex/logging.h"
#include "stage_objects/id_counters.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "stage_objects/player_items.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// First stage number that is refused: the test is stage < 59 on an unsigned value, so 0 to 58
// pass, and a negative number wraps to a large one and gets no set-up.
constexpr uint32_t kLastStage = 59;
constexpr uint32_t kStagePool = 1;
constexpr uint32_t kItemSlotCount = 8;
constexpr uint32_t kSlotPairs = 13;

auto log() { return rex::GetLogger("stage"); }

// Factor for the whole-number quantities of a record; the callers multiply by it to turn a stored
// integer into the float used at run time.
float setup_unit(const uint8_t* base) { return ImageFloat(base, kConst3D04); }
// Reads the word as signed before converting, so a stored 0xFFFFFFFE becomes -2.0 and not about
// 4.29 billion.
float int_field(const uint8_t* base, uint32_t at) { return static_cast<float>(static_cast<int32_t>(Load32(base, at))); }

// One entry of the record list: the record's address and its place counted from 0. Records name
// each other by distance in places, so the index has to count every record walked, also those that
// later create nothing. Log lines print index + 1.
struct Record {
  uint32_t at;
  int32_t index;
};

// Walks the variable-length records once, so that both passes see the same list and the same
// numbering. It ends at the end marker, at the first record that does not fit the section, or at
// kSetupRecordLimit; records collected before that point are kept. An absent list gives an empty
// vector.
std::vector<Record> list_records(PPCContext& ctx, uint8_t* base) {
  std::vector<Record> records;
  const SetupListExtent list = SetupList(base);
  int32_t index = 0;
  for (uint32_t at = list.start; at != 0 && at + 4 <= list.end && index < kSetupRecordLimit; ++index) {
    if (View<SetupRecordHead>(base, at).kind == kSetupEnd) break;
    // The size is counted in 32-bit words, hence the step of 4 * words below: a record of 32 words
    // moves the walk on by 128 bytes.
    const uint32_t words = slots::SetupRecordSizeWords.Call(ctx, base, at);
    if (!RecordFits(list, at, words)) break;
    records.push_back({at, index});
    at += 4 * words;
  }
  return records;
}

// Turns a relative reference into an object record. The difference is signed: record 12 with a
// difference of -3 asks for record 9. Callers test the answer for 0 before using it.
uint32_t object_at(PPCContext& ctx, uint8_t* base, int32_t index, int32_t difference) {
  return slots::ObjectRecordByIndex.Call(ctx, base, static_cast<int32_t>(index + difference));
}

// Copies the sections; a section that is missing, empty, oversized or not
// copied leaves its word 0 and its size 0 in the header copy.
void copy_sections(PPCContext& ctx, uint8_t* base, uint32_t header) {
  for (uint32_t i = 0; i < kSetupSectionCount; ++i) {
    // The header copy still holds the addresses of the source data; each one is replaced by a
    // stage pool copy in the section table, so later edits in place do not touch the source.
    const uint32_t from = Load32(base, header + 4 * i);
    const uint32_t size = Load32(base, header + kSetupSizesOffset + 4 * i);
    uint32_t copy = 0;
    // The last test catches an address range that wraps: 0xFFFFFFF0 with a size of 0x20 sums to
    // 0x10, which is below the start, and is refused. A section whose address and size are both 0
    // counts as absent and gets no log line.
    if (from != 0 && size != 0 && size <= kSetupSectionLimit && from + size > from)
      copy = slots::PoolDuplicateBlock.Call(ctx, base, from, size, kStagePool);
    else if (from != 0 || size != 0)
      log()->warn("Stage set-up: section {} ({} bytes) is left out", i, size);
    Store32(base, kSetupSections + 4 * i, copy);
    // The pad and path loops take their bounds from the header copy, so the size has to fall to 0
    // together with the table word.
    if (copy == 0) Store32(base, header + kSetupSizesOffset + 4 * i, 0);
  }
  // These two words are carried over as they are, without a copy. They fill words 8 and 9 of the
  // table, the last of the ten that the path without a header clears.
  const auto& h = View<SetupHeader>(base, header);
  Store32(base, kSetupSections + 32, h.node_labels);
  Store32(base, kSetupSections + 36, h.group_labels);
}

// Fills in the length of each path's id list, which the data marks by a negative terminator
// instead of a count: 5, 9, -1 gives 2. The table must already be the pool copy, because the count
// is written into its entries.
void count_id_lists(uint8_t* base, uint32_t header) {
  const uint32_t table = Load32(base, kStagePathsWord);
  const uint32_t size = Load32(base, header + kSetupSizesOffset + 16);
  if (table == 0) return;
  // Entries are 8 bytes. The walk ends at an entry whose list address is 0, or where a whole entry
  // no longer fits in the section.
  for (uint32_t at = table; at + 8 <= table + size && Load32(base, at) != 0; at += 8) {
    // The lists themselves are not sized by the header; a list longer than
    // any section cannot be a stage's.
    const uint32_t words = Load32(base, at);
    uint32_t n = 0;
    while (n < kSetupSectionLimit / 4 && static_cast<int32_t>(Load32(base, words + 4 * n)) >= 0) ++n;
    View<StagePathEntry>(base, at).count = static_cast<uint16_t>(n);
  }
}

// Scales one pad table in place and finds the floor under each pad. Since the scaling overwrites
// the stored values, it may run once per copied table; a second run would scale the positions
// twice. It has to come before the record walks, which place objects by these pads.
void resolve_pads(PPCContext& ctx, uint8_t* base, uint32_t header, bool bound) {
  const uint32_t table = Load32(base, bound ? kSetupBoundPadsWord : kSetupPadsWord);
  const uint32_t size =
      Load32(base, header + kSetupSizesOffset + 4 * (bound ? kSetupBoundPadSection : kSetupPadSection));
  const uint32_t stride = bound ? kBoundPadSize : kPadSize;
  if (table == 0) return;
  const float scale = LoadF32(base, kSetupPositionScale);
  // Integer division drops a partial pad at the end of the section, and a pad with name 0 ends the
  // table earlier.
  for (uint32_t n = 0; n < size / stride; ++n) {
    const uint32_t pad = table + stride * n;
    auto& p = View<StagePad>(base, pad);
    const uint32_t name = p.name;
    if (name == 0) break;
    // The position must be scaled before the floor lookup below, which is handed this same pad.
    for (be<float>& c : p.position) c = c * scale;
    // Bound pads also carry a box, whose six limits have to stay in the same units as the
    // position.
    if (bound) {
      auto& bp = View<BoundPad>(base, pad);
      for (be<float>* e : {&bp.side_min, &bp.side_max, &bp.up_min, &bp.up_max, &bp.look_min, &bp.look_max})
        *e = *e * scale;
    }
    // An answer of 0 means no floor was found, and 2 means the name did not lead to it but the
    // position did. Both are logged and the walk goes on, so one bad pad does not stop the stage.
    const uint32_t found = slots::FindRoomForPosition.Call(ctx, base, pad, name, pad + kPadFloor);
    if (found == 0) {
      log()->warn("Stage set-up: {}pad {} ({:#x}) has no floor", bound ? "bound " : "", n + 1, name);
    } else if (found == 2) {
      slots::TileDebugLabel.Call(ctx, base, p.floor.get());
      log()->warn("Stage set-up: {}pad {} found only by its position", bound ? "bound " : "", n + 1);
    }
  }
}

// Builds the bits that are compared with a record's exclusion word; one shared bit leaves the
// object out. Difficulty d gives bit d + 4 and two or more players give bit players + 20, so
// difficulty 1 with two players is 0x20 | 0x400000 = 0x400020. With one player no player bit is
// set. The range tests keep each shift below 32.
uint32_t exclusion_mask(PPCContext& ctx, uint8_t* base) {
  const uint32_t difficulty = slots::CurrentDifficulty.Call(ctx, base);
  const uint32_t players = slots::CountPlayers.Call(ctx, base);
  uint32_t mask = difficulty + 4 < 32 ? 1u << (difficulty + 4) : 0;
  if (static_cast<int32_t>(players) >= 2 && players + 20 < 32) mask |= 1u << (players + 20);
  return mask;
}

// Fits a kind 20 record to the item slot chosen for a game of two or more players. It writes the
// slot's count into the matching pair of the record, and must therefore run before the pairs are
// read for loading and creation. It only ever raises skip, so the caller starts it at false.
void kind20_slot_step(PPCContext& ctx, uint8_t* base, uint32_t record, int32_t index, bool& skip) {
  const int32_t slot = static_cast<int32_t>(Load32(base, kCurrentItemSlot));
  const uint32_t slots_table = StageObjectsCallsUp().current_mode_item_slots.Call(ctx, base);
  if (slot < 0 || slot >= static_cast<int32_t>(kItemSlotCount) || slots_table == 0) {
    log()->warn("Stage set-up: record {} (item set) has no current item slot", index + 1);
    skip = true;
    return;
  }
  const auto& e = View<ItemSlotRecord>(base, slots_table + 8 * static_cast<uint32_t>(slot));
  // The pair number counts from 1: 3 changes pairs[2]. A number outside 1 to 13 changes no pair,
  // but the count still decides whether the record is skipped.
  const int32_t n = e.pair;
  const int32_t c = e.count;
  if (n >= 1 && n <= static_cast<int32_t>(kSlotPairs))
    View<AmmoBoxRecord>(base, record).pairs[n - 1].count = static_cast<uint16_t>(c);
  if (c <= 0) skip = true;
}

// Handles one record of the first walk, in list order. The exclusion test is made per kind,
// because some kinds, such as tags, objectives and conditions, are filed whatever the mask says.
void pass_one(PPCContext& ctx, uint8_t* base, uint32_t stage, const Record& r, uint32_t mask) {
  const uint32_t record = r.at;
  const uint32_t index = static_cast<uint32_t>(r.index);
  const uint8_t kind = View<SetupRecordHead>(base, record).kind;
  const bool excluded = (View<ObjectRecord>(base, record).exclusion.get() & mask) != 0;
  // The object fields are read and written through fixed offsets, so an object record shorter than
  // the plain object layout would reach into its neighbour.
  if (IsObjectKind(kind) && !RecordFits(SetupList(base), record, kPlainObjectWords)) {
    log()->warn("Stage set-up: object record {} is cut short; left out", r.index + 1);
    return;
  }
  // Returns nothing; whether an object came into being is read afterwards from the record's own
  // model and position words.
  const auto create = [&] { slots::CreateObjectFromSetup.Call(ctx, base, stage, record, static_cast<int32_t>(index)); };
  const float c0 = ImageFloat(base, kSetupDefaultC0), c1 = ImageFloat(base, kSetupDefaultC1);
  UnplacedDataMissing(base, kSetupDefaultC0, 8, "kSetupDefaultC0, kSetupDefaultC1, kSetupHeightC3, kSetupHalfLengthL, "
                      "kSetupPositionUnit",
                      "the scripted and driven objects start their fields at 0, driven objects mark no floor, and "
                      "segment objects and positions take no length");
  switch (kind) {
    case 1:
      if (!excluded) slots::SetupDoor.Call(ctx, base, stage, record, static_cast<int32_t>(index));
      break;
    case 2:
      // Overrides the scale stored at the start of the set-up. The value stays until another such
      // record or the next set-up, so its place in the list matters to the records after it.
      StoreF32(base, kDoorPadScale,
               static_cast<float>(SetupInteger(View<DoorScaleRecord>(base, record).scale)) * setup_unit(base));
      break;
    case 3: case 4: case 5: case 7: case 12: case 36: case 41: case 42: case 43:
      if (!excluded) create();
      break;
    case 6:
      if (!excluded) CallGuest(ctx, base, slots::SetupAimedObject, {stage, record, index});
      break;
    case 8:
      if (!excluded) slots::SetupKind8Item.Call(ctx, base, stage, record, index);
      break;
    // Passed on without the exclusion test, unlike the object kinds around it.
    case 9: StageObjectsCallsUp().spawn_guard_from_setup.Call(ctx, base, stage, record, index); break;
    case 10:
      if (!excluded) slots::SetupMountedObject.Call(ctx, base, stage, record, static_cast<int32_t>(index));
      break;
    case 11:
      if (!excluded) slots::SetupFourPanelObject.Call(ctx, base, stage, record, index);
      break;
    case 13:
      if (!excluded) slots::SetupKind13Object.Call(ctx, base, stage, record, index);
      break;
    case 17:
      if (!excluded) slots::SetupCarriedObject.Call(ctx, base, stage, record, static_cast<int32_t>(index));
      break;
    case 18: {
      const auto& setting = View<CharacterByteRecord>(base, record);
      const uint32_t id = setting.character;
      const uint32_t c = StageObjectsCallsUp().find_character_slot_by_id.Call(ctx, base, id);
      // The byte is written only for a slot with both of these words set. The lookup happens at
      // this point of the walk, when guards of later records have not been spawned yet.
      if (c != 0 && Load32(base, c + 24) != 0 && Load32(base, c + 28) != 0)
        Store8(base, c + 16, static_cast<uint8_t>(setting.value.get()));
      else
        log()->warn("Stage set-up: character {} of record {} is not there", static_cast<int32_t>(id + 1u), r.index + 1);
      break;
    }
    case 20: {
      bool skip = false;
      // With fewer than two players the record keeps the counts it came with.
      if (static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)) >= 2)
        kind20_slot_step(ctx, base, record, r.index, skip);
      if (skip || excluded) break;
      for (uint32_t i = 0; i < kSlotPairs; ++i) {
        const auto& pair = View<AmmoBoxRecord>(base, record).pairs[i];
        const int16_t asset = pair.asset;
        // Loads the asset of each pair in use before the object is created. A count of 0 or an
        // asset of -1 marks an unused pair.
        if (pair.count != 0 && asset != -1)
          slots::AssetLoadOnce.Call(ctx, base, static_cast<int32_t>(static_cast<int32_t>(asset)));
      }
      create();
      break;
    }
    case 21: {
      // The exclusion counts only while the variant word is 0; with any other value the armour is
      // created regardless of the mask.
      if (excluded && Load32(base, kGameVariantWord) == 0) break;
      auto& armour = View<ArmourRecord>(base, record);
      // Converts the stored integer in place and then copies it, so the armour starts full. Both
      // must be done before creation, when the record still holds its integer form.
      SetupIntegerToFloat(armour.full_amount, setup_unit(base));
      armour.amount = armour.full_amount.get();
      create();
      break;
    }
    case 22: {
      auto& tag = View<TagRecord>(base, record);
      // The distance leads from the tag to its object. An object later in the list has not been
      // created at this point, so its position is still 0 and it gets no tagged state.
      const uint32_t object = object_at(ctx, base, r.index, tag.distance);
      tag.object = object;
      // Only an object this set-up created is tagged: one its stage excluded
      // keeps its tag record, but no lookup hands it out.
      if (object != 0 && View<ObjectRecord>(base, object).position != 0)
        View<ObjectRecord>(base, object).state |= kObjStateTagged;
      slots::PushKind22Tag.Call(ctx, base, record);
      break;
    }
    case 23:
      slots::RegisterObjectiveStart.Call(ctx, base, record);
      break;
    case 30:
      slots::PushKind30Condition.Call(ctx, base, record);
      break;
    case 32:
      slots::PushKind32Condition.Call(ctx, base, record);
      break;
    case 33:
      slots::PushKind33Condition.Call(ctx, base, record);
      break;
    case 35:
      slots::PushKind35Record.Call(ctx, base, record);
      break;
    case 37: {
      auto& entry = View<PlayerEntryRecord>(base, record);
      const uint32_t object = object_at(ctx, base, r.index, entry.distance);
      // The resolved address is kept in the entry before it is filed, so that users of the list
      // need not repeat the relative lookup.
      entry.object = object;
      if (object != 0) View<ObjectRecord>(base, object).state |= kObjStateListed;
      slots::PushPlayerEntry.Call(ctx, base, record);
      break;
    }
    case 39: {
      if (excluded) break;
      create();
      // The model exists only after create(). Each step down to the first child of the special
      // node may be 0, in which case the switch state is left alone.
      if (const uint32_t model = View<ObjectRecord>(base, record).model.get(); model != 0) {
        const uint32_t block = View<ModelRecord>(base, model).header.get();
        const uint32_t inner = block != 0 ? View<ModelHeader>(base, block).special_nodes.get() : 0;
        const uint32_t node = inner != 0 ? View<ModelNode>(base, inner).first_child.get() : 0;
        if (node != 0) {
          const uint32_t state = slots::ModelNodeState.Call(ctx, base, model, node);
          // Flag set stores 0, flag clear stores 1.
          if (state != 0) Store32(base, state, (View<ObjectRecord>(base, record).flags.get() & kObjFlagKind) != 0 ? 0 : 1);
        }
      }
      auto& vehicle = View<VehicleRecord>(base, record);
      // The run-time fields are reset after creation, so nothing the file held in them reaches the
      // first update of the vehicle.
      vehicle.speed = c0;
      for (be<float>& w : vehicle.wheel_spin) w = 0.0f;
      vehicle.steering = c0;
      vehicle.target_speed = c0;
      vehicle.ramp_left = c1;
      vehicle.turn_speed = c0;
      vehicle.heading = c0;
      // The field arrives as a list id and leaves as the list that was found, so this line must
      // run once per record. The offset of 0 starts that list at its beginning, and -1 stands for
      // no return.
      vehicle.ai_list = StageObjectsCallsUp().find_ai_list.Call(ctx, base, vehicle.ai_list.get());
      vehicle.ai_offset = 0;
      vehicle.ai_return = -1;
      vehicle.path = 0;
      vehicle.path_index = 0;
      vehicle.engine_sound = 0;
      break;
    }
    case 40: {
      if (excluded) break;
      create();
      auto& rotor = View<RotorRecord>(base, record);
      // Same treatment as the vehicle: animated values are reset after creation, and the list id
      // below is exchanged for the list itself.
      for (be<float>* f : {&rotor.rotor_angle, &rotor.rotor_speed, &rotor.rotor_target, &rotor.value,
                           &rotor.value_target, &rotor.word164})
        *f = c0;
      rotor.rotor_ramp_left = c1;
      rotor.value_ramp_left = c1;
      rotor.ai_list = StageObjectsCallsUp().find_ai_list.Call(ctx, base, rotor.ai_list.get());
      rotor.ai_offset = 0;
      rotor.ai_return = -1;
      for (be<uint32_t>* w : {&rotor.word168[0], &rotor.word168[1], &rotor.engine_sound}) *w = 0;
      break;
    }
    case 45: {
      if (excluded) break;
      // The item asset has to be loaded before create() makes the object that uses it.
      StageObjectsCallsUp().ensure_item_asset_loaded.Call(ctx, base, 32u);
      create();
      auto& facing = View<FacingObjectRecord>(base, record);
      facing.tilt = c0;
      facing.swivel = c0;
      // Needs the matrix that create() has set up. The answer comes back in ctx.f1, so no other
      // guest call may come between this one and the yaw below. The yaw is the full turn less the
      // angle: a quarter turn gives three quarters, and an angle of 0 gives a full turn, not 0.
      slots::AngleOfVector2.Call(ctx, base, static_cast<float>(facing.object.matrix[8]),
                                 static_cast<float>(facing.object.matrix[10]));
      // C2 is the full turn the angle is taken from.
      facing.yaw = UnplacedFloatOr(base, kSetupFullTurnC2, ImageFloat(base, kFullTurnRadians), "kSetupFullTurnC2",
                                   "a driven object's yaw is a full turn less its angle, the image's full turn") -
                   static_cast<float>(ctx.f1.f64);
      // Without a position or a floor triangle the height stays at the default c0, and the mark is
      // derived from that.
      float h = c0;
      const uint32_t position = View<ObjectRecord>(base, record).position.get();
      auto& pr = View<PositionRecord>(base, position);
      if (const uint32_t ground = position != 0 ? pr.triangle : 0; ground != 0) {
        slots::TileFloorHeight.Call(ctx, base, ground, pr.x.get(), pr.z.get());
        h = static_cast<float>(ctx.f1.f64);
      }
      facing.floor_height = h;
      facing.floor_mark = h * ImageFloat(base, kSetupHeightC3);
      break;
    }
    case 46: {
      // No object is made here: the record's integers become floats in place, the first three with
      // the position unit and the last two with the general one. The exclusion mask is not
      // consulted.
      const float unit = ImageFloat(base, kSetupPositionUnit);
      for (uint32_t off : {4u, 8u, 12u}) StoreF32(base, record + off, int_field(base, record + off) * unit);
      for (uint32_t off : {16u, 20u}) StoreF32(base, record + off, int_field(base, record + off) * setup_unit(base));
      break;
    }
    case 47: {
      if (excluded) break;
      const int32_t pad_number = View<ObjectRecord>(base, record).pad.get();
      // Only a flagged object on a bound pad gets a portal; numbers from kBoundPadBase upwards
      // mean bound pads. Any other kind 47 record goes straight to create().
      if ((View<ObjectRecord>(base, record).flags.get() & kObjFlagKind) != 0 && pad_number >= kBoundPadBase) {
        if (const uint32_t pad = PadAddress(base, pad_number); pad != 0) {
          GuestFrame frame(ctx, 48);
          // Three vectors on the guest stack, 16 bytes apart in the 48 reserved: the centre and
          // the two ends of the segment.
          const uint32_t p = frame.locals(), a = p + 16, b = p + 32;
          slots::BoundPadCentre.Call(ctx, base, pad, p);
          const float l = ImageFloat(base, kSetupHalfLengthL);
          for (uint32_t k = 0; k < 3; ++k) {
            // The segment runs through the pad's centre along its front direction, l to each side.
            // With l at 30, a centre x of 100 and a front x of 1, the ends lie at 70 and 130.
            const float d = View<StagePad>(base, pad).front[k], at = LoadF32(base, p + 4 * k);
            StoreF32(base, a + 4 * k, at - d * l);
            StoreF32(base, b + 4 * k, at + d * l);
          }
          // The answer is the portal the object stands in (an integer, -1
          // for none), not a float.
          View<BoundPadObjectRecord>(base, record).portal =
              static_cast<int32_t>(slots::FindPortalCrossedBySegment.Call(ctx, base, a, b));
        } else {
          log()->warn("Stage set-up: record {} names bound pad {}, which is not in the stage", r.index + 1, pad_number);
        }
        // Converted even when the pad was not found, because create() below still runs and expects
        // the float form.
        SetupIntegerToFloat(View<BoundPadObjectRecord>(base, record).placement_value, setup_unit(base));
      }
      create();
      break;
    }
    default:
      break;
  }
}

// Puts a carried object under its carrier. For such an object the pad field is no pad number but
// the distance to the carrier's record: record 20 with pad -2 is carried by record 18. Objects
// that were not created, or lack the carried flag, are passed over silently.
void attach_to_carrier(PPCContext& ctx, uint8_t* base, const Record& r) {
  const uint32_t record = r.at;
  if (View<ObjectRecord>(base, record).position.get() == 0 || (View<ObjectRecord>(base, record).flags.get() & kObjFlagObjectCarried) == 0)
    return;
  const uint32_t carrier = object_at(ctx, base, r.index, View<ObjectRecord>(base, record).pad.get());
  if (carrier == 0 || View<ObjectRecord>(base, carrier).position == 0) {
    log()->warn("Stage set-up: the carrier of record {} is not there", r.index + 1);
    return;
  }
  // The state bit and the link between the two position records belong together, so neither is set
  // before the carrier is known to be placed.
  View<ObjectRecord>(base, record).state |= kObjStateAttached;
  StageObjectsCallsUp().attach_child_position.Call(ctx, base, View<ObjectRecord>(base, record).position.get(),
                                                   static_cast<uint32_t>(View<ObjectRecord>(base, carrier).position));
}

// True when this set-up really created the object: positions are cleared before the first walk, so
// a nonzero one was filled in since.
bool placed(const uint8_t* base, uint32_t object) { return object != 0 && View<ObjectRecord>(base, object).position != 0; }

// Resolves the references between records. It needs the first walk to be complete, since a carrier
// or door may stand later in the list than the record that names it.
void pass_two(PPCContext& ctx, uint8_t* base, const Record& r) {
  const uint32_t record = r.at;
  const auto diff = [&](uint32_t off) { return static_cast<int32_t>(Load32(base, record + off)); };
  switch (View<SetupRecordHead>(base, record).kind) {
    case 3: case 4: case 7: case 8: case 10: case 20: case 21: case 36: case 41: case 42: case 43: case 47:
      attach_to_carrier(ctx, base, r);
      break;
    case 14: {
      // Both distances count from the pair record itself: record 30 with 4 and 5 there names
      // records 34 and 35. Both must be kind 8 before they are linked.
      const uint32_t a = slots::SetupRecordByIndex.Call(ctx, base, static_cast<int32_t>(r.index + diff(4)));
      const uint32_t b = slots::SetupRecordByIndex.Call(ctx, base, static_cast<int32_t>(r.index + diff(8)));
      if (a == 0 || b == 0)
        log()->warn("Stage set-up: an item of pair record {} is not there", r.index + 1);
      else if (View<SetupRecordHead>(base, a).kind != 8 || View<SetupRecordHead>(base, b).kind != 8)
        log()->warn("Stage set-up: pair record {} names a record that is not an item", r.index + 1);
      else
        slots::LinkObjectPair.Call(ctx, base, a, b);
      break;
    }
    case 19: {
      const uint32_t first = object_at(ctx, base, r.index, diff(4));
      const uint32_t door = slots::SetupRecordByIndex.Call(ctx, base, static_cast<int32_t>(r.index + diff(8)));
      // The placed tests come first so that the kind is not read through address 0. An excluded
      // door fails here as well, and the link is dropped with a log line.
      if (!placed(base, first) || !placed(base, door) || View<ObjectRecord>(base, door).kind != 1) {
        log()->warn("Stage set-up: door link record {} names a missing object or door", r.index + 1);
        break;
      }
      auto& link = View<DoorLinkA>(base, record);
      // This link keeps the position records of its two ends, whereas the two link kinds below
      // keep the object records.
      link.object_position = View<ObjectRecord>(base, first).position.get();
      link.door_position = View<ObjectRecord>(base, door).position.get();
      slots::PushDoorLinkA.Call(ctx, base, record);
      View<ObjectRecord>(base, first).state |= kObjStateLinkedA;
      break;
    }
    case 38: {
      const uint32_t door = object_at(ctx, base, r.index, diff(4));
      const uint32_t second = object_at(ctx, base, r.index, diff(8));
      if (!placed(base, door) || !placed(base, second) || View<ObjectRecord>(base, door).kind != 1) {
        log()->warn("Stage set-up: door link record {} names a missing object or door", r.index + 1);
        break;
      }
      // The link is completed before it is pushed, so that the list holds no entry with unresolved
      // ends.
      auto& link = View<DoorLinkB>(base, record);
      link.door = door;
      link.second = second;
      slots::PushDoorLinkB.Call(ctx, base, record);
      View<ObjectRecord>(base, door).state |= kObjStateLinkedB;
      break;
    }
    case 44: {
      const uint32_t first = object_at(ctx, base, r.index, diff(4));
      const uint32_t second = object_at(ctx, base, r.index, diff(8));
      const uint32_t door = object_at(ctx, base, r.index, diff(12));
      // The order of the three references matters: the second has to be a kind 43 object and the
      // third a door, while the first may be any placed object.
      if (!placed(base, first) || !placed(base, second) || !placed(base, door) || View<ObjectRecord>(base, second).kind != 43 ||
          View<ObjectRecord>(base, door).kind != 1) {
        log()->warn("Stage set-up: door link record {} names a missing object or door", r.index + 1);
        break;
      }
      auto& link = View<DoorLinkC>(base, record);
      link.first = first;
      link.second = second;
      link.door = door;
      slots::PushDoorLinkC.Call(ctx, base, record);
      View<ObjectRecord>(base, first).exclusion |= kObjStateListed;
      View<ObjectRecord>(base, door).exclusion |= kObjStateListed;
      break;
    }
    default:
      break;
  }
}

uint32_t count_kind(PPCContext& ctx, uint8_t* base, uint32_t kind) {
  return slots::CountSetupRecordsOfKind.Call(ctx, base, static_cast<uint8_t>(kind));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StageObjectSetup, uint32_t stage) {
  // In a network game the byte is 1 for the whole set-up and goes back to 0 at the end. There is
  // no early return in between, and one added later would leave it at 1.
  const bool network = slots::IsNetworkGame.Call(ctx, base) != 0;
  if (network) slots::NetSetupByteStore.Call(ctx, base, 1u);
  // Restores the default scale, so that a value from the previous stage's kind 2 record does not
  // carry over.
  StoreF32(base, kDoorPadScale, ImageFloat(base, kConstAD8));
  const uint32_t players = slots::CountPlayers.Call(ctx, base);
  // Games of two or more players take their set-up from a different word of the stage.
  const uint32_t data = static_cast<int32_t>(players) < 2 ? slots::CurrentStageWord24.Call(ctx, base)
                                                          : slots::CurrentStageWord28.Call(ctx, base);
  uint32_t header = 0;
  if (stage < kLastStage && data != 0)
    header = slots::PoolDuplicateBlock.Call(ctx, base, data, kSetupHeaderSize, kStagePool);
  Store32(base, kSetupHeaderWord, header);
  // Without a header the section words are cleared and the pools are allocated with size 0, so
  // nothing left over from an earlier stage can be followed.
  if (header == 0) {
    for (uint32_t i = 0; i < 10; ++i) Store32(base, kSetupSections + 4 * i, 0);
    StageObjectsCallsUp().alloc_character_slots.Call(ctx, base, 0);
    slots::AllocModelRecordPool.Call(ctx, base, 0u);
    slots::AllocAnimatedModelPool.Call(ctx, base, 0u);
  } else {
    slots::LoadTextBank.Call(ctx, base, slots::TextBankForStage.Call(ctx, base, static_cast<int32_t>(stage)));
    copy_sections(ctx, base, header);
    count_id_lists(base, header);
    // Both pad tables must be resolved after the sections are copied, as the work is done on the
    // copies.
    if (const uint32_t pads = Load32(base, kSetupPadsWord); pads != 0 && View<StagePad>(base, pads).name != 0)
      resolve_pads(ctx, base, header, false);
    resolve_pads(ctx, base, header, true);
    StageObjectsCallsUp().alloc_character_slots.Call(ctx, base, static_cast<int32_t>(count_kind(ctx, base, 9)));
    // The count covers each record of these kinds, including those the mask will exclude, so the
    // pool can be larger than needed but does not run short because of exclusions. Kind 40 is
    // counted in the animated pool below instead, together with the characters of kind 9.
    uint32_t models = 0;
    for (uint32_t kind : {8, 4, 17, 1, 6, 13, 12, 10, 11, 21, 3, 42, 47, 43, 41, 36, 5, 7, 20, 39, 45})
      models += count_kind(ctx, base, kind);
    slots::AllocModelRecordPool.Call(ctx, base, models);
    slots::AllocAnimatedModelPool.Call(ctx, base, count_kind(ctx, base, 9) + count_kind(ctx, base, 40));
    // The inventory belongs to the selected player, hence the selection before each allocation. It
    // is sized by the pair records, kind 14, that the second walk links.
    for (uint32_t p = 0; static_cast<int32_t>(p) < static_cast<int32_t>(players); ++p) {
      slots::SelectCurrentPlayer.Call(ctx, base, p);
      slots::AllocPlayerInventory.Call(ctx, base, count_kind(ctx, base, 14));
    }
    if (Load32(base, kSetupListWord) != 0) {
      const uint32_t mask = exclusion_mask(ctx, base);
      const std::vector<Record> records = list_records(ctx, base);
      // The run-time words of an object are the set-up's to fill: whatever
      // the file holds there is not a record of this stage.
      for (const Record& r : records)
        if (IsObjectKind(View<SetupRecordHead>(base, r.at).kind) && RecordFits(SetupList(base), r.at, kPlainObjectWords)) {
          // Zero means not created to the later steps: tags, carriers and door links all test the
          // position. The whole list is cleared before the first walk, because a tag may look at a
          // record the walk has not reached.
          auto& object = View<ObjectRecord>(base, r.at);
          object.position = 0;
          object.model = 0;
        }
      // Two full walks and not one: creation has to be finished for the whole list before anything
      // is attached or linked.
      for (const Record& r : records) pass_one(ctx, base, stage, r, mask);
      for (const Record& r : records) pass_two(ctx, base, r);
    }
  }
  if (network) slots::NetSetupByteStore.Call(ctx, base, 0u);
  // Runs on both paths, also for a stage that got no set-up data.
  StageObjectsCallsUp().create_stage_script_runners.Call(ctx, base);
}
