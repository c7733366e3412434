#pragma once
// Shared pieces of the package load stages: the handle's derived values,
// item geometry, and issuing reads and expansions.
#include <initializer_list>

#include "core_resources/core_resources.h"

namespace tb::loader {

inline PackageHandle& Handle(uint8_t* base, uint32_t handle) {
  return View<PackageHandle>(base, handle);
}
inline PackageHeader& Header(uint8_t* base, const PackageHandle& h) {
  return View<PackageHeader>(base, h.header);
}
// The context of open, read, decompress and close.
inline uint32_t Io(const PackageHandle& h) {
  return h.alt_io_context ? uint32_t(h.alt_io_context) : uint32_t(h.io_context);
}
inline uint64_t RoundUp(uint64_t v, uint32_t a) { return (v + a - 1) & ~uint64_t(a - 1); }
inline uint32_t FirstReadSize(uint32_t granularity) {
  return static_cast<uint32_t>(RoundUp(kPackageHeaderSize, granularity));
}
inline ReadBookkeeping& Bookkeeping(uint8_t* base, const PackageHandle& h) {
  return View<ReadBookkeeping>(base, h.header + FirstReadSize(h.granularity));
}

// Where a compressed item's stored bytes start: at the tail of its block, so
// it expands in place towards the block's start.
inline uint32_t StoredStart(uint32_t data, uint32_t prefix, uint32_t unpacked, uint32_t packed) {
  if (packed >= unpacked) return data;
  return ((data + prefix + unpacked - packed + 67) & ~3u) - prefix;
}

inline uint32_t SectionRecord(const PackageHandle& h, uint32_t i) {
  return h.sections + kSectionRecordSize * i;
}
inline uint32_t SectionField(const uint8_t* base, const PackageHandle& h, uint32_t i,
                             uint32_t field) {
  return Load32(base, SectionRecord(h, i) + field);
}
inline uint32_t SectionData(const uint8_t* base, const PackageHandle& h, uint32_t i) {
  return SectionField(base, h, i, kSectionBlock) + SectionField(base, h, i, kSectionGap);
}
inline uint32_t SectionStored(const uint8_t* base, const PackageHandle& h, uint32_t i) {
  return StoredStart(SectionData(base, h, i), SectionField(base, h, i, kSectionPrefix),
                     SectionField(base, h, i, kSectionUnpacked),
                     SectionField(base, h, i, kSectionPacked));
}
inline uint32_t RegionStored(const RegionDescriptor& r) {
  return StoredStart(r.block, r.prefix, r.unpacked, r.packed);
}
// --- patch images ---
// Record n of a patch image (sections through the section map), or 0 when
// the item has none.
uint32_t PatchRecord(const uint8_t* base, uint32_t image, uint32_t n);
// Where the item's old data starts in its new block, and the block's size (0:
// the item's own size).
uint32_t PatchShift(const uint8_t* base, uint32_t image, uint32_t n);
uint64_t PatchItemSize(const uint8_t* base, uint32_t image, uint32_t n);

// While an older package loads for a patch, each item's old data lies at
// its displacement inside the block the patch sized for it.
inline uint32_t LoadShift(const uint8_t* base, const PackageHandle& h, uint32_t record) {
  return h.linked ? PatchShift(base, h.linked, record) : 0;
}
inline uint32_t RegionLoadData(uint8_t* base, const PackageHandle& h, uint32_t i) {
  return Header(base, h).regions[i].block + LoadShift(base, h, i + 1);
}
inline uint32_t RegionLoadStored(uint8_t* base, const PackageHandle& h, uint32_t i) {
  const RegionDescriptor& r = Header(base, h).regions[i];
  return StoredStart(RegionLoadData(base, h, i), r.prefix, r.unpacked, r.packed);
}
inline uint32_t SectionLoadData(const uint8_t* base, const PackageHandle& h, uint32_t i) {
  return SectionData(base, h, i) + LoadShift(base, h, i + 3);
}
inline uint32_t SectionLoadStored(const uint8_t* base, const PackageHandle& h, uint32_t i) {
  return StoredStart(SectionLoadData(base, h, i), SectionField(base, h, i, kSectionPrefix),
                     SectionField(base, h, i, kSectionUnpacked), SectionField(base, h, i, kSectionPacked));
}
// The block an item of the older package needs: the patch's size, which
// must hold the old data at its displacement; larger than any block when it
// cannot.
inline constexpr uint64_t kNoSuchBlock = uint64_t(1) << 40;
inline uint64_t LoadItemSize(const uint8_t* base, const PackageHandle& h, uint32_t record,
                             uint32_t unpacked) {
  if (!h.linked) return unpacked;
  uint64_t size = PatchItemSize(base, h.linked, record);
  uint64_t shift = LoadShift(base, h, record);
  if (size == 0 && shift == 0) return unpacked;
  return size >= shift + unpacked ? size : kNoSuchBlock;
}

// The region whose stored bytes come last (its prefix carries on).
inline uint32_t LastRegion(uint8_t* base, const PackageHandle& h) { return h.last_region; }

// Bytes of the file the tables place, from the header on: every region and,
// with `with_sections`, every section.
uint64_t StoredBytesEnd(uint8_t* base, const PackageHandle& h, bool with_sections);

// A read of `count` bytes at `offset` into `dest`, or, when `by_reader`, a
// read that expands to `unpacked` bytes. Synchronous: the routine's result
// (nonzero = failed), with a short read recorded as the file's end.
uint32_t ReadSync(PPCContext& ctx, uint8_t* base, uint32_t handle, uint32_t offset, uint32_t count,
                  uint32_t dest, bool by_reader, uint32_t unpacked);
// The same through the caller's I/O object, which calls `continuation`.
void ReadAsync(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t handle, uint32_t offset,
               uint32_t count, uint32_t dest, bool by_reader, uint32_t unpacked,
               const rex::GuestFunctionSlot& continuation);
// Expansion of a stored item; nonzero = failed. A missing routine cannot
// expand anything.
uint32_t DecompressSync(PPCContext& ctx, uint8_t* base, uint32_t handle, uint32_t source,
                        uint32_t packed, uint32_t dest, uint32_t unpacked);
void DecompressAsync(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t handle,
                     uint32_t source, uint32_t packed, uint32_t dest, uint32_t unpacked,
                     const rex::GuestFunctionSlot& continuation);

// Ends a load whose file is already closed and counted: hands back every
// block, tells the completion routine and returns the error bits.
uint32_t FailAfterClose(PPCContext& ctx, uint8_t* base, uint32_t handle);

// Stage continuation: `slot`(object, handle, failed) -> error bits.
inline uint32_t Continue(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot,
                         uint32_t object, uint32_t handle, uint32_t failed) {
  return CallGuest(ctx, base, slot, {object, handle, failed});
}
inline uint32_t Fail(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t handle) {
  uint32_t completion = handle ? uint32_t(Handle(base, handle).completion) : 0;
  return slots::FailPackageLoad.Call(ctx, base, object, handle, completion);
}

}  // namespace tb::loader
