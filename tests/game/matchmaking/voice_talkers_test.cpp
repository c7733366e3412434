// The voice engine's talker list and the users' hear and send lists: who is
// registered with the engine, who is evicted to make room, and which
// playback priorities the engine is given.
#include <map>

#include "matchmaking/voice_talkers.h"
#include "net_transport/net_clock.h"
#include "rex/thread.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

constexpr uint32_t kEngineObject = 0x50800000, kEngineTable = 0x50800100, kLists = 0x50810000;
constexpr uint32_t kTalkerArray = 0x50820000, kData = 0x50830000, kEntries = 0x82410600;

std::map<uint32_t, std::vector<RecordedCall>>& EngineCalls() {
  static std::map<uint32_t, std::vector<RecordedCall>> calls;
  return calls;
}
template <uint32_t kOffset>
void op(PPCContext& c, uint8_t*) {
  RecordedCall call{};
  for (unsigned i = 0; i < 8; ++i) call.r[i] = c.gpr(3 + i).u64;
  EngineCalls()[kOffset].push_back(call);
  c.r3.u64 = 0;
}

class VoiceTalkersTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    EngineCalls().clear();
    Double(slots::NetTimeElapsedMs, [this](PPCContext& c, uint8_t*) { c.r3.u64 = now_; });
    WriteU32(kVoiceEngine, kEngineObject);
    WriteU32(kEngineObject, kEngineTable);
    Bind<kEngineStartRemote>();
    Bind<kEngineStopRemote>();
    Bind<kEngineRegisterRemote>();
    Bind<kEngineUnregisterRemote>();
    Bind<kEnginePriority>();
    Bind<kEngineSubmit>();
    WriteU32(kVoiceTalkers, kTalkerArray);
    WriteU32(kVoiceTalkerCapacity, 6);
    WriteU32(kVoiceSendCapacity, 4);
    WriteU32(kVoiceHearCapacity, 4);
    for (uint32_t j = 0; j < 4; ++j) {
      VoiceUser(base(), j).send = kLists + 0x100 * j;
      VoiceUser(base(), j).hear = kLists + 0x100 * j + 0x80;
    }
  }
  template <uint32_t kOffset>
  void Bind() {
    const uint32_t at = kEntries + kOffset;
    WriteU32(kEngineTable + kOffset, at);
    PPCFunc* f = &op<kOffset>;
    std::memcpy(base() + rex::IndirectEntryOffset(at), &f, sizeof f);
  }
  void BindAt(uint32_t at, PPCFunc* f) { std::memcpy(base() + rex::IndirectEntryOffset(at), &f, sizeof f); }
  void Hear(uint32_t user, uint64_t id) {
    auto& u = VoiceUser(base(), user);
    rex::Store64(base(), u.hear + 8 * u.hear_count, id);
    u.hear_count = u.hear_count + 1;
  }
  int32_t FindOrAdd(uint64_t id) { return Call(slots::VoiceTalkerFindOrAdd, {id}).s32(); }
  uint64_t TalkerId(uint32_t i) { return rex::Load64(base(), kTalkerArray + 16 * i); }
  const std::vector<RecordedCall>& Engine(uint32_t offset) { return EngineCalls()[offset]; }
  uint32_t now_ = 10000;
};

TEST_F(VoiceTalkersTest, AFullListEvictsOnlyATalkerSilentForMoreThanTwoSeconds) {
  for (uint64_t id = 1; id <= 6; ++id) {
    now_ = 10000 + static_cast<uint32_t>(id);
    EXPECT_EQ(FindOrAdd(id), static_cast<int32_t>(id - 1));
  }
  EXPECT_EQ(FindOrAdd(4), 3);  // known talkers are found, not added
  now_ = 10001 + 2000;         // talker 1 is exactly 2,000 ms old
  EXPECT_EQ(FindOrAdd(7), -1);
  EXPECT_TRUE(Engine(kEngineUnregisterRemote).empty());
  now_ = 10001 + 2001;
  EXPECT_EQ(FindOrAdd(7), 5);  // the last talker moved into the freed place, the new one at the end
  ASSERT_EQ(Engine(kEngineUnregisterRemote).size(), 1u);
  EXPECT_EQ(Engine(kEngineUnregisterRemote)[0].r[1], 1u);
  EXPECT_EQ(TalkerId(0), 6u);
  EXPECT_EQ(TalkerId(5), 7u);
  EXPECT_EQ(Engine(kEngineRegisterRemote).size(), 7u);
  // An index past the list removes nothing.
  Call(slots::VoiceTalkerRemoveAt, {6});
  EXPECT_EQ(ReadU32(kVoiceTalkerCount), 6u);
}

// A removed last talker's entry stays behind the count: speaking again, it
// is registered anew at that place, not found there.
TEST_F(VoiceTalkersTest, ATalkerRemovedFromTheEndIsRegisteredAgain) {
  EXPECT_EQ(FindOrAdd(0x51), 0);
  EXPECT_EQ(FindOrAdd(0x52), 1);
  Call(slots::VoiceTalkerRemoveAt, {1});
  ASSERT_EQ(ReadU32(kVoiceTalkerCount), 1u);
  ASSERT_EQ(TalkerId(1), 0x52u);
  EXPECT_EQ(FindOrAdd(0x52), 1);
  EXPECT_EQ(ReadU32(kVoiceTalkerCount), 2u);
  ASSERT_EQ(Engine(kEngineRegisterRemote).size(), 3u);
  EXPECT_EQ(Engine(kEngineRegisterRemote)[2].r[1], 0x52u);
}

TEST_F(VoiceTalkersTest, OnlyHeardTalkersReachTheEngineAndGetTheirPriorities) {
  Call(slots::VoiceChatDataSubmit, {0x77, kData, 10});
  EXPECT_EQ(ReadU32(kVoiceTalkerCount), 0u);
  EXPECT_TRUE(Engine(kEngineSubmit).empty());
  Hear(2, 0x77);
  Call(slots::VoiceChatDataSubmit, {0x77, kData, 10});
  ASSERT_EQ(Engine(kEngineSubmit).size(), 1u);
  EXPECT_EQ(Engine(kEngineSubmit)[0].r[1], 0x77u);
  EXPECT_EQ(Engine(kEngineSubmit)[0].r[2], kData);
  EXPECT_EQ(ReadU32(static_cast<uint32_t>(Engine(kEngineSubmit)[0].r[3])), 10u);
  ASSERT_EQ(Engine(kEnginePriority).size(), 4u);
  for (uint32_t j = 0; j < 4; ++j)
    EXPECT_EQ(static_cast<uint32_t>(Engine(kEnginePriority)[j].r[3]), j == 2 ? kVoicePriorityHear : kVoicePriorityNever);
  // Another user hearing it keeps the talker when the first stops.
  Hear(0, 0x77);
  ctx().r4.u64 = 0x77;
  Call(slots::VoiceHearListRemove, {2, 0x77});
  EXPECT_EQ(ReadU32(kVoiceTalkerCount), 1u);
  EXPECT_EQ(static_cast<uint32_t>(Engine(kEnginePriority).back().r[2]), 2u);
  EXPECT_EQ(static_cast<uint32_t>(Engine(kEnginePriority).back().r[3]), kVoicePriorityNever);
  Call(slots::VoiceHearListRemove, {0, 0x77});
  EXPECT_EQ(ReadU32(kVoiceTalkerCount), 0u);
  EXPECT_EQ(Engine(kEngineUnregisterRemote).size(), 1u);
  EXPECT_EQ(Call(slots::VoiceHearListContains, {0, 0x77}).u32(), 0u);
}

// Without an engine no one is heard, whatever the user's list still holds.
TEST_F(VoiceTalkersTest, WithoutAnEngineTheHearListAnswersNo) {
  Hear(1, 0x77);
  EXPECT_EQ(Call(slots::VoiceHearListContains, {1, 0x77}).u32(), 1u);
  EXPECT_EQ(Call(slots::VoiceHearListContains, {1, 0x78}).u32(), 0u);
  WriteU32(kVoiceEngine, 0);
  EXPECT_EQ(Call(slots::VoiceHearListContains, {1, 0x77}).u32(), 0u);
}

// Every place of a hear list up to its capacity is searched; an id past
// the capacity is not heard whatever the count says.
TEST_F(VoiceTalkersTest, EveryIdOfAHearListIsFoundUpToItsCapacity) {
  for (uint64_t id : {0x71ull, 0x72ull, 0x73ull, 0x74ull, 0x75ull}) Hear(1, id);
  struct Case {
    uint64_t id;
    uint32_t heard;
  } cases[] = {{0x71, 1}, {0x72, 1}, {0x73, 1}, {0x74, 1}, {0x75, 0}, {0x76, 0}};
  for (const Case& c : cases) EXPECT_EQ(Call(slots::VoiceHearListContains, {1, c.id}).u32(), c.heard) << c.id;
}

TEST_F(VoiceTalkersTest, SendListsTakeEachIdOnceUpToTheirCapacity) {
  for (uint64_t id : {5ull, 5ull, 6ull, 7ull, 7ull, 8ull, 9ull}) Call(slots::VoiceSendListAdd, {1, id});
  EXPECT_EQ(VoiceUser(base(), 1).send_count, 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(rex::Load64(base(), VoiceUser(base(), 1).send + 8 * i), 5u + i) << i;
  // Without an engine nothing changes.
  WriteU32(kVoiceEngine, 0);
  Call(slots::VoiceSendListAdd, {2, 5});
  EXPECT_EQ(VoiceUser(base(), 2).send_count, 0u);
}

TEST_F(VoiceTalkersTest, HearingATalkerMakesAKnownOneAudibleOnceAndAnUnknownOneSilently) {
  auto add_b = [&](uint32_t user, uint64_t id) { Call(slots::UserListIdAddB, {user, id}); };
  add_b(0, 0x77);  // no such talker yet: stored, the engine not asked
  add_b(0, 0x77);
  EXPECT_EQ(VoiceUser(base(), 0).hear_count, 1u);
  EXPECT_TRUE(Engine(kEnginePriority).empty());
  FindOrAdd(0x88);
  const size_t before = Engine(kEnginePriority).size();
  add_b(1, 0x88);
  add_b(1, 0x88);
  ASSERT_EQ(Engine(kEnginePriority).size(), before + 1);
  EXPECT_EQ(Engine(kEnginePriority).back().r[1], 0x88u);
  EXPECT_EQ(Engine(kEnginePriority).back().r[2], 1u);
  EXPECT_EQ(static_cast<uint32_t>(Engine(kEnginePriority).back().r[3]), kVoicePriorityHear);
  for (uint64_t id : {0x10ull, 0x11ull, 0x12ull}) add_b(2, id);
  add_b(2, 0x13);
  add_b(2, 0x14);  // past the capacity of 4
  EXPECT_EQ(VoiceUser(base(), 2).hear_count, 4u);
}

TEST_F(VoiceTalkersTest, SendListRemovalMovesTheLastIdIntoThePlace) {
  for (uint64_t id : {0x21ull, 0x22ull, 0x23ull}) Call(slots::VoiceSendListAdd, {3, id});
  Call(slots::UserListIdRemove, {3, 0x99});  // not in the list
  EXPECT_EQ(VoiceUser(base(), 3).send_count, 3u);
  Call(slots::UserListIdRemove, {3, 0x21});
  EXPECT_EQ(VoiceUser(base(), 3).send_count, 2u);
  EXPECT_EQ(Call(slots::UserListIdAtA, {3, 0}).r3, 0x23u);
  EXPECT_EQ(Call(slots::UserListIdAtA, {3, 1}).r3, 0x22u);
  WriteU32(kVoiceEngine, 0);
  EXPECT_EQ(Call(slots::UserListIdAtA, {3, 0}).r3, 0u);
}

TEST_F(VoiceTalkersTest, ClearingAUsersListsEmptiesBothAndStopsWithoutAnEngine) {
  for (uint64_t id : {1ull, 2ull, 3ull}) Call(slots::VoiceSendListAdd, {1, id});
  FindOrAdd(4);
  Hear(1, 4);
  Hear(1, 5);
  EXPECT_EQ(Call(slots::VoiceSendListCountGet, {1}).u32(), 3u);
  EXPECT_EQ(Call(slots::VoiceHearListCountGet, {1}).u32(), 2u);
  EXPECT_EQ(Call(slots::VoiceSendListCountGet, {0}).u32(), 0u);
  Call(slots::UserListsClear, {1});
  EXPECT_EQ(Call(slots::VoiceSendListCountGet, {1}).u32(), 0u);
  EXPECT_EQ(Call(slots::VoiceHearListCountGet, {1}).u32(), 0u);
  EXPECT_EQ(ReadU32(kVoiceTalkerCount), 0u);  // no one hears talker 4 any more
  // Lists left behind by a stopped engine end the clear instead of looping.
  Call(slots::VoiceSendListAdd, {1, 6});
  Hear(1, 7);
  WriteU32(kVoiceEngine, 0);
  EXPECT_FALSE(Call(slots::UserListsClear, {1}).stopped);
  EXPECT_EQ(VoiceUser(base(), 1).send_count, 1u);
  EXPECT_EQ(VoiceUser(base(), 1).hear_count, 1u);
}

// A user who leaves the session is unregistered once, in the reverse order
// of its registration; a user never registered calls nothing.
TEST_F(VoiceTalkersTest, LeavingUndoesTheRegistrationOnceInReverse) {
  Bind<kEngineRegisterLocal>();
  Bind<kEngineStartLocal>();
  Bind<kEngineStopLocal>();
  Bind<kEngineUnregisterLocal>();
  Call(slots::VoiceLocalTalkerRegister, {2});
  EXPECT_EQ(Call(slots::UserListEntryWordA, {2}).r3 & 0xFF, 1u);
  EXPECT_EQ(Call(slots::UserListEntryWordA, {3}).r3 & 0xFF, 0u);
  Call(slots::UserListEntryUpdate, {3});
  EXPECT_TRUE(Engine(kEngineStopLocal).empty());
  Call(slots::UserListEntryUpdate, {2});
  Call(slots::UserListEntryUpdate, {2});
  ASSERT_EQ(Engine(kEngineStopLocal).size(), 1u);
  ASSERT_EQ(Engine(kEngineUnregisterLocal).size(), 1u);
  EXPECT_EQ(Engine(kEngineStopLocal)[0].r[1], 2u);
  EXPECT_EQ(Engine(kEngineStopLocal)[0].r[3], 1u);
  EXPECT_EQ(Engine(kEngineUnregisterLocal)[0].r[1], 2u);
  EXPECT_EQ(Call(slots::UserListEntryWordA, {2}).r3 & 0xFF, 0u);
}

// Every start and stop of a talker's processing hands the engine the game's
// mode word, written for that call.
TEST_F(VoiceTalkersTest, EachStartAndStopNamesTheGamesProcessingMode) {
  static std::vector<std::pair<uint32_t, uint32_t>> seen;  // engine entry, the mode word handed over
  seen.clear();
  const auto bind = [this](uint32_t offset, PPCFunc* f) {
    WriteU32(kEngineTable + offset, kEntries + offset);
    BindAt(kEntries + offset, f);
  };
  bind(kEngineStartRemote, +[](PPCContext& c, uint8_t* b) { seen.emplace_back(kEngineStartRemote, Load32(b, c.r5.u32)); });
  bind(kEngineStopRemote, +[](PPCContext& c, uint8_t* b) { seen.emplace_back(kEngineStopRemote, Load32(b, c.r5.u32)); });
  bind(kEngineStartLocal, +[](PPCContext& c, uint8_t* b) { seen.emplace_back(kEngineStartLocal, Load32(b, c.r5.u32)); });
  bind(kEngineStopLocal, +[](PPCContext& c, uint8_t* b) { seen.emplace_back(kEngineStopLocal, Load32(b, c.r5.u32)); });
  Bind<kEngineRegisterLocal>();
  Bind<kEngineUnregisterLocal>();
  constexpr uint32_t kMode = 0x00A5A503;
  WriteU32(kVoiceProcessingMode, kMode);
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  const auto stale_stack = [&] {
    for (uint32_t a = sp - 0x400; a < sp; a += 4) WriteU32(a, 0xDDDDDDDD);
  };
  stale_stack();
  Call(slots::VoiceTalkerAdd, {0x61});
  stale_stack();
  Call(slots::VoiceTalkerRemoveAt, {0});
  stale_stack();
  Call(slots::VoiceLocalTalkerRegister, {1});
  stale_stack();
  Call(slots::UserListEntryUpdate, {1});
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{
                      {kEngineStartRemote, kMode}, {kEngineStopRemote, kMode}, {kEngineStartLocal, kMode}, {kEngineStopLocal, kMode}}));
}

TEST_F(VoiceTalkersTest, ARegisteredUsersPacketsGoToTheSendCallbackWithItsSendList) {
  Bind<kEngineRegisterLocal>();
  Bind<kEngineStartLocal>();
  static uint32_t packets;
  packets = 3;
  BindAt(kEntries + kEngineLocalData, +[](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(Load32(b, c.r6.u32), kVoiceLocalDataBytes);
    Store32(b, c.r7.u32, packets);
    c.r3.u64 = 0;
  });
  WriteU32(kEngineTable + kEngineLocalData, kEntries + kEngineLocalData);
  static CallRecorder sent;
  sent.calls.clear();
  BindAt(kEntries + 0x200, +[](PPCContext& c, uint8_t*) {
    RecordedCall call{};
    for (unsigned i = 0; i < 8; ++i) call.r[i] = c.gpr(3 + i).u64;
    sent.calls.push_back(call);
  });
  WriteU32(kVoiceSendCallback, kEntries + 0x200);
  Call(slots::VoiceLocalDataPoll);  // no user registered
  Call(slots::VoiceLocalTalkerRegister, {1});
  Call(slots::VoiceLocalTalkerRegister, {1});
  EXPECT_EQ(Engine(kEngineRegisterLocal).size(), 1u);
  ASSERT_EQ(Engine(kEngineStartLocal).size(), 1u);
  EXPECT_EQ(Engine(kEngineStartLocal)[0].r[1], 1u);
  Call(slots::VoiceLocalDataPoll);  // registered, but its voice goes to no one
  EXPECT_EQ(sent.count(), 0u);
  Call(slots::VoiceSendListAdd, {1, 0x77});
  Call(slots::VoiceLocalDataPoll);
  ASSERT_EQ(sent.count(), 3u);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(sent.calls[k].r[0], 1u);
    EXPECT_EQ(sent.calls[k].r[1], 1u);
    EXPECT_EQ(sent.calls[k].r[2], VoiceUser(base(), 1).send.get());
    EXPECT_EQ(sent.calls[k].r[3], sent.calls[0].r[3] + 10 * k);
    EXPECT_EQ(sent.calls[k].r[4], 10u);
  }
  // An engine that claims more packets than the buffer holds gives ten.
  packets = 50;
  Call(slots::VoiceLocalDataPoll);
  EXPECT_EQ(sent.count(), 13u);
}

// A talker added to a full list is refused: -1, nothing stored, nothing
// registered.
TEST_F(VoiceTalkersTest, AddingToAFullTalkerListIsRefused) {
  WriteU32(kVoiceTalkerCapacity, 2);
  EXPECT_EQ(Call(slots::VoiceTalkerAdd, {0x61}).s32(), 0);
  EXPECT_EQ(Call(slots::VoiceTalkerAdd, {0x62}).s32(), 1);
  EXPECT_EQ(Call(slots::VoiceTalkerAdd, {0x63}).s32(), -1);
  EXPECT_EQ(ReadU32(kVoiceTalkerCount), 2u);
  EXPECT_EQ(rex::Load64(base(), kTalkerArray + 16 * 2), 0u);
  EXPECT_EQ(Engine(kEngineRegisterRemote).size(), 2u);
}

// A user registered while talkers are known gives each its priority for
// that user: audible for those it hears, never for the others.
TEST_F(VoiceTalkersTest, RegisteringAUserSetsItsPriorityForEveryKnownTalker) {
  Bind<kEngineRegisterLocal>();
  Bind<kEngineStartLocal>();
  EXPECT_EQ(FindOrAdd(0x51), 0);
  EXPECT_EQ(FindOrAdd(0x52), 1);
  Hear(2, 0x52);
  const size_t before = Engine(kEnginePriority).size();
  Call(slots::VoiceLocalTalkerRegister, {2});
  ASSERT_EQ(Engine(kEnginePriority).size(), before + 2);
  struct Seen {
    uint64_t id;
    uint32_t user, priority;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (size_t k = before; k < Engine(kEnginePriority).size(); ++k) {
    const auto& r = Engine(kEnginePriority)[k].r;
    seen.push_back({r[1], static_cast<uint32_t>(r[2]), static_cast<uint32_t>(r[3])});
  }
  EXPECT_EQ(seen, (std::vector<Seen>{{0x51, 2, kVoicePriorityNever}, {0x52, 2, kVoicePriorityHear}}));
}

// A user number past the four local users reaches no list: the words after
// the users' records (the voice routines and capacities) read as a fifth
// user whose lists hold ids, and none of them changes.
TEST_F(VoiceTalkersTest, AUserPastTheFourLocalOnesReachesNoList) {
  Bind<kEngineRegisterLocal>();
  Bind<kEngineStartLocal>();
  WriteU32(kVoiceSendCapacity, 3);  // the fifth user's hear count, under the hear capacity
  WriteU32(kVoiceAllocate, kLists + 0x400);       // its send list
  WriteU32(kVoiceFree, 1);                        // its send count
  WriteU32(kVoiceSendCallback, kLists + 0x480);   // its hear list
  rex::Store64(base(), kLists + 0x400, 0x99);
  rex::Store64(base(), kLists + 0x480, 0x99);
  EXPECT_EQ(FindOrAdd(0x99), 0);
  std::vector<uint8_t> before(20);
  for (uint32_t i = 0; i < 20; ++i) before[i] = ReadU8(kVoiceAllocate + i);
  const size_t priorities = Engine(kEnginePriority).size();
  EXPECT_EQ(Call(slots::VoiceHearListContains, {4, 0x99}).u32(), 0u);
  EXPECT_EQ(Call(slots::UserListIdAtA, {4, 0}).r3, 0u);
  Call(slots::VoiceHearListRemove, {4, 0x99});
  Call(slots::VoiceSendListAdd, {4, 0x55});
  Call(slots::UserListIdAddB, {4, 0x55});
  Call(slots::UserListIdRemove, {4, 0x99});
  Call(slots::VoiceLocalTalkerRegister, {4});
  Call(slots::UserListsClear, {4});
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(ReadU8(kVoiceAllocate + i), before[i]) << i;
  EXPECT_EQ(ReadU32(kVoiceTalkerCount), 1u);
  EXPECT_EQ(Engine(kEnginePriority).size(), priorities);
  EXPECT_TRUE(Engine(kEngineRegisterLocal).empty());
  EXPECT_TRUE(Engine(kEngineUnregisterRemote).empty());
  // Without an engine no user is registered.
  WriteU32(kVoiceEngine, 0);
  Call(slots::VoiceLocalTalkerRegister, {1});
  EXPECT_EQ(VoiceUser(base(), 1).registered, 0);
}

}  // namespace
}  // namespace tb::test
