#pragma once
// The submission of a frame slot's work (the staged constants' copy, the
// lists a split frame ended, then the recording list), and the mid-frame
// flush that submits and waits when the upload region or the constants are
// full, then opens the list again with the target bound anew.
#include <cstdint>
#include <span>

#include "tb_native_gpu/core/native_state.h"

namespace tb::native {

void FlushUploads(NativeRendererState& s, uint64_t bytes);
void ExecuteCommandLists(NativeRendererState& s, std::span<rex::render::Semaphore* const> waits,
                         std::span<rex::render::Semaphore* const> signals);

}  // namespace tb::native
