// Input: 88 bytes of a progress block (slot +792..+879), 4 bytes of the first
// option word (+664), 2 volume bytes, then operations of four bytes each: an
// operation byte and three argument bytes (signed, so numbers outside the
// ranges come through). Every reader must answer within its range and every
// writer must keep to the slot's block. Operation bytes from 0xE0 build the
// current player's item list and item-text records and ask the item queries:
// positions answer within the numbered list and the cycling always ends.
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "front_end_setup/front_end_setup.h"
#include "players/profile_progress.h"
#include "core_view/view.h"
#include "game_items/hands.h"
#include "game_items/items.h"
#include "game_menus/game_menus.h"
#include "players/modifier_records.h"
#include "stage_objects/item_list_pages.h"
#include "stage_objects/player_items.h"
#include "players/item_lists.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "players/local_players.h"
#include "players/item_tables.h"
#include "players/player_options.h"
#include "player_support/player_support.h"
#include "rex/function_table.h"
#include "stage_objects/setup_records.h"

namespace {

using namespace tb;

// Runs a byte-coded series of operations against one profile slot and one current player, both
// laid out in guest memory. The first input builds the function table and the replacement
// functions; each input then clears the slot, player, list, text and object regions and loads the
// slot from its head. Profile operations are checked as they run, while item operations grow a
// list and a set of text records that later queries in the same input walk. Once the operations
// end, the slot is scanned for bytes changed outside the permitted ranges.
constexpr uint32_t kSlot = 0x3D000000, kSlotBytes = 0x2000;
constexpr uint32_t kStackTop = 0x7FF00000;
// The current player's record, its item storage, item-text records and the
// picked-up objects (position record, then its object record) of the item ops.
constexpr uint32_t kPlayer = 0x3D100000, kPlayerBytes = 0x2200;
constexpr uint32_t kList = 0x3D110000, kListMax = 48;
constexpr uint32_t kTexts = 0x3D120000, kTextsMax = 32, kTextSize = 0x40;
constexpr uint32_t kObjects = 0x3D130000, kObjectCount = 8, kObjectSize = 0x100;
// Lies above the other data regions here, so a result of at least this value can't be zero or a
// pointer into the list, text or object storage.
constexpr uint32_t kTextMark = 0x3E000000;  // TextById answers this + id

void answer_slot(rex::PPCContext& c, uint8_t*) { c.r3.u64 = kSlot; }
void answer_zero(rex::PPCContext& c, uint8_t*) { c.r3.u64 = 0; }
// The volume functions take the slot address in r3 and use the bytes at +660 and +661, the same
// two that the input head fills.
void volume_a(rex::PPCContext& c, uint8_t* b) { c.r3.u64 = Load8(b, c.r3.u32 + 660); }
void volume_b(rex::PPCContext& c, uint8_t* b) { c.r3.u64 = Load8(b, c.r3.u32 + 661); }
void set_volume_a(rex::PPCContext& c, uint8_t* b) { Store8(b, c.r3.u32 + 660, static_cast<uint8_t>(c.r4.u32)); }
void set_volume_b(rex::PPCContext& c, uint8_t* b) { Store8(b, c.r3.u32 + 661, static_cast<uint8_t>(c.r4.u32)); }

// Kept for the whole run. The table belongs here because its raw data pointer is handed to the
// runtime, so a vector local to install would leave that pointer dangling.
struct State {
  uint8_t* base = nullptr;
  rex::PPCContext ctx{};
  std::vector<rex::GuestFunctionPair> table;
};
State* g = nullptr;

// The local players' slot routines that the progress code reaches by address.
void install() {
  const rex::GuestFunctionPair extra[] = {
      {0x821838B0, reinterpret_cast<uint64_t>(&answer_slot)},   // FindPlayerSlot
      {0x82183908, reinterpret_cast<uint64_t>(&answer_slot)},   // PlayerSlotByPlayer
      {0x82183FC8, reinterpret_cast<uint64_t>(&answer_zero)},   // MarkPlayerSettingsChanged
      {0x82185AB0, reinterpret_cast<uint64_t>(&answer_zero)},   // SavePlayerSettingsIfChanged
      {0x82183D48, reinterpret_cast<uint64_t>(&volume_a)},      {0x82183D40, reinterpret_cast<uint64_t>(&volume_b)},
      {0x82184E48, reinterpret_cast<uint64_t>(&set_volume_a)},  {0x82184E18, reinterpret_cast<uint64_t>(&set_volume_b)},
  };
  // Needs g->base to be set already, because the indirect table is written into guest memory.
  g->table = rex::BuildFunctionTable(extra);
  rex::SetFunctionTable(g->table.data());
  rex::FillIndirectTable(g->base, g->table.data());
  rex::SetDouble(slots::PrimaryPlayerSlot, answer_slot);
  rex::SetDouble(slots::IsModifierActiveForCurrentPlayer, answer_zero);
  // Bits from 32 up answer 0, since shifting a 32-bit value that far is undefined in C++. The
  // setter below ignores the same bits.
  rex::SetDouble(slots::TestPlayerOptionBit, [](rex::PPCContext& c, uint8_t* b) {
    c.r3.u64 = c.r4.u32 < 32 ? (Load32(b, c.r3.u32 + 664) >> c.r4.u32) & 1 : 0;
  });
  // Keeping 24 bits of the id stops the sum from wrapping below the mark: id -1 gives 0x3EFFFFFF.
  rex::SetDouble(slots::TextById, [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = kTextMark + (c.r3.u32 & 0xFFFFFF); });
  // With the next function this makes the low two bits of an item code choose its traits: 1 has
  // ammo, 2 has the flag, 3 has both and 4 has neither.
  rex::SetDouble(slots::ItemAmmoAvailable, [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 & 1; });
  rex::SetDouble(slots::ItemHasFlag, [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = (c.r3.u32 & 2) != 0; });
  rex::SetDouble(slots::CountPlayers, [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  rex::SetDouble(slots::PlayerHandWord, [](rex::PPCContext& c, uint8_t*) { c.r3.u64 = 34; });
  rex::SetDouble(slots::SetPlayerOptionBit, [](rex::PPCContext& c, uint8_t* b) {
    if (c.r4.u32 >= 32) return;
    const uint32_t w = Load32(b, c.r3.u32 + 664), bit = 1u << c.r4.u32;
    Store32(b, c.r3.u32 + 664, c.r5.u32 ? w | bit : w & ~bit);
  });
}

// Puts the stack pointer back before each call, so no call depends on where the previous one left
// it. The result is unsigned; callers that expect negative answers cast it.
uint32_t call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  g->ctx.r1.u64 = kStackTop - 0x100;
  return CallGuest(g->ctx, g->base, slot, args);
}

// Sign-extends the byte: 0x7F stays 127, while 0xFF becomes 0xFFFFFFFF, which guest code reads as
// -1.
uint32_t arg(const uint8_t* p) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p))); }

// The unsigned remainder keeps every argument inside the eight objects: -1 is 0xFFFFFFFF, which
// picks object 7 at 0x3D130700.
uint32_t object_at(uint32_t i) { return kObjects + kObjectSize * (i % kObjectCount); }
uint32_t owner_of(uint32_t i) { return object_at(i) + 0x80; }

// Counts of the list and text places used by this input. They start at zero together with the
// cleared regions and only grow, so no place is reused within an input.
struct Items {
  uint32_t entries = 0, texts = 0;
};

// Appends an entry and closes the ring again.
void add_entry(uint8_t* base, Items& items, uint32_t a, uint32_t b, uint32_t c) {
  if (items.entries == kListMax) return;
  static const int32_t kKinds[] = {1, 2, 3, -1};
  const uint32_t e = kList + 20 * items.entries++;
  // Only the low two bits choose, so a = -1 picks index 3, the kind -1.
  const int32_t kind = kKinds[a & 3];
  Store32(base, e, static_cast<uint32_t>(kind));
  // Kind 2 needs a real object address in this word; the other kinds take the raw argument.
  Store32(base, e + 4, kind == 2 ? object_at(b) : b);
  Store32(base, e + 8, c);
  // Relinks everything, with next at +12 and previous at +16. With three entries, entry 0 points
  // on to 1 and back to 2; a single entry points to itself both ways.
  for (uint32_t i = 0; i < items.entries; ++i) {
    Store32(base, kList + 20 * i + 12, kList + 20 * ((i + 1) % items.entries));
    Store32(base, kList + 20 * i + 16, kList + 20 * ((i + items.entries - 1) % items.entries));
  }
  Store32(base, kPlayer + 4744, kList);
}

// Fills an unused record completely before handing its address to the guest. A call beyond 32
// records does nothing.
void push_text(uint8_t* base, Items& items, uint32_t a, uint32_t b, uint32_t c) {
  if (items.texts == kTextsMax) return;
  const uint32_t r = kTexts + kTextSize * items.texts++;
  Store32(base, r + 4, a & 1);
  Store32(base, r + 8, b);
  // Bits 0 to 4 of c select which of the five words are filled: c = 5 puts 5 at +12 and +20 and
  // leaves the others zero.
  for (uint32_t w = 12; w <= 28; w += 4) Store32(base, r + w, (c >> (w / 4 - 3)) & 1 ? c & 0xFF : 0);
  // Uses the same owner addresses that the lookup by key in item_op asks for, so such lookups can
  // match.
  Store32(base, r + 36, (a & 2) ? owner_of(c) : 0);
  call(slots::PushPlayerEntry, {r});
}

// The low three bits choose the operation, so 0xE0 and 0xE8 both add an entry. The arguments stay
// sign-extended, and q is the signed view of a for the range checks.
void item_op(uint8_t* base, Items& items, uint8_t op, uint32_t a, uint32_t b, uint32_t c) {
  const int32_t q = static_cast<int32_t>(a);
  switch (op & 7) {
    case 0: add_entry(base, items, a, b, c); break;
    case 1: push_text(base, items, a, b, c); break;
    case 2: Store32(base, kPlayer + 4756, a & 1); Store32(base, kVariantMode, b & 1); break;
    case 3: {
      const uint32_t o = object_at(a), owner = owner_of(a);
      Store8(base, o, static_cast<uint8_t>(b & 7));
      // Until this operation has run for an object, its pointer here is zero, so a kind 2 entry
      // may be queried before its object has an owner.
      Store32(base, o + 8, owner);
      Store32(base, owner + 12, (c & 1) ? 0x40000 : 0);
      Store32(base, owner + 100, (c & 2) ? 0x400 : 0);
      Store8(base, owner + 128, static_cast<uint8_t>(c));
      break;
    }
    case 4: {
      const int32_t n = static_cast<int32_t>(call(slots::CountInventoryEntries, {}));
      // The count may exceed the ring's own entries by up to 32; a negative count is a failure.
      if (n < 0 || n > 32 + static_cast<int32_t>(items.entries)) __builtin_trap();
      const uint32_t e = call(slots::ItemListEntryAt, {a});
      // Zero is accepted for any position. A nonzero answer needs a position from 0 to n - 1 and
      // must point into the used entries: with three entries, below kList + 60.
      if (e != 0 && (e < kList || e >= kList + 20 * items.entries || q < 0 || q >= n)) __builtin_trap();
      const uint32_t code = call(slots::ItemCodeAtListIndex, {a});
      if ((q < 0 || q >= n) && code != 0) __builtin_trap();
      // These must yield a text address even for a position outside the list, so the range of a is
      // not tested first.
      for (const auto* s : {&slots::InventoryEntryText, &slots::ItemListTextAt16, &slots::InventoryNameTextAt})
        if (call(*s, {a}) < kTextMark) __builtin_trap();
      // The float results are not compared with anything; the calls exercise the reads for
      // in-range and out-of-range positions.
      for (const auto* s : std::initializer_list<const rex::GuestFunctionSlot*>{&slots::ItemListFloatConst,
                                                                                &slots::InventoryItemFloatAt44,
                                                                                &slots::ItemListFloatAt48,
                            &slots::ItemListFloatAt52, &slots::ItemListFloatAt20, &slots::InventoryItemFloatAt24,
                            &slots::ItemListFloatAt28, &slots::InventoryItemFloatAt32, &slots::ItemListFloatAt36})
        call(*s, {a});
      break;
    }
    case 5: {
      const int32_t n = static_cast<int32_t>(call(slots::CountInventoryEntries, {}));
      const int32_t p = static_cast<int32_t>(call(slots::InventoryPositionOfKey, {a}));
      // -1 means no match, and it is the only answer accepted when the list is empty.
      if (p < -1 || p >= n) __builtin_trap();
      call(slots::PlayerEntryTextByKey, {owner_of(b)});
      call(slots::LookupEntryText, {c});
      break;
    }
    case 6: {
      // The two code words sit just past the player record, in the 8 extra bytes that the entry
      // point clears along with it. The scan gets their addresses, and a scan that never ended
      // would show as a fuzzer timeout.
      const uint32_t codes = kPlayer + kPlayerBytes;
      Store32(base, codes, a);
      Store32(base, codes + 4, b);
      call(slots::ScanPlayerItemList, {codes, codes + 4, c & 1, (c >> 1) & 1});
      break;
    }
    default: {
      // Syncs before reading, because earlier operations may have changed the list. Selection 0 is
      // valid even for an empty list; with one entry, selection 1 fails.
      call(slots::SyncItemListSelection, {});
      const int32_t n = static_cast<int32_t>(call(slots::CountInventoryEntries, {}));
      const int32_t s = static_cast<int32_t>(call(slots::GetItemListSelection, {}));
      if (s < 0 || (s > 0 && s >= n)) __builtin_trap();
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 88 + 4 + 2;
  if (size < kHead) return 0;
  if (!g) {
    g = new State;
    g->base = fuzz::GuestMemoryForRun();
    install();
  }
  uint8_t* base = g->base;
  // The zero fill is what makes the closing scan work: a nonzero byte outside the permitted ranges
  // must have been written during this input.
  std::memset(base + kSlot, 0, kSlotBytes);
  std::memcpy(base + kSlot + 792, data, 88);
  std::memcpy(base + kSlot + 664, data + 88, 4);
  std::memcpy(base + kSlot + 660, data + 92, 2);
  std::memset(base + kPlayer, 0, kPlayerBytes + 8);
  std::memset(base + kList, 0, 20 * kListMax);
  std::memset(base + kTexts, 0, kTextSize * kTextsMax);
  std::memset(base + kObjects, 0, kObjectSize * kObjectCount);
  Store32(base, kCurrentPlayerWord, kPlayer);
  // This word lies outside the regions cleared above and item operations change it, so without the
  // reset one input would affect the next.
  Store32(base, kVariantMode, 0);
  Items items;
  for (size_t at = kHead; at + 4 <= size; at += 4) {
    const uint32_t a = arg(data + at + 1), b = arg(data + at + 2), c = arg(data + at + 3);
    if (data[at] >= 0xE0) {
      item_op(base, items, data[at], a, b, c);
      continue;
    }
    // Bytes below 0xE0 are reduced to twelve operations, so 0xDF, which is 223, runs case 7.
    switch (data[at] % 12) {
      case 0: if (call(slots::StageRecordFor, {kSlot, a, b}) > 1023) __builtin_trap(); break;
      // The factor spreads one signed byte over -4736 to 4699, reaching values that a single byte
      // can't hold.
      case 1: call(slots::StoreStageTime, {kSlot, a, b, c * 37}); break;
      case 2: call(slots::RecordStageCompletion, {kSlot, a, b, c * 11}); break;
      // The accepted states are 0, 1 and 3.
      case 3: { const uint32_t s = call(slots::StageCompletionState, {kSlot, a, b}); if (s == 2 || s > 3) __builtin_trap(); break; }
      case 4: call(slots::UnlockModifier, {kSlot, a}); break;
      case 5: if (call(slots::IsModifierAvailable, {kSlot, a}) > 1) __builtin_trap(); break;
      // Reads the layout back after storing an argument that may be out of range; the answer must
      // still be 0 to 7.
      case 6: call(slots::SetSlotControlLayout, {kSlot, a}); if (call(slots::SlotControlLayout, {kSlot}) > 7) __builtin_trap(); break;
      case 7: call(slots::ProfileCompletionScore, {kSlot}); break;
      case 8: call(slots::SetPlayerOptionBit8, {0, a}); break;
      case 9: if (call(slots::GetPlayerOptionByIndex, {0, a}) > 2) __builtin_trap(); break;
      case 10: call(slots::SetPrimaryOption11, {a}); call(slots::SetPrimaryOption13, {b}); break;
      // 65280 is 255 x 256, a full volume byte moved up eight bits. The setter goes to one volume
      // and the check reads the other.
      default: call(slots::SetPrimaryVolumeA, {a << 8}); if (call(slots::GetPrimaryVolumeB, {}) > 65280) __builtin_trap(); break;
    }
  }
  // Writers keep to the slot's option word, volumes and progress block.
  for (uint32_t i = 0; i < kSlotBytes; ++i) {
    // The first range covers the volume bytes and the option word, the second the 88 bytes of
    // progress.
    const bool ours = (i >= 660 && i < 668) || (i >= 792 && i < 880);
    if (!ours && Load8(base, kSlot + i) != 0) __builtin_trap();
  }
  return 0;
}
