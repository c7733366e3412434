// Drawing of explosion flames and sprite effects.
#include <cmath>
#include <vector>

#include "consolelib/crt.h"
#include "core_view/view.h"
#include "effects/effect_drawing.h"
#include "effects/effect_things.h"
#include "game/effects/effects_bench.h"
#include "players/record_accessors.h"
#include "render_device/render_device.h"
#include "render_draw/front_end_entries.h"
#include "render_models/render_models.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;

constexpr uint32_t kThing = 0x7FE09000;
constexpr uint32_t kRecord = 0x7FE0A000;
constexpr uint32_t kIdentity = 0x7FE0C000;
constexpr uint32_t kViewer = 0x7FE0C100;
constexpr uint32_t kSpriteKind = 2;

// Fixture that runs the real flame and sprite drawing while doubles stand in for the batch calls,
// the view and the texture binding. What reaches a double is what the tests check, so no render
// device takes part.
class EffectDrawingTest : public tb::test::EffectsBench {
 protected:
  void SetUp() override {
    EffectsBench::SetUp();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kConstB88, 1.0f);
    // Elements 0, 5, 10 and 15 are the diagonal of the 4x4 matrix. With an identity view the right
    // axis is x and the up axis is y, so the expected corners can be worked out by hand and keep
    // the z of their centre.
    for (uint32_t i = 0; i < 16; ++i) WriteF32(kIdentity + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::CurrentPlayerWord4484, &slots::CurrentPlayerWord4492, &slots::CurrentPlayerWord4496})
      DoubleReturning(*s, kIdentity);
    // The double returns an address, not a position: a test places the viewer by writing floats at
    // kViewer.
    Double(slots::PlayerViewPosition, [](PPCContext& c, uint8_t*) { c.r3.u64 = kViewer; });
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::ApplyTexturedDrawStates, &slots::BindTexture, &slots::ImmediateBatchFinish})
      Double(*s);
    triangles_ = &Double(slots::ImmediateBatchBeginTriangles);
    // FlameBatchTest overrides DoubleQuads to keep the real quad routine. There quads_ stays null
    // and must not be read.
    if (DoubleQuads()) quads_ = &Double(slots::DrawEmitterPieceQuad);
    textured_ = &Double(slots::ImmediateBatchBeginTextured);
    // r3 points at four vertices of 28 bytes. They are copied during the call, because the
    // recorder keeps the pointer and not the memory behind it. Corners pile up over several calls
    // until a test clears them.
    emitted_ = &Double(slots::EmitIndexedTriangles, [this](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 4; ++i) corners_.push_back(View<EffectVertex>(b, c.r3.u32 + 28 * i));
    });
    auto& p = View<PositionRecord>(base(), kThing);
    p.owner = kRecord;
    p.rooms[0] = 1;  // origin (100, 0, 0)
    auto& k = View<SpriteKind>(base(), kEmitterKindTable + kEmitterKindSize * kSpriteKind);
    k.fade_in = 4;
    k.red = 10;
    k.green = 20;
    k.blue = 30;
  }

  // The list gives the ages of the first flames, and the remaining slots get state 0, which marks
  // a free slot. Flames left by an earlier call are therefore wiped.
  void Flames(std::vector<int16_t> ages) {
    auto& r = View<ExplosionRecord>(base(), kRecord);
    r.type = static_cast<int8_t>(kBang);  // lifetime 4 x 15 = 60 steps
    for (uint32_t i = 0; i < kExplosionFlameCount; ++i) r.flames[i].state = i < ages.size() ? ages[i] : 0;
  }
  SpriteEffectRecord& Sprites() { return View<SpriteEffectRecord>(base(), kRecord); }
  // SetUp asks this before any drawing happens; a derived fixture returns false to test the quad
  // itself.
  virtual bool DoubleQuads() const { return true; }

  CallRecorder* triangles_ = nullptr;
  CallRecorder* quads_ = nullptr;
  CallRecorder* textured_ = nullptr;
  CallRecorder* emitted_ = nullptr;
  std::vector<EffectVertex> corners_;
};

TEST_F(EffectDrawingTest, PassZeroDrawsNeither) {
  Flames({1, 2});
  Call(slots::DrawExplosionFlames, {kThing, 0});
  EXPECT_EQ(quads_->count(), 0u);
  // State 1 must survive the skipped pass: drawing in pass 0 neither ages nor frees a flame.
  EXPECT_EQ(View<ExplosionRecord>(base(), kRecord).flames[0].state, 1);
  Sprites().sprites[0].size = 1.0f;
  Call(slots::DrawSpriteEffect, {kThing, 0});
  EXPECT_EQ(textured_->count(), 0u);
}

// The 60 steps are shared by 30 frames, and the expected frames follow (age - 1) / 2: age 60 gives
// 59 / 2 = 29, ages 1 and 2 give 0. Each flame adds two triangles to its frame's batch.
TEST_F(EffectDrawingTest, FlamesAreBatchedOldestFrameFirstAndOutlivedOnesFreed) {
  // N = 60: frames of 2 steps; ages 60 (last frame), 1 and 2 (frame 0), 61 freed.
  Flames({1, 60, 61, 2, 0});
  Call(slots::DrawExplosionFlames, {kThing, 1});
  ASSERT_EQ(triangles_->count(), 2u);
  EXPECT_EQ(triangles_->calls[0].r[0], 2u);  // frame 29: one flame
  EXPECT_EQ(triangles_->calls[1].r[0], 4u);  // frame 0: two
  ASSERT_EQ(quads_->count(), 3u);
  // Flames start 8 bytes into the record and are 24 bytes apart, so the order seen is slot 1 (age
  // 60), then slots 0 and 3, which share frame 0 and keep their slot order.
  EXPECT_EQ(quads_->calls[0].r[0], kRecord + 8 + 24 * 1);
  EXPECT_EQ(quads_->calls[1].r[0], kRecord + 8);
  EXPECT_EQ(quads_->calls[2].r[0], kRecord + 8 + 24 * 3);
  EXPECT_EQ(quads_->calls[0].r[1], kRoomTableAt + kRoomEntrySize * 1 + 12);
  const auto& r = View<ExplosionRecord>(base(), kRecord);
  EXPECT_EQ(r.flames[1].state, 60);  // exactly N: drawn and kept
  EXPECT_EQ(r.flames[2].state, 0);
}

// The flames' draw states: the environment's base texture, the view taken
// to stage units about the room's origin, the camera word, and the address
// mode 2 only in graphics mode 0 with the flames' mode byte set.
TEST_F(EffectDrawingTest, TheFlamesDrawStatesTakeTheStageFrameAndTheModesAddressing) {
  WriteU32(draw::kEnvironmentBaseTexture, 0xABC0);
  std::vector<float> frame;
  // The matrix is read inside the call, while r4 still points at it; the recorded register alone
  // would not keep its sixteen floats.
  CallRecorder& states = Double(slots::ApplyTexturedDrawStates, [&](PPCContext& c, uint8_t* b) {
    frame.clear();
    for (uint32_t i = 0; i < 16; ++i) frame.push_back(rex::LoadF32(b, c.r4.u32 + 4 * i));
  });
  // Local units go to stage units by (local + origin) / 2: a scale of 0.5 and, for the origin's x
  // of 100, a shift of 50 in the last row. This undoes the stage x 2 - origin used for the corners
  // below.
  const std::vector<float> want{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 50, 0, 0, 1};
  const struct {
    uint8_t mode, byte;
    uint32_t address_mode;
  } cases[] = {{0, 1, 2}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " " << int(c.byte));
    WriteU8(kGraphicsMode, c.mode);
    WriteU8(kFlameAddressModeByte, c.byte);
    Flames({1});
    // The recorder outlives the loop's turns, so it is emptied to make the count of 1 hold for
    // this case alone.
    states.calls.clear();
    Call(slots::DrawExplosionFlames, {kThing, 1});
    ASSERT_EQ(states.count(), 1u);
    const auto& s = states.last();
    EXPECT_EQ(s.r[0], 0xABC0u);
    EXPECT_EQ(s.r[2], kIdentity);
    EXPECT_EQ(s.r[3], 1u);
    EXPECT_EQ(s.r[4], 2u);
    EXPECT_EQ(s.r[5], c.address_mode);
    EXPECT_EQ(frame, want);
  }
}

TEST_F(EffectDrawingTest, OtherGraphicsModeHalvesTheFrames) {
  WriteU8(kGraphicsMode, 1);
  CallRecorder& bound = Double(slots::BindTexture);
  // Every frame's entry gets a value of its own, so the bound texture tells which frame was
  // chosen. Entries are 16 bytes apart.
  for (uint32_t f = 0; f < 30; ++f) WriteU32(kFlameFramePairs + 16 * f, 0x1000 + f);
  // With 4 steps a frame, age 3 gives 2 / 4 = 0 and age 60 gives 59 / 4 = 14, so the last frame
  // reached is 14 instead of 29.
  Flames({3, 60});  // frames of 4 steps: 0 and 14
  Call(slots::DrawExplosionFlames, {kThing, 1});
  ASSERT_EQ(bound.count(), 2u);
  EXPECT_EQ(bound.calls[0].r[0], 0x1000u + 14);
  EXPECT_EQ(bound.calls[1].r[0], 0x1000u);
}

TEST_F(EffectDrawingTest, SpriteEffectWithoutLiveSpritesBeginsNoBatch) {
  // A sprite counts as live when its size is above 0. A negative size must not open a batch, nor
  // add to the triangle count of the second call.
  Sprites().sprites[3].size = -2.0f;
  Call(slots::DrawSpriteEffect, {kThing, 1});
  EXPECT_EQ(textured_->count(), 0u);
  Sprites().sprites[5].size = 1.0f;
  Call(slots::DrawSpriteEffect, {kThing, 1});
  ASSERT_EQ(textured_->count(), 1u);
  EXPECT_EQ(textured_->last().r[3], 2u);
  EXPECT_EQ(emitted_->count(), 1u);
  EXPECT_EQ(Sprites().sprites[3].size, 0.0f);  // negative sizes cleared
}

TEST_F(EffectDrawingTest, SpriteFadesInAndFacesTheViewer) {
  auto& e = Sprites();
  e.kind = kSpriteKind;
  auto& s = e.sprites[0];
  s.size = 2.0f;
  s.alpha = 200.0f;
  // The offsets shrink by the same ratio as the distance, 40 / 50 = 0.8, so the sprite looks the
  // same size to the viewer after being pulled in.
  s.position[0] = 50.0f;  // 50 from the viewer at 0: pulled in by 10 (capped)
  s.age = 2;              // half of the fade-in
  WriteF32(kViewer, 0.0f);
  Call(slots::EmitEffectSprite, {kRecord, kRecord + 8, kRoomTableAt + kRoomEntrySize * 1 + 12});
  ASSERT_EQ(corners_.size(), 4u);
  // Age 2 of a fade-in of 4 gives half of 200. The colours come from the kind set in SetUp, not
  // from the sprite.
  EXPECT_EQ(corners_[0].alpha, 100);
  EXPECT_EQ(corners_[0].red, 10);
  EXPECT_EQ(corners_[0].blue, 30);
  // f = 40 / 50; A = 1.6 along the right axis; (x x 2 - 100) in local units.
  EXPECT_FLOAT_EQ(corners_[0].x, (40.0f - 1.6f) * 2.0f - 100.0f);
  EXPECT_FLOAT_EQ(corners_[2].x, (40.0f + 1.6f) * 2.0f - 100.0f);
  EXPECT_FLOAT_EQ(corners_[0].u, 1.0f);
  // The view's up axis, its second row, spans the other diagonal.
  EXPECT_FLOAT_EQ(corners_[0].y, 0.0f);
  EXPECT_FLOAT_EQ(corners_[1].y, -corners_[3].y);
  EXPECT_FLOAT_EQ(std::fabs(corners_[1].y), 1.6f * 2.0f);
  EXPECT_FLOAT_EQ(corners_[1].x, corners_[3].x);

  // At the viewer: a point, no division by zero.
  corners_.clear();
  // Distance 0 leaves no direction to pull along and no ratio to scale by; all that remains is the
  // centre, 0 x 2 - 100 = -100.
  s.position[0] = 0.0f;
  s.age = 9;
  Call(slots::EmitEffectSprite, {kRecord, kRecord + 8, kRoomTableAt + kRoomEntrySize * 1 + 12});
  ASSERT_EQ(corners_.size(), 4u);
  EXPECT_FLOAT_EQ(corners_[0].x, -100.0f);
  EXPECT_FLOAT_EQ(corners_[2].x, -100.0f);
  EXPECT_EQ(corners_[0].alpha, 200);
  // The sway moves x by the sine of wobble_x and z by that of wobble_z.
  WriteF32(kConst3690, 10.0f);
  s.position[0] = 50.0f;
  auto centre = [&](float wobble_x, float wobble_z) {
    s.wobble_x = wobble_x;
    s.wobble_z = wobble_z;
    corners_.clear();
    Call(slots::EmitEffectSprite, {kRecord, kRecord + 8, kRoomTableAt + kRoomEntrySize * 1 + 12});
    EXPECT_EQ(corners_.size(), 4u);
    // Corners 0 and 2 lie opposite each other, so their mean cancels the size offsets and leaves
    // the centre.
    return std::pair{(corners_[0].x + corners_[2].x) / 2, (corners_[0].z + corners_[2].z) / 2};
  };
  // acos(0) is a quarter turn, where the sine is 1 and the sway is at its largest.
  const float quarter = std::acos(0.0f);
  const auto still = centre(0, 0), sway_x = centre(quarter, 0), sway_z = centre(0, quarter);
  EXPECT_GT(sway_x.first, still.first);
  EXPECT_FLOAT_EQ(sway_x.second, still.second);
  EXPECT_GT(sway_z.second, still.second);
}

TEST_F(EffectDrawingTest, SpriteCornersTurnWithTheAngleAndGoToLocalUnitsAroundTheOrigin) {
  // SetUp leaves this final factor at 1, where it cannot be seen. At 0.5 it cancels the x 2, so
  // the corner offsets stay 1.2 and 1.6 while the centre goes to (24 x 2 - 100) x 0.5 = -26.
  WriteF32(kConstB88, 0.5f);
  auto& e = Sprites();
  e.kind = kSpriteKind;
  auto& s = e.sprites[0];
  s.position[0] = 30.0f;  // 50 from the viewer: pulled in by 10, f = 0.8
  s.position[2] = 40.0f;
  s.size = 2.5f;
  s.angle = std::atan2(0.8f, 0.6f);  // f x size x (cos, sin) = (1.2, 1.6)
  // The fraction is there to show that alpha is cut to 180, not rounded to 181.
  s.alpha = 180.6f;
  s.age = 9;  // past the fade-in
  Call(slots::EmitEffectSprite, {kRecord, kRecord + 8, kRoomTableAt + kRoomEntrySize * 1 + 12});
  ASSERT_EQ(corners_.size(), 4u);
  struct Corner {
    float x, y, z, u, v;
  };
  // Centre (24, 0, 32); (corner x 2 - (100, 0, 0)) x 0.5.
  const Corner want[4] = {{-27.2f, -1.6f, 32.0f, 1.0f, 0.0f},
                          {-24.4f, -1.2f, 32.0f, 0.0f, 0.0f},
                          {-24.8f, 1.6f, 32.0f, 0.0f, 1.0f},
                          {-27.6f, 1.2f, 32.0f, 1.0f, 1.0f}};
  for (size_t c = 0; c < 4; ++c) {
    const EffectVertex& v = corners_[c];
    EXPECT_NEAR(v.x, want[c].x, 1e-4) << c;
    EXPECT_NEAR(v.y, want[c].y, 1e-4) << c;
    EXPECT_NEAR(v.z, want[c].z, 1e-4) << c;
    EXPECT_EQ(v.word12.get(), 0u) << c;
    EXPECT_EQ(v.u.get(), want[c].u) << c;
    EXPECT_EQ(v.v.get(), want[c].v) << c;
    EXPECT_EQ(v.red, 10) << c;
    EXPECT_EQ(v.green, 20) << c;
    EXPECT_EQ(v.blue, 30) << c;
    EXPECT_EQ(v.alpha, 180) << c;
  }
}

}  // namespace

namespace {

// Each drawn flame gives the open batch its six corners.
class FlameBatchTest : public EffectDrawingTest {
 protected:
  bool DoubleQuads() const override { return false; }
};

TEST_F(FlameBatchTest, EveryDrawnFlameGivesSixCorners) {
  CallRecorder& corners = Double(slots::ImmediateBatchVertex);
  // Age 90 is past the lifetime of 60, so two flames are drawn, each with two triangles of three
  // corners.
  Flames({1, 5, 90});
  WriteF32(kFlameSizeScale, 1.0f);
  ASSERT_FALSE(Call(slots::DrawExplosionFlames, {kThing, 1}).stopped);
  EXPECT_EQ(corners.count(), 12u);
}

TEST_F(FlameBatchTest, AFlameIsAWhiteSquareFacingTheViewerThatGrowsOnlyPastTheThreshold) {
  std::vector<EffectVertex> corners;
  Double(slots::ImmediateBatchVertex, [&](PPCContext& c, uint8_t* b) { corners.push_back(View<EffectVertex>(b, c.r3.u32)); });
  WriteF32(kFlameSizeScale, 0.5f);
  WriteF32(kConst19C4, 200.0f);
  WriteF32(kFlameAlphaScale, 0.75f);
  constexpr uint32_t kPiece = kRecord + 8;
  struct Case {
    float x, z;     // the piece at (x, 0, z), the viewer at 0
    float half_x;   // growth x size x drift 2, in stage units
    float half_y;   // the same with drift 4
  };
  // The growth is the distance x 0.5 / 10, at least 1: 50 away 2.5, 30 away
  // 1.5, 10 away not shrunk.
  for (const Case& k : {Case{30.0f, 40.0f, 2.5f, 5.0f}, Case{18.0f, 24.0f, 1.5f, 3.0f}, Case{6.0f, 8.0f, 1.0f, 2.0f}}) {
    corners.clear();
    auto& flame = View<ExplosionFlame>(base(), kPiece);
    flame.x = k.x;
    flame.y = 0.0f;
    flame.z = k.z;
    flame.drift_x = 2.0f;
    flame.drift_z = 4.0f;
    Call(slots::DrawEmitterPieceQuad, {kPiece, kRoomTableAt + kRoomEntrySize * 1 + 12, 0});
    ASSERT_EQ(corners.size(), 6u);
    struct Corner {
      float sx, sy, u, v;
    };
    // Two triangles over the corners 0 1 2 and 0 2 3.
    const Corner square[4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (size_t n = 0; n < 6; ++n) {
      const Corner& w = square[order[n]];
      const EffectVertex& v = corners[n];
      // Stage units x 2 less the origin (100, 0, 0).
      EXPECT_FLOAT_EQ(v.x, (k.x + w.sx * k.half_x) * 2.0f - 100.0f) << k.z << " " << n;
      EXPECT_FLOAT_EQ(v.y, w.sy * k.half_y * 2.0f) << k.z << " " << n;
      EXPECT_FLOAT_EQ(v.z, k.z * 2.0f) << k.z << " " << n;
      EXPECT_EQ(v.word12.get(), 0u);
      EXPECT_EQ(v.u.get(), w.u) << k.z << " " << n;
      EXPECT_EQ(v.v.get(), w.v) << k.z << " " << n;
      EXPECT_EQ(v.red, 255);
      EXPECT_EQ(v.green, 255);
      EXPECT_EQ(v.blue, 255);
      // The two values written above give 200 x 0.75 = 150, the same at all three distances.
      EXPECT_EQ(v.alpha, 150);
    }
  }
}

}  // namespace
