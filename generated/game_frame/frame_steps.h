#pragma once
// Steps shared by the frame's drawing: a player's viewport, the full-screen
// chains that draw the resolved scene into the post-processing target, and
// the one that the timed overlay runs over the finished picture (both with
// that target bound and no depth surface).
#include "tb_pch.h"

namespace tb {

// Arguments past the eighth position go in the caller's stack argument
// slots, 8 bytes each from r1 + 16; a frame that makes such calls keeps
// this much room below its locals.
inline constexpr uint32_t kOutgoingArgumentRoom = 48;
inline void SetStackArgument(PPCContext& ctx, uint8_t* base, unsigned position, uint64_t value) {
  Store64(base, ctx.r1.u32 + 16 + 8 * position, value);
}

// The player's viewport as its record holds it, on the current viewport,
// with its projection.
void ApplyPlayerViewport(PPCContext& ctx, uint8_t* base, uint32_t player);

// The chain of the scene, chosen by the current player's modifiers 78 and 79.
void RunScenePostChain(PPCContext& ctx, uint8_t* base);
// The timed overlay's chain at `level`, with its own half-pixel offset.
void RunOverlayPostChain(PPCContext& ctx, uint8_t* base, float level);

}  // namespace tb
