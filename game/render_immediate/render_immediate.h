#pragma once
// Immediate 2D and marker drawing: boxes, image quads, thick lines, rings,
// axis shapes and the segmented strip, written straight into the vertex
// batch of the one shared immediate draw state.
//
// Integer and address arguments in r3.. by their position in the guest call
// (a float argument takes a position too), floats in f1..; positions past
// the eighth lie in the caller's stack argument slots.
#include "tb_pch.h"
#include "tb_pch/device_words.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The immediate draw state record: +0 write address, +4 vertex stride,
// +32 the screen matrix, +160 vertices written, +164 vertices expected.
inline constexpr uint32_t kImmediateDrawState = 0x82F0CCA0;
inline constexpr uint32_t kImmediateWriteAddress = 0;
inline constexpr uint32_t kImmediateStride = 4;
inline constexpr uint32_t kImmediateScreenMatrix = 32;
inline constexpr uint32_t kImmediateVerticesWritten = 160;
inline constexpr uint32_t kImmediateVerticesExpected = 164;

// Pixel-shader constant 0 in the device's shadow, and its pending bit.
inline constexpr uint32_t kDevicePixelConstant0 = device_words::kPixelConstants;
inline constexpr uint32_t kDevicePendingConstants = device_words::kPixelPending;

// Rings: the segment count, the first vertex's angle, the step and its
// ready bit.
inline constexpr uint32_t kRingSegments = 0x82420284;
inline constexpr uint32_t kRingStartAngle = 0x82F0DCFC;
inline constexpr uint32_t kRingStep = 0x82F0DD00;
inline constexpr uint32_t kRingStepReady = 0x82F0DD04;

// The batch's vertex layouts.
struct PositionVertex {
  be<float> x, y, z;
};
struct TexVertex {
  be<float> x, y, z;
  be<float> u, v;  // +12
};
struct ColourVertex {
  be<float> x, y, z;
  be<uint32_t> colour;  // +12
};
struct ColourTexVertex {
  be<float> x, y, z;
  be<uint32_t> colour;  // +12
  be<float> u, v;       // +16
};
static_assert(sizeof(PositionVertex) == 12 && sizeof(TexVertex) == 20 && sizeof(ColourVertex) == 16 &&
              sizeof(ColourTexVertex) == 24);

// A vertex as callers hand it to the batch: position, texture coordinates
// and the colour's bytes.
struct BatchVertex {
  be<float> x, y, z;
  uint8_t unused12[4];
  be<float> u, v;                   // +16
  uint8_t red, green, blue, alpha;  // +24
};
static_assert(offsetof(BatchVertex, u) == 16 && offsetof(BatchVertex, red) == 24 && sizeof(BatchVertex) == 28);

// A box by its two corners' coordinates, axis by axis.
struct AxisBox {
  uint8_t unused0[4];
  be<float> x[2];  // +4
  be<float> y[2];  // +12
  be<float> z[2];  // +20
};
static_assert(sizeof(AxisBox) == 28);

// Primitive kinds of the batch.
inline constexpr uint32_t kPrimitiveLineList = 2;
inline constexpr uint32_t kPrimitiveTriangleList = 4;

}  // namespace tb

// () -> r3 the immediate draw state's address.
TB_DECLARE_GUEST_SIGNED(ImmediateDrawStateAddress, 0x82096160, uint32_t())
// (view or 0, world or 0, triangle count, render-state selector).
TB_DECLARE_GUEST_SIGNED(ImmediateBatchBeginFlat, 0x820986F0, void(uint32_t, uint32_t, int32_t, uint32_t))
// (): source alpha, one minus source alpha; blending not switched on.
TB_DECLARE_GUEST_SIGNED(SetAlphaBlendFactors, 0x82097B50, void())  // also known as AlphaBlendPreset
// (): stencil on, replace on pass.
TB_DECLARE_GUEST_SIGNED(EnableStencilReplace, 0x82099F80, void())

// (colour word, f1..f4 x0, y0, x1, y1, view or 0, world or 0).
TB_DECLARE_GUEST_SIGNED(DrawBox, 0x820972F8, void(uint32_t, float, float, float, float, uint32_t, uint32_t))
// (texture, f1..f4 red, green, blue, alpha, f5..f8 x0, y0, x1, y1,
// f9..f12 uA, vA, uB, vB, an unread word, view, world, filter, address mode).
TB_DECLARE_GUEST_SIGNED(DrawTexturedQuadCore, 0x820982E0,
                        void(uint32_t, float, float, float, float, float, float, float, float, float, float,
                             float, float, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (texture, f1..f4 channels, f5 x, f6 y, f7 scale, f8..f11 uA, vA, uB, vB,
// filter, address mode).
TB_DECLARE_GUEST(DrawImageQuad, 0x82099388)
TB_DECLARE_GUEST(DrawImageQuadCentred, 0x82099530)
// (texture, colour word, f1 x, f2 y, f3 scale, filter, address mode,
// f4..f7 uA, vA, uB, vB).
TB_DECLARE_GUEST(DrawImageQuadAt, 0x82099480)
// (pixel shader object, texture, filter).
TB_DECLARE_GUEST_SIGNED(BindSurfaceTexture, 0x82099270, void(uint32_t, uint32_t, uint32_t))

// (vertex colour, f1 x0, f2 y0, f3 x1, f4 y1, f5 width).
TB_DECLARE_GUEST_SIGNED(DrawThickLine, 0x82096748, void(uint32_t, float, float, float, float, float))
TB_DECLARE_GUEST_SIGNED(DrawThickLineEntry, 0x82096958, void(uint32_t, float, float, float, float, float))
// (vertex colour, f1 cx, f2 cy, f3 radius, f4 width).
TB_DECLARE_GUEST_SIGNED(DrawRing, 0x820964B8, void(uint32_t, float, float, float, float))
// (f1..f6 xA, yA, xB, yB, xC, yC) into the open batch.
TB_DECLARE_GUEST_SIGNED(EmitOverlayVertices, 0x82096F28, void(float, float, float, float, float, float))

// (f1..f4 red, green, blue, alpha, view or 0, world or 0).
TB_DECLARE_GUEST(ApplyFlatColourStates, 0x820971B8)  // also known as SetupFlatImmediateDraw
// (f1..f6 xA, yA, zA, xB, yB, zB) into the open batch.
TB_DECLARE_GUEST_SIGNED(EmitAxisQuad, 0x82096960, void(float, float, float, float, float, float))  // also known as EmitQuadYZPair
// (f1..f4 red, green, blue, alpha; f5..f7 centre; f8 half length; flag
// byte in the stack slot of position 8).
TB_DECLARE_GUEST(DrawAxisCross, 0x82097398)

// (view or 0, world or 0, first record, record count).
TB_DECLARE_GUEST_SIGNED(DrawSegmentedStrip, 0x82098A20, void(uint32_t, uint32_t, uint32_t, int32_t))  // also known as DrawMenuBackground
