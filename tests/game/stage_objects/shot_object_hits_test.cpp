// Shots against placed objects: which objects take part, the order of an
// object tree, the part struck and its local point, the depth limit, whether
// the shot stops, the port's hit hook and the coarse box test in front.
#include <array>
#include <map>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/shot_hit_list.h"
#include "game_hooks/game_hooks.h"
#include "render_draw/render_draw.h"
#include "render_models/render_models.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"
#include "image_constants.h"

namespace tb::test {
namespace {

using V3 = std::array<float, 3>;

// One AddShotHit call, unpacked in the order the double lists the values, since the brace
// initialiser fills the fields by position. Values are copied during the call, except model and
// frame_point, which stay guest addresses and are read afterwards.
struct RecordedHit {
  uint32_t shot, position, kind, reserved, part, glass;
  float depth;
  uint32_t model, stop, ending, frame_point;
  V3 point, normal;
};

// Runs the object hit code with the matrix update, ray tests, hit hook and hit recorder replaced
// by doubles. The doubles read their answers from the fields below at call time, so a test can
// change a field between two shots. Each test gets a fresh fixture, but loops inside a test must
// clear hits and similar lists themselves.
class ShotObjectHitsTest : public WorldBench {
 protected:
  static constexpr uint32_t kShot = kFixture;
  static constexpr uint32_t kObjects = kFixture + 0x1000, kModels = kFixture + 0x8000;
  static constexpr uint32_t kFirstModel = kFixture + 0x20000, kSecondModel = kFixture + 0x20100;
  static constexpr uint32_t kFirstTable = kFixture + 0x20200, kSecondTable = kFixture + 0x20300;
  static constexpr uint32_t kNodeTable = kFixture + 0x20400, kPane = kFixture + 0x20500;

  // The shot starts at the origin and points down -z, and its tested segment is 100 long, so it
  // ends at (0, 0, -100). The float at kShot + 52 is the depth limit, 50, which cuts off hits well
  // before the segment's end.
  void SetUp() override {
    WorldBench::SetUp();
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConst3F1C, 100.0f);
    Put3(kShot, {0, 0, 0});
    Put3(kShot + 12, {0, 0, -1});
    WriteF32(kShot + 52, 50.0f);
    // Resets the shared part matrices to identity before shifting two of them, so nothing survives
    // from the previous object. The address pushed here is the position being worked on, which
    // Answer then uses to choose a depth.
    Double(slots::UpdateModelMatrices, [this](PPCContext& c, uint8_t*) {
      update_order.push_back(c.r3.u32);
      for (uint32_t m = 0; m < kHitPartMatrixCount; ++m) PutMatrix(m, {0, 0, 0});
      PutMatrix(0, root_shift);
      PutMatrix(2, {1, 2, 3});
    });
    // Only the first model can be made empty; the others report data, so a fallback to the second
    // model finds something to test.
    Double(slots::ModelHasData, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == kFirstModel ? first_has_data : 1; });
    Double(slots::ModelDataWord28, [this](PPCContext& c, uint8_t*) { c.r3.u64 = parts_words; });
    Double(slots::IsSpecialModelData, [this](PPCContext& c, uint8_t*) { c.r3.u64 = special; });
    // The four outputs are passed in r6 to r9: point, normal, frame point and part id. The parts
    // test below has two more arguments ahead of them, which pushes its part id onto the stack.
    local_test = &Double(slots::RayTestModelLocal, [this](PPCContext& c, uint8_t* b) {
      Answer(b, c.r3.u32, c.r6.u32, c.r7.u32, c.r8.u32, c.r9.u32);
      c.r3.u64 = 1;
    });
    parts_test = &Double(slots::RayTestModelParts, [this](PPCContext& c, uint8_t* b) {
      Answer(b, c.r3.u32, c.r8.u32, c.r9.u32, c.r10.u32, StackArgument(b, c, 9));
      parts_attribute = StackArgument(b, c, 10);
      c.r3.u64 = 1;
    });
    // The first argument points at a word holding the caller's stack pointer, through which the
    // hook reaches the caller's locals: the stop word at +92 and the part-local point at +176.
    // Part, glass and object arrive as pointers, so a value stored through them goes back to the
    // caller.
    hook = &Double(slots::tb_obj_hit_part, [this](PPCContext& c, uint8_t* b) {
      const uint32_t sp = Load32(b, c.r3.u32);
      hook_saw_stop = Load32(b, sp + 92);
      hook_saw_point = {LoadF32(b, sp + 176), LoadF32(b, sp + 180), LoadF32(b, sp + 184)};
      hook_saw_part = Load32(b, c.r4.u32);
      hook_saw_object = Load32(b, c.r6.u32);
      if (hook_glass != 0) Store32(b, c.r5.u32, hook_glass);
      if (hook_stop >= 0) Store32(b, sp + 92, static_cast<uint32_t>(hook_stop));
      c.r3.u64 = hook_veto;
    });
    // The depth arrives in f1, so r5 is skipped. The block at r8 holds the point in its first
    // three floats and the normal in the next three.
    Double(slots::AddShotHit, [this](PPCContext& c, uint8_t* b) {
      const uint32_t s = c.r8.u32;
      hits.push_back({c.r3.u32, c.r4.u32, c.r6.u32, c.r7.u32, c.r9.u32, c.r10.u32, static_cast<float>(c.f1.f64),
                      StackArgument(b, c, 10), StackArgument(b, c, 11), StackArgument(b, c, 12),
                      StackArgument(b, c, 13), {LoadF32(b, s), LoadF32(b, s + 4), LoadF32(b, s + 8)},
                      {LoadF32(b, s + 12), LoadF32(b, s + 16), LoadF32(b, s + 20)}});
      // The two words after the normal must be zero on every recorded hit, so the check sits in
      // the double and covers all tests.
      EXPECT_EQ(Load32(b, s + 24), 0u);
      EXPECT_EQ(Load32(b, s + 28), 0u);
    });
  }

  // The ray test's answer: the hit at the depth set for the position under
  // test (the matrices' owner), normal (0, 0, 2), part id `part_id`.
  void Answer(uint8_t* b, uint32_t model, uint32_t point, uint32_t normal, uint32_t frame_point, uint32_t part_out) {
    // Needs at least one matrix update before the ray test, because back() on an empty list is
    // undefined.
    tested_models.push_back(model);
    const float d = depth_of.count(update_order.back()) ? depth_of[update_order.back()] : 10.0f;
    StoreF32(b, point, 0.5f), StoreF32(b, point + 4, 0.25f), StoreF32(b, point + 8, -d);
    // The normal has length 2 on purpose: a recorded length of 1 shows that the caller normalised
    // it.
    StoreF32(b, normal, 0), StoreF32(b, normal + 4, 0), StoreF32(b, normal + 8, 2);
    // The frame point may be null. The 7 is a marker a test can look for at the recorded address.
    if (frame_point != 0) StoreF32(b, frame_point, 7);
    Store32(b, part_out, part_id);
  }
  void Put3(uint32_t at, V3 v) {
    for (unsigned k = 0; k < 3; ++k) WriteF32(at + 4 * k, v[k]);
  }
  // Of the 16 floats, indexes 0, 5, 10 and 15 are the diagonal. The shift goes to byte 48, indexes
  // 12 to 14, so the last diagonal 1 stays intact.
  void PutMatrix(uint32_t index, V3 shift) {
    const uint32_t at = kHitPartMatrices + 64 * index;
    for (unsigned k = 0; k < 16; ++k) WriteF32(at + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
    Put3(at + 48, shift);
  }
  // Object i with its own model record; every header shares the hit models,
  // part tables and node table.
  uint32_t Object(int32_t i, uint8_t kind = 1, uint32_t flags8 = 0, uint32_t flags12 = 0, uint32_t state = 0) {
    // Records are 0x100 apart, so different indexes never share memory, while calling again with
    // the same index rewrites that object's fields.
    const uint32_t o = kObjects + 0x100u * static_cast<uint32_t>(i), model = kModels + 0x100u * static_cast<uint32_t>(i);
    const uint32_t p = PutPosition(base(), i, {kThingObject});
    View<PositionRecord>(base(), p).flags = kPositionFlagDrawn;
    PutObject(base(), o, {kind, p, model, flags8, flags12, state});
    const uint32_t h = model + 0x40;
    WriteU32(model + 8, h);
    WriteU32(h + 4, 0x82001000);
    WriteU32(h + 8, kNodeTable);
    WriteU32(h + 36, kFirstModel);
    WriteU32(h + 44, kSecondModel);
    // The part count, which also bounds the id search: only the first three entries of a part
    // table are looked at.
    WriteU32(h + 48, 3);
    WriteU32(h + 52, kFirstTable);
    WriteU32(h + 56, kSecondTable);
    return p;
  }
  // Builds the list backwards: the parent knows its last child and each child the one attached
  // before it. Attaching a, b, c gives c, then b, then a.
  void Attach(uint32_t child, uint32_t parent) {
    auto& c = View<PositionRecord>(base(), child);
    auto& p = View<PositionRecord>(base(), parent);
    c.parent = parent;
    c.previous = p.last_child;
    p.last_child = child;
  }
  void Hit(uint32_t position) { Call(slots::ObjectHitRegion, {position, kShot}); }

  // Translation of matrix 0, which carries the whole model from its own space into the view.
  V3 root_shift{0, 0, 0};
  uint32_t first_has_data = 1, parts_words = 0, special = 0, part_id = 0;
  std::map<uint32_t, float> depth_of;  // by position; others at 10
  std::vector<uint32_t> update_order, tested_models;
  std::vector<RecordedHit> hits;
  CallRecorder* local_test = nullptr;
  CallRecorder* parts_test = nullptr;
  uint32_t parts_attribute = 0xFFFFFFFF;  // the parts test's attribute word
  CallRecorder* hook = nullptr;
  // The 99s can't be mistaken for a real stop word or part index, so a hook that never ran is
  // noticed.
  uint32_t hook_veto = 0, hook_glass = 0, hook_saw_stop = 99, hook_saw_part = 99, hook_saw_object = 0;
  // Negative leaves the caller's stop word alone; 0 or more overwrites it.
  int32_t hook_stop = -1;
  V3 hook_saw_point{};
};

TEST_F(ShotObjectHitsTest, ALocalHitIsRecordedOnItsPartWithThePartLocalPointAndUnitNormal) {
  const uint32_t p = Object(1);
  const uint32_t o = ReadU32(p + 8);
  // Ids 40, 41, 42: the struck id 42 is part 2, whose matrix is shifted by (1, 2, 3).
  for (uint32_t k = 0; k < 3; ++k) WriteU32(kSecondTable + 4 * k, 40 + k);
  // Mode 0 selects the second hit model and the second part table, the one filled with ids here.
  WriteU8(kGraphicsMode, 0);
  part_id = 42;
  root_shift = {0, 0, -5};  // the model lies 5 further down the view
  Hit(p);
  ASSERT_EQ(local_test->count(), 1u);
  EXPECT_EQ(tested_models[0], kSecondModel);
  // The segment reaches the ray test in model space: (0,0,0)..(0,0,-100) shifted by +5.
  const auto& lt = local_test->last();
  // Only the two z values matter; the trailing 0 fills the third slot of the array.
  EXPECT_EQ((V3{ReadF32(static_cast<uint32_t>(lt.r[1]) + 8), ReadF32(static_cast<uint32_t>(lt.r[2]) + 8), 0}),
            (V3{5, -95, 0}));
  ASSERT_EQ(hits.size(), 1u);
  const RecordedHit& h = hits[0];
  EXPECT_EQ(h.shot, kShot);
  EXPECT_EQ(h.position, p);
  EXPECT_EQ(h.kind, 1u);
  EXPECT_EQ(h.reserved, 0u);
  EXPECT_EQ(h.part, 2u);
  EXPECT_EQ(h.glass, 0u);
  EXPECT_FLOAT_EQ(h.depth, 15.0f);  // local hit at z -10, moved 5 down
  EXPECT_EQ(h.model, ReadU32(o + 20));
  EXPECT_EQ(h.stop, 1u);
  EXPECT_EQ(h.ending, 0u);
  EXPECT_FLOAT_EQ(ReadF32(h.frame_point), 7.0f);
  // View point (0.5, 0.25, -15) in part 2's space; the normal back to unit length.
  EXPECT_EQ(h.point, (V3{-0.5f, -1.75f, -18}));
  EXPECT_EQ(h.normal, (V3{0, 0, 1}));
  // The hook sees the point already in part space: (0.5, 0.25, -15) less the shift (1, 2, 3) gives
  // (-0.5, -1.75, -18). Changing the order of conversion and hook would break this.
  EXPECT_EQ(hook_saw_point, h.point);
  EXPECT_EQ(hook_saw_part, 2u);
  EXPECT_EQ(hook_saw_object, o);
  // The stop word is decided before the hook runs, so the hook can override it.
  EXPECT_EQ(hook_saw_stop, 1u);

  // An id missing from the table strikes part 0.
  hits.clear();
  part_id = 77;
  Hit(p);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].part, 0u);
}

TEST_F(ShotObjectHitsTest, ThePartsTestTakesTheViewSegmentAndThePartMatrices) {
  const uint32_t p = Object(1);
  // Both settings are needed for the parts test here: the model must have data words and be
  // special, because the object has a position.
  parts_words = 4;
  special = 1;
  Hit(p);
  EXPECT_EQ(local_test->count(), 0u);
  ASSERT_EQ(parts_test->count(), 1u);
  const auto& c = parts_test->last();
  EXPECT_EQ(c.r[3], kHitPartMatrices);
  EXPECT_EQ(c.r[4], 3u);  // the header's part count
  EXPECT_EQ(parts_attribute, 0u);  // no attribute asked for: the test would store one at that address
  EXPECT_FLOAT_EQ(ReadF32(static_cast<uint32_t>(c.r[2]) + 8), -100.0f);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_FLOAT_EQ(hits[0].depth, 10.0f);  // the answer is already in view space
  // A special model with no data words goes the local way.
  parts_words = 0;
  Hit(p);
  EXPECT_EQ(local_test->count(), 1u);
}

// The attached object is drawn and has no state bits, so it would record a hit if it were reached.
// An empty list therefore shows that the whole subtree was dropped with its carrier.
TEST_F(ShotObjectHitsTest, SkippedObjectsTakeTheirAttachedObjectsWithThem) {
  struct Case {
    uint32_t state;
    uint8_t position_flags;
  } cases[] = {{0x1000, kPositionFlagDrawn}, {0, 0}};
  for (const auto& c : cases) {
    hits.clear();
    const uint32_t p = Object(1, 1, 0, 0, c.state);
    View<PositionRecord>(base(), p).flags = c.position_flags;
    Attach(Object(2), p);
    Hit(p);
    EXPECT_TRUE(hits.empty()) << c.state;
  }
}

TEST_F(ShotObjectHitsTest, AttachedObjectsAreTestedLastAttachedFirstAndBeforeTheirCarrier) {
  const uint32_t p = Object(1);
  const uint32_t a = Object(2), b = Object(3), c = Object(4);
  Attach(a, p), Attach(b, p), Attach(c, p);
  // All objects share one set of part matrices, so each must be tested before the next update
  // overwrites them. Children come first, and the carrier's matrices are then still valid for its
  // own test.
  Hit(p);
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ((std::vector<uint32_t>{hits[0].position, hits[1].position, hits[2].position, hits[3].position}),
            (std::vector<uint32_t>{c, b, a, p}));
  // The carrier's matrices are worked out after its children's.
  EXPECT_EQ(update_order, (std::vector<uint32_t>{c, b, a, p}));
}

// The limit of 50 is inclusive: 50 still records a hit and 50.01 does not.
TEST_F(ShotObjectHitsTest, AHitAtTheDepthLimitCountsAndADeeperOneDoesNot) {
  const uint32_t p = Object(1);
  struct Case {
    float depth;
    size_t hits;
  } cases[] = {{49.0f, 1}, {50.0f, 1}, {50.01f, 0}};
  for (const auto& c : cases) {
    hits.clear();
    depth_of[p] = c.depth;
    Hit(p);
    EXPECT_EQ(hits.size(), c.hits) << c.depth;
  }
}

// Flag 0x20000 forces a stop whatever the kind or family. Without it kinds 42 and 47 let the shot
// through, and a window door stops it only if its node table entry is set. The 0x100000 flag gives
// ending 1 in each case, independent of the stop result.
TEST_F(ShotObjectHitsTest, GlassAndPaneDoorsLetTheShotGoOnUnlessTheObjectStopsEveryShot) {
  struct Case {
    uint8_t kind;
    uint32_t flags8, family, pane;
    uint32_t stop;
  } cases[] = {
      {1, 0, 0x82001000, 0, 1},
      {42, 0, 0x82001000, 0, 0},
      {47, 0, 0x82001000, 0, 0},
      {47, 0x20000, 0x82001000, 0, 1},
      {1, 0, kWindowDoorFamily, 0, 0},        // a pane door without its glass node
      {1, 0, kWindowDoorFamily, kPane, 1},    // ... with it
      {1, 0x20000, kWindowDoorFamily, 0, 1},
  };
  for (const auto& c : cases) {
    hits.clear();
    const uint32_t p = Object(1, c.kind, c.flags8, 0x100000);
    // Must follow Object, which writes the default family into the header on every pass.
    WriteU32(kModels + 0x100 + 0x40 + 4, c.family);
    // Fourth word of the node table, index 3, where the pane's glass node is looked up.
    WriteU32(kNodeTable + 12, c.pane);
    Hit(p);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].stop, c.stop) << int(c.kind) << " " << c.flags8 << " " << c.pane;
    EXPECT_EQ(hits[0].ending, 1u);
  }
}

// The model falls back when the first one is empty, but the table does not. With mode 1 and an
// empty first model, id 71 is searched among 60 to 62, is not found and becomes part 0, although
// the second table has it at index 1.
TEST_F(ShotObjectHitsTest, TheSelectorPicksTheHitModelAndThePartTableOnItsOwn) {
  for (uint32_t k = 0; k < 3; ++k) WriteU32(kFirstTable + 4 * k, 60 + k), WriteU32(kSecondTable + 4 * k, 70 + k);
  const uint32_t p = Object(1);
  struct Case {
    uint8_t select;
    uint32_t first_data, id;
    uint32_t model, part;
  } cases[] = {
      {1, 1, 61, kFirstModel, 1},
      {1, 0, 61, kSecondModel, 1},  // the first model is empty: the second is tested, the first table searched
      {1, 0, 71, kSecondModel, 0},
      {0, 1, 71, kSecondModel, 1},
  };
  for (const auto& c : cases) {
    hits.clear(), tested_models.clear();
    WriteU8(kGraphicsMode, c.select);
    first_has_data = c.first_data;
    part_id = c.id;
    Hit(p);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(tested_models[0], c.model) << int(c.select) << c.first_data << c.id;
    EXPECT_EQ(hits[0].part, c.part) << int(c.select) << c.first_data << c.id;
  }
}

TEST_F(ShotObjectHitsTest, TheHitHookCanVetoAHitOrNameTheGlassAndTheStop) {
  const uint32_t p = Object(1);
  hook_veto = 1;
  Hit(p);
  EXPECT_EQ(hook->count(), 1u);
  EXPECT_TRUE(hits.empty());
  // The low byte of 0x100 is zero, so this is not a veto although the full word is nonzero.
  hook_veto = 0x100;  // only the low byte answers
  hook_glass = kPane;
  // A plain object would stop the shot with 1, so a recorded 0 can only come from the hook.
  hook_stop = 0;
  Hit(p);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].glass, kPane);
  EXPECT_EQ(hits[0].stop, 0u);
  EXPECT_EQ(hits[0].model, kModels + 0x100);  // the stop word's place did not leak into the slot before it
}

TEST_F(ShotObjectHitsTest, TheBoxTestLeavesOutObjectsWhollyBehindTheLimit) {
  // With the part test replaced, its call count alone tells whether the box test let the object
  // through.
  auto& region = Double(slots::ObjectHitRegion);
  // Captured by reference, so setting it to zero later makes the same double report no box node.
  uint32_t box = kFixture + 0x30000;
  Double(slots::ModelInstanceQuery, [&box](PPCContext& c, uint8_t*) { c.r3.u64 = box; });
  const uint32_t p = Object(1);
  const uint32_t model = kModels + 0x100, matrix = kFixture + 0x31000;
  WriteU32(model + 12, matrix);
  for (unsigned k = 0; k < 16; ++k) WriteF32(matrix + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  // The box reaches z -2..2 around its centre.
  for (unsigned k = 0; k < 3; ++k) WriteF32(box + 4 + 8 * k, -2), WriteF32(box + 8 + 8 * k, 2);
  struct Case {
    float centre_z;
    uint32_t flags12, state;
    uint8_t position_flags;
    size_t tested;
  } cases[] = {
      {-52, 0, 0, kPositionFlagDrawn, 1},  // nearest corner exactly at the limit
      {-52.5f, 0, 0, kPositionFlagDrawn, 0},
      {-10, 0x8000, 0, kPositionFlagDrawn, 0},
      {-10, 0, 0x1000, kPositionFlagDrawn, 0},
      {-10, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    region.calls.clear();
    // Byte 56 is the z part of the matrix translation.
    WriteF32(matrix + 56, c.centre_z);
    WriteU32(ReadU32(p + 8) + 12, c.flags12);
    WriteU32(ReadU32(p + 8) + 100, c.state);
    View<PositionRecord>(base(), p).flags = c.position_flags;
    Call(slots::ShotVersusObject, {p, kShot});
    // An assertion rather than an expectation, because last() below needs a recorded call.
    ASSERT_EQ(region.count(), c.tested) << c.centre_z;
    if (c.tested) {
      EXPECT_EQ(region.last().r[0], p);
      EXPECT_EQ(region.last().r[1], kShot);
    }
  }
  // Without a box node the object's parts are tested.
  region.calls.clear();
  box = 0;
  // Far beyond the limit, so a call can only mean that the distance check is skipped when there is
  // no box.
  WriteF32(matrix + 56, -500);
  View<PositionRecord>(base(), p).flags = kPositionFlagDrawn;
  Call(slots::ShotVersusObject, {p, kShot});
  EXPECT_EQ(region.count(), 1u);
}

// Here ObjectHitRegion is not replaced, so one shot runs from the box test through the ray test to
// the recorded hit. The box spans depths 8 to 12, and the recorded 12 is the ray test's answer,
// not the box's near face.
TEST_F(ShotObjectHitsTest, TheBoxTestHandsTheObjectToItsModelTest) {
  const uint32_t box = kFixture + 0x30000, matrix = kFixture + 0x31000;
  Double(slots::ModelInstanceQuery, [](PPCContext& c, uint8_t*) { c.r3.u64 = kFixture + 0x30000; });
  const uint32_t p = Object(1);
  WriteU32(kModels + 0x100 + 12, matrix);
  for (unsigned k = 0; k < 16; ++k) WriteF32(matrix + 4 * k, k % 5 == 0 ? 1.0f : 0.0f);
  WriteF32(matrix + 56, -10);
  for (unsigned k = 0; k < 3; ++k) WriteF32(box + 4 + 8 * k, -2), WriteF32(box + 8 + 8 * k, 2);
  depth_of[p] = 12;
  Call(slots::ShotVersusObject, {p, kShot});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].position, p);
  EXPECT_FLOAT_EQ(hits[0].depth, 12.0f);
}

}  // namespace
}  // namespace tb::test
