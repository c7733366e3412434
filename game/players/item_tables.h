#pragma once
// The routines built in item_tables.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {
// The image float that turns a zoom ramp's change of view field into its span,
// and that every item's entry shows.
inline constexpr uint32_t kZoomStepTime = 0x82003718;
}  // namespace tb

// (hand 0 or 1).
TB_DECLARE_GUEST_SIGNED(GiveAllAmmo, 0x820AAAD0, void())

// (item, counter): one hit of the item in the mission statistics.
TB_DECLARE_GUEST_SIGNED(BumpItemStatistic, 0x820A6610, void(int32_t, uint32_t))

// () -> the current player's word +4376.
TB_DECLARE_GUEST_SIGNED(GetCurrentPlayerWord4376, 0x820A4238, uint32_t())

// (): the second statistics counter.
TB_DECLARE_GUEST_SIGNED(BumpStatisticCounter27, 0x820A6688, void())  // also known as ItemInfoFlagTest

// (ammo type) -> the pool plus the rounds loaded in hands that use it.
TB_DECLARE_GUEST_SIGNED(AiHandItemQuery, 0x820AAA28, int32_t(int32_t))

// () -> the statistics counter +108 of the current player.
TB_DECLARE_GUEST_SIGNED(GetStatisticsWord108, 0x820A66A0, uint32_t())

// Services of the pad control and the player's moves.
// (hand) -> f1 the float +536 of the hand's block.
TB_DECLARE_GUEST_SIGNED(HandFloatAt2872, 0x820A4378, double(uint32_t))

// (item) -> 1 when the ammunition-tested cycling may offer the item.
TB_DECLARE_GUEST_SIGNED(ItemAmmoAvailable, 0x820A7638, uint32_t(int32_t))

// (item, amount); (hand) -> loaded rounds.
TB_DECLARE_GUEST_SIGNED(GiveAmmoForItem, 0x820AABB0, void(int32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(GetHandLoadedRounds, 0x820A55C8, int32_t(uint32_t))

// The item table's accessors and the item statistics.
// (item) -> f1 a statistic of the item screens, from the item's table entry.
TB_DECLARE_GUEST_SIGNED(ItemFloatAt20, 0x820A4248, double(int32_t))
TB_DECLARE_GUEST_SIGNED(ItemFloatAt24, 0x820A4260, double(int32_t))
TB_DECLARE_GUEST_SIGNED(ItemFloatAt28, 0x820A4278, double(int32_t))
TB_DECLARE_GUEST_SIGNED(ItemFloatAt32, 0x820A4290, double(int32_t))
TB_DECLARE_GUEST_SIGNED(ItemFloatAt36, 0x820A42A8, double(int32_t))
TB_DECLARE_GUEST_SIGNED(ItemFloatAt44, 0x820A4330, double(int32_t))
TB_DECLARE_GUEST_SIGNED(ItemFloatAt48, 0x820A4348, double(int32_t))
TB_DECLARE_GUEST_SIGNED(ItemFloatAt52, 0x820A4360, double(int32_t))

// (item) -> the text of one of the entry's text ids.
TB_DECLARE_GUEST_SIGNED(ItemTextAt16, 0x820A42C0, void(int32_t))
TB_DECLARE_GUEST_SIGNED(ItemTextAt18, 0x820A42D8, void(int32_t))
TB_DECLARE_GUEST_SIGNED(ItemTextAt42, 0x820A42F0, void(int32_t))
TB_DECLARE_GUEST_SIGNED(ItemNameText, 0x820A4308, uint32_t(uint32_t))

// (item, ignored) -> f1 one image float for every item.
TB_DECLARE_GUEST_SIGNED(MenuConstantFloat, 0x820A4320, double())

// (hand, direction) -> the item the hand shows.
TB_DECLARE_GUEST_SIGNED(HandDisplayedItem, 0x820A6F10, int32_t(uint32_t, int32_t))

// () -> counter 7 of the current statistics record.
TB_DECLARE_GUEST_SIGNED(GetEndScreenWord, 0x820A6888, uint32_t())

// (item) -> non-zero when the item takes ammo.
TB_DECLARE_GUEST_SIGNED(ItemAmmoType, 0x820A55E0, int32_t(int32_t))

// (type) -> the pool count; (type) -> the type's capacity; (item) -> the
// capacity of the item's type; (item) -> the pool count of the item's type.
TB_DECLARE_GUEST_SIGNED(GetAmmoCount, 0x820A5590, int32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(AmmoTypeAmount, 0x820A55A8, int32_t(int32_t))
TB_DECLARE_GUEST_SIGNED(ItemAmmoCapacity, 0x820A5670, int32_t(int32_t))
TB_DECLARE_GUEST_SIGNED(GetAmmoCountForItem, 0x820A5620, int32_t(int32_t))

// (type, amount): the pool set to the amount, capped; the hand-held supply
// of hand 0's item goes into its loaded rounds.
TB_DECLARE_GUEST_SIGNED(GivePlayerAmmo, 0x820AA8E8, void(int32_t, int32_t))
