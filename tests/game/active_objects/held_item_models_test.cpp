// Held-item models: the item code table and the hand's object.
#include "active_objects/active_objects.h"
#include "active_objects/held_item_models.h"
#include "game_items/hands.h"
#include "players/item_lists.h"
#include "game/game_menus/menus_bench.h"
#include "stage_objects/stage_objects.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

class HeldItemModelsTest : public MenusBench {};

// Looks at the edges of the table: 0 and 1 have no model, 88 has one between two codes without,
// and codes 4, 20 and 21 share model 191. The largest unsigned code also gives -1 instead of
// reading past the table.
TEST_F(HeldItemModelsTest, CodesMapToModelsAndEveryOtherCodeHasNone) {
  const std::pair<uint32_t, int32_t> cases[] = {{0, -1},  {1, -1},   {2, 186}, {4, 191},  {20, 191}, {21, 191},
                                                {22, 187}, {23, -1},  {24, 185}, {29, 199}, {30, -1},  {87, -1},
                                                {88, 333}, {89, -1}, {0xFFFFFFFF, -1}};
  for (auto [code, model] : cases) EXPECT_EQ(Call(slots::MapItemCodeToType, {code}).s32(), model) << code;
}

TEST_F(HeldItemModelsTest, SpawnMarksTheSecondHandAndSkipsAHandThatHasItsObject) {
  const uint32_t body = 0x41700000, owner = 0x41710000;
  Player(0).Current().Body(body);
  // The spawn reaches the owner through the word at + 8 of the player's body.
  WriteU32(body + 8, owner);
  uint32_t item = 2;
  Double(slots::PlayerHandWord, [&](PPCContext& c, uint8_t*) { c.r3.u64 = item; });
  auto& spawn = Double(slots::SpawnObjectForOwner);
  Call(slots::SpawnHeldItemObject, {1});
  ASSERT_EQ(spawn.count(), 1u);
  EXPECT_EQ(spawn.last().r[0], owner);
  EXPECT_EQ(spawn.last().r[1], 186u);
  EXPECT_EQ(spawn.last().r[2], 2u);
  // Hand 1 is marked by 0x10000000 in the fourth argument; hand 0 passes 0 there.
  EXPECT_EQ(spawn.last().r[3], 0x10000000u);
  Call(slots::SpawnHeldItemObject, {0});
  EXPECT_EQ(spawn.last().r[3], 0u);
  // A nonzero word here means hand 0 already has its object, so the next call spawns nothing.
  WriteU32(owner + 352, 0x41720000);
  item = 3;
  Call(slots::SpawnHeldItemObject, {0});
  EXPECT_EQ(spawn.count(), 2u);
  // Code 23 maps to -1, so there is no model to spawn.
  item = 23;
  Call(slots::SpawnHeldItemObject, {1});
  EXPECT_EQ(spawn.count(), 2u);
  auto& flag = Double(slots::SetHeldObjectFlag);
  Call(slots::RemoveHeldItemObject, {1});
  EXPECT_EQ(flag.last().r[0], owner);
  EXPECT_EQ(flag.last().r[1], 1u);
}

}  // namespace
