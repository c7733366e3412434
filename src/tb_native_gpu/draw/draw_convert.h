#pragma once
// Index handling of the draw path: guest index lists read out of guest
// memory, every guest primitive type turned into a host list topology, the
// hide setting, the vertex range a converted list covers and the host
// index buffer written from it.
#include <cstdint>
#include <string_view>
#include <vector>

namespace tb::native {

enum class DrawTopology : uint32_t { kPointList, kLineList, kLineStrip, kTriangleList };

inline constexpr uint32_t kPrimPointList = 1, kPrimLineList = 2, kPrimLineStrip = 3, kPrimTriangleList = 4,
                          kPrimTriangleFan = 5, kPrimTriangleStrip = 6, kPrimQuadList = 13;

// Reads `count` big-endian 16- or 32-bit indices at a guest address; false
// (and nothing read) when the list would reach past its guest memory window.
bool ReadGuestIndices(const uint8_t* base, uint32_t address, uint32_t count, bool wide,
                      std::vector<uint32_t>* out);

// The indices start, start + 1, ... of a draw without an index buffer.
std::vector<uint32_t> SequentialIndices(uint32_t start, uint32_t count);
void SequentialIndices(uint32_t start, uint32_t count, std::vector<uint32_t>* out);

// Converts a guest primitive's index list into `out` (cleared first); false
// for a primitive type the host cannot draw.
bool ConvertPrimitive(uint32_t primitive, const std::vector<uint32_t>& in, uint32_t restart,
                      DrawTopology* topology, std::vector<uint32_t>* out);

enum class HideResult { kKeep, kDrop };
// The gpu_native_hide text for one draw: "d:a-b" takes triangles a..b out of
// draw d (kDrop when none remain; the removed triangles' first positions go
// to `hidden`), "a-b" drops draws a..b.
HideResult ApplyHide(std::string_view text, uint32_t draw_number, uint32_t primitive,
                     std::vector<uint32_t>* indices, std::vector<uint32_t>* hidden);

enum class RangeResult { kOk, kEmpty, kTooWide };
inline constexpr int64_t kMaxIndexSpread = 1000000;
// The lowest index (base vertex added) and the vertex count the list covers.
RangeResult ComputeRange(const std::vector<uint32_t>& indices, int32_t base_vertex, int64_t* lowest,
                         uint32_t* vertex_count);

// Host indices rebased to the lowest index: 16-bit when the vertex count is
// below 0xFFFF, else 32-bit. Returns the bytes written (`dest` must hold
// indices.size() x 4).
uint32_t WriteHostIndices(const std::vector<uint32_t>& indices, int32_t base_vertex, int64_t lowest,
                          uint32_t vertex_count, uint8_t* dest, bool* wide);

}  // namespace tb::native
