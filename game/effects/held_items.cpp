// Held items drawn outside the general model walk: the current player's two
// items in the first-person view with their tracers and muzzle flash, an
// item's model for the in-game menus, the world object that follows a hand,
// and the fire signal.
#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "effects/effect_things.h"
#include "effects/effects.h"
#include "effects/held_items.h"
#include "effects/object_placement.h"
#include "effects/tracers.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "game_pools/pools.h"
#include "image_constants.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/object_records.h"
#include "player_support/upper_calls.h"
#include "player_control/upper_calls.h"

namespace {

using namespace tb;

// Hand block fields.
constexpr uint32_t kHandNextItem = 12, kHandTracer = 492, kHandMatrix = 624, kHandPoint = 752, kHandModelRecord = 768;
// MenuItemModelDraw lays out its guest frame with these two sizes: the model record at 0, the node
// states at 32 and a 64-byte offset matrix at 224, 288 bytes in all.
constexpr uint32_t kModelRecordBytes = 32, kModelStateBytes = 192;
// The player record's word of hand 0's item change.
constexpr uint32_t kPlayerHeldCode = 8376;
// The place follows directly on the 64-byte matrix: 24 + 64 = 88.
constexpr uint32_t kObjectMatrix = 24, kObjectPlace = 88;

// In the menus items 23 and 30 are both shown as item 60. For item 1 the model entry is looked up
// under the player's held code instead of the item's own.
constexpr int32_t kBeamItem = 23, kFlashListItem = 25, kMenuStandIn = 60, kMenuAliasA = 30, kLookUpHeldItem = 1;
constexpr uint32_t kFlashNode = 16, kFlashStateNode = 17;
constexpr uint32_t kLeftHandFlag = 0x400, kNoMenuModel = 0x4000;
constexpr uint32_t kWalkWords = 12;

// The count is a signed 16-bit value. node_entry reads the table without looking at it, so the
// comparison belongs to the caller: entry 16 needs a count of 17 or more.
int16_t node_count(const uint8_t* base, uint32_t header) { return View<ModelHeader>(base, header).optional_parts; }
uint32_t node_entry(const uint8_t* base, uint32_t header, uint32_t entry) {
  return Load32(base, View<ModelHeader>(base, header).special_nodes + 4 * entry);
}

// Writes a node's first state word; absent nodes and nodes without state
// are skipped.
void set_node_state(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t node, uint32_t value) {
  if (node == 0) return;
  const uint32_t state = slots::ModelNodeState.Call(ctx, base, record, node);
  if (state != 0) Store32(base, state, value);
}

// The address depends on the current player, so an address worked out earlier belongs to the old
// player once another one is selected.
uint32_t hand_block_address(const uint8_t* base, uint32_t hand) {
  return CurrentPlayerAddress(base) + items::kPlayerHandBlocks + items::kHandBlockSize * hand;
}

void draw_hand(PPCContext& ctx, uint8_t* base, uint32_t hand) {
  const uint32_t b = hand_block_address(base, hand);
  auto& block = View<items::HandBlock>(base, b);
  const int32_t next = block.next_item;
  // A pending item wins over the one held, and 0 counts as pending: next 0 with item 5 gives 0,
  // next -1 gives 5. The choice steers the tracer order, the flash and the left flag; the model
  // drawn is whatever the hand's model record holds.
  const int32_t item = next >= 0 ? next : block.item.get();
  // Without a reload pose the hand shows nothing at all: no tracer, no model and no item 25
  // object.
  if (block.reload_pose == 0) return;
  // The beam's tracer goes over its model, every other one under it.
  if (item != kBeamItem) CallGuest(ctx, base, slots::DrawTracer, {b + kHandTracer, 0});

  const uint32_t record = b + kHandModelRecord;
  const uint32_t header = View<ModelRecord>(base, record).header;
  if (node_count(base, header) > static_cast<int16_t>(kFlashNode)) {
    if (const uint32_t flash = node_entry(base, header, kFlashNode); flash != 0) {
      // The state node is switched on before the flash quad runs; MenuItemModelDraw writes 0 to
      // the same entry to keep the flash off.
      set_node_state(ctx, base, record, node_entry(base, header, kFlashStateNode), 1);
      uint32_t parameters = kSceneSequenceA;
      if (item == kFlashListItem) {
        // Item 25 runs its flash from the second sequence, so the sprite is stored into that
        // sequence before the quad node is given it.
        slots::StoreWordAt8.Call(ctx, base, kSceneSequenceB, kAimSprite);
        parameters = kSceneSequenceB;
      }
      slots::RunAnimatedQuadNode.Call(ctx, base, record, flash, parameters, 0u);
    }
  }

  if (item == kFlashListItem) {
    if (const uint32_t object = block.model_object; object != 0) {
      GuestFrame frame(ctx, 4 * kWalkWords);
      auto& params = View<ObjectDrawParams>(base, frame.locals());
      // The parameters live in frame memory, so they are cleared as a whole before the two fields
      // that matter are set.
      params = {};
      params.shown = 1;
      params.pass = 3;
      slots::ModelWalkNodes.Call(ctx, base, frame.locals(), View<ObjectRecord>(base, object).model.get());
      // A launched object is drawn from the hand one last time. The hand then forgets its address
      // without removing the object, which lets SpawnItemObject make the next one.
      if (block.object_launched != 0) block.model_object = 0;
    }
  }

  const auto& info = View<items::ItemPropertyRecord>(base, items::ItemInfoAddress(base, item));
  // The left flag needs both the item's flag bit and hand 1; the same item in hand 0 is drawn with
  // 0.
  const uint32_t left = (info.flags.get() & kLeftHandFlag) != 0 && hand == 1 ? 1 : 0;
  slots::DrawModel.Call(ctx, base, record, 0u, 255u, 1u, 0u, 0u, left);
  slots::DrawModel.Call(ctx, base, record, 1u, 255u, 1u, 0u, 0u, left);
  if (item == kBeamItem) CallGuest(ctx, base, slots::DrawTracer, {b + kHandTracer, 0});
}

}  // namespace

// Both words are overwritten, not added to, so firing again before they have run down starts them
// afresh at the same value.
TB_GUEST_SIGNED_FUNCTION(HandFireEffectLeaf) {
  Store32(base, kEffectSignalWord, static_cast<uint32_t>(kEffectSignal));
  Store32(base, kEffectSignalWordB, static_cast<uint32_t>(kEffectSignal));
}

// Moves the hand's object in two stages: first its pose in the world, then the first part matrix,
// drawn flag and depth that its drawing uses. A hand without an object, or an object without a
// position record, is left untouched.
TB_GUEST_SIGNED_FUNCTION(HandModelPlacement, uint32_t hand) {
  const uint32_t block = hand_block_address(base, hand);
  const uint32_t object = View<items::HandBlock>(base, block).model_object;
  if (object == 0) return;
  const auto& object_rec = View<ObjectRecord>(base, object);
  const uint32_t position = object_rec.position;
  if (position == 0) return;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  auto& bp = View<PositionRecord>(base, body);
  const uint32_t instance = object_rec.model;
  auto& instance_rec = View<ModelRecord>(base, instance);
  GuestFrame frame(ctx, 0x50);
  const uint32_t local = frame.locals(), zero = frame.locals() + 0x40;
  // The scaling below works in place, so it is done on a copy and the hand block keeps its
  // unscaled matrix.
  slots::MatrixCopy.Call(ctx, base, block + kHandMatrix, local);
  const float z = ImageFloat(base, kConstA80);
  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, zero + 4 * i, z);
  slots::MatrixScale3x3.Call(ctx, base, instance_rec.scale.get(), local);
  // The object takes the hand's point but the triangle of the player's body. The pose and matrix
  // steps come before the object's matrix and place are read back further down.
  slots::SetObjectPose.Call(ctx, base, object, block + kHandPoint, local, static_cast<uint32_t>(bp.triangle));
  slots::ObjectMatrixStep.Call(ctx, base, object);

  const uint32_t header = instance_rec.header;
  const auto nodes = static_cast<uint32_t>(static_cast<int16_t>(View<ModelHeader>(base, header).part_matrix_count.get()));
  const uint32_t buffer = slots::CurrentPoolAlloc.Call(ctx, base, nodes * 64);
  // The address is stored before it is tested, so a failed allocation leaves 0 here instead of the
  // address of an earlier buffer.
  instance_rec.part_matrices = buffer;
  // A frame pool that is spent gives no buffer; nothing is written through it.
  if (buffer == 0) return;
  slots::MatrixCopy.Call(ctx, base, object + kObjectMatrix, local);
  slots::MatrixSetTranslation.Call(ctx, base, object + kObjectPlace, local);
  // The object's matrix, with its place as translation, is combined with the current player's
  // matrix into the first part's slot; the subtree step below then starts from the root node.
  slots::MatrixMultiply.Call(ctx, base, slots::CurrentPlayerWord4484.Call(ctx, base), local, buffer);
  // The walk starts at a node: the header's first, not the header itself.
  slots::ModelRefreshSubtreeSelectors.Call(ctx, base, instance, Load32(base, header));
  auto& p = View<PositionRecord>(base, position);
  p.flags |= kPositionFlagDrawn;
  // The depth is the negated z of the first part's translation row: a z of -250 gives a depth of
  // 250.
  p.depth = -View<Matrix4x4>(base, buffer).m[3][2];
}

TB_GUEST_SIGNED_FUNCTION(HeldItemModelPass) {
  draw_hand(ctx, base, 0);
  draw_hand(ctx, base, 1);
}

TB_GUEST_SIGNED_FUNCTION(SetModelNodes14And15, uint32_t record, uint32_t value) {
  const uint32_t header = View<ModelRecord>(base, record).header;
  // Entry 15 is the highest one used, so a table of 16 entries is the smallest that serves.
  if (node_count(base, header) < 16) return;
  set_node_state(ctx, base, record, node_entry(base, header, 14), value);
  set_node_state(ctx, base, record, node_entry(base, header, 15), value);
}

// Borrows hand 0 of the current player to load the item's model, then draws it from a temporary
// model record under the matrix m. While the model is not loaded the call only makes the request
// and returns, so the item appears on a later call.
TB_GUEST_SIGNED_FUNCTION(MenuItemModelDraw, uint32_t item, uint32_t m) {
  auto code = static_cast<int32_t>(item);
  if (code == kMenuAliasA || code == kBeamItem) code = kMenuStandIn;
  const uint32_t player = CurrentPlayerAddress(base);
  slots::RequestHandItemModel.Call(ctx, base, 0u, static_cast<uint32_t>(code));
  Store32(base, player + items::kPlayerHandBlocks + kHandNextItem, static_cast<uint32_t>(code));
  const auto& slots_rec = items::ModelSlots(base, player);
  if (slots_rec.loaded_item[0] == 0 || slots_rec.state[0] < 1) return;
  // Hand 0's model slot holds the header of the model it shows.
  const uint32_t header = slots_rec.model_record[0];
  // The look-up only decides whether there is a model to show. The model drawn still comes from
  // hand 0's slot, and the flag test below still uses the item code.
  const int32_t look_up = code == kLookUpHeldItem ? static_cast<int32_t>(Load32(base, player + kPlayerHeldCode)) : code;
  if (items::ItemEntry(base, look_up).model == 0) return;
  if ((Load32(base, items::ItemInfoAddress(base, code) + 108) & kNoMenuModel) != 0) return;

  const auto parts = static_cast<uint32_t>(static_cast<int16_t>(View<ModelHeader>(base, header).part_matrix_count.get()));
  const uint32_t matrices = slots::CurrentPoolAlloc.Call(ctx, base, parts * 64);
  // A spent frame pool leaves the item undrawn rather than written at 0.
  if (matrices == 0) return;
  // Parts that are not placed below keep the identity; part 0 is later overwritten with m.
  for (uint32_t i = 0; i < parts; ++i) slots::MatrixIdentity.Call(ctx, base, matrices + 64 * i);

  GuestFrame frame(ctx, kModelRecordBytes + kModelStateBytes + 64);
  const uint32_t record = frame.locals(), states = frame.locals() + kModelRecordBytes;
  const uint32_t offset = states + kModelStateBytes;
  slots::ModelPrepareStates.Call(ctx, base, header);
  slots::ModelRecordInit.Call(ctx, base, record, header, states);
  // The buffer is attached after the record's set-up, which is handed the whole record to fill.
  View<ModelRecord>(base, record).part_matrices = matrices;

  slots::HandModelNodeStep.Call(ctx, base, record, 0u);
  slots::SetModelNodes14And15.Call(ctx, base, record, 1u);
  const int16_t count = node_count(base, header);
  if (count > 1) set_node_state(ctx, base, record, node_entry(base, header, 1), 0);
  slots::MatrixCopy.Call(ctx, base, m, matrices);

  // A part at a node's offset inside the frame M: the offset first, then M.
  auto place = [&](uint32_t node, uint32_t part) {
    slots::MatrixTranslation.Call(ctx, base, View<ModelNode>(base, node).data.get(), offset);
    slots::MatrixMultiplyAlt.Call(ctx, base, m, offset, matrices + 64 * part);
  };
  // An entry past the count gives 0, the same as an empty entry, so callers need a single test.
  auto present = [&](uint32_t entry) { return static_cast<int32_t>(entry) < count ? node_entry(base, header, entry) : 0u; };
  if (View<ModelHeader>(base, header).joints == kSplitPartsModel) {
    if (const uint32_t n = present(4); n != 0) place(n, 3);
    if (const uint32_t n = present(5); n != 0) place(n, 4);
  }
  for (const uint32_t entry : {6u, 7u})
    if (const uint32_t n = present(entry); n != 0) {
      const auto part = static_cast<int32_t>(static_cast<uint32_t>(slots::ModelFindPartNumber.Call(ctx, base, n, 0u)));
      // The part number is checked against the buffer: with 5 parts the matrices take bytes 0 to
      // 319, and part 5 would start at 320.
      if (part >= 0 && static_cast<uint32_t>(part) < parts) place(n, static_cast<uint32_t>(part));
    }
  if (count > 18)
    for (uint32_t entry = 18; entry <= 27; ++entry) set_node_state(ctx, base, record, present(entry), 1);
  // The flash stays off in the menu.
  if (count > static_cast<int16_t>(kFlashNode) && present(kFlashNode) != 0)
    set_node_state(ctx, base, record, present(kFlashStateNode), 0);
  slots::DrawModel.Call(ctx, base, record, 0u, 255u, 0u, 0u, 0u, 0u);
  slots::DrawModel.Call(ctx, base, record, 1u, 255u, 0u, 0u, 0u, 0u);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_hand_fire_effect_leaf{tb::PlayerControlCallsUp().hand_fire_effect_leaf,
                                                      tb::slots::HandFireEffectLeaf};
const tb::UpperRoutineFill fill_hand_model_placement{tb::PlayerSupportCallsUp().hand_model_placement,
                                                     tb::slots::HandModelPlacement};
}  // namespace
