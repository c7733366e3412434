#pragma once
// The texture cache as part of the renderer: made with the device, handed
// each frame's command list and upload region, flushed at a stage change;
// the draws ask it for their samplers' slots (draw/texture_lookup.h). Its descriptor
// slots are the one allocator of the texture table; resolved images take
// theirs from it too.
#include <cstdint>
#include <functional>

#include "tb_native_gpu/core/native_state.h"

namespace tb::native {

// The resolves' answer to a texture object: its descriptor when the game
// resolved a render target into it (the frame's resolves own that map).
using ResolvedTextures = std::function<bool(uint32_t texture_object, bool use, uint32_t& descriptor)>;
void CreateTextureCache(NativeRendererState& s, ResolvedTextures resolved);
// Hands the cache the frame's list and upload region; `flush` makes room in
// the region mid-frame.
void BeginTextureFrame(NativeRendererState& s, std::function<void(uint64_t bytes)> flush);
void EndTextureFrame(NativeRendererState& s);
// Retires every cached texture at a stage change (with stage textures on)
// and logs how many.
void FlushStageTextures(NativeRendererState& s, int32_t stage);

uint32_t TakeTextureDescriptor(NativeRendererState& s);
void FreeTextureDescriptor(NativeRendererState& s, uint32_t descriptor);

}  // namespace tb::native
