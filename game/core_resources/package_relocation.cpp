// Symbols to addresses, field swaps and pointer fixups, then trimming the
// blocks once the package is in place.
#include "core_resources/loader_internal.h"
#include "record_reads.h"

namespace tb {
namespace {

using namespace tb::loader;

// Symbol numbers start at 1, so number 1 is the first record. Number 0 must be filtered out by the
// caller.
uint32_t symbol_record(const PackageHandle& h, uint32_t n) {
  return h.symbols + tb::kSymbolRecordSize * (n - 1);
}

// The word holds an offset within the section until RelocatePackage has run its first loop, and a
// guest address afterwards. Number 0 and numbers beyond the symbol count give 0.
uint32_t symbol_address(const uint8_t* base, const PackageHandle& h, uint32_t n) {
  if (n == 0 || n > ReadRecord<PackageHeader>(base, h.header).symbol_count) return 0;
  return Load32(base, symbol_record(h, n) + tb::kSymbolOffset);
}
// An unknown symbol has size 0, so no field or pointer word fits inside it. That keeps the address
// 0 from symbol_address from ever being written through.
uint32_t symbol_size(const uint8_t* base, const PackageHandle& h, uint32_t n) {
  if (n == 0 || n > ReadRecord<PackageHeader>(base, h.header).symbol_count) return 0;
  return Load32(base, symbol_record(h, n) + tb::kSymbolSize);
}

// A field to swap or a pointer word must lie inside its symbol; one that
// does not is left as stored. (The loader refuses a package whose swap
// fields leave their symbol before it reads the sections; pointer words out
// of range are the format's way of leaving a word alone.)
bool inside(uint64_t offset, uint32_t width, uint32_t size) { return offset + width <= size; }

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(SymbolAddress, uint32_t arg1, uint32_t arg2) {
  return symbol_address(base, Handle(base, arg1), arg2);
}

TB_GUEST_SIGNED_FUNCTION(ApplySwapDescriptors, uint32_t handle, uint32_t descriptors, uint32_t count, uint32_t offsets,
                         uint32_t fixups, uint32_t fixup_count, uint32_t pointer_offsets) {
  PackageHandle& h = Handle(base, handle);
  // One cursor runs through the offsets of all descriptors, each taking the next words. A skipped
  // field must still move it, or every later descriptor would read the wrong offsets.
  uint32_t cursor = offsets;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t d = descriptors + tb::kSwapDescriptorSize * i;
    const auto sd = tb::ReadRecord<tb::SwapDescriptor>(base, d);
    uint32_t symbol = sd.symbol, taken = sd.taken, repeat = sd.repeat;
    uint32_t width = sd.width, stride = sd.stride;
    uint32_t at = symbol_address(base, h, symbol), size = symbol_size(base, h, symbol);
    for (uint32_t k = 0; k < taken; ++k, cursor += 4) {
      uint32_t o = Load32(base, cursor);
      if (repeat == 0 || (width != 2 && width != 4 && width != 8)) continue;
      // The same field swapped an even number of times stays as it is.
      uint32_t times = stride == 0 ? (repeat & 1) : repeat;
      // With offset 8, stride 16 and repeat 3, the fields are at 8, 24 and 40. In a symbol of 40
      // bytes the third does not fit and ends the loop, as offsets never decrease.
      for (uint32_t r = 0; r < times; ++r) {
        uint64_t field = uint64_t(o) + uint64_t(r) * stride;
        if (!inside(field, width, size)) break;
        tb::slots::ByteSwapInPlace.Call(ctx, base, at + static_cast<uint32_t>(field), width);
      }
    }
  }
  // The pointer words are swapped in a pass of their own. This has to be done before
  // ApplyPointerFixups, which reads them as offsets in native order.
  cursor = pointer_offsets;
  for (uint32_t i = 0; i < fixup_count; ++i) {
    uint32_t f = fixups + tb::kPointerFixupSize * i;
    const auto fixup = tb::ReadRecord<tb::PointerFixup>(base, f);
    uint32_t source = fixup.source, taken = fixup.taken;
    uint32_t at = symbol_address(base, h, source), size = symbol_size(base, h, source);
    for (uint32_t k = 0; k < taken; ++k, cursor += 4) {
      uint32_t o = Load32(base, cursor);
      if (inside(o, 4, size)) tb::slots::ByteSwapInPlace.Call(ctx, base, at + o, 4u);
    }
  }
}

// The cursor moves on for words that are left alone too, so that each fixup finds its own offsets.
TB_GUEST_SIGNED_FUNCTION(ApplyPointerFixups, uint32_t handle, uint32_t fixups, uint32_t count, uint32_t cursor) {
  PackageHandle& h = Handle(base, handle);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t f = fixups + tb::kPointerFixupSize * i;
    const auto fixup = tb::ReadRecord<tb::PointerFixup>(base, f);
    uint32_t source = fixup.source, target = fixup.target, taken = fixup.taken;
    uint32_t from = symbol_address(base, h, source), from_size = symbol_size(base, h, source);
    uint32_t to = symbol_address(base, h, target), to_size = symbol_size(base, h, target);
    for (uint32_t k = 0; k < taken; ++k, cursor += 4) {
      uint32_t o = Load32(base, cursor);
      if (!inside(o, 4, from_size)) continue;
      uint32_t w = Load32(base, from + o);
      // The word holds an offset into the target symbol and becomes an address. With the target at
      // 0x5000 and 0x100 bytes long, 0x20 becomes 0x5020, while 0x100 stays as stored. An unknown
      // target has size 0, so nothing is written for it.
      if (w < to_size) Store32(base, from + o, to + w);
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(RelocatePackage, uint32_t handle) {
  PackageHandle& h = Handle(base, handle);
  uint32_t symbols = tb::ReadRecord<tb::PackageHeader>(base, h.header).symbol_count;
  // This loop comes first because the swaps and fixups below look up symbol addresses. It adds the
  // section address to each stored offset, so a second run over the same package would add it
  // twice.
  for (uint32_t n = 1; n <= symbols; ++n) {
    uint32_t record = symbol_record(h, n);
    // Section numbers in symbol records start at 1, while section records are indexed from 0.
    uint32_t s = Load8(base, record + tb::kSymbolSection);
    uint32_t delta = SectionData(base, h, s - 1);
    Store32(base, record + tb::kSymbolOffset, Load32(base, record + tb::kSymbolOffset) + delta);
  }
  const auto& header = Header(base, h);
  uint32_t t[8];
  // The tables form two sets: 0, 1, 4 and 5 go with the first swap and fixup counts, 2, 3, 6 and 7
  // with the second.
  for (int i = 0; i < 8; ++i) t[i] = h.fixup_tables[i];
  if (tb::slots::PackageNeedsSwap.Call(ctx, base, handle)) {
    h.swapped[0] = h.swapped[1] = 1;
    tb::slots::ApplySwapDescriptors.Call(ctx, base, handle, t[0], static_cast<uint32_t>(header.swap_count1), t[1],
                                         t[4], static_cast<uint32_t>(header.fixup_count1),
                                         t[5]);
    tb::slots::ApplySwapDescriptors.Call(ctx, base, handle, t[2], static_cast<uint32_t>(header.swap_count2), t[3],
                                         t[6], static_cast<uint32_t>(header.fixup_count2),
                                         t[7]);
  }
  // Fixups come after all swapping. Swapping a pointer word that already holds an address would
  // destroy it.
  h.relocated[0] = h.relocated[1] = 1;
  tb::slots::ApplyPointerFixups.Call(ctx, base, handle, t[4], static_cast<uint32_t>(header.fixup_count1), t[5]);
  tb::slots::ApplyPointerFixups.Call(ctx, base, handle, t[6], static_cast<uint32_t>(header.fixup_count2), t[7]);
}

// Region 0 stays with the package and is cut down to its unpacked size when the default allocator
// has a shrink routine. Region 1 is needed only during the load and is freed.
TB_GUEST_SIGNED_FUNCTION(ShrinkRegionBlock, uint32_t handle) {
  PackageHandle& h = Handle(base, handle);
  auto& header = Header(base, h);
  uint32_t region0 = header.regions[0].block;
  if (uint32_t shrink = tb::View<tb::AllocatorEntry>(base, tb::kAllocatorDefaultSlot).shrink; shrink && region0)
    tb::CallRoutine(ctx, base, shrink, {h.io_context, region0, header.regions[0].unpacked});
  // A missing block is only recorded here. FinishPackageLoad looks at the errors once the trimming
  // is done.
  if (region0 == 0) h.errors |= tb::kErrRegions;
  if (uint32_t region1 = header.regions[1].block)
    tb::slots::FreeDefault.Call(ctx, base, static_cast<uint32_t>(h.io_context), region1);
  // Clearing the whole record keeps ReleasePackage from freeing region 1 a second time.
  std::memset(&header.regions[1], 0, sizeof header.regions[1]);
  // The fixup tables were in region 1.
  for (auto& table : h.fixup_tables) table = 0;
}

TB_GUEST_SIGNED_FUNCTION(ShrinkSectionBlocks, uint32_t handle) {
  PackageHandle& h = Handle(base, handle);
  uint32_t count = Header(base, h).section_count;
  tb::GuestFrame frame(ctx, 16);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = SectionRecord(h, i);
    uint32_t block = SectionField(base, h, i, tb::kSectionBlock);
    // A section without its block marks the load as failed, but the loop goes on, and
    // FinishPackageLoad then releases the other blocks.
    if (block == 0) {
      h.errors |= tb::kErrSectionBlock;
      continue;
    }
    uint32_t name = h.strings + SectionField(base, h, i, tb::kSectionName);
    tb::CallGuest(ctx, base, tb::slots::FindAllocator, {name, frame.locals()});
    uint32_t entry = Load32(base, frame.locals());
    // A section whose allocator is unknown or has no shrink routine keeps its block at full size,
    // and this is not an error.
    if (entry == 0) continue;
    uint32_t shrink = tb::View<tb::AllocatorEntry>(base, entry).shrink;
    if (shrink == 0) continue;
    // The data starts behind the alignment gap, so the gap has to be kept as well: 0x1000 unpacked
    // bytes behind a gap of 0x30 need 0x1030.
    uint32_t size = SectionField(base, h, i, tb::kSectionUnpacked) + SectionField(base, h, i, tb::kSectionGap);
    tb::CallRoutine(ctx, base, shrink, {h.io_context, block, size});
    // From here on the unpacked field of the record includes the gap, so a second call would add
    // it again.
    Store32(base, record + tb::kSectionUnpacked, size);
  }
}

TB_GUEST_SIGNED_FUNCTION(ResetEntryCursor, uint32_t arg1) {
  PackageHandle& h = Handle(base, arg1);
  // RegistryNextEntry steps the cursor down before it reads, so the first record it looks at is
  // the one below this count. Without the loaded status the cursor is left alone.
  if (h.status & tb::kStatLoaded) h.entry_cursor = Load32(base, h.header + 32);
}

TB_GUEST_SIGNED_FUNCTION(ReleaseLinkedHandle, uint32_t arg1) {
  PackageHandle& h = Handle(base, arg1);
  uint32_t linked = h.linked;
  if (linked == 0) return;
  PackageHandle& other = Handle(base, linked);
  // The linked handle's own status decides whether its block is freed here. The link is dropped in
  // either case.
  if (other.status & tb::kStatLinkedOwned)
    tb::slots::FreeDefault.Call(ctx, base, static_cast<uint32_t>(other.io_context), linked);
  // Clearing the link makes a second call harmless, which matters because FinishPackageLoad calls
  // this and ReleasePackage calls it again.
  h.linked = 0;
}
