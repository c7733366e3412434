// A model's instance area: a header and equal items of per-object state
// (matrices, counters, octree node bytes), sized at load and laid out from
// the model's descriptor, plainly or from section templates.
#include "core_matrix4/matrix4.h"
#include "core_vector/vector.h"
#include "rex/logging.h"
#include "scene/scene.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::scene;

namespace {

// Octrees deeper than this are malformed (a child pointing back up would
// recurse without end).
constexpr uint32_t kMaxOctreeDepth = 64;

bool plain_name(const uint8_t* base, uint32_t record) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t c = Load8(base, record + 11 + i);
    if (c != Load8(base, kImagePlainAreaName + i)) return false;
    if (c == 0) return true;
  }
}

uint32_t template_size(rex::PPCContext& ctx, uint8_t* base, uint32_t table) {
  return (CallGuest(ctx, base, slots::NamedSectionSize, {table, kConst918}) + 3) & ~3u;
}

// Header and item sizes of a descriptor.
void header_and_item(rex::PPCContext& ctx, uint8_t* base, uint32_t x, uint64_t& header, uint64_t& item) {
  if (plain_name(base, x)) {
    header = Load32(base, x + 32);
    item = Load32(base, x + 36);
  } else {
    header = template_size(ctx, base, Load32(base, x + 32));
    item = template_size(ctx, base, Load32(base, x + 36));
  }
}

void place_template(rex::PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t dest) {
  CallGuest(ctx, base, slots::LoadNamedSection,
            {table, kConst918, Load32(base, kGameMemoryCallbacks + kCallbackFill),
             Load32(base, kGameMemoryCallbacks + kCallbackCopy), dest});
}

void clear(uint8_t* base, uint32_t at, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) Store8(base, at + i, 0);
}

uint32_t current_item(const uint8_t* base, uint32_t area) { return Load32(base, area + 8); }

// Calls `f` with each record of a pointer array (word +`list`, u16 count
// at +`count`).
template <typename F>
void each_pointer(const uint8_t* base, uint32_t x, uint32_t list, uint32_t count, F f) {
  const uint32_t table = Load32(base, x + list), n = Load16(base, x + count);
  for (uint32_t i = 0; i < n; ++i) f(Load32(base, table + 4 * i));
}

void octree_node(rex::PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t plain, uint32_t area,
                 uint32_t depth) {
  if (node == 0) return;
  if (depth > kMaxOctreeDepth) {
    rex::GetLogger("render")->error("Model: an octree deeper than {} levels; the rest left as it was",
                                    kMaxOctreeDepth);
    return;
  }
  const uint32_t t = current_item(base, area) + CallGuest(ctx, base, slots::OctreeNodeOffset, {node});
  if (plain) Store32(base, t, t + 4);
  clear(base, Load32(base, t), Load32(base, kOctreeStateBytes) + 1);
  if (CallGuest(ctx, base, slots::IsOctreeLeaf, {node}) != 0) return;
  for (uint32_t k = 0; k < 8; ++k) {
    const uint32_t child = Load16(base, node + 28 + 2 * k);
    if (child == 0) continue;
    ctx.r3.u64 = Load32(base, kOctreeNodes) + kOctreeNodeSize * child;
    ctx.r4.u64 = plain;
    ctx.r5.u64 = area;
    ctx.r6.u64 = depth + 1;  // the depth rides in r6 from one level to the next
    slots::InitOctreeNodeState.Call(ctx, base);
  }
}

}  // namespace

TB_GUEST_FUNCTION(InstanceItemsSize) {
  const uint32_t x = ctx.r3.u32;
  uint64_t header = 0, item = 0;
  header_and_item(ctx, base, x, header, item);
  const uint64_t total = header + item * Load32(base, x + 40);
  // A size past 32 bits answers the largest, which the loader refuses,
  // rather than a wrapped one the items would overrun.
  ctx.r3.u64 = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : total;
}

TB_GUEST_FUNCTION(InstanceAreaSize) {
  const uint32_t x = Load32(base, ctx.r3.u32 + kResourceInstanceArea);
  uint64_t size = 0;
  if (x != 0) {
    const uint32_t kind = Load32(base, x + 28);
    if (kind == 0 || kind == 1) size = (kind == 0 ? 32 : 16) + uint64_t{CallGuest(ctx, base, slots::InstanceItemsSize, {x})};
  }
  ctx.r3.u64 = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size;
}

TB_GUEST_FUNCTION(InitInstanceArea) {
  const uint32_t x = Load32(base, ctx.r3.u32 + kResourceInstanceArea);
  if (x == 0) return;
  const uint32_t area = View<ModelBlock>(base, ctx.r4.u32).instance_area;
  switch (Load32(base, x + 28)) {
    case 0:
      for (uint32_t i = 0; i < 5; ++i) Store32(base, area + 4 * i, 0);
      Store32(base, area + 20, area + 32);
      CallGuest(ctx, base, slots::InitGroupArea, {x, area + 32});
      break;
    case 1:
      Store32(base, area, 0);
      Store32(base, area + 4, area + 16);
      CallGuest(ctx, base, slots::InitObjectArea, {x, area + 16});
      break;
    default:
      break;
  }
}

namespace {

void init_area(rex::PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t a, const rex::GuestFunctionSlot& header,
               const rex::GuestFunctionSlot& item) {
  const bool plain = plain_name(base, x);
  if (!plain) place_template(ctx, base, Load32(base, x + 32), a);
  CallGuest(ctx, base, header, {x, a});
  const uint32_t items = Load32(base, x + 40);
  Store32(base, a, items);
  for (uint32_t i = 0; i < items; ++i) {
    CallGuest(ctx, base, slots::SelectInstanceItem, {x, a, i});
    if (!plain) place_template(ctx, base, Load32(base, x + 36), current_item(base, a));
    CallGuest(ctx, base, item, {x, a});
  }
  CallGuest(ctx, base, slots::SelectInstanceItem, {x, a, 0});
}

}  // namespace

TB_GUEST_FUNCTION(InitGroupArea) {
  init_area(ctx, base, ctx.r3.u32, ctx.r4.u32, slots::InitGroupHeader, slots::InitGroupItem);
}

TB_GUEST_FUNCTION(InitObjectArea) {
  init_area(ctx, base, ctx.r3.u32, ctx.r4.u32, slots::InitObjectHeader, slots::InitObjectItem);
}

TB_GUEST_FUNCTION(SelectInstanceItem) {
  const uint32_t x = ctx.r3.u32, a = ctx.r4.u32, i = ctx.r5.u32;
  uint64_t header = 0, item = 0;
  header_and_item(ctx, base, x, header, item);
  Store32(base, a + 4, i);
  Store32(base, a + 8, static_cast<uint32_t>(a + header + i * item));
}

TB_GUEST_FUNCTION(InitGroupHeader) {
  const uint32_t x = ctx.r3.u32, a = ctx.r4.u32;
  CallGuest(ctx, base, slots::InitGroupHeaderState, {x, a});
  each_pointer(base, x, 64, 68, [&](uint32_t member) {
    const uint32_t object = Load32(base, member + 64);
    if (object != 0) CallGuest(ctx, base, slots::InitObjectHeader, {object, a});
  });
}

TB_GUEST_FUNCTION(InitGroupHeaderState) {
  const uint32_t x = ctx.r3.u32, a = ctx.r4.u32;
  const uint32_t g = a + Load32(base, x + 100);
  CallGuest(ctx, base, slots::Matrix4Identity, {g + 16});
  CallGuest(ctx, base, slots::Matrix4Identity, {g + 80});
  Store32(base, g + 144, Load32(base, x + 84));
  Store32(base, g + 148, 0);
  Store8(base, g + 152, 0);
  Store8(base, g + 153, 0);
  const uint32_t c = Load16(base, x + 60);
  Store32(base, g + 156, g + 176);
  Store32(base, g + 160, g + 176 + 12 * c);
  Store32(base, g + 164, Load32(base, g + 160) + 16 * c + 16);
  Store32(base, g + 168, Load32(base, g + 164) + 8 * c + 8);
  Store32(base, g + 172, Load32(base, g + 168) + Load32(base, x + 88));
  each_pointer(base, x, 52, 56, [&](uint32_t link) {
    const uint32_t t = a + Load32(base, link + 64);
    Store8(base, t, 1);
    CallGuest(ctx, base, slots::Vec2Zero, {t + 4});
    CallGuest(ctx, base, slots::Vec2Zero, {t + 12});
    Store32(base, t + 20, 0);
  });
  each_pointer(base, x, 64, 68, [&](uint32_t member) {
    const uint32_t t = a + Load32(base, member + 80);
    Store32(base, t, 0);
    Store32(base, t + 4, 0);
  });
}

TB_GUEST_FUNCTION(InitGroupItem) {
  const uint32_t x = ctx.r3.u32, a = ctx.r4.u32;
  CallGuest(ctx, base, slots::InitGroupItemState, {x, plain_name(base, x) ? 1u : 0u, a});
  each_pointer(base, x, 64, 68, [&](uint32_t member) {
    const uint32_t object = Load32(base, member + 64);
    if (object != 0) CallGuest(ctx, base, slots::InitObjectItem, {object, a});
  });
}

TB_GUEST_FUNCTION(InitGroupItemState) {
  const uint32_t x = ctx.r3.u32, plain = ctx.r4.u32 & 0xFF, a = ctx.r5.u32;
  const uint32_t item = current_item(base, a);
  const uint32_t s = item + Load32(base, x + 104);
  Store32(base, s, Load32(base, x + 80));
  CallGuest(ctx, base, slots::Vec3Zero, {s + 4});
  Store32(base, s + 16, 0);
  CallGuest(ctx, base, slots::Vec3Zero, {s + 20});
  CallGuest(ctx, base, slots::Vec3Zero, {s + 32});
  if (plain) Store32(base, s + 44, s + 48);
  clear(base, Load32(base, s + 44), Load32(base, x + 96));
  each_pointer(base, x, 52, 56, [&](uint32_t link) {
    const uint32_t t = item + Load32(base, link + 68);
    uint32_t count = 0;
    for (uint32_t side : {52u, 56u}) {
      const uint32_t member = Load32(base, link + side);
      if (member == 0) continue;
      const uint32_t object = Load32(base, member + 64);
      const uint32_t shape = object != 0 ? Load32(base, object + 68) : 0;
      if (shape != 0) count += Load32(base, shape + 68);
    }
    Store32(base, t, t + 4);
    clear(base, t + 4, count + 1);
  });
}

TB_GUEST_FUNCTION(InitObjectHeader) {
  const uint32_t o = ctx.r3.u32, a = ctx.r4.u32;
  const uint32_t s = a + Load32(base, o + 80);
  CallGuest(ctx, base, slots::Matrix4Identity, {s + 16});
  Store32(base, s + 80, 0);
  if (plain_name(base, o)) Store32(base, s + 84, s + 96);
  Store32(base, kOctreeNodes, Load32(base, o + 52));
  const uint32_t shape = Load32(base, o + 68);
  if (shape != 0) CallGuest(ctx, base, slots::InitItemStateBlocks, {shape, a});
}

TB_GUEST_FUNCTION(InitObjectItem) {
  const uint32_t o = ctx.r3.u32, a = ctx.r4.u32;
  const uint32_t plain = plain_name(base, o) ? 1 : 0;
  Store32(base, kOctreeNodes, Load32(base, o + 52));
  const uint32_t t = current_item(base, a) + Load32(base, o + 84);
  if (plain) Store32(base, t, t + 4);
  const uint32_t shape = Load32(base, o + 68);
  Store32(base, kOctreeStateBytes, shape != 0 ? Load32(base, shape + 68) : 0);
  CallGuest(ctx, base, slots::InitOctreeNodeState, {Load32(base, o + 52), plain, a, 0});
  if (shape != 0) {
    ctx.r3.u64 = shape;
    ctx.r5.u64 = a;
    slots::ResetItemStateBlocksForRecord.Call(ctx, base);
  }
}

TB_GUEST_FUNCTION(InitOctreeNodeState) {
  octree_node(ctx, base, ctx.r3.u32, ctx.r4.u32 & 0xFF, ctx.r5.u32, ctx.r6.u32);
}

TB_GUEST_FUNCTION(IsOctreeLeaf) { ctx.r3.u64 = Load32(base, ctx.r3.u32) & 0x40000000u; }

TB_GUEST_FUNCTION(OctreeNodeOffset) { ctx.r3.u64 = Load32(base, ctx.r3.u32) & 0x3FFFFFFFu; }
