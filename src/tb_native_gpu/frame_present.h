#pragma once
// The end of a native frame: submission, the picture onto the own swap chain
// (when there is one), pacing, the turn to the next frame slot and the
// release of what frames three back retired. The shared-image routes and
// their output pass are not built yet.
#include "tb_native_gpu/native_state.h"

namespace tb::native {

// The game's frame counter (big-endian u32), read once per present.
inline constexpr uint32_t kGameFrameCounterAddress = 0x8308851C;

void PresentFrame(NativeRendererState& s);

}  // namespace tb::native
