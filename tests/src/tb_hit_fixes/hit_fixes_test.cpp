// Shots at door windows and camera lenses, and the window breaking.
#include "effects/effects.h"
#include "effects/glass.h"
#include "effects/impact_marks.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "rex/cvar.h"
#include "support/guest_bench.h"
#include "tb_hit_fixes/hit_fixes.h"

namespace tb::test {
namespace {

using namespace tb::hits;

class HitFixes : public GuestBench {
 protected:
  static constexpr uint32_t kObject = 0x40100000, kInstance = 0x40100400, kHeader = 0x40100800;
  static constexpr uint32_t kNodes = 0x40100C00, kMatrices = 0x40101000, kWords = 0x40102000;
  static constexpr uint32_t kFrame = 0x40103000, kPlayer = 0x40104000, kView = 0x40105000;
  static constexpr uint32_t kShot = 0x40106000;
  static constexpr uint32_t kWindowNode = 0x4010C000, kLensNode = 0x4010D000;

  void SetUp() override {
    GuestBench::SetUp();
    ResetHitFixesForTesting();
    SetFlag("tb_orrin_glass_hits", "true");
    SetFlag("tb_hit_log", "false");
  }
  void TearDown() override {
    SetFlag("tb_orrin_glass_hits", "true");
    SetFlag("tb_hit_log", "false");
    ResetHitFixesForTesting();
    GuestBench::TearDown();
  }
  void SetFlag(const char* name, const char* value) { ASSERT_TRUE(rex::cvar::SetFlagByName(name, value)); }
  void Identity(uint32_t m, float tx = 0) {
    for (uint32_t i = 0; i < 16; ++i) WriteF32(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteF32(m + 48, tx);
  }
  void Door(uint16_t model, bool player_matrix = true) {
    WriteU16(kObject + 4, model);
    WriteU32(kObject + kObjectInstance, kInstance);
    WriteU32(kInstance + 8, kHeader);
    WriteU32(kHeader + 4, kWindowDoorFamily);
    WriteU32(kHeader + 8, kNodes);
    WriteU32(kNodes + 12, kWindowNode);
    Identity(kMatrices + 64 * 2, 100);
    WriteU32(0x82F1FAAC, kPlayer);
    WriteU32(kPlayer + kPlayerViewMatrixWord, player_matrix ? kView : 0);
    Identity(kView, 5);
  }
  void Camera() {
    Door(0);
    WriteU32(kHeader + 4, kCameraModelType);
    WriteU32(kNodes + 4, kLensNode);
  }
  // One part test: returns the hook's answer; node and stop word after.
  bool Hit(float x, float y, float z, uint32_t matrix = 2, uint32_t stop = 7, uint32_t object = kObject) {
    WriteF32(kFrame + 176, x), WriteF32(kFrame + 180, y), WriteF32(kFrame + 184, z);
    WriteU32(kFrame + 92, stop);
    WriteU32(kWords, kFrame);
    WriteU32(kWords + 4, matrix);
    WriteU32(kWords + 8, 0);
    WriteU32(kWords + 12, object);
    WriteU32(kWords + 16, kMatrices);
    return (Call(slots::tb_obj_hit_part, {kWords, kWords + 4, kWords + 8, kWords + 12, kWords + 16}).u32() & 0xFF) != 0;
  }
  uint32_t Node() { return ReadU32(kWords + 8); }
  uint32_t Stop() { return ReadU32(kFrame + 92); }
  void CountedHit() {
    WriteU8(kObject + kObjectHitCounter, static_cast<uint8_t>(ReadU8(kObject + kObjectHitCounter) + 1));
    Call(slots::tb_door_window_shatter, {kObject, kShot});
  }
};

TEST_F(HitFixes, Door138WindowLetsTheBulletThroughUnlessTheDoorSaysNot) {
  Door(138);
  EXPECT_FALSE(Hit(0, 400, -8.33f));
  EXPECT_EQ(Node(), kWindowNode);
  EXPECT_EQ(Stop(), 0u);
  WriteU32(kObject + 8, 0x20000);
  Hit(0, 400, -8.33f);
  EXPECT_EQ(Stop(), 1u);
  // The rectangle's bounds, half a unit each way.
  struct Case {
    float x, y, z;
    bool window;
  } cases[] = {{-33.83f, 400, -8.33f, true}, {-33.85f, 400, -8.33f, false}, {50.49f, 400, -8.33f, true},
               {0, 432.5f, -8.33f, false}, {0, 400, -7.84f, true},   {0, 400, -7.8f, false}};
  WriteU32(kObject + 8, 0);
  for (const auto& c : cases) {
    Hit(c.x, c.y, c.z);
    EXPECT_EQ(Node() == kWindowNode, c.window) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(Stop(), c.window ? 0u : 1u);
  }
}

// A window's rectangle and depth hold to half a unit out, each bound on
// either side; a lens only on the second matrix, within its own bounds.
TEST(HitBoundsTest, EachBoundHoldsOnItsOwnValue) {
  const WindowRect r{1, -2, 2, 0, 4, -8};
  struct Case {
    float x, y, z;
    bool inside;
  } cases[] = {
      {0, 2, -8.5f, true},   {0, 2, -8.75f, false}, {0, 2, -7.5f, true},   {0, 2, -7.25f, false},
      {-2.5f, 2, -8, true},  {-2.75f, 2, -8, false}, {2.5f, 2, -8, true},   {2.75f, 2, -8, false},
      {0, -0.5f, -8, true},  {0, -0.75f, -8, false}, {0, 4.5f, -8, true},   {0, 4.75f, -8, false},
  };
  for (const Case& c : cases) EXPECT_EQ(InWindow(r, c.x, c.y, c.z), c.inside) << c.x << " " << c.y << " " << c.z;
  // The lens's depth holds to half a unit either way, on its slope and on
  // its flat face alike (at y = -99.58 the slope's depth is 4.33).
  struct Lens {
    uint32_t matrix;
    float x, y;
    bool on;
    float z = 2.58f;
  } lenses[] = {{1, 18, -80, true},       {1, -18, -80, true},     {1, 18.25f, -80, false}, {1, 0, -100.08f, true},
                {1, 0, -100.1f, false},   {1, 0, -71.08f, true},   {1, 0, -71.06f, false},  {0, 0, -80, false},
                {2, 0, -80, false},       {1, 0, -99.58f, true, 4.33f + 0.5f},  {1, 0, -99.58f, false, 4.33f + 0.53f},
                {1, 0, -80, true, 2.58f + 0.5f},  {1, 0, -80, true, 2.58f - 0.5f},  {1, 0, -80, false, 2.58f + 0.53f}};
  for (const Lens& l : lenses)
    EXPECT_EQ(OnLens(l.matrix, l.x, l.y, l.z), l.on) << l.matrix << " " << l.x << " " << l.y << " " << l.z;
}

TEST_F(HitFixes, ThirdCountedHitBreaksDoor138OnceAndDoor140Never) {
  for (uint16_t model : {138, 140}) {
    SCOPED_TRACE(model);
    ResetHitFixesForTesting();
    WriteU8(kObject + kObjectHitCounter, 0);
    Door(model);
    uint32_t shatter_stack = 0;
    double depths[2] = {};
    // The matrix lies in the caller's frame: it is read while the call lasts.
    float translation_x = 0, second_row_y = 0, third_row_z = 0;
    auto& shatter = Double(slots::GlassPaneShatter, [&](PPCContext& c, uint8_t*) {
      shatter_stack = c.r1.u32;
      depths[0] = c.f5.f64, depths[1] = c.f6.f64;
      translation_x = ReadF32(c.r3.u32);
      second_row_y = ReadF32(c.r5.u32 + 4);
      third_row_z = ReadF32(c.r6.u32 + 8);
    });
    auto& clear = Double(slots::ClearImpactMarks);
    WriteU32(kObject + 16, 0x40109000);
    Hit(0, 400, -8.33f);  // records the window's state (138 only)
    LogCapture log;
    CountedHit();
    CountedHit();
    EXPECT_EQ(shatter.count(), 0u);
    const bool breaks = model == 138;
    CountedHit();
    EXPECT_EQ(shatter.count(), breaks ? 1u : 0u) << "the third hit breaks it";
    CountedHit();
    ASSERT_EQ(shatter.count(), breaks ? 1u : 0u);
    EXPECT_EQ(BrokenGlassTable().count(kInstance), breaks ? 1u : 0u);
    if (!breaks) continue;
    const auto& call = shatter.last();
    // The pane: x from, x to, y from, y to, then a unit either side of its depth.
    const float pane[] = {-33.34f, 50.0f, 346.3f, 431.89f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(call.f[i], pane[i]) << "f" << i + 1;
    EXPECT_FLOAT_EQ(depths[0], -8.33f - 1.0f);
    EXPECT_FLOAT_EQ(depths[1], -8.33f + 1.0f);
    // The window matrix: the part's, then the player's (translations 100, 5).
    EXPECT_FLOAT_EQ(translation_x, 105.0f);
    // Its rows, each argument one: the first three, then the translation.
    EXPECT_EQ(call.r[1], call.r[0] - 48);
    EXPECT_EQ(call.r[2], call.r[0] - 32);
    EXPECT_EQ(call.r[3], call.r[0] - 16);
    EXPECT_FLOAT_EQ(second_row_y, 1.0f);
    EXPECT_FLOAT_EQ(third_row_z, 1.0f);
    // The shatter's own frame: 16-byte aligned, below every argument it reads.
    EXPECT_EQ(shatter_stack % 16, 0u);
    EXPECT_LT(shatter_stack, call.r[1]);
    EXPECT_EQ(clear.count(), 1u);
    EXPECT_EQ(clear.last().r[0], 0x40109000u);
    EXPECT_EQ(clear.last().r[1], 1u) << "the marks of the window's own position";
    EXPECT_TRUE(log.Contains("TBHITS door 40100000 model 138 window broken, glass at 113 389 -8"));
    EXPECT_TRUE(Hit(0, 400, -8.33f)) << "a broken window: the bullet goes on";
    EXPECT_FALSE(Hit(0, 0, 0));
    // Only while the door counts three hits or more: a count the game set
    // back below that is a whole window again.
    for (uint8_t count : {2, 3}) {
      WriteU8(kObject + kObjectHitCounter, count);
      EXPECT_EQ(Hit(0, 400, -8.33f), count == 3) << int(count);
    }
  }
}

// The part's matrix is read for the last of the 64 indices, never past them:
// past it the bullet still goes through, but nothing is recorded to break.
TEST_F(HitFixes, OnlyTheSixtyFourMatrixIndicesRecordTheWindow) {
  Door(138);
  Identity(kMatrices + 64 * 63, 100);
  for (uint32_t index : {63u, 64u}) {
    SCOPED_TRACE(index);
    ResetHitFixesForTesting();
    EXPECT_FALSE(Hit(0, 400, -8.33f, index));
    EXPECT_EQ(Node(), kWindowNode);
    EXPECT_EQ(DoorWindowStates().count(kObject), index == 63 ? 1u : 0u);
  }
}

// The window's matrix is the part's carried by the player's view, every
// entry of it: recorded at the hit and handed to the shatter as its rows,
// the words beside those rows left as they were.
TEST_F(HitFixes, TheWindowMatrixIsThePartsThenThePlayersViewEntryByEntry) {
  Door(138);
  const float part[4][4] = {{1, 2, 3, 91}, {4, 5, 6, 92}, {7, 8, 10, 93}, {11, 12, 13, 94}};
  const float view[4][4] = {{2, 0, 1, 95}, {1, 3, 0, 96}, {0, 1, 2, 97}, {5, 6, 7, 98}};
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 4; ++c) {
      WriteF32(kMatrices + 64 * 2 + 16 * r + 4 * c, part[r][c]);
      WriteF32(kView + 16 * r + 4 * c, view[r][c]);
    }
  }
  // Worked by hand over the first three columns; the last row adds the
  // view's translation.
  const std::array<float, 12> window = {4, 9, 7, 13, 21, 16, 22, 34, 27, 39, 55, 44};
  WriteU8(kObject + kObjectHitCounter, 2);
  Hit(0, 400, -8.33f);
  ASSERT_EQ(DoorWindowStates().count(kObject), 1u);
  EXPECT_EQ(DoorWindowStates()[kObject].matrix, window);

  std::array<float, 12> handed{};
  std::vector<uint32_t> beside;
  Double(slots::GlassPaneShatter, [&](PPCContext& c, uint8_t*) {
    const uint32_t rows[4] = {c.r4.u32, c.r5.u32, c.r6.u32, c.r3.u32};
    for (uint32_t r = 0; r < 4; ++r) {
      for (uint32_t k = 0; k < 3; ++k) handed[3 * r + k] = ReadF32(rows[r] + 4 * k);
      beside.push_back(ReadU32(rows[r] + 12));
    }
    for (uint32_t k = 0; k < 4; ++k) beside.push_back(ReadU32(c.r3.u32 + 16 + 4 * k));
  });
  LogCapture log;
  CountedHit();
  EXPECT_EQ(handed, window);
  EXPECT_EQ(beside, std::vector<uint32_t>(8, 0x01010101u * kStaleStackByte))
      << "each row's fourth word and the row after, as the stack held them";
  EXPECT_TRUE(log.Contains("TBHITS door 40100000 model 138 window broken, glass at 4947 8018 6103"));
}

// A window recorded under a model the door no longer has, one without a
// window, does not break.
TEST_F(HitFixes, ADoorWhoseModelHasNoWindowByNowDoesNotBreak) {
  Door(138);
  WriteU8(kObject + kObjectHitCounter, 0);
  auto& shatter = Double(slots::GlassPaneShatter);
  Hit(0, 400, -8.33f);
  ASSERT_EQ(DoorWindowStates().count(kObject), 1u);
  WriteU16(kObject + 4, 140);
  for (int i = 0; i < 3; ++i) CountedHit();
  EXPECT_EQ(shatter.count(), 0u);
  EXPECT_TRUE(BrokenGlassTable().empty());
}

// A window recorded while the fix was on does not break once it is off.
TEST_F(HitFixes, AWindowRecordedBeforeTheFixWasTurnedOffDoesNotBreak) {
  Door(138);
  WriteU8(kObject + kObjectHitCounter, 0);
  auto& shatter = Double(slots::GlassPaneShatter);
  Hit(0, 400, -8.33f);
  ASSERT_EQ(DoorWindowStates().count(kObject), 1u);
  SetFlag("tb_orrin_glass_hits", "false");
  for (int i = 0; i < 4; ++i) CountedHit();
  EXPECT_EQ(shatter.count(), 0u);
  EXPECT_TRUE(BrokenGlassTable().empty());
}

// A shot whose entry is marked (its word at 60) does not break the window;
// the words beside that one are not the mark.
TEST_F(HitFixes, AMarkedShotDoesNotBreakTheWindow) {
  Door(138);
  WriteU8(kObject + kObjectHitCounter, 2);
  auto& shatter = Double(slots::GlassPaneShatter);
  Hit(0, 400, -8.33f);
  WriteU32(kShot + 56, 0xFFFFFFFF);
  WriteU32(kShot + 64, 0xFFFFFFFF);
  WriteU32(kShot + 60, 1);
  CountedHit();
  EXPECT_EQ(shatter.count(), 0u);
  WriteU32(kShot + 60, 0);
  CountedHit();
  EXPECT_EQ(shatter.count(), 1u);
}

TEST_F(HitFixes, WithoutThePlayersMatrixTheHitGoesThroughButRecordsNothing) {
  Door(138, false);
  Hit(0, 400, -8.33f);
  EXPECT_EQ(Node(), kWindowNode);
  EXPECT_TRUE(DoorWindowStates().empty());
  auto& shatter = Double(slots::GlassPaneShatter);
  for (int i = 0; i < 4; ++i) CountedHit();
  EXPECT_EQ(shatter.count(), 0u);
}

// An object without a model instance is left to the game, whatever the
// guest's first words (where a null instance's header would lie) hold.
TEST_F(HitFixes, AnObjectWithoutAnInstanceIsLeftToTheGame) {
  Door(138);
  WriteU32(kObject + kObjectInstance, 0);
  WriteU32(8, kHeader);
  EXPECT_FALSE(Hit(0, 400, -8.33f));
  EXPECT_EQ(Node(), 0u);
  EXPECT_EQ(Stop(), 7u);
  EXPECT_TRUE(DoorWindowStates().empty());
  // No object at all, whatever the first words (where its instance and
  // model would lie) hold.
  WriteU16(4, 138);
  WriteU32(kObjectInstance, kInstance);
  EXPECT_FALSE(Hit(0, 400, -8.33f, 2, 7, 0));
  EXPECT_EQ(Node(), 0u);
  EXPECT_EQ(Stop(), 7u);
  // A model without its node table: nothing is read through a null one.
  WriteU32(kObject + kObjectInstance, kInstance);
  WriteU32(kHeader + 8, 0);
  WriteU32(12, kWindowNode);
  EXPECT_FALSE(Hit(0, 400, -8.33f));
  EXPECT_EQ(Node(), 0u);
  EXPECT_EQ(Stop(), 7u);
  EXPECT_TRUE(DoorWindowStates().empty());
}

TEST_F(HitFixes, LensHitHandsTheGameTheLensPart) {
  Camera();
  struct Case {
    float z;
    uint32_t matrix;
    bool lens;
  } cases[] = {{13.0f, 1, true}, {13.6f, 1, false}, {13.0f, 0, false}, {2.58f, 1, true}};
  for (const auto& c : cases) {
    EXPECT_FALSE(Hit(0, -80, c.z, c.matrix));
    EXPECT_EQ(Node(), c.lens ? kLensNode : 0u) << c.z << " matrix " << c.matrix;
    EXPECT_EQ(Stop(), 7u) << "a camera's stop word is the game's";
  }
  // A model neither door nor camera keeps the game's part.
  WriteU32(kHeader + 4, kCameraModelType + 1);
  EXPECT_FALSE(Hit(0, -80, 13.0f, 1));
  EXPECT_EQ(Node(), 0u);
}

TEST_F(HitFixes, HitLogAloneChangesNothing) {
  SetFlag("tb_orrin_glass_hits", "false");
  SetFlag("tb_hit_log", "true");
  Door(138);
  LogCapture log;
  EXPECT_FALSE(Hit(0, 400, -8.33f));
  EXPECT_EQ(Node(), 0u);
  EXPECT_EQ(Stop(), 7u);
  EXPECT_TRUE(log.Contains("TBHITS door 40100000 model 138 matrix 2 at 0.00 400.00 -8.33: glass (bullet stops)"));
  Hit(0, 0, 0, 2, 0);
  EXPECT_TRUE(log.Contains("at 0.00 0.00 0.00: body (bullet goes on)"));
}

}  // namespace
}  // namespace tb::test
