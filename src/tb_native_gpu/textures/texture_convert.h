#pragma once
// Turns one guest texture (fetch constant plus the texels the game left in
// guest memory) into a host-ready image with its mip levels: untiling, the
// endian modes, block decoding to RGBA8 or block copies for BC formats.
// Pure computation; safe to run on several threads at once.
#include <cstdint>
#include <filesystem>
#include <span>

#include "tb_native_gpu/textures/texture_types.h"

namespace tb::native_gpu {

class ReplacementImages;
struct ReplacementRow;

// Guest bytes from an address to the end of its window. Every texel read is
// checked against it, so a stale or wild address reads nothing instead of
// faulting (the host mapping ends where the guest space does).
struct GuestTexels {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
};
GuestTexels TexelsAt(const uint8_t* base, uint32_t address);

// The guest address the texels of a fetch-constant address are read from:
// physical addresses (below 512 MiB) and those of the physical views go
// through the view at 0xA0000000; virtual addresses between (the graphics
// stand-in's memory) and the high window (where guest memory applies that
// window's one-page shift itself) stay as they are. 0 for address 0.
uint32_t TranslateTextureAddress(uint32_t address);

struct FormatInfo {
  uint32_t block_bytes = 0;  // 0: unsupported
  uint32_t block_width = 1;
};
FormatInfo TextureFormatInfo(uint32_t format);

uint32_t TiledOffset2D(uint32_t x, uint32_t y, uint32_t width, uint32_t texel_bytes);
uint32_t EndianSwap32(uint32_t value, uint32_t endian);

// Decodes one block (already in little-endian order) to RGBA texels in
// row-major order; a 1x1 format fills texel 0 only. False for unsupported.
bool DecodeBlock(uint32_t format, const uint8_t* block, uint8_t out[16][4]);

// False for an unsupported format or a block outside `src`.
bool ConvertLevelRgba(const GuestTexels& src, uint32_t format, uint32_t endian, bool tiled,
                      uint32_t width, uint32_t height, uint32_t pitch_texels, uint32_t swizzle,
                      uint8_t* out, uint32_t out_row_pitch, uint32_t x_blocks, uint32_t y_blocks);

// False when a block lies outside `src`.
bool CopyBcLevel(const GuestTexels& src, uint32_t endian, bool tiled, uint32_t blocks_wide,
                 uint32_t block_rows, uint32_t pitch_blocks, uint32_t block_bytes, uint8_t* out,
                 uint32_t out_row_pitch, uint32_t x_blocks, uint32_t y_blocks);

// `pixels` are width x height RGBA8 texels, rows tightly packed.
void BuildRgbaMips(PreparedTexture& texture, const uint8_t* pixels, uint32_t width,
                   uint32_t height, uint32_t level_count);
// BuildRgbaMips in two steps, for a caller that writes level 0 into the
// record itself: the levels laid out (data zeroed), then levels 1 and up
// filtered from level 0 and the record made ready.
void LayOutRgbaLevels(PreparedTexture& texture, uint32_t width, uint32_t height, uint32_t level_count);
void FilterRgbaMips(PreparedTexture& texture);

uint32_t FullMipCount(uint32_t width, uint32_t height);

// Where dumps and replacement pictures are looked for; empty: the program's.
struct ConversionContext {
  TextureOptions options;
  std::filesystem::path program_folder;
  ReplacementImages* replacements = nullptr;  // none: the process's
  std::span<const ReplacementRow> replacement_rows;  // empty: the built-in table
};

// Fills `out` (initialised not ready by the caller) by replacement, BC copy
// or RGBA decode; `out` stays not ready when nothing could be done.
void PrepareTexture(const uint8_t* base, const GuestTextureFetchConstant& fetch,
                    uint32_t data_address, uint32_t texture_object, const ConversionContext& ctx,
                    PreparedTexture& out);

}  // namespace tb::native_gpu
