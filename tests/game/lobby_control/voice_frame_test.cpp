// The voice frame step: the blocked-talker properties a local player keeps
// for each peer, and the local users' rings drained into voice messages for
// every connected peer.
#include <map>

#include "game/lobby_control/blocked_talkers.h"
#include "consolelib/session_service.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "lobby_control/voice_messages.h"
#include "net_transport/property_core.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/net_player_table.h"
#include "net_replication/net_replication.h"
#include "net_records/net_player.h"
#include "net_records/net_object_records.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/net_objects.h"
#include "net_records/peer_slots.h"
#include "support/guest_bench.h"
#include "matchmaking/net_player_objects.h"

namespace tb::test {
namespace {

// Guest addresses for the records the doubles hand out. The muted players take 0x1000 bytes each,
// so all five end below kPropertyClass.
constexpr uint32_t kListener = 0x50900000, kPeerA = 0x50910000, kPeerB = 0x50911000, kMutedPlayers = 0x50920000;
constexpr uint32_t kPropertyClass = 0x50930000, kValueEntry = 0x82410700;

// Replaces the step's surroundings with doubles that read the members below at call time, so a
// test changes the scene by assigning to them between two frames.
class VoiceFrameTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    InstallBlockedValues(base(), kPropertyClass, kValueEntry);
    for (uint32_t k = 0; k < kBlockedTalkerCount; ++k)
      WriteU32(kListener + kBlockedTalkers + kBlockedTalkerStride * k, kPropertyClass);
    // Keeps each value under its property address and peer. The low byte is taken as signed, so
    // 0xFF is stored as -1, the value of a cleared entry.
    Double(slots::PropertySetInt8ForPeer,
           [](PPCContext& c, uint8_t*) { BlockedValues()[{c.r3.u32, c.r5.u32}] = static_cast<int8_t>(c.r4.u32 & 0xFF); });
    // The query yields one listener or none, and the double for the next step ends it.
    Double(slots::NetObjectQueryFirst, [this](PPCContext& c, uint8_t* b) {
      View<NetObjectQuery>(b, c.r3.u32).current = listeners_ ? kListener : 0;
    });
    Double(slots::NetObjectQueryNext, [](PPCContext& c, uint8_t* b) { View<NetObjectQuery>(b, c.r3.u32).current = 0; });
    // Starting a walk resets walk_, so the peers can be walked more than once in a frame.
    Double(slots::SafeIterFirst, [this](PPCContext& c, uint8_t* b) {
      walk_ = 0;
      View<SlotIterator>(b, c.r3.u32).current = peers_.empty() ? 0 : peers_[0];
    });
    Double(slots::SafeIterNext, [this](PPCContext& c, uint8_t* b) {
      ++walk_;
      View<SlotIterator>(b, c.r3.u32).current = walk_ < peers_.size() ? peers_[walk_] : 0;
    });
    Double(slots::NetSystemLinkGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::NetTimeElapsedMs, [this](PPCContext& c, uint8_t*) { c.r3.u64 = now_; });
    // Only user 0 can have a talker; any other user gets 0.
    Double(slots::NetObjectFindByUserWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? talker_ : 0; });
    Double(slots::FindPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::ListIterBegin, [this](PPCContext& c, uint8_t* b) {
      // This store has to come before r3 is set, because r3 is the iterator's address on entry and
      // the result on return.
      Store32(b, c.r3.u32 + 8, 0);
      c.r3.u64 = c.r4.u32 == kPeerA && muted_ > 0 ? kMutedPlayers : 0;
      position_ = 0;
    });
    Double(slots::ListIterNext, [this](PPCContext& c, uint8_t*) {
      ++position_;
      c.r3.u64 = position_ < muted_ ? kMutedPlayers + 0x1000 * position_ : 0;
    });
    for (uint32_t i = 0; i < 5; ++i) WriteU32(kMutedPlayers + 0x1000 * i + netplayer::kRecordId, 20 + i);
    // muted_ids_ is an upper bound and not a count or a set: 5 mutes user ids 0 to 4, and ~0 mutes
    // every id used here.
    Double(slots::VoiceMuteQuery, [this](PPCContext& c, uint8_t* b) {
      const uint64_t id = c.r4.u64;
      Store32(b, c.r5.u32, id < muted_ids_ ? 1 : 0);
    });
  }
  // A property that was never written reads as -1 too, the same as a cleared one.
  int32_t Blocked(uint32_t k, uint32_t peer) {
    auto it = BlockedValues().find({kListener + kBlockedTalkers + kBlockedTalkerStride * k, peer});
    return it == BlockedValues().end() ? -1 : it->second;
  }
  bool listeners_ = true;
  std::vector<uint32_t> peers_{kPeerA};
  size_t walk_ = 0;
  uint32_t muted_ = 0, position_ = 0, talker_ = 0, now_ = 5000;
  uint64_t muted_ids_ = 0;
};

TEST_F(VoiceFrameTest, APeerWithFiveMutedPlayersFillsTheFourPropertiesAndKeepsThemInPlace) {
  // Players 20..24 on peer A; the listener's user mutes every one.
  muted_ = 5;
  muted_ids_ = ~0ull;
  for (uint32_t i = 0; i < 5; ++i) rex::Store64(base(), kMutedPlayers + 0x1000 * i + netplayer::kUserId, i);
  Call(slots::VoiceFrameUpdate);
  // Four places for five muted players: 20 to 23 are held and 24 is left out.
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(Blocked(k, kPeerA), static_cast<int32_t>(20 + k)) << k;
  // Player 21 is no longer muted: its place frees and the fifth takes it; the others stay.
  muted_ids_ = 5;
  // User id 99 is above the new bound of 5, so only player 21 stops being muted. Player 24, with
  // user id 4, is next in line for place 1, and 22 and 23 must not move up.
  rex::Store64(base(), kMutedPlayers + 0x1000 * 1 + netplayer::kUserId, 99);
  Call(slots::VoiceFrameUpdate);
  EXPECT_EQ(Blocked(0, kPeerA), 20);
  EXPECT_EQ(Blocked(1, kPeerA), 24);
  EXPECT_EQ(Blocked(2, kPeerA), 22);
  EXPECT_EQ(Blocked(3, kPeerA), 23);
  // While a network phase is pending every entry is cleared.
  Double(slots::NetSystemLinkGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Call(slots::VoiceFrameUpdate);
  // The entries held players a moment ago, so -1 here means that the step really wrote the cleared
  // value.
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(Blocked(k, kPeerA), -1);
}

TEST_F(VoiceFrameTest, TheRingGoesToEveryPeerInOrderAndWrapsAfterItsLastRecord) {
  listeners_ = false;
  talker_ = 0x50940000;
  WriteU32(talker_ + netplayer::kRecordId, 9);
  peers_ = {kPeerA, kPeerB};
  for (uint32_t p : peers_) WriteU32(p + offsetof(PeerRecord, connection), p == kPeerA ? 3 : 5);
  auto& batch = Double(slots::VoicePacketBatch);
  // Word 12 of a record is its time, here 4908, 4909 and 4900 against a clock of 5000.
  for (uint32_t r : {398u, 399u, 0u}) WriteU32(kVoiceRing + kVoiceRingRecordBytes * r + 12, 4900 + r % 10);
  // The write index points one past the last record, so send 398 and write 1 cover records 398,
  // 399 and 0: three records for two peers make six calls.
  WriteU32(kVoiceRingSend, 398);
  WriteU32(kVoiceRingWrite, 1);
  Call(slots::VoiceFrameUpdate);
  ASSERT_EQ(batch.count(), 6u);
  EXPECT_EQ(batch.calls[0].r[0], 9u);
  EXPECT_EQ(batch.calls[0].r[1], kVoiceRing + kVoiceRingRecordBytes * 398);
  // Each record goes to both peers before the next one is taken, so calls 0 and 1 differ only in
  // connection and call 4 starts the third record.
  EXPECT_EQ(batch.calls[0].r[3], 3u);
  EXPECT_EQ(batch.calls[1].r[3], 5u);
  EXPECT_EQ(batch.calls[4].r[1], kVoiceRing);  // 399 went on to record 0
  EXPECT_EQ(ReadU32(kVoiceRingSend), 1u);
  EXPECT_EQ(ReadU8(kVoiceRingPending), 1u);
  // A record younger than the hold-back waits for a later frame.
  WriteU32(kVoiceRingHoldBack, 30);
  // The record is 10 ms old against a hold-back of 30, so neither the call count nor the send
  // index may move.
  WriteU32(kVoiceRing + kVoiceRingRecordBytes * 1 + 12, now_ - 10);
  WriteU32(kVoiceRingWrite, 2);
  Call(slots::VoiceFrameUpdate);
  EXPECT_EQ(batch.count(), 6u);
  EXPECT_EQ(ReadU32(kVoiceRingSend), 1u);
  // Once it is old enough it goes; with the ring empty the hold-back is
  // dropped, so the next record goes at once, however young.
  now_ += 20;
  Call(slots::VoiceFrameUpdate);
  EXPECT_EQ(batch.count(), 8u);
  // This frame finds the ring empty and so drops the hold-back; without it the next record, 10 ms
  // old, would have to wait.
  Call(slots::VoiceFrameUpdate);
  WriteU32(kVoiceRing + kVoiceRingRecordBytes * 2 + 12, now_ - 10);
  WriteU32(kVoiceRingWrite, 3);
  Call(slots::VoiceFrameUpdate);
  EXPECT_EQ(batch.count(), 10u);
  // A user without a talker has its ring emptied.
  WriteU32(kVoiceRingSend + 4, 7);
  WriteU32(kVoiceRingWrite + 4, 9);
  Call(slots::VoiceFrameUpdate);
  EXPECT_EQ(ReadU32(kVoiceRingSend + 4), 9u);
  EXPECT_EQ(ReadU8(kVoiceRingPending + 1), 0u);
}

}  // namespace
}  // namespace tb::test
