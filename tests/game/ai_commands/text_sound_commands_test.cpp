/*
 * Checks the commands that start, place and stop sounds on channels, show texts, and pass music
 * commands to hooks. The fixture replaces the sound routines with a small model: starting a sound
 * adds its slot to playing, and the state query looks the slot up there. Tests write channel
 * records directly, run a list, and compare the whole record afterwards. Clearing playing stands
 * for sounds that have ended by themselves.
 */
#include <algorithm>

#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "ai_bench.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "render_text/text_bank.h"
#include "player_control/player_control.h"
#include "player_control/hud_messages.h"
#include "player_control/kill_notices.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"

namespace tb::test {
namespace {

// The six words of a channel record in memory order. The defaulted comparison checks them all at
// once, so a change to a field that should have been left alone also shows.
struct Channel {
  uint32_t handle, level, value, volume, pad, object;
  bool operator==(const Channel&) const = default;
};

class TextSoundCommandsTest : public AiBench {
 protected:
  static constexpr uint32_t kEngine = 0x32500000;
  static constexpr uint32_t kBank = 0x32500100;
  static constexpr uint32_t kPads = 0x32510000;
  static constexpr uint32_t kBoundPads = 0x32520000;
  static constexpr uint32_t kTagged = 0x32530000;

  void SetUp() override {
    AiBench::SetUp();
    WriteU32(kAudioEngineRecordWord, kEngine);
    WriteU32(kEffectsBankWord, kBank);
    WriteU32(kSetupPadsWord, kPads);
    WriteU32(kSetupBoundPadsWord, kBoundPads);
    // Every started sound gets a fresh slot in its handle word and plays
    // until it is stopped.
    sounds_ = &Double(slots::PlaySoundEffect, [this](PPCContext& c, uint8_t* b) {
      // Slots count up from 0x7000 over the whole test, including sounds started without a
      // channel. A zero handle address means that no channel is to remember the slot.
      const uint32_t slot = next_slot_++;
      if (c.r5.u32 != 0) Store32(b, c.r5.u32, slot);
      playing.push_back(slot);
      c.r3.u64 = slot;
    });
    Double(slots::GetSoundState, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = std::find(playing.begin(), playing.end(), c.r3.u32) != playing.end() ? 2 : 0;
    });
  }

  Channel Read(uint32_t channel) {
    const uint32_t a = kAiSoundRecords + kAiSoundRecordSize * channel;
    return {ReadU32(a), ReadU32(a + 4), ReadU32(a + 8), ReadU32(a + 12), ReadU32(a + 16), ReadU32(a + 20)};
  }
  void Write(uint32_t channel, const Channel& c) {
    const uint32_t a = kAiSoundRecords + kAiSoundRecordSize * channel;
    // The order in the braces has to match the record's layout, as each value goes to the next
    // word.
    for (uint32_t i = 0; const uint32_t v : {c.handle, c.level, c.value, c.volume, c.pad, c.object}) {
      WriteU32(a + 4 * i++, v);
    }
  }
  // Adds the closing Yield and End itself, so callers pass just the commands under test.
  void RunList(AiList l) {
    Give(0, l.Yield().End());
    Run();
  }

  CallRecorder& sounds() { return *sounds_; }
  std::vector<uint32_t> playing;

 private:
  CallRecorder* sounds_ = nullptr;
  uint32_t next_slot_ = 0x7000;
};

TEST_F(TextSoundCommandsTest, BusyChannelNeverHoldsASoundBack) {
  CallRecorder& stops = Double(slots::StopSound);
  RunList(AiList().Cmd(0xC4, {W(0xFFFE), B(3)}));
  ASSERT_EQ(sounds().count(), 1u);
  const RecordedCall& first = sounds().last();
  EXPECT_EQ(first.r[0], kEngine);
  EXPECT_EQ(static_cast<uint32_t>(first.r[1]), 0xFFFFFFFEu);  // sound ids are signed
  // The handle is the first word of the record, so the record's address doubles as the place where
  // the new slot is written.
  EXPECT_EQ(first.r[2], kAiSoundRecords + 3 * kAiSoundRecordSize);
  EXPECT_EQ(first.r[3], kBank);
  EXPECT_EQ(first.r[5], 117u);
  EXPECT_EQ(Read(3), (Channel{0x7000, 32767, 0xFFFFFFFF, 32767, 0, 0}));

  // The second sound plays without a channel; the channel keeps the first.
  Write(3, {0x7000, 32767, 44, 5, 0, 0});
  // The new sound gets slot 0x7001, but the channel still holds 0x7000, and that is the one 0xC9
  // stops.
  RunList(AiList().Cmd(0xC4, {W(12), B(3)}).Cmd(0xC9, {B(3)}));
  EXPECT_EQ(sounds().last().r[2], 0u);
  EXPECT_EQ(Read(3), (Channel{0x7000, 32767, 44, 5, 0, 0}));
  ASSERT_EQ(stops.count(), 1u);
  EXPECT_EQ(stops.last().r[0], 0x7000u);

  // Once the first sound has stopped the channel takes the next.
  playing.clear();
  RunList(AiList().Cmd(0xC4, {W(13), B(3)}));
  // 0x7001 went to the sound without a channel, so this one is 0x7002. Taking the channel also
  // resets its value from 44.
  EXPECT_EQ(Read(3).handle, 0x7002u);
  EXPECT_EQ(Read(3).value, 0xFFFFFFFFu);

  // Channels of 8 or more start the sound without one.
  RunList(AiList().Cmd(0xC4, {W(14), B(8)}).Cmd(0xC9, {B(0xFF)}).Cmd(0xC9, {B(8)}));
  EXPECT_EQ(sounds().last().r[2], 0u);
  // Still the one stop from before: 0xC9 does nothing for channels 0xFF and 8.
  EXPECT_EQ(stops.count(), 1u);
}

TEST_F(TextSoundCommandsTest, ChannelDescriptions) {
  CallRecorder& volumes = Double(slots::ObjectStepWithConstantsA, [](PPCContext& c, uint8_t*) {
    c.r3.u64 = static_cast<uint32_t>(32767 - static_cast<int32_t>(c.f1.f64));
  });
  Double(slots::TaggedObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 6 ? kTagged : 0; });
  // Four different nonzero values, so that fields a command clears can be told from fields it
  // keeps.
  const Channel start{0x7000, 32767, 1, 2, 3, 4};
  // Naming an object clears the pad and naming a pad clears the object, while volume and distance
  // clear both. Pad 10002 is entry 2 of the bound pads, 68 bytes each; plain pads take 44. The
  // value operand is widened without sign, 0xBEEF staying 0xBEEF, but the volume 0xFFF0 becomes
  // 0xFFFFFFF0.
  struct Case {
    const char* what;
    AiList list;
    uint32_t channel;
    Channel expected;
  } cases[] = {
      {"object", AiList().Cmd(0xC5, {B(2), B(6), W(0xBEEF)}), 2, {0x7000, 32767, 0xBEEF, 2, 0, kTagged}},
      {"absent tag", AiList().Cmd(0xC5, {B(2), B(7), W(0xBEEF)}), 2, start},
      {"negative channel", AiList().Cmd(0xC5, {B(0xFF), B(6), W(9)}), 2, start},
      {"pad", AiList().Cmd(0xC6, {B(4), W(3), W(0x8001)}), 4, {0x7000, 32767, 0x8001, 2, kPads + 3 * 44, 0}},
      {"bound pad", AiList().Cmd(0xC6, {B(4), W(10002), W(5)}), 4, {0x7000, 32767, 5, 2, kBoundPads + 2 * 68, 0}},
      {"pad 9000 is a plain pad", AiList().Cmd(0xC6, {B(4), W(9000), W(5)}), 4,
       {0x7000, 32767, 5, 2, kPads + 9000 * 44, 0}},
      {"volume", AiList().Cmd(0xC7, {B(7), W(0xFFF0), W(6)}), 7, {0x7000, 32767, 6, 0xFFFFFFF0, 0, 0}},
      {"volume on channel 8", AiList().Cmd(0xC7, {B(8), W(1), W(6)}), 7, start},
      {"distance", AiList().Cmd(0xC8, {B(0), W(700), W(7)}), 0, {0x7000, 32767, 7, 32067, 0, 0}},
      {"distance on a negative channel", AiList().Cmd(0xC8, {B(0x80), W(700), W(7)}), 0, start},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Refills every channel, since the previous case may have changed one and the rejected
    // commands are compared with the untouched start.
    for (uint32_t i = 0; i < kAiSoundRecordCount; ++i) Write(i, start);
    RunList(c.list);
    EXPECT_EQ(Read(c.channel), c.expected);
  }
  // The distance command on a negative channel is turned away before the volume is worked out:
  // 32767 - 700 = 32067 is computed once.
  ASSERT_EQ(volumes.count(), 1u);
  EXPECT_EQ(volumes.last().f[0], 700.0);
}

TEST_F(TextSoundCommandsTest, LevelTestJumpsBelowTheOperand) {
  RunList(AiList().Cmd(0xC4, {W(1), B(5)}));
  EXPECT_FALSE(Jumps(0xCA, {B(5), W(0x7FFF), B(9)}));  // a fresh channel is never below
  WriteU32(kAiSoundRecords + 5 * kAiSoundRecordSize + 4, 0xFFFFFFF0);  // -16
  // The comparison is signed and strict: -16 is below -15 but not below -16.
  EXPECT_TRUE(Jumps(0xCA, {B(5), W(0xFFF1), B(9)}));
  EXPECT_FALSE(Jumps(0xCA, {B(5), W(0xFFF0), B(9)}));
  WriteU32(kAiSoundRecords + 4, 0xFFFFFFF0);
  // The low three bits of 0xF8 are 0, and channel 0 was just given level -16, below 5. A command
  // that masked the number instead of rejecting it would jump here.
  EXPECT_FALSE(Jumps(0xCA, {B(0xF8), W(5), B(9)}));  // no channel
}

TEST_F(TextSoundCommandsTest, TextsGoToTheHudAndTheBlinkText) {
  Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x40000000 + c.r3.u32; });
  CallRecorder& hud = Double(slots::ShowOnScreenMessage);
  CallRecorder& blink = Double(slots::AiPlayerHelper);
  GiveObject(kAiObjectKindA, AiList().Cmd(0xC2, {W(0xABCD)}).Cmd(0xC3, {W(7)}).Yield().End());
  RunObject();
  ASSERT_EQ(hud.count(), 1u);
  // The text id is widened without sign; with sign, 0xABCD would have given 0x3FFFABCD.
  EXPECT_EQ(hud.last().r[0], 0x4000ABCDu);
  ASSERT_EQ(blink.count(), 1u);
  EXPECT_EQ(blink.last().r[0], 0x40000007u);
}

TEST_F(TextSoundCommandsTest, MusicHooksReadTheRunningCommand) {
  EXPECT_EQ(CurrentAiRun(), nullptr);
  std::vector<std::vector<uint32_t>> seen;
  Double(slots::tb_music_xtrack_play, [&](PPCContext&, uint8_t* b) {
    AiRun* run = CurrentAiRun();
    ASSERT_NE(run, nullptr);
    seen.push_back({Load8(b, run->command()), Load8(b, run->command() + 1), Load8(b, run->command() + 2),
                    Load8(b, run->command() + 3)});
    // The hook moves past the command byte and its three operands itself. The 0x86 that follows is
    // reached correctly just when the list does not advance a second time.
    run->offset += 4;
  });
  Double(slots::tb_music_xtrack_stop, [&](PPCContext&, uint8_t* b) {
    AiRun* run = CurrentAiRun();
    seen.push_back({Load8(b, run->command()), Load8(b, run->command() + 1)});
    run->offset += 2;
  });
  RunList(AiList().Cmd(0xF4, {B(4), B(2), B(3)}).Cmd(0x86, {B(1)}));
  EXPECT_EQ(Chr().counter_b, 1);  // went on after the hook's advance
  RunList(AiList().Cmd(0xF4, {B(1), B(20), B(30)}).Cmd(0xF5, {B(0xFF)}).Cmd(0x86, {B(7)}));
  EXPECT_EQ(Chr().counter_b, 7);
  EXPECT_EQ(seen, (std::vector<std::vector<uint32_t>>{{0xF4, 4, 2, 3}, {0xF4, 1, 20, 30}, {0xF5, 0xFF}}));
  // The running command is visible to hooks during a run and must be gone afterwards, so that no
  // stale pointer to it remains.
  EXPECT_EQ(CurrentAiRun(), nullptr);
}

// Here the doubles leave the offset alone, unlike the hooks above. The list has to step over both
// commands by itself to reach 0x86.
TEST_F(TextSoundCommandsTest, AHookThatStaysStillDoesNotHoldTheList) {
  Double(slots::tb_music_xtrack_play);
  Double(slots::tb_music_xtrack_stop);
  RunList(AiList().Cmd(0xF4, {B(0), B(1), B(1)}).Cmd(0xF5, {B(0)}).Cmd(0x86, {B(3)}));
  EXPECT_EQ(Chr().counter_b, 3);
}

}  // namespace
}  // namespace tb::test
