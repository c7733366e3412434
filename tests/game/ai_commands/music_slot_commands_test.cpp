#include "ai_bench.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"

namespace tb::test {
namespace {

struct MusicSlot {
  uint32_t playing;
  double minimum, total;
  bool operator==(const MusicSlot&) const = default;
};

// The port's music slots behind commands 0xF4 and 0xF5, with the game's music
// state standing in: a move of the hooks is the state the next look reads.
class MusicSlotCommandsTest : public AiBench {
 protected:
  void SetUp() override {
    AiBench::SetUp();
    ResetMusicForTesting();
    moves_ = &Double(slots::SetMusicState, [](PPCContext& c, uint8_t* b) { Store32(b, kMusicState, c.r3.u32); });
    // No music cue plays here: pausing falls back to stopping, resuming to
    // a stage track there is none of.
    Double(slots::StopMusicSlot);
    DoubleReturning(slots::PickStageMusicTrack, 0xFFFFFFFF);
  }
  void TearDown() override {
    ResetMusicForTesting();
    AiBench::TearDown();
  }
  MusicSlot Read(uint32_t i) {
    const XtrackSlot& s = XtrackSlots()[i];
    return {s.active, s.minimum, s.total};
  }
  // Runs the commands and a marker after them: the hooks moved the list on.
  // The game's music state is `music` while they run.
  void RunList(AiList l) {
    WriteU32(kMusicState, static_cast<uint32_t>(music));
    Give(0, l.Cmd(0x86, {B(9)}).Yield().End());
    Chr().counter_b = 0;
    Run();
    EXPECT_EQ(Chr().counter_b, 9);
    music = static_cast<int32_t>(ReadU32(kMusicState));
  }
  CallRecorder& moves() { return *moves_; }

  int32_t music = 4;

 private:
  CallRecorder* moves_ = nullptr;
};

TEST_F(MusicSlotCommandsTest, PlayTakesAFreeSlotAndTheMusicFollows) {
  LogCapture log;
  RunList(AiList().Cmd(0xF4, {B(1), B(2), B(3)}));
  EXPECT_EQ(Read(1), (MusicSlot{1, 2, 3}));
  EXPECT_EQ(music, 5);
  EXPECT_TRUE(log.Contains("TBXTRACK F4 play slot=1 minimum=2 total=3"));

  // A playing slot keeps its values and the music stays paused.
  RunList(AiList().Cmd(0xF4, {B(1), B(7), B(8)}));
  EXPECT_EQ(Read(1), (MusicSlot{1, 2, 3}));
  EXPECT_EQ(moves().count(), 1u);

  // Slot 4 and above: refused, nothing moved, not even the music a look at
  // the freed slots would resume.
  XtrackSlots()[1] = {};
  RunList(AiList().Cmd(0xF4, {B(4), B(1), B(1)}).Cmd(0xF4, {B(0xFF), B(1), B(1)}));
  EXPECT_TRUE(log.Contains("TBXTRACK ignored F4 with invalid slot 4"));
  EXPECT_TRUE(log.Contains("TBXTRACK ignored F4 with invalid slot 255"));
  EXPECT_FALSE(log.Contains("TBXTRACK F4 play slot=4")) << "no slot past the four is taken";
  EXPECT_FALSE(log.Contains("TBXTRACK F4 play slot=255"));
  EXPECT_EQ(moves().count(), 1u);
  EXPECT_EQ(music, 5);
  EXPECT_EQ(Read(0), (MusicSlot{0, 0, 0}));
}

TEST_F(MusicSlotCommandsTest, StopOneOrAll) {
  LogCapture log;
  RunList(AiList().Cmd(0xF4, {B(0), B(1), B(2)}).Cmd(0xF4, {B(3), B(0), B(5)}));
  RunList(AiList().Cmd(0xF5, {B(3)}));
  EXPECT_EQ(Read(3), (MusicSlot{0, 0, 5}));  // only the flag
  EXPECT_TRUE(log.Contains("TBXTRACK F5 stop slot=3"));
  EXPECT_EQ(music, 5);  // slot 0 still plays
  RunList(AiList().Cmd(0xF5, {B(4)}).Cmd(0xF5, {B(0x7F)}));
  EXPECT_TRUE(log.Contains("TBXTRACK ignored F5 with invalid slot 4"));
  EXPECT_FALSE(log.Contains("TBXTRACK F5 stop slot=4")) << "no slot past the four is touched";
  EXPECT_TRUE(log.Contains("TBXTRACK ignored F5 with invalid slot 127"));
  RunList(AiList().Cmd(0xF5, {B(0x80)}));
  EXPECT_TRUE(log.Contains("TBXTRACK F5 stopped all slots"));
  for (uint32_t i = 0; i < kXtrackSlotCount; ++i) EXPECT_EQ(Read(i), (MusicSlot{0, 0, 0})) << i;
  EXPECT_EQ(music, 4);  // back to the plain form
  // A slot that only waits out its minimum still counts.
  RunList(AiList().Cmd(0xF4, {B(2), B(3), B(4)}).Cmd(0xF5, {B(2)}));
  EXPECT_EQ(music, 5);
}

// Called with no list running (no operands to read) both do nothing.
TEST_F(MusicSlotCommandsTest, OutsideAListPlayAndStopDoNothing) {
  RunList(AiList().Cmd(0xF4, {B(1), B(2), B(3)}));
  const size_t moved = moves().count();
  Call(slots::tb_music_xtrack_stop);
  Call(slots::tb_music_xtrack_play);
  EXPECT_EQ(Read(1), (MusicSlot{1, 2, 3}));
  EXPECT_EQ(Read(0), (MusicSlot{0, 0, 0}));
  EXPECT_EQ(moves().count(), moved);
}

TEST_F(MusicSlotCommandsTest, StaleSlotsClearedWhenTheGameMovesTheMusic) {
  struct Case {
    const char* what;
    int32_t state;
    bool cleared;
    int32_t music_after;
  } cases[] = {
      {"no mission music", 0, true, 0},
      {"the death music", 6, true, 6},
      {"back to plain by the game", 1, true, 1},
      {"still with slots", 2, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    music = 1;
    RunList(AiList().Cmd(0xF5, {B(0xFF)}).Cmd(0xF4, {B(1), B(0), B(6)}));
    ASSERT_EQ(music, 2);
    music = c.state;
    LogCapture log;
    RunList(AiList().Cmd(0xF4, {B(1), B(0), B(6)}));  // already playing: only a look
    EXPECT_EQ(Read(1).playing == 0, c.cleared);
    EXPECT_EQ(log.Contains("TBXTRACK cleared stale slots at native state " + std::to_string(c.state)), c.cleared);
    EXPECT_EQ(music, c.music_after);
  }
}

// After the death music the game's own move back to the mission music is no
// resume of a pause of the slots': a slot played then pauses the music.
TEST_F(MusicSlotCommandsTest, ASlotPlayedAfterTheDeathMusicPausesTheMusicAgain) {
  music = 6;
  RunList(AiList().Cmd(0xF5, {B(0xFF)}));
  music = 4;
  RunList(AiList().Cmd(0xF4, {B(1), B(0), B(6)}));
  EXPECT_EQ(Read(1), (MusicSlot{1, 0, 6}));
  EXPECT_EQ(music, 5);
}

}  // namespace
}  // namespace tb::test
