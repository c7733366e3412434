#pragma once
// The package loader: named allocators, the I/O routine words, the package
// file format, the staged load of a package into the blocks of its named
// allocators, and the entries and type handlers of a loaded package.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// --- named allocators and I/O routine words ---
inline constexpr uint32_t kAllocatorTable = 0x830B7E68;
inline constexpr uint32_t kAllocatorEntrySize = 24;
inline constexpr uint32_t kAllocatorCapacity = 8;
inline constexpr uint32_t kAllocatorDefaultSlot = 0x830B7F28;
inline constexpr uint32_t kAllocatorCount = 0x830B7F40;  // u8
inline constexpr uint32_t kAllocatorNameSize = 12;

struct AllocatorEntry {
  char name[12];      // +0
  be<uint32_t> alloc;   // +12 (io context, size) -> block or 0
  be<uint32_t> free;    // +16 (io context, block)
  be<uint32_t> shrink;  // +20 (io context, block, new size) or 0
};
static_assert(sizeof(AllocatorEntry) == kAllocatorEntrySize);

inline constexpr uint32_t kIoOpenWord = 0x830B7F44;
inline constexpr uint32_t kIoReadWord = 0x830B7F48;
inline constexpr uint32_t kIoReadDecompressWord = 0x830B7F4C;
inline constexpr uint32_t kIoDecompressWord = 0x830B7F50;
inline constexpr uint32_t kIoCloseWord = 0x830B7F54;
inline constexpr uint32_t kLoadsInProgress = 0x830B7F58;
inline constexpr uint32_t kIoOpenHookWord = 0x830B7F5C;
inline constexpr uint32_t kResourceAllocWord = 0x830B7F74;
inline constexpr uint32_t kResourceFreeWord = 0x830B7F78;

// --- package file format ---
inline constexpr uint32_t kPackageMagic = 0x820678EC;      // 4 characters
inline constexpr uint32_t kPatchMagic = 0x820678E4;        // 4 characters
inline constexpr uint32_t kPackageSignature = 0x82067904;  // 13 characters
inline constexpr uint32_t kPackageSignatureSize = 13;
inline constexpr uint32_t kPackageHeaderSize = 120;
inline constexpr uint32_t kSectionRecordSize = 33;
inline constexpr uint32_t kSymbolRecordSize = 14;
inline constexpr uint32_t kSwapDescriptorSize = 20;
inline constexpr uint32_t kPointerFixupSize = 12;
// Slack of every item block beyond its data and prefix: room for the packed
// form placed at the block's tail.
inline constexpr uint32_t kItemBlockSlack = 68;

struct RegionDescriptor {
  be<uint32_t> unpacked;    // +0, 0 = this region and the next are absent
  be<uint32_t> block;       // +4
  be<uint32_t> prefix;      // +8
  be<uint32_t> to_read;     // +12
  be<uint32_t> packed;      // +16
};
static_assert(sizeof(RegionDescriptor) == 20);

struct PackageHeader {
  char magic[4];                   // +0
  char signature[13];              // +4
  uint8_t unread17[3];             // +17
  be<uint32_t> header_size;        // +20
  be<uint32_t> checksum;           // +24
  be<uint32_t> entry_count;        // +28
  be<uint32_t> symbol_count;       // +32
  be<uint32_t> swap_count1;        // +36
  be<uint32_t> swap_offsets1;      // +40
  be<uint32_t> fixup_count1;       // +44
  be<uint32_t> fixup_offsets1;     // +48
  be<uint32_t> swap_count2;        // +52
  be<uint32_t> swap_offsets2;      // +56
  be<uint32_t> fixup_count2;       // +60
  be<uint32_t> fixup_offsets2;     // +64
  uint8_t unread68[4];             // +68
  uint8_t order_flags;             // +72, bit 0: already in the console's order
  uint8_t section_count;           // +73
  uint8_t may_be_compressed;       // +74
  uint8_t unread75;                // +75
  be<uint32_t> trailer_offset;     // +76
  RegionDescriptor regions[2];     // +80
};
static_assert(sizeof(PackageHeader) == kPackageHeaderSize);

// A swap descriptor and a pointer fix-up of a package's tables (read with
// ReadRecord: the tables lie where the file puts them).
struct SwapDescriptor {
  be<uint32_t> symbol, taken, repeat, width, stride;
};
struct PointerFixup {
  be<uint32_t> source, target, taken;
};
static_assert(sizeof(SwapDescriptor) == kSwapDescriptorSize && sizeof(PointerFixup) == kPointerFixupSize);

// Packed 33-byte section record: fields at odd offsets, read by offset.
inline constexpr uint32_t kSectionName = 0;
inline constexpr uint32_t kSectionAlignment = 4;
inline constexpr uint32_t kSectionSymbol = 5;
inline constexpr uint32_t kSectionUnpacked = 9;
inline constexpr uint32_t kSectionBlock = 13;
inline constexpr uint32_t kSectionGap = 17;
inline constexpr uint32_t kSectionPrefix = 21;
inline constexpr uint32_t kSectionToRead = 25;
inline constexpr uint32_t kSectionPacked = 29;
// Packed 14-byte symbol record.
inline constexpr uint32_t kSymbolKey = 0;
inline constexpr uint32_t kSymbolOffset = 4;  // the address once relocated
inline constexpr uint32_t kSymbolSize = 8;
inline constexpr uint32_t kSymbolSection = 12;

// --- patch packages ---
inline constexpr uint32_t kPatchSignature = 0x820678F4;  // 16 characters
inline constexpr uint32_t kPatchSignatureSize = 16;
inline constexpr uint32_t kPatchHeaderSize = 59;
// Header fields (reversed when +57 is not 1).
inline constexpr uint32_t kPatchOldSignature = 20;  // 13 characters
inline constexpr uint32_t kPatchUnpacked = 36;
inline constexpr uint32_t kPatchStored = 40;
inline constexpr uint32_t kPatchRecordCount = 44;
inline constexpr uint32_t kPatchDeltaSize = 52;
inline constexpr uint32_t kPatchSectionCount = 56;  // u8, length of the section map
inline constexpr uint32_t kPatchConsoleOrder = 57;  // u8
inline constexpr uint32_t kPatchCompressed = 58;    // u8
// Block records: 0 the header, 1 and 2 the regions, 3 on the sections
// through the section map.
inline constexpr uint32_t kPatchRecordSize = 28;
inline constexpr uint32_t kPatchKind = 0;        // u8
inline constexpr uint32_t kPatchName = 4;        // allocator name
inline constexpr uint32_t kPatchOldSize = 8;
inline constexpr uint32_t kPatchNewSize = 12;
inline constexpr uint32_t kPatchLength = 16;     // of the new bytes or the delta stream
inline constexpr uint32_t kPatchShift = 20;      // where the old data starts in the new block
inline constexpr uint32_t kPatchData = 24;       // the new bytes or the delta stream
inline constexpr uint8_t kPatchKeep = 0;
inline constexpr uint8_t kPatchNewBytes = 1;
inline constexpr uint8_t kPatchDelta = 2;
inline constexpr uint8_t kPatchDrop = 3;
// The header and a block record as the image holds them, at any alignment:
// read with ReadRecord.
struct PatchHeader {
  uint8_t signature[kPatchSignatureSize];
  uint8_t unknown16[4];
  uint8_t old_signature[13];  // +20
  uint8_t pad33[3];
  be<uint32_t> unpacked;      // +36
  be<uint32_t> stored;        // +40
  be<uint32_t> record_count;  // +44
  uint8_t unknown48[4];
  be<uint32_t> delta_size;    // +52
  uint8_t section_count;      // +56
  uint8_t console_order;      // +57
  uint8_t compressed;         // +58
};
static_assert(offsetof(PatchHeader, unpacked) == kPatchUnpacked && offsetof(PatchHeader, stored) == kPatchStored &&
              offsetof(PatchHeader, record_count) == kPatchRecordCount &&
              offsetof(PatchHeader, delta_size) == kPatchDeltaSize &&
              offsetof(PatchHeader, section_count) == kPatchSectionCount &&
              offsetof(PatchHeader, compressed) == kPatchCompressed);
struct PatchBlockRecord {
  uint8_t kind;  // kPatchKeep ..
  uint8_t pad1[3];
  be<uint32_t> name, old_size, new_size, length, shift, data;  // +4 ..
};
static_assert(sizeof(PatchBlockRecord) == kPatchRecordSize && offsetof(PatchBlockRecord, old_size) == kPatchOldSize &&
              offsetof(PatchBlockRecord, shift) == kPatchShift && offsetof(PatchBlockRecord, data) == kPatchData);
// Image handle fields beyond the handle's first words.
inline constexpr uint32_t kImageSectionMap = 40;
inline constexpr uint32_t kImageBlockArray = 44;
inline constexpr uint32_t kImageRecords = 48;
inline constexpr uint32_t kImageNames = 52;
inline constexpr uint32_t kImageDelta = 56;
inline constexpr uint32_t kImageFirstBytes = 60;
inline constexpr uint32_t kImageName = 64;

// --- the package handle ---
struct PackageHandle {
  be<uint32_t> name;            // +0
  be<uint32_t> granularity;     // +4
  be<uint32_t> file_offset;     // +8
  be<uint32_t> errors;          // +12
  be<uint32_t> status;          // +16
  be<uint32_t> completion;      // +20
  be<uint32_t> io_context;      // +24
  be<uint32_t> header;          // +28
  be<uint32_t> linked;          // +32
  be<uint32_t> alt_io_context;  // +36
  be<uint32_t> trailer_q;       // +40
  be<uint32_t> q_bytes;         // +44
  be<uint32_t> sections;        // +48
  be<uint32_t> strings;         // +52
  be<uint32_t> trailer_p;       // +56
  be<uint32_t> entry_list;      // +60
  be<uint32_t> p_bytes;         // +64
  be<uint32_t> symbols;         // +68
  be<uint32_t> fixup_tables[8];  // +72
  be<uint32_t> sections_pending;  // +104
  be<uint32_t> regions_pending;   // +108
  be<uint32_t> entry_cursor;      // +112
  be<uint32_t> section_symbol_key;  // +116
  uint8_t default_section;        // +120
  uint8_t last_region;            // +121
  uint8_t swapped[2];             // +122
  uint8_t relocated[2];           // +124
  uint8_t unused126[2];           // +126
  char name_bytes[260];           // +128
  uint8_t unused388[4];           // +388
  // +392: the header buffer, 120 rounded up to the granularity, then the
  // read bookkeeping (ReadBookkeeping).
};
static_assert(offsetof(PackageHandle, fixup_tables) == 72);
static_assert(offsetof(PackageHandle, default_section) == 120);
static_assert(offsetof(PackageHandle, name_bytes) == 128);
static_assert(sizeof(PackageHandle) == 392);
inline constexpr uint32_t kHandleHeaderBuffer = 392;
inline constexpr uint32_t kHandleNameCapacity = 260;

// After the header buffer: the bytes the last read really brought, and the
// file's end once a read has come back short. Reads are rounded up to the
// granularity, so a short last read is normal; data the tables promise
// beyond the end of the file is not.
struct ReadBookkeeping {
  be<uint32_t> last_read;
  be<uint32_t> file_end;  // 0xFFFFFFFF while unknown
};
inline constexpr uint32_t kReadBookkeepingSize = 8;
inline constexpr uint32_t kFileEndUnknown = 0xFFFFFFFF;

// Error bits (+12).
inline constexpr uint32_t kErrBadHeader = 0x01;
inline constexpr uint32_t kErrNoHandle = 0x02;
inline constexpr uint32_t kErrSectionBlock = 0x04;
inline constexpr uint32_t kErrRegions = 0x08;
inline constexpr uint32_t kErrOpen = 0x10;
inline constexpr uint32_t kErrHeaderRead = 0x20;
inline constexpr uint32_t kErrRegionRead = 0x40;
inline constexpr uint32_t kErrRegionExpand = 0x80;
inline constexpr uint32_t kErrSectionRead = 0x100;
inline constexpr uint32_t kErrSectionExpand = 0x200;
inline constexpr uint32_t kErrClose = 0x400;
inline constexpr uint32_t kErrNoAllocator = 0x800;
inline constexpr uint32_t kErrNoDefaultAlloc = 0x1000;
inline constexpr uint32_t kErrNoImage = 0x2000;
inline constexpr uint32_t kErrPatchHeader = 0x4000;
inline constexpr uint32_t kErrPatchRead = 0x8000;
inline constexpr uint32_t kErrPatchExpand = 0x10000;

// Status bits (+16).
inline constexpr uint32_t kStatLoaded = 0x01;
inline constexpr uint32_t kStatAsync = 0x02;
inline constexpr uint32_t kStatHeaderRead = 0x04;
inline constexpr uint32_t kStatHeaderVerified = 0x08;
inline constexpr uint32_t kStatOwnedHandle = 0x10;
inline constexpr uint32_t kStatRegionBlocks = 0x20;
inline constexpr uint32_t kStatRegionsRead = 0x40;
inline constexpr uint32_t kStatRegionsExpanded = 0x80;
inline constexpr uint32_t kStatSectionBlocks = 0x100;
inline constexpr uint32_t kStatSectionsRead = 0x200;
inline constexpr uint32_t kStatSectionsExpanded = 0x400;
inline constexpr uint32_t kStatComplete = 0x800;
inline constexpr uint32_t kStatReaderExpands = 0x1000;
inline constexpr uint32_t kStatLinkedOwned = 0x4000;
inline constexpr uint32_t kStatPatch = 0x8000;
inline constexpr uint32_t kStatPatchRead = 0x10000;
inline constexpr uint32_t kStatPatchExpanded = 0x20000;

// The asynchronous I/O object: five routine words and its own counter.
inline constexpr uint32_t kAsyncOpen = 0;
inline constexpr uint32_t kAsyncRead = 4;
inline constexpr uint32_t kAsyncReadDecompress = 8;
inline constexpr uint32_t kAsyncDecompress = 12;
inline constexpr uint32_t kAsyncClose = 16;
inline constexpr uint32_t kAsyncCounter = 20;

inline constexpr uint32_t HandleSize(uint32_t granularity) {
  return ((kPackageHeaderSize + granularity - 1) & ~(granularity - 1)) + 393 + kReadBookkeepingSize + 3;
}

// --- type handlers ---
inline constexpr uint32_t kTypeNames = 0x830B7990;
inline constexpr uint32_t kTypeHandlers = 0x830B7A10;
inline constexpr uint32_t kTypeReleases = 0x830B7A90;
inline constexpr uint32_t kTypeCount = 0x830B7B10;
inline constexpr uint32_t kTypeCapacity = 32;
inline constexpr uint32_t kResourceHookA = 0x830B7B14;
inline constexpr uint32_t kResourceHookB = 0x830B7B18;
inline constexpr uint32_t kResourceHookC = 0x830B7B20;

}  // namespace tb

// Named allocators and I/O routines.
TB_DECLARE_GUEST_SIGNED(RegisterNamedEntry, 0x8239DB20, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(FindAllocator, 0x8239DA90)
TB_DECLARE_GUEST_SIGNED(AllocZeroedDefault, 0x8239DBE8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(FreeDefault, 0x8239DC40, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(RegisterIoCallbacks, 0x8239E778, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SetResourceAllocCallbacks, 0x823A1980, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(AllocThroughCallback, 0x823A1998, uint32_t(uint32_t, uint32_t))

// Package format.
TB_DECLARE_GUEST_SIGNED(ByteSwapInPlace, 0x8240B9B8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ElfHash, 0x8240B970, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SwapPackageHeader, 0x8239E2A8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PackageNeedsSwap, 0x8239E290, uint32_t(uint32_t))

// Handle, header and regions.
TB_DECLARE_GUEST_SIGNED(RegistryLookupByName, 0x8239F698, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StartPackageLoad, 0x8239F538, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CreatePackageHandle, 0x8239DC58, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ReadPackageHeader, 0x8239F460, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(CheckPackageMagic, 0x8239F378)
TB_DECLARE_GUEST_SIGNED(LoadPackageRegions, 0x8239F120, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(VerifyPackageHeader, 0x823A0D68, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PrepareRegions, 0x8239E4C8, uint32_t(uint32_t))
TB_DECLARE_GUEST(RegionReadDone, 0x8239EF10)
TB_DECLARE_GUEST_SIGNED(CopyRegionPrefixes, 0x8239DEB8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(FailPackageLoad, 0x8239E7B8, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ReleasePackage, 0x8239E3B0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PackageLoaded, 0x8239F7D0, uint32_t(uint32_t))

// Patch packages: the payload into an image handle, then the older package
// rebuilt into the newer one.
TB_DECLARE_GUEST_SIGNED(LoadPatchPackage, 0x823A0290, uint32_t(uint32_t, uint32_t))
// (source handle, extra size, link handle, out word) -> 0, or 1 without memory
TB_DECLARE_GUEST_SIGNED(CreateImageHandle, 0x8239F7E0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PatchPayloadRead, 0x823A0190, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PatchPayloadExpanded, 0x823A0050, uint32_t(uint32_t, uint32_t, uint32_t))
// (image handle) -> 0, or 1 when the tables do not fit the payload
TB_DECLARE_GUEST_SIGNED(SetupPatchTables, 0x8239FF40, uint32_t(uint32_t))
// (image handle, record number, out word)
TB_DECLARE_GUEST_SIGNED(PatchBlockAddress, 0x8239F990, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PatchBlockSize, 0x8239F928, void(uint32_t, uint32_t, uint32_t))
// (loaded handle, link scratch) -> 0, or 1 on failure
TB_DECLARE_GUEST(BuildRegionsFromPatch, 0x8239F9C8)
// (loaded handle, link scratch)
TB_DECLARE_GUEST_SIGNED(BuildSectionsFromPatch, 0x8239FB48, void(uint32_t, uint32_t))
// (old data, old size, output, output size, stream, stream size) -> 0, or 1
// when the stream leaves one of them
TB_DECLARE_GUEST_SIGNED(ApplyDeltaPatch, 0x823A1A90, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ReadSignMagnitudeLE32, 0x823A1B80, uint64_t(uint32_t))

// Sections, relocation and completion.
TB_DECLARE_GUEST_SIGNED(RegionsExpanded, 0x8239EC70, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SetupPackageTables, 0x823A0538, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(AllocateSections, 0x8239DD18, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(FindSectionByAllocator, 0x8239F6F8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SectionReadDone, 0x8239EA28, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CopySectionPrefixes, 0x8239DFE0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(FinishPackageLoad, 0x8239E8B0, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(RelocatePackage, 0x823A0E90, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ApplySwapDescriptors, 0x823A0B90, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ApplyPointerFixups, 0x823A0CA8, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SymbolAddress, 0x8239F7A0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ShrinkRegionBlock, 0x8239E148, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ShrinkSectionBlocks, 0x8239E1E0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ResetEntryCursor, 0x8239E738, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ReleaseLinkedHandle, 0x8239F8D0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(LinkWithPatch, 0x8239FCC8, void(uint32_t))

// Entries and type handlers.
TB_DECLARE_GUEST_SIGNED(RegisterTypeHandler, 0x8239BE68, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(FindTypeHandler, 0x8239BDC8, int32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(CallTypeHandler, 0x8239BEA8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CallTypeHandlerSecond, 0x8239BF38, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetResourceHookA, 0x8239BE38, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetResourceHookB, 0x8239BE48, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetResourceHookC, 0x8239BE58, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(InvokeEntryCallback, 0x8239BE98, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(RegistryEntryCount, 0x8239E608, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(RegistryNextEntry, 0x8239E6B0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(EntrySymbolMatches, 0x8239E668, uint32_t(uint32_t, uint32_t))
