// The voice start-up: the engine's lists allocated and the null engine made,
// its operations recorded and its scripted packets handed out one per 20 ms.
#include "consolelib/time_base.h"
#include "consolelib/voice_engine.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/voice_messages.h"
#include "matchmaking/voice_talkers.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

// Runs the voice start-up on guest memory and checks what it leaves in the voice globals, in the
// users' records and in the engine's operation log. The fixture supplies memory and time; each
// test then replaces the one routine it wants to watch or refuse, and has to do so before the call
// that reaches it. The operation log and the packet script live outside the fixture, so they are
// reset on both sides of every test.
constexpr uint32_t kVoiceHeap = 0x51800000, kChat = 0x50A00000;

class VoiceEngineTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    voice::Reset();
    InstallFunctionTable();
    // A bump allocator: it hands out the current address, then advances by the size rounded up to
    // 16, so 10 bytes move it by 16 and 24 by 32. Nothing is given back. The block is cleared
    // because guest memory may hold other bytes.
    Double(slots::AllocFromPoolZero, [this](PPCContext& c, uint8_t* b) {
      const uint32_t size = c.r3.u32;
      std::memset(rex::GuestToHost(b, heap_), 0, size);
      c.r3.u64 = heap_;
      heap_ += (size + 15) & ~15u;
    });
    Double(slots::NetTimeElapsedMs, [](PPCContext& c, uint8_t*) { c.r3.u64 = 100; });
  }
  void TearDown() override {
    voice::Reset();
    GuestBench::TearDown();
  }
  // The console's time base at `ms` milliseconds.
  void At(uint64_t ms) { console::ScriptTimeBase(base(), ms * 1000 * console::kTicksPerPeriod / console::kPeriodMicroseconds); }
  uint32_t heap_ = kVoiceHeap;
};

TEST_F(VoiceEngineTest, StartUpMakesTheEngineWithItsListsAndBindsItsThread) {
  // Has to be in place before the start-up runs, or the thread binding would go unrecorded.
  auto& bind = Double(slots::ThreadProcessorSet);
  ASSERT_FALSE(Call(slots::VoiceStart).stopped);
  EXPECT_NE(ReadU32(kVoiceEngine), 0u);
  EXPECT_EQ(ReadU32(kVoiceSendCallback), slots::VoicePacketCallback.guest_address());
  EXPECT_EQ(ReadU32(kVoiceSendCapacity), 4u);
  EXPECT_EQ(ReadU32(kVoiceHearCapacity), 4u);
  EXPECT_EQ(ReadU32(kVoiceTalkerCapacity), 6u);
  for (uint32_t j = 0; j < 4; ++j) {
    EXPECT_NE(VoiceUser(base(), j).send, 0u);
    EXPECT_NE(VoiceUser(base(), j).hear, VoiceUser(base(), j).send);
  }
  ASSERT_EQ(bind.count(), 1u);
  EXPECT_EQ(bind.last().r[0], ReadU32(kVoiceThread));
  EXPECT_EQ(bind.last().r[1], 4u);
  // A heard talker's first packet registers it with the engine.
  auto& u = VoiceUser(base(), 1);
  // The id is written straight into the user's hear list, and the count after it makes it visible.
  // A packet from a talker no user hears would not reach the engine.
  rex::Store64(base(), u.hear, 0x55);
  u.hear_count = 1;
  Call(slots::VoiceChatDataSubmit, {0x55, kChat, 10});
  std::vector<uint32_t> offsets;
  for (const auto& op : voice::Operations()) offsets.push_back(op.offset);
  // Offsets into the engine's function table, in call order. 80 comes four times, once per local
  // user, and 84 once for the packet itself. The start-up adds no entry of its own.
  EXPECT_EQ(offsets, (std::vector<uint32_t>{40, 20, 80, 80, 80, 80, 84}));
}

// The set-up block as the engine sees it: six talkers, four local users, the
// local list of two processing modes (the game's mode word, then 0) and the
// remote list of its first.
TEST_F(VoiceEngineTest, TheEngineIsGivenSixTalkersFourUsersAndBothModeLists) {
  constexpr uint32_t kMode = 0x00000003;
  WriteU32(kVoiceProcessingMode, kMode);
  struct Seen {
    uint32_t talkers, local_users, local_count, remote_count, local_first, local_second, remote_first;
    bool same_list;
  } seen{};
  auto& create = Double(slots::VoiceEngineCreate, [&seen](PPCContext& c, uint8_t* b) {
    const auto& s = View<VoiceEngineSetup>(b, c.r3.u32);
    // The lists are read while the call runs, so the checks don't depend on the block outliving
    // it. 0xDEAD marks a null list: it differs from both expected words, 3 and 0.
    seen = {s.talkers, s.local_users, s.local_mode_count, s.remote_mode_count,
            s.local_modes != 0 ? Load32(b, s.local_modes) : 0xDEADu,
            s.local_modes != 0 ? Load32(b, s.local_modes + 4) : 0xDEADu,
            s.remote_modes != 0 ? Load32(b, s.remote_modes) : 0xDEADu, s.local_modes == s.remote_modes};
    // Any result but 0 refuses the engine; the last check relies on it.
    c.r3.u64 = 14;
  });
  ASSERT_FALSE(Call(slots::VoiceStart).stopped);
  ASSERT_EQ(create.count(), 1u);
  // The addresses of the two globals are passed, not their contents: the engine's creator fills
  // them in.
  EXPECT_EQ(create.last().r[1], kVoiceThread);
  EXPECT_EQ(create.last().r[2], kVoiceEngine);
  EXPECT_EQ(seen.talkers, 6u);
  EXPECT_EQ(seen.local_users, 4u);
  EXPECT_EQ(seen.local_count, 2u);
  EXPECT_EQ(seen.local_first, kMode);
  EXPECT_EQ(seen.local_second, 0u);
  EXPECT_EQ(seen.remote_count, 1u);
  EXPECT_EQ(seen.remote_first, kMode);
  EXPECT_TRUE(seen.same_list);
  EXPECT_EQ(ReadU32(kVoiceEngine), 0u) << "a refused engine leaves none";
}

TEST_F(VoiceEngineTest, ScriptedPacketsComeOnePerTwentyMilliseconds) {
  Call(slots::VoiceStart);
  std::vector<std::array<uint8_t, 10>> packets(3);
  for (uint8_t i = 0; i < 3; ++i) packets[i].fill(static_cast<uint8_t>(0xA0 + i));
  // The clock is set before the script is handed over, since the packets fall due counting from
  // that moment: 1020, 1040 and 1060.
  At(1000);
  voice::ScriptPackets(0, packets);
  // Follows the guest's own path: the engine's first word is its function table, and the entry at
  // offset 76 hands out local packets.
  const uint32_t engine = ReadU32(kVoiceEngine), local = ReadU32(ReadU32(engine) + 76);
  auto request = [&](uint64_t ms) {
    At(ms);
    // The word at 200 carries the buffer size in and the bytes written out, so it is set again for
    // every request; the one at 204 receives the packet count.
    WriteU32(kChat + 200, 100);
    WriteU32(kChat + 204, 0);
    CallGuestAddress(ctx(), base(), local, {engine, 0, kChat, kChat + 200, kChat + 204});
    return ReadU32(kChat + 204);
  };
  EXPECT_EQ(request(1000), 0u);
  EXPECT_EQ(request(1019), 0u);
  EXPECT_EQ(request(1020), 1u);
  EXPECT_EQ(ReadU8(kChat), 0xA0u);
  EXPECT_EQ(request(1075), 2u);  // two more were due; the script then ends
  EXPECT_EQ(ReadU32(kChat + 200), 20u);
  EXPECT_EQ(ReadU8(kChat + 10), 0xA2u);
  EXPECT_EQ(request(2000), 0u);
}

// A long match keeps the latest operations only: at twice the limit the
// older half goes, the newest stays last.
TEST_F(VoiceEngineTest, TheLogKeepsTheLatestOperationsOnly) {
  const size_t total = 2 * voice::kOperationLogLimit + 1;
  for (size_t i = 0; i < total; ++i) {
    // The index travels in r4, which the log keeps as its first argument, so each entry tells
    // which call made it. Calls 0 to limit - 1 are the ones dropped.
    ctx().r4.u64 = i;
    voice::Record(12, ctx());
  }
  const std::vector<voice::Operation> kept = voice::Operations();
  ASSERT_EQ(kept.size(), voice::kOperationLogLimit + 1);
  EXPECT_EQ(kept.front().args[0], voice::kOperationLogLimit);
  EXPECT_EQ(kept.back().args[0], total - 1);
}

// A list the allocator cannot give holds nothing: its capacity is 0, the
// others keep theirs; a list of no entries is not asked for.
TEST_F(VoiceEngineTest, AListThatCannotBeHadHoldsNothing) {
  constexpr uint32_t kAllocator = 0x82410700;
  static std::vector<uint32_t> asked;
  static uint32_t refused;
  static uint32_t heap;
  // Without captures the lambda converts to a plain function pointer, as the guest's function
  // table needs; its state is therefore static.
  PPCFunc* f = [](PPCContext& c, uint8_t*) {
    asked.push_back(c.r3.u32);
    if (c.r3.u32 == refused) {
      c.r3.u64 = 0;
      return;
    }
    c.r3.u64 = heap;
    heap += (c.r3.u32 + 15) & ~15u;
  };
  std::memcpy(base() + rex::IndirectEntryOffset(kAllocator), &f, sizeof f);
  Double(slots::VoiceEngineCreate);
  struct Case {
    uint32_t send, hear, talkers, refused;
    uint32_t send_after, hear_after, talkers_after;
  };
  // Ids take 8 bytes and talkers 16, so the sizes 24, 32 and 96 each name one kind of list; a hear
  // capacity of 4 would make hear and send alike. Refusing 0 refuses nothing.
  const Case cases[] = {{4, 3, 6, 8 * 3, 4, 0, 6},
                        {4, 3, 6, 8 * 4, 0, 3, 6},
                        {4, 3, 6, 16 * 6, 4, 3, 0},
                        {0, 3, 6, 0, 0, 3, 6}};
  for (const Case& c : cases) {
    asked.clear();
    refused = c.refused;
    heap = kVoiceHeap;
    Call(slots::CreateVoiceEngine, {c.send, c.hear, c.talkers, kAllocator, 0});
    EXPECT_EQ(ReadU32(kVoiceSendCapacity), c.send_after) << c.refused;
    EXPECT_EQ(ReadU32(kVoiceHearCapacity), c.hear_after) << c.refused;
    EXPECT_EQ(ReadU32(kVoiceTalkerCapacity), c.talkers_after) << c.refused;
    EXPECT_EQ(ReadU32(kVoiceTalkers) != 0, c.talkers_after != 0) << c.refused;
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 0u), 0) << "no list of no entries is asked for";
    // One talker list plus four send and four hear lists make 9 requests, or 5 without the send
    // lists. A refusal doesn't cut the remaining requests short.
    EXPECT_EQ(asked.size(), c.send != 0 ? 9u : 5u) << c.refused;
    if (c.send == 0) {
      for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(VoiceUser(base(), j).send, 0u) << "no list, no address";
    }
  }
}

}  // namespace
}  // namespace tb::test
