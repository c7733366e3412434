// Switching a modifier on and off: the active bits of each player and the
// effects, over coded modifier records.
#include <string>
#include <vector>

#include "players/profile_progress.h"
#include "game_audio/game_audio.h"
#include "game_menus/modifiers.h"
#include "players/present_players.h"
#include "characters/characters.h"
#include "render_text/text_bank.h"
#include "menus_bench.h"
#include "player_control/inventory.h"
#include "player_control/kill_notices.h"
#include "players/player_record.h"
#include "players/item_tables.h"
#include "players/record_accessors.h"
#include "game_setup/game_setup.h"
#include "stage_words/game_state_words.h"
#include "player_support/player_support.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

// Checks what switching a modifier on or off does to guest memory and to the game routines it
// calls, by running the apply and revert code over doubles. Text ids collect in a list, gifts
// succeed unless a test replaces that double, and sounds and gifts are counted. Effects can depend
// on the current player and on the number of players, so a test sets both up before the call.
// Counts and lists grow over a whole test, so a repeated check has to clear the list or compare
// with an earlier count.
class ModifierEffectsTest : public MenusBench {
 protected:
  static constexpr uint32_t kProfile = 0x42700000;
  void SetUp() override {
    MenusBench::SetUp();
    // The id comes back as its own text address, so the message double records ids that a test can
    // compare directly.
    Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32; });
    Double(slots::ShowOnScreenMessage, [this](PPCContext& c, uint8_t*) { shown_.push_back(c.r3.u32); });
    sound_ = &Double(slots::PlaySoundEffect);
    give_ = &Double(slots::GiveInventoryItem, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::GivePlayerAmmo);
    Double(slots::AmmoTypeAmount);
    Double(slots::ActiveProfileSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = kProfile; });
  }
  void Flags(uint32_t id, uint32_t flags) { WriteU32(kModifierRecords + 16 * id + 12, flags); }
  // One byte per modifier id, one bit per player: bit 2 (0x04) is player 2.
  uint8_t Active(uint32_t id) const { return ReadU8(kModifierActiveBits + id); }
  std::vector<uint32_t> shown_;
  tb::test::CallRecorder *sound_ = nullptr, *give_ = nullptr;
};

TEST_F(ModifierEffectsTest, ASharedModifierAppliesOnceForFourPlayersAndRevertsForAll) {
  for (uint32_t i = 0; i < 4; ++i) Player(i);
  Call(slots::SelectCurrentPlayer, {2});
  Flags(5, 0x04 | 0x20);
  Flags(7, 0x04);
  Flags(23, 0x04 | 0x10);
  // Bits 4 and 5 belong to none of the four players, which shows that a shared modifier overwrites
  // the byte instead of adding to it.
  WriteU8(kModifierActiveBits + 5, 0x30);
  Call(slots::ApplyModifiersForAllPlayers, {5});
  EXPECT_EQ(Active(5), 0x0F);  // the old bits are replaced
  Call(slots::ApplyModifiersForAllPlayers, {7});
  // Without flag 0x20 the walk applies it player by player: bits 1, 2, 4 and 8 add up to 0x0F.
  EXPECT_EQ(Active(7), 0x0F);
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 2u);
  Call(slots::RevertModifier, {5});
  // Flag 0x20 makes the undo shared too: one call clears all four bits.
  EXPECT_EQ(Active(5), 0);
  Call(slots::RevertModifier, {7});
  EXPECT_EQ(Active(7), 0x0B);  // only the current player's bit
  Call(slots::ApplyModifier, {23});
  EXPECT_EQ(Active(23), 0);  // one-shot: no bits kept
  // Ids 1..80 own an active byte; past them the bytes are other game words,
  // whatever a record there holds.
  for (uint32_t id : {80u, 81u, 152u}) {
    Flags(id, 0x04);
    WriteU8(kModifierActiveBits + id, 0x50);
    Call(slots::ApplyModifier, {id});
    // For id 80 player 2's bit turns 0x50 into 0x54 and the undo takes it out again; for 81 and
    // 152 neither call changes the byte.
    EXPECT_EQ(Active(id), id == 80 ? 0x54 : 0x50) << id;
    Call(slots::RevertModifier, {id});
    EXPECT_EQ(Active(id), 0x50) << id;
  }
}

TEST_F(ModifierEffectsTest, EffectsAndTheirUndoFollowTheGameWords) {
  Player(0).Current();
  const uint32_t byte4998 = RecordAddress(0) + 4998;
  Call(slots::ApplyModifier, {2});
  Call(slots::ApplyModifier, {2});  // already on: no second text
  EXPECT_EQ(ReadU8(byte4998), 1);
  Call(slots::RevertModifier, {2});
  EXPECT_EQ(ReadU8(byte4998), 0);
  EXPECT_EQ(shown_, (std::vector<uint32_t>{45071, 45086}));
  Call(slots::ApplyModifier, {17});
  EXPECT_EQ(give_->count(), 1u);
  EXPECT_EQ(give_->last().r[0], 18u);
  // Modifier 33's gift follows the variant.
  Call(slots::ApplyModifier, {33});
  EXPECT_EQ(give_->last().r[0], 2u);
  WriteU32(kVariantMode, 1);
  Call(slots::ApplyModifier, {33});
  // One gift came from modifier 17 and one from 33 with the variant word at 0; with the word at 1,
  // 33 gives two, items 25 and 17.
  EXPECT_EQ(give_->count(), 4u);
  EXPECT_EQ(give_->calls[2].r[0], 25u);
  EXPECT_EQ(give_->last().r[0], 17u);
  WriteU32(kVariantMode, 0);
  auto& unlock = Double(slots::UnlockModifier);
  Call(slots::ApplyModifier, {37});
  EXPECT_EQ(unlock.last().r[0], kProfile);
  EXPECT_EQ(unlock.last().r[1], 2u);
  // The count covers the whole test, so none of the earlier effects played a sound.
  EXPECT_EQ(sound_->count(), 1u);
  EXPECT_EQ(sound_->last().r[1], 159u);
}

// Modifier 4 fills every player's ammunition with its text; modifier 6
// clears the others' byte 4998 (not the current player's), with a sound, and
// gives the current player back.
TEST_F(ModifierEffectsTest, TheAmmoAndTheOthersGiftModifiersReachTheirPlayers) {
  for (uint32_t i = 0; i < 3; ++i) Player(i);
  Player(1).Current();
  auto& ammo = Double(slots::GiveAllAmmo);
  Call(slots::ApplyModifier, {4});
  EXPECT_EQ(ammo.count(), 1u);
  EXPECT_EQ(shown_, (std::vector<uint32_t>{45073}));
  for (uint32_t i = 0; i < 3; ++i) WriteU8(RecordAddress(i) + 4998, 1);
  const size_t sounds = sound_->count();
  Call(slots::ApplyModifier, {6});
  EXPECT_EQ(ReadU8(RecordAddress(0) + 4998), 0);
  EXPECT_EQ(ReadU8(RecordAddress(1) + 4998), 1) << "the current player keeps its own";
  EXPECT_EQ(ReadU8(RecordAddress(2) + 4998), 0);
  EXPECT_EQ(ReadU32(kControlPlayerIndex), 1u);
  EXPECT_EQ(sound_->count(), sounds + 1);
}

TEST_F(ModifierEffectsTest, SinglePlayerGiftsNeedOnePlayerAndStageCodesNeedThePreviousStages) {
  Call(slots::ApplyModifier, {17});  // no player present (the front end's model display): no gift either
  EXPECT_EQ(give_->count(), 0u);
  Player(0).Current();
  Player(1);
  Call(slots::ApplyModifier, {17});
  Call(slots::ApplyModifier, {33});
  // Modifiers 17 and 33 both gave items to a lone player in an earlier test; a second present
  // player is enough to stop them.
  EXPECT_EQ(give_->count(), 0u);
  std::vector<uint32_t> completed = {1, 0};  // state 3 for stage 0 only
  // State 3 counts as done and 1 as not. The list is captured by reference, so changing it later
  // changes the answers; it has two entries, so a code that asks about a later stage needs a
  // longer list.
  Double(slots::StageCompletionState, [&](PPCContext& c, uint8_t*) { c.r3.u64 = completed[c.r4.u32] ? 3 : 1; });
  auto& record = Double(slots::RecordStageCompletion);
  Call(slots::ApplyModifier, {57});  // two stages, one done: records stage 1
  ASSERT_EQ(record.count(), 1u);
  EXPECT_EQ(record.last().r[1], 1u);
  EXPECT_EQ(record.last().r[3], 99999999u);
  completed = {0, 0};
  Call(slots::ApplyModifier, {57});
  Call(slots::ApplyModifier, {55});
  // With stage 0 no longer done neither code records anything; the one call is from the first run.
  EXPECT_EQ(record.count(), 1u);
}

// Each effect and its undo, for one player and for two: the texts, the
// gifts in their order, the words set and the player values raised.
TEST_F(ModifierEffectsTest, EachEffectAndItsUndoDoWhatTheirCodeSays) {
  Player(0).Current();
  Player(1);
  constexpr uint32_t kStats = 0x42710000;
  WriteU32(kMissionStats, kStats);
  auto& stats = View<PlayerStatsRecord>(base(), kStats);
  // The constants all differ, so a result shows which one was used: word 8380 gets 2 from modifier
  // 8 but 3 from 16, and the fade of 22 gets 4 and 5.
  for (const auto& [address, value] : {std::pair{kConstAD8, 1.0f}, {kImageTwo, 2.0f}, {kConstB88, 3.0f},
                                       {kImageHalf, 0.5f}, {kConst2EF4, 4.0f}, {kConst3724, 5.0f}})
    WriteF32(address, value);
  // The doubles below capture these by reference, so each case sets its answers without installing
  // new ones.
  uint32_t players = 1, word4756 = 0, shared = 0, switched = 0;
  std::vector<uint32_t> gives_one;  // the items whose gift succeeds
  std::string trace;
  // Calls join into one string in the order they happen, so a wrong order fails as well as a wrong
  // item.
  const auto note = [&trace](const std::string& what) { trace += (trace.empty() ? "" : ", ") + what; };
  Double(slots::CountPlayers, [&](PPCContext& c, uint8_t*) { c.r3.u64 = players; });
  Double(slots::GiveInventoryItem, [&](PPCContext& c, uint8_t*) {
    note("item " + std::to_string(c.r3.u32));
    c.r3.u64 = std::find(gives_one.begin(), gives_one.end(), c.r3.u32) != gives_one.end();
  });
  Double(slots::GiveInventoryPair, [&](PPCContext& c, uint8_t*) {
    note("pair " + std::to_string(c.r3.u32) + " " + std::to_string(c.r4.u32));
  });
  Double(slots::GivePlayerAmmo, [&](PPCContext& c, uint8_t*) { note("ammo " + std::to_string(c.r3.u32)); });
  Double(slots::StartPlayerBodyFade, [&](PPCContext& c, uint8_t*) {
    note("fade " + std::to_string(int(c.f1.f64)) + " " + std::to_string(int(c.f2.f64)));
  });
  Double(slots::SetSelectableCharacterCount64, [&](PPCContext&, uint8_t*) { note("count64"); });
  Double(slots::GetCurrentPlayerWord4756, [&](PPCContext& c, uint8_t*) { c.r3.u64 = word4756; });
  Double(slots::SetCurrentPlayerWord4756, [&](PPCContext& c, uint8_t*) { note("4756 " + std::to_string(c.r3.u32)); });
  Double(slots::GetSharedGameWord, [&](PPCContext& c, uint8_t*) { c.r3.u64 = shared; });
  Double(slots::SetSharedGameWord, [&](PPCContext& c, uint8_t*) { note("shared " + std::to_string(c.r3.u32)); });
  Double(slots::ReadModifierSwitchWord, [&](PPCContext& c, uint8_t*) { c.r3.u64 = switched; });
  Double(slots::SetModifierSwitchWord, [&](PPCContext& c, uint8_t*) { note("switch " + std::to_string(c.r3.u32)); });
  const uint32_t p = RecordAddress(0);
  const struct Case {
    uint32_t code;
    bool undo;
    // This is the count the double answers with; two player records exist in every case.
    uint32_t players;
    uint32_t word;  // the word the effect reads: 4756, shared, switch
    // Modifier 13 tries its five items either way, but shows text 45080 when item 18 is accepted
    // and no text when none is.
    std::vector<uint32_t> gives_one;
    std::vector<uint32_t> texts;
    const char* trace;
    // The defaults equal the values the loop writes before each call, so a case spells out only
    // what its effect changes.
    float f484 = 0.5f, f488 = 0.5f, f8380 = 0, f8384 = 0, factor = 1.0f;
  } cases[] = {
      {1, false, 1, 0, {}, {}, "count64"},
      {1, true, 1, 0, {}, {}, ""},
      {3, false, 1, 0, {}, {45072}, "4756 1"},
      {3, true, 1, 1, {}, {45087}, "4756 0"},
      {8, false, 1, 0, {}, {45074}, "", 1.0f, 0.5f, 2.0f, 0},
      {9, false, 1, 0, {}, {45075}, "", 0.5f, 1.0f, 0, 2.0f},
      {16, false, 1, 0, {}, {45083}, "", 1.0f, 0.5f, 3.0f, 0},
      {10, false, 1, 1, {}, {45076}, "shared 0"},
      {10, true, 1, 0, {}, {45088}, "shared 1"},
      {11, false, 1, 0, {}, {45078}, ""},
      {11, true, 1, 0, {}, {45090}, ""},
      {12, false, 1, 0, {}, {45079}, ""},
      {12, true, 1, 0, {}, {45091}, ""},
      {15, false, 1, 0, {}, {45082}, ""},
      {15, true, 1, 0, {}, {45093}, ""},
      {13, false, 1, 0, {18}, {45080}, "item 18, item 22, item 19, item 20, item 21, ammo 12, ammo 13, ammo 1"},
      {13, false, 1, 0, {}, {}, "item 18, item 22, item 19, item 20, item 21, ammo 12, ammo 13, ammo 1"},
      {13, false, 2, 0, {18}, {}, ""},
      {14, false, 1, 0, {}, {45081}, "", 0.5f, 0.5f, 0, 0, 0.5f},
      {14, false, 2, 0, {}, {}, ""},
      {14, true, 1, 0, {}, {}, ""},
      {18, false, 1, 0, {}, {}, "item 22"},
      {19, false, 1, 0, {}, {}, "item 19, ammo 13"},
      {20, false, 1, 0, {}, {}, "item 20, ammo 1"},
      {21, false, 1, 0, {}, {}, "item 21, ammo 1"},
      {21, false, 2, 0, {}, {}, ""},
      {22, false, 2, 0, {}, {}, "fade 4 5"},
      {22, true, 2, 0, {}, {}, "fade 4 1"},
      {24, false, 1, 0, {}, {45085}, "switch 1"},
      {24, false, 1, 1, {}, {}, ""},
      {24, true, 1, 1, {}, {45095}, "switch 0"},
      {24, true, 1, 0, {}, {}, ""},
      {29, false, 1, 0, {}, {}, "item 25, pair 25 25, ammo 6"},
      {30, false, 1, 0, {}, {}, "item 24, pair 24 24, ammo 11"},
      {31, false, 1, 0, {}, {}, "item 14, pair 14 14, ammo 1"},
      {32, false, 1, 0, {}, {}, "item 3, pair 3 3, ammo 10"},
      {34, false, 1, 0, {}, {}, "item 22, pair 22 22"},
      {34, false, 2, 0, {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.undo ? " undone" : "") + " with " + std::to_string(c.players));
    players = c.players;
    // The three words can share one value because a case is about just one of them. With modifier
    // 24 at 0, applying it switches it on and shows text 45085; at 1, applying it does nothing.
    word4756 = shared = switched = c.word;
    gives_one = c.gives_one;
    trace.clear();
    shown_.clear();
    // Written again for each case, since an earlier one may have raised them: modifier 8 leaves 1
    // in 484 and 2 in 8380.
    WriteF32(p + 484, 0.5f);
    WriteF32(p + 488, 0.5f);
    WriteF32(p + 8380, 0);
    WriteF32(p + 8384, 0);
    stats.factor_b = 1.0f;
    Call(c.undo ? slots::RevertModifier : slots::ApplyModifier, {c.code});
    EXPECT_EQ(shown_, c.texts);
    EXPECT_EQ(trace, c.trace);
    EXPECT_EQ(ReadF32(p + 484), c.f484);
    EXPECT_EQ(ReadF32(p + 488), c.f488);
    EXPECT_EQ(ReadF32(p + 8380), c.f8380);
    EXPECT_EQ(ReadF32(p + 8384), c.f8384);
    EXPECT_EQ(float(stats.factor_b), c.factor);
  }
  // A value already at one is raised again only while its marker is one.
  players = 1;
  for (const float marker : {0.0f, 1.0f}) {
    shown_.clear();
    // The value is already at one, so the marker decides: at 0 modifier 8 leaves everything alone,
    // at 1 it shows its text and sets the marker to 2.
    WriteF32(p + 484, 1.0f);
    WriteF32(p + 8380, marker);
    Call(slots::ApplyModifier, {8});
    EXPECT_EQ(shown_, marker == 1.0f ? std::vector<uint32_t>{45074} : std::vector<uint32_t>{}) << marker;
    EXPECT_EQ(ReadF32(p + 8380), marker == 1.0f ? 2.0f : 0.0f) << marker;
  }
  // The undo of 14 puts a factor other than one back to one, for one player.
  for (const uint32_t n : {1u, 2u}) {
    players = n;
    shown_.clear();
    // The undo of 14 in the table above found a factor of 1 and showed nothing; here 0.5 gives it
    // something to put back.
    stats.factor_b = 0.5f;
    Call(slots::RevertModifier, {14});
    EXPECT_EQ(shown_, n == 1 ? std::vector<uint32_t>{45092} : std::vector<uint32_t>{}) << n;
    EXPECT_EQ(float(stats.factor_b), n == 1 ? 1.0f : 0.5f) << n;
  }
}

// The animation scale modifier caps a scale above its limit; its undo
// brings one below 1 back to 1.
TEST_F(ModifierEffectsTest, TheAnimationScaleModifierCapsTheScaleAtItsLimitAndTheUndoRaisesItToOne) {
  Player(0).Current();
  // The limit is 2 and the undo's target, the next constant, is 1: a scale of 2.5 comes down to 2,
  // 0.5 goes up to 1, and a scale already equal to its bound is left alone.
  WriteF32(kConst3264, 2.0f);
  WriteF32(kConstAD8, 1.0f);
  double scale = 0;
  Double(slots::CharacterAnimTimeScale, [&scale](PPCContext& c, uint8_t*) { c.f1.f64 = scale; });
  auto& set = Double(slots::SetCharacterAnimTimeScale);
  struct Case {
    bool undo;
    double scale;
    double set_to;  // 0: left alone, no text
    uint32_t text;
  } cases[] = {{false, 2.5, 2.0, 45106}, {false, 2.0, 0, 0},      {false, 1.5, 0, 0},
               {true, 0.5, 1.0, 45107}, {true, 1.0, 0, 0},      {true, 2.0, 0, 0}};
  for (const Case& c : cases) {
    shown_.clear();
    const size_t before = set.count();
    scale = c.scale;
    Call(c.undo ? slots::RevertModifier : slots::ApplyModifier, {27});
    // The recorder keeps the calls of earlier cases, so only the difference counts. A mismatch
    // ends the test here, because the next check reads the last call, which could then belong to
    // an earlier case.
    ASSERT_EQ(set.count(), before + (c.set_to != 0 ? 1 : 0)) << c.undo << " " << c.scale;
    if (c.set_to != 0) { EXPECT_FLOAT_EQ(static_cast<float>(set.last().f[0]), c.set_to) << c.scale; }
    EXPECT_EQ(shown_, c.text ? std::vector<uint32_t>{c.text} : std::vector<uint32_t>{}) << c.undo << " " << c.scale;
  }
}

}  // namespace
