// The set-up screens' entries, the held-character tests and the player
// card's entry.
#include "front_end_setup/later_screens.h"
#include "players/profile_progress.h"
#include "players/present_players.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "support/later_screens_bench.h"

namespace {

using namespace tb;

class SetupEntryTest : public tb::test::LaterScreensBench {
 protected:
  void Players(std::initializer_list<int32_t> characters) {
    uint32_t k = 0;
    for (int32_t c : characters) WriteU32(kPlayerCharacter + 4 * k++, static_cast<uint32_t>(c));
    WriteU32(kFrontEndPlayerCount, k);
  }
  int32_t Character(uint32_t k) const { return static_cast<int32_t>(ReadU32(kPlayerCharacter + 4 * k)); }
};

TEST_F(SetupEntryTest, CharacterSelectFixesStoredCharactersOutsideTheEight) {
  struct Case {
    std::initializer_list<int32_t> stored;
    uint32_t count_before;
    std::vector<int32_t> after;
    uint32_t count_after;
  };
  const Case cases[] = {
      {{12, 0}, 0, {1, 0}, 8},   // the lowest that nobody holds
      {{12}, 0, {0}, 8},
      {{8, 0}, 0, {1, 0}, 8},    // the first past the eight is fixed too
      {{9, 9}, 0, {0, 1}, 8},    // the first fixed counts as held for the second
      {{7, 3}, 0, {7, 3}, 8},    // inside the eight: left alone
      {{12, 9}, 64, {12, 9}, 64},  // all characters offered: nothing changes
  };
  for (const Case& c : cases) {
    Players(c.stored);
    WriteU32(kSelectableCharacterCount, c.count_before);
    Call(slots::CharacterSelectEnter);
    for (uint32_t k = 0; k < c.after.size(); ++k) {
      EXPECT_EQ(Character(k), c.after[k]) << "player " << k << " of case " << c.stored.begin()[0];
      EXPECT_EQ(ReadU32(kCharacterBrowse + 4 * k), static_cast<uint32_t>(c.after[k]));
    }
    EXPECT_EQ(ReadU32(kSelectableCharacterCount), c.count_after);
  }
}

TEST_F(SetupEntryTest, CharacterSelectClearsTheConfirmationsAndOffersFiftyAfterStageSeventeen) {
  Double(slots::StageCompletionAnyPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 17 ? 3 : 0; });
  Players({12});
  WriteU32(kSetupPlayerConfirmed, 1);
  WriteU32(kSetupPlayerHasChosen + 4, 1);
  WriteU32(kMenuBackChosen, 1);
  Call(slots::CharacterSelectEnter);
  EXPECT_EQ(ReadU32(kSelectableCharacterCount), 50u);
  EXPECT_EQ(Character(0), 12);  // the fifty include it
  EXPECT_EQ(ReadU32(kSetupPlayerConfirmed), 0u);
  EXPECT_EQ(ReadU32(kSetupPlayerHasChosen + 4), 0u);
  EXPECT_EQ(ReadU32(kMenuBackChosen), 0u);
  EXPECT_EQ(ReadU32(kFrontEndModel), kModel);
}

TEST_F(SetupEntryTest, HeldCharacterTests) {
  Players({2, 2, 5});
  WriteU32(kSetupPlayerHasChosen, 1);  // chose 2, then stepped back
  WriteU32(kSetupPlayerHasChosen + 4, 1);
  EXPECT_EQ(Call(slots::CharacterTaken, {2}).u32(), 0u);
  WriteU32(kSetupPlayerConfirmed + 4, 1);
  EXPECT_EQ(Call(slots::CharacterTaken, {2}).u32(), 1u);
  EXPECT_EQ(Call(slots::CharacterTaken, {5}).u32(), 1u);  // browsing, never chosen: held

  EXPECT_EQ(Call(slots::CharacterPairTaken, {2}).u32(), 0u);  // appearance differs
  WriteU32(kPlayerAppearance + 4, 2);
  EXPECT_EQ(Call(slots::CharacterPairTaken, {2}).u32(), 1u);

  WriteU32(kFrontEndPlayerCount, 0);
  EXPECT_EQ(Call(slots::CharacterTaken, {5}).u32(), 0u);
  EXPECT_EQ(Call(slots::CharacterPairTaken, {2}).u32(), 0u);
  // A count past the four players walks the four only.
  WriteU32(kFrontEndPlayerCount, 9);
  WriteU32(kPlayerCharacter + 16, 6);  // the word after the table
  EXPECT_EQ(Call(slots::CharacterTaken, {6}).u32(), 0u);
}

TEST_F(SetupEntryTest, EnterHandlersResetTheirScreens) {
  WriteU32(kControlSetupRow + 8, 5);
  WriteU32(kSetupPlayerConfirmed + 12, 1);
  WriteU32(kSetupReadyFrames, 30);
  Call(slots::FrontEndScreen18Enter);
  EXPECT_EQ(ReadU32(kControlSetupRow + 8), 2u);
  EXPECT_EQ(ReadU32(kSetupPlayerConfirmed + 12), 0u);
  EXPECT_EQ(ReadU32(kSetupReadyFrames), 0u);

  Call(slots::FrontEndScreen19Enter);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kScreen19Highlight)), -1);

  // Each set-up screen's entry clears the menu's choice and pointer flags.
  const uint32_t flags[] = {kMenuAltChosen, kMenuConfirmed, kMenuBackChosen, kBackHighlight, kPointerOnPrompt2,
                            kPointerOnPrompt1};
  for (auto* enter : {&slots::FrontEndScreen17Enter, &slots::FrontEndScreen18Enter, &slots::FrontEndScreen19Enter}) {
    for (uint32_t w : flags) WriteU32(w, 1);
    Call(*enter);
    for (uint32_t w : flags) EXPECT_EQ(ReadU32(w), 0u) << enter->guest_address() << " " << w;
  }

  for (auto [type, bits] : {std::pair{6u, 0u}, std::pair{0u, 3u}, std::pair{5u, 3u}}) {
    WriteU32(kGameTypeIndex, type);
    WriteU32(kScreen21BlinkCounter, 7);
    Call(slots::FrontEndScreen21Enter);
    EXPECT_EQ(ReadU32(kScreen21OptionBits), bits) << "game type " << type;
    EXPECT_EQ(ReadU32(kScreen21BlinkCounter), 0u);
  }
}

TEST_F(SetupEntryTest, PlayerCardShowsTheObjectsPlayerOnlyForASetupPlayer) {
  uint32_t number = 2;
  DoubleReturning(slots::FindNetPlayerStateForPlayer, 0x42600000);
  Double(slots::NetPlayerSettingGet, [&number](PPCContext& c, uint8_t*) { c.r3.u64 = number; });
  InstallAll();
  Players({4, 5, 6, 7});
  WriteU32(kPlayerCardWordB, 9);
  Call(slots::PlayerCardEnter);
  EXPECT_EQ(ReadU32(kPlayerCardObject), 0x42600000u);
  EXPECT_EQ(ReadU32(kPlayerCardCharacter), 6u);
  EXPECT_EQ(ReadU32(kPlayerCardWordA), 6u);
  EXPECT_EQ(ReadU32(kPlayerCardWordB), 0u);
  for (uint32_t bad : {4u, 0xFFFFFFFFu, 1000u}) {
    number = bad;
    Call(slots::PlayerCardEnter);
    EXPECT_EQ(ReadU32(kPlayerCardCharacter), 0u) << bad;
  }
}

// A pair is taken only when a confirmed player holds it as both character
// and appearance: one of the two alone does not take it.
TEST_F(SetupEntryTest, APairIsTakenOnlyAsCharacterAndAppearanceBoth) {
  Players({3, 2});
  WriteU32(kSetupPlayerConfirmed, 1);
  WriteU32(kSetupPlayerConfirmed + 4, 1);
  WriteU32(kPlayerAppearance, 2);
  WriteU32(kPlayerAppearance + 4, 3);
  EXPECT_EQ(Call(slots::CharacterPairTaken, {2}).u32(), 0u);
  EXPECT_EQ(Call(slots::CharacterPairTaken, {3}).u32(), 0u);
  WriteU32(kPlayerAppearance + 4, 2);
  EXPECT_EQ(Call(slots::CharacterPairTaken, {2}).u32(), 1u);
}

// With all eight held a stored character outside them becomes the first
// past the eight, the search's end.
TEST_F(SetupEntryTest, CharacterSelectWithAllEightHeldStopsAtTheEnd) {
  std::vector<int32_t> asked;
  Double(slots::CharacterTaken, [&asked](PPCContext& c, uint8_t*) {
    asked.push_back(c.r3.s32);
    c.r3.u64 = 1;
  });
  Players({12});
  WriteU32(kSelectableCharacterCount, 0);
  Call(slots::CharacterSelectEnter);
  EXPECT_EQ(Character(0), 8);
  EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
