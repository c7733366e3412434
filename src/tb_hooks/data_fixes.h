#pragma once
// The frame tick's repairs of game data and state: fixed records once,
// stage patches that follow a second player, room lists, the see-through
// doors and credits backdrop scans, the door-window flag of stage 32, the
// boot joke screen and a typed player name the game must pick up.
#include <cstdint>
#include <functional>
#include <vector>

#include "front_end_setup/front_end_words.h"
#include "tb_hooks/door_blocks.h"
#include "tb_pch.h"

namespace tb::hooks {

inline constexpr uint32_t kCreditsSetupRecords = 0x82D45BB8;
inline constexpr uint32_t kCreditsWindowStart = 0x40000000, kCreditsWindowEnd = 0x50000000;
inline constexpr uint32_t kScanChunk = 0x1000000;  // bytes of one frame's step

// The game-data corrector of the PC options runs first among the one-time
// fixes; empty until that part installs it.
std::function<void(uint8_t*)>& DataCorrector();

// First call: the corrector, the portrait slots, the fixed records, the
// credits plants, and the unpatched values of the stage patch table.
void FirstFrameFixes(uint8_t* base);
// Each entry of the table wants its patched value on its stage while a
// second player exists, else its unpatched one.
void StagePatches(uint8_t* base);
void Stage20RoomLists(uint8_t* base);
void SeeThroughDoorsTick(uint8_t* base);
void Model326Tick(uint8_t* base);
bool Model326Flag();
void CreditsBackdropTick(uint8_t* base);
void BootSkip(uint8_t* base);
// The player name changed: let the game take it at the next tick, when a
// user-0 slot is in use (else the request is dropped). Any thread.
void RequestPlayerRename();
void RenameTick(rex::PPCContext& ctx, uint8_t* base);
bool RenameInProgress();

// All of the above in the tick's order.
void StageFixesTick(rex::PPCContext& ctx, uint8_t* base);

struct DoorScanView {
  bool idle;
  uint32_t cursor;
  bool rescan;
  const std::vector<FoundDoorBlock>& found;
};
DoorScanView DoorScanState();

void ResetDataFixesForTesting();
// Every fix of the port back to the start of a run (data, doors, dam,
// unlock-all, models, music, hits, portraits and the debug key).
void ResetFixesForTesting();

}  // namespace tb::hooks
