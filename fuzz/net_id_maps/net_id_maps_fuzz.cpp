// Random operations on one id map and one id list, each checked against a
// model after every step: the map against std::map (red-black rules, order,
// the one-entry cache), the list against the removal rule (the first key
// takes the removed one's place) over a deque.
//
// Input: pairs of bytes, an operation and a key; a few operations take a
// second byte so keys with the top bit set and equal keys both turn up.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "game_pools/pools.h"
#include "net_records/id_maps.h"

namespace {

using namespace tb;

constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x68000000, kStackTop = 0x7FF00000;
constexpr uint32_t kMap = 0x5F000000, kList = 0x5F000100, kHandles = 0x5F100000;
constexpr uint32_t kListKeys = 32;

uint32_t g_next = kHeap;
PPCContext g_ctx{};

uint32_t alloc(uint8_t*, uint32_t size) {
  if (g_next + size > kHeapEnd) return 0;
  const uint32_t at = g_next;
  g_next += (size + 15) & ~15u;
  return at;
}

uint32_t call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  return fuzz::CallSlot(g_ctx, b, slot, args, kStackTop);
}

void check(bool ok) {
  if (!ok) std::abort();
}

uint32_t handle(uint8_t* b, uint32_t key, uint32_t n) {
  const uint32_t h = kHandles + 16 * (n % 0x8000);
  Store32(b, h + 4, key);
  return h;
}

void in_order(uint8_t* b, const IdTree& t, uint32_t n, std::vector<std::pair<uint32_t, uint32_t>>& out) {
  if (n == t.nil) return;
  const IdNode& node = View<IdNode>(b, n);
  check(out.size() < 100000);
  in_order(b, t, node.left, out);
  out.emplace_back(node.key, node.value);
  in_order(b, t, node.right, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  uint8_t* b = fuzz::GuestMemoryForRun();
  static bool installed = false;
  if (!installed) {
    rex::SetDouble(slots::GameAlloc, [](PPCContext& c, uint8_t* m) { c.r3.u64 = alloc(m, c.r3.u32); });
    rex::SetDouble(slots::GameFree, [](PPCContext&, uint8_t*) {});
    installed = true;
  }
  g_next = kHeap;
  std::memset(rex::GuestToHost(b, kMap), 0, 0x200);
  call(b, slots::IdMapInit, {kMap});
  call(b, slots::IdListInit, {kList, 0, kListKeys});
  std::map<uint32_t, uint32_t> model;
  std::deque<uint32_t> list;
  for (uint32_t k = 0; k < kListKeys; ++k) list.push_back(k);

  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t op = data[i];
    uint32_t key = data[i + 1];
    if (op & 0x80) key |= 0x80000000u;  // unsigned order
    switch (op & 7) {
      case 0:
      case 1: {
        const uint32_t h = handle(b, key, static_cast<uint32_t>(i));
        const bool fresh = model.find(key) == model.end();
        check(call(b, slots::IdMapInsertObject, {kMap, h}) == (fresh ? 1u : 0u));
        if (fresh) model[key] = h;
        break;
      }
      case 2: {
        const bool present = model.erase(key) != 0;
        check(call(b, slots::IdMapEraseObject, {kMap, handle(b, key, 0x7FFF)}) == (present ? 1u : 0u));
        break;
      }
      case 3: {
        const auto it = model.find(key);
        check(call(b, slots::IdMapFind, {kMap, key}) == (it == model.end() ? 0u : it->second));
        break;
      }
      case 4: {
        const uint32_t k = key % (kListKeys + 4);
        const auto at = std::find(list.begin(), list.end(), k);
        if (at != list.end()) {
          *at = list.front();
          list.pop_front();
        }
        call(b, slots::IdListRemove, {kList, k});
        break;
      }
      case 5: {
        // Keys past the list's range have no node once the list is full.
        const uint32_t k = key % (kListKeys + 4);
        if (std::find(list.begin(), list.end(), k) == list.end() && list.size() < kListKeys) list.push_back(k);
        call(b, slots::IdListAddUnique, {kList, k});
        break;
      }
      default:
        check(call(b, slots::IdListLacks, {kList, key % 40}) ==
              (std::find(list.begin(), list.end(), key % 40) == list.end() ? 1u : 0u));
        break;
    }
    const IdTree& tree = View<IdMap>(b, kMap).tree;
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    in_order(b, tree, tree.root, seen);
    check(seen.size() == model.size());
    check(std::equal(seen.begin(), seen.end(), model.begin(),
                     [](const auto& x, const auto& y) { return x.first == y.first && x.second == y.second; }));
    check(model.empty() ? tree.root == tree.nil : IdTreeBlackHeight(b, kMap + kIdMapTree) != 0);
    const std::vector<uint32_t> keys = IdListKeys(b, kList);
    check(std::equal(keys.begin(), keys.end(), list.begin(), list.end()));
  }
  return 0;
}
