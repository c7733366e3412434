#include <array>
#include <tuple>
#include <cmath>
#include <vector>

#include "character_models/character_models.h"
#include "console_d3d/console_d3d.h"
#include "core_matrix/matrix.h"
#include "game_menus/game_menus.h"
#include "game_pools/pools.h"
#include "game_view/game_view.h"
#include "player_control/held_item_model.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/view_model_pass.h"
#include "player_support/player_support.h"
#include "render_device/render_device.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"

namespace tb::test {
namespace {

constexpr uint32_t kVmPlayer = 0x40100000;
constexpr uint32_t kVmHeader = 0x40200000;
constexpr uint32_t kVmList = 0x40200100;
constexpr uint32_t kVmNodes = 0x40200200;  // four nodes of 16 bytes, data 16 bytes each after
constexpr uint32_t kVmOutfitNodes = 0x40200400;
constexpr uint32_t kVmView = 0x40210000;
constexpr uint32_t kVmParts = 0x40220000;
constexpr uint32_t kVmDevice = 0x40230000;

using Matrix = std::array<float, 16>;

class ViewModelPassTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kVmPlayer).Slot(0).Current();
    WriteF32(kConstAD8, 1.0f);
    WriteU32(kVmPlayer + 744, 1);
    WriteU32(kVmPlayer + 800, 1);
    WriteU32(kVmPlayer + 748, 0x1234);
    WriteU32(kVmPlayer + 2340, kVmHeader);
    WriteU32(kVmHeader + 8, kVmList);
    WriteU16(kVmHeader + 14, 4);
    // Node offsets: (1, 0.5, 0.25), (2, 0, 0), (0, 0, 3), (0, 0, 0).
    const float offsets[4][3] = {{1, 0.5f, 0.25f}, {2, 0, 0}, {0, 0, 3}, {0, 0, 0}};
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t node = kVmNodes + 32 * i;
      WriteU32(kVmList + 4 * i, node);
      WriteU32(node + 4, node + 16);
      for (int j = 0; j < 3; ++j) WriteF32(node + 16 + 4 * j, offsets[i][j]);
    }
    WriteF32(kVmPlayer + 872, 2.0f);  // scale
    WriteF32(kVmPlayer + 892, 2.0f);  // frame
    WriteF32(0x82003724, 0.25f);      // blend rate: t = 0.5
    for (int i = 0; i < 3; ++i) WriteF32(kVmPlayer + 756 + 4 * i, 10.0f * (i + 1));
    SetMatrix(kVmView, Identity());
    WriteU32(kVmPlayer + 4484, kVmView);
    WriteU32(kRenderDeviceWord, kVmDevice);
    WriteF32(0x82424584, 1.0f);
    // Dial constants.
    WriteF32(0x82003CCC, 0.5f);
    WriteF32(0x820019B0, 2.0f);
    WriteF32(0x82003CC8, 3.0f);
    WriteF32(0x82003CD0, 0.25f);
    WriteF32(0x82003CD4, 0.5f);
    WriteF32(0x82003CC4, 7.0f);
    WriteF32(0x820019BC, 100.0f);

    alloc_ = &Double(slots::CurrentPoolAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = kVmParts; });
    // A node's state word sits at its +8 here.
    node_state_ = &Double(slots::ModelNodeState, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 + 8; });
    Double(slots::AnimUpdateMatrices, [this](PPCContext& c, uint8_t*) {
      update_pose_ = Pose(c.r3.u32);
      for (uint32_t i = 0; i < 4; ++i) SetMatrix(kVmParts + 64 * i, animated_);
    });
    walk_ = &Double(slots::ModelWalkNodes, [this](PPCContext& c, uint8_t*) {
      walk_pose_ = Pose(c.r3.u32);
      walk_root_ = ReadMatrix(kVmParts);
    });
    draw_ = &Double(slots::DrawModel);
    clear_ = &Double(slots::D3DDevice_Clear);
    menu_ = &Double(slots::InGameMenuDrawDispatch, [this](PPCContext& c, uint8_t*) { menu_matrix_ = ReadMatrix(c.r3.u32); });
    turns_ = &Double(slots::MatrixRotationYTranslation, [](PPCContext& c, uint8_t* b) {
      slots::MatrixRotationYTranslation.CallOriginal(c, b);
    });
  }

  static Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
  void SetMatrix(uint32_t a, const Matrix& m) {
    for (int i = 0; i < 16; ++i) WriteF32(a + 4 * i, m[i]);
  }
  Matrix ReadMatrix(uint32_t a) const {
    Matrix m;
    for (int i = 0; i < 16; ++i) m[i] = ReadF32(a + 4 * i);
    return m;
  }
  std::array<uint32_t, 12> Pose(uint32_t a) const {
    std::array<uint32_t, 12> w;
    for (int i = 0; i < 12; ++i) w[i] = ReadU32(a + 4 * i);
    return w;
  }
  void ExpectMatrix(const Matrix& m, const Matrix& want) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], want[i], 1e-4) << i;
  }
  void Run() { ASSERT_FALSE(Call(slots::ViewModelRenderPass).stopped); }
  // The three dial angles of the last pass: hours, minutes, seconds.
  std::array<float, 3> Dials() const {
    const size_t n = turns_->count();
    return {static_cast<float>(turns_->calls[n - 3].f[0]), static_cast<float>(turns_->calls[n - 2].f[0]),
            static_cast<float>(turns_->calls[n - 1].f[0])};
  }

  CallRecorder *alloc_, *node_state_, *walk_, *draw_, *clear_, *menu_, *turns_;
  Matrix animated_ = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  std::array<uint32_t, 12> update_pose_{}, walk_pose_{};
  Matrix walk_root_{}, menu_matrix_{};
};

TEST_F(ViewModelPassTest, NothingWithoutOverlayOrModel) {
  WriteU32(kVmPlayer + 744, 0);
  WriteU32(kVmPlayer + 804, 7);
  Run();
  EXPECT_EQ(ReadU32(kVmPlayer + 804), 7u);
  WriteU32(kVmPlayer + 744, 5);
  WriteU32(kVmPlayer + 800, 0);
  Run();
  EXPECT_EQ(ReadU32(kVmPlayer + 804), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
  EXPECT_EQ(draw_->count(), 0u);
  EXPECT_EQ(clear_->count(), 0u);
  EXPECT_EQ(menu_->count(), 0u);
}

TEST_F(ViewModelPassTest, DrawsTheModelClearsDepthThenTheMenu) {
  WriteU8(kVmPlayer + 4244, 0x11);
  WriteU8(kVmPlayer + 4245, 0x22);
  WriteU8(kVmPlayer + 4246, 0x33);
  WriteU8(kVmPlayer + 4247, 0x44);
  CallRecorder& draw_step = Double(slots::ModelNodeDrawStep);
  Run();
  EXPECT_EQ(ReadU32(kVmPlayer + 804), 1u);
  EXPECT_EQ(alloc_->last().r[0], 256u);
  EXPECT_EQ(node_state_->last().r[0], kVmPlayer + 852);
  EXPECT_EQ(node_state_->last().r[1], kVmNodes + 96);  // the fourth listed node
  EXPECT_EQ(ReadU32(kVmNodes + 96 + 8), 0x1234u);
  EXPECT_EQ(draw_step.last().r[0], kVmPlayer + 852);
  EXPECT_EQ(draw_step.last().r[1], kVmHeader);
  EXPECT_EQ(draw_step.last().r[2], 4u);
  // The pose record: animation update, then node walk with the light colour.
  const uint32_t root = update_pose_[0];
  EXPECT_EQ(update_pose_, (std::array<uint32_t, 12>{root, 1, 3, 0, kVmParts, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(walk_pose_, (std::array<uint32_t, 12>{root, 0, 3, 0, kVmParts, 0, 0, 0, 4, 0x11223344, 0, 0}));
  ASSERT_EQ(draw_->count(), 2u);
  for (uint32_t pass = 0; pass < 2; ++pass) {
    const RecordedCall& d = draw_->calls[pass];
    EXPECT_EQ((std::array<uint64_t, 7>{d.r[0], d.r[1], d.r[2], d.r[3], d.r[4], d.r[5], d.r[6]}),
              (std::array<uint64_t, 7>{kVmPlayer + 852, pass, 255, 1, 0, 0, 0}));
  }
  ASSERT_EQ(clear_->count(), 1u);
  EXPECT_EQ(clear_->last().r[0], kVmDevice);
  EXPECT_EQ(clear_->last().r[1], 0u);
  EXPECT_EQ(clear_->last().r[3], 16u);
  EXPECT_EQ(clear_->last().r[4], 0u);
  EXPECT_EQ(clear_->last().f[0], 1.0);
  ASSERT_EQ(menu_->count(), 1u);
  EXPECT_EQ(menu_->last().r[1], 0u);
}

// Half way: the translation half way to the target, the scale on the
// rotation; past the end the blend holds at the target and upright.
TEST_F(ViewModelPassTest, RootBlendsTowardTheTargetAndStopsAtTheEnd) {
  Run();
  // target = (10 - 2 x 1, 20 + 2 x 0.25, 30 - 2 x 0.5) = (8, 20.5, 29).
  ExpectMatrix(walk_root_, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 4.5f, 11.25f, 16, 1});
  // A turned animated root, far past the end of the blend.
  animated_ = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1};
  for (float frame : {4.0f, 400.0f}) {
    WriteF32(kVmPlayer + 892, frame);
    Run();
    ExpectMatrix(walk_root_, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 8, 20.5f, 29, 1});
  }
}

TEST_F(ViewModelPassTest, DialHandsFollowTheStageClock) {
  struct Case {
    float clock;
    std::array<float, 3> dials;  // hours, minutes, seconds
  };
  // ((1 x 60 + 2) x 60 + 3) x 60 + 30: a 30, b 3, c 2, h 1.
  // seconds 0.5 (30 x 2 + 3) = 31.5; minutes 31.5 x 2 - 3 x 2 = 57;
  // hours 31.5 x 0.25 + 57 x 0.5 - 7 = 29.375.
  const float big = ((1 * 60 + 2) * 60 + 3) * 60 + 30;
  // Negative (toward zero): -30.5 gives a = -30, the rest 0: -30, -60, -37.5, each raised by
  // 100. -3570 (q -59) gives -59.5 and -119, the latter raised twice.
  for (const Case& c : {Case{big, {29.375f, 57, 31.5f}}, Case{big + 0.75f, {29.375f, 57, 31.5f}},
                        Case{-30.5f, {62.5f, 40, 70}}, Case{-3570, {25.625f, 81, 40.5f}}}) {
    WriteF32(tb::kFloatClock, c.clock);
    Run();
    const auto d = Dials();
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(d[i], c.dials[i]) << c.clock << " " << i;
  }
  // Each hand sits at its node's offset in the root's frame: the third
  // (seconds) at (0, 0, 3) x 2 + the root's translation (4.5, 11.25, 16).
  const Matrix third = ReadMatrix(kVmParts + 192);
  EXPECT_NEAR(third[12], 4.5f, 1e-4);
  EXPECT_NEAR(third[13], 11.25f, 1e-4);
  EXPECT_NEAR(third[14], 22.0f, 1e-4);
}

TEST_F(ViewModelPassTest, OpenMenuLightsTheModelAndFlagsTheMenu) {
  WriteU32(kVmPlayer + 4244, 0x11223344);
  for (auto [state, light, flag] : {std::tuple{5, 205u, 1u}, std::tuple{12, 205u, 1u}, std::tuple{4, 0x11223344u, 0u}}) {
    WriteU32(kVmPlayer + 744, static_cast<uint32_t>(state));
    Run();
    EXPECT_EQ(walk_pose_[9], light) << state;
    EXPECT_EQ(menu_->last().r[1], flag);
  }
}

// The menu plane: at the third dial's offset, tilted about its x axis, in the
// root's frame, its columns scaled.
TEST_F(ViewModelPassTest, MenuPlaneSitsOnTheThirdDialTiltedAndScaled) {
  WriteF32(0x82002ECC, 1.57079633f);
  WriteF32(0x82424584, 0.5f);
  // The tilt's sine and cosine without the image's polynomial.
  Double(slots::ScalarSinCos, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r3.u32, std::sin(static_cast<float>(c.f1.f64)));
    StoreF32(b, c.r4.u32, std::cos(static_cast<float>(c.f1.f64)));
  });
  Run();
  // Rx(90) rows (1,0,0), (0,0,1), (0,-1,0); translation (0,0,3) x 2 +
  // (4.5, 11.25, 16); the root scales by 2 and the columns by 0.5.
  ExpectMatrix(menu_matrix_, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 2.25f, 5.625f, 11, 1});
}

// The outfit nodes 4..9 of the model: only the one of the player's outfit
// is shown (the real node step, with the pass's first node 4).
TEST_F(ViewModelPassTest, OutfitNodeOfThePlayerIsShown) {
  WriteU16(kVmHeader + 12, 10);
  for (uint32_t k = 0; k < 6; ++k) {
    WriteU32(kVmList + 16 + 4 * k, kVmOutfitNodes + 16 * k);
    WriteU32(kVmOutfitNodes + 16 * k + 8, 7);
  }
  WriteU32(kVmPlayer + 1348, 0);  // outfit 0 lights the fourth of the six
  Run();
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(ReadU32(kVmOutfitNodes + 16 * k + 8), k == 3 ? 1u : 0u) << k;
  EXPECT_EQ(ReadU32(kVmNodes + 96 + 8), 0x1234u);
}

// The root is placed from the camera point, the offsets and the heading,
// then moved by the view matrix.
TEST_F(ViewModelPassTest, RootPlacedAtTheCameraOffset) {
  for (int i = 0; i < 3; ++i) WriteF32(kVmPlayer + 1460 + 4 * i, 100.0f * (i + 1));
  WriteF32(kVmPlayer + 1472, 0.0f);  // c
  WriteF32(kVmPlayer + 1480, 1.0f);  // s
  WriteF32(kVmPlayer + 1644, 1.0f);
  WriteF32(kVmPlayer + 1648, 2.0f);
  WriteF32(kVmPlayer + 1652, 3.5f);
  WriteF32(0x8200389C, 0.5f);
  WriteF32(0x820036C4, 90.0f);
  WriteF32(0x8200369C, 0.5f);
  WriteF32(kVmPlayer + 596, 30.0f);
  SetMatrix(kVmView, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -5, 0, 1});
  Run();
  const RecordedCall& root = turns_->calls.at(0);
  EXPECT_FLOAT_EQ(static_cast<float>(root.f[0]), 30.0f);  // (90 - 30) x 0.5
  // x = 100 + 3 x 0 - 1 x 1; y = 200 + 2; z = 300 + 3 x 1 + 1 x 0; then -5 in y.
  const Matrix r = ReadMatrix(update_pose_[0]);
  EXPECT_FLOAT_EQ(r[12], 99.0f);
  EXPECT_FLOAT_EQ(r[13], 197.0f);
  EXPECT_FLOAT_EQ(r[14], 303.0f);
}

}  // namespace
}  // namespace tb::test
