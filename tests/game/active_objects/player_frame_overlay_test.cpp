// The split-screen marker: when it is drawn, where, and which picture.
#include <array>
#include <vector>

#include "support/unplaced_notes.h"
#include "active_objects/active_objects.h"
#include "core_view/view.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "players/modifier_records.h"
#include "players/present_players.h"
#include "render_front/render_front.h"
#include "support/world_bench.h"

namespace tb::test {
namespace {

// Every input of the marker is a double or a word in guest memory, and the members below feed the
// doubles. Changing a member takes effect at the next Step, since the doubles read it when they
// are called.
class PlayerFrameOverlayTest : public WorldBench {
 protected:
  static constexpr uint32_t kPlayer = kFixture + 0x10000, kCopy = kFixture + 0x20000;

  void SetUp() override {
    WorldBench::SetUp();
    WriteU32(kCurrentPlayerWord, kPlayer);
    WriteF32(kUnplacedBase + 0xF3EA10, 8.0f);   // S
    WriteF32(kUnplacedBase + 0xF3EA14, 0.0f), WriteF32(kUnplacedBase + 0xF3EA18, 0.5f), WriteF32(kUnplacedBase + 0xF3EA1C, 0.75f);
    WriteF32(kUnplacedBase + 0xE5F0, 1.5f);   // half-width per S
    WriteF32(kUnplacedBase + 0xE5F4, 1.0f);
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players; });
    // Only a query for modifier 23 can answer yes, so asking about a different one would leave the
    // marker visible and fail the hidden case.
    Double(slots::IsModifierActiveForCurrentPlayer, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 23 && hidden; });
    Double(slots::ViewportAspectLeft, [this](PPCContext& c, uint8_t*) { c.r3.u64 = left; });
    Double(slots::ViewportAspectWidth, [](PPCContext& c, uint8_t*) { c.r3.u64 = 200; });
    Double(slots::ViewportOriginY, [](PPCContext& c, uint8_t*) { c.r3.u64 = 50; });
    Double(slots::GetCurrentPlayerIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = index; });
    // The marker number is the portrait byte +3 of the player's character row.
    for (uint32_t p = 0; p < 4; ++p) {
      // Each player gets a character of its own, 10 to 13, whose row carries marker numbers 3 to
      // 6. A mixed-up player or row therefore picks a different picture.
      WriteU32(kPlayerCharacter + 4 * p, 10 + p);
      WriteU8(kCharacterTable + 12 * (10 + p) + 3, static_cast<uint8_t>(p + 3));
    }
    Double(slots::PortraitTableHook, [this](PPCContext& c, uint8_t* b) {
      // The hook receives the address of a word that holds the table's address and may overwrite
      // that word. With copy off the word is left alone and the built-in table stays in use.
      EXPECT_EQ(Load32(b, c.r3.u32), 0x83066B58u);
      if (copy) Store32(b, c.r3.u32, kCopy);
    });
    pick = &Double(slots::PickAlternateOrDefault, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x1234; });
    apply = &Double(slots::ApplyTextureAndShaders);
    Double(slots::DrawImmediateShape, [this](PPCContext& c, uint8_t*) {
      // The shape's twelve floats arrive in f1 to f12. Elements 4 to 7 are the left, top, right
      // and bottom edges, which the placement test reads.
      std::array<float, 12> f;
      for (unsigned k = 0; k < 12; ++k) f[k] = static_cast<float>(c.fpr(1 + k).f64);
      quads.push_back(f);
    });
  }
  void Step() { Call(slots::PlayerFrameOverlayStep); }

  uint32_t players = 2, index = 0, hidden = 0, left = 100;
  bool copy = false;
  std::vector<std::array<float, 12>> quads;
  CallRecorder *pick = nullptr, *apply = nullptr;
};

TEST_F(PlayerFrameOverlayTest, TheMarkerSitsNearThePanesCornerAndThirdAndFourthPlayersShift) {
  // The x given is the marker's centre. In the last row 0xFFF6 is -10 as a signed 16-bit value, so
  // -10 + 200 - 25 - 8 = 157; read as unsigned it would land far off the screen.
  struct Case {
    uint32_t players, index, left;
    float x;
  } cases[] = {
      {2, 0, 100, 267},       // 100 + 200 - 25 - 8
      {3, 0, 100, 282},       // even index with three or more players: 15 further right
      {4, 2, 100, 282},
      {4, 1, 100, 267},
      {2, 0, 0xFFF6, 157},    // the left edge is a signed 16-bit value
  };
  for (const auto& c : cases) {
    quads.clear();
    players = c.players, index = c.index, left = c.left;
    Step();
    ASSERT_EQ(quads.size(), 1u);
    const auto& q = quads[0];
    EXPECT_EQ(q[4], c.x - 12) << c.players << c.index;   // x - 1.5 S
    EXPECT_EQ(q[6], c.x + 12) << c.players << c.index;
    // The pane's top of 50, a margin of 10 and S = 8 put the centre at 68, and the half-height of
    // 8 makes the quad run from 60 to 76.
    EXPECT_EQ(q[5], 68 - 8.0f);                          // y = 50 + 10 + S, half-height S
    EXPECT_EQ(q[7], 68 + 8.0f);
    EXPECT_EQ((std::array<float, 4>{q[0], q[8], q[10], q[11]}), (std::array<float, 4>{1, 0, 0.5f, 0.75f}));
  }
}

TEST_F(PlayerFrameOverlayTest, ThePictureComesFromTheMarkerTableOrThePortsCopy) {
  index = 1;
  Step();
  ASSERT_EQ(pick->count(), 1u);
  // Table entries are 16 bytes long. Player 1 has character 11, whose marker byte is 4, so the
  // address is the table plus 64.
  EXPECT_EQ(pick->last().r[0], 0x83066B58u + 16 * 4);
  ASSERT_EQ(apply->count(), 1u);
  // The first argument is the texture address answered by the pick double, which shows that the
  // picked picture is the one applied.
  EXPECT_EQ((std::vector<uint64_t>(apply->last().r, apply->last().r + 5)), (std::vector<uint64_t>{0x1234, 0, 0, 1, 2}));
  copy = true;
  Step();
  EXPECT_EQ(pick->last().r[0], kCopy + 16 * 4);
  // A player showing its own row (a negative entry) takes that row's byte.
  WriteU32(kPlayerCharacter + 4, 0xFFFFFFFF);
  // With a negative character entry, player 1 reads row 1, 12 bytes into the table. Its byte 20
  // then selects the entry at 16 * 20 = 320 in the port's table.
  WriteU8(kCharacterTable + 12 + 3, 20);
  Step();
  EXPECT_EQ(pick->last().r[0], kCopy + 16 * 20);
}

// On a player's copy the screen set-up's scale reads 0: no portrait, said
// once, rather than a quad of no size.
TEST_F(PlayerFrameOverlayTest, WithoutTheScreenScaleNoPortraitIsDrawn) {
  // The notes collector has to exist before the step, so that it is there when the message is
  // given.
  UnplacedNotes notes;
  WriteF32(kUnplacedBase + 0xF3EA10, 0.0f);
  players = 2;
  Step();
  EXPECT_TRUE(quads.empty());
  EXPECT_EQ(apply->count(), 0u);
  EXPECT_NE(notes.About("kScreenScale").find("read 0: a split-screen view draws no portrait"), std::string::npos);
}

TEST_F(PlayerFrameOverlayTest, NoMarkerAloneWhilePausedDeadOrHidden) {
  struct Case {
    uint32_t players, pause, death, hidden;
  } cases[] = {{1, 0, 0, 0}, {2, 1, 0, 0}, {2, 0, 1, 0}, {2, 0, 0, 1}};
  for (const auto& c : cases) {
    players = c.players, hidden = c.hidden;
    WriteU32(kPlayer + 8260, c.pause);
    WriteU32(kPlayer + 480, c.death);
    Step();
    // The list is not emptied between rows, so a quad drawn in one row also fails the rows after
    // it; the first failure printed is the one to look at.
    EXPECT_TRUE(quads.empty()) << c.players << c.pause << c.death << c.hidden;
    EXPECT_EQ(apply->count(), 0u);
  }
}

}  // namespace
}  // namespace tb::test
