#pragma once
// The port's once-a-frame work on the game's thread, inside the game's pad
// poll between reading the four pads and turning them into button edges:
// keys, mouse and script into pad 0, mouse look, the watch pointer, bodies
// and character select, the profiles' saves the game leaves out, with the
// steps of the port's other parts in a fixed order around them.
#include <cstdint>
#include <functional>

#include "tb_pch.h"

namespace tb::hooks {

// Steps other parts of the port fill; an empty one is skipped.
struct HostTickSteps {
  using Step = std::function<void(rex::PPCContext&, uint8_t*)>;
  Step first_frame_fixes;  // one-time game-data fixes, on the first call only
  Step stage_fixes;        // stage patches, door and credits scans, music, rename
  Step notices;            // a press that closes a save notice
  Step lobby;              // lobby time stamp, ready state and key rebinding
  Step start_workers;      // worker threads, once the mapping is not suspended
  Step controls_texts;     // the controls pages' texts
  Step unlock_all;         // unlock-all, ahead of the frame ticks that read the slots
  Step frame_ticks;        // controller presence, backdrop, screen ratio
  std::function<void(uint64_t entry_ns)> statistics;  // with the time stamp taken at entry
};
HostTickSteps& TickSteps();
// Adds a part's work to a step, after what other parts put there.
void AppendStep(HostTickSteps::Step& step, HostTickSteps::Step mine);

void HostTick(rex::PPCContext& ctx, uint8_t* base);

// Every piece of input state back to the start of a run.
void ResetInputHooksForTesting();

}  // namespace tb::hooks
