/*
 * Fixes the guest memory layout that the heap routines share: global addresses, flag bits, fill
 * bytes and records whose big-endian fields must stay at their offsets. A heap handle is the
 * address of a HeapRecord, whose table word leads to the block routines and whose flags choose
 * fills, guards and tracking. Two addresses describe a block: the inner one, which the table's
 * routines take, and the user's, which lies guard_size bytes higher when guards are on. A
 * HeapTrackRecord describes one block and is allocated from a second heap named by the first.
 */
#pragma once
// The game heaps: heap records over system heaps, the heap interface table
// of block routines, allocation with fills, guards, statistics, tracking
// records and hooks, and the list of every heap.
#include "core_containers/containers.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Globals of the heap layer.
inline constexpr uint32_t kHeapList = 0x830B7BF0;  // list head, newest heap first
inline constexpr uint32_t kHeapListReady = 0x830B7BF8;
inline constexpr uint32_t kLastUsedHeap = 0x830B7BFC;
inline constexpr uint32_t kNextHeapGuardSize = 0x830B7C00;
inline constexpr uint32_t kHeapInterfaceTable = 0x830B7C04;  // 14 routine words
// Directly follows the table: 0x830B7C04 plus 14 words of 4 bytes is 0x830B7C3C.
inline constexpr uint32_t kHeapTableReady = 0x830B7C3C;
// Debugging aids read by allocation.
inline constexpr uint32_t kHeapGuardReport = 0x830B7C40;
inline constexpr uint32_t kHeapTagLists = 0x830B7C48;
// The 64 words end at 0x830B7D50, where kHeapLabel starts.
inline constexpr uint32_t kHeapContextStack = 0x830B7C50;  // 64 words
inline constexpr uint32_t kHeapLabel = 0x830B7D50;
inline constexpr uint32_t kHeapCurrentTag = 0x830B7E54;
// HeapAllocateBody zeroes this word and the line below before it returns from a real heap, so a
// noted source serves one allocation.
inline constexpr uint32_t kHeapPendingSource = 0x830B7E58;
inline constexpr uint32_t kHeapPendingLine = 0x830B7E5C;
inline constexpr uint32_t kHeapTagMax = 0x82F049B0;
inline constexpr uint32_t kHeapContextWord = 0x82F049B4;
// Guest data of the image used by the heap layer.
inline constexpr uint32_t kHeapLeadGuardMessage = 0x820678C4;
inline constexpr uint32_t kHeapTrailGuardMessage = 0x820678A8;
inline constexpr uint32_t kHeapFormatSourceLine = 0x82067870;
inline constexpr uint32_t kHeapFormatBlock = 0x8206787C;
inline constexpr uint32_t kHeapFormatNumber = 0x8206786C;
inline constexpr uint32_t kHeapFormatContext = 0x82067858;
inline constexpr uint32_t kHeapFormatLabel = 0x8204BEF4;
inline constexpr uint32_t kHeapFormatRelease = 0x82067894;
inline constexpr uint32_t kHeapTextNewline = 0x82015A14;

inline constexpr uint32_t kHeapMagic = 0x49464251;
// The bitwise complement of kHeapMagic.
inline constexpr uint32_t kHeapDeadMagic = 0xB6B9BDAE;
inline constexpr uint32_t kHeapRootKey = 0xFFFFFFFF;  // the root record's +28

// Heap flags (record +12).
inline constexpr uint32_t kHeapFillNew = 0x01;
// Covers the whole inner block on release, guards included, and the tail cut off when a block
// shrinks.
inline constexpr uint32_t kHeapFillReleased = 0x02;
// Puts guard_size bytes on both sides of the user's bytes. The flag must not change while blocks
// are live, since HeapRelease and HeapResize use it to turn a user address back into an inner one.
inline constexpr uint32_t kHeapGuards = 0x04;
// The tracking flags only choose what a record contains; whether one is made depends on
// tracking_heap and the table's attach word.
inline constexpr uint32_t kHeapTrackLabel = 0x08;
inline constexpr uint32_t kHeapTrace = 0x10;
inline constexpr uint32_t kHeapReserved20 = 0x20;
inline constexpr uint32_t kHeapCheckGuards = 0x40;
inline constexpr uint32_t kHeapTrackContext = 0x80;
inline constexpr uint32_t kHeapTagged = 0x100;

inline constexpr uint8_t kFillNew = 0xCC;
inline constexpr uint8_t kFillReleased = 0xEE;
inline constexpr uint8_t kFillLeadGuard = 0xBB;
inline constexpr uint8_t kFillTrailGuard = 0xDD;

// The 44 bytes before every inner block address.
struct HeapBlockHeader {
  // Being first, the tree node has the same address as the header, 44 bytes below the inner block.
  BlockTreeNode node;           // +0
  uint8_t reserved16[8];        // +16
  be<uint32_t> owner;           // +24
  be<uint32_t> raw;             // +28, the system allocation; the tree's key
  // With guards on, this counts them: 100 user bytes with 16-byte guards are 132 here.
  be<uint32_t> size;            // +32, inner size
  be<uint32_t> track;           // +36
  be<uint16_t> alignment;       // +40
  uint8_t reserved42[2];        // +42
};
static_assert(sizeof(HeapBlockHeader) == 44);
inline constexpr uint32_t kHeapHeaderSize = 44;

struct HeapRecord {
  // At offset 0, so the record's address serves as its list node.
  ListNode link;                   // +0
  be<uint32_t> magic;              // +8
  be<uint32_t> flags;              // +12
  be<uint32_t> table;              // +16
  // Gets heap, block and size after a successful allocation, and its return value replaces the
  // block given to the caller.
  be<uint32_t> alloc_hook;         // +20
  // Gets heap and size after a failure; what it returns becomes the result, so it can supply a
  // block of its own.
  be<uint32_t> alloc_fail_hook;    // +24
  be<uint32_t> resize_hook;        // +28
  be<uint32_t> resize_fail_hook;   // +32
  // Gets heap and user address once the statistics are updated; its result is ignored.
  be<uint32_t> release_hook;       // +36
  be<uint32_t> budget;             // +40, start of the statistics block
  // Guard bytes only, two guards for each live guarded block.
  be<uint32_t> overhead;           // +44
  // User bytes without guards. Allocation, resizing and release accounting move equal amounts
  // between overhead, in_use and remaining, so those routines keep the sum of the three constant.
  be<uint32_t> in_use;             // +48
  be<uint32_t> remaining;          // +52
  be<uint32_t> unused56;           // +56
  be<uint32_t> block_count;        // +60
  be<uint32_t> peak_block_count;   // +64
  // Folded with min on allocation and resize and not raised again on release, so it has to start
  // high to be of use.
  be<uint32_t> smallest_size;      // +68
  be<uint32_t> largest_size;       // +72
  // Source of the tracking records, or 0 for none. A chain of tracking heaps must not lead back to
  // this one, or HeapAllocateBody would call itself until an allocation failed.
  be<uint32_t> tracking_heap;      // +76
  // This and highest_block hold user addresses. The range only widens in allocation and resizing,
  // and release accounting leaves it alone.
  be<uint32_t> lowest_block;       // +80
  be<uint32_t> highest_block;      // +84
  be<uint32_t> reserved88;         // +88
  be<uint32_t> stamp;              // +92
  // Raised before the raw allocation and lowered again if that fails, so it numbers the successful
  // ones.
  be<uint32_t> serial;             // +96
  be<uint32_t> reserved100;        // +100
  be<uint32_t> release_count;      // +104
  be<uint32_t> reserved108;        // +108
  be<uint32_t> reserved112;        // +112
  uint8_t system_alignment_log2;   // +116
  uint8_t alignment_log2;          // +117
  uint8_t reserved118[2];          // +118
  // Bytes on one side of a block. It must stay fixed while guarded blocks exist, because their
  // inner addresses are worked out from it.
  be<uint32_t> guard_size;         // +120
  HeapBlockHeader root;            // +124
  be<uint32_t> system_heap;        // +168
};
static_assert(sizeof(HeapRecord) == 172);
static_assert(offsetof(HeapRecord, budget) == 40 && offsetof(HeapRecord, tracking_heap) == 76);
static_assert(offsetof(HeapRecord, alignment_log2) == 117 && offsetof(HeapRecord, root) == 124);
inline constexpr uint32_t kHeapRecordRoot = 124;
inline constexpr uint32_t kHeapStatsOffset = 40;
// Nine words, from budget at +40 up to tracking_heap at +76.
inline constexpr uint32_t kHeapStatsSize = 36;

// Word offsets of the heap interface table.
enum HeapTableWord : uint32_t {
  kTableRawAllocate = 0,
  kTableRawContains = 4,
  // May be 0, in which case HeapResize returns 0 without trying.
  kTableRawResize = 8,
  kTableRawFree = 12,
  kTableRawSize = 16,
  // With 0 here no tracking record is made, even if the heap has a tracking heap.
  kTableAttachRecord = 20,
  kTableGetRecord = 24,
  kTableSetAlignment = 32,
  kTableReturnZero = 36,
  kTableValidate = 40,
  kTableWalk = 44,
};
// Fourteen words; those at 28, 48 and 52 have no name in the enum.
inline constexpr uint32_t kHeapTableSize = 56;

struct HeapTrackRecord {
  ListNode link;              // +0, tag list
  // Tells HeapRelease whether to unlink. An unlisted record has a prev of 0, which ListUnlink
  // would write through.
  uint8_t in_tag_list;        // +8
  uint8_t unwritten9[3];      // +9
  be<uint32_t> tag;           // +12
  uint8_t context_bytes[4];   // +16
  be<uint32_t> stamp;         // +20
  be<uint32_t> serial;        // +24
  be<uint32_t> source;        // +28
  be<uint32_t> line;          // +32
  // Points into this same record, just past the context copy, so it lives as long as the record
  // does.
  be<uint32_t> label;         // +36
  be<uint32_t> context;       // +40
  // Set after the record is attached, and before the guard size is added to the address.
  be<uint32_t> block;         // +44, inner address
  be<uint32_t> size;          // +48
  // +52: context copy, then the label
};
static_assert(sizeof(HeapTrackRecord) == 52);
// A 12-byte context copy and a 5-character label make a record of 53 + 12 + 5 = 70 bytes.
inline constexpr uint32_t kTrackRecordFixed = 53;  // fixed part plus the label's NUL

struct HeapBlockInfo {
  uint8_t context_bytes[4];   // +0
  be<uint32_t> serial;        // +4
  be<uint32_t> source;        // +8
  be<uint32_t> line;          // +12
  be<uint32_t> label;         // +16
  be<uint32_t> context;       // +20
  be<uint32_t> tag;           // +24
  be<uint32_t> block;         // +28
  be<uint32_t> size;          // +32
  uint8_t reserved36[12];     // +36
  be<uint32_t> context_words[64];  // +48
  // Room for 256 characters and a NUL.
  char label_copy[257];       // +304
};
static_assert(offsetof(HeapBlockInfo, label_copy) == 304);

}  // namespace tb

// Creation, destruction and settings.
TB_DECLARE_GUEST_SIGNED(HeapCreate, 0x8239CB20, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(HeapDestroy, 0x8239C818, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(HeapSetAlignment, 0x8239C430, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SetLastUsedHeap, 0x8239C408, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CopyHeapStats, 0x8239C418, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(HeapRecordInit, 0x8239C6C8, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(HeapUnlink, 0x8239C4C0, void(uint32_t))
// Owner search.
TB_DECLARE_GUEST_SIGNED(FreeToOwningHeap, 0x8239C3B8, void(uint32_t))
TB_DECLARE_GUEST(HeapOwnsBlock, 0x8239CEF0)
TB_DECLARE_GUEST(HeapOwnsBlockCallback, 0x8239C398)
// The block routines of the interface table.
TB_DECLARE_GUEST_SIGNED(RawBlockAllocate, 0x8239C8C0, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(RawBlockContains, 0x8239D908)
TB_DECLARE_GUEST_SIGNED(RawBlockResizeInPlace, 0x8239C9A0, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(RawBlockFree, 0x8239CA08, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(RawBlockSize, 0x8239D950)
TB_DECLARE_GUEST_SIGNED(RawBlockAttachRecord, 0x8239D9E8, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(RawBlockGetRecord, 0x8239D9F0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(RawBlockValidate, 0x8239CA78)
TB_DECLARE_GUEST(HeapWalkBlocks, 0x8239D958)
// The shared routine that answers 0 (table word +36, the trace hooks'
// failure hooks, the resource system's empty hook).
TB_DECLARE_GUEST_SIGNED(SharedReturnZero, 0x82345D68, uint32_t())
// Block tree ordering.
TB_DECLARE_GUEST_SIGNED(BlockOrderInsert, 0x8239C868, int32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST(BlockOrderFind, 0x8239C890)
TB_DECLARE_GUEST(BlockMatchAddress, 0x8239D8D8)
// Allocation, resizing and release.
TB_DECLARE_GUEST_SIGNED(HeapAllocate, 0x8239CC38, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(HeapAllocateBody, 0x8239D288, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(HeapResize, 0x8239CC50, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(HeapRelease, 0x8239CE38, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(HeapReleaseAccounting, 0x8239D6D8, void(uint32_t, uint32_t, uint32_t))
// Debugging aids.
TB_DECLARE_GUEST_SIGNED(CheckFillPattern, 0x8239CF38, uint32_t(uint32_t, uint32_t, uint8_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(CheckBlockGuards, 0x8239D198)
TB_DECLARE_GUEST_SIGNED(HeapWalkReport, 0x8239D038, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(HeapReportBlock, 0x8239C588)
TB_DECLARE_GUEST(HeapReportRelease, 0x8239C688)
TB_DECLARE_GUEST_SIGNED(HeapHookPassResult, 0x8239C4B8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(HeapDebugPrint, 0x8239C518)
TB_DECLARE_GUEST_SIGNED(HeapCopyLabel, 0x8239D838, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(HeapCopyContextStack, 0x8239D870, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(HeapCurrentTag, 0x8239D890, uint32_t())
TB_DECLARE_GUEST_SIGNED(HeapTagList, 0x8239D8A0, uint32_t(int32_t))
TB_DECLARE_GUEST(HeapContextBytes, 0x8239D7E8)
TB_DECLARE_GUEST_SIGNED(HeapPendingSource, 0x8239D818, void(uint32_t, uint32_t))
