#pragma once
// Opening the native frame (once per frame, by the first recording call),
// binding the render target the game's current surfaces call for, and the
// per-operation profiling marks.
#include <string>

#include "tb_native_gpu/core/native_state.h"

namespace tb::native {

void BeginFrame(NativeRendererState& s);
void BindRenderTarget(NativeRendererState& s);
// Copies (one sample) or resolves (MSAA) the scene colour into `texture`.
void CopySceneColour(NativeRendererState& s, const rex::render::Texture* texture);
void ProfileMark(NativeRendererState& s, std::string label);
// Runs the depth copies still owed by entries sampled within the last
// `sampled_within` frames (before a draw overwrites scene depth); every
// owed copy with kAllPending (before a depth clear).
inline constexpr uint64_t kAllPending = ~0ull;
void RefreshPendingResolves(NativeRendererState& s, uint64_t sampled_within = 120);

}  // namespace tb::native
