// Reads and expansions issued by the load stages, and the end of a load
// that fails after its file was closed.
#include "core_resources/loader_internal.h"

namespace tb::loader {

// The sum is 64-bit because the packed sizes come from the package's own tables and could wrap 32
// bits. Regions are counted up to the first with an unpacked size of zero, so a second region
// behind an empty first adds nothing.
uint64_t StoredBytesEnd(uint8_t* base, const PackageHandle& h, bool with_sections) {
  const PackageHeader& header = Header(base, h);
  uint64_t end = header.header_size;
  for (uint32_t i = 0; i < 2 && header.regions[i].unpacked != 0; ++i) end += header.regions[i].packed;
  if (with_sections)
    for (uint32_t i = 0; i < header.section_count; ++i)
      end += SectionField(base, h, i, kSectionPacked);
  return end;
}

uint32_t ReadSync(PPCContext& ctx, uint8_t* base, uint32_t handle, uint32_t offset, uint32_t count,
                  uint32_t dest, bool by_reader, uint32_t unpacked) {
  PackageHandle& h = Handle(base, handle);
  uint32_t io = Io(h);
  uint32_t routine = Load32(base, by_reader ? kIoReadDecompressWord : kIoReadWord);
  if (routine == 0) return 1;
  ReadBookkeeping& books = Bookkeeping(base, h);
  // Presetting the full count makes a read that reports nothing look complete. The expanding read
  // depends on this, since it is passed the unpacked size where the plain read gets the
  // bookkeeping address.
  books.last_read = count;
  uint32_t books_address = h.header + FirstReadSize(h.granularity);
  uint32_t r = by_reader ? CallRoutine(ctx, base, routine, {io, offset, count, dest, unpacked})
                         : CallRoutine(ctx, base, routine, {io, offset, count, dest, books_address});
  uint32_t got = books.last_read;
  // Only a read that succeeded but came up short tells where the file ends. With offset 8192,
  // count 4096 and 1000 bytes got, the end is 9192. The recorded end can only move down, so a
  // later short read further on doesn't raise it.
  if (r == 0 && got < count) {
    uint64_t end = uint64_t(offset) + got;
    if (end < books.file_end) books.file_end = static_cast<uint32_t>(end);
  }
  return r;
}

void ReadAsync(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t handle, uint32_t offset,
               uint32_t count, uint32_t dest, bool by_reader, uint32_t unpacked,
               const rex::GuestFunctionSlot& continuation) {
  // The I/O context still comes from the handle; only the routine comes from the caller's object.
  // Bookkeeping isn't touched here, so a short read leaves the recorded file end alone.
  uint32_t io = Io(Handle(base, handle));
  uint32_t routine = Load32(base, object + (by_reader ? kAsyncReadDecompress : kAsyncRead));
  uint32_t next = continuation.guest_address();
  if (by_reader)
    CallRoutine(ctx, base, routine, {io, offset, count, dest, unpacked, next, handle});
  else
    CallRoutine(ctx, base, routine, {io, offset, count, dest, next, handle});
}

uint32_t DecompressSync(PPCContext& ctx, uint8_t* base, uint32_t handle, uint32_t source,
                        uint32_t packed, uint32_t dest, uint32_t unpacked) {
  uint32_t routine = Load32(base, kIoDecompressWord);
  if (routine == 0) return 1;
  uint32_t io = Io(Handle(base, handle));
  return CallRoutine(ctx, base, routine, {io, source, packed, dest, unpacked});
}

void DecompressAsync(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t handle,
                     uint32_t source, uint32_t packed, uint32_t dest, uint32_t unpacked,
                     const rex::GuestFunctionSlot& continuation) {
  uint32_t routine = Load32(base, object + kAsyncDecompress);
  if (routine == 0) {
    Continue(ctx, base, continuation, object, handle, 0);
    return;
  }
  // The first five arguments match the synchronous call; the continuation's guest address and the
  // handle follow them.
  uint32_t io = Io(Handle(base, handle));
  CallRoutine(ctx, base, routine,
              {io, source, packed, dest, unpacked, continuation.guest_address(), handle});
}

uint32_t FailAfterClose(PPCContext& ctx, uint8_t* base, uint32_t handle) {
  PackageHandle& h = Handle(base, handle);
  // Everything needed later is copied out first, because the handle must not be read once the
  // package is released.
  uint32_t completion = h.completion;
  uint32_t io = Io(h);
  uint32_t bits = h.errors;
  slots::ReleasePackage.Call(ctx, base, handle);
  if (completion) CallRoutine(ctx, base, completion, {0, io, bits});
  return bits;
}

}  // namespace tb::loader
