// State blocks of an object's shape record: one set in the instance area's
// header, one in every item, laid out and cleared while the area is set up.
#include "consolelib/system_heap.h"
#include "tb_pch/math_types.h"
#include "core_vector/vector.h"
#include "scene/scene.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::scene;

namespace {

// Sets up state blocks whose places are given as offsets in a shape record's entry tables.
// InitItemStateBlocks fills the header's blocks relative to h, and ResetItemStateBlocks clears
// those of the area's current item. Both depend on whether the record is plain, meaning that the
// name at its byte 11 equals the image's constant up to and including the terminator. For a plain
// record the data pointers are computed here, directly behind each block's fixed part; otherwise
// the pointers already present are kept.
bool plain_record(const uint8_t* base, uint32_t record) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t c = Load8(base, record + 11 + i);
    if (c != Load8(base, kImagePlainAreaName + i)) return false;
    if (c == 0) return true;
  }
}

void zero_vectors(rex::PPCContext& ctx, uint8_t* base, uint32_t at, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) slots::Vec4Zero.Call(ctx, base, at + 16 * k);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(InitItemStateBlocks, uint32_t r, uint32_t h) {
  const bool plain = plain_record(base, r);
  const auto& shape = View<InstanceShape>(base, r);
  for (uint32_t i = 0; i < shape.block_count; ++i) {
    const auto& e = View<StateBlockEntry>(base, shape.blocks + 20 * i);
    const uint32_t bk = h + e.header_state;
    auto& state = View<HeaderBlockState>(base, bk);
    state.word0 = e.word0;
    // The data begins right after the 44-byte fixed part. For other records the pointer is left
    // untouched.
    if (plain) state.data = bk + 44;
    state.vector_count = e.vector_count;
    slots::Vec3Zero.Call(ctx, base, bk + 12);
    state.value24 = 0.0f;
    slots::Vec3Zero.Call(ctx, base, bk + 28);
    // This is an offset, not an address: it has to be added to an item's address, as
    // ResetItemStateBlocks does.
    state.word40 = e.item_state;
    // Flag entries are 52 bytes apart, and the word at byte 48 of each gives the offset from h of
    // one byte to clear.
    for (uint32_t k = 0; k < e.flag_count; ++k) Store8(base, h + Load32(base, e.flags + 52 * k + 48), 0);
  }
}

// Works on one item, so current_item must be set before each call. Only the low byte of arg2
// counts: 0x100 reads as not plain.
TB_GUEST_SIGNED_FUNCTION(ResetItemStateBlocks, uint32_t r, uint32_t arg2, uint32_t a) {
  const bool plain = (arg2 & 0xFF) != 0;
  const uint32_t item = View<InstanceArea>(base, a).current_item;
  const auto& shape = View<InstanceShape>(base, r);
  const uint32_t head = item + shape.head_state;
  slots::Vec3Zero.Call(ctx, base, head);
  slots::Vec4Zero.Call(ctx, base, head + 12);
  for (uint32_t i = 0; i < shape.item_block_count; ++i) {
    const auto& e = View<ItemBlockEntry>(base, shape.item_blocks + 44 * i);
    const uint32_t bk = item + e.item_state;
    auto& state = View<ItemBlockState>(base, bk);
    state.value0 = 0.0f;
    state.vectors = bk + 12;
    // Two vectors are added to the entry's count, so a count of 3 clears 5 vectors, or 80 bytes
    // from bk + 12, and 5 is stored.
    const uint32_t n = e.vector_count + 2u;
    zero_vectors(ctx, base, state.vectors, n);
    state.vector_count = static_cast<uint16_t>(n);
  }
  for (uint32_t j = 0; j < shape.block_count; ++j) {
    const auto& e = View<StateBlockEntry>(base, shape.blocks + 20 * j);
    const uint32_t bk = item + e.item_state;
    auto& state = View<ItemBlockState>(base, bk);
    state.value0 = 0.0f;
    if (plain) state.vectors = bk + 12;
    // A sectioned record clears through the pointer its template placed;
    // a template that placed none leaves nothing to clear.
    if (state.vectors != 0) zero_vectors(ctx, base, state.vectors, e.vector_count + 2u);
    // Unlike the item blocks above, these begin with a count of zero although the space for their
    // vectors has been cleared.
    state.vector_count = 0;
  }
}

// Finds out for itself whether the record is plain; r4 is not read.
TB_GUEST_FUNCTION(ResetItemStateBlocksForRecord) {
  const uint32_t r = ctx.r3.u32, a = ctx.r5.u32;
  slots::ResetItemStateBlocks.Call(ctx, base, r, plain_record(base, r) ? 1u : 0u, a);
}

TB_GUEST_SIGNED_FUNCTION(GetStaticDescriptor) {
  auto& d = View<StaticDescriptorRecord>(base, kStaticDescriptor);
  const uint32_t guard = d.guard;
  // Bit 0 of the guard marks the record as filled, so later calls only return its address. The
  // other guard bits are kept.
  if ((guard & 1) == 0) {
    d.guard = guard | 1;
    d.data = kStaticDescriptorData;
    d.word4 = 4;
    d.word8 = 1;
  }
  return kStaticDescriptor;
}

// The constants are copied as words, which keeps their bits exactly.
TB_GUEST_SIGNED_FUNCTION(StaticInitFloatPair, uint32_t arg1) {
  Store32(base, arg1 + 24, Load32(base, kConstA88));
  Store32(base, arg1 + 28, Load32(base, kConstA80));
}

// The run-time library's allocation: the system's default heap, no
// attributes.
TB_GUEST_SIGNED_FUNCTION(CallbackAlloc, uint32_t, uint32_t arg2) {
  CallGuest(ctx, base, slots::SystemDefaultAllocate, {arg2, 0});
}

TB_GUEST_SIGNED_FUNCTION(CallbackFree, uint32_t, uint32_t arg2) {
  CallGuest(ctx, base, slots::SystemDefaultFree, {arg2, 0});
}
