// Console microcode all the way to pixels: a vertex and pixel shader pair
// assembled by field lies in guest memory as the game's shader objects; the
// renderer gathers it, a translation pool of the test's own translates it
// and compiles it with the build's compiler library, and the draw runs on
// the installed Vulkan driver with validation on. The pixels read back are
// compared with values worked out from what the microcode means.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "native_fixture.h"
#include "support/compiler_library.h"
#include "support/scratch_folder.h"
#include "support/shader_blob_writer.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/draw_common_state.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/draw/draw_submit.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_end_state.h"
#include "tb_native_gpu/frame/frame_submit.h"
#include "tb_native_gpu/frame/render_targets.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "tb_native_shaders/dxc_compiler.h"
#include "tb_native_shaders/output_kind.h"
#include "tb_native_shaders/pool.h"

namespace {

using namespace tb::native;
using namespace tb::test::cf;
using tb::test::Alu;
using tb::test::ShaderBlobSpec;

constexpr uint32_t kDevice = 0x40000000, kDecl = 0x40012000, kBuffer = 0x40013000, kVertices = 0x40100000;
constexpr uint32_t kTexture = 0x40014000, kTexels = 0x00500000;
constexpr uint32_t kStride = 20;  // position float3, texture coordinate float2
constexpr uint32_t kWidth = 1280, kHeight = 720;

// Position and texture coordinate fetched, the position exported as it is
// and the coordinate as interpolator 0.
ShaderBlobSpec vertex_shader() {
  ShaderBlobSpec vs;
  vs.vertex = true;
  vs.vertex_elements = {tb::test::VertexElement(1, 0, 0), tb::test::VertexElement(2, 5, 0)};
  vs.outputs = {tb::test::VertexOutput(5, 0)};
  Alu position;
  position.vector_opcode = 2, position.exported = true, position.vector_dest = 62, position.vector_mask = 0xF;
  position.reg[0] = position.reg[1] = 0;
  Alu coordinate = position;
  coordinate.vector_dest = 0, coordinate.reg[0] = coordinate.reg[1] = 1;
  vs.microcode = {Pair(Exec(2, 1, 4, 0x3), Op(0)), tb::test::VertexFetch(0, tb::test::Selectors(0, 1, 2, 5)),
                  tb::test::VertexFetch(1, tb::test::Selectors(0, 1, 4, 5)), position.Encode(), coordinate.Encode()};
  return vs;
}

// oC0 = texture(Diffuse, r0.xy) * Tint + Mix, then the end sequence's alpha
// test.
ShaderBlobSpec textured_pixel_shader() {
  ShaderBlobSpec ps;
  ps.constants = {{"Diffuse", 3, 0, 1}, {"Tint", 2, 0, 1}, {"Mix", 2, 1, 1}};
  ps.interpolators = {tb::test::Interpolator(5, 0, 0)};
  Alu mad;
  mad.vector_opcode = 11, mad.exported = true, mad.vector_mask = 0xF;
  mad.reg[0] = 1;
  mad.reg[1] = 0, mad.is_register[1] = false;
  mad.reg[2] = 1, mad.is_register[2] = false;
  ps.microcode = {Pair(Exec(2, 1, 2, 0x1), Op(0)),
                  tb::test::TextureFetch(1, 1, 0, 0, 1, tb::test::Selectors(0, 1, 2, 3)), mad.Encode()};
  return ps;
}

// oC0 = the literal colour c0 (and nothing else) from the given program.
Alu export_literal(uint32_t constant) {
  Alu alu;
  alu.vector_opcode = 2, alu.exported = true, alu.vector_mask = 0xF;
  alu.reg[0] = alu.reg[1] = constant, alu.is_register[0] = alu.is_register[1] = false;
  return alu;
}

// A loop body's two instructions: r0 += c0, then oC0 = r0 + c1.
std::pair<Alu, Alu> accumulate_then_export() {
  Alu add;
  add.vector_opcode = 0, add.vector_dest = 0, add.vector_mask = 0xF;
  add.reg[0] = 0, add.reg[1] = 0, add.is_register[1] = false;
  Alu out = export_literal(1);
  out.vector_opcode = 0, out.reg[0] = 0, out.is_register[0] = true;
  return {add, out};
}

class TranslatedDrawLavapipeTest : public tb::test::NativeFixture {
 protected:
  void SetUp() override {
    NativeFixture::SetUp();
    tb::native_shaders::set_spirv_output(true);
    cache_folder_ = folder_.path();
    pool_ = std::make_unique<tb::native_shaders::TranslationPool>(tb::native_shaders::TranslationPool::Options{
        folder_.path(), 1, [] { return tb::native_shaders::Compiler(tb::test::NewLibraryCompiler()); }, nullptr});
    auto& t = Translation();
    t.pool_submit = [this](uint64_t key, std::vector<uint8_t> blob) { pool_->Submit(key, std::move(blob)); };
    t.pool_wait_for = [this](uint64_t key) { return pool_->WaitFor(key); };
  }
  void TearDown() override {
    cfg::msaa = saved_msaa_;
    NativeFixture::TearDown();
    pool_.reset();
    tb::native_shaders::set_spirv_output(false);
  }

  // The blob as the game's shader object holds it: the container at +872
  // (vertex) or +40 (pixel), the microcode right after its header.
  void PlaceShader(uint32_t object, const ShaderBlobSpec& spec) {
    const auto blob = tb::test::WriteShaderBlob(spec);
    const uint32_t container = object + (spec.vertex ? 872 : 40);
    for (size_t i = 0; i < blob.size(); ++i) WriteU8(container + uint32_t(i), blob[i]);
    WriteU32(object + (spec.vertex ? 32 : 24), 0);
  }
  void SetUpDevice() {
    cfg::msaa = 1;
    ASSERT_TRUE(EnsureDevice(state()));
    auto& s = state();
    s.base = base();
    WriteU32(kDevice + tb::d3d::kVertexDeclaration, kDecl);
    WriteU32(kDevice + 11852, 0xF);  // colour writes on
    WriteU32(kDecl + 24, 2);
    WriteU16(kDecl + 52, 0);
    WriteU16(kDecl + 54, 0);
    WriteU32(kDecl + 56, 57);  // three floats
    WriteU8(kDecl + 61, 0);    // position 0
    WriteU16(kDecl + 64, 0);
    WriteU16(kDecl + 66, 12);
    WriteU32(kDecl + 68, 37);  // two floats
    WriteU8(kDecl + 73, 5);    // texture coordinate 0
    WriteU32(kBuffer + 24, kVertices);
    WriteU32(kBuffer + 28, 2);
    s.device_state->streams[0] = {kBuffer, 0, kStride};
    // The whole scene, coordinates 0..1 left to right and top to bottom.
    const float corners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
    for (uint32_t v = 0; v < 4; ++v) {
      const uint32_t at = kVertices + v * kStride;
      WriteF32(at, corners[v][0]);
      WriteF32(at + 4, corners[v][1]);
      WriteF32(at + 8, 0.5f);
      WriteF32(at + 12, corners[v][2]);
      WriteF32(at + 16, corners[v][3]);
    }
    // The game's transform is on: clip space goes through unscaled.
    WriteU32(kDevice + 10572, 0x3F);
    WriteF32(kDevice + 12648, float(kWidth));
    WriteF32(kDevice + 12652, float(kHeight));
    WriteF32(kDevice + 12660, 1.0f);
  }
  // The device, the textured pair at these objects and its texture: 8x8
  // linear RGBA8, the left four columns 0x40, the right four 0xC0 in every byte.
  void SetUpTexturedPair(uint32_t vs_object, uint32_t ps_object) {
    SetUpDevice();
    PlaceShader(vs_object, vertex_shader());
    PlaceShader(ps_object, textured_pixel_shader());
    WriteU32(0x82423E00, 90);  // front end: the texture is prepared inline
    const uint32_t fetch[6] = {0, 6u | kTexels, 7u | (7u << 13), 0x688u << 1, 0, 1u << 9};
    for (uint32_t i = 0; i < 6; ++i) WriteU32(kTexture + 28 + 4 * i, fetch[i]);
    for (uint32_t i = 0; i < 256; ++i) WriteU8(0xA0000000u + kTexels + i, (i / 4) % 8 < 4 ? 0x40 : 0xC0);
    state().device_state->textures[0] = kTexture;
  }
  // One quad with the pair at these objects; the scene read back.
  std::vector<uint32_t> Draw(uint32_t vs_object, uint32_t ps_object) {
    auto& s = state();
    WriteU32(kDevice + tb::d3d::kVertexShader, vs_object);
    WriteU32(kDevice + tb::d3d::kPixelShader, ps_object);
    BeginFrame(s);
    BindRenderTarget(s);
    s.frame.command_list->ClearColor(0, {0.0f, 0.0f, 1.0f, 1.0f});
    const uint64_t draws = s.counters.draws;
    SubmitDraw(s, {kDevice, 13, 4, 0, 0, 0, 0, true, 0, false});
    EXPECT_EQ(s.counters.draws, draws + 1);
    EXPECT_EQ(s.counters.skipped, 0u);
    return EndFrame();
  }
  // The frame's list submitted (with the copy of the frame's constants into
  // the buffer the shaders read) and done; the scene read back.
  std::vector<uint32_t> EndFrame() {
    auto& s = state();
    s.frame.command_list->End();
    ExecuteCommandLists(s, {}, {});
    s.queue->WaitForFence(s.frame.fence);
    s.frame_open = false;
    s.upload->ring_cursor = 0;
    s.upload->constant_cursor = 0;
    s.upload->constant_offsets.clear();
    return tb::test::ReadBackTexture(*s.device, *s.queue, *s.targets->scene_colour);
  }
  static uint32_t at(const std::vector<uint32_t>& texels, uint32_t x, uint32_t y) { return texels[y * kWidth + x]; }
  // An RGBA colour as the BGRA scene stores it.
  static uint32_t bgra(double r, double g, double b, double a) {
    const auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return byte(b) | byte(g) << 8 | byte(r) << 16 | byte(a) << 24;
  }
  static void ExpectNear(uint32_t got, uint32_t want, const char* what) {
    for (uint32_t shift : {0u, 8u, 16u, 24u})
      EXPECT_NEAR(double((got >> shift) & 0xFF), double((want >> shift) & 0xFF), 1.0)
          << what << std::hex << ": got " << got << " want " << want;
  }

  tb::test::ScratchFolder folder_;
  std::unique_ptr<tb::native_shaders::TranslationPool> pool_;
  int32_t saved_msaa_ = cfg::msaa;
};

TEST_F(TranslatedDrawLavapipeTest, TexturedAlphaTestedPairMatchesTheMicrocodesMeaning) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  constexpr uint32_t kVs = 0x40020000, kPs = 0x40030000;
  SetUpTexturedPair(kVs, kPs);
  const float tint[4] = {1.0f, 0.5f, 0.25f, 1.0f}, mix[4] = {0.0f, 0.25f, 0.5f, 0.0f};
  for (uint32_t c = 0; c < 4; ++c) {
    WriteF32(kDevice + tb::d3d::kPixelConstants + 4 * c, tint[c]);
    WriteF32(kDevice + tb::d3d::kPixelConstants + 16 + 4 * c, mix[c]);
  }
  // Alpha test: greater or equal to one half.
  WriteU32(kDevice + 10556, 8u | 6u);
  WriteF32(kDevice + 10500, 0.5f);

  const auto scene = Draw(kVs, kPs);
  // Left: alpha 0x40/255 * 1 fails the test, the clear shows. Right: the
  // texel times Tint plus Mix.
  const double v = 192.0 / 255.0;
  const uint32_t kept = bgra(v * tint[0] + mix[0], v * tint[1] + mix[1], v * tint[2] + mix[2], v * tint[3] + mix[3]);
  for (uint32_t y : {90u, 360u, 630u}) {
    ExpectNear(at(scene, 160, y), bgra(0, 0, 1, 1), "left");
    ExpectNear(at(scene, 1120, y), kept, "right");
  }
  state().Reset();
  ExpectNoVulkanMessages();
}

// Two quads of one pipeline, their vertices cached apart in the geometry
// pool: from the second frame on they go out as one call, each with its own
// vertices (the left quad over the scene's left half, the right one over the
// right half, both below the middle of clip space: the scene's bottom half),
// the top half left clear.
TEST_F(TranslatedDrawLavapipeTest, DrawsInOneCallEachDrawTheirOwnVertices) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  constexpr uint32_t kVs = 0x40020000, kPs = 0x40030000;
  SetUpTexturedPair(kVs, kPs);
  // Tint 1, Mix 0.
  for (uint32_t c = 0; c < 4; ++c) WriteF32(kDevice + tb::d3d::kPixelConstants + 4 * c, 1.0f);
  for (uint32_t quad = 0; quad < 2; ++quad) {
    const float left = quad == 0 ? -1.0f : 0.0f;
    const float corners[4][4] = {{left, -1, 0, 0}, {left + 1, -1, 1, 0}, {left + 1, 0, 1, 1}, {left, 0, 0, 1}};
    for (uint32_t v = 0; v < 4; ++v) {
      const uint32_t at = kVertices + (4 * quad + v) * kStride;
      WriteF32(at, corners[v][0]);
      WriteF32(at + 4, corners[v][1]);
      WriteF32(at + 8, 0.5f);
      WriteF32(at + 12, corners[v][2]);
      WriteF32(at + 16, corners[v][3]);
    }
  }
  auto& s = state();
  WriteU32(kDevice + tb::d3d::kVertexShader, kVs);
  WriteU32(kDevice + tb::d3d::kPixelShader, kPs);
  std::vector<uint32_t> scene;
  for (int frame = 0; frame < 2; ++frame) {
    BeginFrame(s);
    BindRenderTarget(s);
    s.frame.command_list->ClearColor(0, {0.0f, 0.0f, 1.0f, 1.0f});
    SubmitDraw(s, {kDevice, 13, 4, 0, 0, 0, 0, true, 0, false});
    SubmitDraw(s, {kDevice, 13, 4, 0, 4, 0, 0, true, 0, false});
    EXPECT_EQ(s.counters.draws, 2u);
    scene = EndFrame();
  }
  EXPECT_EQ(s.draw->stats.geometry_hits, 2u);
  const uint32_t dark = bgra(0x40 / 255.0, 0x40 / 255.0, 0x40 / 255.0, 0x40 / 255.0);
  const uint32_t light = bgra(0xC0 / 255.0, 0xC0 / 255.0, 0xC0 / 255.0, 0xC0 / 255.0);
  for (uint32_t y : {400u, 680u}) {
    ExpectNear(at(scene, 80, y), dark, "left quad, left half");
    ExpectNear(at(scene, 560, y), light, "left quad, right half");
    ExpectNear(at(scene, 720, y), dark, "right quad, left half");
    ExpectNear(at(scene, 1200, y), light, "right quad, right half");
  }
  for (uint32_t x : {80u, 720u}) ExpectNear(at(scene, x, 40), bgra(0, 0, 1, 1), "above the quads");
  state().Reset();
  ExpectNoVulkanMessages();
}

// One texture drawn twice in a frame, each quad with the sampler its fetch
// constant names: clamped on the left half of the scene, wrapped on the
// right. Coordinates run 0..2 across each quad, so past 1 the clamped quad
// repeats the texture's last column (light) and the wrapped one starts it
// again (dark, then light).
TEST_F(TranslatedDrawLavapipeTest, EachDrawSamplesWithItsOwnSampler) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  constexpr uint32_t kVs = 0x40020000, kPs = 0x40030000;
  SetUpTexturedPair(kVs, kPs);
  for (uint32_t c = 0; c < 4; ++c) WriteF32(kDevice + tb::d3d::kPixelConstants + 4 * c, 1.0f);
  for (uint32_t quad = 0; quad < 2; ++quad) {
    const float left = quad == 0 ? -1.0f : 0.0f;
    const float corners[4][4] = {{left, -1, 0, 0}, {left + 1, -1, 2, 0}, {left + 1, 1, 2, 1}, {left, 1, 0, 1}};
    for (uint32_t v = 0; v < 4; ++v) {
      const uint32_t at = kVertices + (4 * quad + v) * kStride;
      WriteF32(at, corners[v][0]);
      WriteF32(at + 4, corners[v][1]);
      WriteF32(at + 8, 0.5f);
      WriteF32(at + 12, corners[v][2]);
      WriteF32(at + 16, corners[v][3]);
    }
  }
  auto& s = state();
  WriteU32(kDevice + tb::d3d::kVertexShader, kVs);
  WriteU32(kDevice + tb::d3d::kPixelShader, kPs);
  // Fetch constant 0's word 0: clamp to the edge in u and v, or wrap.
  const uint32_t fetch_word = kDevice + tb::d3d::kFetchConstants;
  BeginFrame(s);
  BindRenderTarget(s);
  s.frame.command_list->ClearColor(0, {0.0f, 0.0f, 1.0f, 1.0f});
  WriteU32(fetch_word, 2u << 10 | 2u << 13);
  SubmitDraw(s, {kDevice, 13, 4, 0, 0, 0, 0, true, 0, false});
  WriteU32(fetch_word, 0);
  SubmitDraw(s, {kDevice, 13, 4, 0, 4, 0, 0, true, 0, false});
  EXPECT_EQ(s.counters.draws, 2u);
  const auto scene = EndFrame();
  const uint32_t dark = bgra(0x40 / 255.0, 0x40 / 255.0, 0x40 / 255.0, 0x40 / 255.0);
  const uint32_t light = bgra(0xC0 / 255.0, 0xC0 / 255.0, 0xC0 / 255.0, 0xC0 / 255.0);
  for (uint32_t y : {90u, 630u}) {
    ExpectNear(at(scene, 80, y), dark, "clamped quad at u 0.25");
    ExpectNear(at(scene, 400, y), light, "clamped quad at u 1.25");
    ExpectNear(at(scene, 720, y), dark, "wrapped quad at u 0.25");
    ExpectNear(at(scene, 1040, y), dark, "wrapped quad at u 1.25");
    ExpectNear(at(scene, 1200, y), light, "wrapped quad at u 1.75");
  }
  state().Reset();
  ExpectNoVulkanMessages();
}

// Scene depth drawn by the translated pair, resolved and copied by the
// depth-copy compute pass into a float texture that reads back the depth.
TEST_F(TranslatedDrawLavapipeTest, DepthResolveCopiesTheDrawnDepth) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  tb::native_shaders::SetCompilerEntryForTesting(tb::test::CompilerLibraryEntry());
  SetUpDevice();
  constexpr uint32_t kVs = 0x40020000, kPs = 0x40030000, kDepthDest = 0x45000000;
  PlaceShader(kVs, vertex_shader());
  ShaderBlobSpec ps;
  ps.float_literals = {{256, {0, 0, 0, 0x3F800000}}};
  ps.microcode = {Pair(Exec(2, 1, 1), Op(0)), export_literal(0).Encode()};
  PlaceShader(kPs, ps);
  WriteU32(kDevice + 11868, 1);             // depth test
  WriteU32(kDevice + 10548, 4u | 7u << 4);  // depth writes, always passing
  auto& s = state();
  s.targets->scene_depth_drawn = false;
  s.targets->depth_copy = true;
  WriteU32(kDevice + tb::d3d::kVertexShader, kVs);
  WriteU32(kDevice + tb::d3d::kPixelShader, kPs);
  BeginFrame(s);
  BindRenderTarget(s);
  s.frame.command_list->ClearDepthStencil(true, true, 1.0f, 0);
  SubmitDraw(s, {kDevice, 13, 4, 0, 0, 0, 0, true, 0, false});
  EXPECT_TRUE(s.targets->scene_depth_drawn);
  NativeResolve(s, kResolveDepthFlag, kDepthDest);
  auto& e = ResolvedImageEntry(s, kDepthDest);
  ASSERT_NE(e.texture, nullptr);
  EXPECT_TRUE(e.pending);
  RefreshPendingResolves(s, kAllPending);
  EXPECT_EQ(s.end->depth_copies, 1u);
  s.frame.command_list->End();
  ExecuteCommandLists(s, {}, {});
  s.queue->WaitForFence(s.frame.fence);
  const auto depth = tb::test::ReadBackTexture(*s.device, *s.queue, *e.texture);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(depth[360 * kWidth + 640]), 0.5f);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(depth[10 * kWidth + 10]), 0.5f);
  tb::native_shaders::SetCompilerEntryForTesting(nullptr);
  state().Reset();
  ExpectNoVulkanMessages();
}

// The translator's former faults, each a shader the console runs and whose
// colour the microcode decides.
TEST_F(TranslatedDrawLavapipeTest, FormerFaultsDrawWhatTheMicrocodeMeans) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  SetUpDevice();
  constexpr uint32_t kVs = 0x40020000;
  PlaceShader(kVs, vertex_shader());
  // Vertex constants that a read before the pixel block would find.
  for (uint32_t i = 0; i < 64; ++i) WriteF32(kDevice + tb::d3d::kVertexConstants + 4 * i, 1.0f);

  struct Case {
    const char* what;
    ShaderBlobSpec ps;
    uint32_t want;
  };
  std::vector<Case> cases;
  {
    // A loop whose count (i0.x) is 0, in the dispatch form: its body (r0 +=
    // c0) never runs, so r0 stays 0.
    ShaderBlobSpec ps;
    ps.int_literals = {{8992, {0x00000000}}};
    ps.float_literals = {{256, {0x3E800000, 0x3E800000, 0x3E800000, 0x3E800000}},
                         {257, {0, 0, 0, 0x3F800000}}};
    const auto [add, out] = accumulate_then_export();
    ps.microcode = {Pair(LoopStart(0), Exec(1, 3, 1)), Pair(LoopEnd(0, 1), Jump(4, true, false, false, 0, false)),
                    Pair(Exec(2, 4, 1), Op(0)), add.Encode(), out.Encode()};
    cases.push_back({"loop of count 0", ps, bgra(0, 0, 0, 1)});
    ps.int_literals = {{8992, {0x00000002}}};
    cases.push_back({"loop of count 2", ps, bgra(0.5, 0.5, 0.5, 1)});
  }
  for (const bool dispatch : {false, true}) {
    // A loop of i0.x inside a loop of i1.x around r0 += c0 (an eighth): each
    // level counts on its own, so the body runs outer times inner times.
    for (auto [outer, inner] : {std::pair{2u, 2u}, {3u, 1u}, {0u, 3u}}) {
      ShaderBlobSpec ps;
      ps.int_literals = {{8992, {outer, inner}}};
      ps.float_literals = {{256, {0x3E000000, 0x3E000000, 0x3E000000, 0x3E000000}},
                           {257, {0, 0, 0, 0x3F800000}}};
      const auto [add, out] = accumulate_then_export();
      // The jump past the loops turns the program into the dispatch form.
      ps.microcode = {Pair(LoopStart(0), LoopStart(1)), Pair(Exec(1, dispatch ? 4 : 3, 1), LoopEnd(1, 2))};
      if (dispatch) {
        ps.microcode.push_back(Pair(LoopEnd(0, 1), Jump(6, true, false, false, 0, false)));
        ps.microcode.push_back(Pair(Exec(2, 5, 1), Op(0)));
      } else {
        ps.microcode.push_back(Pair(LoopEnd(0, 1), Exec(2, 4, 1)));
      }
      ps.microcode.push_back(add.Encode());
      ps.microcode.push_back(out.Encode());
      const double v = 0.125 * double(outer * inner);
      static const char* kNames[2][3] = {{"2 x 2 loops", "3 x 1 loops", "0 x 3 loops"},
                                         {"2 x 2 loops, dispatch", "3 x 1 loops, dispatch", "0 x 3 loops, dispatch"}};
      cases.push_back({kNames[dispatch][outer == 2 ? 0 : outer == 3 ? 1 : 2], ps, bgra(v, v, v, 1)});
    }
  }
  {
    // a0 = floor(c20.x) = 2, then oC0 = One(0 + a0) + c21: a constant of one
    // register read relatively reaches register 2 of the uploaded ones
    // (Last at 3 makes four of them), not its own register 0.
    ShaderBlobSpec ps;
    ps.constants = {{"One", 2, 0, 1}, {"Last", 2, 3, 1}};
    ps.float_literals = {{256 + 20, {std::bit_cast<uint32_t>(2.0f), 0, 0, 0}}, {256 + 21, {0, 0, 0, 0x3F800000}}};
    Alu load;
    load.vector_mask = 0, load.scalar_opcode = 24;
    load.reg[2] = 20, load.is_register[2] = false, load.swizzle[2] = 0x40;
    Alu out = export_literal(21);
    out.vector_opcode = 0, out.reg[0] = 0, out.relative = true, out.relative_a0 = true;
    ps.microcode = {Pair(Exec(2, 1, 2), Op(0)), load.Encode(), out.Encode()};
    cases.push_back({"relative read of a one-register constant", ps, bgra(0.75, 0.75, 0.75, 1)});
  }
  for (auto [index, want] : {std::pair{-12, 0.0}, {6, 0.0}, {2, 0.75}}) {
    // a0 = floor(c20.x), then oC0 = Arr(0 + a0) + c21: the array's own
    // register 2 reads its value, a register before the block or past the
    // uploaded ones reads zeros.
    ShaderBlobSpec ps;
    ps.constants = {{"Arr", 2, 0, 4}};
    ps.float_literals = {{256 + 20, {std::bit_cast<uint32_t>(float(index)), 0, 0, 0}},
                         {256 + 21, {0, 0, 0, 0x3F800000}}};
    Alu load;
    load.vector_mask = 0, load.scalar_opcode = 24;  // ps = max(a, b), a0 = floor(a)
    load.reg[2] = 20, load.is_register[2] = false, load.swizzle[2] = 0x40;
    Alu out = export_literal(21);
    out.vector_opcode = 0, out.reg[0] = 0, out.relative = true, out.relative_a0 = true;
    ps.microcode = {Pair(Exec(2, 1, 2), Op(0)), load.Encode(), out.Encode()};
    cases.push_back({index < 0 ? "relative read before the block" : "relative read", ps, bgra(want, want, want, 1)});
  }
  {
    // A backward jump that is not taken (boolean 3 is clear): the export
    // runs twice, the colour is c0's.
    ShaderBlobSpec ps;
    ps.float_literals = {{256, {0x3E800000, 0x3F000000, 0x3F400000, 0x3F800000}}};
    ps.microcode = {Pair(Exec(1, 2, 1), Jump(0, false, false, false, 3, true)), Pair(Exec(2, 2, 1), Op(0)),
                    export_literal(0).Encode()};
    cases.push_back({"backward jump", ps, bgra(0.25, 0.5, 0.75, 1)});
  }
  // Pixel register r holds (r + 1) / 4 in every component up to 3, then ones.
  for (uint32_t i = 0; i < 64; ++i)
    WriteF32(kDevice + tb::d3d::kPixelConstants + 4 * i, i < 16 ? 0.25f * float(i / 4 + 1) : 1.0f);
  for (const auto& c : cases) {
    const uint32_t ps_object = 0x40030000 + 0x1000 * uint32_t(&c - cases.data());
    PlaceShader(ps_object, c.ps);
    const auto scene = Draw(kVs, ps_object);
    ExpectNear(at(scene, 640, 360), c.want, c.what);
  }
  state().Reset();
  ExpectNoVulkanMessages();
}

}  // namespace
