/*
 * Runs the background pass and the routine that orders the model passes against hand-written guest
 * memory, with the routines they call replaced by doubles. The first fixture lays out a player,
 * view and camera, and records each watched call in log_ and each drawn matrix in drawn_; its
 * tests then set the switch bytes, run a pass id and compare call order, arguments and matrices.
 * The second fixture doubles the background pass itself, so it checks only which pass ids are run,
 * and in what order, for each set of switches.
 */
#include "game/render_draw/draw_bench.h"
#include "render_device/render_device.h"
#include "core_view/view.h"
#include "render_models/render_models.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_accessors.h"
#include "world_geometry/stage_settings.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kPlayer = 0x30000000;
constexpr uint32_t kView = 0x30010000;
// The camera lies 64 bytes after the view, just past the view's 4 x 4 matrix of floats.
constexpr uint32_t kCamera = 0x30010040;
constexpr uint32_t kDevice = 0x30100000;

class BackgroundPassTest : public DrawBench {
 protected:
  void SetUp() override {
    DrawBench::SetUp();
    WriteU32(tb::kCurrentPlayerWord, kPlayer);
    WriteU32(kPlayer + 4480, kView);
    WriteU32(kPlayer + 4496, kCamera);
    // The position P = (2, 4, 6) has three different values, so a mixed-up axis shows in the
    // translation row.
    WriteF32(kPlayer + 184, 2.0f);
    WriteF32(kPlayer + 188, 4.0f);
    WriteF32(kPlayer + 192, 6.0f);
    WriteMatrix(kView, Diagonal(1));
    WriteU32(kRenderDeviceWord, kDevice);
    WriteF32(0x824202E8, 3.0f);  // row scale factor: r = 3 x (2 x 0.5) = 3
    // These two scale only the sky: the background's 6 becomes 6 x 5 = 30 in x and z, and 6 x 7 =
    // 42 in y.
    WriteF32(0x824202E4, 5.0f);
    WriteF32(0x824202E0, 7.0f);
    for (uint32_t k = 0; k < 3; ++k) WriteF32(0x82062E20 + 4 * k, 11.0f + k);
    WriteU8(0x82420242, 9);
    Double(slots::CurrentStageRatio, [](PPCContext& c, uint8_t*) { c.f1.f64 = 2.0; });
    Double(slots::CurrentStageFloat12, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.5; });
    log_.Watch(*this, {&slots::SceneParamsReset, &slots::D3DDevice_Clear, &slots::BindModelScene});
    // The matrix is read during the call, so a later draw that reuses the same guest address
    // cannot change what was recorded. Entry i of drawn_ belongs to the i-th DrawModelParts call.
    log_.Watch(*this, slots::DrawModelParts, [this](PPCContext& c, uint8_t*) {
      drawn_.push_back(ReadMatrix(c.r5.u32));
    });
    // Each lookup answers with its own value, so a draw's first argument tells which lookup
    // supplied it.
    log_.Watch(*this, slots::StageResourceFourForMode, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x31000000; });
    log_.Watch(*this, slots::StageResourceForMode, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x32000000; });
    log_.Watch(*this, slots::StageModelForMode, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x33000000; });
  }
  CallLog log_;
  std::vector<Rows> drawn_;
};

// q = 1 / 0.5 = 2, o = 1 / 2: the view moves by -P/2 = (-1, -2, -3), its rows
// scale by 3 and its columns by 2.
const Rows kBackground = Diagonal(6, -2, -4, -6);

TEST_F(BackgroundPassTest, OpaquePassDrawsSkyClearsDepthThenEnvironment) {
  WriteU8(0x82420239, 1);
  WriteU8(0x82420234, 1);
  WriteU8(tb::kGraphicsMode, 1);

  ASSERT_FALSE(Call(slots::DrawBackgroundPass, {0x4001}).stopped);

  EXPECT_EQ(log_.Only({"SceneParamsReset", "DrawModelParts", "D3DDevice_Clear"}),
            (std::vector<std::string>{"SceneParamsReset", "DrawModelParts", "SceneParamsReset",
                                      "D3DDevice_Clear", "DrawModelParts"}));
  EXPECT_EQ(log_.Calls("StageResourceFourForMode")[0].r[0], 1u);
  const auto resets = log_.Calls("SceneParamsReset");
  EXPECT_EQ(resets[0].r[0], 0u);
  EXPECT_EQ(resets[1].r[0], 9u);
  const auto parts = log_.Calls("DrawModelParts");
  EXPECT_EQ(parts[0].r[0], 0x31000000u);
  EXPECT_EQ(parts[1].r[0], 0x32000000u);
  // r[2] is the matrix address (r5 in the double), so it is left out here and its contents are
  // checked through drawn_.
  for (const RecordedCall& p : parts) {
    EXPECT_EQ(p.r[1], 0u);
    EXPECT_EQ(p.r[3], kCamera);
    EXPECT_EQ(p.r[4], 0x4001u);
    EXPECT_EQ(p.r[5], 0u);
  }
  // The sky: rows scaled by (5, 7, 5), the translation from the image's vector.
  EXPECT_EQ(drawn_[0], (Rows{{{30, 0, 0, 0}, {0, 42, 0, 0}, {0, 0, 30, 0}, {11, 12, 13, 1}}}));
  EXPECT_EQ(drawn_[1], kBackground);
  const RecordedCall clear = log_.Calls("D3DDevice_Clear")[0];
  EXPECT_EQ(clear.r[0], kDevice);
  // Index 5 is skipped because the float depth, checked as f[0], takes up that integer argument's
  // slot.
  for (unsigned k : {1u, 2u, 4u, 6u, 7u}) EXPECT_EQ(clear.r[k], 0u) << k;
  EXPECT_EQ(clear.r[3], 0x10u);
  EXPECT_EQ(clear.f[0], 1.0);
}

TEST_F(BackgroundPassTest, OtherPassesDrawOnlyTheEnvironmentModel) {
  WriteU8(0x82420239, 1);
  WriteU8(0x82420234, 1);
  Call(slots::DrawBackgroundPass, {0x4002});
  // The sky's resource lookup is in the filter too, so its absence shows that the sky is not even
  // looked up.
  EXPECT_EQ(log_.Only({"DrawModelParts", "D3DDevice_Clear", "StageResourceFourForMode"}),
            (std::vector<std::string>{"DrawModelParts"}));
  EXPECT_EQ(log_.Calls("DrawModelParts")[0].r[4], 0x4002u);
  EXPECT_EQ(log_.Calls("StageResourceForMode")[0].r[0], 0u);
  EXPECT_EQ(drawn_[0], kBackground);
}

TEST_F(BackgroundPassTest, DebugByteOnlyBindsTheModelInTheOpaquePass) {
  WriteU8(0x82F0CB9A, 1);
  WriteU8(0x82420239, 1);
  WriteU8(0x82420234, 1);
  Call(slots::DrawBackgroundPass, {0x4002});
  EXPECT_TRUE(log_.Only({"DrawModelParts", "BindModelScene", "D3DDevice_Clear"}).empty());
  Call(slots::DrawBackgroundPass, {0x4001});
  // The log still covers the 0x4002 call above, so the single entry also relies on that call
  // having added none.
  EXPECT_EQ(log_.Only({"DrawModelParts", "BindModelScene", "D3DDevice_Clear"}),
            (std::vector<std::string>{"BindModelScene"}));
  const RecordedCall bind = log_.Calls("BindModelScene")[0];
  EXPECT_EQ(bind.r[0], 0x33000000u);
  EXPECT_EQ(ReadMatrix(bind.r[1]), kBackground);
  EXPECT_EQ(bind.r[2], kCamera);
}

class ModelWorldPassesTest : public tb::test::GuestBench {};

TEST_F(ModelWorldPassesTest, PassSwitchesOfEachSet) {
  std::vector<int> order;
  Double(tb::slots::ApplyModelRenderStatesA, [&](PPCContext&, uint8_t*) { order.push_back(1); });
  Double(tb::slots::ApplyModelRenderStatesB, [&](PPCContext&, uint8_t*) { order.push_back(2); });
  // The double logs the pass id it is given, while 1 and 2 mark the state routines A and B, so one
  // list shows that the states enclose the 0x2001 and 0x2002 passes.
  Double(tb::slots::DrawBackgroundPass,
         [&](PPCContext& ctx, uint8_t*) { order.push_back(static_cast<int>(ctx.r3.u32)); });
  struct Case {
    uint8_t second, translucent, switches[4];
    std::vector<int> expected;
  };
  // Set 0 runs 0x4001 before its translucent pass and set 1 runs 0x4002 after it. With the
  // translucent byte at 0, the 0x2001 or 0x2002 pass drops out together with both state calls,
  // even if its switch is on.
  const Case cases[] = {
      {0, 0, {1, 1, 1, 1}, {0x4001}},
      {0, 1, {1, 1, 1, 1}, {0x4001, 1, 0x2001, 2}},
      {0, 1, {0, 1, 0, 0}, {1, 0x2001, 2}},
      {1, 1, {1, 1, 1, 1}, {1, 0x2002, 2, 0x4002}},
      {1, 0, {0, 0, 1, 1}, {0x4002}},
      {1, 1, {0, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    order.clear();
    WriteU8(tb::kTranslucentPasses, c.translucent);
    for (uint32_t i = 0; i < 4; ++i) WriteU8(tb::kWorldPassSwitches + i, c.switches[i]);
    Call(tb::slots::DrawModelPassesById, {c.second});
    EXPECT_EQ(order, c.expected) << int(c.second) << int(c.translucent);
  }
}

}  // namespace
