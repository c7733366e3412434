// What the item pages show of a position of the current player's numbered
// item list: its texts, the item-table values of its item, the page's
// selected position, and the texts of the player's item-text records.
#include "players/item_lists.h"
#include "render_text/text_bank.h"
#include "players/player_record.h"
#include "players/item_tables.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/item_list_pages.h"
#include "stage_objects/player_items.h"

using namespace tb;

namespace {

constexpr uint32_t kAllItemsWord = 4756, kSelectionWord = 4760, kItemTextHead = 4764;
constexpr int32_t kSingleItem = 1, kPickedUpObject = 2;
constexpr int32_t kFixedRun = 32;                 // codes 1..32 in the all-items state
constexpr uint32_t kItemTextWalkLimit = 0x10000;  // the set-up never links more records

// Fields of an item-text record.

uint32_t player(const uint8_t* base) { return CurrentPlayerAddress(base); }

// The first item-text record whose key is the object's record, 0 none.
uint32_t item_text_of_key(const uint8_t* base, uint32_t key) {
  uint32_t r = Load32(base, player(base) + kItemTextHead);
  for (uint32_t n = 0; r != 0 && n < kItemTextWalkLimit; ++n, r = View<KeyedItemRecord>(base, r).next)
    if (View<KeyedItemRecord>(base, r).key == key) return r;
  return 0;
}

// The code the all-items run holds at a position, 0 when it holds none.
int32_t fixed_code_at(const uint8_t* base, int32_t q) {
  if (Load32(base, player(base) + kAllItemsWord) == 0) return 0;
  const bool variant = Load32(base, kVariantMode) != 0;
  const int32_t run = variant ? kFixedRun - 1 : kFixedRun;
  if (q < 0 || q >= run) return 0;
  return variant && q >= 1 ? q + 2 : q + 1;
}

// One item-page text: the record's own text word when it has one, else the
// item table's text of the position's item.
uint32_t item_page_text(PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t record_word,
                        const SignedGuestSlot<GuestFn<void(int32_t)>>& table_text) {
  const int32_t q = static_cast<int32_t>(position);
  int32_t code = 0;
  const uint32_t e = slots::ItemListEntryAt.Call(ctx, base, position);
  const int32_t kind = e != 0 ? static_cast<int32_t>(Load32(base, e)) : 0;
  uint32_t text = 0;
  if (kind == kPickedUpObject) {
    const uint32_t r = item_text_of_key(base, Load32(base, View<InventoryEntry>(base, e).code.get() + 8));
    if (r != 0) {
      text = Load32(base, r + record_word);
      if (text == 0) code = static_cast<int32_t>(View<KeyedItemRecord>(base, r).code.get());
    }
  } else if (kind == kSingleItem) {
    code = static_cast<int32_t>(View<InventoryEntry>(base, e).code.get());
    const uint32_t r = slots::FindPlayerEntryById.Call(ctx, base, static_cast<uint32_t>(code));
    if (r != 0) text = Load32(base, r + record_word);
  } else if (e == 0) {
    code = fixed_code_at(base, q);
  }
  if (text != 0) return slots::TextById.Call(ctx, base, text);
  // The item table's text routines leave the text in r3.
  table_text.Call(ctx, base, code);
  return ctx.r3.u32;
}

// One item-table value of the position's item.
template <typename Signature>
double item_page_float(PPCContext& ctx, uint8_t* base, uint32_t position,
                       const SignedGuestSlot<Signature>& table_float) {
  const uint32_t code = slots::ItemCodeAtListIndex.Call(ctx, base, position);
  return table_float.Call(ctx, base, static_cast<int32_t>(code));
}

// A record's own text (+28) through the text bank, 0 when it has none.
uint32_t own_text(PPCContext& ctx, uint8_t* base, uint32_t record) {
  const uint32_t text = record != 0 ? View<KeyedItemRecord>(base, record).own_text.get() : 0;
  if (text == 0) return 0;
  return slots::TextById.Call(ctx, base, text);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FindPlayerEntryById, uint32_t id) {
  uint32_t r = Load32(base, player(base) + kItemTextHead);
  for (uint32_t n = 0; r != 0 && n < kItemTextWalkLimit; ++n, r = View<KeyedItemRecord>(base, r).next)
    if (View<KeyedItemRecord>(base, r).by_code == 0 && View<KeyedItemRecord>(base, r).code == id) break;
  return r;
}

TB_GUEST_SIGNED_FUNCTION(GetItemListSelection) { return Load32(base, player(base) + kSelectionWord); }
TB_GUEST_SIGNED_FUNCTION(SetCurrentPlayerWord4760,
                         uint32_t arg1) { Store32(base, player(base) + kSelectionWord, arg1); }

TB_GUEST_SIGNED_FUNCTION(ItemListTextAt16, uint32_t position) {
  return item_page_text(ctx, base, position, 12, slots::ItemTextAt16);
}
TB_GUEST_SIGNED_FUNCTION(InventoryNameTextAt, uint32_t position) {
  return item_page_text(ctx, base, position, 16, slots::ItemTextAt18);
}
TB_GUEST_SIGNED_FUNCTION(InventoryEntryText, uint32_t position) {
  return item_page_text(ctx, base, position, 20, slots::ItemTextAt42);
}

// The first record with the key decides, even when it has no text.
TB_GUEST_SIGNED_FUNCTION(PlayerEntryTextByKey, uint32_t object) {
  return own_text(ctx, base, item_text_of_key(base, object));
}
TB_GUEST_SIGNED_FUNCTION(LookupEntryText, uint32_t code) {
  return own_text(ctx, base, slots::FindPlayerEntryById.Call(ctx, base, code));
}

// One image constant for every position; the zoom steps read the same word.
TB_GUEST_SIGNED_FUNCTION(ItemListFloatConst) { return ImageFloat(base, kZoomStepTime); }
TB_GUEST_SIGNED_FUNCTION(InventoryItemFloatAt44, uint32_t position) {
  return item_page_float(ctx, base, position, slots::ItemFloatAt44);
}
TB_GUEST_SIGNED_FUNCTION(ItemListFloatAt48, uint32_t position) {
  return item_page_float(ctx, base, position, slots::ItemFloatAt48);
}
TB_GUEST_SIGNED_FUNCTION(ItemListFloatAt52, uint32_t position) {
  return item_page_float(ctx, base, position, slots::ItemFloatAt52);
}
TB_GUEST_SIGNED_FUNCTION(ItemListFloatAt20, uint32_t position) {
  return item_page_float(ctx, base, position, slots::ItemFloatAt20);
}
TB_GUEST_SIGNED_FUNCTION(InventoryItemFloatAt24, uint32_t position) {
  return item_page_float(ctx, base, position, slots::ItemFloatAt24);
}
TB_GUEST_SIGNED_FUNCTION(ItemListFloatAt28, uint32_t position) {
  return item_page_float(ctx, base, position, slots::ItemFloatAt28);
}
TB_GUEST_SIGNED_FUNCTION(InventoryItemFloatAt32, uint32_t position) {
  return item_page_float(ctx, base, position, slots::ItemFloatAt32);
}
TB_GUEST_SIGNED_FUNCTION(ItemListFloatAt36, uint32_t position) {
  return item_page_float(ctx, base, position, slots::ItemFloatAt36);
}
