#pragma once
// Steps shared by the frame's drawing: a player's viewport, the full-screen
// chains that draw the resolved scene into the post-processing target, and
// the one that the timed overlay runs over the finished picture (both with
// that target bound and no depth surface).
#include "tb_pch.h"

namespace tb {

// The highest argument position the frame's drawing passes (the resolve's
// parameters); its frames keep stack slots up to it.
inline constexpr unsigned kLastArgumentPosition = 12;

// The player's viewport as its record holds it, on the current viewport,
// with its projection.
void ApplyPlayerViewport(PPCContext& ctx, uint8_t* base, uint32_t player);

// The chain of the scene, chosen by the current player's modifiers 78 and 79.
void RunScenePostChain(PPCContext& ctx, uint8_t* base);
// The timed overlay's chain at `level`, with its own half-pixel offset.
void RunOverlayPostChain(PPCContext& ctx, uint8_t* base, float level);

}  // namespace tb
