/*
 * Runs the AI's stage start and unload routines against emulated guest memory, with the sound and
 * asset loaders replaced by doubles. Each test writes globals, sound records or command lists,
 * calls a routine through its slot, then checks the memory left behind or the arguments the
 * doubles received. Doubles have to be installed before the call, since they are the only record
 * of what was loaded or stopped.
 */
#include "ai_bench.h"
#include "ai_commands/stage_start.h"
#include "game_audio/game_audio.h"
#include "player_control/player_control.h"
#include "player_control/player_stage_setup.h"
#include "stage_objects/stage_objects.h"

namespace tb::test {
namespace {

class AiStageStartTest : public AiBench {};

TEST_F(AiStageStartTest, GlobalsAndSoundRecordsReset) {
  WriteF32(kConstAD8, 1.0f);
  WriteU32(kAiGlobalFlags, 0xFF);
  WriteU32(kAiMovementGate, 3);
  for (uint32_t i = 0; i < 8; ++i) WriteU32(kAiSoundRecords + 24 * i, 100 + i);
  // Records are 24 bytes apart and only the first word is cleared, so this second word of record 0
  // must survive.
  WriteU32(kAiSoundRecords + 4, 9);
  Call(slots::ResetAiGlobals);
  Call(slots::ResetAiRecordTable);
  EXPECT_EQ(ReadU32(kAiGlobalFlags), 0u);
  EXPECT_EQ(ReadU32(kAiMovementGate), 0u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ReadF32(kAiFactors + 4 * i), 1.0f);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ReadU32(kAiSoundRecords + 24 * i), 0u);
  EXPECT_EQ(ReadU32(kAiSoundRecords + 4), 9u);
}

TEST_F(AiStageStartTest, PlayingSoundsStopAtUnload) {
  WriteU32(kAiSoundRecords, 11);
  WriteU32(kAiSoundRecords + 24 * 3, 12);
  WriteU32(kAiSoundRecords + 24 * 7, 13);
  // Handle 12 reports as not playing. Every other handle answers 1, even 0, so exactly two stops
  // also shows that records without a sound are skipped.
  Double(slots::GetSoundState, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 12 ? 0 : 1; });
  CallRecorder& stop = Double(slots::StopSound);
  Call(slots::AiStopSounds);
  ASSERT_EQ(stop.count(), 2u);
  EXPECT_EQ(uint32_t(stop.calls[0].r[0]), 11u);
  EXPECT_EQ(uint32_t(stop.calls[1].r[0]), 13u);
}

TEST_F(AiStageStartTest, PreloadScansStageListsToTheirEnd) {
  std::vector<uint32_t> assets, bodies, items;
  Double(slots::AssetLoadOnce, [&](PPCContext& c, uint8_t*) { assets.push_back(c.r3.u32); c.r3.u64 = 1; });
  Double(slots::EnsureBodyModelLoaded, [&](PPCContext& c, uint8_t*) {
    bodies.push_back(c.r3.u32);
    bodies.push_back(c.r4.u32);
    c.r3.u64 = 0;
  });
  Double(slots::EnsureItemAssetLoaded, [&](PPCContext& c, uint8_t*) { items.push_back(c.r3.u32); });
  AiList a;
  // The text holds the byte 0xBD, so a scan that didn't step over strings would take it for a
  // command. In the real 0xBD, the 0xFF operand must load nothing.
  a.Cmd(0x1B, {W(300), B(0), B(0)}).Text("\xBD").Cmd(0xBD, {B(4), B(0xFF), D(0), D(0), B(0)});
  a.Cmd(0xBE, {B(5), B(6), D(0), D(0)}).Cmd(0xBF, {W(301), B(9), D(0), B(0)});
  a.Cmd(0xC0, {W(302), D(0), B(0)}).End().Cmd(0x1B, {W(999), B(0), B(0)});
  AddList(5000, a);
  AddList(5001, AiList().End().Cmd(0xC0, {W(998), D(0), B(0)}));
  AddList(20, AiList().Cmd(0xC0, {W(997), D(0), B(0)}).End());  // built-in: not scanned
  Call(slots::PreloadAiListModels);
  EXPECT_EQ(assets, (std::vector<uint32_t>{300, 301, 302}));
  EXPECT_EQ(bodies, (std::vector<uint32_t>{4, 0x82003680, 5, 0x82003680, 6, 0x82003BD0}));
  EXPECT_EQ(items, (std::vector<uint32_t>{9}));
}

TEST_F(AiStageStartTest, APreloadScanStopsAtTheLongestOffset) {
  // A stage list with no end command: the scan reads no further than 16 bits reach.
  const uint32_t list = 0x33000000;
  rex::FillBytes(base(), list, kAiYield, 0x20000);
  // Offset 0x10002 is 65538, past the 65535 that 16 bits reach; reading this 0xC0 would show up as
  // a load.
  WriteU8(list + 0x10002, 0xC0);
  WriteU32(kStageTable, list);
  WriteU32(kStageTable + 4, 5000);
  CallRecorder& load = Double(slots::AssetLoadOnce);
  EXPECT_FALSE(Call(slots::PreloadAiListModels).stopped);
  EXPECT_EQ(load.count(), 0u);
}

TEST_F(AiStageStartTest, PropModels) {
  std::vector<uint32_t> assets;
  Double(slots::AssetLoadOnce, [&](PPCContext& c, uint8_t*) { assets.push_back(c.r3.u32); });
  Call(slots::PreloadAiPropModels);
  // Comparing whole vectors fixes the order and rules out repeats.
  EXPECT_EQ(assets, (std::vector<uint32_t>{186, 196, 199, 200, 201, 202, 203, 209}));
}

}  // namespace
}  // namespace tb::test
