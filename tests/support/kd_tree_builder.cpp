/*
 * Lays out a mesh node, its section table, vertices, triangle records and k-d trees one after
 * another in guest memory. For each section BuildKdMesh writes the vertices first, replaces
 * fixed-point positions with their decoded values, and only then has TreeWriter divide the
 * triangles, so the tree encloses the rounded positions. TreeWriter recurses through Node, which
 * ends in a leaf or goes on to the split or interval form. It quantises with scales read from the
 * image, so those constants have to be written beforehand.
 */
#include "support/kd_tree_builder.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "rex/memory.h"
#include "scene/query_internal.h"
#include "image_constants.h"

namespace tb::test {

namespace {

namespace s = tb::scene;

// Bump allocator: `next` only grows and nothing is freed. Alignments must be powers of two, since
// Take rounds up by masking; 0x1009 with align 16 gives 0x1010. The bytes are cleared, so node
// fields that are not written afterwards read as 0.
struct Writer {
  uint8_t* base;
  uint32_t next;
  uint32_t Take(uint32_t bytes, uint32_t align = 4) {
    next = (next + align - 1) & ~(align - 1);
    const uint32_t a = next;
    next += bytes;
    for (uint32_t i = 0; i < bytes; ++i) rex::Store8(base, a + i, 0);
    return a;
  }
};

struct Box {
  KdVec min, max;
};

// An empty id list leaves the box inverted, min 1e30 and max -1e30, which is why BuildKdMesh
// replaces it for a section without triangles.
Box bounds(const std::vector<KdTriangle>& tris, const std::vector<uint32_t>& ids) {
  Box b;
  for (unsigned k = 0; k < 3; ++k) b.min[k] = 1e30f, b.max[k] = -1e30f;
  for (uint32_t i : ids)
    for (const KdVec& v : tris[i].v)
      for (unsigned k = 0; k < 3; ++k) b.min[k] = std::min(b.min[k], v[k]), b.max[k] = std::max(b.max[k], v[k]);
  return b;
}

float tri_min(const KdTriangle& t, unsigned k) { return std::min({t.v[0][k], t.v[1][k], t.v[2][k]}); }
float tri_max(const KdTriangle& t, unsigned k) { return std::max({t.v[0][k], t.v[1][k], t.v[2][k]}); }

unsigned longest(const Box& b) {
  unsigned k = 0;
  for (unsigned j = 1; j < 3; ++j)
    if (b.max[j] - b.min[j] > b.max[k] - b.min[k]) k = j;
  return k;
}

class TreeWriter {
 public:
  TreeWriter(Writer& w, const std::vector<KdTriangle>& tris, const KdMeshOptions& o, KdMesh& mesh)
      : w_(w), tris_(tris), o_(o), mesh_(mesh) {
    // SplitNode divides by the split scale, so it must not be 0 when the writer is constructed.
    split_scale_ = rex::LoadF32(w.base, s::kImageSplitScale);
    byte_scale_ = rex::LoadF32(w.base, tb::kImageByteToUnit);
  }

  // Writes the subtree of `ids` for the cell at `at`, laid out in preorder
  // (the child stored after a node comes first).
  void Node(uint32_t at, Box cell, const std::vector<uint32_t>& ids, uint32_t depth) {
    // The caller has already reserved the node's bytes at `at`. The depth limit also ends branches
    // whose triangle list no longer gets shorter.
    if (ids.size() <= o_.leaf_triangles || depth >= o_.max_depth) return Leaf(at, ids);
    if (o_.interval_nodes) return IntervalNode(at, cell, ids, depth);
    SplitNode(at, cell, ids, depth);
  }

 private:
  uint32_t NodeSize() const { return o_.interval_nodes ? 12 : 8; }

  void Leaf(uint32_t at, const std::vector<uint32_t>& ids) {
    ++mesh_.leaves;
    // The 1 marks a leaf: interior nodes store the axis shifted left by one here, with or without
    // 8, so their bit 0 is clear.
    rex::Store16(w_.base, at, 1);
    rex::Store16(w_.base, at + 2, static_cast<uint16_t>(ids.size()));
    const uint32_t list = w_.Take(2 * static_cast<uint32_t>(ids.size()) + 2, 4);
    for (size_t i = 0; i < ids.size(); ++i) rex::Store16(w_.base, list + 2 * static_cast<uint32_t>(i), static_cast<uint16_t>(ids[i]));
    rex::Store32(w_.base, at + 4, list);
  }

  void SplitNode(uint32_t at, Box cell, const std::vector<uint32_t>& ids, uint32_t depth) {
    const Box content = bounds(tris_, ids);
    const unsigned k = longest(content);
    // A split at the median of the centres, as the node's 16-bit fraction.
    std::vector<float> centres;
    for (uint32_t i : ids) centres.push_back((tri_min(tris_[i], k) + tri_max(tris_[i], k)) * 0.5f);
    std::nth_element(centres.begin(), centres.begin() + centres.size() / 2, centres.end());
    const float d = cell.max[k] - cell.min[k];
    const float want = d > 0 ? (centres[centres.size() / 2] - cell.min[k]) / d : 0.5f;
    // Clamping to 1..65534 keeps the stored fraction off both ends of the cell. With a scale of
    // 1/65535, a cell from 0 to 10 and a median of 2.5 give 0.25, stored as 16384.
    const uint16_t f = static_cast<uint16_t>(std::clamp(std::lround(want / split_scale_), 1L, 65534L));
    // The plane is rebuilt from the stored fraction, about 2.50004 in that example, and the
    // triangles are sorted against it. Sorting against the exact median could leave a triangle out
    // of the side where a descent looks for it.
    const float split = std::fmaf(static_cast<float>(f) * split_scale_, d, cell.min[k]);
    std::vector<uint32_t> lower, upper;
    for (uint32_t i : ids) {
      // A triangle that touches or crosses the plane goes to both children, so it can end up in
      // several leaves.
      if (tri_min(tris_[i], k) <= split) lower.push_back(i);
      if (tri_max(tris_[i], k) >= split) upper.push_back(i);
    }
    // If neither side lost a triangle, the split would only carry the same full list into both
    // children.
    if (lower.size() == ids.size() && upper.size() == ids.size()) return Leaf(at, ids);
    ++mesh_.interior;
    rex::Store16(w_.base, at, static_cast<uint16_t>(k << 1));
    rex::Store16(w_.base, at + 2, f);
    Box lo = cell, hi = cell;
    lo.max[k] = split;
    hi.min[k] = split;
    // The lower child's address is not stored: it lies directly after this node, so it has to be
    // the next allocation. It is written even without triangles, while an empty upper child
    // becomes address 0.
    const uint32_t lower_at = w_.Take(8);
    Node(lower_at, lo, lower, depth + 1);
    const uint32_t upper_at = upper.empty() ? 0 : w_.Take(8);
    if (upper_at) Node(upper_at, hi, upper, depth + 1);
    rex::Store32(w_.base, at + 4, upper_at);
  }

  // The interval of `ids` on axis k as byte steps of the cell, widened until
  // the ends the descents rebuild enclose every triangle.
  void Quantise(const Box& cell, unsigned k, float lo, float hi, uint8_t& b_lo, uint8_t& b_hi,
                float& q_lo, float& q_hi) const {
    // b_lo counts steps up from the cell's minimum and b_hi steps down from its maximum, so two
    // zeros mean the whole cell. In a cell from 0 to 255 with steps of 1/255, the interval 10.5 to
    // 200.25 gives 10 and 54, which rebuild to about 10 and 201.
    const float s = (cell.max[k] - cell.min[k]) * byte_scale_;
    long a = s > 0 ? static_cast<long>(std::floor((lo - cell.min[k]) / s)) : 0;
    long b = s > 0 ? static_cast<long>(std::floor((cell.max[k] - hi) / s)) : 0;
    a = std::clamp(a, 0L, 255L), b = std::clamp(b, 0L, 255L);
    // Rounding can put the rebuilt end just inside the content, so the count steps back until it
    // no longer does; at 0 the end is the cell's own.
    for (;;) {
      q_lo = std::fmaf(static_cast<float>(a), s, cell.min[k]);
      if (q_lo <= lo || a == 0) break;
      --a;
    }
    for (;;) {
      q_hi = -std::fmaf(static_cast<float>(b), s, -cell.max[k]);
      if (q_hi >= hi || b == 0) break;
      --b;
    }
    if (a == 0) q_lo = std::fmaf(0.0f, s, cell.min[k]);
    if (b == 0) q_hi = -std::fmaf(0.0f, s, -cell.max[k]);
    b_lo = static_cast<uint8_t>(a), b_hi = static_cast<uint8_t>(b);
  }

  void IntervalNode(uint32_t at, Box cell, const std::vector<uint32_t>& ids, uint32_t depth) {
    const Box content = bounds(tris_, ids);
    // A node that trims empty space around the content comes first, on the
    // axis where the cell is emptiest, in one of the two single-child forms
    // by depth.
    unsigned t = 0;
    float ratio = 2.0f;
    for (unsigned j = 0; j < 3; ++j) {
      const float span = cell.max[j] - cell.min[j];
      const float r = span > 0 ? (content.max[j] - content.min[j]) / span : 1.0f;
      if (r < ratio) ratio = r, t = j;
    }
    // Content 5 wide in a cell of 10 is trimmed, content 7 wide is not. A flat cell counts as
    // full, with ratio 1.
    if (ratio < 0.6f) {
      const unsigned k = t;
      uint8_t b_lo, b_hi;
      float q_lo, q_hi;
      Quantise(cell, k, content.min[k], content.max[k], b_lo, b_hi, q_lo, q_hi);
      // With both bytes 0 the child would be the same cell again, so the code goes on to a
      // two-child node instead.
      if (b_lo != 0 || b_hi != 0) {
        ++mesh_.interior;
        Box child = cell;
        child.min[k] = q_lo, child.max[k] = q_hi;
        // Has to be the next allocation, because the second form below stores no address for its
        // child.
        const uint32_t child_at = w_.Take(12);
        if (depth % 2 == 0) {
          // Bit 3 clear: one interval (+10, +11), the child at word +4.
          rex::Store16(w_.base, at, static_cast<uint16_t>(k << 1));
          rex::Store8(w_.base, at + 10, b_lo);
          rex::Store8(w_.base, at + 11, b_hi);
          rex::Store32(w_.base, at + 4, child_at);
        } else {
          // Bit 3 set without child B: child A's interval (+9, +8), stored
          // directly after the node.
          rex::Store16(w_.base, at, static_cast<uint16_t>((k << 1) | 8));
          rex::Store8(w_.base, at + 9, b_lo);
          rex::Store8(w_.base, at + 8, b_hi);
          rex::Store32(w_.base, at + 4, 0);
        }
        ++mesh_.single_child;
        return Node(child_at, child, ids, depth + 1);
      }
    }
    const unsigned k = longest(content);
    std::vector<std::pair<float, uint32_t>> order;
    // Minimum plus maximum is twice the centre, which is enough for sorting; the id as second key
    // fixes the order of equal centres.
    for (uint32_t i : ids) order.push_back({tri_min(tris_[i], k) + tri_max(tris_[i], k), i});
    std::sort(order.begin(), order.end());
    std::vector<uint32_t> a_ids, b_ids;
    // Each triangle goes to one half only, five dividing into two and three, so leaves share none;
    // the halves' intervals may overlap instead.
    for (size_t i = 0; i < order.size(); ++i) (i < order.size() / 2 ? a_ids : b_ids).push_back(order[i].second);
    const Box ca = bounds(tris_, a_ids), cb = bounds(tris_, b_ids);
    uint8_t b8, b9, b10, b11;
    float a_lo, a_hi, b_lo, b_hi;
    // The byte order is mirrored: child A has its low end at +9 and its high end at +8, child B
    // its low end at +10 and its high end at +11.
    Quantise(cell, k, ca.min[k], ca.max[k], b9, b8, a_lo, a_hi);
    Quantise(cell, k, cb.min[k], cb.max[k], b10, b11, b_lo, b_hi);
    // Four zero bytes mean neither child is narrower than the cell. Up to depth 8 halving the list
    // is still accepted; deeper, the node becomes a leaf, before the interior count is raised.
    if (b8 == 0 && b9 == 0 && b10 == 0 && b11 == 0 && depth > 8) return Leaf(at, ids);
    ++mesh_.interior;
    rex::Store16(w_.base, at, static_cast<uint16_t>((k << 1) | 8));
    rex::Store8(w_.base, at + 8, b8);
    rex::Store8(w_.base, at + 9, b9);
    rex::Store8(w_.base, at + 10, b10);
    rex::Store8(w_.base, at + 11, b11);
    Box cell_a = cell, cell_b = cell;
    cell_a.min[k] = a_lo, cell_a.max[k] = a_hi;
    cell_b.min[k] = b_lo, cell_b.max[k] = b_hi;
    // Child A must directly follow the node, since only B's address is stored, at +4.
    const uint32_t a_at = w_.Take(12);
    Node(a_at, cell_a, a_ids, depth + 1);
    const uint32_t b_at = w_.Take(12);
    Node(b_at, cell_b, b_ids, depth + 1);
    rex::Store32(w_.base, at + 4, b_at);
  }

  Writer& w_;
  // Held by reference, so BuildKdMesh may move the triangles away only after the tree is written.
  const std::vector<KdTriangle>& tris_;
  const KdMeshOptions& o_;
  KdMesh& mesh_;
  float split_scale_, byte_scale_;
};

}  // namespace

KdMesh BuildKdMesh(uint8_t* base, uint32_t at, const std::vector<KdTriangle>& triangles,
                   const KdMeshOptions& o) {
  KdMesh mesh;
  Writer w{base, at};
  mesh.node = w.Take(48, 16);
  const uint32_t sections = std::max<uint32_t>(1, o.sections);
  const uint32_t table = w.Take(s::kMeshSectionSize * sections, 16);
  rex::Store32(base, mesh.node + s::kNodeType, 6);
  rex::Store32(base, mesh.node + s::kMeshSectionCount, sections);
  rex::Store32(base, mesh.node + s::kMeshSections, table);
  rex::Store32(base, mesh.node + s::kMeshFormatWord, o.interval_nodes ? 1 : 0);
  const bool fixed = o.vertex_format == s::kVertexFormatFixed16;
  const uint32_t position_bytes = fixed ? 6 : 12;
  const uint32_t stride = position_bytes + o.attribute_bytes;
  const float unit = std::ldexp(1.0f, o.shift);
  // Rounded up, so late sections can be short or empty: 5 triangles over 4 sections give 2, 2, 1
  // and 0.
  const size_t per = (triangles.size() + sections - 1) / sections;
  for (uint32_t si = 0; si < sections; ++si) {
    const uint32_t sec = table + s::kMeshSectionSize * si;
    mesh.sections.push_back(sec);
    const size_t first = std::min(triangles.size(), per * si), last = std::min(triangles.size(), first + per);
    std::vector<KdTriangle> tris(triangles.begin() + first, triangles.begin() + last);
    const auto count = static_cast<uint32_t>(tris.size());
    // Corners are not shared: triangle i owns vertices 3i to 3i + 2. The indices are 16 bits wide,
    // which is enough for 21845 triangles a section.
    const uint32_t vertices = w.Take(3 * count * stride + 16, 16);
    const uint32_t records = w.Take(8 * count + 8, 8);
    for (uint32_t i = 0; i < count; ++i) {
      for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t v = vertices + (3 * i + c) * stride;
        for (uint32_t k = 0; k < 3; ++k) {
          if (fixed) {
            // With shift 4, a coordinate of 1.03 is stored as 16 and decodes to 1.0. Values
            // outside the 16-bit range are clamped, which moves the corner.
            const long q = std::clamp(std::lround(tris[i].v[c][k] * unit), -32768L, 32767L);
            rex::Store16(base, v + 2 * k, static_cast<uint16_t>(static_cast<int16_t>(q)));
            // What the decoder makes of it.
            tris[i].v[c][k] = static_cast<float>(static_cast<int16_t>(q)) * (1.0f / unit);
          } else {
            rex::StoreF32(base, v + 4 * k, tris[i].v[c][k]);
          }
        }
        for (uint32_t b = 0; b < o.attribute_bytes; ++b) rex::Store8(base, v + position_bytes + b, static_cast<uint8_t>(i + c + b));
        rex::Store16(base, records + 8 * i + 2 * c, static_cast<uint16_t>(3 * i + c));
      }
      rex::Store16(base, records + 8 * i + 6, tris[i].surface);
    }
    rex::Store32(base, sec + s::kSectionVertices, vertices);
    rex::Store8(base, sec + s::kSectionFormat, o.vertex_format);
    rex::Store8(base, sec + s::kSectionShift, o.shift);
    // The step from vertex to vertex is the sum of these two fields: 12 and 4 give 16.
    rex::Store16(base, sec + s::kSectionStrideA, static_cast<uint16_t>(position_bytes));
    rex::Store16(base, sec + s::kSectionStrideB, o.attribute_bytes);
    rex::Store32(base, sec + s::kSectionTriangles, records);
    rex::Store32(base, sec + 16, count);
    std::vector<uint32_t> ids(count);
    for (uint32_t i = 0; i < count; ++i) ids[i] = i;
    Box box = bounds(tris, ids);
    if (count == 0) box = {};
    for (unsigned k = 0; k < 3; ++k) {
      rex::StoreF32(base, sec + s::kSectionMin + 4 * k, box.min[k]);
      rex::StoreF32(base, sec + s::kSectionMax + 4 * k, box.max[k]);
    }
    const uint32_t root = w.Take(o.interval_nodes ? 12 : 8, 16);
    rex::Store32(base, sec + s::kSectionRoot, root);
    TreeWriter(w, tris, o, mesh).Node(root, box, ids, 0);
    // Triangle numbers restart at 0 in each section, so the stamp array is sized for the largest
    // section, not for the sum.
    mesh.stamp_words = std::max(mesh.stamp_words, count);
    mesh.decoded.push_back(std::move(tris));
  }
  if (o.with_instance_block) {
    // Only split trees can list a triangle twice, and only they get stamps. The block is 12 bytes,
    // with the array's address at +8, then one word per stamp; 5 stamps make 32 bytes.
    const uint32_t words = o.interval_nodes ? 0 : mesh.stamp_words;
    mesh.instance_block = w.Take(4 + 8 + 4 * words, 16);
    rex::Store32(base, mesh.node + s::kNodeDataOffset, 4);
    if (!o.interval_nodes) {
      mesh.stamps = mesh.instance_block + 12;
      rex::Store32(base, mesh.instance_block + 8, mesh.stamps);
    }
  }
  mesh.end = w.next;
  return mesh;
}

void WriteQueryConstants(uint8_t* base) {
  auto f = [base](uint32_t a, float v) { rex::StoreF32(base, a, v); };
  f(kConstA80, 0.0f);
  f(kConstAD8, 1.0f);
  f(tb::kConst4074, 1e-9f);
  f(s::kImageNegativeDetLimit, -1e-9f);
  f(s::kImageDetToleranceFactor, 1e-5f);
  // These limits are vectors, so each value is written to four consecutive floats.
  for (uint32_t k = 0; k < 4; ++k) {
    f(s::kImageVectorSweepEpsilon + 4 * k, 1e-9f);
    f(s::kImageVectorDetToleranceFactor + 4 * k, 1e-5f);
    f(s::kImageSegmentLimitVector + 4 * k, 1.0f);
  }
  f(tb::kConst16114, 1e-6f);
  f(tb::kConst62DFC, 1e-12f);
  f(s::kImageMinNormalSquared, 1e-12f);
  f(tb::kImageMinusOne, -1.0f);
  f(tb::kImageHalf, 0.5f);
  f(s::kImageHitNormalTolerance, 1e-4f);
  f(s::kImageLowLimit, -1e30f);
  f(tb::kConst6484, 1e30f);
  f(s::kImageSplitScale, 1.0f / 65535.0f);
  f(tb::kImageByteToUnit, 1.0f / 255.0f);
  f(tb::kConst3254, 1.0f);
  f(s::kImageDefaultLimit, 1.0f);
  f(s::kKdRayLengthThreshold, 0.5f);
  // Starts above the zeroed stamps of a newly built mesh, so none of them equals the counter yet.
  rex::Store32(base, s::kKdQueryStamp, 1);
  // Elements 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix.
  for (uint32_t m : {s::kQueryIdentityMatrix, tb::kConst62EB0})
    for (uint32_t i = 0; i < 16; ++i) f(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
}

uint32_t BuildSurfaceTable(uint8_t* base, uint32_t at, const std::vector<uint32_t>& flags,
                           uint32_t stride) {
  // Writes one word per entry and leaves the bytes up to the next entry as they were; a stride
  // below 4 would make entries overlap.
  for (size_t i = 0; i < flags.size(); ++i) rex::Store32(base, at + static_cast<uint32_t>(i) * stride, flags[i]);
  return at;
}

// Centres lie in the box and corners up to `size` away from them on each axis, so a box from 0 to
// 10 with size 1 can give corners from -1 to 11.
std::vector<KdTriangle> RandomTriangles(uint32_t seed, uint32_t count, float lo, float hi, float size) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(lo, hi), off(-size, size);
  std::vector<KdTriangle> out(count);
  for (uint32_t i = 0; i < count; ++i) {
    // A braced list is evaluated left to right, so the draws go to x, y and z in a fixed order.
    const KdVec c{pos(rng), pos(rng), pos(rng)};
    for (KdVec& v : out[i].v) v = {c.x + off(rng), c.y + off(rng), c.z + off(rng)};
    out[i].surface = static_cast<uint16_t>(i % 4);
  }
  return out;
}

}  // namespace tb::test
