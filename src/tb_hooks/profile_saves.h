#pragma once
// The profiles' saves the game leaves out: a setting changed in a match or
// a stage (the match's options page, the watch's volumes) only changes the
// profile in memory, and the game asks for no save on leaving it nor when
// the program ends. The port asks for one on the way back to the front end,
// as the front end's pages do on leaving theirs, and before the program
// ends it runs the writes through to their end.
#include <cstdint>
#include <functional>

#include "tb_pch.h"

namespace tb::hooks {

struct ProfileSaves {
  uint32_t saved = 0;      // changed profiles written whole
  uint32_t not_saved = 0;  // changed profiles the write did not keep
};

// Game thread: asks the game's save of every profile changed since its last
// save and steps the player slots, as frames would, until their writes have
// ended (the program runs no frames after it).
ProfileSaves SaveChangedProfilesNow(rex::PPCContext& ctx, uint8_t* base);

// Once a frame on the game's thread: the save asked for on leaving a stage
// for the front end, and the saves before the program ends.
void ProfileSavesTick(rex::PPCContext& ctx, uint8_t* base);

// Any thread: the next frame saves the changed profiles now, then runs
// `done` on the game's thread; before the first frame `done` runs at once.
void SaveProfilesBeforeExit(std::function<void()> done);

void ResetProfileSavesForTesting();

}  // namespace tb::hooks
