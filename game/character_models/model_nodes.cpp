// Node trees shared by every copy of a model, and the per-copy state words
// that the stateful node kinds own in the record's buffer (or, below a
// sub-model attachment, in the sub-model's own area).
#include "character_models/character_models.h"
#include "character_models/node_tree.h"
#include "tb_pch/math_types.h"
#include "rex/logging.h"

#include <utility>
#include <vector>

namespace {

using namespace tb;

constexpr uint32_t kSubModelKind = 23;

const ModelNode& node_at(const uint8_t* base, uint32_t node) { return View<ModelNode>(base, node); }
uint32_t kind_of(const uint8_t* base, uint32_t node) { return node_at(base, node).kind; }
uint32_t data_of(const uint8_t* base, uint32_t node) { return node_at(base, node).data; }
uint32_t parent_of(const uint8_t* base, uint32_t node) { return node_at(base, node).parent; }
uint32_t next_of(const uint8_t* base, uint32_t node) { return node_at(base, node).next_sibling; }
uint32_t child_of(const uint8_t* base, uint32_t node) { return node_at(base, node).first_child; }
void set_child(uint8_t* base, uint32_t node, uint32_t child) { View<ModelNode>(base, node).first_child = child; }

// Where a kind keeps its state offset in its data block, -1 for no state.
int32_t state_offset_field(uint32_t kind) {
  switch (kind) {
    case 1: case 8: return 12;
    case 7: return 426;
    case 9: return 34;
    case 11: return 68;
    case 12: return 28;
    case 18: return 4;
    case 23: return 0;
    case 24: return 26;
    default: return -1;
  }
}

uint32_t state_words(uint32_t kind) {
  switch (kind) {
    case 1: return 24;
    case 23: case 24: return 2;
    case 7: case 8: case 9: case 11: case 12: case 18: return 1;
    default: return 0;
  }
}

uint32_t node_state(uint8_t* base, uint32_t record, uint32_t node) {
  const int32_t field = state_offset_field(kind_of(base, node));
  const uint32_t offset = field < 0 ? 0 : rex::Load16(base, data_of(base, node) + uint32_t(field));
  uint32_t area = View<ModelRecord>(base, record).states;
  for (uint32_t a = parent_of(base, node); a != 0; a = parent_of(base, a)) {
    if (kind_of(base, a) == kSubModelKind) {
      area = rex::Load32(base, node_state(base, record, a) + 4);
      break;
    }
  }
  return area + 4 * offset;
}

// Pre-order walk from `start` over it, its subtree and its following
// siblings; ends on climbing back to start's parent. The visit runs before
// the first child is read, so it may relink the children.
template <typename Visit>
void bounded_walk(uint8_t* base, uint32_t start, Visit visit) {
  const uint32_t stop = parent_of(base, start);
  uint32_t node = start;
  while (node != 0) {
    visit(node);
    if (const uint32_t child = child_of(base, node)) {
      node = child;
      continue;
    }
    for (;;) {
      if (node == stop) return;
      if (const uint32_t next = next_of(base, node)) {
        node = next;
        break;
      }
      node = parent_of(base, node);
      if (node == 0) return;
    }
  }
}

void order_child_lists(uint8_t* base, uint32_t node, uint32_t selector) {
  const uint32_t data = data_of(base, node);
  const auto& lists = View<model_tree::OrderNodeData>(base, data);
  const uint32_t a = lists.list_a, b = lists.list_b;
  const uint32_t first = selector != 0 ? a : b;
  const uint32_t second = selector != 0 ? b : a;
  if (first == 0) {
    set_child(base, node, second);
    if (second != 0) View<ModelNode>(base, second).previous_sibling = 0;
    return;
  }
  set_child(base, node, first);
  View<ModelNode>(base, first).previous_sibling = 0;
  uint32_t end = first;
  while (next_of(base, end) != 0 && next_of(base, end) != second) end = next_of(base, end);
  View<ModelNode>(base, end).next_sibling = second;
  if (second == 0) return;
  View<ModelNode>(base, second).previous_sibling = end;
  end = second;
  while (next_of(base, end) != 0 && next_of(base, end) != first) end = next_of(base, end);
  View<ModelNode>(base, end).next_sibling = 0;
}

uint32_t layout_states(PPCContext& ctx, uint8_t* base, uint32_t first) {
  uint32_t n = 0;
  bounded_walk(base, first, [&](uint32_t node) {
    const uint32_t kind = kind_of(base, node);
    const int32_t field = state_offset_field(kind);
    if (field < 0) return;
    const uint32_t data = data_of(base, node);
    rex::Store16(base, data + uint32_t(field), static_cast<uint16_t>(n));
    n = (n + state_words(kind)) & 0xFFFF;
    if (kind == 8) set_child(base, node, View<model_tree::ScaleSwitchNodeData>(base, data).child);
    if (kind == 9) CallGuest(ctx, base, slots::ModelOrderChildLists, {node, 0});
    if (kind == 18) set_child(base, node, View<model_tree::Kind18NodeData>(base, data).child);
    if (kind == kSubModelKind) set_child(base, node, 0);
  });
  return n;
}

void link_sub_model(uint8_t* base, uint32_t node, uint32_t sub_header) {
  const uint32_t first = View<ModelHeader>(base, sub_header).first_node;
  set_child(base, node, first);
  for (uint32_t n = first; n != 0; n = next_of(base, n)) View<ModelNode>(base, n).parent = node;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ModelNodeState, uint32_t record, uint32_t node) { return node_state(base, record, node); }

TB_GUEST_SIGNED_FUNCTION(ModelLayoutNodeStates, uint32_t record) { return layout_states(ctx, base, record); }

TB_GUEST_SIGNED_FUNCTION(ModelInitNodeStates, uint32_t record, uint32_t first) {
  if (first == 0) return;
  const uint32_t zero = rex::Load32(base, kConstA80);
  bounded_walk(base, first, [&](uint32_t node) {
    const uint32_t kind = kind_of(base, node);
    if (kind < 1 || kind > 23) return;
    const uint32_t s = slots::ModelNodeState.Call(ctx, base, record, node);
    const uint32_t data = data_of(base, node);
    switch (kind) {
      case 1:
        for (uint32_t i = 0; i < 3; ++i) rex::Store8(base, s + i, 0);
        for (uint32_t at = 4; at <= 84; at += 4) rex::Store32(base, s + at, zero);
        rex::Store32(base, s + 92, zero);
        break;
      case 7: rex::Store32(base, s, 0); break;
      case 8:
        rex::Store32(base, s, 0);
        set_child(base, node, View<model_tree::ScaleSwitchNodeData>(base, data).child);
        break;
      case 9:
        rex::Store32(base, s, 0);
        CallGuest(ctx, base, slots::ModelOrderChildLists, {node, 0});
        break;
      case 11: case 12: rex::Store16(base, s, 0); break;
      case 18:
        rex::Store32(base, s, 1);
        set_child(base, node, View<model_tree::Kind18NodeData>(base, data).child);
        break;
      case kSubModelKind:
        View<model_tree::SubModelState>(base, s) = {};
        // A linked sub-model would be filled with an area of 0: its nodes
        // are filled by the attachment's caller instead.
        set_child(base, node, 0);
        break;
      default: break;
    }
  });
}

TB_GUEST_FUNCTION(ModelOrderChildLists) { order_child_lists(base, ctx.r3.u32, ctx.r4.u32); }

TB_GUEST_SIGNED_FUNCTION(ModelAttachSubModel, uint32_t record, uint32_t header, uint32_t node, uint32_t sub) {
  auto& model_header = View<ModelHeader>(base, header);
  const int32_t used = model_header.state_words;
  // The sub-model's nodes hang below the node before the layout, whose walk
  // ends on climbing back to it.
  const uint32_t first = View<ModelHeader>(base, sub).first_node;
  std::vector<std::pair<uint32_t, uint32_t>> parents;  // (node, parent before)
  for (uint32_t n = first; n != 0; n = next_of(base, n)) {
    auto& sub_node = View<ModelNode>(base, n);
    parents.emplace_back(n, sub_node.parent.get());
    sub_node.parent = node;
  }
  const uint32_t m = slots::ModelLayoutNodeStates.Call(ctx, base, first) & 0xFFFF;
  // The sub-area follows the words used so far; it must end inside the
  // record's buffer, or it would overwrite the next pool entry's states.
  const auto& model = View<ModelRecord>(base, record);
  const int32_t capacity = static_cast<int16_t>(model.capacity.get());
  const uint32_t buffer = model.states;
  // The mount's own two words must lie among the words used so far: a mount
  // the layout never reached has none, and the sub-area would start over
  // the words that point at it.
  const uint32_t s = slots::ModelNodeState.Call(ctx, base, record, node);
  const bool mount_laid = buffer != 0 && used >= 0 && s >= buffer && uint64_t(s) + 8 <= buffer + 4ull * uint32_t(used);
  if (!mount_laid || (m != 0 && used + int32_t(m) > capacity)) {
    rex::GetLogger("models")->warn(
        "Models: sub-model 0x{:08X} needs {} state words after {}; the record holds {}{}; not attached",
        sub, m, used, buffer == 0 ? 0 : capacity, mount_laid ? "" : " and the mount has no words of its own");
    // A refused sub-model keeps its links: hung below the node, its states
    // would be looked up in a sub-area that was never given.
    for (const auto& [n, parent] : parents) View<ModelNode>(base, n).parent = parent;
    return;
  }
  auto& attached = View<model_tree::SubModelState>(base, s);
  attached.header = sub;
  attached.states = buffer + 4 * uint32_t(used);
  set_child(base, node, first);
  model_header.state_words = static_cast<int16_t>(used + int32_t(m));
}

TB_GUEST_SIGNED_FUNCTION(NodeStateByKind6316, uint32_t model, uint32_t node) {
  const uint32_t s = slots::ModelNodeState.Call(ctx, base, model, node);
  set_child(base, node, rex::Load32(base, s) != 0 ? rex::Load32(base, data_of(base, node)) : 0);
}

TB_GUEST_SIGNED_FUNCTION(NodeStateByKind4031, uint32_t model, uint32_t node) {
  const uint32_t s = slots::ModelNodeState.Call(ctx, base, model, node);
  const uint32_t sub = rex::Load32(base, s);
  if (sub != 0) link_sub_model(base, node, sub);
}
