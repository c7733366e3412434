// Voice that arrives for the local listeners (allowed or denied, then handed
// to the engine) and voice the engine makes for its targets (one message per
// connection, the engine again for a target on this console).
#include <map>

#include "game/lobby_control/blocked_talkers.h"
#include "net_records/properties.h"
#include "lobby_control/voice_messages.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/net_player_table.h"
#include "matchmaking/voice_talkers.h"
#include "matchmaking/net_player_objects.h"
#include "net_core/net_core.h"
#include "net_records/net_player.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_state.h"
#include "support/guest_bench.h"

namespace tb::test::voice_receive_test {
namespace {

constexpr uint32_t kTalker = 0x50900000, kListener = 0x50910000, kOther = 0x50920000;
constexpr uint32_t kTalkerOwner = 0x50930000, kListenerOwner = 0x50931000, kSlot = 0x50940000;
constexpr uint32_t kPropertyClass = 0x50950000, kValueEntry = 0x82410700, kPacket = 0x50960000, kKeys = 0x50970000;
constexpr uint64_t kTalkerUser = 0x0009000000000C01ull;

class VoiceReceiveTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // The blocked-talker properties of all three objects share one class, whose values come from
    // the BlockedValues map. Its key is the property's address and the owner asked about, so a
    // test can set a block for one pair alone.
    InstallBlockedValues(base(), kPropertyClass, kValueEntry);
    for (uint32_t o : {kTalker, kListener, kOther})
      for (uint32_t k = 0; k < kBlockedTalkerCount; ++k) WriteU32(o + kBlockedTalkers + kBlockedTalkerStride * k, kPropertyClass);
    WriteU32(kTalker + netplayer::kRecordId, 9);
    WriteU32(kListener + netplayer::kRecordId, 3);
    WriteU32(kOther + netplayer::kRecordId, 5);
    WriteU32(kTalker + netplayer::kOwner, kTalkerOwner);
    WriteU32(kListener + netplayer::kOwner, kListenerOwner);
    WriteU32(kListener + kNetObjectUserWord, 2);
    rex::Store64(base(), kTalker + netplayer::kUserId, kTalkerUser);
    // A query with 2 in r4 walks the local listeners, any other walks all_, and a current of 0
    // ends the walk. walk_ and at_ hold a single walk, so starting another query restarts it.
    Double(slots::NetObjectQueryFirst, [this](PPCContext& c, uint8_t* b) {
      walk_ = c.r4.u32 == 2 ? local_ : all_;
      at_ = 0;
      View<NetObjectQuery>(b, c.r3.u32).current = walk_.empty() ? 0 : walk_[0];
    });
    Double(slots::NetObjectQueryNext, [this](PPCContext& c, uint8_t* b) {
      ++at_;
      View<NetObjectQuery>(b, c.r3.u32).current = at_ < walk_.size() ? walk_[at_] : 0;
    });
    // Only the talker's answer can be switched; any other object counts as local.
    Double(slots::NetObjectIsLocal, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == kTalker ? talker_local_ : 1; });
    Double(slots::NetPendingWordGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pending_; });
    Double(slots::FindPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 2 ? kSlot : 0; });
    Double(slots::IsPlayerSlotOnline, [this](PPCContext& c, uint8_t*) { c.r3.u64 = online_; });
    // Index 1 answers whether the slot is open to anyone, any other index whether it hears
    // friends. The friend lookup below succeeds only for the talker's own user id.
    Double(slots::PlayerSlotByteAt, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 1 ? open_ : friends_only_; });
    Double(slots::PlayerSlotEntry3272, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u64 == kTalkerUser && is_friend_; });
  }

 public:
  // These are public because the cases' lambdas reach them through a VoiceReceiveTest reference; a
  // test body is in a derived class, and C++ refuses it protected members through a base
  // reference.
  bool talker_local_ = false, pending_ = false, online_ = false, open_ = true, friends_only_ = false, is_friend_ = false;
  std::vector<uint32_t> local_{kListener}, all_{kTalker, kListener, kOther}, walk_;
  size_t at_ = 0;
};

TEST_F(VoiceReceiveTest, EachListenerIsAllowedOrDeniedAndThePacketGoesToTheEngine) {
  NetState(base()).multiplayer = 2;
  struct Case {
    const char* what;
    std::function<void(VoiceReceiveTest&)> set;
    uint32_t flag;
    bool allowed;
  };
  // The flag is the last argument of VoicePacketReceive and marks friends-only voice. A pending
  // phase change outranks both a closed slot and that flag. A block counts only if its value is
  // the other side's record id: the talker's table holding 3 for the listener's owner denies,
  // since the listener is 3, while 4 does not. The listener's own block sits in its third
  // property, so more than the first must be searched.
  const Case cases[] = {
      {"anyone may talk", [](VoiceReceiveTest&) {}, 0, true},
      {"a talker of this console", [](VoiceReceiveTest& t) { t.talker_local_ = true; }, 0, false},
      {"friends-only voice from a stranger", [](VoiceReceiveTest&) {}, 1, false},
      {"friends-only voice from a friend", [](VoiceReceiveTest& t) { t.is_friend_ = true; }, 1, true},
      {"a closed online slot", [](VoiceReceiveTest& t) { t.online_ = true, t.open_ = false; }, 0, false},
      {"a closed slot that hears friends",
       [](VoiceReceiveTest& t) { t.online_ = true, t.open_ = false, t.friends_only_ = true, t.is_friend_ = true; }, 0, true},
      {"a closed slot during a phase change", [](VoiceReceiveTest& t) { t.online_ = true, t.open_ = false, t.pending_ = true; },
       1, true},
      {"the listener blocks the talker",
       [](VoiceReceiveTest&) { BlockedValues()[{kListener + kBlockedTalkers + kBlockedTalkerStride * 2, kTalkerOwner}] = 9; }, 0,
       false},
      {"the talker blocks the listener",
       [](VoiceReceiveTest&) { BlockedValues()[{kTalker + kBlockedTalkers, kListenerOwner}] = 3; }, 0, false},
      {"a block of someone else", [](VoiceReceiveTest&) { BlockedValues()[{kTalker + kBlockedTalkers, kListenerOwner}] = 4; },
       0, true},
  };
  for (const Case& c : cases) {
    // The cases run on one fixture, so without this reset a friend or a block set by an earlier
    // case would decide the later ones.
    talker_local_ = pending_ = online_ = friends_only_ = is_friend_ = false;
    open_ = true;
    BlockedValues().clear();
    c.set(*this);
    // Installing the doubles again in each round starts their counts from zero, which the expected
    // count of one call per case depends on.
    auto& allow = Double(slots::VoiceTalkerAllow);
    auto& deny = Double(slots::VoiceTalkerDeny);
    auto& submit = Double(slots::VoicePacketSubmit);
    Call(slots::VoicePacketReceive, {kTalker, kPacket, 10, c.flag});
    auto& said = c.allowed ? allow : deny;
    ASSERT_EQ(said.count(), 1u) << c.what;
    EXPECT_EQ((c.allowed ? deny : allow).count(), 0u) << c.what;
    EXPECT_EQ(said.last().r[0], 2u) << c.what;
    EXPECT_EQ(said.last().r[1], kTalkerUser) << c.what;
    // A denied packet is still submitted once; the verdict is passed on by the allow or deny call,
    // not by dropping the data.
    ASSERT_EQ(submit.count(), 1u) << c.what;
    EXPECT_EQ(submit.last().r[0], kTalkerUser);
    EXPECT_EQ(submit.last().r[1], kPacket);
    EXPECT_EQ(submit.last().r[2], 10u);
  }
}

TEST_F(VoiceReceiveTest, TalkerKeysAreUserIdsOnlineAndNetworkIdsOtherwise) {
  NetState(base()).multiplayer = 2;
  EXPECT_EQ(Call(slots::TalkerKeyGet, {kTalker}).r3, kTalkerUser);
  // Outside an online game the key is the record id plus 1, here 9 + 1. The added 1 keeps id 0
  // apart from key 0, which means that there is no key.
  NetState(base()).multiplayer = 1;
  EXPECT_EQ(Call(slots::TalkerKeyGet, {kTalker}).r3, 10u);
  WriteU32(kInvalidIdWord, 0xFFFFFFFF);
  // The record id now equals the word at kInvalidIdWord, so the talker has no network id and its
  // key is 0.
  WriteU32(kTalker + netplayer::kRecordId, 0xFFFFFFFF);
  EXPECT_EQ(Call(slots::TalkerKeyGet, {kTalker}).r3, 0u);
  // A talker without a key is not heard at all.
  auto& submit = Double(slots::VoicePacketSubmit);
  auto& allow = Double(slots::VoiceTalkerAllow);
  Call(slots::VoicePacketReceive, {kTalker, kPacket, 10, 0});
  EXPECT_EQ(submit.count(), 0u);
  EXPECT_EQ(allow.count(), 0u);
}

TEST_F(VoiceReceiveTest, AnEnginePacketGoesOncePerConnectionAndToTheEngineForATargetHere) {
  NetState(base()).multiplayer = 1;  // keys are network ids + 1
  Double(slots::NetObjectFindByUserWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 2 ? kListener : 0; });
  // The talker and kOther are both reached over connection 3, while -1 for the listener means that
  // no connection leads to it, as it is on this console.
  Double(slots::NodeOwnerWordGet,
         [](PPCContext& c, uint8_t*) { c.r3.s64 = c.r3.u32 == kTalker || c.r3.u32 == kOther ? 3 : -1; });
  auto& batch = Double(slots::VoicePacketBatch);
  auto& submit = Double(slots::VoicePacketSubmit);
  // Targets: 9 + 1 and 5 + 1 share connection 3; 3 + 1 is the listener here; 77 names no one.
  const uint64_t keys[] = {10, 6, 4, 77};
  for (uint32_t i = 0; i < 4; ++i) rex::Store64(base(), kKeys + 8 * i, keys[i]);
  Call(slots::VoicePacketCallback, {2, 4, kKeys, kPacket, 10});
  ASSERT_EQ(batch.count(), 1u);
  // The two 3s checked here are unrelated: this one is the record id of user 2's player,
  // kListener, and the one in r[3] is the connection.
  EXPECT_EQ(batch.last().r[0], 3u);  // the talker is the listener's own player
  EXPECT_EQ(batch.last().r[1], kPacket);
  EXPECT_EQ(batch.last().r[2], 0u);
  EXPECT_EQ(batch.last().r[3], 3u);
  ASSERT_EQ(submit.count(), 1u);
  // The submitted key is the speaker's, 3 + 1. The speaker is also the local target in this setup,
  // so the check cannot tell the two apart.
  EXPECT_EQ(submit.last().r[0], 4u);
  // A key that names no one sends nothing, even as the only target.
  Call(slots::VoicePacketCallback, {2, 1, kKeys + 8 * 3, kPacket, 10});
  EXPECT_EQ(batch.count(), 1u);
  EXPECT_EQ(submit.count(), 1u);
  // A user without a player sends nothing.
  Call(slots::VoicePacketCallback, {1, 4, kKeys, kPacket, 10});
  EXPECT_EQ(batch.count(), 1u);
}

}  // namespace
}  // namespace tb::test::voice_receive_test
