// Walks of a record's node tree: the matrix pass that hands every node to the
// step of its kind, the draw-time and refresh walks of the selector kinds
// (7, 8, 9, 18, 23), and the plane test of the kind-9 ordering node. The tree is
// shared by every copy of a model, so each walk first lets the selectors
// relink the children from this record's state.
#include "character_models/character_models.h"
#include "character_models/node_tree.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"

namespace {

using namespace tb;
using namespace tb::model_tree;

// Drives the node steps over a record's tree. AnimUpdateMatrices finds the key records,
// ModelTakePartMatrices then claims matrix space from the context, and ModelUpdateNodeTree visits
// the nodes parents first, so a child finds the matrix above it written. Selector steps keep
// choices in the record's own state words but change links in the shared tree; the draw and
// refresh walks set those links again for their record. The view and order steps read part
// matrices, so a record needs its matrix pass before a refresh.
float zero_of(const uint8_t* base) { return ImageFloat(base, kConstA80); }

uint32_t state_word(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t node) {
  return Load32(base, slots::ModelNodeState.Call(ctx, base, record, node));
}

// The record of one key frame of an animation.
uint32_t key_record(const uint8_t* base, uint32_t anim, uint32_t index_field_of_model, uint32_t model) {
  // The stored size is divided by 8 to get a byte stride: a value of 96 puts the records 12 bytes
  // apart, and index 3 then lies 36 bytes past the address in the animation's first word.
  const uint32_t size = View<AnimationHead>(base, anim).key_record_size >> 3;
  const int32_t index = static_cast<int16_t>(Load16(base, model + index_field_of_model));
  return Load32(base, anim) + static_cast<uint32_t>(index) * size;
}

// Points +52/+56 (or +100/+104) at the slot's key frame records; B only
// when the slot sits between two key frames.
void point_slot(uint8_t* base, uint32_t model, uint32_t anim_field, uint32_t a_index,
                uint32_t fraction, uint32_t a_out) {
  // B's index sits two bytes after A's and its address four bytes after. With the fraction at zero
  // B's address keeps its old value, which the joint decoders do not read in that case.
  const uint32_t anim = Load32(base, model + anim_field);
  Store32(base, model + a_out, key_record(base, anim, a_index, model));
  // A NaN fraction counts as between frames.
  if (!(LoadF32(base, model + fraction) == zero_of(base)))
    Store32(base, model + a_out + 4, key_record(base, anim, a_index + 2, model));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ModelUpdateNodeTree, uint32_t context, uint32_t model) {
  // Each visit runs before the walk descends, so a selector's choice already decides which
  // children this same pass reaches.
  WalkAll(base, FirstNode(base, model), [&](uint32_t node) {
    switch (Kind(base, node)) {
      case 1: CallGuest(ctx, base, slots::ModelPlacementMatrix, {context, model, node}); break;
      case 2: slots::ModelBoneStep.Call(ctx, base, context, model, node); break;
      case 3: CallGuest(ctx, base, slots::ModelHingeStep, {context, model, node}); break;
      case 7: slots::ModelViewSelectStep.Call(ctx, base, model, node); break;
      case 8: CallGuest(ctx, base, slots::ModelScaleSignSwitchStep, {model, node}); break;
      case 9: CallGuest(ctx, base, slots::ModelOrderNodeStep, {model, node}); break;
      case 18: slots::NodeStateByKind6316.Call(ctx, base, model, node); break;
      case 21: CallGuest(ctx, base, slots::ModelPartNodeStep, {context, model, node}); break;
      case 23: slots::NodeStateByKind4031.Call(ctx, base, model, node); break;
      default: break;
    }
  });
}

TB_GUEST_SIGNED_FUNCTION(AnimUpdateMatrices, uint32_t context, uint32_t model) {
  const auto& m = View<AnimatedModel>(base, model);
  // Without an animation the key addresses are left alone, yet the matrices are still built, with
  // the joints in their rest pose.
  if (m.anim != 0) {
    point_slot(base, model, 32, 48, 44, 52);
    if (m.previous_anim != 0) point_slot(base, model, 84, 96, 92, 100);
    // The pass record is optional; when there is one its words are reset before the tree walk
    // begins.
    if (const uint32_t pass = Load32(base, kMatrixPassRecord)) {
      Store32(base, pass + 8, Load32(base, pass + 4));
      Store32(base, pass + 0, 0);
    }
  }
  slots::ModelTakePartMatrices.Call(ctx, base, context, model);
}

TB_GUEST_SIGNED_FUNCTION(ModelTakePartMatrices, uint32_t context, uint32_t record) {
  auto& r = View<ModelRecord>(base, record);
  auto& params = View<ObjectDrawParams>(base, context);
  const int32_t parts = static_cast<int16_t>(r.header.at(base).part_matrix_count.get());
  const uint32_t block = params.part_block;
  r.part_matrices = block;
  // Claims the record's matrices by moving the context's pointer on: 3 parts take 192 bytes, and
  // the next model starts behind them. This is done before the walk, whose steps find their slots
  // through part_matrices.
  params.part_block = block + 64 * static_cast<uint32_t>(parts);
  slots::ModelUpdateNodeTree.Call(ctx, base, context, record);
}

// Climbs from the start node to the first kind that carries such a value and reads it at that
// kind's data offset. A kind-21 node with 2.5 at +16 gives 5 at scale 2; a climb that finds none
// gives zero.
TB_GUEST_SIGNED_FUNCTION(ModelNodeScaledLength, uint32_t record, uint32_t start) {
  for (uint32_t node = start; node != 0; node = Parent(base, node)) {
    int32_t field;
    switch (Kind(base, node)) {
      case 1: field = 8; break;
      case 2: case 3: case 12: case 15: field = 24; break;
      case 11: field = 64; break;
      case 13: case 16: field = 20; break;
      case 14: field = 12; break;
      case 21: field = 16; break;
      default: field = -1; break;
    }
    if (field < 0) continue;
    return LoadF32(base, Data(base, node) + uint32_t(field)) * View<ModelRecord>(base, record).scale;
  }
  return zero_of(base);
}

// Moves the node's plane, a point at +0 and a normal at +12 of its data, by the matrix above it,
// and stores on which side the origin lies.
TB_GUEST_FUNCTION(ModelOrderNodeStep) {
  const uint32_t record = ctx.r3.u32, node = ctx.r4.u32;
  const uint32_t data = Data(base, node);
  const uint32_t s = slots::ModelNodeState.Call(ctx, base, record, node);
  const uint32_t m = PartMatrix(base, record, NearestPart(base, node));
  // Without a positioned node above it there is no frame to test in: the
  // order stays as the state last chose.
  if (m != 0) {
    GuestFrame frame(ctx, 32);
    const uint32_t n = frame.locals(), p = n + 16;
    auto& normal = View<Vec3>(base, n);
    const auto& row = [&](uint32_t at, uint32_t factor) {
      const float k = LoadF32(base, data + factor);
      normal.x = LoadF32(base, m + at) * k;
      normal.y = LoadF32(base, m + at + 4) * k;
      normal.z = LoadF32(base, m + at + 8) * k;
    };
    // The codes 0x100, 0x200 and 0x300 stand for a normal along x, y or z. Rotating such a vector
    // comes down to one matrix row times its length, so the general rotation is needed for code 0
    // alone.
    switch (Load16(base, data + 32)) {
      case 0:
        // Copied into the frame first, because the routine works in place and the node data is
        // shared.
        normal = View<Vec3>(base, data + 12);
        slots::MatrixRotateVector.Call(ctx, base, m, n);
        break;
      case 0x100: row(0, 12); break;
      case 0x200: row(16, 16); break;
      case 0x300: row(32, 20); break;
      // Any other code gives a zero normal, so for finite points the distance is zero and the
      // state becomes 0.
      default: {
        const float zero = zero_of(base);
        normal.x = zero;
        normal.y = zero;
        normal.z = zero;
      }
    }
    View<Vec3>(base, p) = View<Vec3>(base, data);
    slots::MatrixTransformPoint.Call(ctx, base, m, p);
    const auto& pt = View<Vec3>(base, p);
    const float d = FusedMulAdd(normal.x, pt.x, FusedMulAdd(normal.y, pt.y, normal.z * pt.z));
    // Normal (0, 0, 1) and point (0, 0, -5) give d = -5 and state 1. A distance of zero or NaN
    // gives 0.
    Store32(base, s, zero_of(base) > d ? 1 : 0);
  }
  // Runs even when no test was made, since another copy of the model may have left the shared
  // lists in its own order.
  CallGuest(ctx, base, slots::ModelOrderChildLists, {node, Load32(base, s)});
}

TB_GUEST_SIGNED_FUNCTION(ModelDrawNodeStep, uint32_t context, uint32_t record, uint32_t node) {
  switch (Kind(base, node)) {
    case 8: slots::NodeStateByKind412.Call(ctx, base, record, node); break;
    case 9:
      // Uses the order ModelOrderNodeStep last stored and makes no new plane test, so that step
      // must have run for this record before drawing.
      CallGuest(ctx, base, slots::ModelOrderChildLists, {node, state_word(ctx, base, record, node)});
      break;
    case 12: slots::DrawModelNodeKind12.Call(ctx, base, context, record, node); break;
    case 18: slots::NodeStateByKind6316.Call(ctx, base, record, node); break;
    case 23: slots::NodeStateByKind4031.Call(ctx, base, record, node); break;
    default: break;
  }
}

TB_GUEST_SIGNED_FUNCTION(ModelWalkNodes, uint32_t context, uint32_t record) {
  WalkAll(base, FirstNode(base, record), [&](uint32_t node) {
    slots::ModelDrawNodeStep.Call(ctx, base, context, record, node);
  });
}

TB_GUEST_SIGNED_FUNCTION(ModelRefreshSubtreeSelectors, uint32_t record, uint32_t start) {
  // Begins at the first child: the start node's own selector is not refreshed.
  uint32_t node = Child(base, start);
  while (node != 0) {
    bool enter = true;
    const uint32_t kind = Kind(base, node);
    switch (kind) {
      case 7: slots::ModelViewSelectStep.Call(ctx, base, record, node); break;
      case 8: CallGuest(ctx, base, slots::ModelScaleSignSwitchStep, {record, node}); break;
      case 9: CallGuest(ctx, base, slots::ModelOrderNodeStep, {record, node}); break;
      case 23: slots::NodeStateByKind4031.Call(ctx, base, record, node); break;
      // Positioned nodes and kinds 11 to 16 are not entered, so selectors below them keep their
      // state. Their siblings are still visited.
      default: enter = !(IsPositioned(kind) || (kind >= 11 && kind <= 16)); break;
    }
    if (enter && Child(base, node) != 0) {
      node = Child(base, node);
      continue;
    }
    // Climb, ending on the way back to the start node.
    for (;;) {
      // Coming back to the start node ends the walk before its siblings are looked at, which keeps
      // the refresh inside the subtree.
      if (node == start) return;
      if (const uint32_t next = Next(base, node)) {
        node = next;
        break;
      }
      node = Parent(base, node);
      if (node == 0) return;
    }
  }
}

// Chooses again from the part matrices already in the record, without building new ones, so those
// must still be valid.
TB_GUEST_SIGNED_FUNCTION(ModelRefreshSelectors, uint32_t record) {
  WalkAll(base, FirstNode(base, record), [&](uint32_t node) {
    switch (Kind(base, node)) {
      case 7: slots::ModelViewSelectStep.Call(ctx, base, record, node); break;
      case 8: CallGuest(ctx, base, slots::ModelScaleSignSwitchStep, {record, node}); break;
      case 9: CallGuest(ctx, base, slots::ModelOrderNodeStep, {record, node}); break;
      case 18: slots::NodeStateByKind6316.Call(ctx, base, record, node); break;
      case 23: slots::NodeStateByKind4031.Call(ctx, base, record, node); break;
      default: break;
    }
  });
}

TB_GUEST_SIGNED_FUNCTION(ModelFirstNodeOfKind, uint32_t record, uint32_t kind) {
  const uint32_t first = FirstNode(base, record);
  uint32_t found = 0;
  // Starts behind the first node, so a match on the first node itself is not reported. The walk
  // follows the links as they stand now, which leaves out a child that a switch has unlinked.
  for (uint32_t node = first ? NextInWalk(base, first) : 0; node != 0; node = NextInWalk(base, node)) {
    if (Kind(base, node) == kind) {
      found = node;
      break;
    }
  }
  return found;
}
