// Shot tracers: the head's advance per game step, the band drawn from it,
// and the start of a line that fills the record.
#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "console_d3d/console_d3d.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "effects/effect_things.h"
#include "effects/effects.h"
#include "effects/effect_lines.h"
#include "effects/tracers.h"
#include "game_audio/game_audio.h"
#include "game_state.h"
#include "image_constants.h"
#include "players/record_accessors.h"
#include "render_device/render_device.h"
#include "render_front/render_front.h"
#include "core_matrix/matrix.h"
#include "support/guest_bench.h"
#include "support/scripted_draws.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;

constexpr uint32_t kTracer = 0x7FE00000;
constexpr uint32_t kViewer = 0x7FE00100;
constexpr uint32_t kIdentity = 0x7FE00200;
constexpr uint32_t kDevice = 0x5000;

struct Vertex {
  float x, y, z, u, v;
  uint8_t red, green, blue, alpha;
};
struct Draw {
  uint32_t texture;
  std::array<uint32_t, 6> corners;
  std::vector<Vertex> vertices;
};

class TracerTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    InstallFunctionTable();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kConstB88, 2.0f);   // local units per world unit
    WriteF32(kConstB90, 3.0f);   // kind 22's half-width
    WriteF32(kConstC28, 4.0f);   // the plain half-width
    WriteF32(kConst368C, 1.0f);  // the local frame's scale
    WriteF32(kConst36F0, 0.5f);  // far end's width factor
    WriteF32(kConst36F4, 6.0f);
    WriteF32(kTracerCapFar, 7.0f);
    WriteF32(kImageTwo, 2.0f);
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kConst36CC, 1.0f / 4294967296.0f);
    WriteF32(kFrameStepFactor, 1.0f);
    for (uint32_t i = 0; i < 16; ++i) WriteF32(kIdentity + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    for (uint32_t pair : {kTracerPairPlain, kTracerPairCapped, kTracerPairBeam}) {
      WriteU32(pair, pair + 0x10);  // a texture per pair
      WriteU32(pair + 4, 0);
    }
    WriteU32(kRenderDeviceWord, kDevice);
    Double(slots::PlayerViewPosition, [](PPCContext& c, uint8_t*) { c.r3.u64 = kViewer; });
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::CurrentPlayerWord4484, &slots::CurrentPlayerWord4492, &slots::CurrentPlayerWord4496})
      DoubleReturning(*s, kIdentity);
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = randoms_.empty() ? 0 : randoms_.front();
      if (!randoms_.empty()) randoms_.pop_front();
    });
    depth_ = &Double(slots::D3DDevice_SetRenderState_ZEnable);
    Double(slots::DrawIndexedTriangles, [this](PPCContext& c, uint8_t* b) {
      Draw d{c.r3.u32, {c.r7.u32, c.r8.u32, c.r9.u32, c.r10.u32, StackArgument(b, c, 9), StackArgument(b, c, 10)}, {}};
      for (uint32_t i = 0; i < 8; ++i) {
        const auto& v = View<EffectVertex>(b, c.r6.u32 + sizeof(EffectVertex) * i);
        d.vertices.push_back({v.x, v.y, v.z, v.u, v.v, v.red, v.green, v.blue, v.alpha});
      }
      draws_.push_back(d);
    });
    WriteF32(kViewer, 5.0f);
    WriteF32(kViewer + 4, 0.0f);
    WriteF32(kViewer + 8, 10.0f);
  }

  // A tracer from the origin along +x.
  TracerRecord& Tracer(int8_t kind, float head, float length, float end, uint8_t state = 3) {
    auto& t = View<TracerRecord>(base(), kTracer);
    t = TracerRecord{};
    t.state = state;
    t.kind = kind;
    t.direction[0] = 1.0f;
    t.head = head;
    t.length = length;
    t.end_distance = end;
    t.speed = 2.0f;
    return t;
  }

  std::deque<uint32_t> randoms_;
  std::vector<Draw> draws_;
  CallRecorder* depth_ = nullptr;
};

TEST_F(TracerTest, StepAdvancesTheHeadAndEndsWhenItReachesTheEnd) {
  WriteU32(kFrameStep, 1);
  struct Case {
    uint8_t state;
    float head, end;
    uint8_t state_after;
    float head_after;
  };
  // speed 2, factor 1: the head moves 2 a step.
  for (const Case& c : {Case{3, 1.0f, 3.5f, 4, 3.0f},       // still short of the end
                        Case{3, 1.0f, 3.0f, 255, 3.0f},     // reaches it exactly: idle
                        Case{127, 0.0f, 100.0f, 128, 2.0f},  // the count runs out first
                        Case{200, 1.0f, 100.0f, 200, 1.0f}}) {  // idle: untouched
    auto& t = Tracer(0, c.head, 1.0f, c.end, c.state);
    Call(slots::TracerStep, {kTracer});
    EXPECT_EQ(t.state, c.state_after) << int(c.state) << " " << c.end;
    EXPECT_FLOAT_EQ(t.head, c.head_after) << int(c.state) << " " << c.end;
  }
}

TEST_F(TracerTest, LongFramesAdvanceByARandomFactor) {
  WriteU32(kFrameStep, 3);
  randoms_ = {1, 0x40000000};  // 2 x 0x40000000 + 1 = 0x80000001: a half
  auto& t = Tracer(0, 0.0f, 1.0f, 100.0f);
  Call(slots::TracerStep, {kTracer});
  // factor = 0.5 x 0.5 + 2
  EXPECT_NEAR(t.head, 2.0f * 2.25f, 1e-5f);
  EXPECT_TRUE(randoms_.empty());
}

TEST_F(TracerTest, IdleTracerDrawsNothingAndLeavesTheDepthTest) {
  Tracer(0, 1.0f, 1.0f, 10.0f, 128);
  Call(slots::DrawTracer, {kTracer, 0});
  EXPECT_EQ(depth_->count(), 0u);
  EXPECT_TRUE(draws_.empty());
}

TEST_F(TracerTest, FirstPersonDrawTurnsTheDepthTestOffThenOn) {
  for (uint32_t mode : {0u, 1u}) {
    depth_->calls.clear();
    Tracer(0, 1.0f, 1.0f, 10.0f);
    ASSERT_FALSE(Call(slots::DrawTracer, {kTracer, mode}).stopped);
    std::vector<uint64_t> values;
    for (const auto& call : depth_->calls) {
      EXPECT_EQ(call.r[0], kDevice);
      values.push_back(call.r[1]);
    }
    const std::vector<uint64_t> expected = mode == 0 ? std::vector<uint64_t>{0, 1} : std::vector<uint64_t>{1};
    EXPECT_EQ(values, expected) << mode;
  }
}

TEST_F(TracerTest, BandIsClippedToTheEndDistance) {
  // Head 8, length 5, end 10: the band runs from 8 to 10 only.
  Tracer(0, 8.0f, 5.0f, 10.0f);
  Call(slots::DrawTracer, {kTracer, 1});
  ASSERT_EQ(draws_.size(), 1u);
  const Draw& d = draws_[0];
  EXPECT_EQ(d.texture, kTracerPairPlain + 0x10);
  EXPECT_EQ(d.corners, (std::array<uint32_t, 6>{0, 2, 3, 0, 3, 1}));
  // Side = D x (V - E) points down, half-width 4; L = 2 x 2 along x.
  EXPECT_FLOAT_EQ(d.vertices[0].y, -4.0f);
  EXPECT_FLOAT_EQ(d.vertices[1].y, 4.0f);
  EXPECT_FLOAT_EQ(d.vertices[2].x, 4.0f);
  EXPECT_FLOAT_EQ(d.vertices[2].y, -2.0f);
  EXPECT_FLOAT_EQ(d.vertices[3].y, 2.0f);
  EXPECT_FLOAT_EQ(d.vertices[2].u, 1.0f);
  EXPECT_FLOAT_EQ(d.vertices[2].v, 1.0f);
  EXPECT_EQ(d.vertices[0].alpha, 255);
}

TEST_F(TracerTest, ABandAlongZKeepsItsDepth) {
  // The band of the clipped case turned onto +z, the viewer off to the side.
  WriteF32(kViewer, 10.0f);
  WriteF32(kViewer + 8, 0.0f);
  auto& t = Tracer(0, 8.0f, 5.0f, 10.0f);
  t.direction[0] = 0.0f;
  t.direction[2] = 1.0f;
  Call(slots::DrawTracer, {kTracer, 1});
  ASSERT_EQ(draws_.size(), 1u);
  EXPECT_FLOAT_EQ(draws_[0].vertices[2].z, 4.0f);
  EXPECT_FLOAT_EQ(draws_[0].vertices[2].x, 0.0f);
  EXPECT_FLOAT_EQ(std::abs(draws_[0].vertices[2].y), 2.0f);
}

TEST_F(TracerTest, HeadBehindTheOriginShortensTheBand) {
  Tracer(0, -3.0f, 5.0f, 100.0f);
  Call(slots::DrawTracer, {kTracer, 1});
  ASSERT_EQ(draws_.size(), 1u);
  EXPECT_FLOAT_EQ(draws_[0].vertices[2].x, 4.0f);  // a = 2, in local units 4
  // A span below zero still makes the four corners.
  Tracer(0, -9.0f, 5.0f, 100.0f);
  Call(slots::DrawTracer, {kTracer, 1});
  ASSERT_EQ(draws_.size(), 2u);
  EXPECT_FLOAT_EQ(draws_[1].vertices[2].x, -8.0f);
}

TEST_F(TracerTest, ViewerOnTheRayTakesTheFixedVerticalSide) {
  WriteF32(kViewer, 50.0f);
  WriteF32(kViewer + 8, 0.0f);
  Tracer(0, 1.0f, 2.0f, 100.0f);
  Call(slots::DrawTracer, {kTracer, 1});
  ASSERT_EQ(draws_.size(), 1u);
  EXPECT_FLOAT_EQ(draws_[0].vertices[0].y, 4.0f);
  EXPECT_FLOAT_EQ(draws_[0].vertices[0].z, 0.0f);
}

TEST_F(TracerTest, CoordinatesWrapThroughSixteenBits) {
  WriteF32(kConstC28, 40000.0f);
  Tracer(0, 1.0f, 2.0f, 100.0f);
  Call(slots::DrawTracer, {kTracer, 1});
  ASSERT_EQ(draws_.size(), 1u);
  EXPECT_FLOAT_EQ(draws_[0].vertices[0].y, 25536.0f);  // -40000 wrapped
  EXPECT_FLOAT_EQ(draws_[0].vertices[1].y, -25536.0f);
}

TEST_F(TracerTest, CappedKindDrawsItsCapAtTheNearerEndFirst) {
  struct Case {
    float viewer_x;
    float cap_x, cap_size;
  };
  // Head 1, length 2: S at 1, E at 3, L = 4 local units.
  for (const Case& c : {Case{-20.0f, 0.0f, 6.0f}, Case{20.0f, 4.0f, 7.0f}}) {
    draws_.clear();
    WriteF32(kViewer, c.viewer_x);
    WriteF32(kViewer + 8, 10.0f);
    Tracer(kTracerCapped, 1.0f, 2.0f, 100.0f);
    Call(slots::DrawTracer, {kTracer, 1});
    ASSERT_EQ(draws_.size(), 2u);
    EXPECT_EQ(draws_[0].texture, kTracerPairCapped + 0x10);
    EXPECT_EQ(draws_[0].corners, (std::array<uint32_t, 6>{4, 5, 6, 4, 5, 7}));
    EXPECT_EQ(draws_[1].corners, (std::array<uint32_t, 6>{0, 2, 3, 0, 3, 1}));
    // Vertex 6 = C + side x c, the side of length 3 pointing down or up.
    EXPECT_FLOAT_EQ(draws_[0].vertices[6].x, c.cap_x) << c.viewer_x;
    EXPECT_FLOAT_EQ(std::abs(draws_[0].vertices[6].y), 3.0f * c.cap_size) << c.viewer_x;
  }
}

TEST_F(TracerTest, BeamFlickersAndKeepsALeastSize) {
  // Projected size 0.25 (below 2): the far end is pulled to 0.25 x 0.5 of
  // its view-space place.
  Double(slots::ViewSizeToScreen, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r5.u32, 0.25f);
    StoreF32(b, c.r5.u32 + 4, 0.25f);
  });
  WriteF32(kViewer, 5.0f);
  // alpha 150 + 7 % 50; 10 % 5 == 0 tints with 255 - (30 % 100).
  randoms_ = {1, 3, 0, 5, 0, 15};
  Tracer(kTracerBeam, 8.0f, 4.0f, 100.0f);
  Call(slots::DrawTracer, {kTracer, 1});
  ASSERT_EQ(draws_.size(), 1u);
  const Vertex& v = draws_[0].vertices[2];
  EXPECT_EQ(v.alpha, 157);
  EXPECT_EQ(v.red, 225);
  EXPECT_EQ(v.green, 225);
  EXPECT_EQ(v.blue, 255);
  // E = 12 on x; pulled: 12 x 0.125 = 1.5; L = (1.5 - 8) x 2 = -13.
  EXPECT_FLOAT_EQ(v.x, -13.0f);
  EXPECT_EQ(draws_[0].texture, kTracerPairBeam + 0x10);
}

}  // namespace

// --- starting a shot line: the record the step and the draw then run ---

namespace {

constexpr uint32_t kEffectLine = 0x7FE10000, kLineFrom = 0x7FE10100, kLineTo = 0x7FE10110;

class EffectLineTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) { c.r3.u64 = tb::test::NextScriptedDraw(draws_); });
    const std::array<std::pair<uint32_t, float>, 10> image{{{kConst36CC, 1.0f / 1024},
                                                            {kConst325C, 1.0f},
                                                            {kImageTwo, 2.0f},
                                                            {kConst36DC, 10.0f},
                                                            {0x820036E0, 4.0f},
                                                            {0x820036E4, 20.0f},
                                                            {kConst36E8, 8.0f},
                                                            {0x82003268, 30.0f},
                                                            {kConst3264, 6.0f},
                                                            {kConst2EF4, 5.0f}}};
    for (const auto& [at, v] : image) WriteF32(at, v);
    Point(kLineFrom, {1, 2, 3});
    Point(kLineTo, {1, 2, 103});
  }
  void Point(uint32_t at, std::array<float, 3> v) {
    for (uint32_t k = 0; k < 3; ++k) WriteF32(at + 4 * k, v[k]);
  }
  const TracerRecord& Start(int32_t kind) {
    // The spread is two draws: 2 x 256 + 0 = 512, a half; the next draw tells
    // whether a third was taken.
    draws_ = {0, 256, 99};
    WriteU8(kEffectLine, kTracerIdle);
    WriteF32(kEffectLine + 40, 7.0f);
    Call(slots::EffectStartRandomized, {kEffectLine, static_cast<uint32_t>(kind), kLineFrom, kLineTo});
    return View<TracerRecord>(base(), kEffectLine);
  }
  std::deque<uint32_t> draws_;
};

// The same points give every kind the same origin and span; the kinds differ
// in speed and streak. A distance of 100: the run ends 5 short of the impact.
TEST_F(EffectLineTest, KindsShareTheLineAndDifferInSpeedAndStreak) {
  const struct {
    int32_t kind;
    float speed, streak;  // world units
  } cases[] = {{5, 1 * (10 + 0.5f * 4), 20 + 0.5f * 8}, {23, 2 * (10 + 0.5f * 4), 20 + 0.5f * 8}, {22, 30 + 0.5f * 4, 6}};
  for (const auto& c : cases) {
    const TracerRecord& t = Start(c.kind);
    EXPECT_EQ(t.state, 0) << c.kind;
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.origin[2], 3.0f);
    EXPECT_EQ(t.direction[0], 0.0f);
    EXPECT_EQ(t.direction[2], 100.0f);
    EXPECT_FLOAT_EQ(t.end_distance, 0.95f);
    EXPECT_FLOAT_EQ(t.speed, c.speed / 100) << c.kind;
    EXPECT_FLOAT_EQ(t.length, c.streak / 100) << c.kind;
    EXPECT_EQ(t.head, 0.0f);
    EXPECT_EQ(draws_.size(), 1u) << c.kind;
  }
}

// A line shorter than the clearance ends where it starts; one of no length
// has no direction to run along and stays idle.
TEST_F(EffectLineTest, ShortAndEmptyLines) {
  Point(kLineTo, {1, 2, 6});
  EXPECT_EQ(Start(5).end_distance, 0.0f);
  EXPECT_EQ(Start(5).state, 0);
  Point(kLineTo, {1, 2, 3});
  EXPECT_EQ(Start(5).state, kTracerIdle);
}

}  // namespace
