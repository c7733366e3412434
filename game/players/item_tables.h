#pragma once
// The routines built in item_tables.cpp, declared beside their bodies.
#include "tb_pch.h"

namespace tb {
// The image float that turns a zoom ramp's change of view field into its span,
// and that every item's entry shows.
inline constexpr uint32_t kZoomStepTime = 0x82003718;
}  // namespace tb

// (hand 0 or 1).
TB_DECLARE_GUEST(GiveAllAmmo, 0x820AAAD0)

// (item, counter): one hit of the item in the mission statistics.
TB_DECLARE_GUEST(BumpItemStatistic, 0x820A6610)

// () -> the current player's word +4376.
TB_DECLARE_GUEST(GetCurrentPlayerWord4376, 0x820A4238)

// (): the second statistics counter.
TB_DECLARE_GUEST(BumpStatisticCounter27, 0x820A6688)  // also known as ItemInfoFlagTest

// (ammo type) -> the pool plus the rounds loaded in hands that use it.
TB_DECLARE_GUEST(AiHandItemQuery, 0x820AAA28)

// () -> the statistics counter +108 of the current player.
TB_DECLARE_GUEST(GetStatisticsWord108, 0x820A66A0)

// Services of the pad control and the player's moves.
// (hand) -> f1 the float +536 of the hand's block.
TB_DECLARE_GUEST(HandFloatAt2872, 0x820A4378)

// (item) -> 1 when the ammunition-tested cycling may offer the item.
TB_DECLARE_GUEST(ItemAmmoAvailable, 0x820A7638)

// (item, amount); (hand) -> loaded rounds.
TB_DECLARE_GUEST(GiveAmmoForItem, 0x820AABB0)
TB_DECLARE_GUEST(GetHandLoadedRounds, 0x820A55C8)

// The item table's accessors and the item statistics.
// (item) -> f1 a statistic of the item screens, from the item's table entry.
TB_DECLARE_GUEST(ItemFloatAt20, 0x820A4248)
TB_DECLARE_GUEST(ItemFloatAt24, 0x820A4260)
TB_DECLARE_GUEST(ItemFloatAt28, 0x820A4278)
TB_DECLARE_GUEST(ItemFloatAt32, 0x820A4290)
TB_DECLARE_GUEST(ItemFloatAt36, 0x820A42A8)
TB_DECLARE_GUEST(ItemFloatAt44, 0x820A4330)
TB_DECLARE_GUEST(ItemFloatAt48, 0x820A4348)
TB_DECLARE_GUEST(ItemFloatAt52, 0x820A4360)

// (item) -> the text of one of the entry's text ids.
TB_DECLARE_GUEST(ItemTextAt16, 0x820A42C0)
TB_DECLARE_GUEST(ItemTextAt18, 0x820A42D8)
TB_DECLARE_GUEST(ItemTextAt42, 0x820A42F0)
TB_DECLARE_GUEST(ItemNameText, 0x820A4308)

// (item, ignored) -> f1 one image float for every item.
TB_DECLARE_GUEST(MenuConstantFloat, 0x820A4320)

// (hand, direction) -> the item the hand shows.
TB_DECLARE_GUEST(HandDisplayedItem, 0x820A6F10)

// () -> counter 7 of the current statistics record.
TB_DECLARE_GUEST(GetEndScreenWord, 0x820A6888)

// (item) -> non-zero when the item takes ammo.
TB_DECLARE_GUEST(ItemAmmoType, 0x820A55E0)

// (type) -> the pool count; (type) -> the type's capacity; (item) -> the
// capacity of the item's type; (item) -> the pool count of the item's type.
TB_DECLARE_GUEST(GetAmmoCount, 0x820A5590)
TB_DECLARE_GUEST(AmmoTypeAmount, 0x820A55A8)
TB_DECLARE_GUEST(ItemAmmoCapacity, 0x820A5670)
TB_DECLARE_GUEST(GetAmmoCountForItem, 0x820A5620)

// (type, amount): the pool set to the amount, capped; the hand-held supply
// of hand 0's item goes into its loaded rounds.
TB_DECLARE_GUEST(GivePlayerAmmo, 0x820AA8E8)
