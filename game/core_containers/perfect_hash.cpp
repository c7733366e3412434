// The two-level hash table: one multiply picks the bucket, a second the
// slot; a key is either in that slot or absent.
#include "core_containers/containers.h"

TB_GUEST_FUNCTION(PerfectHashLookup) {
  const auto& table = tb::View<tb::HashTable>(base, ctx.r3.u32);
  uint32_t key = ctx.r4.u32;
  uint32_t out = ctx.r5.u32;
  ctx.r3.u64 = 1;
  uint32_t bucket_count = table.bucket_count;
  if (bucket_count == 0) return;
  uint32_t h = table.multiplier * key;
  const auto& bucket = tb::View<tb::HashBucket>(base, table.buckets + 16 * (h % bucket_count));
  uint32_t slot_count = bucket.slot_count;
  if (slot_count == 0) return;
  uint32_t i = (bucket.multiplier * h) % slot_count;
  uint32_t slots = bucket.slots;
  if (slots == 0) return;
  const auto& slot = tb::View<tb::HashSlot>(base, slots + 8 * i);
  if (slot.key != key) return;
  tb::Store32(base, out, slot.value);
  ctx.r3.u64 = 0;
}
