// The two-level hash table: one multiply picks the bucket, a second the
// slot; a key is either in that slot or absent. The tables come with the
// data that holds them (a font's map), at any address: read as copies.
#include "core_containers/containers.h"
#include "record_reads.h"

TB_GUEST_SIGNED_FUNCTION(PerfectHashLookup, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const auto table = tb::ReadRecord<tb::HashTable>(base, arg1);
  uint32_t key = arg2;
  uint32_t out = arg3;
  uint32_t result = 1;
  uint32_t bucket_count = table.bucket_count;
  if (bucket_count == 0) return result;
  uint32_t h = table.multiplier * key;
  const auto bucket = tb::ReadRecord<tb::HashBucket>(base, table.buckets + 16 * (h % bucket_count));
  uint32_t slot_count = bucket.slot_count;
  if (slot_count == 0) return result;
  uint32_t i = (bucket.multiplier * h) % slot_count;
  uint32_t slots = bucket.slots;
  if (slots == 0) return result;
  const auto slot = tb::ReadRecord<tb::HashSlot>(base, slots + 8 * i);
  if (slot.key != key) return result;
  tb::Store32(base, out, slot.value);
  return 0;
}
