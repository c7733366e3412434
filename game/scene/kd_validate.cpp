// The check of a mesh node's data before it is queried: the queries
// themselves trust the data, as the game did its own.
#include <unordered_set>
#include <vector>

#include "scene/query_internal.h"

namespace tb::scene::q {

namespace {

struct Range {
  uint64_t begin, end;
  bool has(uint64_t a, uint64_t bytes) const { return a >= begin && a + bytes <= end; }
};

bool tree_is_sound(const uint8_t* base, const Range& r, uint32_t root, bool interval,
                   uint32_t triangles) {
  const uint32_t node_size = interval ? kKdIntervalNodeSize : kKdSplitNodeSize;
  std::unordered_set<uint32_t> seen;
  std::vector<uint32_t> todo{root};
  while (!todo.empty()) {
    const uint32_t node = todo.back();
    todo.pop_back();
    if (node == 0) continue;
    // A node reached twice would make a query's work grow with the number
    // of paths to it rather than with the data.
    if (!seen.insert(node).second) return false;
    if (!r.has(node, 8)) return false;
    const auto n = ReadRecord<KdNode>(base, node);
    const uint16_t flags = n.flags;
    if (flags & kKdLeafBit) {
      const uint32_t count = n.value, list = n.link;
      if (count == 0) continue;
      if (!r.has(list, 2ull * count)) return false;
      for (uint32_t i = 0; i < count; ++i)
        if (Load16(base, list + 2 * i) >= triangles) return false;
      continue;
    }
    if (((flags >> 1) & 3) == 3 || !r.has(node, node_size)) return false;
    const uint32_t far = n.link;
    if (far != 0 && far <= node) return false;
    todo.push_back(far);
    // The child stored after the node: always for split nodes, for interval
    // nodes only when bit 3 says two children.
    if (!interval || (flags & kKdBothChildrenBit)) todo.push_back(node + node_size);
  }
  return true;
}

}  // namespace

bool KdMeshIsWellFormed(const uint8_t* base, uint32_t node, uint32_t begin, uint32_t end,
                        uint32_t* max_triangles) {
  const Range r{begin, end};
  if (!r.has(node, 36)) return false;
  const auto mesh = ReadRecord<MeshNode>(base, node);
  const uint32_t count = mesh.section_count;
  const uint32_t sections = mesh.sections;
  const bool interval = mesh.kd_format != 0;
  if (count != 0 && !r.has(sections, uint64_t{kMeshSectionSize} * count)) return false;
  uint32_t largest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const auto sec = ReadRecord<MeshSection>(base, sections + kMeshSectionSize * i);
    const uint32_t tris = sec.triangles, n = sec.triangle_count;
    const uint32_t vertices = sec.vertices;
    const uint64_t stride = uint64_t{sec.stride_a} + sec.stride_b;
    // Fixed-point corners are read as three half-words, float corners as a
    // four-lane vector by the segment test.
    const uint64_t corner = sec.format == kVertexFormatFixed16 ? 6 : 16;
    if (n > 0xFFFF || (n != 0 && !r.has(tris, 8ull * n))) return false;
    for (uint32_t t = 0; t < n; ++t)
      for (uint32_t k = 0; k < 3; ++k)
        if (!r.has(vertices + stride * Load16(base, tris + 8 * t + 2 * k), corner)) return false;
    if (!tree_is_sound(base, r, sec.kd_root, interval, n)) return false;
    largest = std::max(largest, n);
  }
  if (max_triangles) *max_triangles = largest;
  return true;
}

}  // namespace tb::scene::q
