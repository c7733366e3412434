#pragma once
// Resolves: the game's copies out of its render targets mirrored into host
// textures registered under the destination texture's address.
#include <cstdint>

#include "tb_native_gpu/core/native_state.h"
#include "tb_native_gpu/draw/draw_state.h"

namespace tb::native {

inline constexpr uint32_t kResolveDepthFlag = 4;

// Finds or creates the entry of a destination address.
ResolvedImage& ResolvedImageEntry(NativeRendererState& s, uint32_t address);

// The texture cache's question for a texture object: true with its
// descriptor when the game resolved a target into it; a sampled (`use`)
// depth copy still owed is made first.
bool ResolvedTextureSlot(NativeRendererState& s, uint32_t texture_object, bool use, uint32_t& descriptor);

// The native part of a resolve (the library's own runs after it).
void NativeResolve(NativeRendererState& s, uint32_t flags, uint32_t destination);

// Brings a depth-copy entry up to date with the scene depth (the compute
// pass), unless it already holds the current depth generation.
void RefreshResolvedImage(NativeRendererState& s, uint32_t address, ResolvedImage& e);

// The scene's sample count changed: depth copies are retired, the pass is
// made again at the next depth resolve.
void ResetDepthCopies(NativeRendererState& s);

// Textures retired three or more frames ago give back their slots.
void ReleaseRetiredResolves(NativeRendererState& s);

}  // namespace tb::native
