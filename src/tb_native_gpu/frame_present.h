#pragma once
// The end of a native frame: submission, the picture onto the own swap chain
// (when there is one), and the turn to the next frame slot. The output pass,
// pacing and statistics are not built yet.
#include "tb_native_gpu/native_state.h"

namespace tb::native {

void PresentFrame(NativeRendererState& s);

}  // namespace tb::native
