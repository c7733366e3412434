#pragma once
// The render device layer and the console's Direct3D device under it: the
// device word, the screen size and the device viewport.
#include "console_d3d/console_d3d.h"
#include "record_reads.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The address of the console Direct3D device; every device call passes it.
inline constexpr uint32_t kRenderDeviceWord = 0x8309342C;

// A game texture record: its Direct3D texture (for kind 4 a table of one
// per frame, with tables of their sizes) and what its header is made from.
// Records lie in the resources that hold them, at any address: read as copies.
struct TextureRecord {
  uint8_t unused0[24];
  be<uint32_t> format;        // +24
  be<uint32_t> kind;          // +28: 0 plain, 2 cube, 3 volume, 4 frames, 5 array, 6 none
  uint8_t unused32[4];
  be<uint16_t> width;         // +36
  be<uint16_t> height;        // +38
  be<uint32_t> word40;        // +40, where the data starts
  be<uint32_t> word44;        // +44
  uint8_t levels;             // +48
  uint8_t unused49[3];
  be<uint32_t> texture;       // +52
  be<uint32_t> count;         // +56, depth, slices or frames
  uint8_t unused60[8];
  be<uint32_t> widths;        // +68, kind 4: a word per frame
  be<uint32_t> heights;       // +72
  be<uint32_t> level_counts;  // +76
};
static_assert(offsetof(TextureRecord, format) == 24 && offsetof(TextureRecord, kind) == 28 &&
              offsetof(TextureRecord, width) == 36 && offsetof(TextureRecord, levels) == 48 &&
              offsetof(TextureRecord, texture) == 52 && offsetof(TextureRecord, count) == 56 &&
              offsetof(TextureRecord, level_counts) == 76);

// The device's viewport rectangle in pixels and its depth range.
struct DeviceViewport {
  be<uint32_t> x, y, width, height;
  be<float> min_z, max_z;
};
static_assert(sizeof(DeviceViewport) == 24 && offsetof(DeviceViewport, min_z) == 16);

// The display description that start-up fills and CreateRenderDevice reads.
struct RenderDeviceParams {
  be<uint32_t> width, height;  // +0
  be<uint32_t> unused8;
  be<uint32_t> swap_effect;  // +12
  be<uint32_t> refresh_rate;
  be<uint32_t> unused20, unused24;
  be<uint32_t> back_buffer_count;  // +28
  uint8_t interval_selector;       // +32
  uint8_t immediate;               // +33
  uint8_t unused34, wide_mode, unused36;
  uint8_t no_auto_buffers;  // +37
  uint8_t pad38[2];
  be<uint32_t> multisample;  // +40
  be<uint32_t> tiled;        // +44
  be<uint32_t> back_buffer_format, front_buffer_format;
};
static_assert(sizeof(RenderDeviceParams) == 56 && offsetof(RenderDeviceParams, tiled) == 44 &&
              offsetof(RenderDeviceParams, no_auto_buffers) == 37);

// The console present parameters handed to device creation (124 bytes).
struct PresentParameters {
  be<uint32_t> width, height, format, count;
  be<uint32_t> multisample, multisample_quality, swap_effect, window;
  be<uint32_t> windowed, auto_depth_stencil, auto_depth_format, flags;
  be<uint32_t> refresh_rate, interval;  // +48, +52
  be<uint32_t> no_auto_back_buffer, no_auto_front_buffer, front_buffer_format;  // +56..+64
  uint8_t rest[56];
};
static_assert(sizeof(PresentParameters) == 124 && offsetof(PresentParameters, front_buffer_format) == 64);

// The device globals block the whole renderer reads.
inline constexpr uint32_t kDeviceGlobals = 0x830933D0;
struct DeviceGlobals {
  be<int32_t> tile_rects[4][4];  // left, top, right, bottom
  be<float> clear_colour_floats[4];
  be<uint32_t> clear_colour_target;
  be<uint32_t> clear_colour;  // a r g b
  be<uint32_t> screen_height;
  be<uint32_t> device;  // kRenderDeviceWord
  be<uint32_t> device_created;
  be<uint32_t> screen_width;
  PresentParameters present;  // +0x68
  uint8_t no_auto_buffers;    // +0xE4: the present swaps the override texture
  uint8_t pad[3];
  be<uint32_t> override_texture;
  be<uint32_t> tile_count;
  be<uint32_t> tiled_colour, tiled_depth;
  be<uint32_t> front_textures[2];
  be<uint32_t> z_pass;  // set from CreateRenderTargets' selector argument
  be<uint32_t> tiled_rendering;
  be<uint32_t> front_index;  // the front texture the next resolve and swap use
};
static_assert(offsetof(DeviceGlobals, device) == kRenderDeviceWord - kDeviceGlobals);
static_assert(offsetof(DeviceGlobals, present) == 0x83093438 - kDeviceGlobals);
static_assert(offsetof(DeviceGlobals, tiled_rendering) == 0x830934D4 - kDeviceGlobals);
static_assert(sizeof(DeviceGlobals) == 0x830934DC - kDeviceGlobals);
inline DeviceGlobals& Globals(uint8_t* base) { return View<DeviceGlobals>(base, kDeviceGlobals); }

// An open immediate vertex batch; the callers own the records.
struct ImmediateDrawState {
  be<uint32_t> write;  // where the caller writes the next vertex; 0 when refused
  be<uint32_t> stride;
  be<int32_t> primitives_left;
  be<int32_t> chunk_primitives;
  be<int32_t> chunk_left;
  be<int32_t> vertices_per_primitive;
  be<int32_t> kind;
  be<int32_t> single_chunk;
};
static_assert(sizeof(ImmediateDrawState) == 32);

inline constexpr uint32_t kImmediateWorldMatrix = 0x830B7B30;
inline constexpr uint32_t kImmediateViewMatrix = 0x830B7B70;
inline constexpr uint32_t kImmediateProjectionMatrix = 0x830B7BB0;
inline constexpr uint32_t kBuiltinVertexShaders = 0x82F048D0;  // 16 bytes each
inline constexpr uint32_t kBuiltinPixelShaders = 0x82F04990;   // 8 bytes each
// The most vertex bytes and primitives one device batch takes.
inline constexpr int32_t kImmediateChunkBytes = 250000;
inline constexpr int32_t kImmediateChunkPrimitives = 0xFFFF;

inline constexpr uint32_t kScreenWidthWord = 0x83093434;
inline constexpr uint32_t kScreenHeightWord = 0x83093428;
inline constexpr uint32_t kDepthFormatD24S8 = 0x2D200196;

}  // namespace tb

// (params): the 56 bytes filled with the defaults.
TB_DECLARE_GUEST_SIGNED(DefaultPresentParameters, 0x8238D268, void(uint32_t))
// (params): the device created and the device globals filled.
TB_DECLARE_GUEST_SIGNED(CreateRenderDevice, 0x8238D300, void(uint32_t))
// (tile rectangles, tile count, colour format, depth format, multisample
// type, front texture selector): the tiled surfaces and front textures.
TB_DECLARE_GUEST_SIGNED(CreateRenderTargets, 0x8238D738, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// (address of the width word, address of the height word) -> the screen's
// size in pixels written to both; no result.
TB_DECLARE_GUEST_SIGNED(GetScreenSize, 0x8238D718, void(uint32_t, uint32_t))

// (red, green, blue, alpha bytes) -> the clear colour.
TB_DECLARE_GUEST_SIGNED(ColourBytesToFloats, 0x8238D668, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (): the frame's viewport set and cleared (plain mode only).
TB_DECLARE_GUEST_SIGNED(ClearViewport, 0x8238D4E8, void())
// (): the frame shown: an override swap, the tiled front texture, or the
// device's present.
TB_DECLARE_GUEST_SIGNED(PresentFrame, 0x8238D5A8, void())
// (): the tiled frame's targets bound and tiling begun.
TB_DECLARE_GUEST_SIGNED(BeginTiledFrame, 0x8238D968, void())
// (destination texture or 0 for the current front texture).
TB_DECLARE_GUEST_SIGNED(EndTiledFrame, 0x8238DA10, void(uint32_t))

// The immediate batch on a state record: (record, primitive kind, primitive
// count) reserves the vertices and puts their write address at +0.
TB_DECLARE_GUEST_SIGNED(ImmediateBatchBegin, 0x8239BF98, void(uint32_t, uint32_t, uint32_t))
// (record): before each primitive; opens the next chunk when one is full.
TB_DECLARE_GUEST_SIGNED(ImmediateBatchAdvance, 0x8239C0D0, void(uint32_t))
// (record): submits the vertices written.
TB_DECLARE_GUEST_SIGNED(ImmediateBatchEnd, 0x8239C170, void())
// (): P x V x W into vertex constants c0..c3.
TB_DECLARE_GUEST(UploadImmediateTransform, 0x8239C180)
// (built-in shader index).
TB_DECLARE_GUEST_SIGNED(UseBuiltinVertexShader, 0x8239C1E8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(UseBuiltinPixelShader, 0x8239C2A0, void(uint32_t))
// (matrix address): copied into its slot, the combined transform uploaded.
TB_DECLARE_GUEST_SIGNED(SetImmediateWorldMatrix, 0x8239C368, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetImmediateViewMatrix, 0x8239C338, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetImmediateProjectionMatrix, 0x8239C308, void(uint32_t))
// (texture record, sampler index).
TB_DECLARE_GUEST_SIGNED(BindTexture, 0x8239A518, void(uint32_t, uint32_t))
// (destination, format word, units per row, rows, row pitch, colour index).
TB_DECLARE_GUEST_SIGNED(FillTexelsSolid, 0x8239A628, void(uint32_t, uint32_t, int32_t, int32_t, uint32_t, uint32_t))
// () -> the texture fill mode word.
TB_DECLARE_GUEST_SIGNED(GetTextureFillMode, 0x8239B0B0, uint32_t())
// (texture record, mode): every level filled with its own colour, by kind.
TB_DECLARE_GUEST_SIGNED(TextureFillLevels, 0x8239BC70, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(FillTextureLevels2D, 0x8239B0E0, void(uint32_t, uint32_t))
// (texture record, mode): the six faces of each level, in face-table order.
TB_DECLARE_GUEST(CubeTextureFill, 0x8239B368)  // also known as FillCubeTextureLevels
// (): returns at once.
TB_DECLARE_GUEST_SIGNED(TextureEmptyRoutine, 0x8239BCAC, void())
TB_DECLARE_GUEST_SIGNED(FillTextureArrayLevels, 0x8239B688, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(FillTextureSliceLevels, 0x8239B970)
// (format word, 16-byte output): the format's block width, height, bytes.
TB_DECLARE_GUEST_SIGNED(FindTextureFormatInfo, 0x8239AEF8, void(uint32_t, uint32_t))
// (width, height, format info, level count) -> bytes of levels 0..n-1.
TB_DECLARE_GUEST_SIGNED(TextureLevelsSize, 0x8239AF58, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (width, height, format info, level) -> bytes of that level.
TB_DECLARE_GUEST_SIGNED(TextureLevelSize, 0x8239B020, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (width, height, format info, level) -> the level's row pitch in bytes.
TB_DECLARE_GUEST_SIGNED(LevelPitch, 0x8239ADC8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as TextureRowPitch
// (unused, texture record) -> 0: the record's headers set up, then filled.
TB_DECLARE_GUEST_SIGNED(TextureOperation, 0x8239A310, uint32_t(uint32_t, uint32_t))
// (texture record, address of a u16): its width (+36) or height (+38).
TB_DECLARE_GUEST_SIGNED(TextureRecordWidth, 0x8239B0D0, void(uint32_t, uint32_t))  // also known as GetTextureWidth
TB_DECLARE_GUEST_SIGNED(TextureRecordHeight, 0x8239B0C0, void(uint32_t, uint32_t))  // also known as GetTextureHeight
