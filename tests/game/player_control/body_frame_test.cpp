/*
 * Runs the per-frame update of another player's body through its guest slot and checks what it
 * leaves in guest memory and in a call log. The fixture builds player 1's record, body, character,
 * models and animation table, and replaces the routines the update calls with logged doubles.
 * Those doubles read their answers from fixture fields when they are called, so a test can change
 * a field between two updates. Tests that loop over cases clear the log and reset the words an
 * update rewrites, because records and the animation in play carry over from one update to the
 * next.
 */
#include <memory>
#include <tuple>
#include <vector>

#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_shooting.h"
#include "characters/character_slots.h"
#include "characters/frame_update.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_items/items.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "player_control/player_control.h"
#include "player_control/player_life.h"
#include "player_control/player_angles.h"
#include "player_control/body_frame.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "stage_words/game_state_words.h"

namespace tb::test {
namespace {

using namespace tb::life;

// The records are far apart, so a write at a large offset such as 8372 in one cannot land in the
// other.
constexpr uint32_t kBodyP0 = 0x40100000;
constexpr uint32_t kBodyP1 = 0x40104000;
constexpr uint32_t kBodyPos = 0x40200000;  // player 1's body
constexpr uint32_t kBodyChar = 0x40201000;
constexpr uint32_t kBodyModel = 0x40202000;  // the animated model of player 1's body
constexpr uint32_t kBodyCharModel = 0x40203000;
constexpr uint32_t kBodyPoses = 0x40210000;
// A held position takes 16 bytes and its object lies at 0x100 times its number plus one, so
// position 2 is at +0x20 and its object at +0x300.
constexpr uint32_t kBodyHeld = 0x40220000;  // held positions, then objects
constexpr uint32_t kAnimTable = 0x824241B8;
constexpr uint32_t kFrameCount = 0x82F1F96C;
constexpr uint32_t kCounter = 0x82F1E71C;

// A row is one carry style of six motion states, 20 bytes each, hence 120 bytes a row. Style 2,
// state 4 lies at 240 + 80 = 320 bytes into the table.
uint32_t Entry(uint32_t c, uint32_t m) { return kAnimTable + 120 * c + 20 * m; }
// The animation a table entry plays: state 0 names it directly, the others
// through their pose record.
uint32_t AnimOf(uint32_t c, uint32_t m) { return m == 0 ? 500 + c : 1000 + 10 * c + m; }

// Player 1's body seen from player 0's view (the view's player is 0, first in
// the display order), with two players present and the player-leads mode.
class BodyFrameTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kBodyP1).Slot(1);
    // Player 0 is made the current player although the body under test belongs to player 1, so the
    // tests show that the update finds the owner from the body.
    PlayerRecordBuilder(base(), kBodyP0).Slot(0).Current();
    const std::pair<uint32_t, float> constants[] = {{0x82003BC4, -3}, {0x820036DC, -1}, {0x8200368C, 1},  {0x8200325C, 3},
                                  {0x82000E20, -2}, {0x82003BC0, -4}, {0x82000BF4, 0.5f}, {0x82003724, 0.25f},
                                  {0x82003894, 4},  {0x820030A0, 30}, {0x82003B20, -30}, {0x82003864, 5},
                                  {0x820019B4, -1}, {0x82000A84, 0.5f}, {0x8200378C, 0.125f}, {0x82003690, 2},
                                  {0x820036C4, 180}, {0x8200369C, 0.01f}, {kConstA80, 0}, {kConstAD8, 1}};
    for (const auto& [a, v] : constants) WriteF32(a, v);
    for (uint32_t c = 0; c < 4; ++c) {
      for (uint32_t m = 0; m < 6; ++m) {
        // The entry and its pose record share the numbering 6 * c + m, so each of the 24 pairs
        // gets its own pose and a wrong row or column shows up as a wrong animation number.
        const uint32_t e = Entry(c, m), pose = kBodyPoses + 0x40 * (6 * c + m);
        // State 0 has a null pose word and names its animation at +4; the other states leave +4
        // zero and keep the number in the first word of the pose. Both ways of finding the
        // animation are therefore covered.
        WriteU32(e, m == 0 ? 0 : pose);
        WriteU32(pose, AnimOf(c, m));
        WriteU32(e + 4, m == 0 ? AnimOf(c, 0) : 0);
        // The base speed is 2, not 1, so that a missing multiplication by the motion factor would
        // be noticed.
        WriteF32(e + 8, 2.0f);
        // A negative frame means no loop is set. Only state 0 has a loop start, which is also the
        // frame its animation starts from.
        WriteF32(e + 12, m == 0 ? 4.0f : -1.0f);
        // Only state 5 has an end frame, so the number of AnimSetEndFrame calls tells whether this
        // field was read for the right state.
        WriteF32(e + 16, m == 5 ? 9.0f : -1.0f);
      }
    }
    // Past the first frames, during which no animation is started; the placement test sets this
    // back to 0 to go through them.
    WriteU32(kFrameCount, 5);
    WriteU32(kCounter, 12);
    WriteU32(kBodyPos + 8, kBodyChar);
    // The character's model is a different address from the body model in the player's record, so
    // that using one for the other would be seen in the logged arguments.
    WriteU32(kBodyChar + 28, kBodyCharModel);
    p().u(428, kBodyPos);
    p().u(476, kBodyModel);
    p().s(416, 2);
    p().s(8316, 5);
    p().f(8328, 0.75f);
    p().f(8332, 0.5f);
    p().f(1460, 11.0f);
    p().f(1464, 12.0f);
    p().f(1468, 13.0f);
    // The player's position and room differ from those of the body, so a test can tell which of
    // the two was copied to the other.
    p().u(1456, 44);
    p().f(596, 90.0f);
    for (uint32_t i = 0; i < 3; ++i) p().f(4024 + 4 * i, 70.0f + static_cast<float>(i));
    // Item codes: 10 one-handed kind, 11 one-handed second style, 12 neither.
    for (uint32_t k = 0; k < 3; ++k) {
      WriteU32(kBodyHeld + 16 * k + 8, kBodyHeld + 0x100 * (k + 1));
      WriteU8(kBodyHeld + 0x100 * (k + 1) + 128, static_cast<uint8_t>(10 + k));
    }
    log_ = std::make_unique<CallLog>();
    log_->Watch(*this, {&slots::AnimStart, &slots::AnimSetLoop, &slots::AnimSetEndFrame, &slots::AnimRampSpeed,
                        &slots::ModelSetRootAngle, &slots::CharacterApplyAimAngle,
                        &slots::CharacterSetHeldItemFiring, &slots::PlayerBodyRoomUpdate});
    // Only the one body address has an owner. Any other gives -1 in all 64 bits, the answer for a
    // body that belongs to nobody.
    log_->Watch(*this, slots::FindPlayerIndexByObject, [](PPCContext& c, uint8_t* b) {
      c.r3.u64 = c.r3.u32 == kBodyPos ? 1 : static_cast<uint64_t>(-1);
    });
    log_->Watch(*this, slots::GetCurrentPlayerIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = view_; });
    log_->Watch(*this, slots::PlayerOrdinal, [this](PPCContext& c, uint8_t*) { c.r3.u64 = ordinal_; });
    log_->Watch(*this, slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    log_->Watch(*this, slots::ReadWordDED824, [this](PPCContext& c, uint8_t*) { c.r3.u64 = mode_word_; });
    log_->Watch(*this, slots::PlayerNetValue, [this](PPCContext& c, uint8_t*) { c.r3.u64 = net_value_; });
    // Item 11 has both bits, 0x100 and 0x200, and item 10 only 0x200. A caller that tests just
    // 0x200 cannot tell them apart and must also ask for 0x100.
    log_->Watch(*this, slots::ItemHasFlag, [](PPCContext& c, uint8_t*) {
      const uint32_t flags = c.r3.u32 == 10 ? 0x200 : c.r3.u32 == 11 ? 0x300 : 0;
      c.r3.u64 = (flags & c.r4.u32) != 0 ? 1 : 0;
    });
    log_->Watch(*this, slots::CharacterHeldItem, [this](PPCContext& c, uint8_t*) { c.r3.u64 = held_[c.r4.u32 & 1]; });
    // Keeps the value word 432 has during the step, since the update changes it again afterwards.
    // The returned 3 is what a completed update hands back, which sets it apart from the 0 of an
    // early exit.
    log_->Watch(*this, slots::CharacterFrameUpdate, [this](PPCContext& c, uint8_t* b) {
      seen_432_ = Load32(b, kBodyP1 + 432);
      StoreF32(b, c.r3.u32 + 12, 99.0f);  // the character step moves the body
      c.r3.u64 = 3;
    });
    // The root starts at 1, 2, 3, so a height of 2 after the update shows that y was kept while x
    // and z were replaced.
    log_->Watch(*this, slots::ModelGetRootPosition, [](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 3; ++i) StoreF32(b, c.r4.u32 + 4 * i, 1.0f + static_cast<float>(i));
    });
    log_->Watch(*this, slots::ModelSetRootPosition, [this](PPCContext& c, uint8_t* b) {
      root_ = {LoadF32(b, c.r4.u32), LoadF32(b, c.r4.u32 + 4), LoadF32(b, c.r4.u32 + 8)};
    });
    // Hand 0 has a point of its own and hand 1 has none, so one update goes through both outcomes.
    log_->Watch(*this, slots::CharacterHeldItemPoint, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 0 ? 1 : 0; });
    // Hands out the queued numbers in order and then 0, so a test that expects no draw needs to
    // queue nothing.
    log_->Watch(*this, slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = randoms_.empty() ? 0 : randoms_.front();
      if (!randoms_.empty()) randoms_.erase(randoms_.begin());
    });
  }
  RecordWords p() const { return {base(), kBodyP1}; }
  CallResult Update() { return Call(slots::PlayerBodyFrameUpdate, {kBodyPos}); }
  // Code 0 stands for an empty hand and gives a null position; codes 10 to 12 give the positions
  // filled in SetUp, for example 12 gives kBodyHeld + 32.
  uint32_t Held(uint32_t code) const { return code == 0 ? 0 : kBodyHeld + 16 * (code - 10); }

  std::unique_ptr<CallLog> log_;
  // seen_432_ starts at 7, a value the update does not write there, so that a character step that
  // never ran is not mistaken for one that saw 0.
  uint32_t view_ = 0, ordinal_ = 0, players_ = 2, mode_word_ = 1, net_value_ = 1, seen_432_ = 7;
  uint32_t held_[2] = {0, 0};
  std::vector<float> root_;
  std::vector<uint32_t> randoms_;
};

// Each case breaks one condition and expects result 0, no character step and bit 0x02 of the
// body's flag byte cleared. Starting from 0x03 also proves that the neighbouring bit 0x01 is kept.
TEST_F(BodyFrameTest, NothingToUpdateClearsTheDrawingBit) {
  struct Case {
    const char* what;
    uint32_t character, model, players, view;
  };
  const Case cases[] = {{"no character", 0, kBodyModel, 2, 0},
                        {"no body model", kBodyChar, 0, 2, 0},
                        {"one player", kBodyChar, kBodyModel, 1, 0},
                        {"the view's own player", kBodyChar, kBodyModel, 4, 1}};
  for (const Case& c : cases) {
    log_->Clear();
    WriteU8(kBodyPos + 1, 0x03);
    WriteU32(kBodyPos + 8, c.character);
    p().u(476, c.model);
    players_ = c.players;
    view_ = c.view;
    const CallResult r = Update();
    EXPECT_EQ(r.u32(), 0u) << c.what;
    EXPECT_EQ(ReadU8(kBodyPos + 1), 0x01) << c.what;
    EXPECT_EQ(log_->Count("CharacterFrameUpdate"), 0u) << c.what;
  }
  // A body no player owns.
  log_->Clear();
  // This body has a character, so the missing owner is the only thing that can stop the update.
  WriteU32(kBodyPos + 0x100 + 8, kBodyChar);
  WriteU8(kBodyPos + 0x101, 0x02);
  EXPECT_EQ(Call(slots::PlayerBodyFrameUpdate, {kBodyPos + 0x100}).u32(), 0u);
  EXPECT_EQ(ReadU8(kBodyPos + 0x101), 0u);
}

TEST_F(BodyFrameTest, BodyLeadsThePlayerInOnePlayerOrScriptedMovement) {
  // Gives the product known rows: elements 4 to 6 are 1, 2, 3 and elements 12 to 14 are 10, 20,
  // 30. The point stored at 1500 is the second group plus twice the first, so x is 10 + 2 * 1 =
  // 12.
  log_->Watch(*this, slots::MatrixMultiply, [](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 16; ++i) StoreF32(b, c.r5.u32 + 4 * i, 0.0f);
    for (uint32_t i = 0; i < 3; ++i) {
      StoreF32(b, c.r5.u32 + 4 * (4 + i), 1.0f + static_cast<float>(i));
      StoreF32(b, c.r5.u32 + 4 * (12 + i), 10.0f * static_cast<float>(i + 1));
    }
  });
  WriteU32(kBodyModel + 12, 0x40230000);
  // Either a zero mode word or a scripted player is enough to let the body lead, even with one
  // player present. The second row also leaves the drawn bit clear, in which case the point at
  // 1500 keeps its old -1.
  for (const auto& [word, scripted, drawn] : {std::tuple{0u, 0, true}, {1u, 1, false}}) {
    log_->Clear();
    mode_word_ = word;
    players_ = 1;
    p().s(128, scripted);
    p().f(1500, -1.0f);
    WriteU8(kBodyPos + 1, drawn ? 0x02 : 0);
    WriteU32(kBodyPos + 24, 66);
    EXPECT_EQ(Update().u32(), 3u);
    // Word 432 is 0 while the character step runs and 1 once the update is over.
    EXPECT_EQ(seen_432_, 0u);
    EXPECT_EQ(p().s(432), 1);
    // Here the player takes the position the step gave the body, 99; in the other mode the body is
    // put back at the player's position instead.
    EXPECT_EQ(p().f(1460), 99.0f);
    EXPECT_EQ(p().u(1456), 66u);
    EXPECT_EQ(log_->Calls("PlayerBodyRoomUpdate").at(0).r[0], kBodyP1);
    EXPECT_EQ(log_->Count("AnimStart"), 0u);
    if (drawn) {
      EXPECT_EQ(log_->Calls("MatrixMultiply").at(0).r[1], 0x40230000u);
      EXPECT_EQ(p().f(1500), 12.0f);
      EXPECT_EQ(p().f(1504), 24.0f);
      EXPECT_EQ(p().f(1508), 36.0f);
    } else {
      EXPECT_EQ(log_->Count("MatrixMultiply"), 0u);
      EXPECT_EQ(p().f(1500), -1.0f);
    }
  }
}

// Runs one update per row and checks the chosen state, the speed factor and the yaw offset.
// Forward is negative in the speed at 632 and left is negative at 640. The offset starts at 7 and
// moves by 5 a frame: up in state 4, down in states 0 to 3, and not at all in state 5.
TEST_F(BodyFrameTest, MotionStateFromSpeedsStanceAndTurn) {
  struct Case {
    const char* what;
    int32_t stance, limit;
    float forward, lateral, rate;
    int32_t anim_index;
    uint32_t net;
    bool no_forward_pose;
    uint32_t state;
    float factor, yaw;  // yaw offset after, from 7
  };
  // In the sideways rows a speed of 0.5 gives a factor of 0.25 and a turn rate of -1.5 gives 0.75,
  // while -5 stops at -1. State 2 takes the full speed instead and needs a nonzero animation index
  // or a net value of 0.
  const Case cases[] = {
      {"fast forward", 2, 5, -4, 0, 0, 0, 1, false, 4, 4, 12},
      {"slow forward in the band", 2, 5, -2, 0, 0, 0, 1, false, 4, 2, 12},
      {"forward without a pose: still", 2, 5, -4, 0, 0, 0, 1, true, 0, 1, 2},
      {"backward", 2, 5, 4, 0, 0, 0, 1, false, 3, 4, 2},
      {"backward in the band", 2, 5, 2, 0.5f, 0, 0, 1, false, 3, 2, 2},
      {"fast left", 2, 5, 0, -5, 0, 1, 1, false, 2, -5, 2},
      {"left turn only", 2, 5, 0, -5, 0, 0, 1, false, 1, -1, 2},
      {"fast right, locally driven", 2, 5, 0, 5, 0, 0, 0, false, 2, 5, 2},
      {"slow right", 2, 5, 0, 0.5f, 0, 0, 1, false, 1, 0.25f, 2},
      {"turning on the spot", 2, 5, 0, 0, -1.5f, 0, 1, false, 1, 0.75f, 2},
      {"crouched", 1, 5, -4, 0, 0, 0, 1, false, 5, 1, 7},
      {"stance limit", 3, 0, 4, -5, 0, 0, 1, false, 5, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_->Clear();
    p().s(416, c.stance);
    p().s(8316, c.limit);
    p().f(632, c.forward);
    p().f(640, c.lateral);
    p().f(600, c.rate);
    p().s(1552, c.anim_index);
    // The update writes both words, so they are set again for each row; otherwise the offset would
    // drift, and a row with the same animation as the one before would start nothing.
    p().f(4904, 7.0f);
    p().u(4908, 0);
    net_value_ = c.net;
    // Written in every row, so that the null pose of one row does not remain for the next. Row 2
    // is the style for two empty hands.
    WriteU32(Entry(2, 4), c.no_forward_pose ? 0 : kBodyPoses + 0x40 * (6 * 2 + 4));
    ASSERT_FALSE(Update().stopped);
    const auto starts = log_->Calls("AnimStart");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].r[0], kBodyModel);
    EXPECT_EQ(starts[0].r[1], AnimOf(2, c.state));
    // The start speed is the table's 2 times the factor: fast forward gives 2 * 4 = 8, and a
    // negative factor plays the animation backwards.
    EXPECT_EQ(static_cast<float>(starts[0].f[1]), 2.0f * c.factor);
    EXPECT_EQ(static_cast<float>(starts[0].f[0]), c.state == 0 ? 4.0f : 0.0f);
    EXPECT_EQ(static_cast<float>(starts[0].f[2]), 0.125f);
    EXPECT_EQ(log_->Count("AnimSetLoop"), c.state == 0 ? 1u : 0u);
    EXPECT_EQ(log_->Count("AnimSetEndFrame"), c.state == 5 ? 1u : 0u);
    EXPECT_EQ(p().f(4904), c.yaw);
    EXPECT_EQ(p().u(4908), AnimOf(2, c.state));
    // Without a pose the aim value 0.75 is stored in the character directly and bit 0x0400 is set;
    // with one it goes to CharacterApplyAimAngle and the bit is clear. The value at +348 is stored
    // either way.
    if (c.state == 0) {  // no pose record: the aim value goes to the character
      EXPECT_EQ(ReadF32(kBodyChar + 344), 0.75f);
      EXPECT_EQ(ReadU16(kBodyChar + 18) & 0x0400, 0x0400);
      EXPECT_EQ(ReadU32(kBodyChar + 44), 0u);
    } else {
      const auto aims = log_->Calls("CharacterApplyAimAngle");
      ASSERT_EQ(aims.size(), 1u);
      EXPECT_EQ(aims[0].r[1], kBodyPoses + 0x40 * (6 * 2 + c.state));
      EXPECT_EQ(aims[0].r[2], 0u);
      EXPECT_EQ(aims[0].r[3], 1u);
      EXPECT_EQ(static_cast<float>(aims[0].f[0]), 0.75f);
      EXPECT_EQ(ReadU16(kBodyChar + 18) & 0x0400, 0);
      EXPECT_EQ(ReadU32(kBodyChar + 44), kBodyPoses + 0x40 * (6 * 2 + c.state));
    }
    EXPECT_EQ(ReadF32(kBodyChar + 348), 0.5f);
    EXPECT_EQ(ReadU8(kBodyChar + 14), 10u);
  }
}

TEST_F(BodyFrameTest, CarryStyleFromTheHeldItems) {
  struct Case {
    uint32_t hand0, hand1, style;
  };
  // An item in each hand gives style 3 whatever the kinds. With a single item, either hand gives
  // the same result: code 11 style 0, code 10 style 1, code 12 style 2, as for empty hands.
  const Case cases[] = {{0, 0, 2},  {10, 12, 3}, {0, 12, 2}, {12, 0, 2}, {0, 11, 0},
                        {0, 10, 1}, {11, 0, 0},  {10, 0, 1}};
  // Steady forward speed keeps the state at 4, so the animation number varies with the style
  // alone: style 3 gives 1000 + 30 + 4 = 1034.
  p().f(632, -4.0f);
  for (const Case& c : cases) {
    log_->Clear();
    held_[0] = Held(c.hand0);
    held_[1] = Held(c.hand1);
    p().u(4908, 0);
    Update();
    EXPECT_EQ(log_->Calls("AnimStart").at(0).r[1], AnimOf(c.style, 4)) << c.hand0 << "/" << c.hand1;
  }
}

TEST_F(BodyFrameTest, RestartsOnlyOnAChange) {
  p().f(632, -4.0f);
  Update();
  log_->Clear();
  Update();  // the same animation and speed
  EXPECT_EQ(log_->Count("AnimStart"), 0u);
  EXPECT_EQ(log_->Count("AnimRampSpeed"), 0u);
  // The same animation at another speed is ramped, not restarted: 2 * 5 = 10 is passed on and
  // remembered at 4912 for the next comparison.
  p().f(632, -5.0f);
  Update();
  ASSERT_EQ(log_->Count("AnimRampSpeed"), 1u);
  EXPECT_EQ(static_cast<float>(log_->Calls("AnimRampSpeed")[0].f[0]), 10.0f);
  EXPECT_EQ(static_cast<float>(log_->Calls("AnimRampSpeed")[0].f[1]), 1.0f);
  EXPECT_EQ(p().f(4912), 10.0f);
  EXPECT_EQ(log_->Count("AnimStart"), 0u);

  // State 0 loops from frame 4: restarted while the model's loop start differs.
  p().f(632, 0.0f);
  // The first row also changes the animation, from state 4 to state 0. The second restarts with
  // the animation unchanged because the model still reports no loop, and the last is left alone
  // because its loop start already matches the table's 4.
  const std::tuple<uint8_t, float, uint32_t> loops[] = {{0, 0, 1}, {0, 0, 1}, {1, 3.0f, 1}, {1, 4.0f, 0}};
  for (const auto& [looped, start, restarts] : loops) {
    log_->Clear();
    WriteU8(kBodyModel + 38, looped);
    WriteF32(kBodyModel + 144, start);
    Update();
    EXPECT_EQ(log_->Count("AnimStart"), restarts) << static_cast<int>(looped) << " " << start;
  }

  // A model that refuses new animations keeps its own; the pose step waits.
  log_->Clear();
  WriteU32(kBodyModel + 84, 1);
  WriteF32(kBodyChar + 344, -9.0f);
  // Backward speed asks for state 3, but the record must go on naming state 0's animation, since
  // that is what the model still plays.
  p().f(632, 4.0f);
  Update();
  EXPECT_EQ(log_->Count("AnimStart"), 0u);
  EXPECT_EQ(p().u(4908), AnimOf(2, 0));
  EXPECT_EQ(log_->Count("CharacterApplyAimAngle"), 0u);
  EXPECT_EQ(ReadF32(kBodyChar + 344), -9.0f);
}

TEST_F(BodyFrameTest, DeadPlayersPlayAPoseFromTheList) {
  p().s(480, 1);
  for (uint32_t k = 0; k < 3; ++k) WriteU32(kBodyPoseList + 4 * k, 0x301 + k);
  WriteU32(kBodyPoseList + 12, 0);
  WriteU32(kBodyPoseCount, 3);
  // A living player would get state 4 from this speed, so an animation from the list shows that
  // the dead state takes precedence.
  p().f(632, -4.0f);

  p().u(4908, 0x999);
  // Two draws make one number, the second shifted left by one; 4 modulo the count of 3 picks entry
  // 1, which is 0x302.
  randoms_ = {0, 2};  // (2 << 1) + 0 = 4, entry 1
  Update();
  ASSERT_EQ(log_->Count("AnimStart"), 1u);
  EXPECT_EQ(log_->Calls("AnimStart")[0].r[1], 0x302u);
  EXPECT_EQ(static_cast<float>(log_->Calls("AnimStart")[0].f[1]), 0.5f);
  // Both aim values become 0 although the record still holds 0.75 and 0.5, so a dead body does not
  // follow the player's aim.
  EXPECT_EQ(ReadF32(kBodyChar + 344), 0.0f);
  EXPECT_EQ(ReadF32(kBodyChar + 348), 0.0f);
  EXPECT_EQ(p().f(4904), 0.0f);  // no motion state: the yaw offset stays

  log_->Clear();
  p().u(4908, 0x303);  // already playing one of the list
  Update();
  EXPECT_EQ(log_->Count("AnimStart"), 0u);
  EXPECT_EQ(log_->Count("RandomInt"), 0u);

  // An empty list gives nothing to pick from: the model is left as it is.
  log_->Clear();
  // A count of 0 must be caught before the draw, as it would be the divisor. The character step
  // still runs and the result is still 3.
  WriteU32(kBodyPoseCount, 0);
  p().u(4908, 0x999);
  EXPECT_EQ(Update().u32(), 3u);
  EXPECT_EQ(log_->Count("AnimStart"), 0u);
  EXPECT_EQ(log_->Count("RandomInt"), 0u);
  EXPECT_EQ(log_->Count("CharacterFrameUpdate"), 1u);
}

TEST_F(BodyFrameTest, PlacementHandsAndTheFirstFrames) {
  WriteU32(kFrameCount, 0);
  p().f(4904, 10.0f);
  WriteU16(kBodyChar + 18, 0x0800);
  p().s(8372, 10);  // hand 1's point is two frames old
  // The frame count goes up only for the player with ordinal 0, and animations start once it
  // reaches 2. The first two updates therefore return 3 without starting anything, and the third
  // starts one.
  for (const auto& [ordinal, count, starts] : {std::tuple{1u, 0u, 0u}, {0u, 1u, 0u}, {0u, 2u, 1u}}) {
    log_->Clear();
    ordinal_ = ordinal;
    EXPECT_EQ(Update().u32(), 3u);
    EXPECT_EQ(ReadU32(kFrameCount), count);
    EXPECT_EQ(log_->Count("AnimStart"), starts);
  }
  // Placed at the player's position (the step's move is undone), root x and z
  // taken from it, turned by heading and yaw offset.
  EXPECT_EQ(ReadF32(kBodyPos + 12), 11.0f);
  EXPECT_EQ(ReadU32(kBodyPos + 24), 44u);
  // x and z come from the player and y from the model's own root, so the body keeps its height
  // above the ground.
  EXPECT_EQ(root_, (std::vector<float>{11.0f, 2.0f, 13.0f}));
  // The last update ran state 0, which moved the yaw offset from 10 to 5.
  EXPECT_EQ(static_cast<float>(log_->Calls("ModelSetRootAngle").at(0).f[0]), 0.01f * (5.0f + (180.0f - 90.0f)));
  EXPECT_EQ(ReadU8(kBodyChar + 7), 25u);
  EXPECT_EQ(ReadU32(kBodyChar + 20) & 1u, 1u);
  EXPECT_EQ(ReadU16(kBodyChar + 18) & 0x0800, 0x0800);
  const auto firing = log_->Calls("CharacterSetHeldItemFiring");
  ASSERT_EQ(firing.size(), 2u);
  EXPECT_EQ(firing[1].r[1], 1u);
  // Hand 0's point came from its object; hand 1 follows the muzzle point.
  EXPECT_EQ(p().s(8368), 12);
  EXPECT_EQ(p().f(8356), 70.0f);
  EXPECT_EQ(p().f(8364), 72.0f);
  EXPECT_EQ(p().s(8372), 10);
}

}  // namespace
}  // namespace tb::test
