#pragma once
// The draw's textures: the descriptor slots the texture cache shows the
// textures of samplers 0..15 in, asked once a draw and kept in the draw's
// scratch until it is recorded.
#include <cstdint>

#include "tb_native_gpu/core/native_state.h"

namespace tb::native {

// Creates, refreshes and uploads the textures of samplers 0..15; false when
// one of them is still being prepared and the draw must wait.
bool LookUpDrawTextures(NativeRendererState& s, const uint8_t* base);
// The descriptor slot a sampler's texture is shown in (a lookup only).
uint32_t DrawTextureSlot(NativeRendererState& s, const uint8_t* base, uint32_t sampler);

}  // namespace tb::native
