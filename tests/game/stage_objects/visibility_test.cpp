// Visibility of placed things and the height extent from a model's nodes.
#include "character_models/character_models.h"
#include "core_view/view.h"
#include "players/record_accessors.h"
#include "stage_objects/object_motion.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"

namespace tb::test {
namespace {

// Checks when a placed thing counts as visible, with doubles in place of the helper tests behind
// PositionVisibleTest and ViewDepthTest. The doubles read pass_sphere, rect_union and depth_record
// when they are called, so a test can change an outcome between two calls without setting the
// doubles up again. The recorders show which helpers ran and with what arguments.
class VisibilityTest : public WorldBench {
 protected:
  static constexpr uint32_t kCentre = kFixture, kEye = kFixture + 0x10, kDir = kFixture + 0x20;
  static constexpr uint32_t kDepthRecord = kFixture + 0x40, kCell = kFixture + 0x80;

  void SetUp() override {
    WorldBench::SetUp();
    // The limit is a squared distance: 25 stands for 5 units from the eye.
    WriteF32(kSquaredViewLimit, 25.0f);
    WriteF32(kConstB80, 2.0f);
    for (unsigned k = 0; k < 3; ++k) WriteF32(kCentre + 4 * k, 0), WriteF32(kEye + 4 * k, 0), WriteF32(kDir + 4 * k, 0);
    // With the eye at the origin and the direction (0, 0, 1), the depth of the centre is simply
    // its z, which is why Depth() sets only that component.
    WriteF32(kDir + 8, 1);
    sphere = &Double(slots::WithinViewCutoff, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pass_sphere; });
    Double(slots::RoomRectUnion, [this](PPCContext& c, uint8_t*) { c.r3.u64 = rect_union; });
    // The two shape tests answer 5 and 6, neither a plain 0 or 1, so the value returned tells
    // which of them decided.
    plane = &Double(slots::PlaneSideTest, [](PPCContext& c, uint8_t*) { c.r3.u64 = 5; });
    rect = &Double(slots::ClosestPointsBetweenSegments, [](PPCContext& c, uint8_t*) { c.r3.u64 = 6; });
    state = &Double(slots::DrawPassStateWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = depth_record; });
    Double(slots::PlayerViewPosition, [](PPCContext& c, uint8_t*) { c.r3.u64 = kEye; });
    Double(slots::CurrentPlayerWord4484, [](PPCContext& c, uint8_t*) { c.r3.u64 = kDir; });
    Double(slots::CurrentPlayerFloat4524, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    WriteF32(kDepthRecord + 4, 10.0f);  // far limit
    WriteF32(kDepthRecord + 8, 4.0f);   // from this depth on
  }
  uint32_t Placed(std::vector<uint8_t> rooms) { return PutPosition(base(), 3, {kThingObject, 0, 0, 0, 0, rooms, kCell}); }
  void Mark(uint32_t room) { WriteU8(kRoomStateTable + kDrawPassRoomSize * room, 1); }
  uint64_t Visible(uint32_t p, uint32_t flag, float r = 1) { return Call(slots::PositionVisibleTest, {p, kCentre, 0, flag}, {r}).r3; }
  // The z written here stays in kCentre for later calls in the same test.
  uint64_t Depth(float z, float r) {
    WriteF32(kCentre + 8, z);
    return Call(slots::ViewDepthTest, {kCentre}, {r}).r3;
  }

  uint32_t pass_sphere = 1, rect_union = 0, depth_record = 0;
  CallRecorder *sphere = nullptr, *plane = nullptr, *rect = nullptr, *state = nullptr;
};

TEST_F(VisibilityTest, AThingIsSeenOnlyThroughADrawnRoom) {
  const uint32_t p = Placed({2, 3});
  EXPECT_EQ(Visible(p, 1), 0u);
  // With neither room 2 nor room 3 marked, the answer is 0 before the sphere test is reached.
  // Marking room 3 alone is enough afterwards.
  EXPECT_EQ(sphere->count(), 0u);
  Mark(3);
  EXPECT_EQ(Visible(p, 0), 5u);  // the plane test's answer without a rectangle
  EXPECT_EQ(state->count(), 0u);  // no depth test without the flag
  rect_union = 1;
  EXPECT_EQ(Visible(p, 0), 6u);
  // The radius must reach the segment test as its first float argument; Visible() passes 1 by
  // default.
  EXPECT_EQ(rect->last().f[0], 1.0);
  pass_sphere = 0;
  EXPECT_EQ(Visible(p, 0), 0u);
}

TEST_F(VisibilityTest, TheViewDistanceLimitIsInclusive) {
  Mark(1);
  const uint32_t p = Placed({1});
  WriteF32(kEye, 3), WriteF32(kEye + 8, 4);  // 25 away
  EXPECT_EQ(Visible(p, 0), 5u);
  // 3 x 3 + 4 x 4 is exactly 25 and still passes; 4.01 makes it 25.08, just over the limit.
  WriteF32(kEye + 8, 4.01f);
  EXPECT_EQ(Visible(p, 0), 0u);
}

TEST_F(VisibilityTest, TheDepthLimitGrowsWithTheRadius) {
  EXPECT_EQ(Depth(100, 1), 1u);  // no depth record
  depth_record = kDepthRecord;
  struct Case {
    float z, r;
    uint64_t inside;
  } cases[] = {
      {4, 0.1f, 1},  // not past the depth the limit starts at
      {6, 1, 1},     // (6 - 4) / 1 x 2 + 4 = 8 < 10
      {7, 1, 0},     // 10: the limit must be greater
      {7, 2, 1},     // a larger sphere: 7
  };
  for (const auto& c : cases) EXPECT_EQ(Depth(c.z, c.r), c.inside) << c.z << " " << c.r;
  // With the flag the depth test can hide the thing.
  Mark(1);
  WriteF32(kCentre + 8, 7);
  EXPECT_EQ(Visible(Placed({1}), 1, 1), 0u);
}

// Builds a small model tree in guest memory and tests the node search, the node list and the
// height extent on it. The object leads to the model, the model to its header and the header to
// the root node. Nodes are 0x40 bytes apart, with the kind at +1, data at +4, parent at +8, next
// sibling at +12 and first child at +20.
class ObjectNodesTest : public WorldBench {
 protected:
  static constexpr uint32_t kObject = kFixture, kModel = kFixture + 0x100, kHeader = kFixture + 0x140;
  static constexpr uint32_t kNodes = kFixture + 0x200, kData = kFixture + 0x800, kVertices = kFixture + 0x900;
  static constexpr uint32_t kListed = kFixture + 0xA00;

  void SetUp() override {
    WorldBench::SetUp();
    const std::pair<uint32_t, float> images[] = {
        {kConstB80, 4}, {kConst3720, 0.5f}, {kConst4548, 0.75f}, {kImageHalf, 0.25f},
        {kConst36C0, 1}, {kModel98Offset, 10}};
    for (auto [at, v] : images) WriteF32(at, v);
    position = PutPosition(base(), 4, {kThingObject, kObject});
    PutObject(base(), kObject, {3, position, kModel});
    WriteU32(kModel + 8, kHeader);
    // Node() returns the node's address, so this sets the root's kind and hooks it into the header
    // at once.
    WriteU32(kHeader, Node(0, 1));
    WriteF32(kHeader + 24, 2);
    // root -> a (kind 8) -> a1; a's sibling b -> b1 (kind 24)
    Link(0, 1), Link(1, 2), Sibling(1, 3), Link(3, 4);
    Node(1, 8), Node(2, 1), Node(3, 1), Node(4, 24);
    WriteU32(Node(4, 24) + 4, kData);
    WriteU32(kData + 8, kVertices);
    WriteU16(kData + 12, 3);
    // The fractions show how heights become whole numbers: -2.3 has to give -2, which truncation
    // does and rounding down would not.
    const float ys[] = {1.7f, -2.3f, 5.9f};
    for (unsigned i = 0; i < 3; ++i) WriteF32(kVertices + 28 * i + 4, ys[i]);
    // Stands in for the refresh of a switch node. With switch_off set it clears the child link of
    // the node in r4, and the link stays cleared for the rest of the test.
    switches = &Double(slots::NodeStateByKind412, [this](PPCContext& c, uint8_t* b) {
      if (switch_off) Store32(b, c.r4.u32 + 20, 0);
    });
    Double(slots::ModelRootPosition, [](PPCContext& c, uint8_t* b) { StoreF32(b, c.r5.u32 + 4, 1.0f); });
  }
  // Writes only the kind byte, so a test can change a node's kind later and keep its links and
  // data.
  uint32_t Node(unsigned i, uint8_t kind) {
    WriteU8(kNodes + 0x40 * i + 1, kind);
    return kNodes + 0x40 * i;
  }
  void Link(unsigned parent, unsigned child) {
    WriteU32(kNodes + 0x40 * parent + 20, kNodes + 0x40 * child);
    WriteU32(kNodes + 0x40 * child + 8, kNodes + 0x40 * parent);
  }
  // Copies the parent from a, so a must have been linked to its parent first.
  void Sibling(unsigned a, unsigned b) {
    WriteU32(kNodes + 0x40 * a + 12, kNodes + 0x40 * b);
    WriteU32(kNodes + 0x40 * b + 8, ReadU32(kNodes + 0x40 * a + 8));
  }
  // Both floats are set to -1 beforehand, so a step that writes no extent is recognised by {-1,
  // -1}.
  std::pair<float, float> Extent(uint32_t mode) {
    WriteF32(position + 68, -1), WriteF32(position + 72, -1);
    Call(slots::ObjectModelNodeStep, {kObject, mode});
    return {ReadF32(position + 68), ReadF32(position + 72)};
  }

  uint32_t position = 0;
  bool switch_off = false;
  CallRecorder* switches = nullptr;
};

TEST_F(ObjectNodesTest, TheWalkFollowsTheRefreshedSwitchLinks) {
  EXPECT_EQ(Call(slots::FindModelNodeKind24, {kObject}).u32(), kNodes + 0x100);
  EXPECT_EQ(switches->count(), 1u);
  // A switch that drops its children: the walk goes on with its sibling.
  Node(2, 24);
  // Node 2 is a child of the switch and node 4 hangs under the switch's sibling; children come
  // first, so node 2 is found.
  EXPECT_EQ(Call(slots::FindModelNodeKind24, {kObject}).u32(), kNodes + 0x80);
  switch_off = true;
  // The refresh cuts node 2 off before the walk goes down, which shows that the child link is read
  // after the refresh and not before.
  EXPECT_EQ(Call(slots::FindModelNodeKind24, {kObject}).u32(), kNodes + 0x100);
  Node(4, 1);
  EXPECT_EQ(Call(slots::FindModelNodeKind24, {kObject}).u32(), 0u);
  Call(slots::ObjectModelNodesStep, {kModel});
  // Four searches refreshed the one kind 8 node once each, and the step over the whole model adds
  // the fifth call.
  EXPECT_EQ(switches->count(), 5u);
}

// Bottom is (-2 + 1) x 2 = -2 and top (5 + 1) x 2 = 12, a span of 14. Mode 4 gives the full top,
// mode 1 half the span (-2 + 7 = 5), mode 3 a quarter (-2 + 3.5 = 1.5). Model 76 swaps the two
// values. Model 98 swaps them and adds 10: in mode 2, three quarters give 8.5, so 18.5 and 8.
TEST_F(ObjectNodesTest, TheExtentByModeAndModel) {
  // Vertices 1, -2, 5 above a root at 1, unit 4 / 2: from -2 to 12.
  struct Case {
    int16_t model;
    uint32_t mode;
    std::pair<float, float> extent;
  } cases[] = {
      {3, 1, {-2, 5}}, {3, 3, {-2, 1.5f}}, {3, 4, {-2, 12}}, {76, 1, {5, -2}}, {98, 2, {18.5f, 8}},
  };
  for (const auto& c : cases) {
    WriteU16(kObject + 4, static_cast<uint16_t>(c.model));
    EXPECT_EQ(Extent(c.mode), c.extent) << c.model << " " << c.mode;
  }
}

TEST_F(ObjectNodesTest, AnExcludedOrMissingHeightNodeLeavesItsMark) {
  struct Case {
    uint32_t type;
    uint32_t listed[4];
    uint64_t not_listed;
  } cases[] = {
      {kExcludeOneNode, {kNodes + 0x100}, 0},
      {kExcludeOneNode, {kNodes}, 1},
      {kExcludeFourNodes, {1, 2, 3, kNodes + 0x100}, 0},
      {kExcludeFourNodes, {1, 2, 3, 4}, 1},
      {0, {kNodes + 0x100}, 1},
  };
  for (const auto& c : cases) {
    WriteU32(kHeader + 4, c.type);
    WriteU32(kHeader + 8, kListed);
    // Entries a case leaves out are written as 0. The third case has its match in the last of the
    // four entries, and the last case shows that a list under type 0 excludes nothing.
    for (unsigned k = 0; k < 4; ++k) WriteU32(kListed + 4 * k, c.listed[k]);
    EXPECT_EQ(Call(slots::NodeNotListed, {kHeader, kNodes + 0x100}).r3, c.not_listed);
  }
  // Excluded: the extent comes from the untouched start values.
  WriteU32(kHeader + 4, kExcludeOneNode);
  WriteU32(kListed, kNodes + 0x100);
  EXPECT_EQ(Extent(1), (std::pair<float, float>{200000, 2}));
  Node(4, 1);
  // Without a kind 24 node the step leaves the extent alone, unlike the excluded node above, for
  // which values are still written.
  EXPECT_EQ(Extent(1), (std::pair<float, float>{-1, -1}));
}

}  // namespace
}  // namespace tb::test
