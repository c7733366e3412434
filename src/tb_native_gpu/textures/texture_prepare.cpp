// The three ways a guest texture becomes a host image, tried in order:
// replacement picture, BC block copy with the game's mips, RGBA decode with
// host-built mips.
#include <algorithm>
#include <bit>
#include <cstring>

#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "tb_native_gpu/textures/texture_convert.h"
#include "tb_native_gpu/textures/texture_dump.h"
#include "tb_native_gpu/textures/texture_replacement.h"

namespace tb::native_gpu {
namespace {

// Rounds up to a multiple of 32, the side of a tile in elements: 33 becomes 64, 32 stays 32.
uint32_t align32(uint32_t v) { return (v + 31) & ~31u; }
// The exponent of the next power of two: 64 gives 6, 65 gives 7 and 1 gives 0. Zero would wrap to
// 32, but the fetch constant's sides are at least 1.
uint32_t ceil_log2(uint32_t v) { return uint32_t(std::bit_width(v - 1)); }

// The data sized for its levels without a fill: every level's rows are
// written whole, by the decode, the block copy or the mip filter. Only each
// row's tail within its pitch, which none of them writes, is cleared, so a
// texture uploads the same bytes each time.
void size_level_data(PreparedTexture& texture, uint64_t total) {
  // Emptied first so that a resize has no old bytes to carry into a larger buffer.
  texture.data.clear();
  texture.data.resize(total);
  for (const PreparedLevel& level : texture.levels) {
    // Bytes of whole blocks in one row. A BC1 level 20 texels wide has 5 blocks of 8 bytes, so 40
    // are written and the other 216 of a 256-byte pitch are cleared.
    const uint64_t written =
        uint64_t((level.width + texture.block_width - 1) / texture.block_width) * texture.block_bytes;
    if (written >= level.row_pitch) continue;
    uint8_t* row = texture.data.data() + level.offset;
    for (uint32_t r = 0; r < level.rows; ++r, row += level.row_pitch)
      std::memset(row + written, 0, level.row_pitch - written);
  }
}

std::filesystem::path program_folder(const ConversionContext& ctx) {
  return ctx.program_folder.empty() ? rex::filesystem::GetExecutableFolder() : ctx.program_folder;
}

// Lays out all levels first, so the data is sized once, then copies each level's blocks from guest
// memory without decoding them. `ready` is set only after the last level, so a level that fails
// leaves the texture unmarked.
void prepare_bc(const uint8_t* base, const GuestTextureFetchConstant& fetch, uint32_t data_address,
                uint32_t texture_object, const ConversionContext& ctx, PreparedTexture& out) {
  const uint32_t format = fetch.format();
  const uint32_t width = fetch.width();
  const uint32_t height = fetch.height();
  const bool tiled = fetch.tiled();
  const uint32_t endian = fetch.endian();
  const uint32_t block_bytes = format == 18 ? 8 : 16;
  const uint32_t lb = format == 18 ? 3 : 4;
  const uint32_t p2w = std::bit_ceil(width);
  const uint32_t p2h = std::bit_ceil(height);
  const uint32_t lw = ceil_log2(width);
  const uint32_t lh = ceil_log2(height);
  const uint32_t s = std::min(lw, lh);
  const uint32_t pb = fetch.pitch_blocks_bc();
  const bool packed = fetch.packed_mips();
  // First level of the packed tail, where the shorter side, rounded up to a power of two, is down
  // to 16 texels. A 256x128 texture has s = 7 and fp = 3, and its level 3 is 32x16. Without
  // packing, 32 lies above any level number, so every mip has its own place.
  const uint32_t fp = packed ? (s > 4 ? s - 4 : 0) : 32;

  uint32_t level_count = 1;
  uint32_t mip_address = 0;
  const uint32_t m = fetch.mip_max_level();
  if (tiled && fetch.mip_address() != 0 && m != 0) {
    // The game may name more levels than the size allows: 256x256 with a maximum level of 9 gets 9
    // levels, not 10.
    level_count = std::min(FullMipCount(width, height), m + 1);
    if (level_count > 1) {
      mip_address = TranslateTextureAddress(fetch.mip_address());
      // Without a usable mip address the texture still goes out, with level 0 alone.
      if (mip_address == 0) level_count = 1;
    }
  }

  out.format = format == 18 ? TextureFormat::kBc1Unorm
               : format == 19 ? TextureFormat::kBc2Unorm
                              : TextureFormat::kBc3Unorm;
  out.block_bytes = block_bytes;
  out.block_width = 4;
  out.width = width;
  out.height = height;
  out.levels.clear();
  uint64_t total = 0;
  for (uint32_t i = 0; i < level_count; ++i) {
    PreparedLevel level;
    level.width = std::max(width >> i, 1u);
    level.height = std::max(height >> i, 1u);
    level.rows = (level.height + 3) / 4;
    // Bytes of a block row, rounded up to 256: 100 texels of BC3 are 25 blocks or 400 bytes, so
    // the pitch is 512.
    level.row_pitch = ((((level.width + 3) / 4) << lb) + 255) & ~255u;
    level.offset = total;
    total += uint64_t(level.rows) * level.row_pitch;
    out.levels.push_back(level);
  }
  size_level_data(out, total);

  const bool dump = ctx.options.dump_textures;
  std::vector<uint8_t> dump_pixels;
  uint32_t next_address = mip_address;
  for (uint32_t i = 0; i < level_count; ++i) {
    const PreparedLevel& level = out.levels[i];
    const uint32_t blocks_wide = std::max((level.width + 3) / 4, 1u);
    uint32_t address = 0;
    uint32_t pitch = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    if (i == 0) {
      address = data_address;
      // The fetch constant's pitch counts when it is wider than the picture; in both, the unit is
      // blocks.
      pitch = std::max(blocks_wide, pb);
      // With a short side of 16 texels or less, level 0 itself lies in the packed tail, 4 blocks
      // in: along x for 16x64, along y for 64x16.
      if (packed && s < 5) (lh >= lw ? x : y) = 4;
    } else if (i < fp) {
      address = next_address;
      // Stored mips are sized from the sides rounded up to powers of two, not from the level's
      // real size.
      const uint32_t hb = std::max(((p2h >> i) + 3) >> 2, 1u);
      const uint32_t wb = std::max(((p2w >> i) + 3) >> 2, 1u);
      pitch = wb;
      // Each separate level takes up whole 32x32-block tiles and whole 4096-byte pages. Level 2 of
      // a 256x256 BC1 texture has 16x16 blocks but still moves the address on by 32 * 32 * 8 =
      // 8192 bytes.
      next_address = address + ((((align32(hb) * align32(wb)) << lb) + 4095) & ~4095u);
    } else {
      // All packed levels share one surface, so the address no longer moves; only x and y tell
      // them apart.
      address = next_address;
      pitch = std::max(((p2w >> std::max(fp, 1u)) + 3) >> 2, 1u);
      const uint32_t t = i - fp;
      // Zero or negative: takes the longer side's exponent down to its value at the first packed
      // level. For 256x128 it is 4 - 7 = -3.
      const int adj = int(std::min(s, 4u)) - int(s);
      if (t < 3) {
        (lw <= lh ? x : y) = 16u >> t;
      } else if (lh < lw) {
        // From the fourth packed level on, the offset runs along the longer side. For 256x128, t =
        // 3 gives (1 << 5) >> 1 = 16 texels, and t = 4 gives 8.
        x = (1u << (int(lw) + adj)) >> (t - 2);
      } else {
        y = (1u << (int(lh) + adj)) >> (t - 2);
      }
      // The offsets above are in texels, while the copy counts in blocks: 16 becomes 4.
      x /= 4;
      y /= 4;
    }
    GuestTexels src = TexelsAt(base, address);
    if (!CopyBcLevel(src, endian, tiled, blocks_wide, level.rows, pitch, block_bytes,
                     out.data.data() + level.offset, level.row_pitch, x, y)) {
      rex::GetLogger("krnl")->warn(
          "TBNATIVE texture {:08X}: level {} at {:08X} lies outside guest memory, not used",
          texture_object, i, address);
      // One unreadable level gives up the whole texture, as returning here skips `ready`.
      return;
    }
    if (dump) {
      dump_pixels.assign(size_t(level.width) * level.height * 4, 0);
      // The decoder takes its pitch in texels, hence the times 4, but x and y stay in blocks.
      if (ConvertLevelRgba(src, format, endian, tiled, level.width, level.height, pitch * 4,
                           kIdentitySwizzle, dump_pixels.data(), level.width * 4, x, y)) {
        // The level number goes into the top hex digit of the name, so the levels of one texture
        // do not overwrite each other's files.
        DumpTextureBmp(program_folder(ctx), (i << 28) + texture_object, format, level.width,
                       level.height, dump_pixels.data(), level.width * 4);
      }
    }
  }
  out.ready = true;
  if (ctx.options.log_creation) {
    // Formats 18, 19 and 20 print as BC1, BC2 and BC3.
    rex::GetLogger("krnl")->info("TBNATIVE texture {:08X}: BC{} {}x{} {} levels (mips at {:08X})",
                                 texture_object, format - 17, width, height, level_count,
                                 fetch.mip_address());
  }
}

// Reads only level 0 from guest memory; the game's own mips serve for the level count alone.
// FilterRgbaMips must come last, since it needs the decoded top level and marks the texture ready.
void prepare_rgba(const uint8_t* base, const GuestTextureFetchConstant& fetch,
                  uint32_t data_address, uint32_t texture_object, const ConversionContext& ctx,
                  PreparedTexture& out) {
  const uint32_t format = fetch.format();
  const uint32_t width = fetch.width();
  const uint32_t height = fetch.height();
  const uint32_t m = fetch.mip_max_level();
  // With `all_mips` the chain goes down to 1x1 whatever the game asks for. Otherwise 64x32 with a
  // maximum level of 3 gets 4 of its 7 possible levels.
  uint32_t level_count = ctx.options.all_mips ? std::min(FullMipCount(width, height), 16u)
                         : m == 0             ? 1
                                              : std::min(FullMipCount(width, height), m + 1);
  const uint32_t lw = ceil_log2(width);
  const uint32_t lh = ceil_log2(height);
  uint32_t x = 0;
  uint32_t y = 0;
  // The same packed-tail offset as for level 0 in prepare_bc, counted in elements: 16 texels, or 4
  // blocks for the BC formats.
  if (fetch.packed_mips() && std::min(lw, lh) < 5) {
    (lh < lw ? y : x) = (format >= 18 && format <= 20) ? 4 : 16;
  }
  // Level 0 is decoded straight into its place in the record, the levels
  // after it filtered there: no image is made twice.
  LayOutRgbaLevels(out, width, height, level_count);
  const PreparedLevel& top = out.levels[0];
  uint8_t* pixels = out.data.data() + top.offset;
  const uint32_t pitch = std::max(width, fetch.pitch_texels());
  if (!ConvertLevelRgba(TexelsAt(base, data_address), format, fetch.endian(), fetch.tiled(),
                        width, height, pitch, fetch.swizzle(), pixels, top.row_pitch, x, y)) {
    // Drops the half-filled levels and data along with the record, so the caller gets an empty
    // texture that is not ready.
    out = PreparedTexture{};
    // A format without a block size fails for another reason than its address, so the message
    // about memory is kept for the others.
    if (TextureFormatInfo(format).block_bytes != 0) {
      rex::GetLogger("krnl")->warn(
          "TBNATIVE texture {:08X}: its texels at {:08X} lie outside guest memory, not used",
          texture_object, data_address);
    }
    return;
  }
  if (ctx.options.log_creation) {
    rex::GetLogger("krnl")->info(
        "TBNATIVE texture {:08X}: d0 {:08X} d3 {:08X} fmt {} {}x{} pitch {} tiled {} endian {} "
        "swizzle {:03X} d4 {:08X} d5 {:08X} levels {}",
        texture_object, fetch.words[0], fetch.words[3], format, width, height,
        fetch.pitch_texels(), fetch.tiled() ? 1 : 0, fetch.endian(), fetch.swizzle(),
        fetch.words[4], fetch.words[5], level_count);
  }
  if (ctx.options.dump_textures) {
    DumpTextureBmp(program_folder(ctx), texture_object, format, width, height, pixels, top.row_pitch);
  }
  FilterRgbaMips(out);
}

bool is_power_of_two(uint32_t v) { return std::has_single_bit(v); }

}  // namespace

GuestTextureFetchConstant ReadFetchConstant(const uint8_t* base, uint32_t texture_object) {
  GuestTextureFetchConstant fetch;
  for (uint32_t i = 0; i < 6; ++i) {
    fetch.words[i] = rex::Load32(base, texture_object + kFetchConstantOffset + 4 * i);
  }
  return fetch;
}

// Levels from the longer side down to 1: 256x64 gives 9. A zero side counts as 1.
uint32_t FullMipCount(uint32_t width, uint32_t height) {
  return uint32_t(std::bit_width(std::max({width, height, 1u})));
}

// Describes the levels and sizes the data but leaves the pixels unwritten: the caller fills level
// 0 and then calls FilterRgbaMips. At least one level is made, so `levels[0]` exists afterwards.
void LayOutRgbaLevels(PreparedTexture& texture, uint32_t width, uint32_t height, uint32_t level_count) {
  level_count = std::max(level_count, 1u);
  texture.format = TextureFormat::kRgba8Unorm;
  texture.block_bytes = 4;
  texture.block_width = 1;
  texture.width = width;
  texture.height = height;
  texture.levels.clear();
  uint64_t total = 0;
  uint32_t w = width;
  uint32_t h = height;
  for (uint32_t i = 0; i < level_count; ++i) {
    // A block is one texel here, so rows equal the height. A width of 100 needs 400 bytes and gets
    // a pitch of 512.
    PreparedLevel level{w, h, h, (w * 4 + 255) & ~255u, total};
    total += uint64_t(level.rows) * level.row_pitch;
    texture.levels.push_back(level);
    w = w < 2 ? 1 : w / 2;
    h = h < 2 ? 1 : h / 2;
  }
  size_level_data(texture, total);
}

void FilterRgbaMips(PreparedTexture& texture) {
  // Each level is filtered from the one before, both in place in the data.
  for (size_t i = 1; i < texture.levels.size(); ++i) {
    const PreparedLevel& src = texture.levels[i - 1];
    const PreparedLevel& level = texture.levels[i];
    const uint8_t* previous = texture.data.data() + src.offset;
    uint8_t* current = texture.data.data() + level.offset;
    for (uint32_t y = 0; y < level.height; ++y) {
      // The clamp repeats the last row when the source is only one texel high, so an 8x1 level
      // averages its single row with itself. Columns are treated the same way below.
      const uint8_t* row0 = previous + size_t(std::min(2 * y, src.height - 1)) * src.row_pitch;
      const uint8_t* row1 = previous + size_t(std::min(2 * y + 1, src.height - 1)) * src.row_pitch;
      uint8_t* o = current + size_t(y) * level.row_pitch;
      for (uint32_t x = 0; x < level.width; ++x, o += 4) {
        const uint32_t x0 = std::min(2 * x, src.width - 1) * 4;
        const uint32_t x1 = std::min(2 * x + 1, src.width - 1) * 4;
        // The 2 rounds to nearest: 0, 0, 1, 1 gives 1 instead of 0. Four times 255 still gives
        // 255, so nothing overflows.
        for (int k = 0; k < 4; ++k) o[k] = uint8_t((row0[x0 + k] + row0[x1 + k] + row1[x0 + k] + row1[x1 + k] + 2) >> 2);
      }
    }
  }
  texture.ready = true;
}

// Takes tightly packed pixels, width * 4 bytes a row, and copies them row by row because the rows
// in the record are padded to 256 bytes.
void BuildRgbaMips(PreparedTexture& texture, const uint8_t* pixels, uint32_t width,
                   uint32_t height, uint32_t level_count) {
  LayOutRgbaLevels(texture, width, height, level_count);
  const PreparedLevel& top = texture.levels[0];
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(texture.data.data() + top.offset + uint64_t(y) * top.row_pitch, pixels + size_t(y) * width * 4,
                size_t(width) * 4);
  }
  FilterRgbaMips(texture);
}

void PrepareTexture(const uint8_t* base, const GuestTextureFetchConstant& fetch,
                    uint32_t data_address, uint32_t texture_object, const ConversionContext& ctx,
                    PreparedTexture& out) {
  if (PrepareReplacement(base, fetch, data_address, ctx, out)) return;
  const uint32_t format = fetch.format();
  const uint32_t width = fetch.width();
  const uint32_t height = fetch.height();
  // Blocks are copied as they are, so a texture whose channels need reordering must be decoded.
  // Level 0 must also consist of whole blocks, and a linear texture needs power-of-two sides:
  // 20x20 passes when tiled but is decoded when linear.
  const bool bc = (format >= 18 && format <= 20) && fetch.swizzle() == kIdentitySwizzle &&
                  ctx.options.bc_textures && width % 4 == 0 && height % 4 == 0 &&
                  (fetch.tiled() || (is_power_of_two(width) && is_power_of_two(height)));
  if (bc) {
    prepare_bc(base, fetch, data_address, texture_object, ctx, out);
  } else {
    prepare_rgba(base, fetch, data_address, texture_object, ctx, out);
  }
}

}  // namespace tb::native_gpu
