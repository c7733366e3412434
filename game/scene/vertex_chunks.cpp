// A cache of vertex buffers for the flat-coloured geometry of the scene
// tree: a key's triangles are written once into locked buffers (chunks) and
// drawn from them on later frames. A triangle no chunk can take is drawn at
// once through the shape drawers.
#include <cstring>

#include "rex/logging.h"
#include "render_device/render_device.h"
#include "scene/scene.h"
#include "scene/scene_device.h"

using namespace tb;
using namespace tb::scene;

namespace {

constexpr int kNoneLocked = -1;

uint32_t device(const uint8_t* base) { return Load32(base, kRenderDeviceWord); }
uint32_t chunk_count(const uint8_t* base) { return Load32(base, kVertexChunkCount); }
VertexChunk& chunk(uint8_t* base, uint32_t i) { return View<VertexChunk>(base, kVertexChunks + 32 * i); }
// The byte holds an entry index or 255 for none. Read as a signed byte, every
// index from 128 on would also read as none and the chunks allocated there
// would never be written or unlocked, so only 255 means none.
int first_locked(const uint8_t* base) {
  const uint8_t i = Load8(base, kFirstLockedChunk);
  return i == 0xFF ? kNoneLocked : i;
}
void set_first_locked(uint8_t* base, int i) { Store8(base, kFirstLockedChunk, static_cast<uint8_t>(i)); }

// The index of the key's first chunk, or count when it has none.
uint32_t find_key(uint8_t* base, uint32_t key) {
  const uint32_t n = chunk_count(base);
  uint32_t i = 0;
  while (i < n && chunk(base, i).key != key) ++i;
  return i;
}

// Calls f on each chunk of the key's run (its consecutive entries); false
// when the key has none.
template <typename F>
bool each_in_run(uint8_t* base, uint32_t key, F f) {
  const uint32_t n = chunk_count(base);
  uint32_t i = find_key(base, key);
  if (i >= n) return false;
  for (; i < n && chunk(base, i).key == key; ++i) f(chunk(base, i));
  return true;
}

// The first locked chunk with room for a record of `bytes`, or null.
VertexChunk* open_chunk(uint8_t* base, uint32_t bytes) {
  const int first = first_locked(base);
  if (first < 0) return nullptr;
  for (uint32_t i = uint32_t(first); i < chunk_count(base); ++i) {
    VertexChunk& c = chunk(base, i);
    // A record never crosses the end: callers ask for whole records, and one
    // that would cross goes to the immediate path instead.
    if (c.locked != 0 && c.cursor + bytes <= c.start + c.size) return &c;
  }
  return nullptr;
}

void put_points(uint8_t* base, VertexChunk& c, std::initializer_list<uint32_t> points) {
  const uint32_t colour = Load32(base, kChunkColour);
  uint32_t at = c.cursor;
  for (uint32_t p : points) {
    for (uint32_t k = 0; k < 12; k += 4) Store32(base, at + k, Load32(base, p + k));
    Store32(base, at + 12, colour);
    at += 16;
  }
  c.cursor = at;
}

// Gives back the buffers of entries from..count-1, made by an allocation
// that could not finish.
void drop_entries_from(PPCContext& ctx, uint8_t* base, uint32_t from) {
  for (uint32_t i = from; i < chunk_count(base); ++i) {
    VertexChunk& c = chunk(base, i);
    CallGuest(ctx, base, slots::D3DVertexBuffer_Unlock, {c.buffer});
    CallGuest(ctx, base, slots::D3DResource_Release, {c.buffer});
  }
  Store32(base, kVertexChunkCount, from);
}

}  // namespace

TB_GUEST_FUNCTION(AllocVertexChunks) {
  const uint32_t key = ctx.r3.u32;
  uint32_t bytes = ctx.r4.u32;
  uint32_t n = chunk_count(base);
  ctx.r3.u64 = 1;
  // An allocation never starts at 255, which the first-locked byte would
  // read as none.
  if (n >= kVertexChunkCapacity - 1 || bytes == 0) return;
  // Chunks for only part of the geometry would draw the rest in this frame
  // and never again, so a key the table cannot take whole gets none; counted
  // first, so a frame that asks again makes and frees no buffers.
  const uint32_t needed = bytes / kVertexChunkBytes + (bytes % kVertexChunkBytes != 0 ? 1 : 0);
  if (needed > kVertexChunkCapacity - n) {
    rex::GetLogger("render")->debug("Vertex chunk table full; geometry of {:#x} is drawn directly", key);
    set_first_locked(base, kNoneLocked);
    return;
  }
  const uint32_t first = n;
  set_first_locked(base, static_cast<int>(n));
  while (bytes > 0) {
    const uint32_t size = bytes < kVertexChunkBytes ? bytes : kVertexChunkBytes;
    const uint32_t buffer = CallGuest(ctx, base, slots::D3DDevice_CreateVertexBuffer, {size, 8, 0});
    const uint32_t data = buffer != 0 ? CallGuest(ctx, base, slots::D3DVertexBuffer_Lock, {buffer, 0, 0, 0}) : 0;
    if (data == 0) {
      // Without a buffer to write into, the key keeps no chunks at all and
      // its geometry is drawn immediately, whole, every frame.
      rex::GetLogger("render")->error("Vertex chunk of {} bytes {}; the geometry is drawn directly", size,
                                      buffer == 0 ? "not created" : "not locked");
      if (buffer != 0) CallGuest(ctx, base, slots::D3DResource_Release, {buffer});
      drop_entries_from(ctx, base, first);
      set_first_locked(base, kNoneLocked);
      ctx.r3.u64 = 1;
      return;
    }
    VertexChunk& c = chunk(base, n);
    c.buffer = buffer;
    c.primitives = 0;
    c.cursor = data;
    c.start = data;
    c.locked = 1;
    c.key = key;
    c.size = size;
    ++n;
    Store32(base, kVertexChunkCount, n);
    bytes -= size;
  }
  ctx.r3.u64 = 1;
}

TB_GUEST_SIGNED_FUNCTION(SetChunkPrimitive, uint32_t arg1, uint32_t arg2) {
  const uint32_t type = arg2 != 0 ? 2 : 4;
  return each_in_run(base, arg1, [&](VertexChunk& c) { c.primitive_type = type; }) ? 1 : 0;
}

TB_GUEST_FUNCTION(UnlockVertexChunks) {
  const int first = first_locked(base);
  if (first < 0) return;
  const uint32_t n = chunk_count(base);
  for (uint32_t i = uint32_t(first); i < n; ++i) {
    VertexChunk& c = chunk(base, i);
    if (c.locked == 0) continue;
    CallGuest(ctx, base, slots::D3DVertexBuffer_Unlock, {c.buffer});
    c.locked = 0;
    if (i + 1 >= n || chunk(base, i + 1).locked == 0) {
      set_first_locked(base, kNoneLocked);
      return;
    }
  }
  set_first_locked(base, kNoneLocked);
}

TB_GUEST_FUNCTION(DrawVertexChunks) {
  const uint32_t key = ctx.r3.u32;
  const bool found = each_in_run(base, key, [&](VertexChunk& c) {
    if (c.primitives == 0) return;
    const uint32_t type = c.primitive_type;
    const uint32_t entry = kImagePrimitiveTable + 8 * type;  // multiplier, addend
    const uint32_t vertices = c.primitives * Load32(base, entry) + Load32(base, entry + 4);
    const uint32_t buffer = c.buffer;
    SetArguments(ctx, {device(base), 0, buffer, 0, 16});
    ctx.r8.u64 = 1;
    TB_CALL(D3DDevice_SetStreamSource);
    CallGuest(ctx, base, slots::D3DDevice_DrawVertices, {device(base), type, 0, vertices});
    SetArguments(ctx, {device(base), 0, 0, 0, 16});
    ctx.r8.u64 = 1;
    TB_CALL(D3DDevice_SetStreamSource);
  });
  ctx.r3.u64 = found ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(ReleaseVertexChunks, uint32_t key) {
  const uint32_t n = chunk_count(base);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; ++i) {
    VertexChunk& c = chunk(base, i);
    if (c.key == key) {
      CallGuest(ctx, base, slots::D3DResource_BlockUntilNotBusy, {c.buffer});
      CallGuest(ctx, base, slots::D3DResource_Release, {c.buffer});
      continue;
    }
    if (kept != i) std::memmove(&chunk(base, kept), &c, sizeof(VertexChunk));
    ++kept;
  }
  Store32(base, kVertexChunkCount, kept);
}

TB_GUEST_SIGNED_FUNCTION(SetChunkColour, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  slots::ShapeDrawSetColour.Call(ctx, base, static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                 static_cast<uint8_t>(blue), static_cast<uint8_t>(alpha));
  Store32(base, kChunkColour, alpha << 24 | red << 16 | green << 8 | blue);
}

TB_GUEST_SIGNED_FUNCTION(ChunkAddTriangle, uint32_t a, uint32_t b, uint32_t c) {
  VertexChunk* open = open_chunk(base, kTriangleRecordBytes);
  if (open == nullptr) {
    slots::ShapeDrawTriangle.Call(ctx, base, a, b, c);
    return;
  }
  put_points(base, *open, {a, b, c});
  open->primitives = open->primitives + 1;
}

TB_GUEST_SIGNED_FUNCTION(ChunkAddTriangleOutline, uint32_t a, uint32_t b, uint32_t c) {
  VertexChunk* open = open_chunk(base, kOutlineRecordBytes);
  if (open == nullptr) {
    slots::ShapeDrawTriangleOutline.Call(ctx, base, a, b, c);
    return;
  }
  put_points(base, *open, {a, b, a, c, b, c});
  open->primitives = open->primitives + 3;
}
