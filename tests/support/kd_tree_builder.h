#pragma once
// Builds mesh nodes with k-d trees in guest memory for the query tests and
// benchmarks: from a triangle soup, in either node format (split nodes or
// interval nodes), with float or 16-bit fixed-point vertex positions,
// attribute bytes after the positions, one or more sections, a surface
// table and an instance block with the node's stamp array.
#include <cstdint>
#include <vector>

namespace tb::test {

struct KdVec {
  float x = 0, y = 0, z = 0;
  float& operator[](unsigned k) { return k == 0 ? x : (k == 1 ? y : z); }
  float operator[](unsigned k) const { return k == 0 ? x : (k == 1 ? y : z); }
};

struct KdTriangle {
  KdVec v[3];
  uint16_t surface = 0;
};

struct KdMeshOptions {
  bool interval_nodes = false;  // the mesh node's format word
  uint8_t vertex_format = 4;    // 3: signed 16-bit positions times 2^-shift
  uint8_t shift = 0;
  uint16_t attribute_bytes = 4;  // bytes after each position
  uint32_t leaf_triangles = 4;   // at most this many per leaf, where a split helps
  uint32_t sections = 1;         // triangles are dealt to the sections in runs
  uint32_t max_depth = 40;
  // Leaves of single triangles may repeat a triangle in several leaves.
  bool with_instance_block = true;
};

struct KdMesh {
  uint32_t node = 0;            // the type-6 scene node
  uint32_t instance_block = 0;  // 0 without one
  uint32_t stamps = 0;          // the node's stamp array, or 0
  uint32_t end = 0;             // first free byte after everything built
  uint32_t stamp_words = 0;     // largest triangle count of a section
  std::vector<uint32_t> sections;
  // The triangles as the queries see them (fixed-point positions rounded),
  // section by section in index order.
  std::vector<std::vector<KdTriangle>> decoded;
  uint32_t leaves = 0, interior = 0;
  uint32_t single_child = 0;  // interval nodes of one child (both forms)
};

// Lays the mesh out from guest address `at` (16-byte aligned) on. The image
// constants for the split scale and byte scale must be written first: the
// builder places splits and intervals exactly as the descents read them.
KdMesh BuildKdMesh(uint8_t* base, uint32_t at, const std::vector<KdTriangle>& triangles,
                   const KdMeshOptions& options);

// A surface flag table of one word per surface with `stride` bytes between
// entries; its address.
uint32_t BuildSurfaceTable(uint8_t* base, uint32_t at, const std::vector<uint32_t>& flags,
                           uint32_t stride);

// The image constants, limits and option words the queries read, with
// small positive epsilons, one half, the limits +-1e30, the split and byte
// scales 1/65535 and 1/255, the stamp counter at 1 and identity matrices.
void WriteQueryConstants(uint8_t* base);

// Seeded random triangles inside the box [lo, hi]^3, each no larger than
// `size` on any axis.
std::vector<KdTriangle> RandomTriangles(uint32_t seed, uint32_t count, float lo, float hi, float size);

}  // namespace tb::test
