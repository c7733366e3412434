// Kind-12 flashes: drawn only lit and in the flash pass, as two triangles.
#include <array>
#include <cmath>
#include <vector>

#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "render_front/render_front.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

class FlashBench : public GuestBench {
 protected:
  static constexpr uint32_t kContext = 0x31000000;
  static constexpr uint32_t kRecord = 0x31001000;
  static constexpr uint32_t kNode = 0x31002000;
  static constexpr uint32_t kData = 0x31003000;
  static constexpr uint32_t kState = 0x31004000;
  static constexpr uint32_t kMatrix = 0x31005000;

  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kNode + 4, kData);
    WriteF32(kData + 12, 1.0f);
    WriteF32(kData + 16, 1.0f);
    WriteF32(kData + 20, 1.0f);
    WriteU32(kData + 36, 0x31006000);
    WriteF32(kRecord + 20, 1.0f);
    for (uint32_t i = 0; i < 3; ++i) WriteF32(kMatrix + 20 * i, 1.0f);
    WriteF32(kMatrix + 60, 1.0f);
    WriteF32(kMatrix + 56, -5.0f);
    WriteF32(0x82000A84, 0.5f);
    WriteF32(0x82003258, 1.0f);
    WriteF32(0x820040DC, 0.01f);
    WriteF32(0x820019BC, 6.2831855f);
    Double(slots::ModelNodeState, [](PPCContext& c, uint8_t*) { c.r3.u64 = kState; });
    Double(slots::ModelPartMatrix, [](PPCContext& c, uint8_t*) { c.r3.u64 = kMatrix; });
    random_ = &Double(slots::RandomInt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0xFFFFFFFF; });
    texture_ = &Double(slots::PickAlternateOrDefault, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x77; });
    begin_ = &Double(slots::ImmediateBatchBeginTextured);
    vertex_ = &Double(slots::ImmediateBatchVertexTransformed, [this](PPCContext& c, uint8_t* b) {
      vertices_.push_back(c.r4.u32);
      EXPECT_EQ(Load32(b, c.r4.u32 + 24), 0xFFFFFFFFu);
    });
    finish_ = &Double(slots::ImmediateBatchFinish);
    Double(slots::CurrentPlayerWord4496);
  }

  CallRecorder *random_, *texture_, *begin_, *vertex_, *finish_;
  std::vector<uint32_t> vertices_;
};

TEST_F(FlashBench, UnlitOrOutsideTheFlashPassDrawsNothing) {
  WriteU32(kContext + 8, 1);
  WriteU16(kState, 1);
  Call(slots::DrawModelNodeKind12, {kContext, kRecord, kNode});
  WriteU32(kContext + 8, 2);
  WriteU16(kState, 0);
  Call(slots::DrawModelNodeKind12, {kContext, kRecord, kNode});
  EXPECT_EQ(random_->count(), 0u);
  EXPECT_EQ(begin_->count(), 0u);
}

TEST_F(FlashBench, LitFlashSendsTwoTrianglesWithItsTexture) {
  WriteU32(kContext + 8, 3);
  WriteU16(kState, 1);
  Call(slots::DrawModelNodeKind12, {kContext, kRecord, kNode});
  EXPECT_EQ(random_->count(), 4u);
  EXPECT_EQ(texture_->last().r[0], 0x31006000u);
  EXPECT_EQ(begin_->last().r[0], 0x77u);
  ASSERT_EQ(vertices_.size(), 6u);
  EXPECT_EQ(vertices_[2], vertices_[3]);
  EXPECT_EQ(vertices_[0], vertices_[5]);
  EXPECT_EQ(vertex_->last().r[0], kMatrix);
  EXPECT_EQ(finish_->count(), 1u);
}

// Sizes 1, 2 and 3 and draw 127 (f = 1 + 127 x 0.01): whatever way the quad
// faces, its centre stands half the drawn width (f x the first size) behind
// the node's point on x, and its texture corners lie round the texture
// centre at the radius.
TEST_F(FlashBench, TheQuadIsCentredBehindItsPointAndTexturedRoundTheCentre) {
  WriteF32(kData + 12, 1.0f);
  WriteF32(kData + 16, 2.0f);
  WriteF32(kData + 20, 3.0f);
  WriteF64(0x82006E08, 0.5);   // texture centre
  WriteF64(0x82006E10, 0.25);  // texture radius
  WriteU32(kContext + 8, 2);
  WriteU16(kState, 1);
  std::vector<std::array<float, 5>> sent;
  Double(slots::ImmediateBatchVertexTransformed, [&](PPCContext& c, uint8_t* b) {
    const uint32_t v = c.r4.u32;
    sent.push_back({LoadF32(b, v), LoadF32(b, v + 4), LoadF32(b, v + 8), LoadF32(b, v + 16), LoadF32(b, v + 20)});
  });
  Call(slots::DrawModelNodeKind12, {kContext, kRecord, kNode});
  ASSERT_EQ(sent.size(), 6u);
  std::array<float, 5> mean{};
  for (uint32_t k : {0u, 1u, 2u, 4u})  // the four corners, without the repeated two
    for (uint32_t a = 0; a < 5; ++a) mean[a] += sent[k][a] / 4;
  const std::array<float, 5> centre = {-0.5f * 2.27f, 0, 0, 0.5f, 0.5f};
  for (uint32_t a = 0; a < 5; ++a) EXPECT_NEAR(mean[a], centre[a], 1e-5) << a;
  for (uint32_t k : {0u, 1u, 2u, 4u})
    EXPECT_NEAR(std::hypot(sent[k][3] - 0.5f, sent[k][4] - 0.5f), 0.25f, 1e-6) << k;
}

// The quad's half-edges follow the eye: U = (B cos yaw, 0, -A sin yaw) and
// V = (B cos pitch sin yaw, yh, A cos pitch cos yaw), with the yaw turned
// back from a full turn when the eye lies on the local +x side.
TEST_F(FlashBench, TheQuadsEdgesFollowTheEyesPitchAndYaw) {
  WriteF32(kData + 12, 1.0f);
  WriteF32(kData + 16, 2.0f);
  WriteF32(kData + 20, 3.0f);
  WriteU32(kContext + 8, 2);
  WriteU16(kState, 1);
  // The game's arc cosine reads a table of the image; the plain one here.
  Double(slots::AngleFromCosine, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::acos(c.f1.f64); });
  std::vector<std::array<float, 3>> sent;
  Double(slots::ImmediateBatchVertexTransformed, [&](PPCContext& c, uint8_t* b) {
    const uint32_t v = c.r4.u32;
    sent.push_back({LoadF32(b, v), LoadF32(b, v + 4), LoadF32(b, v + 8)});
  });
  const double f = 1 + 127 * 0.01, half_b = 0.5 * f * 1, half_a = 0.5 * f * 3;
  for (float x : {3.0f, -3.0f}) {
    sent.clear();
    // The node at the part's origin, the part 13 away: e = -(x, 4, -12) / 13.
    WriteF32(kMatrix + 48, x);
    WriteF32(kMatrix + 52, 4.0f);
    WriteF32(kMatrix + 56, -12.0f);
    Call(slots::DrawModelNodeKind12, {kContext, kRecord, kNode});
    ASSERT_EQ(sent.size(), 6u) << x;
    const double pitch = std::acos(-4.0 / 13), sp = std::sin(pitch), cp = std::cos(pitch);
    double yaw = std::acos(-(12.0 / 13) / sp);
    if (-x / 13 > 0) yaw = 6.2831855 - yaw;
    const double u[3] = {half_b * std::cos(yaw), 0, -half_a * std::sin(yaw)};
    const double v[3] = {half_b * cp * std::sin(yaw), 0.5 * f * 2 * sp, half_a * cp * std::cos(yaw)};
    for (uint32_t a = 0; a < 3; ++a) {
      EXPECT_NEAR(sent[2][a] - sent[1][a], 2 * u[a], 1e-4) << x << " U " << a;
      EXPECT_NEAR(sent[1][a] - sent[0][a], 2 * v[a], 1e-4) << x << " V " << a;
    }
  }
  // An eye at the flash's own point looks down the part's z axis at the
  // record's scale: e = (0, 0, 1 / 2), a pitch of a quarter turn, the yaw
  // of the cosine -1/2.
  sent.clear();
  WriteF32(kRecord + 20, 2.0f);
  for (uint32_t at : {48u, 52u, 56u}) WriteF32(kMatrix + at, 0.0f);
  Call(slots::DrawModelNodeKind12, {kContext, kRecord, kNode});
  ASSERT_EQ(sent.size(), 6u);
  const double yaw = std::acos(-0.5);
  const double u[3] = {half_b * std::cos(yaw), 0, -half_a * std::sin(yaw)};
  const double v[3] = {0, 0.5 * f * 2, 0};
  for (uint32_t a = 0; a < 3; ++a) {
    EXPECT_NEAR(sent[2][a] - sent[1][a], 2 * u[a], 1e-4) << "U " << a;
    EXPECT_NEAR(sent[1][a] - sent[0][a], 2 * v[a], 1e-4) << "V " << a;
  }
}

}  // namespace
