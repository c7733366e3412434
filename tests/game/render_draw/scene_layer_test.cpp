// The scene layer's registration, resolvers, callbacks and shader vectors,
// with the Direct3D stand-in's device record and call log.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "console_d3d/console_d3d.h"
#include "consolelib/crt.h"
#include "core_scratch/thread_scratch.h"
#include "game_audio/game_audio.h"
#include "game_resource_startup/resource_startup.h"
#include "render_device/render_device.h"
#include "render_draw/front_end_textures.h"
#include "render_draw/render_draw.h"
#include "render_draw/scene_layer.h"
#include "render_front/render_front.h"
#include "scene/scene.h"
#include "scene/scene_globals.h"
#include "support/d3d_fixture.h"

namespace {

using namespace tb;
using rex::PPCContext;

constexpr uint32_t kName = 0x30000000;
constexpr uint32_t kOut = 0x30000100;
constexpr uint32_t kSet = 0x30000200;
constexpr uint32_t kDst = 0x30000400;

// Bench with a 1280 x 720 device whose record the tests read at fixed offsets from device_. SetUp
// supplies the float constants and callback names that the routines read from fixed guest
// addresses; the resolvers compare against these strings, so they must be in place before a
// lookup.
class SceneLayerTest : public tb::test::D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    device_ = CreateDevice(1280, 720, kRenderDeviceWord);
    WriteF32(0x82000A80, 0.0f);
    WriteF32(0x82000AD8, 1.0f);
    WriteF32(0x820019B4, 2.0f);   // direction scale
    WriteF32(0x820019B0, 0.25f);  // phase step
    WriteString(0x82003210, "noblend");
    WriteString(0x820031F8, "depthoff");
    WriteString(0x820031E0, "bindtex");
    WriteString(0x820031D4, "phase");
    WriteString(0x8200323C, "viewrect");
    WriteString(0x8200321C, "invsize");
    WriteString(0x820031B8, "unknown scene callback %s\n");
  }
  // Runs one lookup and returns the address the resolver stored. The out word is zeroed first, so
  // a result left by the previous lookup cannot pass for a new one.
  uint32_t Resolve(const rex::GuestFunctionSlot& resolver, const std::string& name) {
    WriteString(kName, name);
    WriteU32(kOut, 0);
    Call(resolver, {kName, kOut});
    return ReadU32(kOut);
  }
  std::vector<float> ReadFloats(uint32_t a, unsigned n) const {
    std::vector<float> v;
    for (unsigned k = 0; k < n; ++k) v.push_back(ReadF32(a + 4 * k));
    return v;
  }
  uint32_t device_ = 0;
};

TEST_F(SceneLayerTest, ResolversHandOutCallbacksOrTheEmptyRoutine) {
  auto& print = Double(slots::CrtDebugPrint);
  const uint32_t empty = slots::SharedEmptyRoutine.guest_address();
  EXPECT_EQ(Resolve(slots::ResolveSceneCallbackA, "noblend"), slots::SceneCallbackNoBlend.guest_address());
  EXPECT_EQ(Resolve(slots::ResolveSceneCallbackA, "depthoff"), slots::DepthOffPassState.guest_address());
  EXPECT_EQ(Resolve(slots::ResolveSceneCallbackA, "bindtex"), slots::SceneCallbackBindTexture.guest_address());
  EXPECT_EQ(Resolve(slots::ResolveSceneCallbackA, "phase"), slots::SceneCallbackPhaseConstants.guest_address());
  EXPECT_EQ(print.count(), 0u);
  // A prefix of "phase" must not match: the whole name is compared. The miss stores the empty
  // routine, so the caller still gets something callable, and prints the format with the name's
  // address.
  EXPECT_EQ(Resolve(slots::ResolveSceneCallbackA, "phas"), empty);
  ASSERT_EQ(print.count(), 1u);
  EXPECT_EQ(print.last().r[0], 0x820031B8u);
  EXPECT_EQ(print.last().r[1], kName);

  // Stands for the second resolver's fallback. It stores an address for "own" and leaves the out
  // word alone for any other name, which is how a failed lookup looks to the resolver.
  auto& fallback = Double(slots::ResolveDefaultCallback, [](PPCContext& c, uint8_t* b) {
    if (std::string(reinterpret_cast<const char*>(rex::GuestToHost(b, c.r3.u32))) == "own")
      Store32(b, c.r4.u32, 0x82345678);
  });
  EXPECT_EQ(Resolve(slots::ResolveSceneCallbackB, "viewrect"), slots::SceneCallbackViewRect.guest_address());
  EXPECT_EQ(Resolve(slots::ResolveSceneCallbackB, "invsize"), slots::SceneCallbackInverseSize.guest_address());
  EXPECT_EQ(Resolve(slots::ResolveSceneCallbackB, "own"), 0x82345678u);
  EXPECT_EQ(Resolve(slots::ResolveSceneCallbackB, "nothing"), empty);
  // The two known names never reach the fallback, while "own" and "nothing" do. The print count
  // stays at 1 from the first resolver, so a miss in the second one is silent.
  EXPECT_EQ(fallback.count(), 2u);
  EXPECT_EQ(print.count(), 1u);
}

// Registration, then the vectors set and uploaded into the device's pixel
// constants c196..c198 with their group's dirty bit.
TEST_F(SceneLayerTest, StartUpRegistersTheResolversAndUploadsTheVectors) {
  std::vector<std::string> order;
  // Builds a double that appends its label to the shared list, so calls to different slots can be
  // compared as one sequence. The list is captured by reference and must outlive the doubles' use.
  auto note = [&order](const char* n) { return [&order, n](PPCContext&, uint8_t*) { order.push_back(n); }; };
  Double(slots::InitSceneDrawing, note("startup"));
  // The context is returned through the pointer in r3, not as a return value. The address stored
  // here must come back as the first argument of StoreWordAt8 below.
  Double(slots::GetDrawContext, [&](PPCContext& c, uint8_t* b) { order.push_back("context"), rex::Store32(b, c.r3.u32, 0x30005000); });
  auto& capacity = Double(slots::SetDrawVariant, note("capacity"));
  auto& e = Double(slots::SceneGlobalSetE, note("E"));
  auto& f = Double(slots::SceneGlobalSetF, note("F"));
  auto& at8 = Double(slots::StoreWordAt8, note("block"));
  auto& d = Double(slots::SceneGlobalSetD, note("D"));
  // Registers that held other values: each of the three is written.
  for (uint32_t k = 0; k < 12; ++k) WriteF32(device_ + 0x23C0 + 4 * k, 9.0f);
  ASSERT_FALSE(Call(slots::InitSceneLayer).stopped);
  EXPECT_EQ(order, (std::vector<std::string>{"startup", "context", "capacity", "E", "F", "block", "D"}));
  EXPECT_EQ(capacity.last().r[1], 100u);
  EXPECT_EQ(e.last().r[0], slots::ResolveSceneCallbackA.guest_address());
  EXPECT_EQ(f.last().r[0], slots::ResolveSceneCallbackB.guest_address());
  EXPECT_EQ(at8.last().r[0], 0x30005000u);
  EXPECT_EQ(at8.last().r[1], 0x82F0EC50u);
  EXPECT_EQ(d.last().r[0], slots::FillDefaultTextureSet.guest_address());

  // A pixel constant takes 16 bytes, so c196, c197 and c198 start at 0x23C0, 0x23D0 and 0x23E0.
  EXPECT_EQ(ReadFloats(device_ + 0x23C0, 4), (std::vector<float>{1, 1, 1, 0}));
  EXPECT_EQ(ReadFloats(device_ + 0x23D0, 4), (std::vector<float>{0, 0, 0, 0}));
  // Direction (0, 0, 2, 0) scaled by 2, not normalised without a matrix.
  EXPECT_EQ(ReadFloats(device_ + 0x23E0, 4), (std::vector<float>{0, 0, 4, 0}));
  // Constants are marked dirty in groups of four, counted from the top bit: 196 / 4 = 49, and 63 -
  // 49 = 14.
  EXPECT_EQ(ReadU64(device_ + 8) & (uint64_t{1} << 14), uint64_t{1} << 14);
}

// With a matrix the scaled direction is turned by it and normalised (the
// real matrix and vector routines behind the calls): a turn of z onto
// (3, 4, 0) uploads (0.6, 0.8, 0); a direction is never left at its length.
TEST_F(SceneLayerTest, AMatrixTurnsTheDirectionAndNormalisesIt) {
  constexpr uint32_t kMatrix = 0x30009000;
  for (uint32_t k = 0; k < 16; ++k) WriteF32(kMatrix + 4 * k, 0.0f);
  // Bytes 32 to 47 are the row that z is multiplied by. The direction (0, 0, 2) scaled by 2
  // becomes (0, 0, 4), which this row turns into (12, 16, 0); dividing by its length 20 gives
  // (0.6, 0.8, 0).
  WriteF32(kMatrix + 32, 3.0f);
  WriteF32(kMatrix + 36, 4.0f);
  WriteF32(kMatrix + 60, 1.0f);
  for (uint32_t k = 0; k < 4; ++k) WriteF32(0x82F0E80C + 4 * k, k == 2 ? 2.0f : 0.0f);
  // Stale values in the registers make sure the zeros checked below were really uploaded.
  for (uint32_t k = 0; k < 12; ++k) WriteF32(device_ + 0x23C0 + 4 * k, 9.0f);
  ASSERT_FALSE(Call(slots::UploadSceneShaderVectors, {kMatrix}).stopped);
  const std::vector<float> d = ReadFloats(device_ + 0x23E0, 4);
  EXPECT_FLOAT_EQ(d[0], 0.6f);
  EXPECT_FLOAT_EQ(d[1], 0.8f);
  EXPECT_FLOAT_EQ(d[2], 0.0f);
  EXPECT_FLOAT_EQ(d[3], 0.0f);
  EXPECT_EQ(ReadFloats(0x82F0E80C, 4), (std::vector<float>{0, 0, 2, 0})) << "the scene's own direction stays";
}

TEST_F(SceneLayerTest, DefaultTextureSetTakesOverridesOrDefaults) {
  // The scene layer's own getters: the default textures through a word.
  WriteU32(0x830B8708, 0xA0), WriteU32(0x830B870C, 0xB0), WriteU32(0x830B8710, 0xC0);
  auto& pick = DoubleReturning(slots::PickAlternateOrDefault, 0x30006000);
  WriteU32(0x30006000 + 28, 1);
  WriteU32(0x30006000 + 52, 0xD3D);
  Call(slots::FillDefaultTextureSet, {0, kSet});
  // Pairs of byte offset in the set and expected texture. The three defaults have different
  // values, so a slot filled from the wrong one shows up.
  const std::vector<std::pair<uint32_t, uint32_t>> defaults = {{48, 0xB0}, {52, 0xB0}, {4, 0xB0}, {40, 0xC0},
                                                                {44, 0xC0}, {8, 0xA0},  {12, 0xA0}, {20, 0xA0}};
  for (auto [slot, v] : defaults) EXPECT_EQ(ReadU32(kSet + slot), v) << slot;
  EXPECT_EQ(pick.last().r[0], 0x83066B38u);
  EXPECT_EQ(ReadU32(kSet + 108), 0xD3Du);

  // Seven consecutive override words get distinct values 0x100 to 0x106. Offsets 8 and 12 share
  // word 2, none of the checked slots takes word 3, and offset 20 has an override word of its own
  // elsewhere.
  for (uint32_t k = 0; k < 7; ++k) WriteU32(0x82F0ECD8 + 4 * k, 0x100 + k);
  WriteU32(0x82F0E790, 0x200);
  Call(slots::FillDefaultTextureSet, {0, kSet});
  const std::vector<std::pair<uint32_t, uint32_t>> overrides = {{48, 0x104}, {52, 0x105}, {4, 0x106}, {40, 0x100},
                                                                 {44, 0x101}, {8, 0x102},  {12, 0x102}, {20, 0x200}};
  for (auto [slot, v] : overrides) EXPECT_EQ(ReadU32(kSet + slot), v) << slot;
}

TEST_F(SceneLayerTest, CallbacksSetDeviceStatesAndHandOutVectors) {
  Call(slots::SceneCallbackNoBlend);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_AlphaBlendEnable").back().r[1], 0u);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_AlphaTestEnable").back().r[0], device_);

  // Bind: kind 2 without a resolved texture falls to override +12, then A.
  WriteU32(0x830B8708, 0x30007000);  // the missing texture, through the scene layer's getter
  // A double without a body stores nothing, so the key lookup finds no texture.
  Double(slots::FindKeyedTexture);
  auto& bind = Double(slots::D3DDevice_SetTexture);
  // The halfword at +8 is the sampler and the one at +10 the kind. Sampler 3 gives the mask
  // 0x80000000 >> 3, which is 1 << 28.
  WriteU16(kSet + 8, 3), WriteU16(kSet + 10, 2);
  WriteU32(0x82F0ECE4, 0x30008000);
  Call(slots::SceneCallbackBindTexture, {0, kSet});
  EXPECT_EQ(bind.last().r[1], 3u);
  EXPECT_EQ(bind.last().r[2], 0x30008000u);
  EXPECT_EQ(bind.last().r[3], 1u << 28);
  // Kind 1 goes to the default texture even though the override word is still set from the step
  // before.
  WriteU16(kSet + 10, 1);
  Call(slots::SceneCallbackBindTexture, {0, kSet});
  EXPECT_EQ(bind.last().r[2], 0x30007000u);
  // Kind 2 whose key finds a texture binds that one.
  Double(slots::FindKeyedTexture, [](PPCContext& c, uint8_t* b) { Store32(b, c.r4.u32, 0x30009000); });
  WriteU16(kSet + 10, 2);
  Call(slots::SceneCallbackBindTexture, {0, kSet});
  EXPECT_EQ(bind.last().r[2], 0x30009000u);

  // Inverse sizes: 1/640 and 1/480 (the second word first), six bytes copied.
  WriteU32(0x82F0EC48, 640), WriteU32(0x82F0EC4C, 480);
  // The pattern marks where the copy must stop. Six bytes from offset 4 cover +4 to +9: the whole
  // first float and the upper half of the second, as guest memory is big-endian. Bytes +10 and +11
  // keep the pattern.
  WriteU32(kDst + 8, 0xEEEEEEEE);
  Call(slots::SceneCallbackInverseSize, {0, kDst, 4, 6});
  EXPECT_EQ(ReadF32(kDst + 4), 1.0f / 480);
  EXPECT_EQ(ReadU16(kDst + 8), static_cast<uint16_t>(std::bit_cast<uint32_t>(1.0f / 640) >> 16));
  EXPECT_EQ(ReadU16(kDst + 10), 0xEEEEu);

  // View rectangle without a scratch record: (1, 1, 0, 0).
  Double(slots::GetThreadScratchBuffer);
  // The scratch double stores no record address, so the callback has to fall back to its fixed
  // vector instead of reading corners.
  Call(slots::SceneCallbackViewRect, {0, kDst, 0, 16});
  EXPECT_EQ(ReadFloats(kDst, 4), (std::vector<float>{1, 1, 0, 0}));
}

// With a scratch record: its two corners over the screen's size (powers of
// two here, so the quotients are exact).
TEST_F(SceneLayerTest, ViewRectangleIsTheScratchRecordsCornersOverTheScreen) {
  Double(slots::GetThreadScratchBuffer, [](PPCContext& c, uint8_t* b) { rex::Store32(b, c.r3.u32, 0x30006000); });
  Double(slots::GetScreenSize, [](PPCContext& c, uint8_t* b) {
    rex::Store32(b, c.r3.u32, 512);
    rex::Store32(b, c.r4.u32, 256);
  });
  // Makes a double that writes two floats through the pointers in r4 and r5, and checks that it
  // was asked about the record the scratch call handed out.
  auto pair = [](float x, float y) {
    return [x, y](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3.u32, 0x30006000u);
      rex::StoreF32(b, c.r4.u32, x);
      rex::StoreF32(b, c.r5.u32, y);
    };
  };
  Double(slots::ThreadScratchFloats236, pair(256, 64));
  Double(slots::ThreadScratchFloats228, pair(128, 192));
  Call(slots::SceneCallbackViewRect, {0, kDst, 0, 16});
  // The pair from ThreadScratchFloats236 comes first: 256 / 512 and 64 / 256, then 128 / 512 and
  // 192 / 256.
  EXPECT_EQ(ReadFloats(kDst, 4), (std::vector<float>{0.5f, 0.25f, 0.25f, 0.75f}));
}

TEST_F(SceneLayerTest, PhaseConstantsAdvanceAndUploadTheEntrysRegisters) {
  constexpr uint32_t kParams = 0x30009000;
  WriteU32(kSet, kParams);
  // Entries are 48 bytes apart from +0x13C, and the draw pass index picks one. Index 2 puts the
  // start register at +0x13C + 96 = +0x19C.
  WriteU32(kParams + 0x13C + 48 * 2, 9);  // entry 2: registers c9..c12
  DoubleReturning(slots::GetDrawPassIndex, 2);
  auto& upload = Double(slots::D3DDevice_SetVertexShaderConstantFN);
  Call(slots::SceneCallbackPhaseConstants, {0x3000A000, kSet});
  // The second call shows that the phase accumulates between calls: 0.25 + 0.25 = 0.5, kept in a
  // global word and copied to the parameters at +4, where the upload reads it.
  Call(slots::SceneCallbackPhaseConstants, {0x3000A000, kSet});
  EXPECT_EQ(ReadF32(0x82F0ECF4), 0.5f);
  EXPECT_EQ(ReadF32(kParams + 4), 0.5f);
  EXPECT_EQ(ReadU32(kParams + 0x138), kParams + 0x13C);
  EXPECT_EQ(upload.last().r[1], 9u);
  EXPECT_EQ(upload.last().r[2], kParams + 4);
  EXPECT_EQ(upload.last().r[3], 4u);
  // The mask has one bit per group of four registers, from the top: 9 / 4 = 2 and 12 / 4 = 3 give
  // bits 61 and 60. A range not aligned to four therefore marks two groups.
  EXPECT_EQ(upload.last().r[4], (uint64_t{1} << 61) | (uint64_t{1} << 60));  // groups 2 and 3
  // Registers c8..c11 fill group 2 alone.
  WriteU32(kParams + 0x13C + 48 * 2, 8);
  Call(slots::SceneCallbackPhaseConstants, {0x3000A000, kSet});
  EXPECT_EQ(upload.last().r[1], 8u);
  EXPECT_EQ(upload.last().r[4], uint64_t{1} << 61);
}

TEST_F(SceneLayerTest, PartDrawerSetsDepthAndBlendByFlagsAndCallsTheRoutine) {
  Double(slots::SceneParamsApply);
  Double(slots::GetDrawContext, [](PPCContext& c, uint8_t* b) { rex::Store32(b, c.r3.u32, 0x30005000); });
  auto& scratch = Double(slots::SetPaletteBuffers);
  // The drawer reaches its routine through this guest word, so the word must hold the address of
  // the slot that is doubled next.
  WriteU32(0x82420470, slots::SharedEmptyRoutine.guest_address());
  auto& routine = Double(slots::SharedEmptyRoutine);
  // Flags 0x4001 must write depth without blending, and 0x2002 must blend without writing depth.
  // The flags also reach the routine unchanged, together with the first argument and the trailing
  // 7.
  for (uint64_t flags : {uint64_t{0x4001}, uint64_t{0x2002}}) Call(slots::DrawModelPartThroughScene, {0x3000B000, flags, 7});
  const auto z = Calls("D3DDevice_SetRenderState_ZWriteEnable");
  const auto blend = Calls("D3DDevice_SetRenderState_AlphaBlendEnable");
  ASSERT_EQ(z.size(), 2u);
  EXPECT_EQ(z[0].r[1], 1u);
  EXPECT_EQ(blend[0].r[1], 0u);
  EXPECT_EQ(z[1].r[1], 0u);
  EXPECT_EQ(blend[1].r[1], 1u);
  EXPECT_EQ(scratch.last().r[1], 0x82F0ED00u);
  EXPECT_EQ(scratch.last().r[2], 64000u);
  ASSERT_EQ(routine.count(), 2u);
  EXPECT_EQ(routine.last().r[0], 0x30005000u);
  EXPECT_EQ(routine.last().r[1], 0x3000B000u);
  EXPECT_EQ(routine.last().r[2], 0x2002u);
  EXPECT_EQ(routine.last().r[3], 7u);
}

}  // namespace
