// The item table's accessors, the current player's ammunition pool and the
// item statistics.
#include "game_items/items.h"
#include "render_text/text_bank.h"
#include "players/player_record.h"
#include "players/hand_items.h"
#include "players/record_accessors.h"
#include "players/item_tables.h"

using namespace tb;
namespace tb {
namespace {

// Answers questions about items by joining three sources: the fixed item and ammunition tables,
// the current player's pool and hand blocks, and the current statistics record. A pool is indexed
// by ammunition type, so item-based routines first look up the item's type. Loaded rounds live in
// the hand blocks, apart from the pool, and only some routines count both. Amounts are given
// through GivePlayerAmmo, which sets a pool rather than adding to it.
constexpr uint32_t kCounterEndScreen = 7;
constexpr uint32_t kCounterLast = 27;  // +108

const items::ItemInfo& info_of(uint8_t* base, int32_t code) { return items::ItemProperties(base, code); }

void text_of(PPCContext& ctx, uint8_t* base, uint16_t id) { slots::TextById.Call(ctx, base, id); }

// Counters are four-byte words, so counter 7 is at +28 and counter 27 at +108. The index is not
// checked here.
uint32_t counter_address(const uint8_t* base, uint32_t counter) { return CurrentStatistics(base) + 4 * counter; }

// Wrapping sums of the signed pool words, as the console's adds.
int32_t wrap_add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(ItemFloatAt20, int32_t code) { return float(items::ItemEntry(base, code).screen_value20); }
TB_GUEST_SIGNED_FUNCTION(ItemFloatAt24, int32_t code) { return float(items::ItemEntry(base, code).screen_value24); }
TB_GUEST_SIGNED_FUNCTION(ItemFloatAt28, int32_t code) { return float(items::ItemEntry(base, code).screen_value28); }
TB_GUEST_SIGNED_FUNCTION(ItemFloatAt32, int32_t code) { return float(items::ItemEntry(base, code).screen_value32); }
TB_GUEST_SIGNED_FUNCTION(ItemFloatAt36, int32_t code) { return float(items::ItemEntry(base, code).screen_value36); }
TB_GUEST_SIGNED_FUNCTION(ItemFloatAt44, int32_t code) { return float(items::ItemEntry(base, code).screen_value44); }
TB_GUEST_SIGNED_FUNCTION(ItemFloatAt48, int32_t code) { return float(items::ItemEntry(base, code).screen_value48); }
TB_GUEST_SIGNED_FUNCTION(ItemFloatAt52, int32_t code) { return float(items::ItemEntry(base, code).screen_value52); }

TB_GUEST_SIGNED_FUNCTION(ItemTextAt16, int32_t code) { text_of(ctx, base, items::ItemEntry(base, code).screen_text[0]); }
TB_GUEST_SIGNED_FUNCTION(ItemTextAt18, int32_t code) { text_of(ctx, base, items::ItemEntry(base, code).screen_text[1]); }
TB_GUEST_SIGNED_FUNCTION(ItemTextAt42, int32_t code) { text_of(ctx, base, items::ItemEntry(base, code).entry_text); }
TB_GUEST_SIGNED_FUNCTION(ItemNameText, uint32_t item) {
  return slots::TextById.Call(ctx, base, uint32_t{items::ItemEntry(base, static_cast<int32_t>(item)).name_text.get()});
}

TB_GUEST_SIGNED_FUNCTION(MenuConstantFloat) { return LoadF32(base, kZoomStepTime); }

TB_GUEST_SIGNED_FUNCTION(GetCurrentPlayerWord4376) { return Load32(base, CurrentPlayerAddress(base) + 4376); }

// The number in the name is hand 0's offset in the player record: 2336 for the first hand block
// plus 536 within it.
TB_GUEST_SIGNED_FUNCTION(HandFloatAt2872, uint32_t hand) {
  return float(HandItems(base, hand).fire_accumulator);
}

TB_GUEST_SIGNED_FUNCTION(GetAmmoCount, uint32_t type) { return CurrentPlayerRecord(base).ammo[type]; }

TB_GUEST_SIGNED_FUNCTION(GetHandLoadedRounds, uint32_t hand) { return HandItems(base, hand).rounds; }

// Reads the pool alone; rounds already loaded in a hand are not included.
TB_GUEST_SIGNED_FUNCTION(GetAmmoCountForItem, int32_t item) {
  return CurrentPlayerRecord(base).ammo[uint32_t(info_of(base, item).ammo_type.get())];
}

TB_GUEST_SIGNED_FUNCTION(GetStatisticsWord108) { return Load32(base, counter_address(base, kCounterLast)); }

TB_GUEST_SIGNED_FUNCTION(ItemAmmoType, int32_t item) { return info_of(base, item).ammo_type; }

TB_GUEST_SIGNED_FUNCTION(AmmoTypeAmount, int32_t type) { return items::AmmoType(base, type).capacity; }

TB_GUEST_SIGNED_FUNCTION(ItemAmmoCapacity, int32_t item) {
  return items::AmmoType(base, info_of(base, item).ammo_type).capacity;
}

TB_GUEST_SIGNED_FUNCTION(ItemAmmoAvailable, int32_t item) {
  const items::ItemInfo& info = info_of(base, item);
  // Items without the cycling flag answer 0 however much ammunition the player has.
  if ((info.flags & items::kItemCycled) == 0) {
    return 0;
  }
  const int32_t type = info.ammo_type;
  // The conditional covers the whole "or": type 0 needs no ammunition and always passes, other
  // types need a pool above zero. An item whose last rounds are all loaded therefore answers 0.
  return type == 0 || CurrentPlayerRecord(base).ammo[uint32_t(type)] > 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(AiHandItemQuery, int32_t type) {
  int32_t total = CurrentPlayerRecord(base).ammo[uint32_t(type)];
  for (uint32_t hand = 0; hand < 2; ++hand) {
    const hands::HandBlock& h = HandItems(base, hand);
    // Each hand is tested separately, so two hands using the same type both count: a pool of 30
    // with 7 and 5 loaded gives 42. The item tested is the one in the hand, not the target of a
    // change.
    if (info_of(base, h.item).ammo_type == type) total = wrap_add(total, h.rounds);
  }
  return total;
}

TB_GUEST_SIGNED_FUNCTION(GivePlayerAmmo, int32_t type, int32_t amount) {
  PlayerRecord& p = CurrentPlayerRecord(base);
  hands::HandBlock& hand0 = HandItems(base, 0);
  const items::ItemInfo& info = info_of(base, hand0.item);
  // Only hand 0 is considered, and only when its item uses this type and is flagged to hold its
  // supply in the hand.
  if (info.ammo_type == type && (info.flags & items::kItemHandHeldAmmo) != 0) {
    // The hand carries the whole supply of its type.
    int32_t loaded = wrap_add(hand0.rounds, amount);
    // Here the amount is added to the loaded rounds, and anything beyond the magazine is dropped:
    // 3 loaded plus 4 given with a magazine of 5 leaves 5, and the pool becomes 0.
    if (loaded > info.magazine) loaded = info.magazine;
    hand0.rounds = loaded;
    p.ammo[uint32_t(type)] = 0;
    return;
  }
  const int32_t capacity = items::AmmoType(base, type).capacity;
  // Replaces the old count instead of raising it: with capacity 200, giving 300 stores 200 and
  // giving 20 stores 20, whatever was there before.
  p.ammo[uint32_t(type)] = amount > capacity ? capacity : amount;
}

TB_GUEST_SIGNED_FUNCTION(GiveAllAmmo) {
  for (uint32_t type = 0; type < items::kAmmoTypeCount; ++type) {
    const auto capacity = static_cast<uint32_t>(items::AmmoType(base, int32_t(type)).capacity.get());
    // Going through GivePlayerAmmo keeps the hand-held rule, so a supply carried in hand 0 fills
    // its magazine and not the pool.
    slots::GivePlayerAmmo.Call(ctx, base, static_cast<int32_t>(type), static_cast<int32_t>(capacity));
  }
}

// Has the same effect as GivePlayerAmmo for the item's type, so other items sharing that type see
// the new pool as well.
TB_GUEST_SIGNED_FUNCTION(GiveAmmoForItem, int32_t item, uint32_t amount) {
  const auto type = static_cast<uint32_t>(info_of(base, item).ammo_type.get());
  slots::GivePlayerAmmo.Call(ctx, base, static_cast<int32_t>(type), static_cast<int32_t>(amount));
}

// Outside the two switching states this is the hand's current item. In kItemAway it is the target
// of the change.
TB_GUEST_SIGNED_FUNCTION(HandDisplayedItem, uint32_t hand, int32_t direction_word) {
  const hands::HandBlock& h = HandItems(base, hand);
  const int32_t direction = direction_word;
  int32_t shown = h.item;
  if (h.state == hands::kItemAway) {
    shown = h.target_item;
  } else if (h.state == hands::kPutAway) {
    const int32_t progress = h.request_tag;
    // While the old item is being put away, the target shows unless the tag's sign opposes the
    // direction. Direction 1 with tag -1 still shows the old item; direction -1 with tag -1, or a
    // tag of 0, shows the target.
    if (direction == 0 || (direction > 0 && progress >= 0) || (direction < 0 && progress <= 0)) shown = h.target_item;
  }
  return shown;
}

TB_GUEST_SIGNED_FUNCTION(BumpItemStatistic, int32_t item, uint32_t counter) {
  // Items without the counted flag leave the statistics untouched, whichever counter is passed.
  if ((info_of(base, item).flags & items::kItemCounted) == 0) return;
  const uint32_t address = counter_address(base, counter);
  Store32(base, address, Load32(base, address) + 1);
}

// Unlike BumpItemStatistic, takes no item and counts unconditionally; GetStatisticsWord108 reads
// the same word back.
TB_GUEST_SIGNED_FUNCTION(BumpStatisticCounter27) {
  const uint32_t address = counter_address(base, kCounterLast);
  Store32(base, address, Load32(base, address) + 1);
}

TB_GUEST_SIGNED_FUNCTION(GetEndScreenWord) { return Load32(base, counter_address(base, kCounterEndScreen)); }
