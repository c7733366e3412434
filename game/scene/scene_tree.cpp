// The scene node tree: its one-time preparation (the root's tables and every
// node's offset into an instance block), the per-instance blocks (mesh
// stamps, attach node copies, switch words) and the walk state the draw and
// query walks share (current scene, attach table, node stack, model scale
// and matrix).
#include "rex/logging.h"
#include "scene/scene.h"

using namespace tb;
using namespace tb::scene;

namespace {

// The tree lives in guest memory as first-child and next-sibling links, so the walks here loop
// over siblings and recurse into children. SceneTreeTypeHandler has to run before an instance is
// built, because it stores in each node the data offset that instance setup and the walks later
// add to a block's address. Sizing and offset assignment both take their sizes from data_size,
// which keeps the block size and the offsets in step. During a walk the current scene word holds
// the address of such a block, or zero; with zero, switches read as on and the shared attach table
// is used.
SceneNode& node_at(uint8_t* base, uint32_t node) { return View<SceneNode>(base, node); }

// The data bytes a node of this type owns in an instance block.
uint32_t data_size(PPCContext& ctx, uint8_t* base, uint32_t node) {
  switch (node_at(base, node).type) {
    case kNodeMesh: return slots::MeshNodeDataSize.Call(ctx, base, node);
    case kNodeAttachTable: return slots::AttachTableDataSize.Call(ctx, base, node);
    case kNodeSwitch: return CallGuest(ctx, base, slots::SwitchNodeDataSize, {node});
    default: return 0;
  }
}

// The largest triangle count of a mesh node's sections (0 without any).
uint32_t largest_section(const uint8_t* base, uint32_t node) {
  const auto& mesh = View<MeshNode>(base, node);
  uint32_t m = 0;
  for (uint32_t i = 0; i < mesh.section_count; ++i) {
    const uint32_t n = View<MeshSection>(base, mesh.sections + 72 * i).triangle_count;
    if (n > m) m = n;
  }
  return m;
}

// Compares the name at byte 5 of the record with the image's constant, terminator included, so a
// name that is only a prefix of the other fails at the shorter one's zero byte.
bool is_format_name(const uint8_t* base, uint32_t record) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t c = Load8(base, record + 5 + i);
    if (c != Load8(base, kImagePlainAreaName + i)) return false;
    if (c == 0) return true;
  }
}

uint32_t current_scene(const uint8_t* base) { return Load32(base, kCurrentScene); }

}  // namespace

// Returns 1 and leaves the record alone when its name differs, 0 once the tree is prepared. The
// offset pass runs again on each accepted call and gives the same offsets as long as the node
// counts are unchanged.
TB_GUEST_SIGNED_FUNCTION(SceneTreeTypeHandler, uint32_t, uint32_t record) {
  if (!is_format_name(base, record)) {
    return 1;
  }
  const uint32_t root = View<SceneTreeRecord>(base, record).root;
  const auto& table = View<AttachTableNode>(base, root);
  // The first table entry is set once the tables are filled, so a second
  // preparation leaves them alone.
  if (table.attach_count != 0 && Load32(base, table.attaches) == 0)
    slots::RegisterAttachNodes.Call(ctx, base, root, root);
  // Starting at 4 leaves word 0 of the block free and must agree with the 4 added in
  // ModelInstanceDataSize.
  slots::AssignNodeDataOffsets.Call(ctx, base, root, 4u);
  return 0;
}

// The table argument stays the root for the whole walk while arg1 moves down the tree. Each node
// is written at the index it carries itself, so visiting order has no effect on the result, and
// two nodes with the same index in one table would leave only the later one.
TB_GUEST_SIGNED_FUNCTION(RegisterAttachNodes, uint32_t arg1, uint32_t table) {
  for (uint32_t node = arg1; node != 0; node = node_at(base, node).next_sibling) {
    const uint32_t type = node_at(base, node).type;
    const uint32_t i = Load32(base, node + kNodeTableIndex);
    if (type == kNodeAttach)
      Store32(base, View<AttachTableNode>(base, table).attaches + 4 * i, node);
    else if (type == kNodeTransform || type == kNodeTransformAlt)
      Store32(base, View<AttachTableNode>(base, table).transforms + 4 * i, node);
    const uint32_t child = node_at(base, node).first_child;
    if (child != 0) slots::RegisterAttachNodes.Call(ctx, base, child, table);
  }
}

// Goes depth first: a node, then its subtree, then its next sibling, with the running offset
// handed back by the child call. For a mesh node with a kd_format (8 bytes) at 4, a switch child
// lands at 12 and the mesh's next sibling at 16.
TB_GUEST_SIGNED_FUNCTION(AssignNodeDataOffsets, uint32_t arg1, uint32_t offset) {
  for (uint32_t node = arg1; node != 0; node = node_at(base, node).next_sibling) {
    // A node type without data adds nothing, so its offset equals that of the next node visited
    // and must not be used to reach data.
    node_at(base, node).data_offset = offset;
    offset += data_size(ctx, base, node);
    const uint32_t child = node_at(base, node).first_child;
    if (child != 0) offset = slots::AssignNodeDataOffsets.Call(ctx, base, child, offset);
  }
  return offset;
}

// Sums the same sizes that AssignNodeDataOffsets adds up, over arg1, its later siblings and
// everything below them. A size rule changed in data_size reaches both.
TB_GUEST_SIGNED_FUNCTION(SceneTreeDataSize, uint32_t arg1) {
  uint32_t total = 0;
  for (uint32_t node = arg1; node != 0; node = node_at(base, node).next_sibling) {
    total += data_size(ctx, base, node);
    const uint32_t child = node_at(base, node).first_child;
    if (child != 0) total += slots::SceneTreeDataSize.Call(ctx, base, child);
  }
  return total;
}

TB_GUEST_SIGNED_FUNCTION(ModelInstanceDataSize, uint32_t arg1) {
  const uint32_t root = View<SceneTreeRecord>(base, arg1).root;
  // Offsets are handed out from 4; the first word stays reserved.
  return uint32_t(slots::SceneTreeDataSize.Call(ctx, base, root) + 4);
}

// The block must have been sized by ModelInstanceDataSize and the offsets assigned beforehand,
// since the init routines write at block plus data_offset without a bounds check. Nodes without
// data are passed over, but their children are still visited.
TB_GUEST_SIGNED_FUNCTION(InitSceneTreeInstance, uint32_t arg1, uint32_t block) {
  for (uint32_t node = arg1; node != 0; node = node_at(base, node).next_sibling) {
    switch (node_at(base, node).type) {
      case kNodeMesh: CallGuest(ctx, base, slots::InitMeshNodeData, {node, block}); break;
      case kNodeAttachTable: CallGuest(ctx, base, slots::InitAttachTableData, {node, block}); break;
      case kNodeSwitch: CallGuest(ctx, base, slots::InitSwitchNodeData, {node, block}); break;
      default: break;
    }
    const uint32_t child = node_at(base, node).first_child;
    if (child != 0) slots::InitSceneTreeInstance.Call(ctx, base, child, block);
  }
}

TB_GUEST_SIGNED_FUNCTION(ModelTreeWalk, uint32_t arg1, uint32_t arg2) {
  slots::InitSceneTreeInstance.Call(ctx, base, static_cast<uint32_t>(View<SceneTreeRecord>(base, arg1).root), arg2);
}

// Eight bytes come first, then one word per triangle of the largest section, not of all sections
// together. Sections of 10, 50 and 30 triangles give 8 + 4 * 50 = 208 bytes; a node with a
// kd_format has no such array.
TB_GUEST_SIGNED_FUNCTION(MeshNodeDataSize, uint32_t node) {
  return View<MeshNode>(base, node).kd_format != 0 ? 8u : uint32_t(8 + 4 * largest_section(base, node));
}

// Each attach node takes 4 bytes for the pointer to its copy and 256 for the copy. The 20 covers
// the leading pointer and up to 16 bytes lost to alignment, so two nodes need 540 bytes. A change
// of kAttachNodeSize has to be matched here.
TB_GUEST_SIGNED_FUNCTION(AttachTableDataSize, uint32_t arg1) {
  return uint32_t(20 + 260 * View<AttachTableNode>(base, arg1).attach_count);
}

TB_GUEST_FUNCTION(SwitchNodeDataSize) { ctx.r3.u64 = 4; }

TB_GUEST_FUNCTION(InitMeshNodeData) {
  const uint32_t node = ctx.r3.u32;
  const uint32_t p = ctx.r4.u32 + node_at(base, node).data_offset;
  if (View<MeshNode>(base, node).kd_format != 0) {
    Store32(base, p + 4, 0);
    return;
  }
  // The pointer leads to the words directly behind it. The loop below clears as many as
  // MeshNodeDataSize reserved, as both ask largest_section.
  Store32(base, p + 4, p + 8);
  const uint32_t m = largest_section(base, node);
  for (uint32_t i = 0; i < m; ++i) Store32(base, p + 8 + 4 * i, 0);
}

// Lays out a pointer to a list, the list of n copy addresses, then the copies. The shared attach
// table must already be filled, because the copies are read through it. For p = 0x1004 and n = 1,
// the list is at 0x1008 and the copy moves from 0x100C up to 0x1010.
TB_GUEST_FUNCTION(InitAttachTableData) {
  const uint32_t node = ctx.r3.u32;
  const auto& table = View<AttachTableNode>(base, node);
  const uint32_t p = ctx.r4.u32 + table.node.data_offset;
  const uint32_t n = table.attach_count;
  if (n == 0) {
    Store32(base, p, 0);
    return;
  }
  Store32(base, p, p + 4);
  uint32_t e = p + 4 * (n + 1);
  for (uint32_t i = 0; i < n; ++i) {
    // Copies start on 16-byte boundaries: their matrices are read as rows of
    // four-lane vectors.
    e = (e + 15) & ~15u;
    Store32(base, p + 4 + 4 * i, e);
    const uint32_t from = Load32(base, table.attaches + 4 * i);
    for (uint32_t k = 0; k < kAttachNodeSize; k += 4) Store32(base, e + k, Load32(base, from + k));
    e += kAttachNodeSize;
  }
}

TB_GUEST_FUNCTION(InitSwitchNodeData) {
  // Switches start on, which matches what SwitchNodeIsOn reports without a scene.
  Store32(base, ctx.r4.u32 + node_at(base, ctx.r3.u32).data_offset, 1);
}

TB_GUEST_SIGNED_FUNCTION(SetCurrentScene, uint32_t arg1) { Store32(base, kCurrentScene, arg1); }
TB_GUEST_SIGNED_FUNCTION(GetCurrentScene, uint32_t arg1) { Store32(base, arg1, current_scene(base)); }
TB_GUEST_SIGNED_FUNCTION(SetCurrentAttachTable, uint32_t arg1) { Store32(base, kCurrentAttachTable, arg1); }
TB_GUEST_SIGNED_FUNCTION(GetCurrentAttachTable,
                         uint32_t arg1) { Store32(base, arg1, Load32(base, kCurrentAttachTable)); }

// With a scene, the word at the node's offset is the list pointer written by InitAttachTableData;
// without one, the table of original nodes is taken. Both are arrays of node addresses, so readers
// index them alike.
TB_GUEST_FUNCTION(SelectAttachTable) {
  const auto& node = View<AttachTableNode>(base, ctx.r3.u32);
  const uint32_t scene = current_scene(base);
  const uint32_t table = scene != 0 ? Load32(base, scene + node.node.data_offset) : uint32_t(node.attaches);
  slots::SetCurrentAttachTable.Call(ctx, base, table);
}

// Hands back the stored word itself, so callers should test for nonzero rather than for 1.
TB_GUEST_SIGNED_FUNCTION(SwitchNodeIsOn, uint32_t arg1) {
  const uint32_t scene = current_scene(base);
  return scene == 0 ? 1u : Load32(base, scene + node_at(base, arg1).data_offset);
}

// Returns 1 when the node was pushed and 0 when it was refused. After a 0 the caller must not pop,
// or it would take off an ancestor's entry.
TB_GUEST_FUNCTION(NodeStackPush) {
  const uint32_t depth = Load32(base, kNodeStackDepth);
  // The depth word follows the 32 entries: a deeper path is refused rather
  // than written over it.
  if (depth >= kNodeStackCapacity) {
    rex::GetLogger("render")->error("Scene tree: more than {} nested transform nodes; node {:#010x} skipped",
                                    kNodeStackCapacity, ctx.r3.u32);
    ctx.r3.u64 = 0;
    return;
  }
  // r3 brings the node in and carries the result out, so the node has to be stored before r3 is
  // overwritten.
  Store32(base, kNodeStack + 4 * depth, ctx.r3.u32);
  Store32(base, kNodeStackDepth, depth + 1);
  ctx.r3.u64 = 1;
}

// An empty stack leaves the word at arg1 unwritten, so a caller that may pop too far has to preset
// it.
TB_GUEST_SIGNED_FUNCTION(NodeStackPop, uint32_t arg1) {
  const uint32_t depth = Load32(base, kNodeStackDepth);
  if (depth == 0) return;
  Store32(base, kNodeStackDepth, depth - 1);
  Store32(base, arg1, Load32(base, kNodeStack + 4 * (depth - 1)));
}

TB_GUEST_SIGNED_FUNCTION(SetModelScale, double float1) { StoreF32(base, kSceneModelScale, static_cast<float>(float1)); }
TB_GUEST_SIGNED_FUNCTION(GetModelScale) { return LoadF32(base, kSceneModelScale); }

// Copies 16 words. A source that is the model matrix itself is already in place, so it returns at
// once.
TB_GUEST_SIGNED_FUNCTION(SetModelMatrix, uint32_t from) {
  if (from == kModelMatrix) return;
  for (uint32_t i = 0; i < 64; i += 4) Store32(base, kModelMatrix + i, Load32(base, from + i));
}

TB_GUEST_SIGNED_FUNCTION(NodeFirstChildAlt, uint32_t arg1,
                         uint32_t arg2) { Store32(base, arg2, node_at(base, arg1).first_child); }
TB_GUEST_SIGNED_FUNCTION(NodeNextSiblingAlt, uint32_t arg1,
                         uint32_t arg2) { Store32(base, arg2, node_at(base, arg1).next_sibling); }
