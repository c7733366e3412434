// The tables of a patch image: the section map, the block address array,
// the block records, the delta area and the allocator names.
#include <algorithm>

#include "core_resources/loader_internal.h"
#include "record_reads.h"

namespace tb::loader {

// Turns the expanded payload of a patch image into tables, then answers lookups by item number.
// SetupPatchTables has to succeed first, since it writes the table addresses into the image that
// PatchRecord reads. The shift and size queries both resolve an item through PatchRecord and give
// 0 when it has no record.
uint32_t PatchRecord(const uint8_t* base, uint32_t image, uint32_t n) {
  uint32_t header = Load32(base, image + offsetof(PackageHandle, header));
  const auto h = ReadRecord<PatchHeader>(base, header);
  uint32_t count = h.record_count;
  if (n > 2) {
    uint32_t map_length = h.section_count;
    if (n - 3 >= map_length) return 0;
    // Items 0 to 2 index the records directly; later ones go through a map byte, where 0 means no
    // record. Item 5 reads map byte 2, and a value of 4 there selects record 6.
    uint32_t entry = Load8(base, Load32(base, image + kImageSectionMap) + (n - 3));
    if (entry == 0) return 0;
    n = entry + 2;
  }
  if (n >= count) return 0;
  return Load32(base, image + kImageRecords) + kPatchRecordSize * n;
}

uint32_t PatchShift(const uint8_t* base, uint32_t image, uint32_t n) {
  uint32_t record = PatchRecord(base, image, n);
  return record ? ReadRecord<PatchBlockRecord>(base, record).shift.get() : 0;
}

uint64_t PatchItemSize(const uint8_t* base, uint32_t image, uint32_t n) {
  uint32_t record = PatchRecord(base, image, n);
  if (record == 0) return 0;
  const auto r = ReadRecord<PatchBlockRecord>(base, record);
  uint32_t old_size = r.old_size;
  if (r.kind == kPatchKeep) return old_size;
  // The sum is 64 bits wide so it cannot wrap: sizes 0x1000 and 0x1800 with a shift of 0x100 give
  // 0x1900.
  return uint64_t(std::max(old_size, r.new_size.get())) + r.shift.get();
}

}  // namespace tb::loader

// The payload: section map, block address array, records, delta area, then
// the names. Every record's new bytes or stream must lie in the delta area
// and every section must map to a record that exists.
TB_GUEST_SIGNED_FUNCTION(SetupPatchTables, uint32_t image) {
  uint32_t header = Load32(base, image + offsetof(tb::PackageHandle, header));
  uint32_t map_length = Load8(base, header + tb::kPatchSectionCount);
  uint32_t count = Load32(base, header + tb::kPatchRecordCount);
  uint32_t delta_size = Load32(base, header + tb::kPatchDeltaSize);
  uint64_t payload = uint64_t(header) + tb::kPatchHeaderSize;
  uint64_t payload_end = payload + Load32(base, header + tb::kPatchUnpacked);
  bool swap = Load8(base, header + tb::kPatchConsoleOrder) != 1;

  uint64_t map = payload;
  uint64_t array = map + map_length;
  // The address array holds a word for each section plus three for the direct items. With 5
  // sections it starts 5 bytes into the payload and the records at 5 + 32 = 37.
  uint64_t records = array + 4ull * (map_length + 3);
  uint64_t delta = records + uint64_t(tb::kPatchRecordSize) * count;
  uint64_t names = delta + delta_size;
  // Items 0 to 2 skip the map, so three records must exist.
  if (count < 3 || names > payload_end) {
    return 1;
  }
  for (uint32_t i = 0; i < map_length; ++i) {
    uint32_t entry = Load8(base, static_cast<uint32_t>(map + i));
    // With 6 records the highest valid entry is 3, which selects record 5.
    if (entry != 0 && entry + 2 >= count) {
      return 1;
    }
  }
  Store32(base, image + tb::kImageSectionMap, static_cast<uint32_t>(map));
  Store32(base, image + tb::kImageBlockArray, static_cast<uint32_t>(array));
  Store32(base, image + tb::kImageRecords, static_cast<uint32_t>(records));
  Store32(base, image + tb::kImageDelta, static_cast<uint32_t>(delta));
  Store32(base, image + tb::kImageNames, static_cast<uint32_t>(names));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = static_cast<uint32_t>(records) + tb::kPatchRecordSize * i;
    // Swapping and rebasing happen in place, so a second run over the same image would corrupt the
    // records.
    if (swap)
      for (uint32_t field : {tb::kPatchName, tb::kPatchOldSize, tb::kPatchNewSize, tb::kPatchLength,
                             tb::kPatchData, tb::kPatchShift})
        Store32(base, record + field, rex::ByteSwap(Load32(base, record + field)));
    uint8_t kind = Load8(base, record + tb::kPatchKind);
    // The data field is still an offset into the delta area here, so this check has to precede the
    // rebase below.
    uint64_t end = uint64_t(Load32(base, record + tb::kPatchData)) + Load32(base, record + tb::kPatchLength);
    if ((kind == tb::kPatchNewBytes || kind == tb::kPatchDelta) && end > delta_size) {
      return 1;
    }
    // Names are checked where a section takes its allocator from one.
    Store32(base, record + tb::kPatchName, static_cast<uint32_t>(names) + Load32(base, record + tb::kPatchName));
    Store32(base, record + tb::kPatchData, static_cast<uint32_t>(delta) + Load32(base, record + tb::kPatchData));
  }
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(PatchBlockAddress, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  Store32(base, arg3, tb::loader::PatchShift(base, arg1, arg2));
}

TB_GUEST_SIGNED_FUNCTION(PatchBlockSize, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  uint64_t size = tb::loader::PatchItemSize(base, arg1, arg2);
  // A size past 32 bits is stored as 0xFFFFFFFF, not wrapped to a small number.
  Store32(base, arg3, static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu)));
}
