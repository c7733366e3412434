#include <gtest/gtest.h>

#include <fmt/format.h>
#include <algorithm>
#include <map>

#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/later_screens.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "players/present_players.h"
#include "net_records/net_player_table.h"
#include "render_front/render_front.h"
#include "game/front_end_lobby/net_setup_bench.h"
#include "front_end_setup/screen_hooks.h"
#include "game_menus/player_table.h"
#include "players/option_bits.h"
#include "players/player_options.h"
#include "game_pads/pads.h"
#include "matchmaking/net_player_objects.h"
#include "unplaced_values/built_in_block.h"
#include "support/unplaced_notes.h"

namespace tb::test {
namespace {

using namespace tb::netfront;

constexpr uint32_t kA = 0x8000, kB = 0x4000, kLeft = 0x0200, kRight = 0x0100;
constexpr uint32_t kSlot3 = 0x43000000;

class PlayerCardTest : public NetSetupBench {
 protected:
  void SetUp() override {
    NetSetupBench::SetUp();
    Double(slots::SyncMatchSetup);
    Double(slots::UpdateViewLayout);
    DoubleReturning(slots::LobbyPlayerScan, 0);
    card_update_ = &Double(slots::tb_card_update, [this](PPCContext& c, uint8_t*) { c.r3.u64 = card_takes_ ? 1 : 0; });
    Double(slots::FrontEndValue50Hook, [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32, 50); });
    Double(slots::PadStickLerpX, [this](PPCContext& c, uint8_t*) { c.r3.s64 = stick_; });
    Double(slots::PlayerSlotByPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 1 ? kSlot3 : 0; });
    Double(slots::SetPlayerSlotByte880, [](PPCContext& c, uint8_t* b) { Store8(b, c.r3.u32 + 880, static_cast<uint8_t>(c.r4.u32)); });
    Double(slots::SlotControlLayout, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load8(b, c.r3.u32 + 4); });
    Double(slots::SetSlotControlLayout, [](PPCContext& c, uint8_t* b) { Store8(b, c.r3.u32 + 4, static_cast<uint8_t>(c.r4.u32)); });
    Double(slots::GetPlayerOptionBit3, [this](PPCContext& c, uint8_t*) { c.r3.u64 = bit3_; });
    Double(slots::SetPlayerOptionBit3, [this](PPCContext& c, uint8_t*) { bit3_ = c.r4.u32; });
    // The card's layout: rows from y 100, 20 apart, bands at 100 + 20 x F.
    const int32_t layout[7] = {60, 160, 20, 100, 40, 300, 60};
    for (uint32_t k = 0; k < 7; ++k) WriteU32(kCardLayout + 4 * k, static_cast<uint32_t>(layout[k]));
    WriteU32(kCardBandOffset, 0);
    WriteU32(kCardScrollSpeed, 21);
    const float factors[3] = {1.0f, 2.0f, 3.0f};
    for (uint32_t k = 0; k < 3; ++k) WriteF32(kCardBandFactors + 4 * k, factors[k]);
    WriteF32(kCardBackCorner, 350.0f);
    WriteF32(kCardBackCorner + 4, 280.0f);
    WriteU32(kMenuPadWord, 0);
    WriteU32(kSelectableCharacterCount, 8);
    WriteU32(fe::kMatchPlayerCount, 2);
    WriteU32(kFrontEndMode, 2);
    other_ = Player({.number = 0});
    mine_ = Player({.number = 1, .local = true});
    WriteU32(kPlayerCardObject, mine_);
    WriteU32(kCardRow, static_cast<uint32_t>(-1));
  }
  int32_t Frame(float y, uint32_t pressed = 0, float x = 100.0f) {
    Cursor(x, y);
    Pad(0).pressed = pressed;
    Call(slots::PlayerCardUpdate);
    Pad(0).pressed = 0;
    return static_cast<int32_t>(ReadU32(kCardRow));
  }
  CallRecorder* card_update_ = nullptr;
  bool card_takes_ = false;
  int32_t stick_ = 0;
  uint32_t bit3_ = 0;
  uint32_t other_ = 0, mine_ = 0;
};

TEST_F(PlayerCardTest, ThePointerChoosesTheCardsRows) {
  struct Case {
    bool local;
    uint8_t flags;
    float x, y;
    int32_t row;
  };
  const Case cases[] = {
      {true, 0, 100, 120, 5},  {true, 0, 100, 121, 0},  {true, 0, 100, 140, 0},  {true, 0, 100, 141, 1},
      {true, 0, 100, 161, 2},  {true, 0x04, 100, 161, 1}, {true, 0x10, 321, 90, 3}, {true, 0x10, 320, 90, 5},
      {false, 0, 100, 120, 8}, {false, 0, 100, 121, -1}, {true, 0, 351, 281, -1},
  };
  for (const Case& k : cases) {
    WriteU32(kPlayerCardObject, k.local ? mine_ : other_);
    WriteU8(kSetupFlagsByte, k.flags);
    EXPECT_EQ(Frame(k.y, 0, k.x), k.row) << k.local << " " << int(k.flags) << " " << k.x << "," << k.y;
  }
  EXPECT_EQ(ReadU32(kBackHighlight), 1u);
}

// A player's copy: without the card's bands each row takes the pointer to
// its bottom edge (the fixture's rows are 20 apart from 100, as its factors
// say); without the card's corner the back region is the back prompt's
// (x past 350, y past 280); without the card's layout no row is chosen.
TEST_F(PlayerCardTest, WithoutItsGameDataTheCardKeepsItsRowsAndItsWayBack) {
  tb::test::UnplacedNotes notes;
  WriteF32(kPromptRegionLeft, 350.0f);
  WriteF32(kBackRegionTop, 280.0f);
  for (uint32_t k = 0; k < 3; ++k) WriteU32(kCardBandFactors + 4 * k, 0);
  WriteU32(kCardBackCorner, 0);
  WriteU32(kCardBackCorner + 4, 0);
  struct Case {
    float x, y;
    int32_t row;
  } cases[] = {{100, 120, 5}, {100, 121, 0}, {100, 141, 1}, {100, 161, 2}, {349, 300, 2}, {351, 281, -1}};
  for (const Case& k : cases) EXPECT_EQ(Frame(k.y, 0, k.x), k.row) << k.x << "," << k.y;
  EXPECT_TRUE(notes.Named("kCardBandFactors"));
  EXPECT_TRUE(notes.Named("kCardBackCorner"));
  for (uint32_t k = 0; k < 7; ++k) WriteU32(kCardLayout + 4 * k, 0);
  EXPECT_EQ(Frame(130), -1);
  EXPECT_TRUE(notes.Named("kCardLayout"));
}

TEST_F(PlayerCardTest, ConfirmOnARowActsOnIt) {
  WriteU8(kSlot3 + 4, 3);
  Frame(130);  // row 0: the control layout
  Pad(0).held = 0;
  Frame(130, kA);
  EXPECT_EQ(ReadU8(kSlot3 + 4), 0u) << "layout 3 wraps to 0";
  Frame(130, kA);
  EXPECT_EQ(ReadU8(kSlot3 + 4), 1u);
  Frame(150);
  Frame(150, kA);
  EXPECT_EQ(bit3_, 1u);
  WriteU32(kPlayerCharacter + 4, 3);
  Frame(110);
  EXPECT_EQ(Frame(110, kA), 6) << "row 5 opens the strip";
  EXPECT_EQ(ReadU32(kPlayerCardCharacter), 3u);
  EXPECT_EQ(ReadU32(kSelectableCharacterCount), 50u);
  EXPECT_EQ(ReadU32(kSetupPlayerConfirmed), 1u);
  EXPECT_EQ(ReadU32(kSetupPlayerConfirmed + 4), 0u) << "the card's player chooses";
  Record(slots::PlaySoundEffect);
  ClearCalls();
  Frame(130, kB);
  EXPECT_EQ(ReadU32(kCardRow), static_cast<uint32_t>(-1)) << "back closes the strip";
  const auto sounds = Calls("PlaySoundEffect");
  ASSERT_EQ(sounds.size(), 1u) << "with the menu's press sound";
  EXPECT_EQ(sounds[0].u(4), 199u);
  Frame(130, kB);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u);
}

TEST_F(PlayerCardTest, AChosenCharacterWaitsForItsAssignment) {
  WriteU32(kCardRow, 6);
  WriteU32(kPlayerCardCharacter, 2);
  WriteU32(kPlayerCardWordA, 2);
  Frame(0, kRight);
  EXPECT_EQ(ReadU32(kPlayerCardCharacter), 3u);
  EXPECT_EQ(ReadU32(kPlayerCardWordB), 21u) << "the strip scrolls toward it";
  Frame(0, kA);
  EXPECT_EQ(ReadU32(kCardRow), 7u);
  EXPECT_EQ(ReadU32(kRequestedCharacter + 4), 3u);
  EXPECT_EQ(ReadU8(kSlot3 + 880), 255u) << "choosing";
  // Another player holds 3 as both assignment and request: choose again.
  WriteU32(kPlayerCharacter, 3);
  WriteU32(kRequestedCharacter, 3);
  EXPECT_EQ(Frame(0), 6);
  WriteU32(kCardRow, 7);
  WriteU32(kPlayerCharacter, 0);
  Frame(0);
  EXPECT_EQ(ReadU32(kCardRow), 7u) << "nobody holds it yet";
  WriteU32(kPlayerCharacter + 4, 3);
  Record(slots::PlaySoundEffect);
  ClearCalls();
  EXPECT_EQ(Frame(0), -1);
  EXPECT_EQ(ReadU8(kSlot3 + 880), 3u);
  const auto sounds = Calls("PlaySoundEffect");
  ASSERT_EQ(sounds.size(), 1u) << "the assignment sounds the press";
  EXPECT_EQ(sounds[0].u(4), 199u);
}

TEST_F(PlayerCardTest, TheValueStepsWithinItsRange) {
  WriteU32(kCardRow, 4);
  WriteU32(kPlayerSetupValue + 4, 4);
  WriteU32(kSetupPlayerStickFree, 1);
  Frame(0, kRight);
  Frame(0, kRight);
  EXPECT_EQ(ReadU32(kPlayerSetupValue + 4), 5u) << "at most 5";
  stick_ = -2;
  Frame(0);
  EXPECT_EQ(ReadU32(kPlayerSetupValue + 4), 4u);
  Frame(0);
  EXPECT_EQ(ReadU32(kPlayerSetupValue + 4), 4u) << "one step a push";
  stick_ = 0;
  Frame(0);
  WriteU32(kPlayerSetupValue + 4, 0);
  Frame(0, kLeft);
  EXPECT_EQ(ReadU32(kPlayerSetupValue + 4), 0u) << "at least 0";
  EXPECT_EQ(Frame(0, kA), -1);
}

TEST_F(PlayerCardTest, ThePortsNameEditingCanTakeTheFrame) {
  card_takes_ = true;
  Frame(130, kB);
  EXPECT_EQ(ReadU32(kBackSteps), 0u);
  EXPECT_EQ(card_update_->count(), 1u);
}

// The strip's choice steps within the eight characters by the pad or, while
// the strip is at rest, the stick; the strip then scrolls 21 a frame toward
// it, a portrait (84) at a time.
TEST_F(PlayerCardTest, TheStripStepsWithinTheCharactersAndScrollsTowardTheChoice) {
  struct Case {
    int32_t c, index, offset;
    uint32_t press;
    int32_t stick;
    int32_t want_c, want_index, want_offset;
  };
  const Case cases[] = {
      {3, 3, 0, kLeft, 0, 2, 2, 63},   // back past a portrait
      {1, 1, 0, kLeft, 0, 0, 0, 63},
      {0, 0, 0, kLeft, 0, 0, 0, 0},    // the first stays
      {6, 6, 0, kRight, 0, 7, 6, 21},
      {7, 7, 0, kRight, 0, 7, 7, 0},   // the last stays
      {3, 2, 63, 0, 0, 3, 3, 0},       // reaching a whole portrait moves the index
      {3, 2, 62, 0, 0, 3, 2, 83},
      {2, 2, 21, 0, 0, 2, 2, 0},       // back to rest without a wrap
      {2, 2, 20, 0, 0, 2, 1, 83},
      {3, 3, 0, 0, -2, 2, 2, 63},      // the stick at rest
      {3, 3, 0, 0, 1, 4, 3, 21},
      {3, 3, 0, 0, -1, 3, 3, 0},
      {0, 0, 0, 0, -2, 0, 0, 0},
      {7, 7, 0, 0, 1, 7, 7, 0},
      {3, 3, 21, 0, -2, 3, 3, 0},      // the stick waits while the strip moves
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(fmt::format("{} {} {} {:x} {}", k.c, k.index, k.offset, k.press, k.stick));
    WriteU32(kCardRow, 6);
    WriteU32(kPlayerCardCharacter, static_cast<uint32_t>(k.c));
    WriteU32(kPlayerCardWordA, static_cast<uint32_t>(k.index));
    WriteU32(kPlayerCardWordB, static_cast<uint32_t>(k.offset));
    stick_ = k.stick;
    EXPECT_EQ(Frame(0, k.press), 6);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kPlayerCardCharacter)), k.want_c);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kPlayerCardWordA)), k.want_index);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kPlayerCardWordB)), k.want_offset);
  }
}

// Without its speed the strip moves a whole portrait a frame (at 0 it never
// reached the choice).
TEST_F(PlayerCardTest, WithoutItsSpeedTheStripMovesAPortraitAFrame) {
  tb::test::UnplacedNotes notes;
  WriteU32(kCardScrollSpeed, 0);
  WriteU32(kCardRow, 6);
  WriteU32(kPlayerCardCharacter, 3);
  WriteU32(kPlayerCardWordA, 2);
  WriteU32(kPlayerCardWordB, 0);
  Frame(0);
  EXPECT_EQ(ReadU32(kPlayerCardWordA), 3u);
  EXPECT_EQ(ReadU32(kPlayerCardWordB), 0u);
  EXPECT_TRUE(notes.Named("kCardScrollSpeed"));
}

// Confirm on the second option row flips its bit (only its low bit read);
// on the value row it opens the value choice; on another console's row it
// does nothing.
TEST_F(PlayerCardTest, ConfirmFlipsTheSecondBitOrOpensTheValue) {
  uint32_t bit4 = 0;
  Double(slots::GetPlayerOptionBit4, [&bit4](PPCContext& c, uint8_t*) { c.r3.u64 = bit4; });
  CallRecorder& set4 = Double(slots::SetPlayerOptionBit4);
  for (uint32_t was : {0u, 1u, 3u}) {
    bit4 = was;
    WriteU32(kCardRow, static_cast<uint32_t>(-1));
    EXPECT_EQ(Frame(161), 2);
    EXPECT_EQ(Frame(161, kA), 2);
    ASSERT_EQ(set4.count(), 1u) << was;
    EXPECT_EQ(set4.last().r[0], 1u) << "the card's player";
    EXPECT_EQ(set4.last().r[1], was & 1 ? 0u : 1u) << was;
    set4.calls.clear();
  }
  WriteU8(kSetupFlagsByte, 0x10);
  EXPECT_EQ(Frame(90, 0, 321), 3);
  EXPECT_EQ(Frame(90, kA, 321), 4);
  WriteU8(kSetupFlagsByte, 0);
  WriteU32(kPlayerCardObject, other_);
  WriteU32(kCardRow, static_cast<uint32_t>(-1));
  EXPECT_EQ(Frame(120), 8);
  EXPECT_EQ(Frame(120, kA), 8);
  EXPECT_EQ(set4.count(), 0u);
  EXPECT_EQ(ReadU32(kBackSteps), 0u);
}

// Over the lobby's players the pointer keeps the card's row: confirm opens
// the hovered player's card (the screen again, over that player's object)
// instead of acting on the row.
TEST_F(PlayerCardTest, ConfirmOverALobbyPlayerOpensThatPlayersCard) {
  Record(slots::PlaySoundEffect);
  bool scanned = false;
  Double(slots::LobbyPlayerScan, [&scanned](PPCContext& c, uint8_t*) { c.r3.u64 = scanned ? 1 : 0; });
  struct Case {
    bool scanned;
    int32_t hovered;
    uint32_t press;
    float y;
    int32_t want_row;
    uint32_t want_request;
    bool other_card;
    size_t sounds;
    uint8_t want_layout;
  };
  const Case cases[] = {
      {true, 0, kA, 161, 0, 37, true, 2, 3},  // the row under the pointer is not taken
      {true, -1, 0, 161, 0, 0xFFFFFFFF, false, 0, 3},
      {false, 0, kA, 161, 2, 0xFFFFFFFF, true, 1, 3},
      {false, -1, kA, 130, 0, 0xFFFFFFFF, false, 0, 0},  // nobody hovered: the layout row acts
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(fmt::format("{} {} {:x}", k.scanned, k.hovered, k.press));
    WriteU32(kPlayerCardObject, mine_);
    WriteU8(kSlot3 + 4, 3);
    WriteU32(kCardRow, 0);
    WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
    WriteU32(kPointerLobbyPlayer, static_cast<uint32_t>(k.hovered));
    scanned = k.scanned;
    ClearCalls();
    EXPECT_EQ(Frame(k.y, k.press), k.want_row);
    EXPECT_EQ(ReadU32(kRequestedScreen), k.want_request);
    EXPECT_EQ(ReadU32(kPlayerCardObject), k.other_card ? other_ : mine_);
    const auto sounds = Calls("PlaySoundEffect");
    EXPECT_EQ(sounds.size(), k.sounds);
    for (const auto& sound : sounds) EXPECT_EQ(sound.u(4), 199u);
    EXPECT_EQ(ReadU8(kSlot3 + 4), k.want_layout);
    EXPECT_EQ(ReadU32(kBackSteps), 0u);
  }
}

// The card's draw over the update's fixture: texts as drawn, the portraits
// and the strip recorded.
class PlayerCardDrawTest : public PlayerCardTest {
 protected:
  static constexpr uint32_t kTable = 0x42900000;  // the port's copy of the portrait table
  void SetUp() override {
    PlayerCardTest::SetUp();
    RecordDrawing();
    for (auto* s : SlotList{&slots::DrawMenuBackdrop, &slots::DrawPlayerCard, &slots::DrawPromptThird, &slots::DrawMenuCursor,
                    &slots::DrawCharacterPortrait, &slots::DrawIconQuad})
      Record(*s);
    Double(slots::PortraitTableHook, [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32, kTable); });
    Double(slots::PortraitNameTextHook);
    hook_ = &Record(slots::PlayerCardNameDrawHook);
    Double(slots::GetPlayerOptionBit4, [this](PPCContext& c, uint8_t*) { c.r3.u64 = bit4_; });
    Double(slots::NetPlayerQueryForMenu, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? mine_ : 0; });
    peer_ = &Double(slots::PeerInfoForCard, [this](PPCContext& c, uint8_t*) { c.r3.u64 = linked_ ? 1 : 0; });
    WriteU32(kCardNameX, 200);
    WriteU32(kCardNameY, 50);
    for (uint32_t c = 0; c < 8; ++c) {
      WriteU16(kCharacterTable + 12 * c, static_cast<uint16_t>(100 + c));
      WriteU8(kCharacterTable + 12 * c + 3, static_cast<uint8_t>(10 + c));
    }
    for (uint32_t l = 0; l < 8; ++l) WriteU16(mp::kLayoutNameTable + 4 * l, static_cast<uint16_t>(300 + l));
    for (uint32_t v = 0; v <= 10; ++v) WriteU16(kPlayerValueTable + 8 * v, static_cast<uint16_t>(500 + v));
    WriteF32(kCardPortraitFloats + 8, 0.5f);
  }
  void Name(uint32_t object, const std::string& name) {
    for (uint32_t i = 0; i < 17; ++i) WriteU8(object + kNetPlayerName + i, i < name.size() ? name[i] : 0);
  }
  // (text, x, y, colour) of every menu text drawn, in order.
  struct Drawn {
    std::string text;
    int32_t x, y;
    uint32_t colour;
  };
  std::vector<Drawn> Texts() {
    std::vector<Drawn> out;
    for (const auto& c : Calls("DrawMenuTextBlock")) out.push_back({c.text, c.x, c.y, c.u(8)});
    return out;
  }
  bool Shows(const std::string& text) {
    for (const auto& d : Texts())
      if (d.text == text) return true;
    return false;
  }
  void Draw() {
    ClearCalls();
    Call(slots::PlayerCardDraw);
  }
  CallRecorder* hook_ = nullptr;
  CallRecorder* peer_ = nullptr;
  uint32_t bit4_ = 0;
  bool linked_ = false;
};

TEST_F(PlayerCardDrawTest, ThisConsolesCardShowsItsHeadAndRows) {
  WriteU32(kPlayerCharacter + 4, 3);
  Name(mine_, "Ann");
  bit3_ = 1;
  WriteU32(kCardRow, 0);
  Draw();
  const auto icon = Calls("DrawIconQuad");
  ASSERT_EQ(icon.size(), 1u);
  EXPECT_EQ(icon[0].u(3), kTable + 16 * 13 + 0x100000) << "character 3's portrait from the port's table";
  EXPECT_DOUBLE_EQ(icon[0].f[0], 300.0);
  EXPECT_DOUBLE_EQ(icon[0].f[1], 60.0);
  EXPECT_DOUBLE_EQ(icon[0].f[2], 20.0) << "40 high, half as wide";
  ASSERT_EQ(hook_->count(), 1u);
  const auto t = Texts();
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[0].text, "Ann");
  EXPECT_EQ(t[0].x, 200);
  EXPECT_EQ(t[0].y, 50);
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"T40266", "T103"}, {"T40296", "T300"}, {"T40267", "T40268"}, {"T40274", "T40052"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(t[1 + 2 * i].text, rows[i].first);
    EXPECT_EQ(t[1 + 2 * i].x, 60);
    EXPECT_EQ(t[1 + 2 * i].y, 100 + 20 * static_cast<int32_t>(i));
    EXPECT_EQ(t[2 + 2 * i].text, rows[i].second);
    EXPECT_EQ(t[2 + 2 * i].x, 160);
  }
  const auto bars = Calls("DrawSelectionBar");
  ASSERT_EQ(bars.size(), 1u) << "the row being chosen";
  EXPECT_EQ(bars[0].s(4), 119);
  EXPECT_EQ(Count("DrawMenuCursor"), 1u);

  // The locked fourth row is dimmed and shows its off value; the set-up
  // value sits under the name, barred while it is chosen.
  WriteU8(kSetupFlagsByte, 0x14);
  bit4_ = 1;
  WriteU32(kPlayerSetupValue + 4, 2);
  WriteU32(kCardRow, 3);
  Draw();
  const auto u = Texts();
  ASSERT_EQ(u.size(), 10u);
  EXPECT_EQ(u[1].text, "T502");
  EXPECT_EQ(u[1].y, 110);
  EXPECT_EQ(u[8].colour, 0x70u);
  EXPECT_EQ(u[9].text, "T40052");
  EXPECT_EQ(u[9].colour, 0x70u);
  ASSERT_EQ(Count("DrawSelectionBar"), 1u);
  EXPECT_EQ(Calls("DrawSelectionBar")[0].s(6), 110 + 20 + 1) << "the value's own height";
}

// The card's player is player 1: until a character is chosen the head is
// character 1's, and character 0 is a choice like any other.
// Without its portrait's shape the card shows no portrait; without its
// layout, none of the card: only the common parts.
TEST_F(PlayerCardDrawTest, WithoutItsShapeOrLayoutTheCardShowsLess) {
  tb::test::UnplacedNotes notes;
  Name(mine_, "Ann");
  for (uint32_t k = 0; k < 3; ++k) WriteU32(kCardPortraitFloats + 4 * k, 0);
  Draw();
  EXPECT_EQ(Count("DrawIconQuad"), 0u);
  EXPECT_TRUE(Shows("Ann"));
  EXPECT_TRUE(notes.Named("kCardPortraitFloats"));
  for (uint32_t k = 0; k < 7; ++k) WriteU32(kCardLayout + 4 * k, 0);
  Draw();
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Count("DrawPromptThird"), 1u);
  EXPECT_TRUE(notes.Named("kCardLayout"));
}

TEST_F(PlayerCardDrawTest, TheHeadIsTheChosenCharactersOrThePlayersOwnBeforeAChoice) {
  struct Case {
    int32_t chosen;
    uint32_t icons, entry;
    std::string name;  // the character row's value, "" none
  };
  for (const Case& k : {Case{-1, 1, 11, "T101"}, Case{0, 1, 10, "T100"}, Case{1, 1, 11, "T101"},
                        Case{3, 1, 13, "T103"}, Case{64, 0, 0, ""}}) {
    WriteU32(kPlayerCharacter + 4, static_cast<uint32_t>(k.chosen));
    Draw();
    const auto icon = Calls("DrawIconQuad");
    ASSERT_EQ(icon.size(), k.icons) << k.chosen;
    if (k.icons != 0) {
      EXPECT_EQ(icon[0].u(3), kTable + 16 * k.entry + 0x100000) << k.chosen;
    }
    const auto t = Texts();
    const auto row = std::find_if(t.begin(), t.end(), [](const Drawn& d) { return d.text == "T40266"; });
    ASSERT_NE(row, t.end());
    ASSERT_NE(row + 1, t.end());
    EXPECT_EQ(row[1].text, k.name.empty() ? "T40296" : k.name) << k.chosen;
  }
}

// The layout row names the slot's layout; one past the eight names shows
// the first, and so does any later one.
TEST_F(PlayerCardDrawTest, TheLayoutRowNamesTheSlotsLayout) {
  for (auto [layout, name] : {std::pair{0, "T300"}, {7, "T307"}, {8, "T300"}, {9, "T300"}}) {
    WriteU8(kSlot3 + 4, static_cast<uint8_t>(layout));
    Draw();
    const auto t = Texts();
    const auto row = std::find_if(t.begin(), t.end(), [](const Drawn& d) { return d.text == "T40296"; });
    ASSERT_NE(row, t.end());
    ASSERT_NE(row + 1, t.end());
    EXPECT_EQ(row[1].text, name) << layout;
  }
}

TEST_F(PlayerCardDrawTest, TheStripAndTheValueChoiceReplaceTheHead) {
  WriteU32(kCardRow, 6);
  WriteU32(kPlayerCardCharacter, 1);
  WriteU32(kPlayerCardWordA, 1);
  WriteU32(kPlayerCardWordB, 10);
  WriteU32(kSelectableCharacterCount, 3);
  Draw();
  EXPECT_EQ(Count("DrawIconQuad"), 0u);
  EXPECT_EQ(hook_->count(), 0u);
  const auto strip = Calls("DrawCharacterPortrait");
  ASSERT_EQ(strip.size(), 3u) << "characters 0..2 of three";
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(strip[k].u(7), k);
    EXPECT_EQ(strip[k].s(5), 213 + 84 * (static_cast<int32_t>(k) - 1) - 10);
    EXPECT_EQ(strip[k].s(6), 60);
    EXPECT_EQ(strip[k].u(9), slots::CharacterPairTaken.guest_address());
  }
  EXPECT_EQ(Texts()[0].text, "T40021");
  EXPECT_EQ(Texts()[0].y, 0) << "60 above the portrait";
  EXPECT_EQ(Texts()[0].x, 213 - 50);
  EXPECT_TRUE(Shows("T101")) << "the candidate's name on the character row";
  EXPECT_EQ(Count("DrawMenuCursor"), 0u);

  WriteU32(kPlayerCardWordA, 0);
  WriteU32(kPlayerCardCharacter, static_cast<uint32_t>(-1));
  Draw();
  EXPECT_EQ(Calls("DrawCharacterPortrait")[0].s(7), 0) << "the centre always, then 1 and 2";
  EXPECT_EQ(Count("DrawCharacterPortrait"), 3u);

  // Three each side of the centre when there are characters for them.
  WriteU32(kSelectableCharacterCount, 20);
  WriteU32(kPlayerCardWordA, 10);
  Draw();
  const auto seven = Calls("DrawCharacterPortrait");
  ASSERT_EQ(seven.size(), 7u);
  for (int32_t k = -3; k <= 3; ++k) {
    EXPECT_EQ(seven[static_cast<size_t>(k + 3)].s(7), 10 + k);
    EXPECT_EQ(seven[static_cast<size_t>(k + 3)].s(5), 213 + 84 * k - 10);
  }

  WriteU32(kCardRow, 4);
  WriteU32(kPlayerSetupValue + 4, 4);
  Draw();
  const auto t = Texts();
  EXPECT_EQ(t[0].text, "T40022");
  EXPECT_EQ(t[0].y, 60 - 15 - 10);
  EXPECT_EQ(t[1].text, "T504");
  EXPECT_EQ(t[1].y, 60 + 15 - 10);
  EXPECT_EQ(Count("DrawMenuCursor"), 0u);
}

TEST_F(PlayerCardDrawTest, AnotherConsolesCardShowsOneRowAndTheLinkIcon) {
  WriteU32(kPlayerCardObject, other_);
  WriteU32(kCardRow, 8);
  // The name as the peer sent it: its 17 bytes, control characters
  // dropped, at most 16 characters.
  for (auto [sent, shown] : std::vector<std::pair<std::string, std::string>>{
           {"Bob\x01\x1b[31m-with-a-very-long-name", "Bob[31m-with-a-"}, {"Bob-with-a-very-long-name", "Bob-with-a-very-"}}) {
    Name(other_, sent);
    Draw();
    const auto t = Texts();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, shown);
    EXPECT_EQ(t[1].text, "T40271");
  }
  EXPECT_EQ(Count("DrawSelectionBar"), 1u);
  EXPECT_EQ(Count("DrawDebugTexturedQuad"), 0u);
  EXPECT_EQ(peer_->last().r[0], mine_) << "the menu pad's own player";
  linked_ = true;
  ApplyBuiltInBlock(base());
  // A player's copy names no peer icon: none is drawn, which one line says.
  {
    tb::test::UnplacedNotes notes;
    Draw();
    EXPECT_EQ(Count("DrawDebugTexturedQuad"), 0u);
    EXPECT_TRUE(notes.Named("kCardPeerIconEntry"));
  }
  WriteU32(kCardPeerIconEntry, 12);
  Draw();
  auto icon = Calls("DrawDebugTexturedQuad");
  ASSERT_EQ(icon.size(), 1u);
  EXPECT_DOUBLE_EQ(icon[0].f[0], 60 + 100 + 10);
  EXPECT_DOUBLE_EQ(icon[0].f[1], 100);
  EXPECT_EQ(icon[0].u(4), 255u);
  // On the program's size a square a text row (16) high.
  EXPECT_DOUBLE_EQ(icon[0].f[2], 60 + 100 + 10 + 16);
  EXPECT_DOUBLE_EQ(icon[0].f[3], 100 + 16);
  WriteF32(kCardPeerIconSize, 12.0f);
  Draw();
  icon = Calls("DrawDebugTexturedQuad");
  ASSERT_EQ(icon.size(), 1u);
  // A square of the icon size over the whole texture, in no view and world
  // slot 0, filter 1 and address mode 2.
  EXPECT_EQ((std::vector<double>(icon[0].f + 2, icon[0].f + 8)), (std::vector<double>{182, 112, 0, 0, 1, 1}));
  EXPECT_EQ((std::vector<uint32_t>{icon[0].u(9), icon[0].u(10), icon[0].stack[0], icon[0].stack[1]}),
            (std::vector<uint32_t>{0, 0, 1, 2}));
}

TEST_F(PlayerCardDrawTest, NoCardOrAPlayerPastTheFourDrawsTheCommonPartsOnly) {
  for (uint32_t object : {0u, Player({.number = 9, .local = true})}) {
    WriteU32(kPlayerCardObject, object);
    Draw();
    EXPECT_EQ(Names(), (std::vector<std::string>{"DrawMenuBackdrop", "DrawPlayerCard", "DrawPromptThird", "DrawMenuCursor"}))
        << object;
  }
}

// Screen 37 whole, by card and mode: the backdrop and the cards, the head
// (portrait, name, the set-up value under it), the strip or the value
// choice in its place, the four rows of this console's player with the bar
// on the chosen one, another console's one row with its link icon, then
// the back prompt and the cursor (none while a character or the value is
// being chosen).
TEST_F(PlayerCardDrawTest, TheCardDrawsItsWholePictureByCardAndMode) {
  WriteU32(kPlayerCharacter, 5);
  WriteU32(kPlayerCharacter + 4, 3);
  WriteU8(kSlot3 + 4, 2);
  WriteU32(kPlayerSetupValue + 4, 2);
  WriteU32(kPlayerCardCharacter, 1);
  WriteU32(kPlayerCardWordA, 1);
  WriteU32(kPlayerCardWordB, 10);
  WriteU32(kSelectableCharacterCount, 3);
  WriteF32(kCardPortraitFloats, 0.25f);
  WriteF32(kCardPortraitFloats + 4, 0.75f);
  WriteF32(kCardPeerIconSize, 12.0f);
  WriteU32(kCardPeerIconEntry, 3);
  Name(mine_, "Ann");
  Name(other_, "Bob");
  bit3_ = 1;
  const auto icon = [](uint32_t entry) {
    // Then the quad core's words: no view, world slot 1, filter 2, address 0.
    return fmt::format("icon {:#x} 300 60 20 40 0.25 0.25 0.75 0.75 0 0 1 2 0", kTable + 16 * entry + 0x100000);
  };
  const auto bar = [](int32_t y) { return fmt::format("bar 58,{} 163,{} 0x32", y - 1, y + 14); };
  // This console's rows: the character, the layout, bit 3 on, bit 4.
  const auto rows = [&bar](int32_t barred, const std::string& character, const std::string& bit4, const std::string& colour) {
    const std::pair<std::string, std::string> line[4] = {
        {"T40266", character}, {"T40296", "T302"}, {"T40267", "T40268"}, {"T40274", bit4}};
    std::vector<std::string> out;
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t y = 100 + 20 * i;
      const std::string c = i == 3 ? colour : "0xff";
      if (barred == i) out.push_back(bar(y));
      out.push_back(fmt::format("block {} 60,{} {}", line[i].first, y, c));
      out.push_back(fmt::format("block {} 160,{} {}", line[i].second, y, c));
    }
    return out;
  };
  const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    bool local;
    int32_t row;
    uint8_t flags;
    uint32_t bit4;
    bool linked;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {true, 0, 0, 1, false,
       join({icon(13), "block Ann 200,50 0xff"}, rows(1, "T103", "T40051", "0xff"))},
      {true, 3, 0x14, 1, false,
       join({icon(13), "block Ann 200,50 0xff", "bar 198,109 303,131 0x32", "block T502 200,110 0xff"},
            rows(-1, "T103", "T40052", "0x70"))},
      {true, 6, 0, 0, false,
       join({"block T40021 163,0 0xff", "portrait 51..374 119,60 0 0", "portrait 51..374 203,60 1 0",
             "portrait 51..374 287,60 2 0"},
            rows(-1, "T101", "T40052", "0xff"))},
      {true, 4, 0x10, 0, false,
       join({"block T40022 163,35 0xff", "block T502 163,65 0xff"}, rows(-1, "T103", "T40052", "0xff"))},
      {false, 8, 0, 0, false, {icon(15), "block Bob 200,50 0xff", bar(100), "block T40271 60,100 0xff"}},
      {false, -1, 0, 0, true,
       {icon(15), "block Bob 200,50 0xff", "block T40271 60,100 0xff",
        fmt::format("quad {:#x} 170,100 182,112 0xff", kFrontEndTextureTable + 48 + 0x100000)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.local ? "local" : "remote") << " row " << c.row);
    WriteU32(kPlayerCardObject, c.local ? mine_ : other_);
    WriteU32(kCardRow, static_cast<uint32_t>(c.row));
    WriteU8(kSetupFlagsByte, c.flags);
    bit4_ = c.bit4;
    linked_ = c.linked;
    Draw();
    std::vector<std::string> want = join({"backdrop", "cards"}, c.lines);
    want.push_back("prompt 3");
    if (c.row != 6 && c.row != 4) want.push_back("cursor");
    const uint32_t taken = slots::CharacterPairTaken.guest_address();
    EXPECT_EQ(FrontEndBench::Drawn([taken](const FrontEndCall& k) -> std::string {
                if (k.name == "DrawIconQuad")
                  return fmt::format("icon {:#x} {} {} {} {} {} {} {} {} {} {} {} {} {}", k.u(3), k.f[0], k.f[1],
                                     k.f[2], k.f[3], k.f[4], k.f[5], k.f[6], k.f[7], k.stack[1], k.stack[2],
                                     k.stack[3], k.stack[4], k.stack[5]);
                if (k.name == "DrawCharacterPortrait")
                  return fmt::format("portrait {}..{} {},{} {} {}", k.s(3), k.s(4), k.s(5), k.s(6), k.s(7), k.u(8)) +
                         (k.u(9) == taken ? "" : " untested");
                if (k.name == "DrawDebugTexturedQuad")
                  return fmt::format("quad {:#x} {},{} {},{} {:#x}", k.u(3), k.f[0], k.f[1], k.f[2], k.f[3], k.u(4));
                return {};
              }),
              want);
  }
}

}  // namespace
}  // namespace tb::test
