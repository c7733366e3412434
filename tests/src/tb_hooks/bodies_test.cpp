// Dead guards lying on, the guards scripts wait for, the free-slot watch,
// and the pair with the game's death step.
#include "characters/characters.h"
#include "input_hook_bench.h"
#include "support/ai_list_assembler.h"
#include "tb_hooks/bodies.h"

namespace tb::test {
namespace {

class Bodies : public InputHookBench {
 protected:
  static constexpr uint32_t kRecords = 0x40700000;
  static constexpr uint32_t kHeader = 0x40800000, kTable = 0x40801000, kList = 0x40802000;
  void SetUp() override {
    InputHookBench::SetUp();
    Records(30);
  }
  void Records(int count) {
    WriteU32(kChrSlotsWord, kRecords);
    WriteU32(kChrSlotCountWord, static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
      WriteU16(Chr(i), static_cast<uint16_t>(i));
      WriteU32(Chr(i) + 28, 1);  // in use
    }
  }
  static uint32_t Chr(int i) { return kRecords + kCharacterRecordSize * static_cast<uint32_t>(i); }
  int32_t Timer(int i) { return static_cast<int32_t>(ReadU32(Chr(i) + 44)); }
  bool Linger(int i) { return Call(slots::tb_corpse_linger, {Chr(i)}).u32() != 0; }
  void Die(int i) { WriteU32(Chr(i) + 44, static_cast<uint32_t>(-1)); }
  void Lists(const AiList& list) {
    WriteU32(kSetupHeaderWord, kHeader);
    WriteU32(kHeader + 20, kTable);
    WriteU32(kTable, kList);
    rex::WriteBytes(base(), kList, list.bytes().data(), list.bytes().size());
    hooks::CorpseSlotsTick(base());
  }
};

TEST_F(Bodies, ABodyLiesItsSecondsClampedToTenMinutes) {
  struct Case {
    const char* seconds;
    bool lies;
    int32_t timer;
  } cases[] = {{"10", true, -602}, {"0", false, -1}, {"1000", true, -36002}};
  for (const auto& c : cases) {
    Set("tb_body_seconds", c.seconds);
    Die(3);
    EXPECT_EQ(Linger(3), c.lies) << c.seconds;
    EXPECT_EQ(Timer(3), c.timer) << c.seconds;
  }
}

TEST_F(Bodies, ALyingBodyCountsDownByTheGameStepAndThenFades) {
  WriteU32(kFrameStep, 2);
  WriteU32(Chr(4) + 44, static_cast<uint32_t>(-5));
  EXPECT_TRUE(Linger(4));
  EXPECT_EQ(Timer(4), -3);
  EXPECT_TRUE(Linger(4));
  EXPECT_EQ(Timer(4), 0);  // from here the game fades it
  EXPECT_FALSE(Linger(4));
}

TEST_F(Bodies, AGuardAScriptWaitsForFadesAtOnce) {
  AiList list;
  list.Cmd(0x31, {B(7), B(0)}).Cmd(0x31, {B(240), B(0)}).End();
  Lists(list);
  Die(7);
  EXPECT_FALSE(Linger(7));
  WriteU16(Chr(6), 240);  // ids above 239 are never marked
  Die(6);
  EXPECT_TRUE(Linger(6));
  Die(5);
  EXPECT_TRUE(Linger(5));
}

// A byte that is no command ends the walk of its list: a wait after it is
// not read.
TEST_F(Bodies, AListIsReadUpToAByteThatIsNoCommand) {
  tb::test::LogCapture log;
  AiList list;
  list.Cmd(0x31, {B(7), B(0)}).Raw({0xFD, 0x31, 8, 0}).End();
  Lists(list);
  EXPECT_TRUE(log.Contains("TBBODIES unknown AI command FD"));
  Die(7);
  EXPECT_FALSE(Linger(7));
  Die(8);
  EXPECT_TRUE(Linger(8));
}

TEST_F(Bodies, FreeSlotsRunningShortFadeTheBodyClosestToFading) {
  Set("tb_body_free_slots", "5");
  for (int i : {27, 28, 29}) WriteU32(Chr(i) + 28, 0);  // three free slots
  WriteU32(Chr(10) + 44, static_cast<uint32_t>(-400));
  WriteU32(Chr(11) + 44, static_cast<uint32_t>(-100));
  EXPECT_TRUE(Linger(10));
  EXPECT_TRUE(Linger(11));
  hooks::CorpseSlotsTick(base());
  EXPECT_EQ(Timer(11), 0);  // closest to fading: chosen
  EXPECT_EQ(Timer(10), -399);
  // 3 free and one body still fading: 3 + 1 < 5, so the next goes too.
  EXPECT_TRUE(Linger(10));
  hooks::CorpseSlotsTick(base());
  EXPECT_EQ(Timer(10), 0);
  Set("tb_body_free_slots", "4");
  WriteU32(Chr(12) + 44, static_cast<uint32_t>(-50));
  EXPECT_TRUE(Linger(12));
  hooks::CorpseSlotsTick(base());  // 3 free + 2 fading = 5: enough
  EXPECT_EQ(Timer(12), -49);
}

// A slot table without slots, or of more than 200, is not the game's: no
// body is faded on its word.
TEST_F(Bodies, ASlotCountOutOfRangeFadesNoBody) {
  Set("tb_body_free_slots", "5");
  WriteU32(Chr(10) + 44, static_cast<uint32_t>(-400));
  EXPECT_TRUE(Linger(10));
  for (int count : {0, 201}) {
    Records(count);  // every slot in use
    hooks::CorpseSlotsTick(base());
    EXPECT_EQ(Timer(10), -399) << count;
  }
  Records(200);
  hooks::CorpseSlotsTick(base());
  EXPECT_EQ(Timer(10), 0);
}

TEST_F(Bodies, TheDeathStepLeavesALyingBodyToTheHost) {
  Die(2);
  ASSERT_FALSE(Call(slots::CharacterDeathStep, {Chr(2)}).stopped);
  EXPECT_EQ(Timer(2), -602);  // the host's timer, not the game's fade
  Set("tb_body_seconds", "0");
  Die(2);
  ASSERT_FALSE(Call(slots::CharacterDeathStep, {Chr(2)}).stopped);
  EXPECT_EQ(Timer(2), 0);  // the game's own: it fades from now
}

}  // namespace
}  // namespace tb::test
