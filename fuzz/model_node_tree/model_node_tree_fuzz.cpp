// Input: the record's spare room in state words (beyond the body's own), the
// body's node count, then per
// node its kind and its parent (an earlier node's number + 1, or 0 for a top
// node); the head's nodes follow the same way after its count.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "game/character_models/model_builders.h"
#include "rex/logging.h"

namespace {

using namespace tb;

constexpr uint32_t kBodyNodes = 0x3D000000, kHeadNodes = 0x3D100000;
constexpr uint32_t kBodyHeader = 0x3D200000, kHeadHeader = 0x3D200100, kRecord = 0x3D210000;
constexpr uint32_t kBuffer = 0x3D220000, kBufferRoom = 0x10000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint32_t kFoot = 0x400;  // guest memory from 0 that nothing may touch
constexpr size_t kMostNodes = 24;

struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
};

// Nodes of a tree; returns the first kind-23 node (the mount), or 0.
uint32_t build(uint8_t* base, uint32_t at, Reader& in, uint32_t& first) {
  test::NodeTreeBuilder tree(base, at);
  std::vector<uint32_t> nodes;
  uint32_t mount = 0;
  const size_t count = 1 + in.next() % kMostNodes;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t kind = 1 + in.next() % 23;
    const uint32_t parent_pick = in.next() % (nodes.size() + 1);
    const uint32_t node = tree.Add(kind, parent_pick == 0 ? 0 : nodes[parent_pick - 1]);
    nodes.push_back(node);
    if (kind == 23 && mount == 0) mount = node;
  }
  first = tree.first();
  return mount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 256) return 0;
  uint8_t* base = fuzz::GuestMemoryForRun();
  static bool quiet = [] {
    rex::GetLogger("models")->set_level(spdlog::level::off);
    rex::GetLogger("cpu")->set_level(spdlog::level::off);
    return true;
  }();
  (void)quiet;
  Reader in{data, size};
  const uint32_t spare = in.next();
  std::memset(rex::GuestToHost(base, 0), 0xA5, kFoot);
  std::memset(rex::GuestToHost(base, kBuffer), 0, kBufferRoom);
  rex::StoreF32(base, kConstA80, 0.0f);
  uint32_t body_first = 0, head_first = 0;
  uint32_t mount = build(base, kBodyNodes, in, body_first);
  build(base, kHeadNodes, in, head_first);
  test::WriteModelHeader(base, kBodyHeader, body_first);
  test::WriteModelHeader(base, kHeadHeader, head_first);
  rex::FillBytes(base, kRecord, 0, 64);
  rex::Store32(base, kRecord + 8, kBodyHeader);
  rex::Store32(base, kRecord + 16, kBuffer);

  PPCContext ctx{};
  ctx.r1.u64 = kStackTop - 0x100;
  slots::ModelPrepareStates.Call(ctx, base, kBodyHeader);
  // A record is made with room for its body's states (and, here, some more).
  const uint32_t room = std::min<uint32_t>(rex::Load16(base, kBodyHeader + 20) + spare, kBufferRoom / 4);
  rex::Store16(base, kRecord + 2, static_cast<uint16_t>(room));
  slots::ModelInitNodeStates.Call(ctx, base, kRecord, body_first);
  if (mount != 0) slots::CharacterModelAttachPart.Call(ctx, base, kRecord, mount, kHeadHeader);

  for (uint32_t a = 0; a < kFoot; ++a)
    if (rex::Load8(base, a) != 0xA5) __builtin_trap();
  // The states stay inside the record's room.
  for (uint32_t a = kBuffer + 4u * room; a < kBuffer + kBufferRoom; ++a)
    if (rex::Load8(base, a) != 0) __builtin_trap();
  return 0;
}
