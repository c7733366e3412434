#pragma once
// The texture cache as part of the renderer: made with the device, handed
// each frame's command list and upload region, flushed at a stage change,
// asked by every draw for its samplers' descriptor slots. Its descriptor
// slots are the one allocator of the texture table; resolved images take
// theirs from it too.
#include <cstdint>

#include "tb_native_gpu/core/native_state.h"

namespace tb::native {

void CreateTextureCache(NativeRendererState& s);
void BeginTextureFrame(NativeRendererState& s);
void EndTextureFrame(NativeRendererState& s);
// Retires every cached texture at a stage change (with stage textures on)
// and logs how many.
void FlushStageTextures(NativeRendererState& s, int32_t stage);

// Creates, refreshes and uploads the textures of samplers 0..15; false when
// one of them is still being prepared and the draw must wait.
bool LookUpDrawTextures(NativeRendererState& s, const uint8_t* base);
// The descriptor slot a sampler's texture is shown in (a lookup only).
uint32_t DrawTextureSlot(NativeRendererState& s, const uint8_t* base, uint32_t sampler);

uint32_t TakeTextureDescriptor(NativeRendererState& s);
void FreeTextureDescriptor(NativeRendererState& s, uint32_t descriptor);

}  // namespace tb::native
