// Sections: their blocks from the named allocators, their reads, prefixes
// and expansion, and the end of the load.
#include "core_resources/loader_internal.h"
#include "image_constants.h"

namespace tb {
namespace {

using namespace tb::loader;

// FindAllocator answers through a guest address, so a word on the guest stack is lent to it and
// read back before the frame goes. The result is 0 when the name is unknown.
uint32_t find_allocator(PPCContext& ctx, uint8_t* base, uint32_t name) {
  tb::GuestFrame frame(ctx, 16);
  tb::CallGuest(ctx, base, tb::slots::FindAllocator, {name, frame.locals()});
  return Load32(base, frame.locals());
}

// Equal sizes mean that the section is stored plain.
bool compressed(const uint8_t* base, const PackageHandle& h, uint32_t i) {
  return SectionField(base, h, i, tb::kSectionPacked) < SectionField(base, h, i, tb::kSectionUnpacked);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(RegionsExpanded, uint32_t object, uint32_t handle, uint32_t arg3) {
  PackageHandle& h = Handle(base, handle);
  if (arg3) h.errors |= tb::kErrRegionExpand;
  h.regions_pending -= 1;
  // Only the last expanded region goes on to the sections. The earlier ones return the errors
  // gathered so far and leave the handle alone.
  if (h.regions_pending != 0) {
    return h.errors;
  }
  if (h.errors) {
    return Fail(ctx, base, object, handle);
  }
  h.status |= tb::kStatRegionsExpanded;
  // The tables have to be set up before AllocateSections, which reads the section records and the
  // name strings through the handle.
  if (tb::slots::SetupPackageTables.Call(ctx, base, handle, h.linked ? 0u : 1u) != 0) {
    h.errors |= tb::kErrRegions;
    return Fail(ctx, base, object, handle);
  }
  if (tb::slots::AllocateSections.Call(ctx, base, handle) == 1) {
    // This bit is added to any more exact one that AllocateSections has set, such as the one for
    // an unknown allocator name.
    h.errors |= tb::kErrSectionBlock;
    return Fail(ctx, base, object, handle);
  }
  uint32_t count = Header(base, h).section_count;
  uint32_t pending = 0;
  for (uint32_t i = 0; i < count; ++i)
    if (SectionField(base, h, i, tb::kSectionToRead) != 0) ++pending;
  // The count is stored before the first read, since SectionReadDone takes one off per read and
  // must reach zero only after the last.
  h.sections_pending = pending;
  if (pending == 0) {
    // With no section to read, the step still takes one off, so it is started from 1.
    h.sections_pending = 1;
    return Continue(ctx, base, tb::slots::SectionReadDone, object, handle, 0);
  }
  uint32_t result = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t to_read = SectionField(base, h, i, tb::kSectionToRead);
    if (to_read == 0) continue;
    bool by_reader = (h.status & tb::kStatReaderExpands) && compressed(base, h, i);
    uint32_t prefix = SectionField(base, h, i, tb::kSectionPrefix);
    uint32_t dest = (by_reader ? SectionLoadData(base, h, i) : SectionLoadStored(base, h, i)) + prefix;
    uint32_t unpacked = SectionField(base, h, i, tb::kSectionUnpacked);
    // The file offset runs on from the region reads. Reads are issued in section order, because
    // their sizes and prefixes were worked out for sections lying one after another.
    uint32_t offset = h.file_offset;
    h.file_offset = offset + to_read;
    if (object) {
      ReadAsync(ctx, base, object, handle, offset, to_read, dest, by_reader, unpacked,
                tb::slots::SectionReadDone);
      continue;
    }
    uint32_t r = ReadSync(ctx, base, handle, offset, to_read, dest, by_reader, unpacked);
    result = Continue(ctx, base, tb::slots::SectionReadDone, object, handle, r);
    // The local count ends the loop before the handle is touched again, as the last step may have
    // released it.
    if (--pending == 0) break;
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(AllocateSections, uint32_t handle) {
  PackageHandle& h = Handle(base, handle);
  PackageHeader& header = Header(base, h);
  uint32_t count = header.section_count;
  uint32_t a = h.granularity;
  // The file's values of the loader's fields must never be taken for blocks.
  for (uint32_t i = 0; i < count; ++i)
    for (uint32_t field : {tb::kSectionBlock, tb::kSectionGap, tb::kSectionPrefix, tb::kSectionToRead})
      Store32(base, SectionRecord(h, i) + field, 0);

  const tb::RegionDescriptor& last = header.regions[h.last_region];
  // The first section's prefix is what the last region's read brought in beyond its packed bytes.
  // A region with 4096 bytes read, prefix 1848 and 5000 packed leaves 944. Without regions nothing
  // is carried over.
  uint64_t prefix = header.regions[0].unpacked != 0
                        ? uint64_t(last.to_read) + last.prefix - last.packed
                        : 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = SectionRecord(h, i);
    uint32_t packed = SectionField(base, h, i, tb::kSectionPacked);
    uint32_t unpacked = SectionField(base, h, i, tb::kSectionUnpacked);
    Store32(base, record + tb::kSectionPrefix, static_cast<uint32_t>(prefix));
    // With prefix 944, 3000 packed bytes and granularity 2048, 2056 bytes are missing and 4096 are
    // read. The next section then starts with a prefix of 4096 + 944 - 3000 = 2040.
    uint64_t to_read = packed > prefix ? RoundUp(packed - prefix, a) : 0;
    Store32(base, record + tb::kSectionToRead, static_cast<uint32_t>(to_read));
    uint64_t next_prefix = to_read + prefix - packed;
    uint32_t entry = find_allocator(ctx, base, h.strings + SectionField(base, h, i, tb::kSectionName));
    // A section whose allocator is not registered ends the load; the default slot is not used in
    // its place.
    if (entry == 0) {
      h.errors |= tb::kErrNoAllocator;
      return 1;
    }
    uint32_t alignment = Load8(base, record + tb::kSectionAlignment);
    // The record stores the alignment as a power of two, so 4 means 16 bytes. Exponents from 32 up
    // give 0, which is treated as no alignment.
    uint64_t align = alignment < 32 ? (1ull << alignment) : 0;
    uint64_t item = LoadItemSize(base, h, i + 3, unpacked);
    // The block has room for the data, the largest possible alignment gap and the bytes of the
    // next section that the rounded read brings along.
    uint64_t size = item + align + next_prefix + tb::kItemBlockSlack;
    if (size > 0xFFFFFFFFu || to_read > 0xFFFFFFFFu) {
      return 1;
    }
    uint32_t block = tb::CallRoutine(ctx, base, tb::View<tb::AllocatorEntry>(base, entry).alloc,
                                     {h.io_context, static_cast<uint32_t>(size)});
    // The address is stored before the status flag is set, and ReleasePackage uses both to find
    // what it must free.
    Store32(base, record + tb::kSectionBlock, block);
    if (block == 0) {
      return 1;
    }
    h.status |= tb::kStatSectionBlocks;
    // The gap moves the data up to the next aligned address: a block at 0x1008 with 16-byte
    // alignment gets a gap of 8. Alignments of 0 and 1 need none.
    uint64_t gap = align > 1 ? RoundUp(block, static_cast<uint32_t>(align)) - block : 0;
    Store32(base, record + tb::kSectionGap, static_cast<uint32_t>(gap));
    prefix = next_prefix;
  }
  h.swapped[0] = h.swapped[1] = 0;
  h.relocated[0] = h.relocated[1] = 0;
  // The number counts from 1, like the section byte in symbol records, and EntrySymbolMatches
  // compares the two. It is 0 when no section uses this allocator name.
  h.default_section = static_cast<uint8_t>(
      tb::slots::FindSectionByAllocator.Call(ctx, base, handle, tb::kConst918));
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(FindSectionByAllocator, uint32_t arg1, uint32_t arg2) {
  PackageHandle& h = Handle(base, arg1);
  const char* name = reinterpret_cast<const char*>(rex::GuestToHost(base, arg2));
  uint32_t count = Header(base, h).section_count;
  for (uint32_t i = 0; i < count; ++i) {
    const char* section =
        reinterpret_cast<const char*>(rex::GuestToHost(base, h.strings + SectionField(base, h, i, tb::kSectionName)));
    // The first section with the name wins. Its index is returned plus one, so that 0 can mean not
    // found.
    if (std::strcmp(section, name) == 0) {
      return i + 1;
    }
  }
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(SectionReadDone, uint32_t object, uint32_t handle, uint32_t arg3) {
  PackageHandle& h = Handle(base, handle);
  if (arg3) h.errors |= tb::kErrSectionRead;
  h.sections_pending -= 1;
  // A failed read is noted but does not release anything while other sections are still being
  // read.
  if (h.sections_pending != 0) {
    return h.errors;
  }
  // The stored bytes, sections included, must end inside the file. This is checked before any of
  // the data is copied or expanded.
  if (StoredBytesEnd(base, h, true) > Bookkeeping(base, h).file_end) h.errors |= tb::kErrSectionRead;
  if (h.errors) {
    return Fail(ctx, base, object, handle);
  }
  h.status |= tb::kStatSectionsRead;
  // Expansion reads the packed data from its first byte, so the prefixes have to be copied in
  // beforehand.
  tb::slots::CopySectionPrefixes.Call(ctx, base, handle);
  uint32_t count = Header(base, h).section_count;
  uint32_t pending = 0;
  if (Header(base, h).may_be_compressed)
    for (uint32_t i = 0; i < count; ++i)
      if (compressed(base, h, i)) ++pending;
  h.sections_pending = pending;
  // When nothing is compressed, or the reader has expanded the data already, the last step is
  // called directly and once, hence the count of 1.
  if (pending == 0 || (h.status & tb::kStatReaderExpands)) {
    h.sections_pending = 1;
    return Continue(ctx, base, tb::slots::FinishPackageLoad, object, handle, 0);
  }
  uint32_t result = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!compressed(base, h, i)) continue;
    uint32_t source = SectionLoadStored(base, h, i), packed = SectionField(base, h, i, tb::kSectionPacked);
    uint32_t dest = SectionLoadData(base, h, i), unpacked = SectionField(base, h, i, tb::kSectionUnpacked);
    if (object) {
      DecompressAsync(ctx, base, object, handle, source, packed, dest, unpacked,
                      tb::slots::FinishPackageLoad);
      continue;
    }
    uint32_t r = DecompressSync(ctx, base, handle, source, packed, dest, unpacked);
    result = Continue(ctx, base, tb::slots::FinishPackageLoad, object, handle, r);
    // The last expansion runs FinishPackageLoad to its end, and a failure there releases the
    // handle, so the loop must not look at the section records again.
    if (--pending == 0) break;
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(CopySectionPrefixes, uint32_t arg1) {
  PackageHandle& h = Handle(base, arg1);
  PackageHeader& header = Header(base, h);
  // Without regions the first section has prefix 0, so this address of 0 is never read from.
  uint32_t source = 0;
  if (header.regions[0].unpacked != 0) {
    const tb::RegionDescriptor& last = header.regions[h.last_region];
    source = RegionLoadStored(base, h, h.last_region) + last.packed;
  }
  for (uint32_t i = 0; i < header.section_count; ++i) {
    uint32_t stored = SectionLoadStored(base, h, i);
    // A prefix can be longer than the section itself. The whole of it is copied, and the part
    // beyond the packed bytes then serves as the source for the next section, which is why the
    // loop must keep to file order.
    uint32_t prefix = SectionField(base, h, i, tb::kSectionPrefix);
    if (prefix != 0)
      std::memmove(rex::GuestToHost(base, stored), rex::GuestToHost(base, source), prefix);
    source = stored + SectionField(base, h, i, tb::kSectionPacked);
  }
}

TB_GUEST_SIGNED_FUNCTION(FinishPackageLoad, uint32_t object, uint32_t handle, uint32_t arg3) {
  PackageHandle& h = Handle(base, handle);
  if (arg3) h.errors |= tb::kErrSectionExpand;
  h.sections_pending -= 1;
  // Only the last expansion completes the package; the others return the errors seen so far.
  if (h.sections_pending != 0) {
    return h.errors;
  }
  if (h.errors) {
    return Fail(ctx, base, object, handle);
  }
  h.status |= tb::kStatSectionsExpanded;
  if (h.linked) tb::slots::LinkWithPatch.Call(ctx, base, handle);
  // A package its patch could not rebuild has no tables to relocate.
  if (h.errors == 0) tb::slots::RelocatePackage.Call(ctx, base, handle);

  uint32_t io = Io(h);
  if (object) {
    if (uint32_t close = Load32(base, object + tb::kAsyncClose)) tb::CallRoutine(ctx, base, close, {io});
    Store32(base, object + tb::kAsyncCounter, Load32(base, object + tb::kAsyncCounter) - 1);
  } else {
    if (uint32_t close = Load32(base, tb::kIoCloseWord))
      if (tb::CallRoutine(ctx, base, close, {io}) != 0) h.errors |= tb::kErrClose;
    if (uint32_t loads = Load32(base, tb::kLoadsInProgress)) Store32(base, tb::kLoadsInProgress, loads - 1);
  }
  // The file is closed and the load counted: a failure from here on only
  // hands the blocks back.
  if (h.errors) {
    // FailPackageLoad would close the file and take the load off the count a second time, so it is
    // not used from here on.
    return FailAfterClose(ctx, base, handle);
  }
  // The loaded bit has to be set before ResetEntryCursor, which does nothing without it.
  h.status |= tb::kStatComplete | tb::kStatLoaded;
  tb::slots::ShrinkRegionBlock.Call(ctx, base, handle);
  tb::slots::ShrinkSectionBlocks.Call(ctx, base, handle);
  tb::slots::ResetEntryCursor.Call(ctx, base, handle);
  tb::slots::ReleaseLinkedHandle.Call(ctx, base, handle);
  // A package that lost a block is no package: report it and let nothing of
  // it stay behind.
  if (h.errors) {
    // The bit is taken back before the failure path runs, so the handle no longer passes for a
    // loaded package in PackageLoaded or the entry walk.
    h.status &= ~tb::kStatLoaded;
    return FailAfterClose(ctx, base, handle);
  }
  // The value is 0 at this point. It is copied because the completion routine is given the handle,
  // and the return below must not depend on the handle still being there.
  uint32_t errors = h.errors;
  if (uint32_t completion = h.completion)
    tb::CallRoutine(ctx, base, completion, {handle, h.io_context, errors});
  return errors;
}
