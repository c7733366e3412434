// A model's instance area: a header and equal items of per-object state
// (matrices, counters, octree node bytes), sized at load and laid out from
// the model's descriptor, plainly or from section templates.
#include "core_matrix4/matrix4.h"
#include "core_vector/vector.h"
#include "rex/logging.h"
#include "scene/scene.h"
#include "image_constants.h"
#include "record_reads.h"

using namespace tb;
using namespace tb::scene;

namespace {

// Octrees deeper than this are malformed (a child pointing back up would
// recurse without end).
constexpr uint32_t kMaxOctreeDepth = 64;

// Compares the name at byte 11 of a record with the plain area name, closing zero included. The
// answer settles how the header and item fields are read and who supplies the inner pointers: the
// code here for a plain area, the template otherwise.
bool plain_name(const uint8_t* base, uint32_t record) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t c = Load8(base, record + 11 + i);
    if (c != Load8(base, kImagePlainAreaName + i)) return false;
    if (c == 0) return true;
  }
}

uint32_t template_size(rex::PPCContext& ctx, uint8_t* base, uint32_t table) {
  // Rounds up to a multiple of 4, so 13 bytes take 16 and what follows stays on a word boundary.
  return (slots::NamedSectionSize.Call(ctx, base, table, kConst918) + 3) & ~3u;
}

// Header and item sizes of a descriptor.
void header_and_item(rex::PPCContext& ctx, uint8_t* base, uint32_t x, uint64_t& header, uint64_t& item) {
  const auto& d = View<InstanceDescriptor>(base, x);
  if (plain_name(base, x)) {
    // In a plain descriptor these two fields are byte counts; otherwise they are the addresses of
    // section tables whose size has to be worked out.
    header = d.header;
    item = d.item;
  } else {
    header = template_size(ctx, base, d.header);
    item = template_size(ctx, base, d.item);
  }
}

// Copies the template section to dest with the game's own fill and copy callbacks. The target
// needs the room that template_size reports for the same table.
void place_template(rex::PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t dest) {
  slots::LoadNamedSection.Call(ctx, base, table, kConst918, Load32(base, kGameMemoryCallbacks + kCallbackFill),
                               Load32(base, kGameMemoryCallbacks + kCallbackCopy), dest);
}

void clear(uint8_t* base, uint32_t at, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) Store8(base, at + i, 0);
}

uint32_t current_item(const uint8_t* base, uint32_t area) { return View<InstanceArea>(base, area).current_item; }

// Calls `f` with each record of a pointer array.
template <typename F>
void each_pointer(const uint8_t* base, uint32_t table, uint32_t n, F f) {
  for (uint32_t i = 0; i < n; ++i) f(Load32(base, table + 4 * i));
}
template <typename F>
void each_link(const uint8_t* base, uint32_t x, F f) {
  const auto& d = View<InstanceDescriptor>(base, x);
  each_pointer(base, d.links, d.link_count, f);
}
template <typename F>
void each_member(const uint8_t* base, uint32_t x, F f) {
  const auto& d = View<InstanceDescriptor>(base, x);
  each_pointer(base, d.members, d.member_count, f);
}

void octree_node(rex::PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t plain, uint32_t area,
                 uint32_t depth) {
  if (node == 0) return;
  if (depth > kMaxOctreeDepth) {
    rex::GetLogger("render")->error("Model: an octree deeper than {} levels; the rest left as it was",
                                    kMaxOctreeDepth);
    return;
  }
  // A node's state lies in the current item at the offset kept in the node itself, so the item
  // must be selected first.
  const uint32_t t = current_item(base, area) + slots::OctreeNodeOffset.Call(ctx, base, node);
  // In a plain area the bytes follow their pointer directly. A template has already brought its
  // own pointer, which is kept.
  if (plain) Store32(base, t, t + 4);
  // The byte count comes from a global that InitObjectItem sets before it starts the walk.
  clear(base, Load32(base, t), Load32(base, kOctreeStateBytes) + 1);
  if (slots::IsOctreeLeaf.Call(ctx, base, node) != 0) return;
  for (uint32_t k = 0; k < 8; ++k) {
    // Children are eight 16-bit indices into the node array. Index 0 is the root, which cannot be
    // a child, so it marks an empty slot.
    const uint32_t child = Load16(base, node + 28 + 2 * k);
    if (child == 0) continue;
    // The registers are loaded again for every child, since the call before may have changed them.
    ctx.r3.u64 = Load32(base, kOctreeNodes) + kOctreeNodeSize * child;
    ctx.r4.u64 = plain;
    ctx.r5.u64 = area;
    ctx.r6.u64 = depth + 1;  // the depth rides in r6 from one level to the next
    slots::InitOctreeNodeState.Call(ctx, base);
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(InstanceItemsSize, uint32_t x) {
  uint64_t header = 0, item = 0;
  header_and_item(ctx, base, x, header, item);
  // Worked out in 64 bits: a header of 64 and 5 items of 100 give 564, and large counts cannot
  // wrap before the test below.
  const uint64_t total = header + item * View<InstanceDescriptor>(base, x).item_count;
  // A size past 32 bits answers the largest, which the loader refuses,
  // rather than a wrapped one the items would overrun.
  return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : total;
}

TB_GUEST_SIGNED_FUNCTION(InstanceAreaSize, uint32_t arg1) {
  const uint32_t x = ReadRecord<ModelResourceHeader>(base, arg1).instance_area;
  uint64_t size = 0;
  if (x != 0) {
    const uint32_t kind = View<InstanceDescriptor>(base, x).kind;
    // The 32 or 16 bytes are the prefix that InitInstanceArea writes ahead of the area. Adding
    // them in 64 bits keeps an already largest size from wrapping to a small one. Other kinds,
    // like a missing descriptor, give 0.
    if (kind == 0 || kind == 1) size = (kind == 0 ? 32 : 16) + uint64_t{static_cast<uint32_t>(slots::InstanceItemsSize.Call(ctx, base, x))};
  }
  return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size;
}

// Writes the prefix and then the area behind it. The block must already hold the area's address,
// with at least the bytes InstanceAreaSize gives for the same model.
TB_GUEST_SIGNED_FUNCTION(InitInstanceArea, uint32_t arg1, uint32_t arg2) {
  const uint32_t x = ReadRecord<ModelResourceHeader>(base, arg1).instance_area;
  if (x == 0) return;
  const uint32_t area = View<ModelBlock>(base, arg2).instance_area;
  switch (View<InstanceDescriptor>(base, x).kind) {
    case 0:
      for (uint32_t i = 0; i < 5; ++i) Store32(base, area + 4 * i, 0);
      // Kind 0 keeps the pointer to its body at + 20 and the body at + 32; kind 1 uses + 4 and +
      // 16.
      Store32(base, area + 20, area + 32);
      slots::InitGroupArea.Call(ctx, base, x, area + 32);
      break;
    case 1: {
      Store32(base, area, 0);
      Store32(base, area + 4, area + 16);
      slots::InitObjectArea.Call(ctx, base, x, area + 16);
      break;
    }
    default:
      break;
  }
}

namespace {

// Shared by both kinds, which differ only in the two functions passed in. A template is always
// placed before the matching initialiser runs, since placing it afterwards would overwrite the
// fresh state.
void init_area(rex::PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t a, const rex::GuestFunctionSlot& header,
               const rex::GuestFunctionSlot& item) {
  const bool plain = plain_name(base, x);
  const auto& d = View<InstanceDescriptor>(base, x);
  if (!plain) place_template(ctx, base, d.header, a);
  CallGuest(ctx, base, header, {x, a});
  const uint32_t items = d.item_count;
  View<InstanceArea>(base, a).item_count = items;
  for (uint32_t i = 0; i < items; ++i) {
    // Selection comes first because both the template copy and the item initialiser find their
    // target through current_item.
    slots::SelectInstanceItem.Call(ctx, base, x, a, i);
    if (!plain) place_template(ctx, base, d.item, current_item(base, a));
    CallGuest(ctx, base, item, {x, a});
  }
  // Leaves item 0 selected, so the area does not end up pointing at its last item.
  slots::SelectInstanceItem.Call(ctx, base, x, a, 0u);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(InitGroupArea, uint32_t arg1, uint32_t arg2) {
  init_area(ctx, base, arg1, arg2, slots::InitGroupHeader, slots::InitGroupItem);
}

TB_GUEST_SIGNED_FUNCTION(InitObjectArea, uint32_t arg1, uint32_t arg2) {
  init_area(ctx, base, arg1, arg2, slots::InitObjectHeader, slots::InitObjectItem);
}

// Makes item i the current one. For an area at 0x1000 with a 64-byte header and 100-byte items,
// item 2 is at 0x1000 + 64 + 200 = 0x1108. The index is not compared with the item count.
TB_GUEST_SIGNED_FUNCTION(SelectInstanceItem, uint32_t x, uint32_t a, uint32_t i) {
  uint64_t header = 0, item = 0;
  header_and_item(ctx, base, x, header, item);
  auto& area = View<InstanceArea>(base, a);
  area.current_index = i;
  area.current_item = static_cast<uint32_t>(a + header + i * item);
}

// A group and its members' objects share one area: each object's state offset counts from the same
// address a, so no separate areas are made for them.
TB_GUEST_SIGNED_FUNCTION(InitGroupHeader, uint32_t x, uint32_t a) {
  slots::InitGroupHeaderState.Call(ctx, base, x, a);
  each_member(base, x, [&](uint32_t member) {
    const uint32_t object = View<InstanceMember>(base, member).object;
    if (object != 0) slots::InitObjectHeader.Call(ctx, base, object, a);
  });
}

TB_GUEST_SIGNED_FUNCTION(InitGroupHeaderState, uint32_t x, uint32_t a) {
  const auto& d = View<InstanceDescriptor>(base, x);
  const uint32_t g = a + d.header_state;
  slots::Matrix4Identity.Call(ctx, base, g + 16);
  slots::Matrix4Identity.Call(ctx, base, g + 80);
  auto& h = View<GroupHeaderState>(base, g);
  h.word144 = d.word84;
  h.word148 = 0;
  h.byte152 = 0;
  h.byte153 = 0;
  const uint32_t c = d.matrix_count;
  // Four arrays follow the fixed part, each starting where the one before ends. With a matrix
  // count of 4 they begin at g + 176, g + 224, g + 304 and g + 344. The pointers are absolute, so
  // they are written for template areas too.
  h.matrices = g + 176;
  h.vectors = g + 176 + 12 * c;
  h.pairs = h.vectors + 16 * c + 16;
  h.tail = h.pairs + 8 * c + 8;
  h.end = h.tail + d.tail_bytes;
  each_link(base, x, [&](uint32_t link) {
    const uint32_t t = a + View<InstanceLink>(base, link).header_state;
    Store8(base, t, 1);
    slots::Vec2Zero.Call(ctx, base, t + 4);
    slots::Vec2Zero.Call(ctx, base, t + 12);
    Store32(base, t + 20, 0);
  });
  each_member(base, x, [&](uint32_t member) {
    const uint32_t t = a + View<InstanceMember>(base, member).header_state;
    Store32(base, t, 0);
    Store32(base, t + 4, 0);
  });
}

TB_GUEST_SIGNED_FUNCTION(InitGroupItem, uint32_t x, uint32_t a) {
  // The plain test is made on the group and handed down; each member's object makes its own test
  // in InitObjectItem.
  slots::InitGroupItemState.Call(ctx, base, x, plain_name(base, x) ? 1u : 0u, a);
  each_member(base, x, [&](uint32_t member) {
    const uint32_t object = View<InstanceMember>(base, member).object;
    if (object != 0) slots::InitObjectItem.Call(ctx, base, object, a);
  });
}

TB_GUEST_SIGNED_FUNCTION(InitGroupItemState, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const uint32_t x = arg1, plain = arg2 & 0xFF, a = arg3;
  const uint32_t item = current_item(base, a);
  const auto& d = View<InstanceDescriptor>(base, x);
  const uint32_t s = item + d.item_state;
  auto& state = View<GroupItemState>(base, s);
  state.word0 = d.word80;
  slots::Vec3Zero.Call(ctx, base, s + 4);
  state.word16 = 0;
  slots::Vec3Zero.Call(ctx, base, s + 20);
  slots::Vec3Zero.Call(ctx, base, s + 32);
  // Must come before the clear, which follows this pointer. In a template area the pointer came
  // with the template.
  if (plain) state.state = s + 48;
  clear(base, state.state, d.state_bytes);
  each_link(base, x, [&](uint32_t link) {
    const auto& l = View<InstanceLink>(base, link);
    const uint32_t t = item + l.item_state;
    uint32_t count = 0;
    // A link joins up to two members, and its bytes are the sum over their shapes plus one. Shapes
    // of 12 and 8 bytes clear 21. A missing member, object or shape adds nothing.
    for (const uint32_t member : {l.members[0].get(), l.members[1].get()}) {
      if (member == 0) continue;
      const uint32_t object = View<InstanceMember>(base, member).object;
      const uint32_t shape = object != 0 ? View<ObjectDescriptor>(base, object).shape.get() : 0;
      if (shape != 0) count += View<InstanceShape>(base, shape).state_bytes;
    }
    Store32(base, t, t + 4);
    clear(base, t + 4, count + 1);
  });
}

TB_GUEST_SIGNED_FUNCTION(InitObjectHeader, uint32_t o, uint32_t a) {
  const auto& d = View<ObjectDescriptor>(base, o);
  const uint32_t s = a + d.header_state;
  slots::Matrix4Identity.Call(ctx, base, s + 16);
  auto& state = View<ObjectHeaderState>(base, s);
  state.word80 = 0;
  if (plain_name(base, o)) state.state = s + 96;
  // The node array is a global, set anew for each object, so work on one object's octree must
  // finish before the next object is initialised.
  Store32(base, kOctreeNodes, d.octree_nodes);
  const uint32_t shape = d.shape;
  if (shape != 0) slots::InitItemStateBlocks.Call(ctx, base, shape, a);
}

TB_GUEST_SIGNED_FUNCTION(InitObjectItem, uint32_t o, uint32_t a) {
  const uint32_t plain = plain_name(base, o) ? 1 : 0;
  const auto& d = View<ObjectDescriptor>(base, o);
  Store32(base, kOctreeNodes, d.octree_nodes);
  const uint32_t t = current_item(base, a) + d.item_state;
  if (plain) Store32(base, t, t + 4);
  const uint32_t shape = d.shape;
  // Set before the octree walk, which reads both globals at every node. Without a shape the count
  // is 0 and each node still clears one byte.
  Store32(base, kOctreeStateBytes, shape != 0 ? View<InstanceShape>(base, shape).state_bytes.get() : 0);
  // Starts at the first node of the array with depth 0; the walk raises the depth by one for each
  // level.
  CallGuest(ctx, base, slots::InitOctreeNodeState, {d.octree_nodes, plain, a, 0});
  if (shape != 0) {
    ctx.r3.u64 = shape;
    ctx.r5.u64 = a;
    slots::ResetItemStateBlocksForRecord.Call(ctx, base);
  }
}

TB_GUEST_FUNCTION(InitOctreeNodeState) {
  octree_node(ctx, base, ctx.r3.u32, ctx.r4.u32 & 0xFF, ctx.r5.u32, ctx.r6.u32);
}

// Gives the bit itself, 0x40000000, and not 1, so callers have to compare with 0.
TB_GUEST_SIGNED_FUNCTION(IsOctreeLeaf, uint32_t arg1) { return Load32(base, arg1) & 0x40000000u; }

// Shares its word with the leaf bit: 0x40000020 is a leaf whose state lies at offset 0x20.
TB_GUEST_SIGNED_FUNCTION(OctreeNodeOffset, uint32_t arg1) { return Load32(base, arg1) & 0x3FFFFFFFu; }
