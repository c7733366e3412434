// Texture set-up from a game texture record (its headers by kind), and the
// debug fill that gives every level of a texture its own solid colour: the
// level pitch and sizes, the format information and the level walks.
#include <algorithm>

#include "core_matrix4/startup_2d.h"
#include "core_vector/scalar.h"
#include "render_device/render_device.h"
#include "rex/guest_support.h"

namespace {

using namespace tb;

// Zero means no fill, 1 the top level only and 2 every level the header names.
constexpr uint32_t kTextureFillMode = 0x830B7988;
constexpr uint32_t kTextureFormatInfo = 0x82F04678;  // 36 entries of 16 bytes
constexpr uint32_t kFormatInfoEntries = 36;
// Has to match the number of entries in the colour table that FillTexelsSolid reads.
constexpr uint32_t kFillColourCount = 9;
constexpr uint32_t kCubeFaceOrder = 0x82F048B8;  // six face identifiers
constexpr uint32_t kCubeFaces = 6;


struct FormatInfo {
  be<uint32_t> format, block_width, block_height, block_bytes;
};
static_assert(sizeof(FormatInfo) == 16);

// Formats whose row pitch is also rounded up to 256 bytes.
constexpr uint32_t kPitch256Formats[] = {0x28000002, 0x18280043, 0x1828004F, 0x18280086,
                                         0x1A20007D, 0x1A200086, 0x28280043, 0x28280044,
                                         0x28280045, 0x2828004F, 0x28280086, 0x2A200086};

// As on the console, a zero divisor traps and gives 0 instead of faulting the host.
uint32_t divide(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b) {
  if (b == 0) {
    rex::ppc_trap(ctx, base, 0);
    return 0;
  }
  return a / b;
}

// Level 0 keeps the exact size, while the lower levels halve the next power of two: 100 gives 100,
// then 128 >> 1 = 64, then 32. The result is at least 1, and levels from 32 up avoid a shift that
// C++ leaves undefined.
uint32_t level_extent(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t level) {
  if (level == 0) return std::max(1u, size);
  const uint32_t p = slots::NextPowerOfTwo.Call(ctx, base, size);
  return std::max(1u, level >= 32 ? 0u : p >> level);
}

// The width goes up to whole blocks, the blocks up to a multiple of 32, and that is turned into
// bytes. A width of 100 with 4-wide blocks of 8 bytes is 25 blocks, then 32, so 256 bytes.
uint32_t level_pitch(PPCContext& ctx, uint8_t* base, uint32_t width, uint32_t info, uint32_t level) {
  const auto& f = View<FormatInfo>(base, info);
  const uint32_t w = level_extent(ctx, base, width, level);
  const uint32_t bw = f.block_width;
  // A zero block width skips the rounding, which would divide by it on the host, and is left to
  // divide, which traps.
  const uint32_t blocks = divide(ctx, base, bw ? (w + bw - 1) / bw * bw : w, bw);
  uint32_t pitch = ((blocks + 31) & ~31u) * f.block_bytes;
  // Matters for narrow levels: 32 blocks of 2 bytes are 64 bytes, which become 256 for a listed
  // format.
  if (std::find(std::begin(kPitch256Formats), std::end(kPitch256Formats), uint32_t(f.format)) !=
      std::end(kPitch256Formats))
    pitch = (pitch + 255) & ~255u;
  return pitch;
}

// The rows a level really has, without the rounding to 32 that level_size adds. The fills write
// this many.
uint32_t block_rows(PPCContext& ctx, uint8_t* base, uint32_t height, uint32_t info, uint32_t level) {
  const uint32_t bh = View<FormatInfo>(base, info).block_height;
  const uint32_t h = level_extent(ctx, base, height, level);
  return divide(ctx, base, bh ? h + bh - 1 : h, bh);
}

// Rows are rounded up to 32 and the bytes to 4096. A 16 by 16 level of single texels of 2 bytes,
// in a format not listed above, has a pitch of 64; 32 rows make 2048 bytes, which become 4096.
uint32_t level_size(PPCContext& ctx, uint8_t* base, uint32_t w, uint32_t h, uint32_t info,
                    uint32_t level) {
  const uint32_t rows = (block_rows(ctx, base, h, info, level) + 31) & ~31u;
  return (rows * level_pitch(ctx, base, w, info, level) + 4095) & ~4095u;
}

// The sum over levels 0 to n - 1 is also the offset of level n, which is how the fills use it.
// With n = 0 it is 0.
uint32_t levels_size(PPCContext& ctx, uint8_t* base, uint32_t w, uint32_t h, uint32_t info,
                     uint32_t n) {
  uint32_t total = 0;
  for (uint32_t l = 0; l < n; ++l) total += level_size(ctx, base, w, h, info, l);
  return total;
}

// Four bits of the header word hold the last level's index, so the count runs from 1 to 16.
uint32_t header_levels(const uint8_t* base, uint32_t header) {
  return ((Load32(base, header + 44) >> 6) & 0xF) + 1;
}

// Any other mode gives 0, so the 2D and cube fills then write nothing.
uint32_t fill_level_count(const uint8_t* base, uint32_t mode, uint32_t header) {
  return mode == 1 ? 1 : mode == 2 ? header_levels(base, header) : 0;
}

// Steps through 0 to 8 and back to 0, so level 9 has the colour of level 0 again.
void next_colour(uint32_t& colour) { colour = colour + 1 == kFillColourCount ? 0 : colour + 1; }

// One level of one header: locked, filled at `start`, unlocked. The stand-in
// keeps its textures linear with no packed mip tail, so no level is
// untiled first and none lies in a tail.
void fill_level(PPCContext& ctx, uint8_t* base, uint32_t header, uint32_t format, uint32_t width,
                uint32_t height, uint32_t info, uint32_t level, uint32_t start, uint32_t colour) {
  GuestFrame frame(ctx, 16);
  // The rectangle this lock returns is not read; the destination is the caller's `start`.
  CallGuest(ctx, base, slots::D3DTexture_LockRect, {header, level, frame.locals(), 0, 0});
  const uint32_t pitch = level_pitch(ctx, base, width, info, level);
  // Counted from the pitch and not the width, so the padding at the end of each row is filled as
  // well: 32 blocks where a width of 100 needs 25.
  const uint32_t units = divide(ctx, base, pitch, View<FormatInfo>(base, info).block_bytes);
  const uint32_t rows = block_rows(ctx, base, height, info, level);
  slots::FillTexelsSolid.Call(ctx, base, start, format, static_cast<int32_t>(units), static_cast<int32_t>(rows), pitch,
                              colour);
  CallGuest(ctx, base, slots::D3DTexture_UnlockRect, {header, level});
}

// The format information of `format` into a zeroed local record.
uint32_t format_info(PPCContext& ctx, uint8_t* base, GuestFrame& frame, uint32_t format) {
  // The record lies in the caller's frame, so the address returned is good only as long as that
  // frame is.
  const uint32_t info = frame.locals();
  // The search writes nothing for an unknown format. The zeroes then make the later divisions trap
  // and give 0 units, and FillTexelsSolid writes nothing.
  rex::FillBytes(base, info, 0, sizeof(FormatInfo));
  slots::FindTextureFormatInfo.Call(ctx, base, format, info);
  return info;
}

void fill_2d(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t header, uint32_t width,
             uint32_t height, uint32_t mode) {
  GuestFrame frame(ctx, 16);
  const auto r = ReadRecord<TextureRecord>(base, record);
  const uint32_t format = r.format;
  const uint32_t info = format_info(ctx, base, frame, format);
  const uint32_t n = fill_level_count(base, mode, header);
  uint32_t colour = 0;
  for (uint32_t l = 0; l < n; ++l) {
    // Levels lie one after another from word40, each starting where the sizes of those before it
    // end.
    const uint32_t start = r.word40 + levels_size(ctx, base, width, height, info, l);
    fill_level(ctx, base, header, format, width, height, info, l, start, colour);
    next_colour(colour);
  }
}


}  // namespace

TB_GUEST_SIGNED_FUNCTION(GetTextureFillMode) { return Load32(base, kTextureFillMode); }

TB_GUEST_SIGNED_FUNCTION(FindTextureFormatInfo, uint32_t format, uint32_t out) {
  for (uint32_t i = 0; i < kFormatInfoEntries; ++i) {
    const uint32_t entry = kTextureFormatInfo + 16 * i;
    // The first matching entry wins. With no match `out` is left as it was, so callers clear it
    // first.
    if (Load32(base, entry) != format) continue;
    for (uint32_t w = 0; w < 16; w += 4) Store32(base, out + w, Load32(base, entry + w));
    return;
  }
}

// The unnamed second argument is the height, which a pitch does not depend on. It stays so that
// the others keep their positions.
TB_GUEST_SIGNED_FUNCTION(LevelPitch, uint32_t arg1, uint32_t, uint32_t arg3, uint32_t arg4) {
  return level_pitch(ctx, base, arg1, arg3, arg4);
}

TB_GUEST_SIGNED_FUNCTION(TextureLevelSize, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  return level_size(ctx, base, arg1, arg2, arg3, arg4);
}

TB_GUEST_SIGNED_FUNCTION(TextureLevelsSize, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  return levels_size(ctx, base, arg1, arg2, arg3, arg4);
}

TB_GUEST_SIGNED_FUNCTION(TextureFillLevels, uint32_t record, uint32_t mode) {
  // Volume textures (kind 3) and records with no texture (kind 6) are not filled.
  switch (ReadRecord<TextureRecord>(base, record).kind) {
    case 0: slots::FillTextureLevels2D.Call(ctx, base, record, mode); break;
    // This routine and the slice fill are declared without a signature and take the record and
    // mode from r3 and r4, hence the different call.
    case 2: CallGuest(ctx, base, slots::CubeTextureFill, {record, mode}); break;
    case 4: slots::FillTextureArrayLevels.Call(ctx, base, record, mode); break;
    case 5: CallGuest(ctx, base, slots::FillTextureSliceLevels, {record, mode}); break;
    default: break;
  }
}

TB_GUEST_SIGNED_FUNCTION(FillTextureLevels2D, uint32_t record, uint32_t arg2) {
  const auto r = ReadRecord<TextureRecord>(base, record);
  fill_2d(ctx, base, record, r.texture, r.width, r.height, arg2);
}

TB_GUEST_SIGNED_FUNCTION(FillTextureArrayLevels, uint32_t record, uint32_t mode) {
  const auto r = ReadRecord<TextureRecord>(base, record);
  // The count is taken as signed, so a negative one fills nothing.
  const int32_t count = static_cast<int32_t>(r.count.get());
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t at = 4 * static_cast<uint32_t>(i);
    // For this kind `texture`, `widths` and `heights` are addresses of tables with a word per
    // frame, read in step. The colour starts again at 0 in each frame.
    fill_2d(ctx, base, record, Load32(base, r.texture + at), Load32(base, r.widths + at),
            Load32(base, r.heights + at), mode);
  }
}

TB_GUEST_FUNCTION(FillTextureSliceLevels) {
  const uint32_t record = ctx.r3.u32, mode = ctx.r4.u32;
  const auto r = ReadRecord<TextureRecord>(base, record);
  const uint32_t header = r.texture;
  const uint32_t width = r.width, height = r.height;
  const uint32_t format = r.format;
  const uint32_t slices = r.count;
  GuestFrame frame(ctx, 16);
  const uint32_t info = format_info(ctx, base, frame, format);
  // Unlike the other fills, a mode other than 1 or 2 here takes the level count from the device
  // instead of filling nothing.
  const uint32_t n = mode == 1   ? 1
                     : mode == 2 ? header_levels(base, header)
                                 : CallGuest(ctx, base, slots::D3DBaseTexture_GetLevelCount, {header});
  // The data address comes from the texture header, not from the record, with its low 12 bits
  // cleared. The header must therefore be set up before the fill.
  const uint32_t data = Load32(base, header + 32) & ~0xFFFu;
  uint32_t colour = 0;
  for (uint32_t l = 0; l < n; ++l) {
    // All slices of a level lie together before the next level. With 3 slices and level sizes of
    // 8192 and 4096, slice 2 of level 1 is at 3 * 8192 + 2 * 4096 = 32768.
    const uint32_t level_start = data + slices * levels_size(ctx, base, width, height, info, l);
    const uint32_t slice_bytes = level_size(ctx, base, width, height, info, l);
    for (uint32_t s = 0; s < slices; ++s)
      fill_level(ctx, base, header, format, width, height, info, l, level_start + s * slice_bytes,
                 colour);
    // The colour moves on after the last slice, so all slices of a level share one.
    next_colour(colour);
  }
}

// Every face of every level filled with the level's colour, faces in the
// order of the face table. The stand-in's cube faces are linear with no
// packed tail and sit where its lock puts them, so the locked rectangle's
// address is the destination.
TB_GUEST_FUNCTION(CubeTextureFill) {
  const uint32_t record = ctx.r3.u32, mode = ctx.r4.u32;
  const auto r = ReadRecord<TextureRecord>(base, record);
  const uint32_t header = r.texture;
  const uint32_t n = fill_level_count(base, mode, header);
  if (n == 0) return;
  // Cube faces are square, so the width also serves as the height below.
  const uint32_t edge = r.width;
  const uint32_t format = r.format;
  // Two records of 16 bytes share these locals: the format information, then the locked rectangle.
  GuestFrame frame(ctx, 32);
  const uint32_t info = format_info(ctx, base, frame, format);
  const uint32_t locked = info + 16;
  const uint32_t block_bytes = View<FormatInfo>(base, info).block_bytes;
  uint32_t colour = 0;
  for (uint32_t l = 0; l < n; ++l) {
    const uint32_t pitch = level_pitch(ctx, base, edge, info, l);
    const uint32_t units = divide(ctx, base, pitch, block_bytes);
    const uint32_t rows = block_rows(ctx, base, edge, info, l);
    for (uint32_t f = 0; f < kCubeFaces; ++f) {
      const uint32_t face = Load32(base, kCubeFaceOrder + 4 * f);
      auto& rect = View<LockedRect>(base, locked);
      // Cleared before each lock, so that a lock that writes no address leaves 0 and the fill is
      // skipped, instead of reusing the previous face's address.
      rect.bits = 0;
      CallGuest(ctx, base, slots::D3DCubeTexture_LockRect, {header, face, l, locked, 0, 0});
      const uint32_t destination = rect.bits;
      if (destination != 0)
        slots::FillTexelsSolid.Call(ctx, base, destination, format, static_cast<int32_t>(units),
                                    static_cast<int32_t>(rows), pitch, colour);
      CallGuest(ctx, base, slots::D3DTexture_UnlockRect, {header, face});
    }
    // The colour moves on only after the sixth face, so the faces of a level match.
    next_colour(colour);
  }
}

// Has no body; the resource tables point at it.
TB_GUEST_SIGNED_FUNCTION(TextureEmptyRoutine) {}

TB_GUEST_SIGNED_FUNCTION(TextureOperation, uint32_t, uint32_t t) {
  // Room for 13 argument positions, which the array header call needs, and for the two result
  // words.
  GuestFrame frame(ctx, 16, 13);
  const uint32_t result = frame.locals(), second = result + 4;
  // Cleared so that neither word holds stale stack contents when the frames below add them up.
  Store32(base, result, 0);
  Store32(base, second, 0);
  const auto r = ReadRecord<TextureRecord>(base, t);
  const uint32_t w = r.width, h = r.height;
  const uint32_t levels = r.levels, format = r.format;
  const uint32_t word40 = r.word40, word44 = r.word44;
  const uint32_t texture = r.texture;
  switch (r.kind) {
    case 0:
      // The first eight arguments go in registers, so those on the stack start at position 9. They
      // are set before the call that uses them.
      SetStackArgument(base, ctx, 9, 0);
      SetStackArgument(base, ctx, 10, texture);
      SetStackArgument(base, ctx, 11, result);
      SetStackArgument(base, ctx, 12, 0);
      CallGuest(ctx, base, slots::SetTextureHeader, {w, h, levels, 0, format, 0, word40, word44});
      break;
    case 2:
      SetStackArgument(base, ctx, 9, result);
      SetStackArgument(base, ctx, 10, 0);
      CallGuest(ctx, base, slots::SetCubeTextureHeader, {w, levels, 0, format, 1, word40, word44, texture});
      break;
    case 3:
      SetStackArgument(base, ctx, 9, word44);
      SetStackArgument(base, ctx, 10, texture);
      SetStackArgument(base, ctx, 11, result);
      SetStackArgument(base, ctx, 12, 0);
      CallGuest(ctx, base, slots::SetVolumeTextureHeader,
                {w, h, r.count, levels, 0, format, 0, word40});
      break;
    case 5:
      SetStackArgument(base, ctx, 9, word44);
      SetStackArgument(base, ctx, 10, 0);
      SetStackArgument(base, ctx, 11, texture);
      SetStackArgument(base, ctx, 12, result);
      SetStackArgument(base, ctx, 13, 0);
      CallGuest(ctx, base, slots::SetArrayTextureHeader,
                {w, h, r.count, levels, 0, format, 0, word40});
      break;
    case 4: {
      // The frames share one block of data, and `offset` is where the next one starts.
      uint32_t offset = word40;
      for (uint32_t i = 0; i < r.count; ++i) {
        // Set again for each frame, as the texture at position 10 changes and the call may
        // overwrite its argument slots.
        SetStackArgument(base, ctx, 9, 0);
        SetStackArgument(base, ctx, 10, Load32(base, texture + 4 * i));
        SetStackArgument(base, ctx, 11, result);
        SetStackArgument(base, ctx, 12, second);
        CallGuest(ctx, base, slots::SetTextureHeader,
                  {Load32(base, r.widths + 4 * i), Load32(base, r.heights + 4 * i),
                   Load32(base, r.level_counts + 4 * i), 0, format, 0, offset, word44});
        // The two sizes the call reported are added and rounded up to 4096: 5000 + 1000 = 6000
        // moves the next frame on by 8192.
        offset += (Load32(base, result) + Load32(base, second) + 4095) & ~4095u;
      }
      break;
    }
    default:
      break;
  }
  // The fill comes after the headers because it reads the level count, and for arrays the data
  // address, from them.
  const uint32_t mode = Load32(base, kTextureFillMode);
  if (mode != 0) slots::TextureFillLevels.Call(ctx, base, t, mode);
  return 0;
}

// The 16-bit width (+36) and height (+38) of a texture record, into a word of the caller.
TB_GUEST_SIGNED_FUNCTION(TextureRecordWidth, uint32_t arg1,
                         uint32_t arg2) { Store16(base, arg2, ReadRecord<TextureRecord>(base, arg1).width); }
TB_GUEST_SIGNED_FUNCTION(TextureRecordHeight, uint32_t arg1,
                         uint32_t arg2) { Store16(base, arg2, ReadRecord<TextureRecord>(base, arg1).height); }
