// The console graphics library's texture headers: a header over data that
// lies at offsets until the caller moves it onto its memory, and the sizes
// the data takes.
#include <algorithm>
#include <bit>

#include "stand_in_internal.h"

namespace tb::d3d {
namespace {

constexpr uint32_t kPage = 4096;

// Rounds up to a whole page; the mask works because kPage is a power of two. 1 and 4096 give 4096,
// 4097 gives 8192, and 0 stays 0.
uint32_t page_up(uint32_t bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }

// Resolves the requested level count against the full chain down to 1x1. For 256x64 the larger
// side has bit width 9, so 0 or 12 levels become 9, while 3 stays 3.
uint32_t chain(uint32_t width, uint32_t height, uint32_t levels) {
  const uint32_t full = std::bit_width(std::max(width, height));
  return levels == 0 || levels > full ? full : levels;
}

// The header, and the base and mip sizes of `count` faces or slices.
void set_header(uint8_t* base, uint32_t header, uint32_t width, uint32_t height, uint32_t levels,
                uint32_t format, uint32_t base_offset, uint32_t mip_offset, uint32_t count,
                uint32_t dimension, uint32_t base_size_word, uint32_t mip_size_word) {
  if (header == 0) return;
  // Sides are raised to 1 for this step because a bit width of 0 would yield a chain of no levels.
  levels = chain(std::max(1u, width), std::max(1u, height), levels);
  WriteTextureHeader(base, header, width, height, levels, format, base_offset, mip_offset);
  auto& h = View<TextureHeader>(base, header);
  // Bits 9 and 10 hold the dimension. They are replaced after WriteTextureHeader has filled the
  // header and before ReadTextureLayout reads it back, so the sizes come from the finished header.
  h.fetch[5] = (h.fetch[5] & ~(3u << 9)) | (dimension << 9);
  const TextureLayout t = ReadTextureLayout(base, header);
  // Each face or slice is rounded to pages before multiplying, so each starts on a page: six faces
  // of 5000 bytes take 6 * 8192 = 49152 bytes, not the 32768 that rounding the total would give.
  const uint32_t level0 = page_up(LevelPitch(t, 0) * LevelRows(t, 0)) * count;
  const uint32_t mips = page_up(MipBytes(t)) * count;
  // An address of 0 means the caller does not want that size.
  if (base_size_word) Store32(base, base_size_word, level0);
  if (mip_size_word) Store32(base, mip_size_word, mips);
}

}  // namespace
}  // namespace tb::d3d

using namespace tb::d3d;

TB_GUEST_FUNCTION(SetTextureHeader) {
  LogCall("SetTextureHeader", ctx);
  set_header(base, StackArgument(base, ctx, 10), ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r7.u32,
             ctx.r9.u32, ctx.r10.u32, 1, 1, StackArgument(base, ctx, 11),
             StackArgument(base, ctx, 12));
}

TB_GUEST_FUNCTION(SetCubeTextureHeader) {
  // The one edge length in r3 serves as both width and height, and the sizes cover six faces. No
  // mip size is reported, only the base size.
  LogCall("SetCubeTextureHeader", ctx);
  set_header(base, ctx.r10.u32, ctx.r3.u32, ctx.r3.u32, ctx.r4.u32, ctx.r6.u32, ctx.r8.u32,
             ctx.r9.u32, 6, 3, StackArgument(base, ctx, 9), 0);
}

TB_GUEST_FUNCTION(SetVolumeTextureHeader) {
  LogCall("SetVolumeTextureHeader", ctx);
  // A depth of 0 counts as one slice, so the reported size is not multiplied down to nothing.
  set_header(base, StackArgument(base, ctx, 10), ctx.r3.u32, ctx.r4.u32, ctx.r6.u32, ctx.r8.u32,
             ctx.r10.u32, StackArgument(base, ctx, 9), std::max(1u, ctx.r5.u32), 2,
             StackArgument(base, ctx, 11), 0);
}

TB_GUEST_FUNCTION(SetArrayTextureHeader) {
  LogCall("SetArrayTextureHeader", ctx);
  // Uses the same dimension value as a plain texture; the element count, at least 1, only scales
  // the reported size.
  set_header(base, StackArgument(base, ctx, 11), ctx.r3.u32, ctx.r4.u32, ctx.r6.u32, ctx.r8.u32,
             ctx.r10.u32, StackArgument(base, ctx, 9), std::max(1u, ctx.r5.u32), 1,
             StackArgument(base, ctx, 12), 0);
}

TB_GUEST_FUNCTION(OffsetTextureHeaderBase) {
  LogCall("OffsetTextureHeaderBase", ctx);
  const uint32_t header = ctx.r3.u32;
  if (header == 0) return;
  auto& h = View<TextureHeader>(base, header);
  // Adds to the offset already there, so a second call moves the header again. Only whole pages
  // are added, which keeps the low twelve bits: 0x00002086 moved by 0x10000123 becomes 0x10002086.
  h.fetch[1] = h.fetch[1] + (ctx.r4.u32 & 0xFFFFF000u);
  // The mip word moves in the same way, and its low bits, the dimension among them, survive. With
  // no mip offset stored and none given it is left untouched.
  if (ctx.r5.u32 != 0 || (h.fetch[5] & 0xFFFFF000u) != 0)
    h.fetch[5] = h.fetch[5] + (ctx.r5.u32 & 0xFFFFF000u);
}
