#pragma once
// Builders of scene node trees in guest memory for tests and benchmarks: the
// tree record, nodes of every type (group, mesh, transform, attach, attach
// table, skinned, switch and the typed shapes), mesh sections with packed
// vertices and triangles, and the root's transform and attach tables.
//
//   SceneTreeBuilder tree(base(), 0x83800000);
//   const uint32_t root = tree.AttachTable();
//   const uint32_t t = tree.Transform(root, kMatrix);
//   tree.Mesh(t, {section});
//   const uint32_t record = tree.Finish();   // record, tables and names
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tb::test {

// One mesh section: positions of vertex format 3 (three signed 16-bit
// components, scaled by 2^-shift), triangles of three vertex indices and a
// surface id.
struct TreeSection {
  std::vector<std::array<int16_t, 3>> positions;
  std::vector<std::array<uint16_t, 3>> triangles;
  std::vector<uint16_t> surfaces;  // one per triangle; 0 when missing
  uint8_t format = 3;
  uint8_t shift = 0;
  uint16_t stride_a = 6, stride_b = 0;  // the stride is their sum
  uint32_t kd_root = 0;
};

class SceneTreeBuilder {
 public:
  // The type and format names the type handler compares, at their image
  // addresses (the format name is also the plain instance areas' name).
  static constexpr uint32_t kImageTypeName = 0x820008C0;
  static constexpr uint32_t kImageFormatName = 0x8206A6E8;
  static constexpr const char* kTypeName = "stre";
  static constexpr const char* kFormatName = "tbtree";
  // Node types.
  static constexpr uint32_t kGroup = 0, kMesh = 6, kTransform = 7, kAttach = 9,
                            kTransformAlt = 10, kAttachTable = 11, kSkin = 12, kSwitch = 13;

  // Records and nodes are laid out from `address` on, 16-byte aligned.
  SceneTreeBuilder(uint8_t* base, uint32_t address);

  // Writes the type and format names into the image.
  static void WriteImageNames(uint8_t* base);

  // Each node joins `parent`'s children at the end; parent 0 adds it to the
  // top-level list, whose first node is the root. Returns its address.
  uint32_t Node(uint32_t type, uint32_t parent = 0, uint32_t size = 48);
  uint32_t Group(uint32_t parent = 0) { return Node(kGroup, parent); }
  uint32_t Switch(uint32_t parent = 0) { return Node(kSwitch, parent); }
  // The root's attach table node (type 11); its tables are laid out by
  // Finish with one entry per Transform and Attach node.
  uint32_t AttachTable(uint32_t parent = 0);
  // A transform node (type 7 or 10) with its matrix (16 floats, row by row;
  // null for the identity) and the next transform index.
  uint32_t Transform(uint32_t parent, const float* matrix = nullptr, uint32_t type = kTransform);
  // A 240-byte attach node with its offset vector and the next attach index
  // (also its copy index at +234); its matrix starts as the identity.
  uint32_t Attach(uint32_t parent, std::array<float, 3> offset = {0, 0, 0});
  // A mesh node with its sections; kd_format non-zero gives it no stamps.
  uint32_t Mesh(uint32_t parent, const std::vector<TreeSection>& sections, uint32_t kd_format = 0);
  // The address of section i of a mesh node.
  uint32_t Section(uint32_t mesh, uint32_t i) const;

  // The record's surface table (+24), its entry size (+28) and whether hits
  // take their surface entry's address (+30); set before Finish.
  void SurfaceTable(uint32_t table, uint16_t entry_size, bool entry_addresses = false) {
    surfaces_ = table;
    surface_size_ = entry_size;
    surface_ids_ = entry_addresses ? 1 : 0;
  }

  // Lays out the root's transform and attach tables (zeroed, for the type
  // handler to fill, or filled with `fill_tables`) and the 36-byte tree
  // record; writes the image names. Returns the record.
  uint32_t Finish(float scale = 1.0f, bool fill_tables = false);
  uint32_t root() const { return top_.empty() ? 0 : top_.front(); }
  uint32_t record() const { return record_; }
  uint32_t transform_table() const { return transform_table_; }
  uint32_t attach_table() const { return attach_table_; }
  const std::vector<uint32_t>& attach_nodes() const { return attaches_; }
  const std::vector<uint32_t>& transform_nodes() const { return transforms_; }
  // The first free address after everything built so far.
  uint32_t end() const { return next_; }

 private:
  uint32_t Allocate(uint32_t size);
  void Link(uint32_t parent, uint32_t node);

  uint8_t* base_;
  uint32_t next_;
  uint32_t record_ = 0, transform_table_ = 0, attach_table_ = 0, table_node_ = 0;
  uint32_t surfaces_ = 0;
  uint16_t surface_size_ = 0, surface_ids_ = 0;
  std::vector<uint32_t> top_, transforms_, attaches_;
};

}  // namespace tb::test
