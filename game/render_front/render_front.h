#pragma once
// The render front end: render targets, shaders, the scene layer, fonts and
// the timed overlay and message.
#include "render_immediate/front_draw_calls.h"
#include "render_immediate/render_immediate.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (render mode): device, render targets and depth surface.
TB_DECLARE_GUEST_SIGNED(InitRenderTargets, 0x8209E1D0, void(int32_t))
// (): the 256 pre-computed random words, the cursor back at the start.
TB_DECLARE_GUEST_SIGNED(FillRandomTable, 0x8209E120, void())
// () -> the display mode given to InitRenderTargets.
TB_DECLARE_GUEST_SIGNED(RenderTargetMode, 0x8209E1C0, uint32_t())
// () -> the game words at 0x82420480 and 0x82F1E704.
TB_DECLARE_GUEST_SIGNED(GameWord0480, 0x8209EBF8, uint32_t())
TB_DECLARE_GUEST_SIGNED(GameWordE704, 0x8209EC18, uint32_t())
// (size, alignment) -> physical block or 0; handed out by address.
TB_DECLARE_GUEST_SIGNED(PhysicalAllocWriteCombined, 0x8209E330, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PhysicalAllocReadWrite, 0x8209E348, uint32_t(uint32_t, uint32_t))
// (block).
TB_DECLARE_GUEST_SIGNED(PhysicalFree, 0x8209E340, void(uint32_t))
// The six fixed orientation matrices of the render globals.
TB_DECLARE_GUEST_SIGNED(InitDefaultMatrices, 0x820998A8, void())
// (screen width, screen height)
TB_DECLARE_GUEST(InitShaders, 0x82099B40)

// Immediate batch steps of the front end's other half (its state set-ups
// stand with the immediate drawing, render_immediate/front_draw_calls.h).
// (28-byte batch vertex): one 24-byte vertex at the write pointer, counted.
TB_DECLARE_GUEST_SIGNED(ImmediateBatchVertex, 0x82097860, void(uint32_t))
// (): the batch ended and its counters cleared.
TB_DECLARE_GUEST_SIGNED(ImmediateBatchFinish, 0x820987A8, void())

// Model and scene drawing services.
// (): orthographic projection of the current viewport for immediate drawing.
TB_DECLARE_GUEST_SIGNED(ApplyViewRender, 0x82096180, void())

// --- immediate drawing: emitters, quads, screen matrices ---
// (triangle count).
TB_DECLARE_GUEST_SIGNED(ImmediateBatchBeginTriangles, 0x82097838, void(uint32_t))
// (matrix, batch vertex): the same with the position transformed.
TB_DECLARE_GUEST_SIGNED(ImmediateBatchVertexTransformed, 0x82097900, void(uint32_t, uint32_t))
// f1..f6 x0, y0, z0, x1, y1, z1: the x = x0 face, six 12-byte positions.
TB_DECLARE_GUEST_SIGNED(EmitQuadConstantX, 0x82096A30, void(float, float, float, double, float, float))
// f1..f8 x0, y0, x1, y1, u0, v0, u1, v1: six 20-byte vertices.
TB_DECLARE_GUEST_SIGNED(EmitTexturedRect, 0x82097DF8, void(float, float, float, float, double, double, float, float))
// f1..f12 red, green, blue, alpha, x0, y0, x1, y1, u0, v0, u1, v1.
TB_DECLARE_GUEST(EmitColouredTexturedRect, 0x82097F60)
// -> the unit-square screen matrix.
TB_DECLARE_GUEST_SIGNED(GetScreenUnitMatrix, 0x82096170, uint32_t())
// (matrix a, matrix b, point, out) -> f1 the clip z; out = pixels.
TB_DECLARE_GUEST_SIGNED(ProjectPointToScreen, 0x82096350, float(uint32_t, uint32_t, uint32_t, uint32_t))
// (HLSL text, address of the shader word).
TB_DECLARE_GUEST_SIGNED(CompileVertexShader, 0x82099A80, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CompilePixelShader, 0x820999C0, void(uint32_t, uint32_t))  // also known as CompilePixelShaderSource
// (matrix): copied into the text matrix.
TB_DECLARE_GUEST_SIGNED(StoreTextMatrix, 0x8209B7B8, void(uint32_t))
// () -> the text matrix's address.
TB_DECLARE_GUEST_SIGNED(TextMatrixAddress, 0x8209B7C8, uint32_t())  // also known as TextStyleRecordAddress
// (address): the render word at 0x82F0E790 stored there.
TB_DECLARE_GUEST_SIGNED(CopyRenderWord, 0x8209B678, void(uint32_t))
// Scene parameter block setters: (f1, f2); (four colour bytes); (word);
// (argument) -> the block applied.
TB_DECLARE_GUEST(SceneParamsSetA, 0x8209B638)
TB_DECLARE_GUEST_SIGNED(SceneParamsSetColour, 0x8209B648, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SceneParamsSetC, 0x8209B668, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SceneParamsApply, 0x8209B618, void(uint32_t))
// (byte): bit 31 of the scene parameter word := bit 0 of the byte.
TB_DECLARE_GUEST_SIGNED(SceneParamsReset, 0x8209B628, void(uint32_t))  // also known as SceneParamsSetFlag
// (word) -> r3 the word, stored.
TB_DECLARE_GUEST_SIGNED(SetGameWord0480, 0x8209EC08, uint32_t(uint32_t))

// f1..f4 colour: the unit square over the viewport in that colour.
TB_DECLARE_GUEST_SIGNED(DrawQuadPreset, 0x82098290, void(float, float, float, float))
// (colour word): the same with the word's bytes, high byte first.
TB_DECLARE_GUEST_SIGNED(DrawViewFadeQuad, 0x820992C0, void(uint32_t))
// (texture, colour word, four unread words, view, world, filter, address
// mode, f1..f4 x0, y0, x1, y1, f5..f8 uA, vA, uB, vB): the textured quad
// core with the colour's floats.
TB_DECLARE_GUEST_SIGNED(DrawDebugTexturedQuad, 0x82099640,
                        void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                             uint32_t, uint32_t, float, float, float, float, float, float, float, float))
// f1..f12 as EmitColouredTexturedRect; f1..f8 as EmitTexturedRect: one
// two-triangle batch each.
TB_DECLARE_GUEST(DrawImmediateShape, 0x82098638)
TB_DECLARE_GUEST_SIGNED(DrawImmediateQuad2D, 0x820985A0,
                        void(float, float, float, float, double, double, float, float))
// (box record, a2, a3, a4, unused, view, world): the box's six faces.
TB_DECLARE_GUEST(DrawBoxFaces, 0x82098188)  // also known as DrawSilhouetteMarker
// (view or 0, world or 0, batch vertices, strip length): the strip drawn as
// separate triangles.
TB_DECLARE_GUEST_SIGNED(DrawMenuBatch, 0x820987E8, void(uint32_t, uint32_t, uint32_t, int32_t))
// (texture record, view, world, batch vertices, triangles A, B, C, D as
// index triples from argument 5 on, filter, address mode, flags in the
// stack slots of positions 17..19); an all-zero triple is no triangle.
TB_DECLARE_GUEST(DrawIndexedTriangles, 0x82098E58)  // also known as DrawEffectBillboards
// (batch vertices, triangles A..D from argument 2 on) into the open batch.
TB_DECLARE_GUEST(EmitIndexedTriangles, 0x82099060)  // also known as EmitEffectVertices
// (texture, matrix, camera matrix, triangle count, three state arguments).
TB_DECLARE_GUEST_SIGNED(ImmediateBatchBeginTextured, 0x82098748, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

namespace tb {

// Tile rectangle entries of the image: 64 bytes each (up to four rectangles
// of four s32: left, top, right, bottom), entry n for n tiles.
inline constexpr uint32_t kImageTileRects = 0x820030B8;
inline constexpr uint32_t kRenderMode = 0x8242043C;  // bit 2: resolve and swap here
// The scene parameters' block, and the word that every stage set-up sets
// to 1 and GameWord0480 reads.
inline constexpr uint32_t kSceneParamWord = 0x824202EC;
inline constexpr uint32_t kGameWord0480 = 0x82420480;

}  // namespace tb
