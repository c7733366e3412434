// The LAN list's refresh entry and the player card's name: the entry's
// place, the pointer over it, the name list's steps and typing in place.
#include <gtest/gtest.h>

#include <algorithm>

#include "front_end_lobby/network_front.h"
#include "front_end_setup/front_end_widgets.h"
#include "players/profile_progress.h"
#include "game_hooks/game_hooks.h"
#include "lobby_control/lobby_hooks.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "players/player_slots.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_lobby/match_setup.h"
#include "front_end_setup/screen_hooks.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "rex/cvar.h"
#include "support/app_harness.h"
#include "support/front_end_bench.h"
#include "support/lobby_network.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/host_callbacks.h"
#include "tb_native_menu/key_rebind.h"
#include "tb_native_menu/lan_card.h"
#include "tb_native_menu/settings_pages.h"
#include "net_session/system_link_discovery.h"
#include "image_constants.h"
#include "game_menus/player_table.h"

namespace {

using namespace tb;
using namespace tb::menu;
using namespace tb::netfront;
using tb::test::LobbyNetwork;
using tb::test::SettingOverride;

std::string username() { return rex::cvar::GetFlagByName("tb_username").value_or(""); }

class LanCardTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    boxes_ = &Record(slots::DrawBox);
    Record(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r6.u32, static_cast<uint32_t>(6 * TextAt(c.r5.u32).size()));
      Store32(b, c.r7.u32, 12);
    });
    WriteF32(kImageTwo, 2.0f);
    ResetCustomTextsForTesting();
    ResetLanCardForTesting();
    ResetKeyRebindForTesting();
    ResetHostCallbacksForTesting();
    SetMenuHostCallbacks({}, [] {}, {});
    net_.Install([this](rex::GuestFunctionSlot& s, tb::test::DoubleBody b) -> tb::test::CallRecorder& {
      return Double(s, std::move(b));
    });
    me_ = &net_.Add(base(), true);
    WriteU32(kMenuPadWord, 0);
    Install();
  }
  void TearDown() override {
    ResetKeyRebindForTesting();
    ResetLanCardForTesting();
    ResetHostCallbacksForTesting();
    ResetCustomTextsForTesting();
    FrontEndBench::TearDown();
  }
  std::vector<std::string> Drawn() const {
    std::vector<std::string> texts;
    for (const auto& c : Calls("TextCreate")) texts.push_back(c.text);
    return texts;
  }
  // A card of this console's player (or another's) with its name at (100, 80).
  void Card(bool local) {
    WriteU32(kPlayerCardObject, 0x45000000);
    WriteU32(0x45000000 + kObjectRecord, 0x45001000);
    WriteU8(0x45001000 + kRecordLocal, local ? 1 : 0);
    WriteU32(kCardRow, static_cast<uint32_t>(-1));
    WriteU32(kCardNameX, 100);
    WriteU32(kCardNameY, 80);
    // The card's rows and portrait as the game's data places them (without
    // them the card is not drawn).
    const int32_t layout[] = {57, 200, 20, 120, 64, 400, 100};
    for (uint32_t k = 0; k < 7; ++k) WriteU32(kCardLayout + 4 * k, static_cast<uint32_t>(layout[k]));
  }
  bool CardFrame(uint32_t pressed) {
    Pad(0).pressed = pressed;
    const bool took = Call(slots::tb_card_update).u32() != 0;
    Pad(0).pressed = 0;
    return took;
  }
  tb::test::CallRecorder* boxes_ = nullptr;
  LobbyNetwork net_;
  LobbyNetwork::Console* me_ = nullptr;
};

TEST_F(LanCardTest, TheRefreshEntrySitsBelowTheListedGames) {
  for (auto [found, y] : std::vector<std::pair<int32_t, int32_t>>{{0, 175}, {-3, 175}, {1, 144}, {3, 184}, {9, 304}, {12, 304}})
    EXPECT_EQ(RefreshEntryY(found), y) << found;
  WriteU32(kLanJoinState, 2);
  net_.FoundGames(*me_, {"one", "two", "three"}, 3);
  Cursor(60, 190);
  Call(slots::LanRefreshDrawHook);
  ASSERT_EQ(Drawn(), std::vector<std::string>{"Refresh"});
  EXPECT_FLOAT_EQ(static_cast<float>(Calls("TextSetPosition").back().f[0]), 50.0f) << "the list's left edge";
  EXPECT_FLOAT_EQ(static_cast<float>(Calls("TextSetPosition").back().f[1]), 184.0f);
  EXPECT_EQ(boxes_->count(), 1u) << "the pointer is over it";
  WriteU32(kLanJoinState, 3);
  Call(slots::LanRefreshDrawHook);
  EXPECT_EQ(Drawn().size(), 1u) << "only on the list";
}

// The list's draw runs the entry after its rows; with no games the pointer
// on the entry takes the highlight from the game's own second text.
TEST_F(LanCardTest, TheListsDrawAddsTheEntryAndYieldsItsHighlight) {
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawPromptThird, &slots::DrawMenuCursor}) Double(*s);
  WriteU32(kLanJoinState, 2);
  net_.FoundGames(*me_, {"one", "two", "three"}, 3);
  Call(slots::LanJoinDraw);
  ASSERT_EQ(Drawn(), std::vector<std::string>{"Refresh"});
  EXPECT_FLOAT_EQ(static_cast<float>(Calls("TextSetPosition").back().f[1]), 184.0f);
  net_.FoundGames(*me_, {}, 0);
  for (auto [y, bars] : std::vector<std::pair<float, size_t>>{{176, 0}, {250, 1}}) {
    Cursor(60, y);
    ClearCalls();
    Call(slots::LanJoinDraw);
    EXPECT_EQ(Count("DrawSelectionBar"), bars) << y;  // the entry's box or the game's bar, never both
    EXPECT_EQ(boxes_->count() > 0, y < 193) << y;
    boxes_->calls.clear();
  }
}

TEST_F(LanCardTest, ThePointerTestUsesSixtyUntilTheFirstDraw) {
  WriteU32(kLanJoinState, 2);
  for (auto [x, on] : std::vector<std::pair<float, bool>>{{44, true}, {43.5f, false}, {120, true}, {120.5f, false}}) {
    Cursor(x, 170);
    EXPECT_EQ(Call(slots::PointerOnRefreshHook).u32() != 0, on) << x;
  }
  for (auto [y, on] : std::vector<std::pair<float, bool>>{{168.5f, false}, {169, true}, {192.5f, true}, {193, false}}) {
    Cursor(60, y);
    EXPECT_EQ(Call(slots::PointerOnRefreshHook).u32() != 0, on) << y;
  }
  Call(slots::LanRefreshDrawHook);  // "Refresh" measures 42 here
  Cursor(103, 170);
  EXPECT_EQ(Call(slots::PointerOnRefreshHook).u32(), 0u);
}

TEST_F(LanCardTest, AcceptOnTheEntryRestartsTheSearch) {
  WriteU32(kLanJoinState, 2);
  EXPECT_EQ(Call(slots::tb_lan_refresh_update).u32(), 0u) << "no text block yet";
  Call(slots::LanRefreshDrawHook);
  Cursor(60, 176);
  WriteU32(kLanJoinHighlight, 2);
  Pad(0).pressed = 0;
  Record(slots::MenuStickInput);
  EXPECT_EQ(Call(slots::tb_lan_refresh_update).u32(), 1u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kLanJoinHighlight)), -1) << "the pointer only moves";
  EXPECT_EQ(Count("MenuStickInput"), 1u) << "at the stick's own speeds";
  Pad(0).pressed = 0x4000;
  EXPECT_EQ(Call(slots::tb_lan_refresh_update).u32(), 0u) << "back goes to the game";
  Pad(0).pressed = 0x8000;
  ClearCalls();
  EXPECT_EQ(Call(slots::tb_lan_refresh_update).u32(), 1u);
  EXPECT_EQ(ReadU32(kLanJoinState), 0u);
  EXPECT_EQ(Count("MenuStickInput"), 0u) << "the accepted frame moves no pointer";
  const auto sounds = Calls("PlaySoundEffect");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(Describe(sounds[0]), "sound 199 line 0") << "the menu sound, with no source line of the game's";
  Cursor(60, 250);
  WriteU32(kLanJoinState, 2);
  EXPECT_EQ(Call(slots::tb_lan_refresh_update).u32(), 0u) << "elsewhere the game's own update runs";
  Pad(0).pressed = 0;
  // Through the screen's own update: the entry's accept restarts the search
  // and the game's update does not run that frame.
  Cursor(60, 176);
  WriteU32(kLanJoinState, 2);
  Pad(0).pressed = 0x8000;
  EXPECT_FALSE(Call(slots::LanJoinUpdate).stopped);
  Pad(0).pressed = 0;
  EXPECT_EQ(ReadU32(kLanJoinState), 0u);
}

// Every frame of the listing state asks the listed hosts again, wherever
// the pointer is and whether or not the entry handles the frame; the
// search's own states do not.
TEST_F(LanCardTest, TheListingStateRechecksTheListedGamesEveryFrame) {
  auto& rechecks = Double(slots::FoundGamesRecheck);
  WriteU32(kLanJoinState, 2);
  Call(slots::LanRefreshDrawHook);
  EXPECT_EQ(rechecks.count(), 0u) << "the draw asks nobody";
  for (uint32_t state : {0u, 1u, 3u, 4u}) {
    WriteU32(kLanJoinState, state);
    Call(slots::tb_lan_refresh_update);
  }
  EXPECT_EQ(rechecks.count(), 0u);
  WriteU32(kLanJoinState, 2);
  Cursor(60, 250);
  EXPECT_EQ(Call(slots::tb_lan_refresh_update).u32(), 0u);
  Cursor(60, 176);
  EXPECT_EQ(Call(slots::tb_lan_refresh_update).u32(), 1u);
  EXPECT_EQ(rechecks.count(), 2u);
}

TEST_F(LanCardTest, TheNameListSteps) {
  struct Case {
    std::string from;
    int32_t step;
    std::string to;
  };
  const std::string first = kPlayerNameList.front(), last = kPlayerNameList.back();
  for (const Case& k : {Case{"Not A Listed One", 1, first}, Case{"Not A Listed One", -1, last}, Case{first, -1, last},
                        Case{last, 1, first}, Case{first, 1, kPlayerNameList[1]}}) {
    SettingOverride name("tb_username", k.from);
    CycleName(k.step);
    EXPECT_EQ(username(), k.to) << k.from << " " << k.step;
  }
  for (const char* n : kPlayerNameList) {
    EXPECT_GE(std::string(n).size(), 1u);
    EXPECT_LE(std::string(n).size(), 15u);
  }
}

TEST_F(LanCardTest, ArrowsStepTheNameOnTheirOwnCardOnly) {
  SettingOverride name("tb_username", kPlayerNameList[5]);
  Card(true);
  Cursor(92, 85);  // the "<" arrow: 100 - 12 - 10 .. 98
  EXPECT_TRUE(CardFrame(0x8000));
  EXPECT_EQ(username(), kPlayerNameList[4]);
  Cursor(210, 85);  // ">" at 100 + max(100 + 8, 105)
  EXPECT_TRUE(CardFrame(0x8000));
  EXPECT_EQ(username(), kPlayerNameList[5]);
  Cursor(150, 85);
  EXPECT_TRUE(CardFrame(0x0100));  // right on the pad over the name
  EXPECT_EQ(username(), kPlayerNameList[6]);
  // Over the name with nothing pressed the card keeps the frame: no row is
  // highlighted and the stick moves the pointer.
  Record(slots::MenuStickInput);
  WriteU32(kCardRow, 3);
  EXPECT_TRUE(CardFrame(0));
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kCardRow)), -1);
  EXPECT_EQ(Count("MenuStickInput"), 1u);
  EXPECT_EQ(username(), kPlayerNameList[6]);
  Cursor(150, 120);
  EXPECT_FALSE(CardFrame(0x0100)) << "off the name's line the game has the input";

  Card(false);
  Cursor(92, 85);
  EXPECT_FALSE(CardFrame(0x8000));
  EXPECT_EQ(username(), kPlayerNameList[6]);
  boxes_->calls.clear();
  GuestFrame frame(ctx(), 64);
  Call(slots::PlayerCardNameDrawHook, {frame.locals()});
  EXPECT_EQ(boxes_->count(), 0u);
  EXPECT_TRUE(Drawn().empty()) << "no arrows on another console's card";
}

// The arrow under the pointer gets the box: ">" right of the name, "<"
// left of it.
TEST_F(LanCardTest, TheHoveredArrowIsBoxedOnItsOwnSide) {
  SettingOverride name("tb_username", kPlayerNameList[5]);
  for (auto [x, right] : {std::pair{210.0f, true}, {92.0f, false}}) {
    SCOPED_TRACE(x);
    Card(true);
    Cursor(x, 85);
    CardFrame(0);
    boxes_->calls.clear();
    GuestFrame frame(ctx(), 64);
    Call(slots::PlayerCardNameDrawHook, {frame.locals()});
    ASSERT_EQ(boxes_->count(), 1u);
    EXPECT_EQ(boxes_->last().f[0] > 100.0, right);
    EXPECT_EQ(username(), kPlayerNameList[5]) << "a hover alone steps nothing";
  }
}

// With no card open nothing is editable: a press over where the arrow was
// steps nothing and the draw hook draws nothing, whatever lies where a
// record at address 0 would keep its flag.
TEST_F(LanCardTest, WithoutACardNothingIsEditable) {
  SettingOverride name("tb_username", kPlayerNameList[5]);
  Card(true);
  Cursor(92, 85);
  CardFrame(0);
  WriteU32(kPlayerCardObject, 0);
  WriteU8(kRecordLocal, 1);
  EXPECT_FALSE(CardFrame(0x8000));
  EXPECT_EQ(username(), kPlayerNameList[5]);
  boxes_->calls.clear();
  ClearCalls();
  GuestFrame frame(ctx(), 64);
  Call(slots::PlayerCardNameDrawHook, {frame.locals()});
  EXPECT_EQ(boxes_->count(), 0u);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(LanCardTest, TypingKeepsFifteenCharactersAndThenCoolsDown) {
  SettingOverride name("tb_username", "Before");
  Card(true);
  Cursor(150, 85);
  EXPECT_TRUE(CardFrame(0x8000));
  EXPECT_TRUE(CardTyping());
  EXPECT_TRUE(EditingSetting("tb_username"));
  Edit().text = "ABCDEFGHIJKLMNOPQRST";
  GuestFrame frame(ctx(), 64);
  Call(slots::PlayerCardNameDrawHook, {frame.locals()});
  EXPECT_EQ(TextAt(frame.locals()), "ABCDEFGHIJKLMNO_");
  CommitTypedText("ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(username(), "ABCDEFGHIJKLMNO");
  EXPECT_TRUE(CardFrame(0));  // the typing step sees the edit has ended
  EXPECT_FALSE(CardTyping());
  EXPECT_EQ(CardCooldown(), kCardCooldownFrames);
  for (int i = 1; i < kCardCooldownFrames; ++i) EXPECT_TRUE(CardFrame(0x8000)) << i;
  EXPECT_EQ(CardCooldown(), 1);
  Cursor(150, 200);
  EXPECT_FALSE(CardFrame(0)) << "the twentieth frame hands the card back";
}

// The card's draw hands its converted name to the hook: the name being
// typed is what the card shows, and the arrows sit beside the name.
TEST_F(LanCardTest, TheCardsDrawShowsTheTypedNameWithTheArrowsAround) {
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawPlayerCard, &slots::DrawPromptThird, &slots::DrawMenuCursor,
                  &slots::DrawIconQuad, &slots::PortraitNameTextHook, &slots::SlotControlLayout,
                  &slots::GetPlayerOptionBit3, &slots::GetPlayerOptionBit4})
    Double(*s);
  Double(slots::PlayerSlotByPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  SettingOverride name("tb_username", "Before");
  Card(true);
  const char typed[] = "Ann";
  for (uint32_t i = 0; i < sizeof typed; ++i) WriteU8(0x45000000 + kNetPlayerName + i, static_cast<uint8_t>(typed[i]));
  auto name_drawn = [&] {
    for (const auto& c : Calls("DrawMenuTextBlock"))
      if (c.x == 100 && c.y == 80) return c.text;
    return std::string("(none)");
  };
  Cursor(150, 200);
  CardFrame(0);  // the card is this console's: its name may be edited
  ClearCalls();
  Call(slots::PlayerCardDraw);
  EXPECT_EQ(name_drawn(), "Ann");
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"<", ">"}));
  // A click on "Ann" (as the draw measured it) in the card's own update
  // starts typing, and the game's input does not run that frame.
  Double(slots::SyncMatchSetup);
  Cursor(105, 85);
  Pad(0).pressed = 0x8000;
  EXPECT_FALSE(Call(slots::PlayerCardUpdate).stopped);
  Pad(0).pressed = 0;
  EXPECT_TRUE(CardTyping());
  EXPECT_EQ(ReadU32(kBackSteps), 0u);
  Edit().text = "Zed";
  ClearCalls();
  Call(slots::PlayerCardDraw);
  EXPECT_EQ(name_drawn(), "Zed_");
  const auto texts = Drawn();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "<") + std::count(texts.begin(), texts.end(), ">"), 0)
      << "no arrows while typing";
  CommitTypedText("Zed");
}

}  // namespace
