#pragma once
// Builders of model data for tests: node trees with a data block per node,
// and model headers.
#include <cstdint>

#include "tb_pch.h"

namespace tb::test {

class NodeTreeBuilder {
 public:
  static constexpr uint32_t kDataSize = 0x200;  // room for kind 7's state offset at +426

  NodeTreeBuilder(uint8_t* base, uint32_t at) : base_(base), next_(at) {}

  // A node of `kind` as the last child of `parent` (0: the last top node).
  uint32_t Add(uint32_t kind, uint32_t parent = 0) {
    const uint32_t node = next_;
    const uint32_t data = node + 0x20;
    next_ += 0x20 + kDataSize;
    rex::FillBytes(base_, node, 0, 0x20 + kDataSize);
    rex::Store8(base_, node + 1, static_cast<uint8_t>(kind));
    rex::Store32(base_, node + 4, data);
    rex::Store32(base_, node + 8, parent);
    uint32_t last = parent ? rex::Load32(base_, parent + 20) : first_top_;
    if (last == 0) {
      if (parent) rex::Store32(base_, parent + 20, node);
      else first_top_ = node;
    } else {
      while (rex::Load32(base_, last + 12)) last = rex::Load32(base_, last + 12);
      rex::Store32(base_, last + 12, node);
      rex::Store32(base_, node + 16, last);
    }
    return node;
  }
  uint32_t first() const { return first_top_; }
  static uint32_t Data(uint8_t* base, uint32_t node) { return rex::Load32(base, node + 4); }

 private:
  uint8_t* base_;
  uint32_t next_;
  uint32_t first_top_ = 0;
};

// A model header whose first node is `first`; other fields zero.
inline void WriteModelHeader(uint8_t* base, uint32_t header, uint32_t first, uint16_t parts = 0,
                             uint32_t joint_map = 0) {
  rex::FillBytes(base, header, 0, 64);
  rex::Store32(base, header + 0, first);
  rex::Store32(base, header + 4, joint_map);
  rex::Store16(base, header + 14, parts);
  rex::StoreF32(base, header + 16, 1.0f);
}

}  // namespace tb::test

namespace tb::test {

// Data of a positioned node: the offset from its parent and its part
// numbers (kind 1 +2; kinds 2 and 3 +14, +16, +18; kind 21 +12).
inline void WritePositioned(uint8_t* base, uint32_t node, int16_t part, float x = 0, float y = 0,
                            float z = 0, int16_t second = -1, int16_t third = -1) {
  const uint32_t data = NodeTreeBuilder::Data(base, node);
  switch (rex::Load8(base, node + 1)) {
    case 1: rex::Store16(base, data + 2, static_cast<uint16_t>(part)); return;
    case 21: rex::Store16(base, data + 12, static_cast<uint16_t>(part)); break;
    default:
      rex::Store16(base, data + 14, static_cast<uint16_t>(part));
      rex::Store16(base, data + 16, static_cast<uint16_t>(second));
      rex::Store16(base, data + 18, static_cast<uint16_t>(third));
  }
  rex::StoreF32(base, data + 0, x);
  rex::StoreF32(base, data + 4, y);
  rex::StoreF32(base, data + 8, z);
}

// The node flags asking for a joint's second (0x100) and third (0x200) matrix.
inline void SetJointFlags(uint8_t* base, uint32_t node, uint16_t flags) {
  rex::Store8(base, node, static_cast<uint8_t>(flags >> 8));
}

}  // namespace tb::test
