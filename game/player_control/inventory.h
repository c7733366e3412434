#pragma once
// The current player's inventory: a circular doubly linked list of 20-byte
// entries from a per-player pool, smallest key first.
#include "players/item_lists.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Image text reported when the pool is full.
inline constexpr uint32_t kInventoryFullText = 0x82003D0C;
// Item codes up to this count as held under the all-items word.
inline constexpr uint32_t kAllItemsLast = 32;

}  // namespace tb

// () -> a free pool entry, or 0 after reporting a full pool.
TB_DECLARE_GUEST_SIGNED(AllocInventoryEntry, 0x820C0B08, uint32_t())  // also known as InventoryTakeEntry
// (): every pool entry freed, the list and both further words emptied.
TB_DECLARE_GUEST_SIGNED(ClearPlayerInventory, 0x820C08D8, void())  // also known as PlayerRespawnLeaf
// (entry at the head): moves it to its place.
TB_DECLARE_GUEST_SIGNED(SortInventoryEntry, 0x820C0938, void(uint32_t))  // also known as InventorySortEntry
// (entry): links it in at the head, then sorts it.
TB_DECLARE_GUEST_SIGNED(InventoryLinkEntry, 0x820C0A58, void(uint32_t))
// (entry): takes it out of the list and frees it.
TB_DECLARE_GUEST_SIGNED(InventoryUnlinkEntry, 0x820C0AB0, void(uint32_t))  // also known as InventoryRemoveEntry
// (item) -> the kind-1 entry of the item, or 0.
TB_DECLARE_GUEST_SIGNED(PlayerHasItem, 0x820C0BB0, uint32_t(uint32_t))
// (item) -> 1 when held, the all-items word counted.
TB_DECLARE_GUEST_SIGNED(InventoryHasItemC, 0x820C0CC8, uint32_t(uint32_t))
// (item): removes every entry of the item, pairs kept.
TB_DECLARE_GUEST_SIGNED(InventoryWalkB, 0x820C0FB8, void(uint32_t))
// () -> 1 when a carried object has model number 248.
TB_DECLARE_GUEST_SIGNED(InventoryLeafB, 0x820C1540, uint32_t())
// (first, second) -> the pair entry of exactly these codes, or 0.
TB_DECLARE_GUEST_SIGNED(PlayerHasItemPair, 0x820C0C38, uint32_t(uint32_t, uint32_t))
// (first, second) -> 1 when the two hands may hold these items together.
TB_DECLARE_GUEST_SIGNED(InventoryPairStep, 0x820C0D48, uint32_t(uint32_t, uint32_t))
// (first, second) -> 1 when the pair was added; 0 when it was held already or
// the pool had no free entry.
TB_DECLARE_GUEST_SIGNED(GiveInventoryPair, 0x820C0EA0, uint32_t(uint32_t, uint32_t))
// (item) -> the carried weapon object of the item, taken off the list, or 0.
TB_DECLARE_GUEST(InventoryWalkA, 0x820C0F10)
// (first code word, second code word, ammunition test): both words set to
// the selection one step down the list.
TB_DECLARE_GUEST(InventoryNextUsable, 0x820C1230)
// (value); () -> the all-items word.
TB_DECLARE_GUEST_SIGNED(SetCurrentPlayerWord4756, 0x820C0B90, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(GetCurrentPlayerWord4756, 0x820C0BA0, uint32_t())

// -> 1 when the current player has item 19
TB_DECLARE_GUEST_SIGNED(PlayerHasItem19, 0x820C1600, uint32_t())

// (item) -> 1 when the item is new to the player.
TB_DECLARE_GUEST_SIGNED(GiveInventoryItem, 0x820C0E00, uint32_t(uint32_t))

// (item) -> 1 when PlayerHasItem finds it.
TB_DECLARE_GUEST_SIGNED(InventoryHasItemA, 0, uint32_t(uint32_t))
