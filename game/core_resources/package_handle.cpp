// The start of a package load, its handle, the header read, and the failure
// and release paths.
#include "core_resources/loader_internal.h"

namespace tb {
namespace {

using namespace tb::loader;

void count_load_finished(uint8_t* base) {
  // The counter cannot go below zero: a stray extra finish must not lock the
  // I/O routines for good.
  uint32_t loads = Load32(base, tb::kLoadsInProgress);
  if (loads != 0) Store32(base, tb::kLoadsInProgress, loads - 1);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(RegistryLookupByName, uint32_t name, uint32_t completion, uint32_t io, uint32_t out,
                         uint32_t granularity_arg) {
  // The load is counted before anything can fail, because the failure path of a synchronous load
  // takes one off even when no handle was made. Until then RegisterIoCallbacks changes nothing.
  Store32(base, tb::kLoadsInProgress, Load32(base, tb::kLoadsInProgress) + 1);
  // Granularities 0 and 1 both mean no rounding. A value that is not a power of two also falls
  // back to 1: for 6, 6 & 5 is 4, while 2048 & 2047 is 0 and 2048 is kept.
  uint32_t granularity = granularity_arg > 1 ? granularity_arg : 1;
  // Reads are rounded with the granularity as a mask.
  if (granularity & (granularity - 1)) granularity = 1;
  // The reader may expand data only when the combined routine is registered and reads are not
  // rounded. At granularity 1 no bytes of an item arrive with an earlier read, so the reader gets
  // each packed item whole.
  uint32_t flags =
      (Load32(base, tb::kIoReadDecompressWord) != 0 && granularity_arg <= 1) ? tb::kStatReaderExpands : 0;
  return tb::slots::StartPackageLoad.Call(ctx, base, 0u, name, completion, io, out, flags, granularity, 0u);
}

TB_GUEST_SIGNED_FUNCTION(StartPackageLoad, uint32_t object, uint32_t name, uint32_t completion, uint32_t io,
                         uint32_t inout, uint32_t flags, uint32_t granularity, uint32_t arg8) {
  // Only the low byte of the argument counts. A reusing caller keeps the handle already stored in
  // inout, and the open hook is not run for it.
  bool reuse = (arg8 & 0xFF) != 0;

  tb::GuestFrame frame(ctx, 16);
  // The hook writes its answer through a guest address, so the word has to live on the guest
  // stack. It is zeroed first, so that without a hook the alternate context is 0.
  uint32_t alt_word = frame.locals();
  Store32(base, alt_word, 0);
  if (!reuse)
    if (uint32_t hook = Load32(base, tb::kIoOpenHookWord)) tb::CallRoutine(ctx, base, hook, {io, alt_word});
  uint32_t alt = Load32(base, alt_word);

  // Clearing the word makes CreatePackageHandle allocate instead of taking an old value for a
  // handle. It also means that a failed allocation reaches FailPackageLoad with handle 0.
  if (!reuse) Store32(base, inout, 0);
  uint32_t failed = tb::slots::CreatePackageHandle.Call(ctx, base, name, completion, io, inout, flags, granularity);
  uint32_t handle = Load32(base, inout);
  if (failed) {
    return tb::slots::FailPackageLoad.Call(ctx, base, object, handle, completion);
  }
  PackageHandle& h = Handle(base, handle);
  h.alt_io_context = alt;
  uint32_t file_io = Io(h);
  uint32_t file_name = h.name;
  // Object 0 selects the synchronous path, where each step is called directly with the result of
  // the one before. With no open routine registered, the load goes on as if the open had
  // succeeded.
  if (object == 0) {
    uint32_t open = Load32(base, tb::kIoOpenWord);
    uint32_t r = open ? tb::CallRoutine(ctx, base, open, {file_io, file_name}) : 0;
    return Continue(ctx, base, tb::slots::ReadPackageHeader, object, handle, r);
  }
  uint32_t open = Load32(base, object + tb::kAsyncOpen);
  if (open == 0) {
    return Continue(ctx, base, tb::slots::ReadPackageHeader, object, handle, 0);
  }
  // The asynchronous open routine is given the address of the next step and the handle to pass to
  // it. The 0 returned below therefore means only that the load is under way.
  tb::CallRoutine(ctx, base, open,
                  {file_io, file_name, tb::slots::ReadPackageHeader.guest_address(), handle});
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(CreatePackageHandle, uint32_t name, uint32_t completion, uint32_t io, uint32_t inout,
                         uint32_t flags, uint32_t granularity) {
  // A handle that already has a linked one is kept as it is, with its name, status and offsets,
  // and counts as success.
  if (uint32_t existing = Load32(base, inout); existing != 0 && Handle(base, existing).linked != 0) {
    return 0;
  }
  uint32_t handle =
      tb::slots::AllocZeroedDefault.Call(ctx, base, io, tb::HandleSize(granularity));
  if (handle == 0) {
    return 1;
  }
  PackageHandle& h = Handle(base, handle);
  h.name = handle + offsetof(PackageHandle, name_bytes);
  h.granularity = granularity;
  // The owned flag is what lets ReleasePackage free this block at the end.
  h.status = flags | tb::kStatOwnedHandle;
  h.completion = completion;
  h.io_context = io;
  // The header buffer is part of the handle's own block, at an address rounded down to a multiple
  // of 4. The header therefore lives exactly as long as the handle.
  h.header = (handle + tb::kHandleHeaderBuffer) & ~3u;
  // The name is cut to its field, terminator included.
  uint32_t i = 0;
  for (; i + 1 < tb::kHandleNameCapacity; ++i) {
    uint8_t c = Load8(base, name + i);
    if (c == 0) break;
    h.name_bytes[i] = static_cast<char>(c);
  }
  h.name_bytes[i] = 0;
  // RegionReadDone and SectionReadDone compare the end of the stored bytes with this value, so it
  // has to be set before the first read.
  Bookkeeping(base, h).file_end = tb::kFileEndUnknown;
  Store32(base, inout, handle);
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(ReadPackageHeader, uint32_t object, uint32_t handle, uint32_t arg3) {
  PackageHandle& h = Handle(base, handle);
  // A nonzero third argument means that the step before failed. Each step turns it into its own
  // error bit, so the final error word shows where the load stopped.
  if (arg3) h.errors |= tb::kErrOpen;
  if (h.errors) {
    return Fail(ctx, base, object, handle);
  }
  uint32_t n = FirstReadSize(h.granularity);
  uint32_t offset = h.file_offset;
  // The offset moves on before the read is issued, because the steps that follow may run from
  // inside the read call and must continue behind these bytes.
  h.file_offset = offset + n;
  if (object) {
    ReadAsync(ctx, base, object, handle, offset, n, h.header, false, 0, tb::slots::CheckPackageMagic);
    return 0;
  }
  uint32_t r = ReadSync(ctx, base, handle, offset, n, h.header, false, 0);
  // Whatever else the first read brings, it must hold the whole header.
  if (r == 0 && Bookkeeping(base, h).last_read < tb::kPackageHeaderSize) r = 1;
  return Continue(ctx, base, tb::slots::CheckPackageMagic, object, handle, r);
}

TB_GUEST_FUNCTION(CheckPackageMagic) {
  uint32_t object = ctx.r3.u32, handle = ctx.r4.u32;
  PackageHandle& h = Handle(base, handle);
  if (ctx.r5.u32) h.errors |= tb::kErrHeaderRead;
  if (h.errors) {
    ctx.r3.u64 = Fail(ctx, base, object, handle);
    return;
  }
  h.status |= tb::kStatHeaderRead;
  // The first four bytes choose the path: a full package goes to its regions, a patch to
  // LoadPatchPackage, and any other value ends the load.
  const uint8_t* magic = rex::GuestToHost(base, h.header);
  if (std::memcmp(magic, rex::GuestToHost(base, tb::kPackageMagic), 4) == 0) {
    ctx.r3.u64 = tb::slots::LoadPackageRegions.Call(ctx, base, object, handle);
  } else if (std::memcmp(magic, rex::GuestToHost(base, tb::kPatchMagic), 4) == 0) {
    ctx.r3.u64 = tb::slots::LoadPatchPackage.Call(ctx, base, object, handle);
  } else {
    h.errors |= tb::kErrBadHeader;
    ctx.r3.u64 = Fail(ctx, base, object, handle);
  }
}

TB_GUEST_SIGNED_FUNCTION(FailPackageLoad, uint32_t object, uint32_t handle, uint32_t completion) {
  uint32_t result = tb::kErrNoHandle;
  uint32_t io = 0;
  if (handle) {
    PackageHandle& h = Handle(base, handle);
    // The errors and the I/O context are copied out now, because the handle is released before the
    // completion routine receives them.
    result = h.errors;
    io = Io(h);
    if (object) {
      if (uint32_t close = Load32(base, object + tb::kAsyncClose)) tb::CallRoutine(ctx, base, close, {io});
      Store32(base, object + tb::kAsyncCounter, Load32(base, object + tb::kAsyncCounter) - 1);
    } else {
      uint32_t close = Load32(base, tb::kIoCloseWord);
      // A file that failed to open is not closed. For a synchronous load, a failing close adds its
      // own bit to the result.
      if (!(result & tb::kErrOpen) && close) {
        if (tb::CallRoutine(ctx, base, close, {io}) != 0) result |= tb::kErrClose;
      }
      count_load_finished(base);
    }
    tb::slots::ReleasePackage.Call(ctx, base, handle);
  } else if (object == 0) {
    // The load was counted when it started, handle or not.
    count_load_finished(base);
  }
  // The completion routine gets 0 in place of the handle, which tells it that nothing is left to
  // release.
  if (completion) tb::CallRoutine(ctx, base, completion, {0, io, result});
  return result;
}

// The order matters. The section loop reads records and names through the handle, so the section
// blocks go before the region blocks, and the handle goes last because the header is in its
// buffer.
TB_GUEST_SIGNED_FUNCTION(ReleasePackage, uint32_t handle) {
  if (handle == 0) return;
  tb::slots::ReleaseLinkedHandle.Call(ctx, base, handle);
  PackageHandle& h = Handle(base, handle);
  uint32_t io = h.io_context;
  if (h.status & tb::kStatSectionBlocks) {
    uint32_t count = Header(base, h).section_count;
    tb::GuestFrame frame(ctx, 16);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t block = SectionField(base, h, i, tb::kSectionBlock);
      // AllocateSections zeroes the block fields before it allocates, so after a partial failure
      // the sections it did not reach hold 0 and are skipped.
      if (block == 0) continue;
      uint32_t name = h.strings + SectionField(base, h, i, tb::kSectionName);
      uint32_t entry = (tb::CallGuest(ctx, base, tb::slots::FindAllocator, {name, frame.locals()}),
                        Load32(base, frame.locals()));
      if (entry == 0) continue;
      tb::CallRoutine(ctx, base, tb::View<tb::AllocatorEntry>(base, entry).free, {io, block});
    }
  }
  if (h.status & tb::kStatRegionBlocks) {
    // After a finished load only region 0 is left to free here, since ShrinkRegionBlock has freed
    // region 1 and cleared its record.
    tb::PackageHeader& header = Header(base, h);
    uint32_t region0 = header.regions[0].block, region1 = header.regions[1].block;
    if (region0) tb::slots::FreeDefault.Call(ctx, base, io, region0);
    if (region1) tb::slots::FreeDefault.Call(ctx, base, io, region1);
  }
  if (h.status & tb::kStatOwnedHandle) tb::slots::FreeDefault.Call(ctx, base, io, handle);
}

TB_GUEST_SIGNED_FUNCTION(PackageLoaded, uint32_t arg1) {
  // The result is the status bit itself, so callers should test for nonzero and not for 1.
  return Handle(base, arg1).status & tb::kStatLoaded;
}
