#pragma once
// The render device layer and the console's Direct3D device under it: the
// device word, the screen size and the device viewport.
#include "console_d3d/console_d3d.h"
#include "tb_pch.h"

namespace tb {

// The address of the console Direct3D device; every device call passes it.
inline constexpr uint32_t kRenderDeviceWord = 0x8309342C;

// The device's viewport rectangle in pixels and its depth range.
struct DeviceViewport {
  be<uint32_t> x, y, width, height;
  be<float> min_z, max_z;
};
static_assert(sizeof(DeviceViewport) == 24 && offsetof(DeviceViewport, min_z) == 16);

}  // namespace tb

// (address of the width word, address of the height word) -> the screen's
// size in pixels written to both; no result.
TB_DECLARE_GUEST(GetScreenSize, 0x8238D718)

// Shaders and vertex declarations of the render passes.
TB_DECLARE_GUEST(CreateRenderPassShaders, 0)
// (red, green, blue, alpha bytes) -> the clear colour.
TB_DECLARE_GUEST(ColourBytesToFloats, 0)
// Sets the current viewport on the device and clears it.
TB_DECLARE_GUEST(ClearViewport, 0)

// The immediate batch on a state record: (record, primitive kind, primitive
// count) reserves the vertices and puts their write address at +0.
TB_DECLARE_GUEST(ImmediateBatchBegin, 0x8239BF98)
// (record): submits the vertices written.
TB_DECLARE_GUEST(ImmediateBatchEnd, 0x8239C170)
// (built-in shader index).
TB_DECLARE_GUEST(UseBuiltinVertexShader, 0x8239C1E8)
TB_DECLARE_GUEST(UseBuiltinPixelShader, 0x8239C2A0)
// (matrix address): copied into its slot, the combined transform uploaded.
TB_DECLARE_GUEST(SetImmediateWorldMatrix, 0x8239C368)
TB_DECLARE_GUEST(SetImmediateViewMatrix, 0x8239C338)
TB_DECLARE_GUEST(SetImmediateProjectionMatrix, 0x8239C308)
// (texture record, sampler index).
TB_DECLARE_GUEST(BindTexture, 0x8239A518)
// (texture record, address of a u16): its width (+36) or height (+38).
TB_DECLARE_GUEST(TextureRecordWidth, 0x8239B0D0)
TB_DECLARE_GUEST(TextureRecordHeight, 0x8239B0C0)
// (record, word): record +4 = the word.
TB_DECLARE_GUEST(StoreWordAt4, 0x823ADA60)

// The 2D draw-state block of a font.
// () -> the block's byte size.
TB_DECLARE_GUEST(DrawStateBlockSize, 0x8238DB78)
// (font data) -> the byte size of its font element.
TB_DECLARE_GUEST(DrawStateFontElementSize, 0x8238DB80)
// (font data, memory): the font element built in the memory.
TB_DECLARE_GUEST(DrawStateCreateFontElement, 0x8238DB88)
// (block): cleared and given its initial values.
TB_DECLARE_GUEST(DrawStateBlockReset, 0x8238DE50)
// (block, byte).
TB_DECLARE_GUEST(DrawStateSetWrapFlag, 0x8238E1C8)
// (block; f1 width).
TB_DECLARE_GUEST(DrawStateSetWrapWidth, 0x8238E1D0)
// (block; f1 width, f2 height): the design size and the screen scales.
TB_DECLARE_GUEST(DrawStateSetDesignSize, 0x8238E1F8)
// (block; f1 width, f2 height): the screen size, scales and screen matrix.
TB_DECLARE_GUEST(DrawStateSetScreenSize, 0x8238E398)
// (block, byte): pixel projection on or off.
TB_DECLARE_GUEST(DrawStateSetScreenProjection, 0x8238DF08)

// Draw-state setters and text entry points of the 2D text chain (block first).
// (block, font element): the element replaced, the text keeping its pixel size.
TB_DECLARE_GUEST(DrawStateSetFontElement, 0x8238E2D0)
// (block; f1 x, f2 y): pen position and line start.
TB_DECLARE_GUEST(DrawStateSetPosition, 0x8238DF10)
// (block, mode): alignment and line-break flags.
TB_DECLARE_GUEST(DrawStateSetDrawMode, 0x8238E378)
// (block, red, green, blue).
TB_DECLARE_GUEST(DrawStateSetColourRgb, 0x8238DF20)
// (block, alpha).
TB_DECLARE_GUEST(DrawStateSetAlpha, 0x8238DFA8)
// (block; f1 text size): both glyph scales.
TB_DECLARE_GUEST(DrawStateSetSize, 0x8238E0D0)
// (block; f1 spacing): added to the line height.
TB_DECLARE_GUEST(DrawStateSetLineSpacing, 0x8238E080)
// (block, address of 16 floats): the block's matrix.
TB_DECLARE_GUEST(DrawStateSetMatrix, 0x8238E1E8)
// (device, block) opens drawing on the block; (block) closes it.
TB_DECLARE_GUEST(DrawStateBegin, 0x8238E3F8)
TB_DECLARE_GUEST(DrawStateEnd, 0x8238E440)
// (block, text).
TB_DECLARE_GUEST(DrawStateDrawText, 0x8238E6D8)
// (block, text, address of the width float, address of the height float).
TB_DECLARE_GUEST(DrawStateMeasureText, 0x8238E480)
