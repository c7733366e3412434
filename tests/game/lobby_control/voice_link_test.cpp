// Voice between two consoles over the network library's sockets: the null
// engine of the first hands eight packets to the send callback at once; they
// travel as class 0x22 (seven in one message, the eighth in the next, a full
// message's worth later) and reach the second console's engine for its
// listener, never the first console's own.
#include <array>

#include "consolelib/voice_engine.h"
#include "game/net_core/lobby_consoles.h"
#include "game/net_core/lobby_tables.h"
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "lobby_control/voice_messages.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "matchmaking/matchmaking.h"
#include "net_records/net_player_table.h"
#include "matchmaking/voice_talkers.h"
#include "matchmaking/net_player_objects.h"
#include "net_core/net_core.h"
#include "net_records/net_player.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_messages.h"
#include "net_session/net_setup.h"
#include "net_transport/net_state.h"
#include "net_transport/transport_state.h"
#include "net_records/peer_slots.h"

namespace tb::test::voice_link_test {
namespace {

// Console 0's talker and its copy of console 1's listener; console 1's copy
// of the talker and its listener. Blocked-talker tables answer "none".
constexpr uint32_t kTalker = 0x5A000000, kRemoteListener = 0x5A010000, kListener = 0x5A020000;
constexpr uint32_t kBlockedClass = 0x5A030000;
constexpr uint32_t kTalkerId = 9, kListenerId = 3;

struct Heard {
  uint64_t key;
  uint16_t sequence;
  uint64_t at_us;
  bool on_talker_console;
};

class VoiceLinkTest : public LobbyConsolesTest {
 protected:
  void BeforeNetwork(int i) override {
    uint8_t* b = B(i);
    // The voice class's table, as the image holds it.
    const std::pair<uint32_t, rex::GuestFunctionSlot*> ops[] = {
        {kMessageOpDestroy, &slots::VoiceMessageDelete},      {kMessageOpClassId, &slots::VoiceMessageClassId},
        {kMessageOpWrite, &slots::VoiceMessageWriteHeader},   {kMessageOpRead, &slots::VoiceMessageReadHeader},
        {kMessageOpWriteSecondary, &slots::VoiceMessageWriteBody}, {kMessageOpReadSecondary, &slots::VoiceMessageReadBody},
        {kMessageOpApply, &slots::VoicePacketsApply},         {kMessageOpOnQueued, &slots::VoiceMessageQueueKey},
        {kMessageOpIsReady, &slots::VoiceMessageSuperseded}};
    const uint32_t zero = BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    const uint32_t one = BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    for (uint32_t op = 0; op < 18; ++op) Store32(b, kVoiceMessageClass + 4 * op, zero);
    for (uint32_t op : {kMessageOpApplyTestLate, kMessageOpApplyTestEarly}) Store32(b, kVoiceMessageClass + 4 * op, one);
    for (const auto& [op, fn] : ops) Store32(b, kVoiceMessageClass + 4 * op, fn->guest_address());
    Store32(b, kBlockedClass + kPropertyValueForPeerSlot,
            BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.s64 = -1; }));
    for (uint32_t o : {kTalker, kRemoteListener, kListener}) {
      for (uint32_t k = 0; k < kBlockedTalkerCount; ++k) Store32(b, o + kBlockedTalkers + kBlockedTalkerStride * k, kBlockedClass);
      Store32(b, o + netplayer::kRecordId, o == kTalker ? kTalkerId : kListenerId);
      Store32(b, o + kNetObjectUserWord, 0);
    }
  }

  void SetUp() override {
    voice::Reset();
    Start(2, 2);
    // Talker keys are network ids + 1 outside an online game.
    for (int i : {0, 1}) NetState(B(i)).multiplayer = 1;
    // The objects each console's queries see, and who owns them.
    Double(slots::NetObjectQueryFirst, [this](PPCContext& c, uint8_t* b) {
      walk_.clear();
      const int i = b == B(0) ? 0 : 1;
      if (walk_ok_[i] && i == 0 && c.r4.u32 == 0) walk_ = {kTalker, kRemoteListener};
      if (walk_ok_[i] && i == 1 && c.r4.u32 == 2) walk_ = {kListener};
      at_ = 0;
      View<NetObjectQuery>(b, c.r3.u32).current = walk_.empty() ? 0 : walk_[0];
    });
    Double(slots::NetObjectQueryNext, [this](PPCContext& c, uint8_t* b) {
      ++at_;
      View<NetObjectQuery>(b, c.r3.u32).current = at_ < walk_.size() ? walk_[at_] : 0;
    });
    Double(slots::NetObjectFindByUserWord,
           [this](PPCContext& c, uint8_t* b) { c.r3.u64 = b == B(0) && c.r3.u32 == 0 ? kTalker : 0; });
    Double(slots::NetObjectMapFind, [this](PPCContext& c, uint8_t* b) { c.r3.u64 = b == B(1) && c.r3.u32 == kTalkerId ? kTalker : 0; });
    Double(slots::NetObjectIsLocal, [this](PPCContext& c, uint8_t* b) {
      const uint32_t o = c.r3.u32;
      c.r3.u64 = b == B(0) ? o == kTalker : o == kListener;
    });
    const int32_t to_listener = Peer(B(0), Record(0, 1)).connection;
    Double(slots::NodeOwnerWordGet, [this, to_listener](PPCContext& c, uint8_t* b) {
      c.r3.s64 = b == B(0) && c.r3.u32 == kRemoteListener ? to_listener : -1;
    });
    Double(slots::FindPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::IsPlayerSlotOnline, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::NullVoiceSubmit, [this](PPCContext& c, uint8_t* b) {
      heard_.push_back({c.r4.u64, Load16(b, c.r5.u32), now_us_, b == B(0)});
      c.r3.u64 = 0;
    });
    // What the voice start does (its double here): the callback, then the engine.
    for (int i : {0, 1}) M(i).Call(slots::VoiceWordSet, {slots::VoicePacketCallback.guest_address()});
    for (int i : {0, 1})
      ASSERT_FALSE(M(i).Call(slots::CreateVoiceEngine, {4, 4, 6, slots::AllocFromPoolZero.guest_address(),
                                                        slots::PoolFreeDefault.guest_address()})
                       .stopped);
    ASSERT_NE(Load32(B(0), kVoiceEngine), 0u);
  }
  void TearDown() override {
    voice::Reset();
    LobbyConsolesTest::TearDown();
  }

  // The voice steps see the objects above; the lobby's own steps of a frame
  // (after its receive) see none, as there are no network players.
  void VoiceFrame() {
    walk_ok_ = {true, true};
    Frame([this](int i) { walk_ok_[static_cast<size_t>(i)] = false; });
    walk_ok_ = {true, true};
  }
  std::array<bool, 2> walk_ok_{true, true};
  std::vector<uint32_t> walk_;
  size_t at_ = 0;
  std::vector<Heard> heard_;
};

TEST_F(VoiceLinkTest, EightPacketsTravelAsAFullMessageAndOneAFullMessageLater) {
  uint8_t* talker = B(0);
  M(0).Call(slots::VoiceLocalTalkerRegister, {0});
  M(0).Call(slots::VoiceSendListAdd, {0, kListenerId + 1});
  std::vector<std::array<uint8_t, 10>> packets;
  for (uint16_t s = 100; s <= 107; ++s)
    packets.push_back({static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s), 1, 2, 3, 4, 5, 6, 7, static_cast<uint8_t>(s)});
  voice::ScriptPackets(0, packets);
  M(0).Call(slots::VoiceLocalDataPoll);  // the engine starts its clock
  // 200 ms pass before the next poll: all eight are due at once.
  for (int f = 0; f < 12; ++f) VoiceFrame();
  M(0).Call(slots::VoiceLocalDataPoll);
  const int32_t connection = Peer(talker, Record(0, 1)).connection;
  const uint32_t head = Load32(talker, M(0).Call(slots::ConnectionSlotAddr, {static_cast<uint32_t>(connection)}).u32() +
                                           static_cast<uint32_t>(offsetof(ConnectionSlot, words)));
  ASSERT_NE(head, 0u);
  // The newest message (the eighth packet) heads the list; the full one follows.
  const auto& newest = View<VoiceMessage>(talker, head);
  ASSERT_EQ(newest.count, 1u);
  ASSERT_NE(newest.next, 0u);
  const auto& full = View<VoiceMessage>(talker, newest.next);
  EXPECT_EQ(full.count, 7u);
  EXPECT_TRUE(VoicePacketsConsecutive(talker, newest.next));
  EXPECT_EQ(newest.header.queue_key.get(), full.header.queue_key.get() + kVoiceFullMessageMs);

  for (int f = 0; f < 40 && heard_.size() < 8; ++f) VoiceFrame();
  ASSERT_EQ(heard_.size(), 8u);
  for (uint16_t i = 0; i < 8; ++i) {
    EXPECT_EQ(heard_[i].sequence, 100 + i);  // rebuilt from the consecutive form
    EXPECT_EQ(heard_[i].key, kTalkerId + 1);
    EXPECT_FALSE(heard_[i].on_talker_console);
  }
  for (int i = 1; i < 7; ++i) EXPECT_EQ(heard_[i].at_us, heard_[0].at_us);
  const int64_t gap_ms = static_cast<int64_t>(heard_[7].at_us - heard_[6].at_us) / 1000;
  EXPECT_GE(gap_ms, static_cast<int64_t>(kVoiceFullMessageMs) - 17);
  EXPECT_LE(gap_ms, static_cast<int64_t>(kVoiceFullMessageMs) + 34);
  // The listener now hears the talker, whom its engine knows.
  EXPECT_EQ(M(1).Call(slots::VoiceHearListContains, {0, kTalkerId + 1}).u32(), 1u);
  EXPECT_EQ(Load32(B(1), kVoiceTalkerCount), 1u);
}

}  // namespace
}  // namespace tb::test::voice_link_test
