#pragma once
// The stages one draw passes through, in order: shaders, fetch layout,
// indices, vertices, pipeline, record. Each stage reads what the ones before
// it left in the draw's work record and adds its own findings; a stage that
// answers false has ended the draw (and counted why). What a stage keeps
// between draws is its own record in the draw path's caches (DrawCaches in
// draw_state.h): `shader`, `fetch`, `index`, `vertex` and `pipeline`.
#include <cstdint>

#include "rex/memory.h"
#include "rex/render/render.h"
#include "tb_native_gpu/core/native_state.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/draw/draw_args.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/draw/shader_table.h"

namespace tb::native {

enum class DrawSkip { kShader, kDecl, kPrim, kRange, kStream, kPipeline, kTexture };

// Counts a draw that could not be drawn, by reason.
void SkipDraw(NativeRendererState& s, DrawSkip reason);

// True when `bytes` from `address` lie in guest memory's window of `address`.
inline bool GuestRangeInside(uint32_t address, uint64_t bytes) {
  const uint64_t end = address >= rex::kHighRangeStart ? rex::kGuestAddressSpace : uint64_t(rex::kHighRangeStart);
  return address != 0 && uint64_t(address) + bytes <= end;
}

inline uint32_t GuestWord(const uint8_t* base, uint32_t address) { return rex::LoadBE<uint32_t>(base, address); }

struct PlacedBuffer {
  const rex::render::Buffer* buffer = nullptr;
  uint64_t offset = 0;
};

// One draw on its way through the stages.
struct DrawWork {
  const NativeDrawArgs& args;
  uint8_t* base = nullptr;
  bool traced = false;
  uint64_t frame = 0;
  // Shaders.
  uint32_t vs_object = 0, ps_object = 0;
  rex::render::Shader* vs = nullptr;
  rex::render::Shader* ps = nullptr;
  const ShaderRecord* vs_record = nullptr;
  const ShaderRecord* ps_record = nullptr;
  // Fetch layout: the shader's own fetches, else the declaration's elements.
  const FetchLayout* fetch = nullptr;
  bool from_fetch = false;
  uint32_t decl = 0;
  // Indices.
  IndexEntry* index_entry = nullptr;
  uint64_t index_hash = 0;
  bool reuse_indices = false;
  DrawTopology topology = DrawTopology::kTriangleList;
  int64_t lowest = 0;
  uint32_t vertex_count = 0, index_count = 0;
  PlacedBuffer indices;
  bool host_wide = false;
  // Vertices.
  bool immediate = false;
  PlacedBuffer vertices;
  // Pipeline.
  rex::render::Pipeline* pipeline = nullptr;
};

bool ShaderStage(NativeRendererState& s, DrawWork& w);
bool FetchLayoutStage(NativeRendererState& s, DrawWork& w);
// The guest's indices read (or found cached) and turned into a host list.
bool IndexStage(NativeRendererState& s, DrawWork& w);
// The vertex sources of the layout's elements and the layout's plan.
bool VertexSourceStage(NativeRendererState& s, DrawWork& w);
// The decoded (or cached) vertices in a buffer.
bool VertexStage(NativeRendererState& s, DrawWork& w);
// The host indices in a buffer; after the vertices, which may flush uploads.
bool PlaceIndexStage(NativeRendererState& s, DrawWork& w);
// The draw's render state and target bound and its pipeline found or made.
bool PipelineStage(NativeRendererState& s, DrawWork& w);
void RecordStage(NativeRendererState& s, DrawWork& w);

// Copies a piece of the upload region into the entry's pool block (growing
// it when needed), `unit`-aligned from the buffer's start, and keeps the
// bytes' hash. Vertices placed so are a whole number of vertices apart: a
// run of draws from one buffer needs no bind between its draws.
void KeepInPool(NativeRendererState& s, BufferPool& pool, GeometryEntry& entry, uint64_t ring_offset, uint64_t bytes,
                uint64_t hash, uint32_t unit = 1);

}  // namespace tb::native
