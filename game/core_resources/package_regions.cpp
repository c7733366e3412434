// Header verification and the two regions: blocks, reads, prefixes and
// their expansion.
#include "core_resources/loader_internal.h"

namespace tb {
namespace {

using namespace tb::loader;

// Region 1 counts only when region 0 is there too. This matches PrepareRegions, which stops at the
// first empty region and gives later ones no block.
bool present(const PackageHeader& header, uint32_t i) {
  return header.regions[0].unpacked != 0 && (i == 0 || header.regions[1].unpacked != 0);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(LoadPackageRegions, uint32_t object, uint32_t handle) {
  PackageHandle& h = Handle(base, handle);
  // The check has to come before PrepareRegions, which swaps the header in place. The checksum is
  // taken over the bytes as stored and would no longer match.
  if (tb::slots::VerifyPackageHeader.Call(ctx, base, handle) != 0)
    h.errors |= tb::kErrBadHeader;
  else
    h.status |= tb::kStatHeaderVerified;
  if (h.errors) {
    return Fail(ctx, base, object, handle);
  }
  if (tb::slots::PrepareRegions.Call(ctx, base, handle) != 0) {
    h.errors |= tb::kErrRegions;
    return Fail(ctx, base, object, handle);
  }
  PackageHeader& header = Header(base, h);
  uint32_t pending = 0;
  for (auto& region : header.regions)
    if (region.to_read != 0) ++pending;
  // The count is complete before the first read starts. Each finished read takes one off in
  // RegionReadDone, and the one that reaches zero carries the load on.
  h.regions_pending = pending;
  if (pending == 0) {
    // With nothing to read, the step is called directly. It takes one off first, so the count must
    // be 1 for it to see the last read done.
    h.regions_pending = 1;
    return Continue(ctx, base, tb::slots::RegionReadDone, object, handle, 0);
  }
  uint32_t result = 0;
  for (uint32_t i = 0; i < 2; ++i) {
    RegionDescriptor& region = header.regions[i];
    uint32_t count = region.to_read;
    if (count == 0) continue;
    bool compressed = region.packed < region.unpacked;
    bool by_reader = (h.status & tb::kStatReaderExpands) && compressed;
    // The first bytes of the region may already have come in with the read before. The read lands
    // behind a gap of that size, which CopyRegionPrefixes fills later.
    uint32_t dest = RegionLoadData(base, h, i) + region.prefix;
    if (compressed && !by_reader) dest = RegionLoadStored(base, h, i) + region.prefix;
    uint32_t offset = h.file_offset;
    h.file_offset = offset + count;
    uint32_t unpacked = region.unpacked;
    if (object) {
      ReadAsync(ctx, base, object, handle, offset, count, dest, by_reader, unpacked,
                tb::slots::RegionReadDone);
      continue;
    }
    uint32_t r = ReadSync(ctx, base, handle, offset, count, dest, by_reader, unpacked);
    // The last call may end the load and release the handle.
    result = Continue(ctx, base, tb::slots::RegionReadDone, object, handle, r);
    // The loop is ended by the local count and not by the field in the handle, because after the
    // last step the handle may no longer exist.
    if (--pending == 0) break;
  }
  return result;
}

// Sizes the regions' reads and prefixes and gives each its block. Everything
// read from the header is checked first: the header must fit the first read,
// a packed item can only be smaller than its data when the package says it
// may be compressed, and no size may wrap.
TB_GUEST_SIGNED_FUNCTION(PrepareRegions, uint32_t handle) {
  PackageHandle& h = Handle(base, handle);
  h.last_region = 0;
  if (tb::slots::PackageNeedsSwap.Call(ctx, base, handle))
    tb::slots::SwapPackageHeader.Call(ctx, base, handle);
  PackageHeader& header = Header(base, h);
  // The stored values of these three fields are wiped, so ReleasePackage can only find blocks that
  // were allocated below.
  for (auto& region : header.regions) {
    region.block = 0;
    region.prefix = 0;
    region.to_read = 0;
  }
  uint32_t a = h.granularity;
  uint32_t header_size = header.header_size;
  if (header_size < tb::kPackageHeaderSize || header_size > FirstReadSize(a)) {
    return 1;
  }
  // The prefix is the number of bytes behind the header that its rounded read already brought in.
  // A header of 200 bytes at granularity 2048 leaves 2048 - 200 = 1848.
  uint64_t prefix = RoundUp(header_size, a) - header_size;
  for (uint32_t i = 0; i < 2; ++i) {
    RegionDescriptor& region = header.regions[i];
    uint32_t unpacked = region.unpacked;
    if (unpacked == 0) break;
    uint32_t packed = region.packed;
    if (packed > unpacked || (packed < unpacked && !header.may_be_compressed)) {
      return 1;
    }
    h.last_region = static_cast<uint8_t>(i);
    region.prefix = static_cast<uint32_t>(prefix);
    // Only what the prefix lacks is read, rounded up. With prefix 1848, 5000 packed bytes and
    // granularity 2048, 3152 bytes are missing and 4096 are read.
    uint64_t to_read = packed > prefix ? RoundUp(packed - prefix, a) : 0;
    region.to_read = static_cast<uint32_t>(to_read);
    // What the rounded read brings beyond this item becomes the next item's prefix: 4096 + 1848 -
    // 5000 = 944. An item that lies wholly inside its prefix reads nothing and passes the rest on.
    prefix = to_read + prefix - packed;
    uint64_t item = LoadItemSize(base, h, i + 1, unpacked);
    // The prefix is already the next item's here. The block needs room for those bytes too,
    // because the rounded read puts them right behind this region's packed data.
    uint64_t size = item + prefix + tb::kItemBlockSlack;
    uint32_t alloc = tb::View<tb::AllocatorEntry>(base, tb::kAllocatorDefaultSlot).alloc;
    if (alloc == 0) {
      h.errors |= tb::kErrNoDefaultAlloc;
      return 1;
    }
    // The sums are kept in 64 bits so that a size too large for a guest address shows up here
    // instead of wrapping to a small block.
    if (size > 0xFFFFFFFFu || to_read > 0xFFFFFFFFu) {
      return 1;
    }
    uint32_t block = tb::CallRoutine(ctx, base, alloc, {h.io_context, static_cast<uint32_t>(size)});
    region.block = block;
    if (block == 0) {
      return 1;
    }
    // The flag is set as soon as one block exists, so if region 1 fails, region 0 is still freed
    // by ReleasePackage.
    h.status |= tb::kStatRegionBlocks;
  }
  return 0;
}

TB_GUEST_FUNCTION(RegionReadDone) {
  uint32_t object = ctx.r3.u32, handle = ctx.r4.u32;
  PackageHandle& h = Handle(base, handle);
  if (ctx.r5.u32) h.errors |= tb::kErrRegionRead;
  h.regions_pending -= 1;
  // An error does not end the load while other reads are outstanding, since they still write into
  // the blocks. Errors are collected, and the last read to finish acts on them.
  if (h.regions_pending != 0) {
    ctx.r3.u64 = h.errors;
    return;
  }
  // The regions' bytes must all lie in the file.
  if (StoredBytesEnd(base, h, false) > Bookkeeping(base, h).file_end) h.errors |= tb::kErrRegionRead;
  if (h.errors) {
    ctx.r3.u64 = Fail(ctx, base, object, handle);
    return;
  }
  h.status |= tb::kStatRegionsRead;
  // The prefixes must be in place before anything is expanded, because until then the packed data
  // lacks its first bytes.
  tb::slots::CopyRegionPrefixes.Call(ctx, base, handle);

  PackageHeader& header = Header(base, h);
  uint32_t compressed = 0;
  if (header.may_be_compressed)
    for (uint32_t i = 0; i < 2; ++i)
      if (present(header, i) && header.regions[i].packed < header.regions[i].unpacked) ++compressed;
  h.regions_pending = compressed;
  if (compressed == 0 || (h.status & tb::kStatReaderExpands)) {
    // The step is called once by hand here, so the count is set to 1 whatever the number of
    // compressed regions.
    h.regions_pending = 1;
    ctx.r3.u64 = Continue(ctx, base, tb::slots::RegionsExpanded, object, handle, 0);
    return;
  }
  uint32_t result = 0;
  for (uint32_t i = 0; i < 2; ++i) {
    RegionDescriptor& region = header.regions[i];
    if (!present(header, i) || !(region.packed < region.unpacked)) continue;
    uint32_t source = RegionLoadStored(base, h, i), packed = region.packed;
    uint32_t dest = RegionLoadData(base, h, i), unpacked = region.unpacked;
    if (object) {
      DecompressAsync(ctx, base, object, handle, source, packed, dest, unpacked,
                      tb::slots::RegionsExpanded);
      continue;
    }
    uint32_t r = DecompressSync(ctx, base, handle, source, packed, dest, unpacked);
    result = Continue(ctx, base, tb::slots::RegionsExpanded, object, handle, r);
    if (--compressed == 0) break;
  }
  ctx.r3.u64 = result;
}

// The copy follows file order. Region 0 takes its first bytes from behind the header, and region 1
// takes its own from behind the packed bytes of region 0, which may themselves have just been
// copied.
TB_GUEST_SIGNED_FUNCTION(CopyRegionPrefixes, uint32_t arg1) {
  PackageHandle& h = Handle(base, arg1);
  PackageHeader& header = Header(base, h);
  uint32_t source = h.header + header.header_size;
  for (uint32_t i = 0; i < 2 && present(header, i); ++i) {
    RegionDescriptor& region = header.regions[i];
    uint32_t stored = RegionLoadStored(base, h, i);
    if (region.prefix != 0)
      std::memmove(rex::GuestToHost(base, stored), rex::GuestToHost(base, source), region.prefix);
    source = stored + region.packed;
  }
}
