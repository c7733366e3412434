#pragma once
// Once a stage (a match, a mission) has handed over to the front end, the
// memory its objects were freed from goes back to the system: the
// allocator keeps what it freed for itself, and each stage's objects were
// being laid out anew, so a session's resident memory rose match by match.
#include <cstdint>
#include <functional>

namespace tb::hooks {

// Frames on the front end before the memory is given back: the renderer's
// frames in flight still hold what the stage drew with.
inline constexpr int32_t kStageEndTrimFrames = 120;

// The frame's step: notes the stage and gives the memory back when due.
void StageEndMemoryStep(const uint8_t* base);

// The giving back itself (the C library's trim unless a test sets one).
void SetMemoryTrimForTesting(std::function<void()> trim);
void ResetStageEndMemoryForTesting();

}  // namespace tb::hooks
