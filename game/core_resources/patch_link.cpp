// The second pass of a patch package: the older package, loaded into blocks
// sized for the newer one, is rebuilt from the patch's new bytes and delta
// streams; items the newer package drops are freed.
//
// The link scratch keeps, per item (0 header, 1 and 2 regions, 3 on
// sections), what the rebuilt records no longer tell: how many bytes the
// item's block holds from its data start, the section's gap and the
// allocator its block came from.
#include <algorithm>

#include "core_resources/loader_internal.h"
#include "record_reads.h"

namespace tb {
namespace {

using namespace tb::loader;

constexpr uint32_t kScratchItem = 12;
constexpr uint32_t kScratchCapacity = 0;
constexpr uint32_t kScratchGap = 4;
constexpr uint32_t kScratchAllocator = 8;

struct Item {
  uint8_t kind;
  uint32_t data, length, old_size, new_size, shift;
};

Item item(const uint8_t* base, uint32_t record) {
  const auto r = ReadRecord<PatchBlockRecord>(base, record);
  return {r.kind, r.data, r.length, r.old_size, r.new_size, r.shift};
}

uint32_t scratch_word(const uint8_t* base, uint32_t scratch, uint32_t n, uint32_t field) {
  return scratch ? Load32(base, scratch + kScratchItem * n + field) : 0;
}
void set_scratch(uint8_t* base, uint32_t scratch, uint32_t n, uint32_t field, uint32_t v) {
  if (scratch) Store32(base, scratch + kScratchItem * n + field, v);
}

uint32_t find_allocator(PPCContext& ctx, uint8_t* base, uint32_t name) {
  GuestFrame frame(ctx, 16);
  CallGuest(ctx, base, slots::FindAllocator, {name, frame.locals()});
  return Load32(base, frame.locals());
}

uint32_t section_allocator(PPCContext& ctx, uint8_t* base, const PackageHandle& h, uint32_t i) {
  return find_allocator(ctx, base, h.strings + SectionField(base, h, i, kSectionName));
}

void free_through(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t io, uint32_t block) {
  if (entry && block) CallRoutine(ctx, base, View<AllocatorEntry>(base, entry).free, {io, block});
}

// Rebuilds `size` bytes at `out` from the old bytes at `old_data`; false when
// the stream leaves the block.
bool apply_delta(PPCContext& ctx, uint8_t* base, const Item& it, uint32_t out, uint32_t capacity) {
  if (uint64_t(it.shift) + it.old_size > capacity || it.new_size > capacity) return false;
  return slots::ApplyDeltaPatch.Call(ctx, base, out + it.shift, it.old_size, out, it.new_size, it.data, it.length) == 0;
}

// A rebuild that failed hands back every block the package holds; the
// handle then owns none, and its release frees only itself and the image.
void drop_blocks(PPCContext& ctx, uint8_t* base, uint32_t handle, uint32_t scratch) {
  PackageHandle& h = Handle(base, handle);
  uint32_t image = h.linked;
  uint32_t array = Load32(base, image + kImageBlockArray);
  uint32_t map_length = Load8(base, Load32(base, image + offsetof(PackageHandle, header)) + kPatchSectionCount);
  for (uint32_t n = 3; n < map_length + 3; ++n) {
    free_through(ctx, base, scratch_word(base, scratch, n, kScratchAllocator), h.io_context,
                 Load32(base, array + 4 * n));
    Store32(base, array + 4 * n, 0);
  }
  PackageHeader& header = Header(base, h);
  for (auto& region : header.regions) {
    if (region.block) slots::FreeDefault.Call(ctx, base, static_cast<uint32_t>(h.io_context),
                                              static_cast<uint32_t>(region.block));
    region.block = 0;
  }
  h.status &= ~(kStatSectionBlocks | kStatRegionBlocks);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(LinkWithPatch, uint32_t arg1) {
  using namespace tb::loader;
  uint32_t handle = arg1;
  PackageHandle& h = Handle(base, handle);
  uint32_t image = h.linked;
  uint32_t map_length = Load8(base, Load32(base, image + offsetof(tb::PackageHandle, header)) + tb::kPatchSectionCount);
  uint32_t array = Load32(base, image + tb::kImageBlockArray);
  tb::PackageHeader& header = Header(base, h);
  uint32_t old_count = header.section_count;
  tb::GuestFrame frame(ctx, tb::kScratchItem * (map_length + 3));
  uint32_t scratch = frame.locals();
  rex::FillBytes(base, scratch, 0, tb::kScratchItem * (map_length + 3));
  bool swap = tb::slots::PackageNeedsSwap.Call(ctx, base, handle) != 0;

  // What the newer package keeps of the older one's blocks.
  tb::Item head = tb::item(base, PatchRecord(base, image, 0));
  // The streams were made from an older package in the newer one's byte
  // order: over a copy in the other order they would rebuild garbage that
  // loads as if whole. Refused as a header that does not match, before
  // anything is changed, so the failed load releases the package as loaded.
  constexpr uint32_t kOrderAt = offsetof(tb::PackageHeader, order_flags);
  if (head.kind == tb::kPatchNewBytes && head.length > kOrderAt &&
      ((Load8(base, head.data + kOrderAt) ^ header.order_flags) & 1) != 0) {
    h.errors |= tb::kErrBadHeader;
    return;
  }
  uint32_t new_count = old_count;
  if (head.kind == tb::kPatchNewBytes && head.length > offsetof(tb::PackageHeader, section_count))
    new_count = Load8(base, head.data + offsetof(tb::PackageHeader, section_count));
  Store32(base, array, h.header);
  for (uint32_t i = 0; i < 2; ++i) {
    tb::RegionDescriptor& region = header.regions[i];
    Store32(base, array + 4 * (i + 1), region.block);
    uint64_t capacity = region.block ? LoadItemSize(base, h, i + 1, region.unpacked) : 0;
    tb::set_scratch(base, scratch, i + 1, tb::kScratchCapacity, static_cast<uint32_t>(std::min<uint64_t>(capacity, 0xFFFFFFFFu)));
  }
  for (uint32_t i = old_count; i < map_length; ++i) Store32(base, array + 4 * (i + 3), 0);
  for (uint32_t i = 0; i < old_count; ++i) {
    uint32_t record = SectionRecord(h, i);
    uint32_t block = SectionField(base, h, i, tb::kSectionBlock);
    uint32_t entry = block ? tb::section_allocator(ctx, base, h, i) : 0;
    bool kept = block && entry && i < map_length && i < new_count && PatchRecord(base, image, i + 3) != 0;
    if (!kept) {
      tb::free_through(ctx, base, entry, h.io_context, block);
      Store32(base, record + tb::kSectionBlock, 0);
      if (i < map_length) Store32(base, array + 4 * (i + 3), 0);
      continue;
    }
    uint64_t capacity = LoadItemSize(base, h, i + 3, SectionField(base, h, i, tb::kSectionUnpacked));
    Store32(base, array + 4 * (i + 3), block);
    tb::set_scratch(base, scratch, i + 3, tb::kScratchCapacity, static_cast<uint32_t>(std::min<uint64_t>(capacity, 0xFFFFFFFFu)));
    tb::set_scratch(base, scratch, i + 3, tb::kScratchGap, SectionField(base, h, i, tb::kSectionGap));
    tb::set_scratch(base, scratch, i + 3, tb::kScratchAllocator, entry);
  }

  // The old bytes back in the file's order: the streams were made from them.
  for (uint32_t i = 0; i < old_count; ++i) {
    uint32_t record = SectionRecord(h, i);
    for (uint32_t field : {tb::kSectionBlock, tb::kSectionPrefix, tb::kSectionToRead}) Store32(base, record + field, 0);
    if (swap)
      for (uint32_t field : {tb::kSectionBlock, tb::kSectionName, tb::kSectionSymbol, tb::kSectionUnpacked,
                             tb::kSectionPacked})
        Store32(base, record + field, rex::ByteSwap(Load32(base, record + field)));
  }
  for (auto& region : header.regions) region.block = region.prefix = region.to_read = 0;
  tb::slots::SwapPackageHeader.Call(ctx, base, handle);

  bool header_fits = head.kind != tb::kPatchNewBytes || head.length <= FirstReadSize(h.granularity);
  if (head.kind == tb::kPatchNewBytes && header_fits)
    std::memmove(rex::GuestToHost(base, h.header), rex::GuestToHost(base, head.data), head.length);
  // Into the console's order, whether the header is new or the old one.
  tb::slots::SwapPackageHeader.Call(ctx, base, handle);
  header.regions[0].block = Load32(base, array + 4);
  header.regions[1].block = Load32(base, array + 8);
  if (!header_fits) {
    h.errors |= tb::kErrPatchExpand;
  } else if (CallGuest(ctx, base, tb::slots::BuildRegionsFromPatch, {handle, scratch}) == 0) {
    tb::slots::BuildSectionsFromPatch.Call(ctx, base, handle, scratch);
  }
  if (h.errors) tb::drop_blocks(ctx, base, handle, scratch);
}

TB_GUEST_FUNCTION(BuildRegionsFromPatch) {
  using namespace tb::loader;
  uint32_t handle = ctx.r3.u32, scratch = ctx.r4.u32;
  PackageHandle& h = Handle(base, handle);
  uint32_t image = h.linked;
  tb::PackageHeader& header = Header(base, h);
  auto fail = [&](uint32_t bits) {
    h.errors |= bits;
    ctx.r3.u64 = 1;
  };
  for (uint32_t i = 0; i < 2; ++i) {
    tb::RegionDescriptor& region = header.regions[i];
    tb::Item it = tb::item(base, PatchRecord(base, image, i + 1));
    uint32_t block = region.block;
    uint32_t capacity = tb::scratch_word(base, scratch, i + 1, tb::kScratchCapacity);
    if (it.kind == tb::kPatchNewBytes) {
      if (block == 0) {
        block = tb::slots::AllocZeroedDefault.Call(ctx, base, static_cast<uint32_t>(h.io_context), it.length);
        if (block == 0) return fail(tb::kErrRegions);
        region.block = block;
        h.status |= tb::kStatRegionBlocks;
        capacity = it.length;
      }
      if (it.length > capacity) return fail(tb::kErrPatchExpand);
      std::memmove(rex::GuestToHost(base, block), rex::GuestToHost(base, it.data), it.length);
    } else if (it.kind == tb::kPatchDelta) {
      if (block == 0) return fail(tb::kErrRegions);
      if (!tb::apply_delta(ctx, base, it, block, capacity)) return fail(tb::kErrPatchExpand);
    } else if (it.kind == tb::kPatchDrop && block != 0) {
      tb::slots::FreeDefault.Call(ctx, base, static_cast<uint32_t>(h.io_context), block);
      region.block = 0;
      capacity = 0;
    }
    tb::set_scratch(base, scratch, i + 1, tb::kScratchCapacity, capacity);
  }
  // The newer tables must lie in the blocks just built.
  for (uint32_t i = 0; i < 2; ++i) {
    const tb::RegionDescriptor& region = header.regions[i];
    if (region.unpacked == 0) continue;
    if (region.block == 0 || region.unpacked > tb::scratch_word(base, scratch, i + 1, tb::kScratchCapacity))
      return fail(tb::kErrRegions);
  }
  if (tb::slots::SetupPackageTables.Call(ctx, base, handle, 1u) != 0) return fail(tb::kErrRegions);

  // Each section of the newer package takes the older block of its number,
  // which must come from the allocator the newer one names.
  uint32_t array = Load32(base, image + tb::kImageBlockArray);
  for (uint32_t j = 0; j < header.section_count; ++j) {
    uint32_t record = SectionRecord(h, j);
    bool mapped = PatchRecord(base, image, j + 3) != 0;
    uint32_t block = mapped ? Load32(base, array + 4 * (j + 3)) : 0;
    Store32(base, record + tb::kSectionBlock, block);
    Store32(base, record + tb::kSectionGap, block ? tb::scratch_word(base, scratch, j + 3, tb::kScratchGap) : 0);
    if (block == 0) continue;
    h.status |= tb::kStatSectionBlocks;
    if (tb::section_allocator(ctx, base, h, j) != tb::scratch_word(base, scratch, j + 3, tb::kScratchAllocator))
      return fail(tb::kErrNoAllocator);
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_SIGNED_FUNCTION(BuildSectionsFromPatch, uint32_t arg1, uint32_t arg2) {
  using namespace tb::loader;
  uint32_t handle = arg1, scratch = arg2;
  PackageHandle& h = Handle(base, handle);
  uint32_t image = h.linked;
  uint32_t array = Load32(base, image + tb::kImageBlockArray);
  uint32_t image_header = Load32(base, image + offsetof(tb::PackageHandle, header));
  uint32_t names = Load32(base, image + tb::kImageNames);
  uint32_t payload_end = image_header + tb::kPatchHeaderSize + Load32(base, image_header + tb::kPatchUnpacked);
  uint32_t count = Header(base, h).section_count;
  for (uint32_t j = 0; j < count; ++j) {
    uint32_t record = SectionRecord(h, j);
    uint32_t patch = PatchRecord(base, image, j + 3);
    if (patch == 0) {
      // A section of the newer package that has no data.
      h.errors |= tb::kErrSectionBlock;
      return;
    }
    tb::Item it = tb::item(base, patch);
    uint32_t block = Load32(base, record + tb::kSectionBlock);
    uint32_t capacity = tb::scratch_word(base, scratch, j + 3, tb::kScratchCapacity);
    if (it.kind == tb::kPatchNewBytes && block == 0) {
      uint32_t name = Load32(base, patch + tb::kPatchName);
      if (name < names || name >= payload_end ||
          !std::memchr(rex::GuestToHost(base, name), 0, payload_end - name)) {
        h.errors |= tb::kErrNoAllocator;
        return;
      }
      uint32_t entry = tb::find_allocator(ctx, base, name);
      // Its release goes through the allocator the section names.
      if (entry == 0 || entry != tb::section_allocator(ctx, base, h, j)) {
        h.errors |= tb::kErrNoAllocator;
        return;
      }
      uint32_t alignment = Load8(base, record + tb::kSectionAlignment);
      uint64_t align = alignment < 32 ? (1ull << alignment) : 0;
      uint64_t size = align + it.length;
      block = size > 0xFFFFFFFFu ? 0
                                 : CallRoutine(ctx, base, tb::View<tb::AllocatorEntry>(base, entry).alloc,
                                               {h.io_context, static_cast<uint32_t>(size)});
      if (block == 0) {
        h.errors |= tb::kErrSectionBlock;
        return;
      }
      Store32(base, array + 4 * (j + 3), block);
      tb::set_scratch(base, scratch, j + 3, tb::kScratchAllocator, entry);
      h.status |= tb::kStatSectionBlocks;
      uint64_t gap = align > 1 ? RoundUp(block, static_cast<uint32_t>(align)) - block : 0;
      Store32(base, record + tb::kSectionBlock, block);
      Store32(base, record + tb::kSectionGap, static_cast<uint32_t>(gap));
      capacity = it.length;
      tb::set_scratch(base, scratch, j + 3, tb::kScratchCapacity, capacity);
    }
    if (block == 0) {
      h.errors |= tb::kErrSectionBlock;
      return;
    }
    uint32_t data = block + Load32(base, record + tb::kSectionGap);
    if (it.kind == tb::kPatchNewBytes) {
      if (it.length > capacity) {
        h.errors |= tb::kErrPatchExpand;
        return;
      }
      std::memmove(rex::GuestToHost(base, data), rex::GuestToHost(base, it.data), it.length);
    } else if (it.kind == tb::kPatchDelta && !tb::apply_delta(ctx, base, it, data, capacity)) {
      h.errors |= tb::kErrPatchExpand;
      return;
    }
    // Relocation and release trust the section's size.
    if (SectionField(base, h, j, tb::kSectionUnpacked) > capacity) {
      h.errors |= tb::kErrPatchExpand;
      return;
    }
  }
}
