// The synthetic game's solo stage through the game's own stage switch: the
// front end asks for the stage, the runner unloads the front end and starts
// the stage (rooms, tiles, set-up, objects, the guard and the player), then
// whole frames of the game run on it.
#include <gtest/gtest.h>

#include <iostream>

#include "ai_commands/ai_commands.h"
#include "characters/characters.h"
#include "core_random/random.h"
#include "game_main/game_main.h"
#include "game_audio/game_audio.h"
#include "game_frame/game_frame.h"
#include "player_support/player_support.h"
#include "game_menus/text_bank.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_menus/front_end_menus.h"
#include "effects/effects.h"
#include "stage_objects/stage_objects.h"
#include "render_models/render_models.h"
#include "game_resource_startup/resource_startup.h"
#include "game_hooks/game_hooks.h"
#include "consolelib/crt.h"
#include "game_menus/present_players.h"
#include "world_geometry/world_geometry.h"
#include "game_menus/modifiers.h"
#include "render_front/render_front.h"
#include "game_menus/game_menus.h"
#include "character_models/character_models.h"
#include "game_pools/pools.h"
#include "core_heap/heap.h"
#include "core_containers/containers.h"
#include "local_players/player_slots.h"
#include "player_control/player_record.h"
#include "stage_objects/object_records.h"
#include "stage_objects/setup_records.h"
#include "support/guest_bench.h"
#include "support/synthetic_stage.h"
#include "world_geometry/collision_tiles.h"
#include "world_geometry/room_data.h"
#include "game_state.h"
#include "image_constants.h"

namespace {

using namespace tb;
namespace gm = tb::game_main;

class SyntheticStageTest : public test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    InstallFunctionTable();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    // The table ends the synthetic image holds for the first stage start.
    for (uint32_t list : {kHitAnimTable, kRandomBodyList, kCyclingHeadList, kFixedHeadList}) WriteU32(list, 0xFFFFFFFF);
    test::WriteSyntheticGameTables(base());
    stage_ = test::WriteSyntheticStage(base());
    for (const auto& [at, value] : test::SyntheticStagePortValues()) WriteU32(at, value);
    WriteU32(gm::kCurrentStage, static_cast<uint32_t>(gm::kFrontEndStage));
    WriteU32(gm::kNextStage, 0xFFFFFFFF);
  }
  // What the program runs before the first frame that the stage relies on.
  test::CallResult StartUp() {
    for (const rex::GuestFunctionSlot* step : {&slots::InitRandom, &slots::InitGamePools, &slots::FirstStageStart,
                                               &slots::InitPlayerSlots}) {
      const test::CallResult r = Call(*step);
      if (r.stopped) return r;
    }
    return {};
  }
  test::CallResult Frame() {
    ctx().r3.u64 = 1;
    return Call(slots::FrameUpdateRunner, {1}, {1.0 / 60.0});
  }
  test::SyntheticStageLayout stage_;
};

TEST_F(SyntheticStageTest, Diag) {
  for (rex::GuestFunctionSlot* w : {&slots::PoolDuplicateBlock, &slots::PoolAllocRaw, &slots::ResetStagePool, &slots::StageObjectSetup})
    Double(*w, [w](PPCContext& c, uint8_t* b) {
      std::cout << "before " << w->name() << std::hex << " r3=" << c.r3.u32 << " r4=" << c.r4.u32 << " r5=" << c.r5.u32 << std::dec << std::endl;
      w->CallOriginal(c, b);
      std::cout << "after " << w->name() << std::hex << " r3=" << c.r3.u32 << std::dec << std::endl;
    });
  for (const rex::GuestFunctionSlot* step : {&slots::InitRandom, &slots::InitGamePools, &slots::LoadAllTextBanks, &slots::ResetPlayerStatFloats, &slots::FrameClockReset,
                       &slots::EffectMatrixReset, &slots::CharacterTablesStartEntry, &slots::CountHeadLists, &slots::StageDefaultsInit,
                       &slots::InitFrontEndState, &slots::StageStart}) {
    Call(*step);
    std::cout << "CHECK " << step->name() << " " << ReadU32(stage_.setup_header + 52) << std::endl;
  }
  for (const rex::GuestFunctionSlot* step : {&slots::UnloadStage, &slots::ReleaseAllSounds, &slots::ResetStagePool}) {
    Call(*step);
    std::cout << "CHECK " << step->name() << " " << ReadU32(stage_.setup_header + 52) << std::endl;
  }
  const uint32_t h = ReadU32(kSetupHeaderWord);
  for (uint32_t i = 0; i < 18; ++i) std::cout << std::hex << ReadU32(h + 4 * i) << " ";
  std::cout << std::endl;
  for (uint32_t i = 0; i < 18; ++i) std::cout << std::hex << ReadU32(stage_.setup_header + 4 * i) << " ";
  std::cout << std::endl;
}

TEST_F(SyntheticStageTest, TheStageLoadsAndRuns) {
  test::LogCapture logs;
  ASSERT_FALSE(StartUp().stopped);
  Call(slots::SetNextStage, {static_cast<uint32_t>(test::kSyntheticStage)});
  for (int i = 0; i < 10 && static_cast<int32_t>(ReadU32(gm::kCurrentStage)) != test::kSyntheticStage; ++i)
    ASSERT_FALSE(Frame().stopped) << i;
  for (const auto& l : logs.lines()) std::cout << l << "\n";
  ASSERT_EQ(static_cast<int32_t>(ReadU32(gm::kCurrentStage)), test::kSyntheticStage);
}

}  // namespace
