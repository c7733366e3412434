/*
 * Lays out a scene tree in guest memory by handing out zeroed blocks from an address that moves
 * upwards. Each node call takes a block, writes its type and hangs it in the tree by address: +4
 * holds a node's first child, +12 its next sibling, and 0 ends a chain. Transform and attach nodes
 * are also remembered in creation order, and that order gives both the index stored in the node
 * and its slot in the tables. Finish sizes those tables from the remembered lists and writes the
 * record that points at the root, so it comes after the last node.
 */
#include "support/scene_tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rex/memory.h"

namespace tb::test {

namespace {
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void put_matrix(uint8_t* base, uint32_t at, const float* m) {
  for (uint32_t i = 0; i < 16; ++i) rex::StoreF32(base, at + 4 * i, m[i]);
}
void put_string(uint8_t* base, uint32_t at, const char* s) {
  rex::WriteBytes(base, at, s, std::strlen(s) + 1);
}
}  // namespace

SceneTreeBuilder::SceneTreeBuilder(uint8_t* base, uint32_t address)
    : base_(base), next_((address + 15) & ~15u) {}

void SceneTreeBuilder::WriteImageNames(uint8_t* base) {
  put_string(base, kImageTypeName, kTypeName);
  put_string(base, kImageFormatName, kFormatName);
}

// Rounds the next free address up to 16 after each block: a 36-byte record moves it on by 48. The
// zeroing matters, since the child and sibling words of a new node must read as 0 for Link to find
// the end of a chain.
uint32_t SceneTreeBuilder::Allocate(uint32_t size) {
  const uint32_t at = next_;
  for (uint32_t i = 0; i < size; ++i) rex::Store8(base_, at + i, 0);
  next_ = (at + size + 15) & ~15u;
  return at;
}

void SceneTreeBuilder::Link(uint32_t parent, uint32_t node) {
  if (parent == 0) {
    // Top-level nodes have no parent word to start from, so the last one is taken from top_ and
    // chained through its sibling word; the first stays at the front as the root.
    if (!top_.empty()) {
      uint32_t last = top_.back();
      rex::Store32(base_, last + 12, node);
    }
    top_.push_back(node);
    return;
  }
  uint32_t child = rex::Load32(base_, parent + 4);
  if (child == 0) {
    rex::Store32(base_, parent + 4, node);
    return;
  }
  while (rex::Load32(base_, child + 12) != 0) child = rex::Load32(base_, child + 12);
  rex::Store32(base_, child + 12, node);
}

uint32_t SceneTreeBuilder::Node(uint32_t type, uint32_t parent, uint32_t size) {
  // At least 48 bytes, since mesh and attach table nodes have words written as far as +36.
  const uint32_t node = Allocate(std::max<uint32_t>(size, 48));
  rex::Store32(base_, node + 16, type);
  Link(parent, node);
  return node;
}

uint32_t SceneTreeBuilder::AttachTable(uint32_t parent) {
  const uint32_t node = Node(kAttachTable, parent, 48);
  // The first table node is the one Finish fills in; a later one keeps its zeroed words.
  if (table_node_ == 0) table_node_ = node;
  return node;
}

uint32_t SceneTreeBuilder::Transform(uint32_t parent, const float* matrix, uint32_t type) {
  const uint32_t node = Node(type, parent, 176);
  put_matrix(base_, node + 96, matrix ? matrix : kIdentity);
  // The index is taken before the node is added, so the first transform gets 0 and matches entry 0
  // of the transform table.
  rex::Store32(base_, node + 160, static_cast<uint32_t>(transforms_.size()));
  transforms_.push_back(node);
  return node;
}

uint32_t SceneTreeBuilder::Attach(uint32_t parent, std::array<float, 3> offset) {
  const uint32_t node = Node(kAttach, parent, 240);
  put_matrix(base_, node + 96, kIdentity);
  const uint32_t index = static_cast<uint32_t>(attaches_.size());
  rex::Store32(base_, node + 160, index);
  for (uint32_t k = 0; k < 3; ++k) rex::StoreF32(base_, node + 200 + 4 * k, offset[k]);
  rex::Store16(base_, node + 234, static_cast<uint16_t>(index));
  // Bytes of the game data the copies must carry along.
  for (uint32_t i = 164; i < 200; ++i) rex::Store8(base_, node + i, uint8_t(i));
  rex::Store8(base_, node + 239, 0xA5);
  attaches_.push_back(node);
  return node;
}

uint32_t SceneTreeBuilder::Mesh(uint32_t parent, const std::vector<TreeSection>& sections,
                                uint32_t kd_format) {
  const uint32_t node = Node(kMesh, parent, 48);
  // One block for the whole array keeps the 72-byte sections side by side, which Section relies on
  // to reach section i.
  const uint32_t array = sections.empty() ? 0 : Allocate(72 * static_cast<uint32_t>(sections.size()));
  rex::Store32(base_, node + 24, static_cast<uint32_t>(sections.size()));
  rex::Store32(base_, node + 28, array);
  rex::Store32(base_, node + 32, kd_format);
  for (uint32_t s = 0; s < sections.size(); ++s) {
    const TreeSection& in = sections[s];
    const uint32_t at = array + 72 * s;
    const uint32_t stride = uint32_t(in.stride_a) + in.stride_b;
    // A position takes 6 bytes even when the stride is smaller, hence the lower bound. The 4 extra
    // bytes give an empty list an address of its own, as a zero-sized block would share its
    // address with the next one.
    const uint32_t vertices = Allocate(std::max<uint32_t>(stride, 6) * static_cast<uint32_t>(in.positions.size()) + 4);
    const uint32_t triangles = Allocate(8 * static_cast<uint32_t>(in.triangles.size()) + 4);
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    // The size of one raw step: with shift 4 it is 0.0625, so a stored 24 stands for 1.5.
    const float unit = std::ldexp(1.0f, -int(in.shift));
    for (uint32_t v = 0; v < in.positions.size(); ++v) {
      for (uint32_t k = 0; k < 3; ++k) {
        rex::Store16(base_, vertices + stride * v + 2 * k, static_cast<uint16_t>(in.positions[v][k]));
        const float p = in.positions[v][k] * unit;
        // The first vertex sets both corners, so the box doesn't stretch to the origin; with no
        // vertices it stays all zero.
        if (v == 0 || p < lo[k]) lo[k] = p;
        if (v == 0 || p > hi[k]) hi[k] = p;
      }
    }
    for (uint32_t t = 0; t < in.triangles.size(); ++t) {
      for (uint32_t k = 0; k < 3; ++k) rex::Store16(base_, triangles + 8 * t + 2 * k, in.triangles[t][k]);
      // A triangle is 8 bytes, three 16-bit indices and then the surface id: triangle 2 starts at
      // 16 and has its id at 22.
      rex::Store16(base_, triangles + 8 * t + 6, t < in.surfaces.size() ? in.surfaces[t] : 0);
    }
    rex::Store32(base_, at + 0, vertices);
    rex::Store8(base_, at + 4, in.format);
    rex::Store8(base_, at + 5, in.shift);
    rex::Store16(base_, at + 6, in.stride_a);
    rex::Store16(base_, at + 8, in.stride_b);
    rex::Store32(base_, at + 12, triangles);
    rex::Store32(base_, at + 16, static_cast<uint32_t>(in.triangles.size()));
    rex::Store32(base_, at + 20, in.kd_root);
    for (uint32_t k = 0; k < 3; ++k) {
      rex::StoreF32(base_, at + 24 + 4 * k, lo[k]);
      rex::StoreF32(base_, at + 36 + 4 * k, hi[k]);
    }
  }
  return node;
}

uint32_t SceneTreeBuilder::Section(uint32_t mesh, uint32_t i) const {
  return rex::Load32(base_, mesh + 28) + 72 * i;
}

uint32_t SceneTreeBuilder::Finish(float scale, bool fill_tables) {
  WriteImageNames(base_);
  if (table_node_ != 0) {
    // The spare 4 bytes leave a zero word after the last entry.
    transform_table_ = Allocate(4 * static_cast<uint32_t>(transforms_.size()) + 4);
    attach_table_ = Allocate(4 * static_cast<uint32_t>(attaches_.size()) + 4);
    rex::Store32(base_, table_node_ + 28, static_cast<uint32_t>(attaches_.size()));
    rex::Store32(base_, table_node_ + 32, transform_table_);
    rex::Store32(base_, table_node_ + 36, attach_table_);
    if (fill_tables) {
      for (uint32_t i = 0; i < transforms_.size(); ++i) rex::Store32(base_, transform_table_ + 4 * i, transforms_[i]);
      for (uint32_t i = 0; i < attaches_.size(); ++i) rex::Store32(base_, attach_table_ + 4 * i, attaches_[i]);
    }
  }
  record_ = Allocate(36);
  put_string(base_, record_, kTypeName);
  // The type name takes 5 bytes with its terminator, so the format name follows it directly and
  // ends at +11, clear of the root word at +20.
  put_string(base_, record_ + 5, kFormatName);
  rex::Store32(base_, record_ + 20, root());
  rex::Store32(base_, record_ + 24, surfaces_);
  rex::Store16(base_, record_ + 28, surface_size_);
  rex::Store16(base_, record_ + 30, surface_ids_);
  rex::StoreF32(base_, record_ + 32, scale);
  return record_;
}

}  // namespace tb::test
