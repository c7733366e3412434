#pragma once
// The engine layer's text printing state and 2D drawing space, set up once
// at start-up: the print state and its character buffer, the font texture
// and its shaders, and the identity, scaling and pixel-space projection
// matrices of 2D drawing.
#include "console_d3d/console_d3d.h"
#include "core_matrix4/matrix4.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// 64 bytes. Only the buffer words are read by the set-up; the rest is the
// printing code's.
struct TextPrintState {
  be<uint32_t> write;        // next character
  be<uint32_t> buffer;       // start of the character buffer
  be<uint32_t> buffer_size;  // bytes
  be<float> floats_12[2];
  be<float> text_scale;
  be<float> floats_24[2];
  uint8_t bytes_32[3];
  uint8_t byte_35;
  be<uint16_t> word_36;
  be<uint16_t> word_38;
  be<float> float_40;
  uint8_t colour[4];
  be<float> floats_48[2];
  uint8_t bytes_56[4];
  be<uint32_t> word_60;
};
static_assert(sizeof(TextPrintState) == 64);
static_assert(offsetof(TextPrintState, bytes_32) == 32 && offsetof(TextPrintState, word_36) == 36);
static_assert(offsetof(TextPrintState, colour) == 44 && offsetof(TextPrintState, word_60) == 60);

// The font's device objects, as the device calls returned them.
struct FontResources {
  be<uint32_t> texture_height;
  be<uint32_t> pixel_shader;
  be<uint32_t> vertex_declaration;
  be<uint32_t> texture_width;
  be<uint32_t> texture;
  be<uint32_t> vertex_shader;
};
static_assert(sizeof(FontResources) == 24);

// A texture level's lock: the row pitch and the address of the bits.
struct LockedRect {
  be<int32_t> pitch;
  be<uint32_t> bits;
};
struct GuestRect {
  be<int32_t> left, top, right, bottom;
};
static_assert(sizeof(LockedRect) == 8 && sizeof(GuestRect) == 16);

// The fixed blocks of the 2D set-up.
inline constexpr uint32_t k2DIdentityMatrix = 0x8308EC90;
inline constexpr uint32_t kTextPrintState = 0x8308ECD0;
inline constexpr uint32_t k2DScalingMatrix = 0x8308ED10;
inline constexpr uint32_t k2DProjectionMatrix = 0x8308ED50;
inline constexpr uint32_t kTextPrintBuffer = 0x8308ED90;
inline constexpr uint32_t kTextPrintBufferSize = 0x1080;
inline constexpr uint32_t kFontResources = 0x83092F90;

// What the image holds for it: the 2D space's size and scaling, the font
// bitmap (64 x 1024 texels, two bytes each) and the font's shaders.
inline constexpr uint32_t kImage2DScaleX = 0x8201B800;
inline constexpr uint32_t kFontBitmap = 0x82EEC2D8;
inline constexpr uint32_t kFontBitmapWidth = 64;
inline constexpr uint32_t kFontBitmapHeight = 1024;
inline constexpr uint32_t kFontBitmapPitch = 128;
inline constexpr uint32_t kFontVertexShaderCode = 0x82062C38;
inline constexpr uint32_t kFontVertexElements = 0x82062DBC;
inline constexpr uint32_t kFontPixelShaderCode = 0x82062D28;
inline constexpr uint32_t kFontTextureFormat = 0x0800014A;

}  // namespace tb

// () -> the whole 2D set-up.
TB_DECLARE_GUEST_SIGNED(Init2DProjection, 0x8238AC10, void())
// (state): the print state from +12 on; +0..+11, +35 and +38 untouched.
TB_DECLARE_GUEST_SIGNED(TextPrintStateInit, 0x8238AB88, void(uint32_t))
// (bitmap, width, height; low 16 bits): the font texture and shaders into
// the font resources block.
TB_DECLARE_GUEST_SIGNED(CreateFontResources, 0x8238ACF0, void(uint32_t, uint16_t, uint16_t))

