// The null voice engine's object: made in system heap memory, its table of
// operations right behind its first word, and handed back through the
// caller's engine word.
#include <gtest/gtest.h>

#include "consolelib/system_heap.h"
#include "consolelib/voice_engine.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

class VoiceEngineObjectTest : public GuestBench {};

TEST_F(VoiceEngineObjectTest, ItsTableHoldsEachOperationAtItsOffset) {
  constexpr uint32_t kThreadWord = 0x40100000, kEngineWord = 0x40100004;
  ASSERT_EQ(Call(slots::VoiceEngineCreate, {0, kThreadWord, kEngineWord}).u32(), 0u);
  const uint32_t engine = ReadU32(kEngineWord);
  ASSERT_NE(engine, 0u);
  const uint32_t table = ReadU32(engine);
  EXPECT_EQ(table, engine + 8);
  const std::pair<uint32_t, rex::GuestFunctionSlot*> operations[] = {
      {12, &slots::NullVoiceStartLocal},     {16, &slots::NullVoiceStopLocal},
      {20, &slots::NullVoiceStartRemote},    {24, &slots::NullVoiceStopRemote},
      {32, &slots::NullVoiceRegisterLocal},  {36, &slots::NullVoiceUnregisterLocal},
      {40, &slots::NullVoiceRegisterRemote}, {44, &slots::NullVoiceUnregisterRemote},
      {76, &slots::NullVoiceLocalData},      {80, &slots::NullVoicePriority},
      {84, &slots::NullVoiceSubmit}};
  for (const auto& [offset, slot] : operations)
    EXPECT_EQ(ReadU32(table + offset), rex::GuestRoutineAddress(*slot)) << offset;
}

// Without an engine word there is nothing to hand the object back through:
// the call fails and keeps no block of the heap.
TEST_F(VoiceEngineObjectTest, WithoutAnEngineWordItFailsAndKeepsNoMemory) {
  constexpr uint32_t kThreadWord = 0x40100000;
  WriteU32(kThreadWord, 0xA5A5A5A5);
  sysheap::HeapStats before, after;
  ASSERT_TRUE(sysheap::Check(base(), sysheap::DefaultHeap(base()), &before));
  EXPECT_EQ(Call(slots::VoiceEngineCreate, {0, kThreadWord, 0}).u32(), 14u);
  ASSERT_TRUE(sysheap::Check(base(), sysheap::DefaultHeap(base()), &after));
  EXPECT_EQ(after.live_blocks, before.live_blocks);
  EXPECT_EQ(ReadU32(kThreadWord), 0xA5A5A5A5u) << "no thread word written";
}

// An operation called through the table is logged with its offset and the
// four words after the engine.
TEST_F(VoiceEngineObjectTest, AnOperationIsLoggedWithItsArguments) {
  constexpr uint32_t kEngineWord = 0x40100004;
  voice::Reset();
  ASSERT_EQ(Call(slots::VoiceEngineCreate, {0, 0, kEngineWord}).u32(), 0u);
  const uint32_t engine = ReadU32(kEngineWord), table = ReadU32(engine);
  EXPECT_EQ(Call(ReadU32(table + 40), {engine, 0x11, 0x22, 0x33, 0x44}).u32(), 0u);
  const std::vector<voice::Operation> log = voice::Operations();
  voice::Reset();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].offset, 40u);
  EXPECT_EQ(std::vector<uint64_t>(log[0].args, log[0].args + 4), (std::vector<uint64_t>{0x11, 0x22, 0x33, 0x44}));
}

}  // namespace
}  // namespace tb::test
