#pragma once
// The end of a native frame: submission, the picture onto the own swap chain
// (when there is one), pacing, the turn to the next frame slot and the
// release of what frames three back retired. The shared-image routes and
// their output pass are not built yet.
#include <optional>
#include <string>

#include "tb_native_gpu/core/native_state.h"

namespace tb::native {

void PresentFrame(NativeRendererState& s);

// The resolved picture of the texture handed to Swap; null when the game
// resolved nothing into it.
const rex::render::Texture* FrontBufferTexture(const NativeRendererState& s);

// A setting's text as the output pass reads it: FXAA on while it stands in
// for the samples a device that draws on the CPU does without.
std::optional<std::string> OutputSetting(const NativeRendererState& s, const std::string& name);

// The periodic lines: the frame's draw counts (`frame` is the new frame
// number), and the buffer pools with the constants of the frame just ended.
std::string FrameCountsLine(const NativeRendererState& s, uint64_t frame);
std::string PoolsLine(const NativeRendererState& s, uint64_t constant_bytes);

// After a present: the first frame of a new stage with this many draws makes
// the next two frames be drawn hidden in the other graphics mode, so the
// player's first switch there does not stall on new pipelines.
inline constexpr uint32_t kWarmUpDraws = 100;
inline constexpr int32_t kWarmUpFrames = 2;
void RunWarmUpRule(NativeRendererState& s, uint32_t stage);

}  // namespace tb::native
