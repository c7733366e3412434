#pragma once
// Reads of the shared node tree and of a record's part-matrix block, shared by
// the node steps, the walks and the tree queries of this folder.
#include "character_models/animated_model.h"
#include "rex/logging.h"
#include "tb_pch.h"

namespace tb::model_tree {

// The 24 state words of a kind-1 root: where the model stands and the key
// frame points its root motion moves between (A, the frame below the
// current one; B, the next; and the same pair of a cross-faded animation).
struct RootState {
  uint8_t motion_off;
  uint8_t interpolate;   // blend between keys A and B
  uint8_t height_blend;  // the previous animation's keys are valid
  uint8_t unused;
  be<float> height_offset;
  Vec3 position;
  be<float> angle;
  be<float> turn_rate;  // share of the turn to the target shown per matrix
  be<float> turn_target;
  be<float> angle_b;
  Vec3 key_b;
  be<float> angle_a;
  Vec3 key_a;
  Vec3 prev_key_b;
  Vec3 prev_key_a;
  be<float> extra_turn;
  be<float> extra_turn_ticks;
};
static_assert(offsetof(RootState, position) == 8 && offsetof(RootState, angle_b) == 32 &&
              offsetof(RootState, key_a) == 52 && offsetof(RootState, prev_key_a) == 76 &&
              sizeof(RootState) == 96);
// Fields handed on by address.
inline constexpr uint32_t kRootPositionAt = offsetof(RootState, position);
inline constexpr uint32_t kRootHeightOffsetAt = offsetof(RootState, height_offset);

// Data blocks of the node kinds (ModelNode +4) at the fields the steps read.
// Kind 1, the root.
struct RootNodeData {
  be<uint16_t> channel_group;  // the joint channel group of the root channel
  be<int16_t> part;            // +2 main part
};
// Kinds 2 and 3, the joints.
struct JointNodeData {
  uint8_t unknown0[12];
  be<uint16_t> channel_group;  // +12
  be<int16_t> part;            // +14 main part
};
// Kind 21.
struct Kind21NodeData {
  uint8_t unknown0[12];
  be<int16_t> part;  // +12 main part
};
// Kind 8, the scale-sign switch: its child shows while the scaled span is not positive.
struct ScaleSwitchNodeData {
  be<float> a, b;
  be<uint32_t> child;  // +8
};
// Kind 9, the order node: its two child lists.
struct OrderNodeData {
  uint8_t unknown0[24];
  be<uint32_t> list_a, list_b;  // +24
};
// Kind 18: the child it shows.
struct Kind18NodeData {
  be<uint32_t> child;
};
static_assert(offsetof(RootNodeData, part) == 2 && offsetof(JointNodeData, part) == 14 &&
              offsetof(Kind21NodeData, part) == 12 && offsetof(ScaleSwitchNodeData, child) == 8 &&
              offsetof(OrderNodeData, list_b) == 28);
// The state words of a kind-23 node, a sub-model's attachment point.
struct SubModelState {
  be<uint32_t> header;  // the attached sub-model's ModelHeader, 0 none
  be<uint32_t> states;  // +4 its state area
};

inline uint32_t Kind(const uint8_t* base, uint32_t node) { return View<ModelNode>(base, node).kind; }
inline uint32_t Data(const uint8_t* base, uint32_t node) { return View<ModelNode>(base, node).data.get(); }
inline uint32_t Parent(const uint8_t* base, uint32_t node) { return View<ModelNode>(base, node).parent.get(); }
inline uint32_t Next(const uint8_t* base, uint32_t node) { return View<ModelNode>(base, node).next_sibling.get(); }
inline uint32_t Child(const uint8_t* base, uint32_t node) { return View<ModelNode>(base, node).first_child.get(); }
inline void SetChild(uint8_t* base, uint32_t node, uint32_t child) { View<ModelNode>(base, node).first_child = child; }
// The high byte of the node's first 16-bit word: 0x100 asks for a second
// part matrix, 0x200 for a third.
inline uint32_t Flags(const uint8_t* base, uint32_t node) { return Load16(base, node) & 0xFF00; }
inline uint32_t FirstNode(const uint8_t* base, uint32_t record) {
  const uint32_t header = View<ModelRecord>(base, record).header;
  return header ? View<ModelHeader>(base, header).first_node.get() : 0;
}

inline bool IsPositioned(uint32_t kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 21; }

// Main part number of a positioned node (kind 1 +2, kinds 2 and 3 +14,
// kind 21 +12).
inline int32_t MainPart(const uint8_t* base, uint32_t node) {
  const uint32_t data = Data(base, node);
  switch (Kind(base, node)) {
    case 1: return View<RootNodeData>(base, data).part;
    case 2: case 3: return View<JointNodeData>(base, data).part;
    case 21: return View<Kind21NodeData>(base, data).part;
    default: return -1;
  }
}

// Part number of the nearest positioned node from `node` upwards, -1 when the
// climb leaves the tree without one.
inline int32_t NearestPart(const uint8_t* base, uint32_t node) {
  for (; node != 0; node = Parent(base, node))
    if (IsPositioned(Kind(base, node))) return MainPart(base, node);
  return -1;
}

// Address of part `part` in the record's block, 0 for a negative number.
inline uint32_t PartMatrix(const uint8_t* base, uint32_t record, int32_t part) {
  return part < 0 ? 0 : View<ModelRecord>(base, record).part_matrices + 64 * uint32_t(part);
}

// A part slot a step may write: the block holds the header's part count of
// matrices, so a number outside it gets no slot (0) rather than a matrix of
// the next model's block.
inline uint32_t WritablePart(const uint8_t* base, uint32_t record, int32_t part) {
  const uint32_t header = View<ModelRecord>(base, record).header;
  const int32_t count = header ? static_cast<int16_t>(View<ModelHeader>(base, header).part_matrix_count.get()) : INT32_MAX;
  if (part >= 0 && part < count) return PartMatrix(base, record, part);
  // Told once: a model whose data does this does it every frame.
  static bool told = false;
  if (!told) {
    told = true;
    rex::GetLogger("models")->warn(
        "Models: part {} of model 0x{:08X} lies outside its {} part matrices; not written", part,
        header, count);
  }
  return 0;
}

// The matrix a node is placed under: the nearest positioned node's above it,
// or the context's base matrix (+0) for a top node; 0 for none.
inline uint32_t ParentMatrix(const uint8_t* base, uint32_t context, uint32_t record, uint32_t node) {
  const uint32_t parent = Parent(base, node);
  if (parent == 0) return Load32(base, context);
  return PartMatrix(base, record, NearestPart(base, parent));
}

// Calls a routine taking and giving one float (f1).
inline float CallF1(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, float x) {
  ctx.f1.f64 = x;
  slot.Call(ctx, base);
  return static_cast<float>(ctx.f1.f64);
}

// Pre-order from `node`: its first child, else the next sibling of the
// nearest node on the way up; 0 once the climb passes the top.
inline uint32_t NextInWalk(const uint8_t* base, uint32_t node) {
  if (const uint32_t child = Child(base, node)) return child;
  for (; node != 0; node = Parent(base, node))
    if (const uint32_t next = Next(base, node)) return next;
  return 0;
}

// Pre-order walk over the whole tree from `first`, the visit running before
// the node's first child is read (a visit may relink the children).
template <typename Visit>
void WalkAll(const uint8_t* base, uint32_t first, Visit visit) {
  for (uint32_t node = first; node != 0; node = NextInWalk(base, node)) visit(node);
}

}  // namespace tb::model_tree
