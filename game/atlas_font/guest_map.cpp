// The registry's ordered maps in guest memory: a sorted list of nodes, which
// keeps the node layout (key at +12, value at +16) that the game reads.
#include "atlas_font/atlas_font.h"
#include "rex/guest_support.h"

namespace tb::guest_map {
namespace {

uint32_t allocate(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t line) {
  return CallGuest(ctx, base, slots::AllocTracked, {size, 0, line});
}

void release(PPCContext& ctx, uint8_t* base, uint32_t block) {
  slots::ReleaseThroughHook.Call(ctx, base, block);
}

}  // namespace

uint32_t Create(PPCContext& ctx, uint8_t* base, uint32_t line) {
  const uint32_t map = allocate(ctx, base, kObjectSize, line);
  // An all-zero object is a valid empty map. Without memory the caller gets 0.
  if (map != 0) rex::FillBytes(base, map, 0, kObjectSize);
  return map;
}

uint32_t Find(const uint8_t* base, uint32_t map, uint32_t key) {
  for (uint32_t n = View<MapObject>(base, map).first; n != 0;) {
    const auto& node = View<MapNode>(base, n);
    const uint32_t k = node.key;
    if (k == key) return n;
    // Keys rise along the list as unsigned numbers, so the first larger key proves the wanted one
    // is absent.
    if (k > key) break;
    n = node.next;
  }
  return 0;
}

// Returns the node already holding the key with inserted false, a new node with inserted true, or
// 0 without memory. A new value is zeroed and left for the caller to fill.
uint32_t Insert(PPCContext& ctx, uint8_t* base, uint32_t map, uint32_t key, uint32_t value_size,
                bool* inserted) {
  *inserted = false;
  uint32_t after = 0;  // the last node with a smaller key
  for (uint32_t n = View<MapObject>(base, map).first; n != 0;) {
    const auto& node = View<MapNode>(base, n);
    const uint32_t k = node.key;
    if (k == key) return n;
    if (k > key) break;
    after = n;
    n = node.next;
  }
  const uint32_t node = allocate(ctx, base, kNodeValue + value_size, 0);
  // Nothing has been linked yet, so a failed allocation leaves the map unchanged.
  if (node == 0) return 0;
  rex::FillBytes(base, node, 0, kNodeValue + value_size);
  auto& m = View<MapObject>(base, map);
  auto& fresh = View<MapNode>(base, node);
  fresh.key = key;
  // Zero neighbours stand for the list's ends. Inserting 20 between 10 and 30 makes after the node
  // of 10 and before the node of 30.
  const uint32_t before = after ? View<MapNode>(base, after).next.get() : m.first.get();
  fresh.previous = after;
  fresh.next = before;
  (after ? View<MapNode>(base, after).next : m.first) = node;
  (before ? View<MapNode>(base, before).previous : m.last) = node;
  m.size = m.size + 1;
  *inserted = true;
  return node;
}

// Frees the node with its value, but not a block whose address the value holds; the caller
// releases that beforehand.
uint32_t Erase(PPCContext& ctx, uint8_t* base, uint32_t map, uint32_t key) {
  const uint32_t node = Find(base, map, key);
  if (node == 0) return 0;
  auto& m = View<MapObject>(base, map);
  const auto& gone = View<MapNode>(base, node);
  const uint32_t next = gone.next, previous = gone.previous;
  (previous ? View<MapNode>(base, previous).next : m.first) = next;
  (next ? View<MapNode>(base, next).previous : m.last) = previous;
  m.size = m.size - 1;
  release(ctx, base, node);
  return 1;
}

// Frees the map object itself too, so it suits maps from Create, not one embedded in a larger
// block such as the atlas.
void Destroy(PPCContext& ctx, uint8_t* base, uint32_t map) {
  for (uint32_t n = View<MapObject>(base, map).first; n != 0;) {
    // Read before the release, since the link is part of the freed node.
    const uint32_t next = View<MapNode>(base, n).next;
    release(ctx, base, n);
    n = next;
  }
  release(ctx, base, map);
}

}  // namespace tb::guest_map
