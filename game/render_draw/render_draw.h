#pragma once
// Model drawing of the front end: node matrices, the draw entry points and
// the character passes, the graphics-mode byte, the ground shadow, the
// background pass and the font loader.
#include "tb_pch.h"
#include "render_draw/draw_mode_words.h"
#include "render_front/frame_words.h"
#include "tb_pch/guest_signature.h"

namespace tb::draw {

// Render globals the model drawing shares.
// The wrap width every loaded font's draw-state block starts with.
inline constexpr uint32_t kImageWrapWidth = 0x82002F34;
inline constexpr uint32_t kMatrixSlot4 = 0x82F0DE70;
inline constexpr uint32_t kMatrixSlot5 = 0x82F0DEB0;
inline constexpr uint32_t kFrontEndGraphicsMode = 0x82F0DF10;  // byte
inline constexpr uint32_t kCurrentScreen = 0x8272B35C;  // the front end's screen, -1 none
inline constexpr int kMarkedNodeCount = 33;

// The environment layers.
inline constexpr uint32_t kEnvironmentScrollPhase = 0x83077144;  // f32
// Front-end texture entries, 16 bytes each; the base quad's is entry 122.
inline constexpr uint32_t kFrontEndTextures = 0x830667B8;
inline constexpr uint32_t kEnvironmentBaseTexture = 0x83066F58;

// The view effect record: origin, followed object, strength, radius.
inline constexpr uint32_t kViewEffectRecord = 0x82F0E824;
inline constexpr uint32_t kViewEffectObject = 0x82F0E830;

// Scene textures and the post effect's pixel shader (words).
inline constexpr uint32_t kScenePixelShader1 = 0x82F0DF08;

// The pre-computed random table: cursor, end address word, size word.
inline constexpr uint32_t kRandomTableSize = 0x82420434;

// Image word: the routine that draws a part through the scene layer.
inline constexpr uint32_t kPartDrawRoutine = 0x82420470;

// The model header's scene resource of the current graphics mode.
inline uint32_t SceneResourceOf(const uint8_t* base, uint32_t header) {
  return Load32(base, header + (Load8(base, kGraphicsMode) != 0 ? 32 : 40));
}

}  // namespace tb::draw

// (model record, kind-13 shadow node).
TB_DECLARE_GUEST_SIGNED(DrawModelGroundShadow, 0x8209A8B0, void(uint32_t, uint32_t))  // also known as DrawModelNodeSprite

// (): the scroll phase moved on by the frame step, wrapped past the period.
TB_DECLARE_GUEST_SIGNED(AdvanceEnvironmentScroll, 0x8214AD90, void())
// (vertex, -, -, -, -, -, colour floats, alpha; f1 x, f2 z, f3 height,
// f4 tiling, f5 unused): one corner of an environment layer.
TB_DECLARE_GUEST(MakeEnvironmentLayerVertex, 0x8214ADC8)  // also known as MakeEffectVertex
// (texture, matrix, -, -, -, colour floats, alpha; f1 height, f2 tiling,
// f3 unused): one layer's quad as two triangles.
TB_DECLARE_GUEST(DrawEnvironmentLayerQuad, 0x8214AE90)  // also known as DrawEffectQuad
// (): the base quad and the two layers the draw-pass state turns on.
TB_DECLARE_GUEST_SIGNED(DrawEnvironmentLayers, 0x8214AFC8, void())  // also known as ScreenEffectStep

// (object or 0) / () -> the followed object of the view effect.
TB_DECLARE_GUEST_SIGNED(SetViewEffectWord, 0x8209DA20, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ViewEffectWord, 0x8209DA30, uint32_t())
// (): the view effect's marker for the current player, once per view frame.
TB_DECLARE_GUEST_SIGNED(UpdateViewEffect, 0x8209DAE0, void())
// (flag mask): the last active object with one of the flags becomes the
// followed object; none leaves it as it was.
TB_DECLARE_GUEST_SIGNED(FindFlaggedObjectPosition, 0x8209DA60, void(uint32_t))
// (matrix A, matrix B, position; f1 world radius): rings or a border arrow.
TB_DECLARE_GUEST_SIGNED(DrawViewEffectMarker, 0x8209D5F0, void(uint32_t, uint32_t, uint32_t, float))  // also known as RecordFloatDraw

// Scene-layer set-up; InitSceneLayer is declared with the render front end.
// (): vectors A, B and the direction set, then uploaded without a matrix.
TB_DECLARE_GUEST_SIGNED(InitSceneShaderVectors, 0x8209CA20, void())
// (matrix or 0): the three scene vectors into pixel constants c196..c198.
TB_DECLARE_GUEST_SIGNED(UploadSceneShaderVectors, 0x8209C918, void(uint32_t))
// (name, result word): the routine for a name the scene's data asks for;
// the empty routine for a name neither knows.
TB_DECLARE_GUEST_SIGNED(ResolveSceneCallbackA, 0x8209E5E8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ResolveSceneCallbackB, 0x8209E740, void(uint32_t, uint32_t))
// (-, texture-set record): overrides or the scene layer's defaults.
TB_DECLARE_GUEST_SIGNED(FillDefaultTextureSet, 0x8209E818, void(uint32_t, uint32_t))
// Callbacks the scene layer calls while it draws.
TB_DECLARE_GUEST_SIGNED(SceneCallbackNoBlend, 0x8209E358, void())
// (draw object, address of the parameter record's word).
TB_DECLARE_GUEST_SIGNED(SceneCallbackPhaseConstants, 0x8209E280, void(uint32_t, uint32_t))
// (-, binding record: +0 word, +8 sampler, +10 kind).
TB_DECLARE_GUEST_SIGNED(SceneCallbackBindTexture, 0x8209E530, void(uint32_t, uint32_t))
// (-, destination, offset, byte count): four floats handed out.
TB_DECLARE_GUEST_SIGNED(SceneCallbackViewRect, 0x8209E398, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SceneCallbackInverseSize, 0x8209E498, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (part, 64-bit draw flags, 64-bit word): one part through the scene layer.
TB_DECLARE_GUEST_SIGNED(DrawModelPartThroughScene, 0x8209E9B0, void(uint32_t, uint64_t, uint64_t))  // also known as DrawSceneNodesForPass

// (): the frame's colour and depth into the scene textures.
TB_DECLARE_GUEST_SIGNED(ResolveSceneTextures, 0x82099FC0, void())
// (): one full-screen quad with pixel shader 1 over the scene textures.
TB_DECLARE_GUEST_SIGNED(DrawScenePostEffect, 0x82099CD0, void())  // also known as ScreenFilterPass
// (pixel shader, texture, filter): the texture on sampler 0, a full-screen pass.
// Also known as DrawFullScreenPass, which here names the pass itself at
// 0x82097B90.
TB_DECLARE_GUEST_SIGNED(DrawTextureFullScreen, 0x82099210, void(uint32_t, uint32_t, uint32_t))

// () -> the next word of the random table.
TB_DECLARE_GUEST_SIGNED(NextRandomFromTable, 0x8209E188, uint32_t())
// (): returns at once.
TB_DECLARE_GUEST_SIGNED(EmptyCallback, 0x8209E11C, void())

// (texture record, centre, half size, -, -, -, horizontal mirror, vertical
// mirror, stack 9..12 red, green, blue, alpha, stack 13 address mode).
TB_DECLARE_GUEST(DrawTextureRecordQuad, 0x8214AB68)

namespace tb {

inline constexpr uint32_t kEnvironmentPositionScale = 0x820187E0;
inline constexpr uint32_t kSceneBlock = 0x82F0EC50;
// The debug menu's sky switch byte, which the background pass reads.
inline constexpr uint32_t kSkyToggle = 0x82420239;

inline constexpr uint32_t kPostOverlayTextures = 0x83066B38;  // default, alternate

}  // namespace tb

namespace tb {
// u8: the scene parameters after the sky; 0 turns the view range's fade off.
inline constexpr uint32_t kSceneParamsAfterSky = 0x82420242;
}  // namespace tb
