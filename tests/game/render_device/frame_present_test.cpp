// The frame's clear, tiled begin and end, and present, down to the calls
// the Direct3D stand-in logs.
#include <gtest/gtest.h>

#include "render_device/render_device.h"
#include "support/d3d_fixture.h"

namespace {

using namespace tb;

constexpr uint32_t kTiles = 0x82F91000;
constexpr uint32_t kColourVector = 0x83093410;

class FramePresentTest : public tb::test::D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    InstallFunctionTable();
  }
  // A device in plain mode, or tiled with `tiles` rows of a 1280 x 720 frame.
  void Start(uint32_t tiles, uint32_t z_pass = 0) {
    // The defaults have to go in first, because the width, height and tiling words are then
    // written over them in the same block.
    Call(slots::DefaultPresentParameters, {kParams});
    WriteU32(kParams, 1280);
    WriteU32(kParams + 4, 720);
    WriteU32(kParams + 44, tiles ? 1 : 0);
    Call(slots::CreateRenderDevice, {kParams});
    for (uint32_t i = 0; i < tiles; ++i) {
      // A tile record is 16 bytes, and its word at +0 is left as it was. Multiplying before
      // dividing makes neighbours meet exactly: three tiles cover rows 0 to 240, 240 to 480 and
      // 480 to 720.
      WriteU32(kTiles + 16 * i + 4, 720 * i / tiles);
      WriteU32(kTiles + 16 * i + 8, 1280);
      WriteU32(kTiles + 16 * i + 12, 720 * (i + 1) / tiles);
    }
    if (tiles)
      Call(slots::CreateRenderTargets, {kTiles, tiles, 0x18280186, 0x2D200196, 2, z_pass});
    device = ReadU32(kRenderDeviceWord);
    // Drops whatever creation logged, so the exact call lists and counts below start from nothing.
    d3d::ResetStandIn();
  }
  uint32_t Front(unsigned i) const { return ReadU32(0x830934C8 + 4 * i); }
  // The caller's own words above its stack pointer (the bench makes those
  // below it stale), so a callee's write into them shows.
  void FillCallerWords() {
    for (uint32_t a = ctx().r1.u32; a < ctx().r1.u32 + 0x40; a += 4) WriteU32(a, 0xA5A5A5A5);
  }
  uint32_t device = 0;
};

TEST_F(FramePresentTest, PlainModeClearsTheViewportAndPresents) {
  Start(0);
  Call(slots::BeginTiledFrame);
  Call(slots::EndTiledFrame, {0});
  EXPECT_TRUE(d3d::CallLog().empty());
  WriteU32(0x83093424, 0x80FF0000);
  // No expected value is 7, so each of the six floats has to be rewritten by the clear.
  for (uint32_t i = 0; i < 6; ++i) WriteF32(device + d3d::kViewport + 4 * i, 7.0f);
  Call(slots::ClearViewport);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"D3DDevice_SetViewport", "D3DDevice_Clear"}));
  // The whole screen from its corner, depth 0 to 1.
  const float viewport[6] = {0, 0, 1280, 720, 0, 1};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ReadF32(device + d3d::kViewport + 4 * i), viewport[i]) << i;
  const auto clear = Calls("D3DDevice_Clear").at(0);
  EXPECT_EQ(clear.r[0], device);
  EXPECT_EQ(clear.r[1], 0u);
  // 0x3F is 0x30 for depth and stencil plus 0x0F for colour. Zeroing the word at 0x83093420 takes
  // the low four bits off and leaves 0x30.
  EXPECT_EQ(clear.r[3], 0x3Fu);
  EXPECT_EQ(clear.r[4], 0x80FF0000u);
  EXPECT_EQ(clear.f1, 1.0);
  EXPECT_EQ(clear.r[6], 0u);
  // Without the colour flag only depth and stencil are cleared.
  WriteU32(0x83093420, 0);
  Call(slots::ClearViewport);
  EXPECT_EQ(Calls("D3DDevice_Clear").at(1).r[3], 0x30u);
  d3d::ResetStandIn();
  Call(slots::PresentFrame);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"D3DDevice_Present"});
}

TEST_F(FramePresentTest, OneTileResolvesIntoTheFrontTextureThatThePresentShows) {
  Start(1);
  Call(slots::ClearViewport);
  // A tiled frame is not cleared here: the clear colour and depth go along with the resolve
  // instead, as the checks on r[7] and f[0] show.
  EXPECT_TRUE(d3d::CallLog().empty());
  Call(slots::BeginTiledFrame);
  EXPECT_EQ(ReadU32(device + d3d::kRenderTargets), ReadU32(0x830934C0));
  EXPECT_EQ(ReadU32(device + d3d::kDepthStencil), ReadU32(0x830934C4));
  EXPECT_EQ(Calls("D3DDevice_BeginTiling").size(), 0u);
  // Both start at 1, so the zeros expected later can only come from the double's own reads.
  uint32_t stencil = 1, params = 1;
  // Positions 10 and 11 are passed on the stack, so they have to be read inside the double, while
  // the caller's frame still holds them.
  auto& resolve = Double(slots::D3DDevice_Resolve, [&](PPCContext& c, uint8_t* b) {
    stencil = tb::StackArgument(b, c, 10);
    params = tb::StackArgument(b, c, 11);
  });
  FillCallerWords();
  Call(slots::EndTiledFrame, {0});
  FillCallerWords();
  Call(slots::EndTiledFrame, {0});
  // The callee's stack arguments lie in the frame it was given, not in ours.
  EXPECT_EQ(ReadU32(ctx().r1.u32), 0xA5A5A5A5u);
  EXPECT_EQ(ReadU32(ctx().r1.u32 + 4), 0xA5A5A5A5u);
  ASSERT_EQ(resolve.count(), 2u);
  // One tile is resolved alone: no tiling to end.
  EXPECT_TRUE(Calls("D3DDevice_EndTiling").empty());
  for (const auto& call : resolve.calls) {
    EXPECT_EQ(call.r[1], 0x300u);
    EXPECT_EQ(call.r[3], Front(0));
    EXPECT_EQ(call.r[7], kColourVector);
    EXPECT_EQ(call.f[0], 1.0);
  }
  EXPECT_EQ(stencil, 0u);
  EXPECT_EQ(params, 0u);
  Call(slots::PresentFrame);
  Call(slots::PresentFrame);
  const auto swaps = Calls("D3DDevice_Swap");
  ASSERT_EQ(swaps.size(), 2u);
  // Each present moves on to the other front texture, so after two of them the index word at
  // 0x830934D8 is back at 0.
  EXPECT_EQ(swaps[0].r[1], Front(0));
  EXPECT_EQ(swaps[1].r[1], Front(1));
  EXPECT_EQ(Calls("D3DDevice_SynchronizeToPresentationInterval").size(), 2u);
  EXPECT_EQ(ReadU32(0x830934D8), 0u);
  EXPECT_EQ(ReadU32(device + d3d::kFrameCount), 2u);
}

TEST_F(FramePresentTest, TilesAreDrawnBetweenTilingCallsWithTheZPassWhenAsked) {
  Start(3);
  Call(slots::BeginTiledFrame);
  // A nonzero argument takes the front texture's place as the resolve target; the 0 passed after
  // the second Start falls back to Front(0).
  Call(slots::EndTiledFrame, {0x1234000});
  EXPECT_EQ(CallNames(),
            (std::vector<std::string>{"D3DDevice_SetRenderTargetThunk", "D3DDevice_SetRenderTarget",
                                      "D3DDevice_SetDepthStencilSurface", "D3DDevice_BeginTiling",
                                      "D3DDevice_EndTiling"}));
  const auto begin = Calls("D3DDevice_BeginTiling").at(0);
  EXPECT_EQ(begin.r[2], 3u);
  EXPECT_EQ(begin.r[3], 0x830933D0u);
  EXPECT_EQ(begin.r[4], kColourVector);
  EXPECT_EQ(begin.f1, 1.0);
  const auto end = Calls("D3DDevice_EndTiling").at(0);
  EXPECT_EQ(end.r[1], 0x300u);
  EXPECT_EQ(end.r[3], 0x1234000u);
  EXPECT_EQ(end.r[6], 0u);

  // With z_pass set, the Z pass pair must nest inside the tiling pair: begun after BeginTiling and
  // ended before EndTiling.
  Start(3, 1);
  Call(slots::BeginTiledFrame);
  Call(slots::EndTiledFrame, {0});
  EXPECT_EQ(CallNames(),
            (std::vector<std::string>{"D3DDevice_SetRenderTargetThunk", "D3DDevice_SetRenderTarget",
                                      "D3DDevice_SetDepthStencilSurface", "D3DDevice_BeginTiling",
                                      "D3DDevice_BeginZPass", "D3DDevice_EndZPass",
                                      "D3DDevice_EndTiling"}));
  EXPECT_EQ(Calls("D3DDevice_EndTiling").at(0).r[3], Front(0));

  // Only a single tile skips the tiling calls: a count of none still tiles.
  WriteU32(0x830934BC, 0);
  d3d::ResetStandIn();
  Call(slots::BeginTiledFrame);
  Call(slots::EndTiledFrame, {0});
  EXPECT_EQ(Calls("D3DDevice_BeginTiling").size(), 1u);
  EXPECT_EQ(Calls("D3DDevice_EndTiling").size(), 1u);
}

TEST_F(FramePresentTest, AnOverrideSwapShowsItsTextureOnceAndNeverFlips) {
  Start(1);
  // The byte switches the override on, and the word after it names the texture to show.
  WriteU8(0x830934B4, 1);
  WriteU32(0x830934B8, 0x5550000);
  Call(slots::PresentFrame);
  Call(slots::PresentFrame);
  const auto swaps = Calls("D3DDevice_Swap");
  ASSERT_EQ(swaps.size(), 2u);
  EXPECT_EQ(swaps[0].r[1], 0x5550000u);
  // The first present uses the override up and zeroes its word. The second still takes the
  // override path, so it swaps with 0 and not with a front texture.
  EXPECT_EQ(swaps[1].r[1], 0u);
  EXPECT_EQ(ReadU32(0x830934B8), 0u);
  EXPECT_EQ(ReadU32(0x830934D8), 0u);
  EXPECT_EQ(Calls("D3DDevice_Present").size(), 0u);
  EXPECT_EQ(Calls("D3DDevice_SynchronizeToPresentationInterval").size(), 2u);
}

}  // namespace
