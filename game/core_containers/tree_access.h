#pragma once
// Node access for the block tree's translations: every tree shares one
// sentinel, and a tree is reached through any of its nodes.
#include "core_containers/containers.h"

namespace tb::tree {

inline BlockTreeNode& Node(uint8_t* base, uint32_t address) {
  return View<BlockTreeNode>(base, address);
}
inline bool IsRed(uint8_t* base, uint32_t address) {
  return Node(base, address).colour == kTreeRed;
}
inline uint32_t FindRoot(uint8_t* base, uint32_t node) {
  while (true) {
    uint32_t parent = Node(base, node).parent;
    if (parent == kTreeSentinel) return node;
    node = parent;
  }
}

}  // namespace tb::tree
