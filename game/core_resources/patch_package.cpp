// The first pass of a patch package: its header, its payload read (and
// expanded) into an image handle, then the older package loaded again into
// the first handle, linked with the image.
#include "core_resources/loader_internal.h"
#include "record_reads.h"

namespace tb {
namespace {

using namespace tb::loader;

constexpr uint32_t kLinkedField = offsetof(PackageHandle, linked);

uint32_t image_header(const uint8_t* base, uint32_t image) {
  return Load32(base, image + offsetof(PackageHandle, header));
}
uint32_t patch_word(const uint8_t* base, uint32_t image, uint32_t field) {
  return Load32(base, image_header(base, image) + field);
}
bool payload_compressed(const uint8_t* base, uint32_t header) {
  const auto h = ReadRecord<PatchHeader>(base, header);
  return h.compressed != 0 && h.stored < h.unpacked;
}
// Where the stored payload lies in the image: in place, or at the tail of
// the payload area when it expands there.
uint32_t payload_position(const uint8_t* base, uint32_t header) {
  uint32_t at = header + kPatchHeaderSize;
  if (payload_compressed(base, header)) {
    const auto h = ReadRecord<PatchHeader>(base, header);
    at += h.unpacked - h.stored + 64;
  }
  return at;
}

// Ends a first pass that failed once the image exists: the image's file is
// closed (unless `closed`) and the load counted, and both handles go back.
uint32_t fail_image(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t image, bool closed) {
  PackageHandle& img = Handle(base, image);
  uint32_t first = img.linked;
  // The first handle no longer owns the image: releasing it must not free
  // the image a second time.
  if (first) Handle(base, first).linked = 0;
  uint32_t result;
  if (closed) {
    if (object == 0)
      if (uint32_t loads = Load32(base, kLoadsInProgress)) Store32(base, kLoadsInProgress, loads - 1);
    result = FailAfterClose(ctx, base, image);
  } else {
    result = Fail(ctx, base, object, image);
  }
  if (first) slots::ReleasePackage.Call(ctx, base, first);
  return result;
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(LoadPatchPackage, uint32_t object, uint32_t handle) {
  PackageHandle& h = Handle(base, handle);
  uint32_t header = h.header;
  h.status |= tb::kStatPatch;
  // The older package must be a package: a second pass that meets a patch
  // (the same file again, or a patch of a patch) would never end.
  bool signed_patch = std::memcmp(rex::GuestToHost(base, header), rex::GuestToHost(base, tb::kPatchMagic), 4) == 0 &&
                      std::memcmp(rex::GuestToHost(base, header + 4), rex::GuestToHost(base, tb::kPatchSignature),
                                  tb::kPatchSignatureSize) == 0;
  if (!signed_patch || h.linked != 0) {
    h.errors |= tb::kErrPatchHeader;
    return Fail(ctx, base, object, handle);
  }
  if (Load8(base, header + tb::kPatchConsoleOrder) != 1)
    for (uint32_t field : {36u, 40u, 44u, 48u, 52u})
      Store32(base, header + field, rex::ByteSwap(Load32(base, header + field)));
  uint32_t unpacked = Load32(base, header + tb::kPatchUnpacked);
  uint32_t stored = Load32(base, header + tb::kPatchStored);
  // A payload never stores more than it holds.
  if (stored > unpacked) {
    h.errors |= tb::kErrPatchHeader;
    return Fail(ctx, base, object, handle);
  }
  // The payload's first bytes came with the header read, whatever its size.
  uint32_t a = h.granularity;
  uint32_t first_read = FirstReadSize(a);
  int64_t rest = int64_t(stored) + tb::kPatchHeaderSize - first_read;
  uint32_t r = rest > 0 ? static_cast<uint32_t>(rest) : 0;
  uint32_t first_bytes = stored - r;
  if (object == 0 && Bookkeeping(base, h).last_read < tb::kPatchHeaderSize + first_bytes) {
    h.errors |= tb::kErrPatchRead;
    return Fail(ctx, base, object, handle);
  }
  uint64_t extra = uint64_t(unpacked) + RoundUp(r, a) - r + 72;
  if (extra > 0xFFFFFFFFu ||
      tb::slots::CreateImageHandle.Call(ctx, base, handle, static_cast<uint32_t>(extra), handle,
                                        handle + kLinkedField) != 0) {
    h.errors |= tb::kErrNoImage;
    return Fail(ctx, base, object, handle);
  }
  uint32_t image = h.linked;
  PackageHandle& img = Handle(base, image);
  Store32(base, image + tb::kImageFirstBytes, first_bytes);
  img.granularity = h.granularity;
  img.file_offset = h.file_offset;
  h.file_offset = 0;
  h.errors = 0;
  // The first handle starts over for the older package; it stays the
  // loader's own, to be freed on release.
  h.status = (img.status & (tb::kStatAsync | tb::kStatReaderExpands)) | tb::kStatOwnedHandle;
  Bookkeeping(base, h).file_end = tb::kFileEndUnknown;

  uint32_t copy = img.header;
  std::memmove(rex::GuestToHost(base, copy), rex::GuestToHost(base, header), tb::kPatchHeaderSize);
  uint32_t at = payload_position(base, copy);
  std::memmove(rex::GuestToHost(base, at), rex::GuestToHost(base, header + tb::kPatchHeaderSize), first_bytes);
  if (r == 0) {
    return Continue(ctx, base, tb::slots::PatchPayloadRead, object, image, 0);
  }
  uint32_t offset = img.file_offset;
  img.file_offset = offset + r;
  uint32_t count = static_cast<uint32_t>(RoundUp(r, a));
  uint32_t dest = at + first_bytes;
  if (object) {
    ReadAsync(ctx, base, object, image, offset, count, dest, false, 0, tb::slots::PatchPayloadRead);
    return 0;
  }
  uint32_t read = Load32(base, tb::kIoReadWord);
  uint32_t failed = 1;
  if (read) {
    tb::GuestFrame frame(ctx, 16);
    uint32_t got = frame.locals();
    Store32(base, got, count);
    failed = CallRoutine(ctx, base, read, {Io(img), offset, count, dest, got});
    // The file must hold the whole payload.
    if (failed == 0 && Load32(base, got) < r) failed = 1;
  }
  return Continue(ctx, base, tb::slots::PatchPayloadRead, object, image, failed);
}

TB_GUEST_SIGNED_FUNCTION(CreateImageHandle, uint32_t source, uint32_t extra, uint32_t link, uint32_t out) {
  PackageHandle& src = Handle(base, source);
  uint32_t name_length = static_cast<uint32_t>(strnlen(src.name_bytes, tb::kHandleNameCapacity));
  uint64_t size = uint64_t(extra) + name_length + 124;
  if (size > 0xFFFFFFFFu) {
    return 1;
  }
  uint32_t image = tb::slots::AllocZeroedDefault.Call(ctx, base, static_cast<uint32_t>(src.io_context),
                                                      static_cast<uint32_t>(size));
  if (image == 0) {
    return 1;
  }
  src.status |= tb::kStatLinkedOwned;
  PackageHandle& img = Handle(base, image);
  img.linked = link;
  Store32(base, image + tb::kImageFirstBytes, 0);
  img.granularity = 0;
  img.file_offset = 0;
  img.name = image + tb::kImageName;
  std::memcpy(rex::GuestToHost(base, image + tb::kImageName), src.name_bytes, name_length);
  img.errors = src.errors;
  img.status = src.status;
  img.completion = src.completion;
  // The image reads on in the file the first pass opened; without an
  // alternative context that is the handle's own.
  const PackageHandle& l = Handle(base, link);
  img.io_context = l.alt_io_context ? uint32_t(l.alt_io_context) : uint32_t(l.io_context);
  img.header = image + tb::kImageName + name_length + 2;
  Store32(base, out, image);
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(PatchPayloadRead, uint32_t object, uint32_t image, uint32_t arg3) {
  PackageHandle& img = Handle(base, image);
  if (arg3) img.errors |= tb::kErrPatchRead;
  if (img.errors) {
    return tb::fail_image(ctx, base, object, image, false);
  }
  img.status |= tb::kStatPatchRead;
  uint32_t header = img.header;
  if (!tb::payload_compressed(base, header)) {
    return Continue(ctx, base, tb::slots::PatchPayloadExpanded, object, image, 0);
  }
  uint32_t source = tb::payload_position(base, header), stored = tb::patch_word(base, image, tb::kPatchStored);
  uint32_t dest = header + tb::kPatchHeaderSize, unpacked = tb::patch_word(base, image, tb::kPatchUnpacked);
  if (object) {
    DecompressAsync(ctx, base, object, image, source, stored, dest, unpacked, tb::slots::PatchPayloadExpanded);
    return 0;
  }
  uint32_t failed = DecompressSync(ctx, base, image, source, stored, dest, unpacked);
  return Continue(ctx, base, tb::slots::PatchPayloadExpanded, object, image, failed);
}

TB_GUEST_SIGNED_FUNCTION(PatchPayloadExpanded, uint32_t object, uint32_t image, uint32_t arg3) {
  PackageHandle& img = Handle(base, image);
  if (arg3) img.errors |= tb::kErrPatchExpand;
  if (img.errors == 0) {
    img.status |= tb::kStatPatchExpanded;
    if (tb::slots::SetupPatchTables.Call(ctx, base, image) != 0) img.errors |= tb::kErrPatchExpand;
  }
  if (img.errors) {
    return tb::fail_image(ctx, base, object, image, false);
  }
  // The patch file is done with. The load goes on, so it is not counted as
  // finished here: the older package's close does that once.
  uint32_t io = Io(img);
  if (object) {
    if (uint32_t close = Load32(base, object + tb::kAsyncClose)) CallRoutine(ctx, base, close, {io});
  } else if (uint32_t close = Load32(base, tb::kIoCloseWord); close && CallRoutine(ctx, base, close, {io}) != 0) {
    img.errors |= tb::kErrClose;
    return tb::fail_image(ctx, base, object, image, true);
  }
  img.status |= tb::kStatComplete | tb::kStatLoaded;
  uint32_t handle = img.linked;
  PackageHandle& h = Handle(base, handle);
  h.alt_io_context = 0;
  return tb::slots::StartPackageLoad.Call(ctx, base, object, static_cast<uint32_t>(h.name),
                                          static_cast<uint32_t>(h.completion), static_cast<uint32_t>(h.io_context), image + kLinkedField,
                                          static_cast<uint32_t>(h.status), static_cast<uint32_t>(h.granularity), 1u);
}
