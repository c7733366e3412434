#pragma once
// The front end's immediate draw-state presets and quads: render states,
// shader pairs, sampler 0 and the three matrix slots set before immediate
// vertices are written, the depth-offset bracket around model drawing, and
// the quads that set their own states (front_immediate.h holds their shared
// pieces).
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (flags: bit 0 cull clockwise, bit 1 additive).
TB_DECLARE_GUEST_SIGNED(ApplyImmediateRenderStates, 0x82096B00, void(uint32_t))
// (texture, view or 0, world or 0, filter, address mode).
TB_DECLARE_GUEST_SIGNED(ApplyTextureAndShaders, 0x82096FB0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (texture record, view, world, filter, address mode, flags).
TB_DECLARE_GUEST(ApplyTexturedDrawStates, 0x820976B0)
// (view or 0, world or 0, render-state selector).
TB_DECLARE_GUEST_SIGNED(ApplyFlatDrawStates, 0x82097618, void(uint32_t, uint32_t, uint32_t))
// (view or 0, world or 0): overlay state and stride 16.
TB_DECLARE_GUEST_SIGNED(ApplyFlatDrawStatesNoUv, 0x820970E0, void(uint32_t, uint32_t))  // also known as Begin2DOverlayStates
TB_DECLARE_GUEST_SIGNED(AdditiveBlendPreset, 0x82097B10, void())
// (0) before the translucent model passes; () after them.
TB_DECLARE_GUEST_SIGNED(ApplyModelRenderStatesA, 0x820979E8, void())
TB_DECLARE_GUEST_SIGNED(ApplyModelRenderStatesB, 0x82097A90, void())

// (f1..f4 red, green, blue, alpha; f5..f8 x0, y0, x1, y1; view and world
// matrix or 0 in the stack slots of positions 9 and 10).
TB_DECLARE_GUEST_SIGNED(DrawQuadImmediate, 0x82096BA8, void(float, float, float, float, float, float, float, float, uint32_t, uint32_t))
// (triangle count; f1..f4 colour; r8 view, r9 world): the caller writes
// 12-byte positions, then SubmitOverlayBatch.
TB_DECLARE_GUEST_SIGNED(ImmediateBatchBeginSolidColour, 0x82096DD8,
                        void(uint32_t, float, float, float, float, uint32_t,
                             uint32_t))  // also known as DrawViewOverlayQuad
TB_DECLARE_GUEST_SIGNED(SubmitOverlayBatch, 0x82096FA0, void())
// (pixel shader object, filter).
TB_DECLARE_GUEST_SIGNED(DrawFullScreenPass, 0x82097B90,
                        void(uint32_t, uint32_t))  // also known as DrawFullViewShaderQuad
