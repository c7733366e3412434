// The registry's ordered maps in guest memory: a sorted list of nodes, which
// keeps the node layout (key at +12, value at +16) that the game reads.
#include "atlas_font/atlas_font.h"
#include "rex/guest_support.h"

namespace tb::guest_map {
namespace {

constexpr uint32_t kFirst = 0, kLast = 4, kNext = 0, kPrevious = 4;

uint32_t allocate(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t line) {
  return CallGuest(ctx, base, slots::AllocTracked, {size, 0, line});
}

void release(PPCContext& ctx, uint8_t* base, uint32_t block) {
  CallGuest(ctx, base, slots::ReleaseThroughHook, {block});
}

}  // namespace

uint32_t Create(PPCContext& ctx, uint8_t* base, uint32_t line) {
  const uint32_t map = allocate(ctx, base, kObjectSize, line);
  if (map != 0) rex::FillBytes(base, map, 0, kObjectSize);
  return map;
}

uint32_t Find(const uint8_t* base, uint32_t map, uint32_t key) {
  for (uint32_t n = Load32(base, map + kFirst); n != 0; n = Load32(base, n + kNext)) {
    const uint32_t k = Load32(base, n + kNodeKey);
    if (k == key) return n;
    if (k > key) break;
  }
  return 0;
}

uint32_t Insert(PPCContext& ctx, uint8_t* base, uint32_t map, uint32_t key, uint32_t value_size,
                bool* inserted) {
  *inserted = false;
  uint32_t after = 0;  // the last node with a smaller key
  for (uint32_t n = Load32(base, map + kFirst); n != 0; n = Load32(base, n + kNext)) {
    const uint32_t k = Load32(base, n + kNodeKey);
    if (k == key) return n;
    if (k > key) break;
    after = n;
  }
  const uint32_t node = allocate(ctx, base, kNodeValue + value_size, 0);
  if (node == 0) return 0;
  rex::FillBytes(base, node, 0, kNodeValue + value_size);
  Store32(base, node + kNodeKey, key);
  const uint32_t before = after ? Load32(base, after + kNext) : Load32(base, map + kFirst);
  Store32(base, node + kPrevious, after);
  Store32(base, node + kNext, before);
  Store32(base, after ? after + kNext : map + kFirst, node);
  Store32(base, before ? before + kPrevious : map + kLast, node);
  Store32(base, map + kSize, Load32(base, map + kSize) + 1);
  *inserted = true;
  return node;
}

uint32_t Erase(PPCContext& ctx, uint8_t* base, uint32_t map, uint32_t key) {
  const uint32_t node = Find(base, map, key);
  if (node == 0) return 0;
  const uint32_t next = Load32(base, node + kNext), previous = Load32(base, node + kPrevious);
  Store32(base, previous ? previous + kNext : map + kFirst, next);
  Store32(base, next ? next + kPrevious : map + kLast, previous);
  Store32(base, map + kSize, Load32(base, map + kSize) - 1);
  release(ctx, base, node);
  return 1;
}

void Destroy(PPCContext& ctx, uint8_t* base, uint32_t map) {
  for (uint32_t n = Load32(base, map + kFirst); n != 0;) {
    const uint32_t next = Load32(base, n + kNext);
    release(ctx, base, n);
    n = next;
  }
  release(ctx, base, map);
}

}  // namespace tb::guest_map
