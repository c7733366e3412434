// One frame of two players through the tree's own callers of the item list:
// the pad's item cycling, the hand change, the hands' update and the HUD.
// Each player keeps its own list, selection, usage records and texts.
#include <string>
#include <vector>

#include "players/player_record.h"
#include "active_objects/active_objects.h"
#include "active_objects/held_item_models.h"
#include "active_objects/object_removal.h"
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "game_items/items.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "item_list_builder.h"
#include "game/game_menus/menus_bench.h"
#include "game_items/hand_block.h"
#include "player_hands/player_hands.h"
#include "player_support/player_support.h"
#include "render_front/render_front.h"
#include "render_text/render_text.h"
#include "stage_objects/stage_objects.h"
#include "support/item_table_builder.h"
#include "game_state.h"
#include "player_control/hand_selection.h"
#include "player_control/player_hud.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;
using tb::test::MenusBench;

constexpr uint32_t kTextBase = 0x50000000;

class TwoPlayerItemsTest : public MenusBench {
 protected:
  static constexpr uint32_t kLists = 0x42500000, kRecords = 0x42510000;

  void SetUp() override {
    MenusBench::SetUp();
    Player(0).Current();
    Player(1);
    Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = kTextBase + c.r3.u32; });
    Double(slots::ItemHasFlag, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 0x20000 && c.r3.u32 != 0; });
    requests_ = &Double(slots::RequestHandItem);
    // The hand's model and the body's objects are another concern.
    for (auto* s : tb::test::SlotList{&slots::RequestHandItemModel, &slots::RemoveHeldItemObject, &slots::RemoveObjectPlain,
                    &slots::HeldItemUpdate, &slots::HandLoadItemModel, &slots::HandFireAccumulatorStep,
                    &slots::GetPlayerBodyObject, &slots::PositionLightColour, &slots::BlendColourTowards,
                    &slots::IsNetworkGame, &slots::GameWordE704, &slots::GameFlagsAllClear,
                    &slots::GameSetupValueIsThreeOrOne, &slots::TextCreateSized, &slots::ObjectRelease,
                    &slots::ViewportOriginX, &slots::ViewportOriginY})
      Double(*s);
    Double(slots::ViewportExtentWidth, [](PPCContext& c, uint8_t*) { c.r3.u64 = 640; });
    Double(slots::ViewportExtentHeight, [](PPCContext& c, uint8_t*) { c.r3.u64 = 480; });
    Double(slots::HudTextLine, [this](PPCContext& c, uint8_t*) { hud_texts_.push_back(c.r3.u32); });
    tb::test::ItemTableBuilder items(base());
    for (int32_t code : {34, 35, 36, 38, 40}) {
      items.Info(code);
      items.Entry(code).entry_text = static_cast<uint16_t>(0x3000 + code);
    }
    WriteU32(tb::kFrameStep, 2);
    // Player 0 holds 36 of 34, 36, 40; player 1 holds 35 of 35, 38 and has a
    // record that names 38.
    Hold(0, 36, {{1, 34, 0}, {1, 36, 0}, {1, 40, 0}});
    Hold(1, 35, {{1, 35, 0}, {1, 38, 0}});
    tb::test::PushItemText(base(), RecordAddress(1), kRecords, {0, 38, 0, 0, 0x4038, 0, 0});
  }
  void Hold(uint32_t n, int32_t item, const std::vector<tb::test::ItemListEntry>& list) {
    const uint32_t p = RecordAddress(n);
    tb::test::WriteItemList(base(), p, kLists + 0x1000 * n, list);
    View<hands::HandBlock>(base(), hands::HandBlockAddress(p, 0)).item = item;
    View<hands::HandBlock>(base(), hands::HandBlockAddress(p, 0)).next_item = 0;
    WriteU32(p + offsetof(PlayerRecord, loop_sound_timer), 0xFFFFFFFFu);
    for (uint32_t i = 0; i < 10; ++i) WriteU32(p + 4776 + 12 * i, 0xFFFFFFFFu);
  }
  // The player's part of the frame: the next item asked for, the hand taking
  // it, the hands' step and the HUD.
  void Frame(uint32_t n) {
    Call(slots::SelectCurrentPlayer, {n});
    Call(slots::PadItemCycleC);
    const uint32_t next = static_cast<uint32_t>(requests_->calls.at(requests_->count() - 2).r[1]);
    Call(slots::ChangeHandItem, {0, next});
    Call(slots::HandsUpdate, {0});
    Call(slots::PlayerHudDraw);
  }
  CallRecorder* requests_ = nullptr;
  std::vector<uint32_t> hud_texts_;
};

TEST_F(TwoPlayerItemsTest, EachPlayerCyclesSelectsRecordsAndNamesFromItsOwnList) {
  Frame(0);
  Frame(1);
  ASSERT_EQ(requests_->count(), 4u);
  EXPECT_EQ(requests_->calls[0].r[1], 40u);  // player 0: after 36
  EXPECT_EQ(requests_->calls[2].r[1], 38u);  // player 1: after 35
  const uint32_t p0 = RecordAddress(0), p1 = RecordAddress(1);
  EXPECT_EQ(ReadU32(p0 + 4760), 2u);  // the selection follows hand 0
  EXPECT_EQ(ReadU32(p1 + 4760), 1u);
  for (uint32_t p : {p0, p1}) EXPECT_EQ(ReadU32(p + 4776), 2u) << "one frame of 2 ticks";
  EXPECT_EQ(ReadU32(p0 + 4768), 40u);
  EXPECT_EQ(ReadU32(p1 + 4768), 38u);
  EXPECT_EQ(ReadU32(p0 + 4780 + 8), 0xFFFFFFFFu);  // nothing else recorded
  // Player 0's item by the item table, player 1's by its own record.
  EXPECT_EQ(hud_texts_, (std::vector<uint32_t>{kTextBase + 0x3000 + 40, kTextBase + 0x4038}));
}

}  // namespace
