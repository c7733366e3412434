// Resource objects in guest memory: textures (console texture headers with
// their levels), frame surfaces, vertex and index buffers, their locks and
// their release.
#include <algorithm>
#include <bit>

#include "stand_in_internal.h"

namespace tb::d3d {
namespace {

// Resources whose memory the stand-in allocated (and so frees); a header
// the game set up in its own memory lacks the flag.
constexpr uint32_t kOwnedFlag = 0x10;
constexpr uint32_t kIndex32Flag = 0x80000000u;
constexpr uint32_t kCubeResource = 5;
constexpr uint32_t kIndexFormat32 = 6;
// Also the largest size a texture header can carry: its 13-bit fields store the size less one, and
// 8191 is 0x1FFF.
constexpr uint32_t kMaxTextureSize = 8192;
// Texture headers keep format bits in the low 12 bits of their address words, so level data has to
// start on a 4096-byte boundary.
constexpr uint32_t kPage = 4096;
// Bytes per tile of embedded frame memory.
constexpr uint32_t kFrameTile = 5120;

// Divides instead of masking, so the alignment need not be a power of two; kFrameTile is not.
// align_up(6000, 5120) gives 10240.
uint32_t align_up(uint32_t value, uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Counts the levels down to 1x1 along the longer side: 256x64 gives bit_width(256) = 9. Both sizes
// zero would give 0, which CreateTexture rules out beforehand.
uint32_t full_chain(uint32_t width, uint32_t height) {
  return std::bit_width(std::max(width, height));
}

// Distance from one face or slice to the next: level 0 and the mip chain are each rounded to
// pages. A 64x64 texture with 4-byte texels and seven levels takes 16384 bytes for level 0 and
// 16128, rounded to 16384, for the mips, so 32768 in all.
uint32_t face_bytes(const TextureLayout& t) {
  return align_up(LevelPitch(t, 0) * LevelRows(t, 0), kPage) + align_up(MipBytes(t), kPage);
}

// Level `level` of face `face` into the locked record (pitch, bits).
void lock_level(uint8_t* base, uint32_t texture, uint32_t face, uint32_t level, uint32_t locked,
                uint32_t rect) {
  if (locked == 0) return;
  // Pitch and bits are cleared before any check, so a failed lock leaves zeros in the record
  // rather than stale values.
  Store32(base, locked, 0);
  Store32(base, locked + 4, 0);
  if (texture == 0) {
    rex::GetLogger("gpu")->error("Texture lock without a texture; nothing locked");
    return;
  }
  const TextureLayout t = ReadTextureLayout(base, texture);
  if (level >= t.levels || face >= 6) {
    rex::GetLogger("gpu")->error("Texture lock of level {} face {} outside the texture", level, face);
    return;
  }
  const uint32_t pitch = level == 0 ? LevelPitch(t, 0) : LevelPitch(t, level);
  // Each face repeats the same arrangement of levels, so one offset serves level 0 and the mips
  // alike.
  uint32_t bits = LevelAddress(t, level) + face * face_bytes(t);
  if (rect != 0) {
    const uint32_t left = Load32(base, rect), top = Load32(base, rect + 4);
    // Texel coordinates are turned into whole blocks, rounding down. With 4x4 blocks of 16 bytes,
    // top 8 and left 4 add two pitches and 16 bytes.
    bits += (top / t.block) * pitch + (left / t.block) * t.block_bytes;
  }
  Store32(base, locked, pitch);
  Store32(base, locked + 4, bits);
}

// Makes two allocations, the object and its data, and returns the object's address or 0. The
// reference count starts at 1, owned by the caller.
uint32_t create_buffer(uint8_t* base, uint32_t length, uint32_t common, const char* what) {
  auto log = rex::GetLogger("gpu");
  if (length == 0) {
    log->error("{} not created: length 0", what);
    return 0;
  }
  const uint32_t object = AllocateGuest(base, sizeof(BufferObject));
  // If the object could not be allocated, data is 0 as well, so the single test below covers both
  // failures and frees the object only if there is one.
  const uint32_t data = object ? AllocateGuest(base, align_up(length, 4), kPage) : 0;
  if (data == 0) {
    if (object) FreeGuest(base, object);
    log->error("{} of {} bytes not created: out of guest memory", what, length);
    return 0;
  }
  auto& buffer = View<BufferObject>(base, object);
  buffer.header.common = common | kOwnedFlag;
  buffer.header.ref_count = 1;
  buffer.address = data;
  // Endian mode 2: the data is written as big-endian words.
  buffer.size_endian = (align_up(length, 4) & ~3u) | 2;
  return object;
}

// Returns a guest address directly into the buffer's data, or 0 for no object or an offset outside
// it. An offset equal to the size is refused too.
uint32_t lock_buffer(uint8_t* base, uint32_t object, uint32_t offset) {
  if (object == 0) return 0;
  auto& buffer = View<BufferObject>(base, object);
  // The low two bits of this word hold the endian mode, so they are stripped to get the byte size.
  const uint32_t size = buffer.size_endian & ~3u;
  if (offset >= size) {
    rex::GetLogger("gpu")->error("Buffer lock at {} past its {} bytes", offset, size);
    return 0;
  }
  // A header the game filled in its own memory ends before the count.
  if (buffer.header.common & kOwnedFlag) buffer.locks = buffer.locks + 1;
  return (buffer.address & ~3u) + offset;
}

void unlock_buffer(uint8_t* base, uint32_t object) {
  if (object == 0) return;
  auto& buffer = View<BufferObject>(base, object);
  // A surplus unlock leaves the count at zero instead of wrapping it round to a huge number.
  if ((buffer.header.common & kOwnedFlag) && buffer.locks != 0) buffer.locks = buffer.locks - 1;
}

}  // namespace
}  // namespace tb::d3d

using namespace tb::d3d;

TB_GUEST_FUNCTION(D3DDevice_CreateTexture) {
  LogCall("D3DDevice_CreateTexture", ctx);
  const uint32_t width = ctx.r3.u32, height = ctx.r4.u32, depth = ctx.r5.u32;
  uint32_t levels = ctx.r6.u32;
  const uint32_t format = ctx.r8.u32, type = ctx.r10.u32;
  // r3 is both the first argument and the result. It is cleared only after the arguments are read,
  // so every early return hands back 0.
  ctx.r3.u64 = 0;
  auto log = rex::GetLogger("gpu");
  if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) {
    log->error("Texture of {}x{} not created: size out of range", width, height);
    return;
  }
  // Zero asks for the full chain, and a longer request is cut to it: ten levels for a 64x64
  // texture become seven.
  if (levels == 0 || levels > full_chain(width, height)) levels = full_chain(width, height);
  const uint32_t header = AllocateGuest(base, sizeof(TextureHeader));
  if (header == 0) {
    log->error("Texture not created: out of guest memory");
    return;
  }
  // The layout first (with no memory), then the memory it needs.
  WriteTextureHeader(base, header, width, height, levels, format, 0, 0);
  // Reading the header back gives the sizes the lock routines will later compute from it, so the
  // allocation matches what they address.
  const TextureLayout t = ReadTextureLayout(base, header);
  // A cube takes six faces whatever its depth; other types take depth slices, and a depth of 0
  // counts as one.
  const uint32_t faces = type == kCubeResource ? 6 : std::max(1u, depth);
  const uint32_t level0 = align_up(LevelPitch(t, 0) * LevelRows(t, 0), kPage);
  const uint32_t data = AllocateGuest(base, face_bytes(t) * faces, kPage);
  if (data == 0) {
    FreeGuest(base, header);
    log->error("Texture of {}x{} not created: out of guest memory", width, height);
    return;
  }
  // This rewrites the entire header, including the common word, so the owned flag and the cube
  // type must be set after it. The first face's mips follow its page-rounded level 0 in the same
  // allocation.
  WriteTextureHeader(base, header, width, height, levels, format, data,
                     levels > 1 ? data + level0 : 0);
  auto& h = View<TextureHeader>(base, header);
  h.header.common = kTextureResource | kOwnedFlag;
  // WriteTextureHeader leaves 1 in bits 9 and 10; a cube needs 3 there.
  if (type == kCubeResource) h.fetch[5] = (h.fetch[5] & ~(3u << 9)) | (3u << 9);
  ctx.r3.u64 = header;
}

TB_GUEST_FUNCTION(D3DDevice_CreateSurface) {
  LogCall("D3DDevice_CreateSurface", ctx);
  const uint32_t width = ctx.r3.u32, height = ctx.r4.u32, format = ctx.r5.u32;
  const uint32_t multisample = ctx.r6.u32, params = ctx.r7.u32;
  ctx.r3.u64 = 0;
  if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) {
    rex::GetLogger("gpu")->error("Surface of {}x{} not created: size out of range", width, height);
    return;
  }
  // Only the object is allocated here, with no pixel memory, which is why D3DResource_Release has
  // no data block to free for a surface.
  const uint32_t object = AllocateGuest(base, sizeof(SurfaceObject));
  if (object == 0) {
    rex::GetLogger("gpu")->error("Surface not created: out of guest memory");
    return;
  }
  uint32_t block = 1, block_bytes = 4;
  FormatBlock(format & 0x3F, block, block_bytes);
  const uint32_t samples = multisample == 1 ? 2 : multisample == 2 ? 4 : 1;
  auto& s = View<SurfaceObject>(base, object);
  s.header.common = kSurfaceResource | kOwnedFlag;
  s.header.ref_count = 1;
  s.width = width;
  s.height = height;
  s.format = format;
  s.multisample = multisample;
  // Samples multiply the storage, which is then rounded to whole tiles: 100x100 at 4 bytes and one
  // sample is 40000 bytes, so 8 tiles or 40960.
  s.frame_bytes = align_up(width * height * block_bytes * samples, kFrameTile);
  s.pitch = width * block_bytes;
  // The three parameter words are optional; without them the fields keep the zeros AllocateGuest
  // put there.
  if (params != 0) {
    s.edram_base = Load32(base, params);
    s.hiz_base = Load32(base, params + 4);
    s.exponent_bias = Load32(base, params + 8);
  }
  ctx.r3.u64 = object;
}

TB_GUEST_FUNCTION(D3DDevice_CreateVertexBuffer) {
  LogCall("D3DDevice_CreateVertexBuffer", ctx);
  ctx.r3.u64 = create_buffer(base, ctx.r3.u32, kVertexBufferResource, "Vertex buffer");
}

TB_GUEST_FUNCTION(D3DDevice_CreateIndexBuffer) {
  LogCall("D3DDevice_CreateIndexBuffer", ctx);
  const uint32_t common =
      kIndexBufferResource | (ctx.r5.u32 == kIndexFormat32 ? kIndex32Flag : 0u);
  ctx.r3.u64 = create_buffer(base, ctx.r3.u32, common, "Index buffer");
}

// Returns the references left, and frees the memory only when an owned resource reaches zero.
TB_GUEST_FUNCTION(D3DResource_Release) {
  LogCall("D3DResource_Release", ctx);
  const uint32_t object = ctx.r3.u32;
  ctx.r3.u64 = 0;
  if (object == 0) return;
  auto& header = View<ResourceHeader>(base, object);
  // Checked before the decrement, which would otherwise wrap to a large count.
  if (header.ref_count == 0) {
    rex::GetLogger("gpu")->error("Release of resource {:#010x} that has no references", object);
    return;
  }
  header.ref_count = header.ref_count - 1;
  ctx.r3.u64 = header.ref_count;
  if (header.ref_count != 0 || (header.common & kOwnedFlag) == 0) return;
  // The low four bits give the resource type; the owned flag is bit 4 and must be masked off.
  switch (header.common & 0xF) {
    case kTextureResource:
      // One free covers every level and face, as they share a block starting at level 0. The mask
      // drops the format bits from the address word.
      FreeGuest(base, View<TextureHeader>(base, object).fetch[1] & 0xFFFFF000u);
      break;
    case kVertexBufferResource:
    case kIndexBufferResource:
      FreeGuest(base, View<BufferObject>(base, object).address & ~3u);
      break;
    default:
      break;
  }
  // The object goes last, because the data address above is read out of it.
  FreeGuest(base, object);
}

// Draws finish when they are made here, so nothing is ever busy.
TB_GUEST_FUNCTION(D3DResource_BlockUntilNotBusy) { LogCall("D3DResource_BlockUntilNotBusy", ctx); }

TB_GUEST_FUNCTION(D3DTexture_LockRect) {
  LogCall("D3DTexture_LockRect", ctx);
  lock_level(base, ctx.r3.u32, 0, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}

// The face comes in r4, so level, record and rectangle each sit one register later than in
// D3DTexture_LockRect.
TB_GUEST_FUNCTION(D3DCubeTexture_LockRect) {
  LogCall("D3DCubeTexture_LockRect", ctx);
  lock_level(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32);
}

// Levels stay in guest memory, so unlocking has nothing to copy back.
TB_GUEST_FUNCTION(D3DTexture_UnlockRect) { LogCall("D3DTexture_UnlockRect", ctx); }

TB_GUEST_FUNCTION(D3DBaseTexture_GetLevelCount) {
  LogCall("D3DBaseTexture_GetLevelCount", ctx);
  ctx.r3.u64 = ctx.r3.u32 ? ReadTextureLayout(base, ctx.r3.u32).levels : 0;
}

TB_GUEST_FUNCTION(D3DVertexBuffer_Lock) {
  LogCall("D3DVertexBuffer_Lock", ctx);
  ctx.r3.u64 = lock_buffer(base, ctx.r3.u32, ctx.r4.u32);
}

TB_GUEST_FUNCTION(D3DVertexBuffer_Unlock) {
  LogCall("D3DVertexBuffer_Unlock", ctx);
  unlock_buffer(base, ctx.r3.u32);
}

TB_GUEST_FUNCTION(D3DIndexBuffer_Lock) {
  LogCall("D3DIndexBuffer_Lock", ctx);
  ctx.r3.u64 = lock_buffer(base, ctx.r3.u32, ctx.r4.u32);
}

TB_GUEST_FUNCTION(D3DIndexBuffer_Unlock) {
  LogCall("D3DIndexBuffer_Unlock", ctx);
  unlock_buffer(base, ctx.r3.u32);
}
