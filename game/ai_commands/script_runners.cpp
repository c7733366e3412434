// Stage-script runners: one bodiless character record per stage list of id
// 4096 or more, ticked once per frame update, and the movement gate that
// counts recent player notes.
#include "ai_commands/ai_commands.h"
#include "ai_commands/character_tick.h"
#include "ai_commands/script_runners.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "game_pools/pools.h"
#include "rex/logging.h"
#include "game_state.h"
#include "active_objects/upper_calls.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// Walks the stage's list table twice, first to count the script lists and then to fill one pooled
// block with a record for each. Creation leaves the count and the block's address in two guest
// globals, and the tick reads both, so creation must come first. The tick runs the records through
// the ordinary character tick and then recounts the movement gate over the character slots.
bool runs_as_script(const uint8_t* base, uint32_t entry) {
  return View<AiListEntry>(base, entry).id >= kFirstRunnerListId;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CreateStageScriptRunners) {
  // Cleared before the table is looked at, so a stage without lists leaves a count of zero and the
  // tick never walks an earlier block.
  Store32(base, kScriptRunnerCount, 0);
  Store32(base, kScriptRunners, 0);
  const uint32_t table = Load32(base, kStageAiListsWord);
  if (table == 0) return;
  int32_t count = 0;
  for (uint32_t entry = table; Load32(base, entry) != 0; entry += 8) {
    if (runs_as_script(base, entry)) Store32(base, kScriptRunnerCount, static_cast<uint32_t>(++count));
  }
  if (count <= 0) return;
  // Rounded up to a multiple of 16: a total of 100 bytes becomes 112.
  const uint32_t size = (static_cast<uint32_t>(count) * kCharacterRecordSize + 15) & ~15u;
  const uint32_t runners = slots::PoolAllocRaw.Call(ctx, base, size, kRunnerPool);
  if (runners == 0) {
    // Without the block there is nowhere to put them: the stage runs with none.
    Store32(base, kScriptRunnerCount, 0);
    rex::GetLogger("game")->error("AI: no memory for {} stage-script runners; the stage runs without its scripts",
                                  count);
    return;
  }
  Store32(base, kScriptRunners, runners);
  uint32_t runner = runners;
  // Must select entries exactly as the counting pass did, or the writes would run past the block.
  for (uint32_t entry = table; Load32(base, entry) != 0; entry += 8) {
    if (!runs_as_script(base, entry)) continue;
    // Fields not set below start at zero, so a runner has neither model nor position.
    rex::FillBytes(base, runner, 0, kCharacterRecordSize);
    auto& rec = View<CharacterRecord>(base, runner);
    rec.id = kScriptRunnerId;
    rec.ai_list = Load32(base, entry);
    rec.ai_offset = 0;
    rec.return_list = 0xFFFF;
    rec.action = kActionScriptRunner;
    runner += kCharacterRecordSize;
  }
}

TB_GUEST_SIGNED_FUNCTION(TickStageScriptRunners) {
  const int32_t slot_count = static_cast<int32_t>(slots::CharacterSlotCount.Call(ctx, base));
  for (int32_t i = 0; i < static_cast<int32_t>(Load32(base, kScriptRunnerCount)); ++i) {
    const uint32_t runner = Load32(base, kScriptRunners) + kCharacterRecordSize * static_cast<uint32_t>(i);
    CallGuest(ctx, base, slots::CharacterTick, {runner});
  }
  // Reset only after the runners have ticked, so whatever reads the gate during those ticks still
  // sees the previous count.
  Store32(base, kAiMovementGate, 0);
  const int32_t now = static_cast<int32_t>(Load32(base, kGameTime));
  for (int32_t i = 0; i < slot_count; ++i) {
    const auto& rec = View<CharacterRecord>(base, CharacterSlotAddress(base, i));
    if (rec.model.get() == 0) continue;
    const int32_t stamp = rec.player_note;
    // A stamp of zero or less is no note. With now 1000 and stamp 990 the age is 10; subtracting
    // as unsigned avoids signed overflow.
    if (stamp > 0 && static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(stamp)) <
                         kPlayerNoteRecentTicks) {
      Store32(base, kAiMovementGate, Load32(base, kAiMovementGate) + 1);
    }
  }
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_create_stage_script_runners{tb::StageObjectsCallsUp().create_stage_script_runners,
                                                            tb::slots::CreateStageScriptRunners};
const tb::UpperRoutineFill fill_tick_stage_script_runners{tb::ActiveObjectsCallsUp().tick_stage_script_runners,
                                                          tb::slots::TickStageScriptRunners};
}  // namespace
