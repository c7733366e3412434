// Hit permission, intact and destroyed tests, the damage level and the
// glass break of one object record.
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "effects/glass.h"
#include "effects/impact_marks.h"
#include "game_audio/game_audio.h"
#include "stage_objects/object_hit_tests.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

// Object rewrites the fields these routines read: bit 0x80 of +2 for destroyed, the kind at +3,
// flags at +8, damage at +112 and strength at +116. A test can thus run many cases on one record,
// and Ask returns the signed answer.
class ObjectHitTestsTest : public WorldBench {
 protected:
  static constexpr uint32_t kObject = kFixture + 0x100, kPane = kFixture + 0x400, kModel = kFixture + 0x500;
  void SetUp() override {
    WorldBench::SetUp();
    // DamageLevel relies on the first two: intact objects use 3 x damage / strength, destroyed
    // ones damage + 0.5.
    WriteF32(0x82000F44, 3.0f);
    WriteF32(0x820030B4, 0.5f);
    WriteF32(0x82000A80, 0.0f);
  }
  void Object(uint8_t kind, uint32_t flags8, bool destroyed = false, float damage = 0, float strength = 1) {
    WriteU8(kObject + 2, destroyed ? 0x80 : 0);
    WriteU8(kObject + 3, kind);
    WriteU32(kObject + 8, flags8);
    WriteF32(kObject + 112, damage);
    WriteF32(kObject + 116, strength);
  }
  int32_t Ask(rex::GuestFunctionSlot& slot) { return Call(slot, {kObject}).s32(); }
};

TEST_F(ObjectHitTestsTest, PickupKindsFollowTheTable) {
  const std::set<uint8_t> pickups = {4, 7, 8, 17, 20, 21};
  // Runs through every value of the kind byte, so a kind wrongly added to the table fails as well
  // as a missing one.
  for (unsigned kind = 0; kind < 256; ++kind) {
    Object(static_cast<uint8_t>(kind), 0);
    EXPECT_EQ(Ask(slots::ObjectKindValue), pickups.count(static_cast<uint8_t>(kind)) ? 1 : 0) << kind;
  }
}

// Kind 21 counts as a pick-up in the table above, yet here it follows the rule of the other kinds:
// allowed unless 0x20000 is set. For kind 8 that flag makes no difference once 0x10000 is there.
TEST_F(ObjectHitTestsTest, HitPermissionByKindAndFlags) {
  struct Case {
    uint8_t kind;
    uint32_t flags;
    int32_t allowed;
  };
  const Case cases[] = {
      {1, 0, 0},          {1, 0x10000, 0},       {1, 0x30000, 0},        // never
      {8, 0, 0},          {8, 0x10000, 1},       {8, 0x30000, 1},        // pick-up: needs 0x10000
      {21, 0, 1},         {21, 0x10000, 1},      {21, 0x20000, 0},       // kind 21: the 0x20000 rule
      {3, 0, 1},          {3, 0x20000, 0},       {42, 0x10000, 1},       // others
  };
  for (const Case& c : cases) {
    Object(c.kind, c.flags);
    EXPECT_EQ(Ask(slots::ObjectHitAllowed), c.allowed) << int(c.kind) << " " << std::hex << c.flags;
  }
}

TEST_F(ObjectHitTestsTest, IntactAndDestroyedTests) {
  struct Case {
    bool destroyed;
    float damage;
    int32_t destroyed_value, intact;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // For a destroyed object the value is the damage cut to an integer, shifted right by two with
  // its sign, plus 1. So 7.9 gives 7, 1, then 2, and -5 gives -2, then -1. Damage from -4 to below
  // 0 can give 0, which then reads as intact. 1e10 saturates to 0x7FFFFFFF and NaN becomes
  // 0x80000000 before the shift.
  const Case cases[] = {
      {false, 50.0f, 0, 1}, {true, 0.0f, 1, 0},  {true, -2.5f, 0, 1},  {true, -4.0f, 0, 1},
      {true, 7.9f, 2, 0},   {true, -5.0f, -1, 0}, {true, 1e10f, 0x20000000, 0},
      {true, nan, static_cast<int32_t>(0xE0000001), 0},
  };
  for (const Case& c : cases) {
    Object(3, 0, c.destroyed, c.damage);
    EXPECT_EQ(Ask(slots::ObjectDestroyedTest), c.destroyed_value) << c.destroyed << " " << c.damage;
    EXPECT_EQ(Ask(slots::ObjectStateTest), c.intact) << c.destroyed << " " << c.damage;
  }
}

TEST_F(ObjectHitTestsTest, DamageLevel) {
  struct Case {
    bool destroyed;
    float damage, strength;
    int32_t level;
  };
  // The cut is toward zero on both paths: 2.7 + 0.5 = 3.2 gives 3, and -1.7 + 0.5 = -1.2 gives -1.
  // Division by zero is not caught beforehand; the conversion turns infinity into the largest
  // integer and NaN into the smallest.
  const Case cases[] = {
      {false, 5.0f, 4.0f, 3},                  // 15 / 4 truncated
      {false, -5.0f, 4.0f, -3},                // toward zero
      {false, 1.0f, 0.0f, 0x7FFFFFFF},         // positive over zero
      {false, 0.0f, 0.0f, INT32_MIN},          // NaN
      {true, 2.7f, 100.0f, 3},                 // damage + 0.5, strength unused
      {true, -1.7f, 100.0f, -1},
  };
  for (const Case& c : cases) {
    Object(3, 0, c.destroyed, c.damage, c.strength);
    EXPECT_EQ(Ask(slots::ObjectDamageRatio), c.level) << c.destroyed << " " << c.damage << "/" << c.strength;
  }
}

// The break must clear the marks for both values of the second argument, then shatter the pane,
// and set the destroyed bit last. The shared `order` list proves the sequence across two doubles,
// which separate call counts could not.
TEST_F(ObjectHitTestsTest, GlassBreakShattersThePaneAndMarksTheObject) {
  Object(42, 0, false, 9.0f, 8.0f);
  const uint32_t position = PutPosition(base(), 3, {kThingObject, kObject});
  WriteU32(kObject + 16, position);
  WriteU32(kObject + 20, kModel);
  WriteU32(kModel + 8, kModel + 0x40);
  // A bit set beforehand shows that the break adds 0x4 and keeps the rest: 0x10 becomes 0x14.
  WriteU32(kObject + 100, 0x10);
  // The pane's six floats are 1 to 6 in order, so each argument of the shatter call reveals which
  // one it came from.
  for (unsigned k = 0; k < 6; ++k) WriteF32(kPane + 4 + 4 * k, static_cast<float>(k + 1));
  CallRecorder& query = Double(slots::ModelInstanceQuery, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPane; });
  std::vector<std::string> order;
  double z_limits[2] = {};
  CallRecorder& clear = Double(slots::ClearImpactMarks, [&](PPCContext&, uint8_t*) { order.push_back("clear"); });
  CallRecorder& shatter = Double(slots::GlassPaneShatter, [&](PPCContext& c, uint8_t* b) {
    order.push_back("shatter");
    z_limits[0] = c.f5.f64;
    z_limits[1] = c.f6.f64;
    EXPECT_EQ(Load8(b, kObject + 2) & 0x80, 0);  // still intact while the pane breaks
  });
  Call(slots::BreakGlassObject, {kObject});
  ASSERT_EQ(query.count(), 1u);
  EXPECT_EQ(query.last().r[0], kModel + 0x40);
  ASSERT_EQ(clear.count(), 2u);
  EXPECT_EQ(clear.calls[0].r[0], position);
  EXPECT_EQ(clear.calls[0].r[1], 0u);
  EXPECT_EQ(clear.calls[1].r[1], 1u);
  ASSERT_EQ(shatter.count(), 1u);
  const RecordedCall& s = shatter.last();
  // The object's place, then three rows of its matrix, 16 bytes apart from +24.
  EXPECT_EQ(s.r[0], kObject + 88);
  EXPECT_EQ(s.r[1], kObject + 24);
  EXPECT_EQ(s.r[2], kObject + 40);
  EXPECT_EQ(s.r[3], kObject + 56);
  EXPECT_EQ(s.f[0], 1.0);
  EXPECT_EQ(s.f[3], 4.0);
  EXPECT_EQ(z_limits[0], 5.0);
  EXPECT_EQ(z_limits[1], 6.0);
  EXPECT_EQ(order, (std::vector<std::string>{"clear", "clear", "shatter"}));
  EXPECT_EQ(ReadF32(kObject + 112), 0.0f);
  EXPECT_EQ(ReadU32(kObject + 100), 0x14u);
  EXPECT_EQ(ReadU8(kObject + 2), 0x80);
}

}  // namespace
