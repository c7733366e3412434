// Device start-up against the Direct3D stand-in: the present parameters,
// the device globals, the tiled frame surfaces and front textures.
#include <gtest/gtest.h>

#include "consolelib/physical_memory.h"
#include "render_device/render_device.h"
#include "core_random/core_random.h"
#include "game_pools/pools.h"
#include "render_front/render_front.h"
#include "support/call_log.h"
#include "support/d3d_fixture.h"
#include "text_engine/text_engine.h"

namespace {

using namespace tb;
using tb::test::D3DBench;

// The 0x82F9 addresses are scratch guest memory that the tests fill as input: the parameter record
// here and the tile rectangles below. The 0x8309 addresses are globals that device start-up writes
// and the tests read back.
constexpr uint32_t kParams = 0x82F90000;
// The block is 31 words, 124 bytes, so it ends at 0x830934B4, where the next global checked here
// (a byte) begins. A longer fill would overwrite that byte.
constexpr uint32_t kPresent = 0x83093438;
constexpr uint32_t kTiledColour = 0x830934C0, kTiledDepth = 0x830934C4;
// Two texture words lie here, at C8 and CC. The word at D0 is a separate global that takes the
// last argument of CreateRenderTargets.
constexpr uint32_t kFrontTextures = 0x830934C8, kTiledRendering = 0x830934D4;
constexpr uint32_t kTileRects = 0x82F91000;

class DeviceStartupTest : public D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    InstallFunctionTable();
    Call(slots::DefaultPresentParameters, {kParams});
  }
  // The offset is in bytes, not words: Present(64) is word 16 of the block.
  uint32_t Present(uint32_t offset) const { return ReadU32(kPresent + offset); }
  uint32_t Device() const { return ReadU32(kRenderDeviceWord); }
  // A tile is four words, left, top, right and bottom, 16 bytes from the next, so the bottom of
  // tile 1 is at 16 + 12 = 28. Rectangles from an earlier, longer list stay behind the new ones;
  // the tile count passed to CreateRenderTargets decides how many are read.
  void WriteTiles(const std::vector<std::array<int32_t, 4>>& tiles) {
    for (size_t i = 0; i < tiles.size(); ++i)
      for (unsigned k = 0; k < 4; ++k) WriteU32(kTileRects + 16 * i + 4 * k, tiles[i][k]);
  }
};

TEST_F(DeviceStartupTest, DefaultsMakeAPlainDeviceAndNoTiledTargets) {
  // The defaults replace whatever the record held.
  rex::FillBytes(base(), kParams, 0xA5, 56);
  // SetUp has already run this once. The pattern written in between makes a field that the
  // defaults skip read as A5 bytes instead of passing on what the memory held before.
  Call(slots::DefaultPresentParameters, {kParams});
  EXPECT_EQ(ReadU32(kParams + 20), 0x80000u);
  EXPECT_EQ(ReadU8(kParams + 34), 1u);
  for (const uint32_t word : {8u, 16u, 28u, 40u, 44u}) EXPECT_EQ(ReadU32(kParams + word), 0u) << word;
  for (const uint32_t byte : {33u, 35u, 36u, 37u}) EXPECT_EQ(ReadU8(kParams + byte), 0u) << byte;
  // So does device creation the present block and the clear and override words.
  rex::FillBytes(base(), kPresent, 0xA5, 124);
  rex::FillBytes(base(), 0x83093410, 0xA5, 16);
  WriteU32(0x83093424, 0xA5A5A5A5);
  WriteU32(0x830934B8, 0xA5A5A5A5);
  Call(slots::CreateRenderDevice, {kParams});
  const uint32_t device = Device();
  ASSERT_NE(device, 0u);
  // Entry n is the word at byte 4 * n. Entry 13, the interval, is 1, the value that selector 1
  // gives in the next test; entry 16 is the format the front textures are later made with.
  const uint32_t expected[17] = {640, 480, 0x18280186, 0, 0, 0, 1, 0, 0, 1, 0x2D200196, 0,
                                 0,   1,   0,          0, 0x18280106};
  for (unsigned i = 0; i < 17; ++i) EXPECT_EQ(Present(4 * i), expected[i]) << "word " << i;
  // The remaining 14 words complete the 124 bytes patterned above, so creation has to clear the
  // whole block and not just the words it sets.
  for (unsigned i = 17; i < 31; ++i) EXPECT_EQ(Present(4 * i), 0u) << "word " << i;
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(ReadF32(0x83093410 + 4 * i), 0.0f) << "clear float " << i;
  EXPECT_EQ(ReadU32(0x83093424), 0u);
  EXPECT_EQ(ReadU32(0x830934B8), 0u);
  const auto create = Calls("Direct3D_CreateDevice");
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(create[0].r[3], 0u);  // behaviour flags
  EXPECT_EQ(create[0].r[4], kPresent);
  // The device keeps its own copy of the present block; its second word is the height.
  EXPECT_EQ(ReadU32(device + d3d::kPresentCopy + 4), 480u);
  EXPECT_EQ(ReadU32(kScreenWidthWord), 640u);
  EXPECT_EQ(ReadU32(kScreenHeightWord), 480u);
  EXPECT_EQ(ReadU32(0x83093420), 1u);
  EXPECT_EQ(ReadU32(kTiledRendering), 0u);

  // The default record leaves tiled rendering off, so this call must return without making a
  // surface or a texture, even though its arguments are valid.
  Call(slots::CreateRenderTargets, {kTileRects, 1, 0x18280186, 0x2D200196, 0, 0});
  EXPECT_EQ(Calls("D3DDevice_CreateSurface").size(), 0u);
  EXPECT_EQ(ReadU32(kFrontTextures), 0u);
}

TEST_F(DeviceStartupTest, ParameterVariantsGiveTheirPresentWords) {
  struct Case {
    uint8_t no_auto;
    uint32_t tiled, selector, immediate, swap;
    uint32_t auto_depth, no_back, no_front, flags, interval, swap_out;
  };
  // In these rows no_front follows tiled, no_back needs both tiled and no_auto, and the behaviour
  // flag is 1 for a tiled device that keeps its automatic depth buffer. Selectors 1 to 4 give
  // intervals 1, 2, 4 and 8, and 5 gives 0; selector 0 gives 0x80000000 when the immediate byte is
  // set. Swap values 1 to 3 pass through, while 0 and 4 both come out as 0.
  const Case cases[] = {
      {1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1},
      {0, 1, 1, 0, 2, 1, 0, 1, 1, 1, 2},
      {0, 0, 0, 1, 3, 1, 0, 0, 0, 0x80000000u, 3},
      {0, 0, 3, 0, 4, 1, 0, 0, 0, 4, 0},
      {0, 0, 5, 0, 0, 1, 0, 0, 0, 0, 0},
      // Each selector's interval: 0 without the immediate byte, 2, and 8 for
      // the last one.
      {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1},
      {0, 0, 2, 0, 1, 1, 0, 0, 0, 2, 1},
      {0, 0, 4, 0, 1, 1, 0, 0, 0, 8, 1},
  };
  for (const Case& c : cases) {
    // Clearing the recorded calls makes entry 0 of the device creation list below belong to this
    // case and not to an earlier one.
    d3d::ResetStandIn();
    Call(slots::DefaultPresentParameters, {kParams});
    WriteU8(kParams + 37, c.no_auto);
    WriteU32(kParams + 44, c.tiled);
    WriteU8(kParams + 32, static_cast<uint8_t>(c.selector));
    WriteU8(kParams + 33, static_cast<uint8_t>(c.immediate));
    WriteU32(kParams + 12, c.swap);
    WriteU32(kParams + 16, 60);  // the refresh rate asked for passes through
    Call(slots::CreateRenderDevice, {kParams});
    EXPECT_EQ(Present(48), 60u);
    EXPECT_EQ(Present(36), c.auto_depth);
    EXPECT_EQ(Present(56), c.no_back);
    EXPECT_EQ(Present(60), c.no_front);
    EXPECT_EQ(Present(52), c.interval);
    EXPECT_EQ(Present(24), c.swap_out);
    EXPECT_EQ(Calls("Direct3D_CreateDevice").at(0).r[3], c.flags);
    EXPECT_EQ(ReadU32(kTiledRendering), c.tiled);
    EXPECT_EQ(ReadU8(0x830934B4), c.no_auto);
  }
}

TEST_F(DeviceStartupTest, TiledTargetsAreAlignedPlacedAndBound) {
  WriteU32(kParams, 1280);
  WriteU32(kParams + 4, 720);
  WriteU32(kParams + 44, 1);
  Call(slots::CreateRenderDevice, {kParams});
  WriteTiles({{0, 0, 1280, 240}, {0, 240, 1280, 480}, {0, 480, 1280, 720}});
  // Drops the calls made by device creation, so the exact order compared at the end covers
  // CreateRenderTargets alone.
  d3d::ResetStandIn();
  Call(slots::CreateRenderTargets, {kTileRects, 3, 0x18280186, 0x2D200196, 2, 0});
  const uint32_t colour = ReadU32(kTiledColour), depth = ReadU32(kTiledDepth);
  ASSERT_NE(colour, 0u);
  ASSERT_NE(depth, 0u);
  const auto& c = View<d3d::SurfaceObject>(base(), colour);
  const auto& d = View<d3d::SurfaceObject>(base(), depth);
  EXPECT_EQ(c.width, 1280u);
  // The height comes from the tallest tile, not the screen: 240 is raised to 256, the next
  // multiple of 32.
  EXPECT_EQ(c.height, 256u);
  EXPECT_EQ(c.multisample, 2u);
  EXPECT_EQ(d.format, 0x2D200196u);
  EXPECT_EQ(d.width, 1280u);
  EXPECT_EQ(d.height, 256u);
  // Depth starts where the colour surface ends, counted in units of 5120 bytes, so the two do not
  // overlap.
  EXPECT_EQ(d.edram_base, c.frame_bytes / 5120);
  EXPECT_EQ(c.edram_base, 0u);
  for (const auto* surface : {&c, &d}) {
    EXPECT_EQ(surface->hiz_base, 0u);
    EXPECT_EQ(surface->exponent_bias, 0u);
  }
  EXPECT_EQ(ReadU32(0x830934BC), 3u);
  // The rectangles are copied into the frame's own table. This is the bottom edge of the third
  // tile, at 16 * 2 + 12 bytes.
  EXPECT_EQ(ReadU32(0x830933D0 + 16 * 2 + 12), 720u);
  const uint32_t device = Device();
  EXPECT_EQ(ReadU32(device + d3d::kRenderTargets), colour);
  EXPECT_EQ(ReadU32(device + d3d::kDepthStencil), depth);
  for (unsigned i = 0; i < 2; ++i) {
    const uint32_t texture = ReadU32(kFrontTextures + 4 * i);
    ASSERT_NE(texture, 0u);
    const auto layout = d3d::ReadTextureLayout(base(), texture);
    EXPECT_EQ(layout.width, 1280u);
    EXPECT_EQ(layout.height, 720u);
    // The screen's size, one level, no usage, the front buffer's format,
    // pool 0, type 3.
    const auto made = Calls("D3DDevice_CreateTexture")[i];
    EXPECT_EQ(std::vector<uint32_t>(std::begin(made.r), std::end(made.r)),
              (std::vector<uint32_t>{1280, 720, 1, 1, 0, Present(64), 0, 3}));
  }
  // Binding a colour target shows up as two entries, the thunk and then the function behind it.
  // The first three entries unbind the old colour and depth surfaces before anything is made; then
  // colour is made and bound, depth is made and bound, and the two front textures follow.
  const std::vector<std::string> order = {
      "D3DDevice_SetRenderTargetThunk", "D3DDevice_SetRenderTarget",
      "D3DDevice_SetDepthStencilSurface", "D3DDevice_CreateSurface",
      "D3DDevice_SetRenderTargetThunk", "D3DDevice_SetRenderTarget",
      "D3DDevice_CreateSurface", "D3DDevice_SetDepthStencilSurface",
      "D3DDevice_CreateTexture", "D3DDevice_CreateTexture"};
  EXPECT_EQ(CallNames(), order);

  // A second run releases what the first made; a widest tile of 720 without
  // multisampling becomes 800 wide.
  WriteTiles({{100, 0, 820, 100}});
  d3d::ResetStandIn();
  Call(slots::CreateRenderTargets, {kTileRects, 1, 0x18280186, 0x2D200196, 0, 7});
  // Four releases: the colour surface, the depth surface and the two front textures of the first
  // run.
  EXPECT_EQ(Calls("D3DResource_Release").size(), 4u);
  // The width is right minus left, 820 - 100 = 720, not the right edge. The result agrees with
  // (720 + 79) & ~79 = 784, then raised to a multiple of 32.
  EXPECT_EQ(View<d3d::SurfaceObject>(base(), ReadU32(kTiledColour)).width, 800u);
  EXPECT_EQ(View<d3d::SurfaceObject>(base(), ReadU32(kTiledColour)).height, 128u);
  EXPECT_EQ(ReadU32(0x830934D0), 7u);
  // Multisample type 1 rounds the width as type 0 does (to 32 alone it would be 736).
  d3d::ResetStandIn();
  Call(slots::CreateRenderTargets, {kTileRects, 1, 0x18280186, 0x2D200196, 1, 0});
  EXPECT_EQ(View<d3d::SurfaceObject>(base(), ReadU32(kTiledColour)).width, 800u);
  EXPECT_EQ(View<d3d::SurfaceObject>(base(), ReadU32(kTiledColour)).multisample, 1u);
  // Type 2 masks the width its own way: 610 becomes 648, then 672 (to 32
  // alone it would be 640).
  WriteTiles({{0, 0, 610, 100}});
  Call(slots::CreateRenderTargets, {kTileRects, 1, 0x18280186, 0x2D200196, 2, 0});
  // 648 agrees with (610 + 39) & ~39, so the mask here is built from 39 where the other two types
  // fit 79; 672 is the next multiple of 32.
  EXPECT_EQ(View<d3d::SurfaceObject>(base(), ReadU32(kTiledColour)).width, 672u);
}

// With five tiles the count is cut to four and a message is logged; with exactly four there is no
// message.
TEST_F(DeviceStartupTest, AFrameKeepsFourTilesAtMost) {
  WriteU32(kParams + 44, 1);
  Call(slots::CreateRenderDevice, {kParams});
  WriteTiles({{0, 0, 640, 96}, {0, 96, 640, 192}, {0, 192, 640, 288}, {0, 288, 640, 384},
              {0, 384, 640, 480}});
  for (const uint32_t tiles : {4u, 5u}) {
    // A new capture for each pass keeps the message of one count out of the checks for the other.
    tb::test::LogCapture log;
    Call(slots::CreateRenderTargets, {kTileRects, tiles, 0x18280186, 0x2D200196, 0, 0});
    EXPECT_EQ(ReadU32(0x830934BC), 4u);
    EXPECT_EQ(log.Contains("5 tiles asked for; the frame keeps four"), tiles == 5) << tiles;
    // Looks for the shorter text as well, so a message naming any other number would fail the pass
    // with four tiles.
    EXPECT_EQ(log.Contains("tiles asked for"), tiles == 5) << tiles;
  }
}

// A depth surface or front texture the device refuses is reported; the
// colour target stays bound.
TEST_F(DeviceStartupTest, ARefusedDepthSurfaceOrFrontTextureIsReported) {
  WriteU32(kParams, 1280);
  WriteU32(kParams + 4, 720);
  WriteU32(kParams + 44, 1);
  Call(slots::CreateRenderDevice, {kParams});
  WriteTiles({{0, 0, 1280, 240}});
  // A real surface has to be made before the double replaces the function. The double then hands
  // it out for the first request, the colour target, and returns 0 for the depth one.
  const uint32_t made =
      Call(slots::D3DDevice_CreateSurface, {1280, 256, 0x18280186, 0, 0}).u32();
  ASSERT_NE(made, 0u);
  unsigned surfaces = 0;
  Double(slots::D3DDevice_CreateSurface,
         [&](PPCContext& c, uint8_t*) { c.r3.u64 = surfaces++ == 0 ? made : 0; });
  DoubleReturning(slots::D3DDevice_CreateTexture, 0);
  // Forgets the direct surface call and the device creation above, so the count of depth bindings
  // below covers this run alone.
  d3d::ResetStandIn();
  tb::test::LogCapture log;
  Call(slots::CreateRenderTargets, {kTileRects, 1, 0x18280186, 0x2D200196, 0, 0});
  EXPECT_EQ(ReadU32(kTiledColour), made);
  EXPECT_EQ(ReadU32(kTiledDepth), 0u);
  EXPECT_TRUE(log.Contains("Tiled depth surface of 1280x256 not created"));
  // Only the unbinding before the surfaces are made sets a depth surface.
  EXPECT_EQ(Calls("D3DDevice_SetDepthStencilSurface").size(), 1u);
  EXPECT_TRUE(log.Contains("Front texture not created"));
  EXPECT_EQ(ReadU32(kFrontTextures), 0u);
}

// A colour surface the device refuses (a tile wider than it makes) leaves
// the frame targets unset: no depth surface and no front textures after it.
TEST_F(DeviceStartupTest, ARefusedColourSurfaceLeavesTheTargetsUnset) {
  WriteU32(kParams, 1280);
  WriteU32(kParams + 4, 720);
  WriteU32(kParams + 44, 1);
  Call(slots::CreateRenderDevice, {kParams});
  WriteTiles({{0, 0, 9000, 240}});
  d3d::ResetStandIn();
  tb::test::LogCapture log;
  Call(slots::CreateRenderTargets, {kTileRects, 1, 0x18280186, 0x2D200196, 0, 0});
  // The message gives the rounded size, not the size asked for: (9000 + 79) & ~79 = 9008, raised
  // to 9024.
  EXPECT_TRUE(log.Contains("Tiled colour surface of 9024x256 not created; frame targets left unset"));
  EXPECT_EQ(ReadU32(kTiledColour), 0u);
  EXPECT_EQ(ReadU32(kTiledDepth), 0u);
  // One attempt, the colour surface; the depth surface is not even asked for.
  EXPECT_EQ(Calls("D3DDevice_CreateSurface").size(), 1u);
  EXPECT_EQ(Calls("D3DDevice_CreateTexture").size(), 0u);
}

TEST_F(DeviceStartupTest, AFailedDeviceIsReportedAndNoTargetsAreMade) {
  DoubleReturning(slots::Direct3D_CreateDevice, 0x8007000E);
  tb::test::LogCapture log;
  WriteU32(kParams + 44, 1);
  Call(slots::CreateRenderDevice, {kParams});
  EXPECT_TRUE(log.Contains("The Direct3D device could not be created"));
  // Screen size and tiled flag are not published when creation fails, although the record asked
  // for tiled rendering.
  EXPECT_EQ(ReadU32(kScreenWidthWord), 0u);
  EXPECT_EQ(ReadU32(kTiledRendering), 0u);
  // Tiled rendering forced on by hand still finds no device to make them on.
  WriteU32(kTiledRendering, 1);
  Call(slots::CreateRenderTargets, {kTileRects, 1, 0x18280186, 0x2D200196, 0, 0});
  EXPECT_TRUE(log.Contains("Frame targets not created"));
  EXPECT_EQ(Calls("D3DDevice_CreateSurface").size(), 0u);
}

// Components are cut to a byte before use: 0x1FF counts as 255 both in the packed word, which is
// ordered alpha, red, green, blue, and in the float.
TEST_F(DeviceStartupTest, ClearColourAndScreenSize) {
  WriteF32(0x820019C0, 1.0f / 255.0f);
  Call(slots::ColourBytesToFloats, {0x1FF, 0, 0, 128});
  EXPECT_EQ(ReadU32(0x83093424), 0x80FF0000u);
  // The expected value repeats the multiplication by the rounded reciprocal, because the
  // comparison is exact and dividing by 255 could differ in the last bit.
  EXPECT_EQ(ReadF32(0x83093410), 255.0f * (1.0f / 255.0f));
  EXPECT_EQ(ReadF32(0x8309341C), 128.0f * (1.0f / 255.0f));
  WriteU32(kScreenWidthWord, 1280);
  WriteU32(kScreenHeightWord, 720);
  Call(slots::GetScreenSize, {0x82F92000, 0x82F92004});
  EXPECT_EQ(ReadU32(0x82F92000), 1280u);
  EXPECT_EQ(ReadU32(0x82F92004), 720u);
}

// The start-up of the front end, down to the stand-in.
class RenderTargetStartupTest : public DeviceStartupTest {};

TEST_F(RenderTargetStartupTest, ModeThreeMakesATiledWideDevice) {
  // Fills the tile table of mode three with three strips, 0 to 240, 240 to 480 and 480 to 720. The
  // left edges are not written and are expected to be 0 already.
  for (unsigned i = 0; i < 3; ++i) {
    WriteU32(0x820030B8 + 192 + 16 * i + 8, 1280);
    WriteU32(0x820030B8 + 192 + 16 * i + 4, 240 * i);
    WriteU32(0x820030B8 + 192 + 16 * i + 12, 240 * (i + 1));
  }
  d3d::ResetStandIn();
  Call(slots::InitRenderTargets, {3});
  EXPECT_EQ(Call(slots::RenderTargetMode).u32(), 3u);
  EXPECT_EQ(Present(0), 1280u);
  EXPECT_EQ(Present(4), 720u);
  EXPECT_EQ(ReadU32(kTiledRendering), 1u);
  EXPECT_EQ(Calls("Direct3D_CreateDevice").at(0).r[3], 1u);
  const auto surfaces = Calls("D3DDevice_CreateSurface");
  ASSERT_EQ(surfaces.size(), 2u);
  EXPECT_EQ(surfaces[0].r[1], 256u);
  // Multisampling of type 2 reaches the surfaces as an argument of CreateRenderTargets; the device
  // record of this mode keeps 0 there, as the record test below shows.
  EXPECT_EQ(surfaces[0].r[3], 2u);
  EXPECT_EQ(surfaces[1].r[2], 0x2D200196u);
}

TEST_F(RenderTargetStartupTest, ModeOneMakesAWideDeviceOfOneTile) {
  // The double records the arguments and makes nothing, so the tile table need not be filled for
  // this mode.
  auto& targets = Double(slots::CreateRenderTargets);
  Call(slots::InitRenderTargets, {1});
  EXPECT_EQ(Present(0), 1280u);
  EXPECT_EQ(Present(4), 720u);
  EXPECT_EQ(Present(16), 0u);
  ASSERT_EQ(targets.count(), 1u);
  EXPECT_EQ(targets.last().r[0], 0x820030B8u + 64);
  EXPECT_EQ(targets.last().r[1], 1u);
  EXPECT_EQ(targets.last().r[4], 0u);
}

TEST_F(RenderTargetStartupTest, ModeTwoKeepsTheDefaultSizeWithMultisampling) {
  auto& targets = Double(slots::CreateRenderTargets);
  Call(slots::InitRenderTargets, {2});
  EXPECT_EQ(Present(0), 640u);
  // The reverse of mode three: the device itself is multisampled, while the targets are asked for
  // with type 0. The tile table is the one mode one uses.
  EXPECT_EQ(Present(16), 2u);
  ASSERT_EQ(targets.count(), 1u);
  const auto& r = targets.last().r;
  EXPECT_EQ(r[0], 0x820030B8u + 64);
  EXPECT_EQ(r[1], 1u);
  EXPECT_EQ(r[2], 0x18280186u);
  EXPECT_EQ(r[3], 0x2D200196u);
  EXPECT_EQ(r[4], 0u);
  EXPECT_EQ(r[5], 0u);
}

// The record each mode hands the device, byte by byte: the defaults with the
// mode's own changes, and nothing else touched.
TEST_F(RenderTargetStartupTest, EachModeHandsTheDeviceTheDefaultsWithItsChanges) {
  constexpr uint32_t kRecordSize = sizeof(RenderDeviceParams);
  std::vector<uint8_t> defaults(kRecordSize), seen;
  // Taken before any mode runs, so it holds the plain defaults that SetUp wrote.
  for (uint32_t i = 0; i < kRecordSize; ++i) defaults[i] = ReadU8(kParams + i);
  // The record is copied during the call, so the comparison sees what the device was handed and
  // not what that memory holds afterwards.
  Double(slots::CreateRenderDevice, [&](PPCContext& c, uint8_t* b) {
    seen.assign(b + c.r3.u32, b + c.r3.u32 + kRecordSize);
  });
  Double(slots::CreateRenderTargets);
  struct Case {
    int32_t mode;
    uint8_t wide;
    uint32_t width, height, multisample, tiled;
  };
  // Modes 0 and 4 carry the default values, so their records must equal the defaults byte for
  // byte.
  const Case cases[] = {{0, 0, 640, 480, 0, 0}, {1, 1, 1280, 720, 0, 0}, {2, 0, 640, 480, 2, 0},
                        {3, 1, 1280, 720, 0, 1}, {4, 0, 640, 480, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<uint8_t> want = defaults;
    // Guest words are big-endian: 1280 is 0x500 and is stored as 00 00 05 00.
    auto put = [&want](uint32_t at, uint32_t v) {
      for (uint32_t k = 0; k < 4; ++k) want[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
    };
    put(0, c.width);
    put(4, c.height);
    want[35] = c.wide;
    put(40, c.multisample);
    put(44, c.tiled);
    // Without this, a mode that never reached device creation would be compared with the record of
    // the mode before it.
    seen.clear();
    Call(slots::InitRenderTargets, {static_cast<uint32_t>(c.mode)});
    EXPECT_EQ(seen, want);
  }
}

TEST_F(RenderTargetStartupTest, RandomTableTakesTwoDrawsPerWord) {
  uint32_t draws = 0;
  // Successive draws return 0x80000003, 04, 05 and so on. The high bit makes the doubling
  // overflow, and the changing low bit shows which draw of a pair supplies bit 0.
  Double(slots::RandomInt, [&](PPCContext& c, uint8_t*) { c.r3.u64 = 0x80000003u + draws++; });
  // The cursor is set two words before the end of the table at 0x82F0EC40, so one call fills
  // exactly two words.
  WriteU32(0x82420438, 0x82F0EC38);
  WriteU32(0x82F0EC40, 0x82F0EC40);
  Call(slots::FillRandomTable);
  // (3 & 1) + 2 * 0x80000004, then (5 & 1) + 2 * 0x80000006, wrapped.
  EXPECT_EQ(ReadU32(0x82F0EC38), 1u + 8u);
  EXPECT_EQ(ReadU32(0x82F0EC3C), 1u + 12u);
  // The cursor goes back to the start, 0x400 bytes before the end, so a full pass covers 256
  // words.
  EXPECT_EQ(ReadU32(0x82420438), 0x82F0E840u);
  // At the end already: nothing written, the cursor reset all the same.
  WriteU32(0x82420438, 0x82F0EC40);
  Call(slots::FillRandomTable);
  // Still the four draws of the first call, two for each of its two words.
  EXPECT_EQ(draws, 4u);
  EXPECT_EQ(ReadU32(0x82420438), 0x82F0E840u);
}

TEST_F(RenderTargetStartupTest, SmallServicesPassTheirArguments) {
  WriteU32(0x82420480, 11);
  WriteU32(0x82F1E704, 22);
  EXPECT_EQ(Call(slots::GameWord0480).u32(), 11u);
  EXPECT_EQ(Call(slots::GameWordE704).u32(), 22u);
  auto& pool_free = Double(slots::PoolFree);
  Call(slots::PoolFreeDefault, {0x1234});
  EXPECT_EQ(pool_free.last().r[0], 0x1234u);
  EXPECT_EQ(pool_free.last().r[1], 0u);
  // Through the system library's allocator for real: a page-aligned block.
  const uint32_t block = Call(slots::PhysicalAllocWriteCombined, {0x2000, 0x1000}).u32();
  EXPECT_NE(block, 0u);
  EXPECT_EQ(block % 0x1000, 0u);
  auto& alloc = DoubleReturning(slots::SystemPhysicalAlloc, 0x40001000);
  // The two arguments are size and alignment; the wrapper adds 0xFFFFFFFF between them and the
  // protection value at the end.
  EXPECT_EQ(Call(slots::PhysicalAllocReadWrite, {0x100, 0x80}).u32(), 0x40001000u);
  EXPECT_EQ(alloc.last().r[1], 0xFFFFFFFFu);
  EXPECT_EQ(alloc.last().r[2], 0x80u);
  EXPECT_EQ(alloc.last().r[3], 4u);
  Call(slots::PhysicalAllocWriteCombined, {0x300, 0x40});
  EXPECT_EQ((std::vector<uint64_t>{alloc.last().r[0], alloc.last().r[2], alloc.last().r[3]}),
            (std::vector<uint64_t>{0x300, 0x40, 0x404}));  // read-write, write-combined
  auto& free_call = Double(slots::SystemPhysicalFree);
  Call(slots::PhysicalFree, {block});
  EXPECT_EQ(free_call.last().r[0], block);
}

}  // namespace
