/*
 * Runs the kill, death and self-kill notices, and the message queue behind them, on up to four
 * player records in guest memory. The queries they depend on are doubled and answer from fixture
 * members, so a test sets a member and then calls the routine. Counts land in two places, the
 * player record and a separate statistics record, and the doubled show routine collects the text
 * of a notice. Players has to run before a routine is called, as it builds the records and sets
 * the starting history. The queue tests reuse this fixture and look at the message slots, fonts
 * and timers instead.
 */
#include <string>
#include <vector>

#include "front_end_setup/front_end_setup.h"
#include "tb_pch.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"
#include "player_control/player_frame.h"
#include "player_control/player_view.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "player_control/kill_notices.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "active_objects/active_objects.h"

namespace tb::test {
namespace {

constexpr uint32_t kNoticeRecords[4] = {0x4E400000, 0x4E404000, 0x4E408000, 0x4E40C000};
constexpr uint32_t kNoticeTexts = 0x4E420000;  // text id n at + 256 (n - 39130)
constexpr uint32_t kNoticeState = 0x4E430000;  // the player-state object
constexpr uint32_t kKillFormat = 0x82003790, kDeathFormat = 0x820037A0;

class KillNoticesBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // The expected texts follow from these formats: "Kills:" and 1 give "Kills: 1", while "Death
    // ", 2 and "!" give "Death 2!".
    WriteWide(kKillFormat, u"%s %d");
    WriteWide(kDeathFormat, u"%s%d%s");
    const char16_t* texts[] = {u"Kills:", u"First blood", u"Death ", u"!", u"Own goals:"};
    for (uint32_t i = 0; i < 5; ++i) WriteWide(kNoticeTexts + 256 * i, texts[i]);
    // The doubles capture the fixture, so a changed member takes effect at the next call without
    // installing them again.
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    // Reads the index from guest memory, so it follows whichever record was last made current.
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, kControlPlayerIndex); });
    Double(slots::GetFrameStamp, [this](PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint32_t>(now_); });
    // r3 carries the text id in and the address out; id 39132 gives kNoticeTexts + 512.
    Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = kNoticeTexts + 256 * (c.r3.u32 - 39130); });
    Double(slots::NetMultiplayerFlagGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = net_multiplayer_; });
    Double(slots::CurrentPlayerNetValue, [this](PPCContext& c, uint8_t*) { c.r3.u64 = ours_; });
    Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_; });
    Double(slots::NetModeGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = net_mode_; });
    Double(slots::FindNetPlayerStateForCurrentPlayer, [this](PPCContext& c, uint8_t*) { c.r3.u64 = state_; });
    Double(slots::NetObjectIsLocal, [this](PPCContext& c, uint8_t*) { c.r3.u64 = local_; });
    property_ = &Double(slots::PropertySetInt32);
    shown_.clear();
    // Copies the text while the call runs. The bound of 300 lies above the 255 characters a notice
    // may have, so a longer text would show up in a test instead of being hidden by the copy.
    show_ = &Double(slots::ShowOnScreenMessage, [this](PPCContext& c, uint8_t* b) {
      std::u16string s;
      for (uint32_t k = 0; k < 300; ++k) {
        const uint16_t u = Load16(b, c.r3.u32 + 2 * k);
        if (u == 0) break;
        s.push_back(static_cast<char16_t>(u));
      }
      shown_.push_back(s);
    });
  }
  void WriteWide(uint32_t at, const std::u16string& s) {
    for (size_t i = 0; i < s.size(); ++i) WriteU16(at + 2 * static_cast<uint32_t>(i), s[i]);
    WriteU16(at + 2 * static_cast<uint32_t>(s.size()), 0);
  }
  std::u16string ReadWide(uint32_t at, uint32_t limit = 400) const {
    std::u16string s;
    for (uint32_t k = 0; k < limit; ++k) {
      const uint16_t u = ReadU16(at + 2 * k);
      if (u == 0) break;
      s.push_back(static_cast<char16_t>(u));
    }
    return s;
  }
  // n players, `me` current; kill-time history as the record build leaves it.
  void Players(uint32_t n, uint32_t me = 0) {
    players_ = n;
    for (uint32_t i = 0; i < n; ++i) {
      PlayerRecordBuilder b(base(), kNoticeRecords[i]);
      b.Slot(i);
      if (i == me) b.Current();
      // -1 in the four history words means no kill time yet.
      for (uint32_t k = 0; k < 4; ++k) WriteU32(kNoticeRecords[i] + 8292 + 4 * k, 0xFFFFFFFF);
      const RecordWords s = Stats(i);
      for (uint32_t k = 0; k < 112; k += 4) s.u(k, 0);
      // Set after the clearing loop, which covers offset 68 too. The shortest gap starts this high
      // so that the first real gap replaces it.
      s.s(68, 1000000);
    }
  }
  RecordWords P(uint32_t i = 0) const { return {base(), kNoticeRecords[i]}; }
  RecordWords Stats(uint32_t i = 0) const { return {base(), kPlayerStatsRecords + kPlayerStatsRecordSize * i}; }

  uint32_t players_ = 2, net_multiplayer_ = 0, ours_ = 1, network_ = 0, net_mode_ = 0, state_ = 0, local_ = 1;
  int32_t now_ = 0;
  CallRecorder *property_, *show_;
  std::vector<std::u16string> shown_;
};

TEST_F(KillNoticesBench, KillsKeepTheGapsHistoryAndBestStreak) {
  for (uint32_t n : {2u, 4u}) {
    // The last player is current, so a routine that always used record 0 would fail.
    Players(n, n - 1);
    shown_.clear();
    const uint32_t me = n - 1;
    struct Step {
      int32_t tick, shortest, longest, streak;
    };
    // A streak counts the kept times less than 120 ticks back. At 1119 the kill at 1000 is 119
    // back, giving 4; at 1121 the history holds 1121, 1119, 1100 and 1050, again 4. At 1500 the
    // others are too old, but the best streak stays 4 and the gap of 379 becomes the longest.
    const Step steps[] = {
        {1000, 1000000, 0, 1}, {1050, 50, 50, 2}, {1100, 50, 50, 3}, {1119, 19, 50, 4},
        {1121, 2, 50, 4},  // 1121 - 1050 < 120 while 1000 has left the history
        {1500, 2, 379, 4},
    };
    for (const Step& s : steps) {
      now_ = s.tick;
      Call(slots::AnnouncePlayerEvent);
      EXPECT_EQ(Stats(me).s(68), s.shortest) << s.tick;
      EXPECT_EQ(Stats(me).s(72), s.longest) << s.tick;
      EXPECT_EQ(Stats(me).s(88), s.streak) << s.tick;
    }
    EXPECT_EQ(Stats(me).s(28), 6);
    EXPECT_EQ(P(me).s(8312), 6);
    // Newest first; with four words kept, 1000 and 1050 have been pushed out.
    EXPECT_EQ((std::vector<int32_t>{P(me).s(8292), P(me).s(8296), P(me).s(8300), P(me).s(8304)}),
              (std::vector<int32_t>{1500, 1121, 1119, 1100}));
    ASSERT_EQ(shown_.size(), 6u);
    EXPECT_EQ(shown_[0], u"Kills: 1");
    EXPECT_EQ(shown_[5], u"Kills: 6");
  }
}

TEST_F(KillNoticesBench, OnePlayerOnlyCountsTheKill) {
  Players(1);
  // Replaces the fixture's double to record calls: with one player the frame stamp is not even
  // asked for.
  auto& stamp = Double(slots::GetFrameStamp);
  Call(slots::AnnouncePlayerEvent);
  EXPECT_EQ(Stats().s(28), 1);
  EXPECT_EQ(P().s(8312), 1);
  EXPECT_EQ(P().s(8292), -1);
  EXPECT_EQ(Stats().s(88), 0);
  EXPECT_EQ(show_->count(), 0u);
  EXPECT_EQ(stamp.count(), 0u);
}

TEST_F(KillNoticesBench, ARemotePlayersKillIsNotCountedInTheStatistics) {
  Players(2);
  net_multiplayer_ = 1;
  ours_ = 0;
  Call(slots::AnnouncePlayerEvent);
  Call(slots::CarrierKillCount);
  EXPECT_EQ(Stats().s(28), 0);
  EXPECT_EQ(Stats().s(32), 0);
  // The player's own record counts the kill even though the statistics do not. The notice prints
  // the statistics count, hence "Kills: 0" below.
  EXPECT_EQ(P().s(8312), 1);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], u"Kills: 0");
  ours_ = 1;
  Call(slots::CarrierKillCount);
  EXPECT_EQ(Stats().s(32), 1);
}

TEST_F(KillNoticesBench, CountsAreReplicatedOnlyFromARunningGamesLocalState) {
  struct Case {
    uint32_t network, mode, state, local;
    bool sent;
  };
  // The first case meets all four conditions and the others break one each, so none of the
  // conditions can be dropped unnoticed.
  const Case cases[] = {{1, 4, kNoticeState, 1, true}, {0, 4, kNoticeState, 1, false},
                        {1, 3, kNoticeState, 1, false}, {1, 4, 0, 1, false}, {1, 4, kNoticeState, 0, false}};
  struct Routine {
    rex::GuestFunctionSlot* slot;
    uint32_t property;
  };
  // Property 0 marks the routine that sends nothing in any case.
  const Routine routines[] = {{&slots::AnnouncePlayerEvent, 1544}, {&slots::CarrierKillCount, 1596},
                              {&slots::DeathCountNotice, 1908}, {&slots::SelfKillNotice, 0}};
  for (const Case& k : cases) {
    for (const Routine& r : routines) {
      // Rebuilding the records clears the counts, so the value sent is 1 in the sending case. The
      // recorder keeps counting across the loops, which is why calls are compared with the number
      // before.
      Players(2);
      network_ = k.network;
      net_mode_ = k.mode;
      state_ = k.state;
      local_ = k.local;
      const size_t before = property_->count();
      Call(*r.slot);
      const bool sent = k.sent && r.property != 0;
      ASSERT_EQ(property_->count() - before, sent ? 1u : 0u) << r.slot->name() << " " << k.mode;
      if (sent) {
        EXPECT_EQ(property_->last().r[0], kNoticeState + r.property);
        EXPECT_EQ(property_->last().r[1], 1u) << r.slot->name();
      }
    }
  }
}

TEST_F(KillNoticesBench, DeathsShowTheFirstTextThenTheCount) {
  Players(3, 2);
  Call(slots::DeathCountNotice);
  Call(slots::DeathCountNotice);
  EXPECT_EQ(P(2).s(8280), 2);
  EXPECT_EQ(shown_, (std::vector<std::u16string>{u"First blood", u"Death 2!"}));
  // With one player the death is counted but no text is shown.
  Players(1);
  shown_.clear();
  Call(slots::DeathCountNotice);
  EXPECT_EQ(P().s(8280), 1);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(KillNoticesBench, SelfKillsMoveTheHistoryButNotTheKillCount) {
  Players(2);
  Stats().s(28, 1);
  // The time 990 is 10 ticks before the new one, so the two make a streak of 2.
  P().s(8292, 990);
  now_ = 1000;
  Call(slots::SelfKillNotice);
  EXPECT_EQ(P().s(8284), 1);
  EXPECT_EQ(Stats().s(28), 1);
  EXPECT_EQ(Stats().s(72), 0);  // no gap with a single kill counted
  EXPECT_EQ(P().s(8292), 1000);
  EXPECT_EQ(P().s(8296), 990);
  EXPECT_EQ(Stats().s(88), 2);
  EXPECT_EQ(shown_, (std::vector<std::u16string>{u"Own goals: 1"}));
}

TEST_F(KillNoticesBench, ANoticeFormatCannotReadPastItsValues) {
  Players(2);
  WriteWide(kKillFormat, u"%s %d %s %d %x 100%%");
  Call(slots::AnnouncePlayerEvent);
  // The first %s and %d use up the two values; the three conversions left over print nothing,
  // leaving four spaces before "100%".
  EXPECT_EQ(shown_, (std::vector<std::u16string>{u"Kills: 1    100%"}));
  // A long text is cut at the notice's 255 characters.
  WriteWide(kNoticeTexts, std::u16string(400, u'k'));
  // The 400 characters run on into the next text slots, which does not matter since no other
  // notice follows in this test.
  Call(slots::AnnouncePlayerEvent);
  EXPECT_EQ(shown_.back().size(), 255u);
}

// The message queue itself.
class MessageQueueBench : public KillNoticesBench {
 protected:
  // Each call overwrites the same source text, so differing slots show that the queue copies it.
  void Queue(const std::u16string& text, uint32_t font) {
    WriteWide(0x4E440000, text);
    Call(slots::QueueOnScreenMessage, {0x4E440000, font});
  }
  // Reads up to 101 units: 100 characters and the terminator.
  std::u16string Slot(uint32_t n) const { return ReadWide(frame::kMessageTexts + frame::kMessageSlotBytes * n, 101); }
  uint32_t Font(uint32_t n) const { return ReadU32(frame::kMessageFonts + 4 * n); }
};

TEST_F(MessageQueueBench, OnePlayerRingHoldsFiveAndDropsTheSixth) {
  Players(1);
  // Starting at 3, the five texts go to slots 3, 4, 0, 1 and 2. The sixth is dropped rather than
  // replacing "a", and slot 2 keeps the font 14 of "e".
  WriteU32(frame::kMessageHead, 3);
  for (uint32_t i = 0; i < 6; ++i) Queue(std::u16string(1, static_cast<char16_t>(u'a' + i)), 10 + i);
  EXPECT_EQ(ReadU32(frame::kMessageCount), 5u);
  EXPECT_EQ(Slot(3), u"a");
  EXPECT_EQ(Slot(4), u"b");
  EXPECT_EQ(Slot(0), u"c");  // wrapped
  EXPECT_EQ(Slot(2), u"e");
  EXPECT_EQ(Font(2), 14u);
  EXPECT_EQ(P().s(4740), -1);  // one player: the queue step times the messages
}

TEST_F(MessageQueueBench, LongTextsAreCutAndEverySlotTerminated) {
  Players(1);
  // Fills slot 0 with nonzero bytes, so the terminator at byte 200, after 100 two-byte characters,
  // must come from the queue.
  for (uint32_t k = 0; k < frame::kMessageSlotBytes; ++k) WriteU8(frame::kMessageTexts + k, 0xEE);
  Queue(std::u16string(150, u'x'), 1);
  EXPECT_EQ(Slot(0), std::u16string(100, u'x'));
  EXPECT_EQ(ReadU16(frame::kMessageTexts + 200), 0u);
  Queue(u"hi", 1);  // slot 1
  EXPECT_EQ(Slot(1), u"hi");
  EXPECT_EQ(ReadU16(frame::kMessageTexts + frame::kMessageSlotBytes + 200), 0u);
}

TEST_F(MessageQueueBench, SeveralPlayersEachHaveTheirOwnSlotForTwoSeconds) {
  for (uint32_t n : {2u, 4u}) {
    Players(n, n - 1);
    // The leftover 7 shows that the timer is set to 120 and not added to.
    P(n - 1).s(4740, 7);
    Queue(u"old", 1);
    Queue(u"new", 2);
    EXPECT_EQ(Slot(n - 1), u"new");
    EXPECT_EQ(Font(n - 1), 2u);
    EXPECT_EQ(P(n - 1).s(4740), 120);
    // With several players the shared ring stays unused.
    EXPECT_EQ(ReadU32(frame::kMessageCount), 0u);
  }
}

TEST_F(MessageQueueBench, ShowQueuesInTheSecondFont) {
  // The show routine passes this word on as the font, so the same value must appear in the
  // player's font slot.
  WriteU32(tb::kMessageWord, 0x5EC0);
  Players(2, 1);
  // The real show and queue behind a kill notice.
  Double(slots::ShowOnScreenMessage, [](PPCContext& c, uint8_t* b) { slots::ShowOnScreenMessage.CallOriginal(c, b); });
  Call(slots::AnnouncePlayerEvent);
  EXPECT_EQ(Slot(1), u"Kills: 1");
  EXPECT_EQ(Font(1), 0x5EC0u);
  EXPECT_EQ(P(1).s(4740), 120);
}

}  // namespace
}  // namespace tb::test
