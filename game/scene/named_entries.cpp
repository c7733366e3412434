// Tables of 12-byte entries with two names each, found by name through a
// hash-sorted index when the table has one, else by a scan; and the keyed
// texture list of the per-draw texture callback.
#include "consolelib/crt.h"
#include "core_containers/containers.h"
#include "scene/scene.h"

using namespace tb;
using namespace tb::scene;

namespace {

// A table of named entries, with an index by each name's hash.
struct NamedTable {
  be<uint32_t> count;
  be<uint32_t> entries;  // +4, NamedEntries
  be<uint32_t> index[2];  // +8: by the second name, by the first
};
struct NamedEntry {
  be<uint32_t> first_name, second_name;
  be<uint32_t> word8;
};
// An index entry, and the key a search builds.
struct HashKey {
  be<uint32_t> hash, second;
  be<uint32_t> entry;  // +8, index entries only
};
static_assert(sizeof(NamedTable) == 16 && sizeof(NamedEntry) == 12 && sizeof(HashKey) == 12);
constexpr uint32_t kEntrySize = sizeof(NamedEntry);

// The selected name pointer of an entry (sel 0 the second, 1 the first).
uint32_t selected_name(const uint8_t* base, uint32_t entry, uint32_t sel) {
  const auto& e = View<NamedEntry>(base, entry);
  return sel == 0 ? e.second_name : e.first_name;
}

bool same_string(const uint8_t* base, uint32_t a, uint32_t b) {
  for (uint32_t i = 0;; ++i) {
    const uint8_t ca = Load8(base, a + i);
    if (ca != Load8(base, b + i)) return false;
    if (ca == 0) return true;
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CompareKeyPairs, uint32_t a_address, uint32_t b_address) {
  const auto& a = View<HashKey>(base, a_address);
  const auto& b = View<HashKey>(base, b_address);
  uint64_t diff = uint64_t(a.hash) - uint64_t(b.hash);
  if (static_cast<uint32_t>(diff) == 0) diff = uint64_t(a.second) - uint64_t(b.second);
  return diff;
}

TB_GUEST_SIGNED_FUNCTION(ScanNamedEntries, uint32_t table, uint32_t name, uint32_t n, uint32_t sel, uint32_t out,
                         uint32_t compare) {
  if (out != 0) Store32(base, out, 0);
  if (table == 0 || name == 0 || compare == 0) {
    return 0;
  }
  const auto& t = View<NamedTable>(base, table);
  uint32_t matches = 0;
  for (uint32_t e = t.entries; e < t.entries + kEntrySize * t.count; e += kEntrySize) {
    if (sel > 1) continue;
    const uint32_t entry_name = selected_name(base, e, sel);
    if (entry_name == 0) continue;
    if (CallGuestAddress(ctx, base, compare, {entry_name, name}) != 0) continue;
    if (matches++ == n) {
      if (out != 0) Store32(base, out, e);
      return 1;
    }
  }
  return 0;
}

TB_GUEST_FUNCTION(FindNamedEntry) {
  const uint32_t table = ctx.r3.u32, name = ctx.r4.u32, n = ctx.r5.u32, sel = ctx.r6.u32;
  const uint32_t out = ctx.r7.u32;
  const auto fail = [&] {
    if (out != 0) Store32(base, out, 0);
    ctx.r3.u64 = 0;
  };
  if (table == 0 || name == 0 || out == 0 || sel > 1) return fail();
  const uint32_t index = View<NamedTable>(base, table).index[sel == 0 ? 0 : 1];
  if (index == 0) {
    ctx.r3.u64 = slots::ScanNamedEntries.Call(ctx, base, table, name, n, sel, out, slots::CrtStrcmp.guest_address());
    return;
  }
  const uint32_t count = Load32(base, table);
  GuestFrame frame(ctx, 16);
  const uint32_t key = frame.locals();
  auto& k = View<HashKey>(base, key);
  k.hash = slots::HashStringElf.Call(ctx, base, name);
  k.second = 0;
  // The library's binary search: any entry equal to the key, which is the
  // first of its hash since the key's second word is 0.
  uint32_t found = 0;
  for (uint32_t lo = 0, hi = count; lo < hi;) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const auto order = static_cast<int32_t>(
        static_cast<uint32_t>(slots::CompareKeyPairs.Call(ctx, base, key, index + kEntrySize * mid)));
    if (order == 0) {
      found = index + kEntrySize * mid;
      break;
    }
    if (order < 0) hi = mid; else lo = mid + 1;
  }
  if (found == 0) return fail();
  const uint32_t hash = Load32(base, key);
  uint32_t matches = 0;
  for (uint32_t at = found; at < index + kEntrySize * count && Load32(base, at) == hash; at += kEntrySize) {
    const uint32_t entry = View<HashKey>(base, at).entry;
    const uint32_t entry_name = selected_name(base, entry, sel);
    if (entry_name == 0 || !same_string(base, entry_name, name)) continue;
    if (matches++ == n) {
      Store32(base, out, entry);
      ctx.r3.u64 = 1;
      return;
    }
  }
  fail();
}

TB_GUEST_SIGNED_FUNCTION(FindNamedEntryFirst, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  return CallGuest(ctx, base, slots::FindNamedEntry, {arg1, arg2, arg3, 1, arg4});
}

TB_GUEST_SIGNED_FUNCTION(NamedEntryAt, uint32_t table, uint32_t arg2, uint32_t out) {
  const auto i = static_cast<int32_t>(arg2);
  if (table != 0 && out != 0 && i >= 0 && static_cast<uint32_t>(i) < Load32(base, table)) {
    Store32(base, out, View<NamedTable>(base, table).entries + kEntrySize * static_cast<uint32_t>(i));
    return 1;
  }
  if (out != 0) Store32(base, out, 0);
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(LoadWord, uint32_t from, uint32_t out) { Store32(base, out, Load32(base, from)); }

TB_GUEST_SIGNED_FUNCTION(LoadWordAt8, uint32_t record, uint32_t out) { Store32(base, out, Load32(base, record + 8)); }

TB_GUEST_FUNCTION(KeyMatchesAt8) {
  ctx.r3.u64 = Load32(base, ctx.r3.u32 + 8) == Load32(base, ctx.r4.u32) ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(FindKeyedTexture, uint32_t key, uint32_t out) {
  GuestFrame frame(ctx, 16);
  const uint32_t key_word = frame.locals(), result = key_word + 4;
  Store32(base, key_word, key);
  Store32(base, result, 0);
  slots::LinkedListFind.Call(ctx, base, kKeyedTextureList, slots::KeyMatchesAt8.guest_address(), key_word, result);
  const uint32_t record = Load32(base, result);
  if (record == 0) {
    return 0;
  }
  Store32(base, out, Load32(base, record + 300));
  return 1;
}
