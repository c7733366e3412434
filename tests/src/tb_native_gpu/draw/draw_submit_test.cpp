// The draw path on the null back end, from a guest device register block,
// declaration, vertex and index buffers built in guest memory.
#include "tb_native_gpu/draw/draw_submit.h"

#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "src/tb_native_gpu/native_fixture.h"
#include "src/tb_native_gpu/texture_fixture.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/draw_common_state.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/draw/shader_table.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "tb_native_gpu/textures/texture_cache.h"
#include "tb_native_gpu/textures/texture_render_device.h"

namespace {

using namespace tb::native;

constexpr uint32_t kDevice = 0x40000000;
constexpr uint32_t kVs = 0x40010000, kPs = 0x40011000;
constexpr uint32_t kDecl = 0x40012000;
constexpr uint32_t kBuffer = 0x40013000;  // guest vertex buffer object
constexpr uint32_t kVertices = 0x40100000;
constexpr uint32_t kIndices = 0x40200000;
constexpr uint32_t kStride = 16;
constexpr uint32_t kTexture = 0x40014000;  // guest texture object

class DrawSubmitTest : public tb::test::NativeFixture {
 protected:
  void SetUp() override {
    NativeFixture::SetUp();
    saved_skip_ps_ = cfg::skip_ps.Get();
    saved_hide_ = cfg::hide.Get();
    ASSERT_TRUE(EnsureDevice(state()));
    state().base = base();
    for (auto [object, key] : {std::pair{kVs, 0x1111ull}, {kPs, 0x2222ull}}) {
      auto& r = state().shaders->records[object];
      const uint8_t code[4] = {3, 2, 35, 7};
      r.shader = state().device->CreateShader(code, "main", rex::render::ShaderFormat::kSpirv);
      r.key = key;
    }
    WriteU32(kDevice + tb::d3d::kVertexShader, kVs);
    WriteU32(kDevice + tb::d3d::kPixelShader, kPs);
    WriteU32(kDevice + tb::d3d::kVertexDeclaration, kDecl);
    // Declaration: float3 position at 0, colour bytes at 12, then the end mark.
    WriteU32(kDecl + 24, 3);
    WriteElement(0, 0, 0, 57, 0);
    WriteElement(1, 0, 12, 6, 10);
    WriteU16(kDecl + 52 + 24, 0xFF);
    WriteU32(kBuffer + 24, kVertices | 1);  // low bits are not part of the address
    WriteU32(kBuffer + 28, 2);
    state().device_state->streams[0] = {kBuffer, 0, kStride};
    for (uint32_t i = 0; i < 64; ++i) WriteVertex(i, float(i));
    recorder_.Clear();
  }
  void TearDown() override {
    cfg::skip_ps.Set(saved_skip_ps_);
    cfg::hide.Set(saved_hide_);
    NativeFixture::TearDown();
  }
  void WriteElement(uint32_t n, uint16_t stream, uint16_t offset, uint32_t type, uint8_t usage) {
    const uint32_t at = kDecl + 52 + 12 * n;
    WriteU16(at, stream);
    WriteU16(at + 2, offset);
    WriteU32(at + 4, type);
    WriteU8(at + 8, 0);
    WriteU8(at + 9, usage);
    WriteU8(at + 10, 0);
  }
  void WriteVertex(uint32_t i, float x) {
    WriteF32(kVertices + i * kStride, x);
    WriteF32(kVertices + i * kStride + 4, 2 * x);
    WriteF32(kVertices + i * kStride + 8, 0.5f);
    WriteU32(kVertices + i * kStride + 12, 0xFF00FF00);
  }
  void WriteIndices16(std::initializer_list<uint16_t> indices) {
    uint32_t at = kIndices;
    for (uint16_t v : indices) {
      WriteU16(at, v);
      at += 2;
    }
  }
  void Draw(uint32_t primitive, uint32_t count, uint32_t index_data = 0, uint32_t start = 0, uint32_t base_vertex = 0) {
    SubmitDraw(state(), {kDevice, primitive, count, base_vertex, start, 0, 0, true, index_data, false});
  }
  // An 8x8 RGBA8 texture object whose texels lie at physical `physical`.
  void WriteTexture(uint32_t object, uint32_t physical) {
    const auto fetch = tb::native_gpu::test::MakeFetch({.format = 6, .width = 8, .height = 8, .base = physical});
    for (int i = 0; i < 6; ++i) WriteU32(object + tb::native_gpu::kFetchConstantOffset + 4 * i, fetch.words[i]);
    const uint32_t data = tb::native_gpu::TranslateTextureAddress(fetch.base_address());
    for (uint32_t i = 0; i < tb::native_gpu::GuestLevelZeroBytes(fetch); ++i) WriteU8(data + i, uint8_t(i));
  }
  // Descriptor-table writes of `slot` with a texture made by the renderer.
  size_t TextureWrites(uint32_t slot) {
    size_t n = 0;
    for (const auto& line : recorder_.CallsStartingWith("SetTexture "))
      if (line.find(fmt::format(" {} texture", slot)) != std::string::npos) ++n;
    return n;
  }
  const DrawCounters& counters() { return state().counters; }
  std::string saved_skip_ps_, saved_hide_;
};

TEST_F(DrawSubmitTest, ACountOfZeroDoesNothing) {
  Draw(4, 0);
  EXPECT_EQ(recorder_.Count("DrawIndexed"), 0u);
  EXPECT_EQ(counters().skipped, 0u);
  EXPECT_EQ(counters().draw_number, 0u);
}

TEST_F(DrawSubmitTest, ASingleIndexIsDrawn) {
  Draw(kPrimPointList, 1);
  EXPECT_EQ(counters().draws, 1u);
  ASSERT_EQ(recorder_.Count("DrawIndexed"), 1u);
  EXPECT_EQ(recorder_.CallsStartingWith("DrawIndexed")[0].rfind("DrawIndexed 1 1 ", 0), 0u)
      << recorder_.CallsStartingWith("DrawIndexed")[0];
}

// The guest's target calls only note the surfaces: the next draw binds them.
TEST_F(DrawSubmitTest, ADrawBindsTheTargetTheGuestSetBeforeIt) {
  Draw(kPrimPointList, 1);
  auto& targets = *state().targets;
  ASSERT_EQ(targets.bound_framebuffer, targets.scene_framebuffer.get());
  constexpr uint32_t kColourOnly = 0x40300000;
  WriteU32(kColourOnly + 24, 0x00000777);
  targets.colour_surface = kColourOnly;
  targets.depth_surface = 0;
  recorder_.Clear();
  Draw(kPrimPointList, 1);
  const auto& target = targets.offscreen_targets[kColourOnly];
  ASSERT_TRUE(target.framebuffer);
  EXPECT_EQ(targets.bound_framebuffer, target.framebuffer.get());
  EXPECT_FALSE(targets.bound_is_scene);
  ASSERT_EQ(recorder_.Count("DrawIndexed"), 1u);
  EXPECT_EQ(recorder_.Count("SetFramebuffer"), 1u);
}

TEST_F(DrawSubmitTest, FanIsDrawnAsATriangleList) {
  Draw(5, 5, 0, 2);
  EXPECT_EQ(counters().draws, 1u);
  EXPECT_EQ(counters().skipped, 0u);
  EXPECT_EQ(counters().draw_number, 1u);
  ASSERT_EQ(recorder_.Count("DrawIndexed"), 1u);
  EXPECT_EQ(recorder_.CallsStartingWith("DrawIndexed")[0].rfind("DrawIndexed 9 1 0 0 0", 0), 0u)
      << recorder_.CallsStartingWith("DrawIndexed")[0];
  const auto ib = recorder_.CallsStartingWith("SetIndexBuffer");
  ASSERT_EQ(ib.size(), 1u);
  EXPECT_NE(ib[0].find(" 16"), std::string::npos);
  EXPECT_EQ(recorder_.Count("SetPipeline"), 1u);
  // The decoded vertex 2 (first of the range) sits where the vertex buffer starts.
  EXPECT_EQ(state().draw->stats.geometry_decodes, 1u);
}

TEST_F(DrawSubmitTest, SkipReasons) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    uint32_t primitive, count, index_data;
    uint32_t DrawCounters::*reason;
    bool wide = false;
  };
  const Case cases[] = {
      {"no pixel shader", [&] { WriteU32(kDevice + tb::d3d::kPixelShader, 0); }, 4, 3, 0, &DrawCounters::skip_shader},
      {"empty declaration", [&] { WriteU32(kDecl + 24, 0); }, 4, 3, 0, &DrawCounters::skip_decl},
      {"no declaration", [&] { WriteU32(kDevice + tb::d3d::kVertexDeclaration, 0); }, 4, 3, 0, &DrawCounters::skip_decl},
      {"rectangle list", [] {}, 8, 3, 0, &DrawCounters::skip_prim},
      {"indices past guest memory", [] {}, 4, 3, 0xDFFFFFFE, &DrawCounters::skip_range},
      {"spread of 1000001",
       [&] {
         WriteU32(kIndices, 0);
         WriteU32(kIndices + 4, 1000001);
         WriteU32(kIndices + 8, 1);
       },
       4, 3, kIndices, &DrawCounters::skip_range, true},
      {"no vertex buffer", [&] { state().device_state->streams[0] = {}; }, 4, 3, 0, &DrawCounters::skip_stream},
      {"vertices past guest memory", [&] { WriteU32(kBuffer + 24, 0xDFFFFFF0); }, 4, 3, 0,
       &DrawCounters::skip_stream},
      {"stride 0", [&] { state().device_state->streams[0].stride = 0; }, 4, 3, 0, &DrawCounters::skip_stream},
      // The stream's strides end at the window's end, but the last colour lies past its stride and the end.
      {"element past the window",
       [&] {
         WriteU32(kBuffer + 24, 0xE0000000 - 3 * 12);
         state().device_state->streams[0].stride = 12;
       },
       4, 3, 0, &DrawCounters::skip_stream},
      {"stream 16", [&] { WriteElement(1, 16, 12, 6, 10); }, 4, 3, 0, &DrawCounters::skip_stream},
  };
  bool first = true;
  for (const auto& c : cases) {
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    c.arrange();
    SubmitDraw(state(), {kDevice, c.primitive, c.count, 0, 0, 0, 0, !c.wide, c.index_data, c.wide});
    EXPECT_EQ(counters().skipped, 1u) << c.name;
    EXPECT_EQ(counters().*c.reason, 1u) << c.name;
    EXPECT_EQ(recorder_.Count("DrawIndexed"), 0u) << c.name;
    EXPECT_EQ(counters().draw_number, 0u) << c.name;
  }
}

// Six indices over three vertices that end at the window's end: only the
// vertices the indices reach are read.
TEST_F(DrawSubmitTest, AnIndexedDrawReadsTheVerticesItsIndicesReach) {
  WriteU32(kBuffer + 24, 0xE0000000 - 3 * kStride);
  WriteIndices16({0, 1, 2, 2, 1, 0});
  Draw(4, 6, kIndices);
  EXPECT_EQ(counters().skipped, 0u);
  EXPECT_EQ(counters().draws, 1u);
  EXPECT_EQ(recorder_.Count("DrawIndexed"), 1u);
}

// A device block running past the low range's end, or none at all.
TEST_F(DrawSubmitTest, AStaleDevicePointerSkipsWithALogLine) {
  tb::test::LogCapture log;
  uint32_t skipped = 0;
  for (const auto& [device, line] : {std::pair{0xDFFFFF00u, "TBNATIVE draw: device DFFFFF00 lies outside guest memory"},
                                     {0u, "TBNATIVE draw: device 00000000 lies outside guest memory"}}) {
    SubmitDraw(state(), {device, 4, 3, 0, 0, 0, 0, true, 0, false});
    EXPECT_EQ(counters().skipped, ++skipped);
    EXPECT_EQ(counters().skip_shader, skipped);
    EXPECT_TRUE(log.Contains(line)) << line;
  }
}

// Each kind of skip says so eight times at most: a stale device and a vertex
// read past the window, ten draws of each.
TEST_F(DrawSubmitTest, StaleDevicesAndFaultedVertexReadsAreLoggedEightTimesAtMost) {
  tb::test::LogCapture log;
  for (int i = 0; i < 10; ++i) SubmitDraw(state(), {0xDFFFFF00u, 4, 3, 0, 0, 0, 0, true, 0, false});
  // The third vertex lies past the window's end.
  WriteU32(kBuffer + 24, 0xE0000000 - 2 * kStride);
  for (int i = 0; i < 10; ++i) Draw(4, 3);
  EXPECT_EQ(counters().skip_shader, 10u);
  EXPECT_EQ(counters().skip_stream, 10u);
  const auto lines = log.lines();
  const auto count = [&](const char* text) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
  };
  EXPECT_EQ(count("TBNATIVE draw: device DFFFFF00 lies outside guest memory"), 8);
  EXPECT_EQ(count("TBNATIVE vertex read faulted"), 8);
}

// The declaration's count ends its elements even before the end mark, and
// an element that runs past the window ends them too.
TEST_F(DrawSubmitTest, TheDeclarationEndsAtItsCountOrAtTheWindow) {
  WriteU32(kDecl + 24, 1);
  Draw(4, 3);
  EXPECT_EQ(counters().draws, 1u);
  EXPECT_EQ(state().draw->scratch.layout.elements.size(), 1u);
  // Element 0 ends 6 bytes short of the window's end; element 1 would cross it.
  constexpr uint32_t kHigh = 0xE0000000 - 52 - 12 - 6;
  WriteU32(kDevice + tb::d3d::kVertexDeclaration, kHigh);
  WriteU32(kHigh + 24, 2);
  WriteU16(kHigh + 52, 0);
  WriteU16(kHigh + 54, 0);
  WriteU32(kHigh + 56, 57);
  WriteU8(kHigh + 61, 0);
  Draw(4, 3);
  EXPECT_EQ(counters().draws, 2u);
  EXPECT_EQ(state().draw->scratch.layout.elements.size(), 1u);
}

TEST_F(DrawSubmitTest, EmptyConvertedListsAreNeitherDrawnNorCounted) {
  Draw(6, 2);  // a strip of two indices forms no triangle
  WriteIndices16({0xFFFF, 1, 2});
  Draw(4, 3, kIndices);
  EXPECT_EQ(recorder_.Count("DrawIndexed"), 0u);
  EXPECT_EQ(counters().draws, 0u);
  EXPECT_EQ(counters().skipped, 0u);
  EXPECT_EQ(state().draw->stats.empty_lists, 2u);
}

// Every draw with an empty declaration is skipped; only the first four say so in the log.
TEST_F(DrawSubmitTest, AnEmptyDeclarationIsLoggedFourTimesAtMost) {
  WriteU32(kDecl + 24, 0);
  tb::test::LogCapture log;
  for (int i = 0; i < 6; ++i) Draw(4, 3);
  EXPECT_EQ(counters().skip_decl, 6u);
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](auto& l) { return l.find("TBNATIVE empty decl 40012000") != l.npos; }),
            4);
}

TEST_F(DrawSubmitTest, UnchangedGeometryIsDecodedOnce) {
  WriteIndices16({0, 1, 2, 2, 1, 3});
  Draw(4, 6, kIndices);
  Draw(4, 6, kIndices);
  EXPECT_EQ(counters().draws, 2u);
  EXPECT_EQ(state().draw->stats.geometry_decodes, 1u);
  EXPECT_EQ(state().draw->stats.geometry_hits, 1u);
  EXPECT_EQ(state().draw->stats.index_hits, 1u);
  EXPECT_EQ(recorder_.Count("CopyBuffer"), 2u);  // one vertex and one index block filled
  const auto vb = recorder_.CallsStartingWith("SetVertexBuffer");
  ASSERT_EQ(vb.size(), 2u);
  EXPECT_EQ(vb[0], vb[1]);
}

// A stage change drops both caches: every block goes back to its own pool,
// retired until the frames that may still read it are done.
TEST_F(DrawSubmitTest, ReleasingTheGeometryCachesRetiresEachBlockToItsPool) {
  WriteIndices16({0, 1, 2, 2, 1, 3});
  Draw(4, 6, kIndices);
  auto& d = *state().draw;
  ASSERT_EQ(d.vertex.geometry.size(), 1u);
  ASSERT_EQ(d.index.entries.size(), 1u);
  const PoolAllocation vertices = d.vertex.geometry.begin()->second;
  const PoolAllocation indices = d.index.entries.begin()->second;
  ASSERT_NE(vertices.buffer, nullptr);
  ASSERT_NE(indices.buffer, nullptr);
  auto& retired = state().upload->retired;
  retired.clear();
  EXPECT_EQ(ReleaseGeometryCaches(state()), 2u);
  EXPECT_TRUE(d.vertex.geometry.empty());
  EXPECT_TRUE(d.index.entries.empty());
  ASSERT_EQ(retired.size(), 2u);
  EXPECT_EQ(retired[0].pool, &state().upload->vertex_pool);
  EXPECT_EQ(retired[0].allocation.buffer, vertices.buffer);
  EXPECT_EQ(retired[0].allocation.offset, vertices.offset);
  EXPECT_EQ(retired[1].pool, &state().upload->index_pool);
  EXPECT_EQ(retired[1].allocation.buffer, indices.buffer);
  EXPECT_EQ(retired[1].allocation.offset, indices.offset);
  EXPECT_EQ(ReleaseGeometryCaches(state()), 0u);
  EXPECT_EQ(retired.size(), 2u);
}

// A traced frame logs each draw with its lowest vertex carried through the
// first four constants, and a draw that lacks a shader with the pixel
// shader object's words; a profiled one marks each draw.
TEST_F(DrawSubmitTest, ATracedAndProfiledFrameDescribesEachDraw) {
  const int32_t saved_trace = cfg::trace_frame, saved_profile = cfg::profile_frame;
  cfg::trace_frame = cfg::profile_frame = int32_t(state().frame_number.load()) + 1;
  for (uint32_t i = 0; i < 16; ++i) WriteF32(kDevice + tb::d3d::kVertexConstants + 4 * i, float(i + 1));
  tb::test::LogCapture log;
  WriteIndices16({2, 3, 4, 4, 3, 5});
  Draw(4, 6, kIndices);
  Draw(4, 6, kIndices);
  constexpr uint32_t kStrangePs = 0x40016000;
  for (uint32_t i = 0; i < 25; ++i) WriteU32(kStrangePs + 4 * i, 0xA0000000 + i);
  WriteU32(kDevice + tb::d3d::kPixelShader, kStrangePs);
  Draw(5, 3);
  cfg::trace_frame = saved_trace;
  cfg::profile_frame = saved_profile;
  // Vertex 2 is (2, 4, 0.5); row i of the constants is 4i+1 .. 4i+4.
  const std::string lowest = "; vertex 2.0 4.0 0.5 clip 15.50 45.50 75.50 105.50; c0 1.000 2.000 3.000 4.000 c3 "
                             "13.000 14.000 15.000 16.000";
  for (const char* head : {"TBNATIVE trace draw 0 prim 4 n 6 vs 0000000000001111 ps 0000000000002222 ",
                           "TBNATIVE trace draw 1 prim 4 n 6 vs 0000000000001111 ps 0000000000002222 "}) {
    const auto lines = log.lines();
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(head) != l.npos; });
    ASSERT_NE(line, lines.end()) << head;
    EXPECT_NE(line->find(lowest), std::string::npos) << *line;
  }
  EXPECT_TRUE(log.Contains("TBNATIVE trace skip prim 5 n 3: vs 40010000 true ps 40016000 false"));
  std::string words;
  for (uint32_t i = 0; i < 24; ++i) words += fmt::format(" {:08X}", 0xA0000000 + i);
  const auto lines = log.lines();
  const auto object = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.find("TBNATIVE trace ps object ") != l.npos; });
  ASSERT_NE(object, lines.end());
  EXPECT_TRUE(object->ends_with("TBNATIVE trace ps object" + words)) << *object;
  const auto& labels = state().profile_labels;
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0], "start");
  EXPECT_EQ(labels[1], "draw#0 prim 4 idx 6 verts 4 vs 0000000000001111 ps 0000000000002222 blend false");
  EXPECT_EQ(labels[2].substr(0, 7), "draw#1 ");
}

// A vertex shader whose own fetches give the elements: a full fetch of
// `slot` (float3 position, stride 20) and a mini fetch of four bytes at 12,
// read from its live microcode at kLive.
class FetchDrawTest : public DrawSubmitTest {
 protected:
  static constexpr uint32_t kLive = 0x43000000, kHeader = 64, kBlock = 200;
  void UseFetches(uint32_t slot) {
    std::vector<uint8_t> b(256);
    const auto put = [&b](uint32_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put(4, kHeader);
    put(24, kBlock);
    put(kBlock + 24, 1);
    put(kBlock + 28, 2);
    put(kBlock + 40, 0);                         // position
    put(kBlock + 44, 1u | 5u << 12 | 2u << 16);  // texcoord 2
    const uint32_t words[2][3] = {{((slot / 3) << 20) | ((slot % 3) << 25), (57u << 16) | 0x688u, 5u},
                                  {0, (6u << 16) | (1u << 13) | (0x3Eu << 24) | (1u << 30), 3u << 8}};
    for (uint32_t i = 0; i < 2; ++i)
      for (uint32_t k = 0; k < 3; ++k) {
        put(kHeader + 12 * i + 4 * k, words[i][k]);
        WriteU32(kLive + 12 * i + 4 * k, words[i][k]);
      }
    WriteU32(kLive + 24, 0);
    state().shaders->records[kVs].blob = b;
    WriteU32(kVs + 32, kLive);
  }
  void FetchConstant(uint32_t slot, uint32_t word0, uint32_t word1) {
    WriteU32(kDevice + tb::d3d::kFetchConstants + 8 * slot, word0);
    WriteU32(kDevice + tb::d3d::kFetchConstants + 8 * slot + 4, word1);
  }
  const std::vector<VertexSource>& sources() { return state().draw->scratch.layout.sources; }
};

// Slot 5 is no stream's: the device's fetch constant 5 gives the physical
// address (its top three bits and low two dropped) and the byte order.
TEST_F(FetchDrawTest, AFetchConstantGivesThePhysicalSourceAndItsOrder) {
  UseFetches(5);
  FetchConstant(5, 0xE0300003, 0xFFFFFFF6);
  FetchConstant(0, 0x00400000, 1);
  Draw(4, 3);
  EXPECT_EQ(counters().draws, 1u);
  EXPECT_EQ(counters().skipped, 0u);
  ASSERT_EQ(sources().size(), 1u);  // both elements read slot 5
  EXPECT_EQ(sources()[0], (VertexSource{0xA0300000, 20, 2}));
  ASSERT_EQ(state().draw->scratch.layout.elements.size(), 2u);
}

// Slot 95 is stream 0's: the bound buffer is read, at the fetch's stride.
TEST_F(FetchDrawTest, TheLastFetchSlotReadsStreamZero) {
  UseFetches(95);
  FetchConstant(95, 0x00400000, 1);
  Draw(4, 3);
  EXPECT_EQ(counters().draws, 1u);
  ASSERT_EQ(sources().size(), 1u);
  EXPECT_EQ(sources()[0], (VertexSource{kVertices, 20, 2}));
}

// The vertices the indices reach end at the window's end: drawn; one
// vertex further is skipped before any read (no fault in the log).
TEST_F(FetchDrawTest, FetchedVerticesMustEndInsideTheWindow) {
  // 0xA0000004 + 20 * (lowest + 3) == 0xE0000000
  constexpr uint32_t kLowest = (0x40000000u - 4) / 20 - 3;
  for (uint32_t shift : {0u, 1u}) {
    TearDown();
    SetUp();
    UseFetches(5);
    FetchConstant(5, 4, 0);
    const uint32_t l = kLowest + shift;
    const uint32_t indices[] = {l, l + 1, l + 2, l + 2, l + 1, l};
    for (uint32_t i = 0; i < 6; ++i) WriteU32(kIndices + 4 * i, indices[i]);
    tb::test::LogCapture log;
    SubmitDraw(state(), {kDevice, 4, 6, 0, 0, 0, 0, false, kIndices, true});
    EXPECT_EQ(counters().draws, 1u - shift) << shift;
    EXPECT_EQ(counters().skip_stream, shift) << shift;
    EXPECT_FALSE(log.Contains("TBNATIVE vertex read faulted")) << shift;
  }
}

TEST_F(DrawSubmitTest, GeometryThatKeepsChangingStopsBeingCopied) {
  WriteIndices16({0, 1, 2});
  for (int change = 0; change <= 6; ++change) {
    WriteVertex(1, float(100 + change));
    Draw(4, 3, kIndices);
  }
  EXPECT_EQ(state().draw->stats.geometry_decodes, 7u);
  ASSERT_EQ(state().draw->vertex.geometry.size(), 1u);
  EXPECT_EQ(state().draw->vertex.geometry.begin()->second.rewrites, kMaxRewrites);
  // First fill plus four rewrites into the block, plus the index block once.
  EXPECT_EQ(recorder_.Count("CopyBuffer"), 1u + kMaxRewrites + 1u);
  const auto vb = recorder_.CallsStartingWith("SetVertexBuffer");
  ASSERT_EQ(vb.size(), 7u);
  EXPECT_NE(vb[4], vb[5]);  // the fifth change is served from the upload ring
  EXPECT_EQ(counters().draws, 7u);
}

TEST_F(DrawSubmitTest, LargeVertexCountsGet32BitIndices) {
  Draw(1, 65535);
  // 65535 points need a vertex buffer far past the test's vertices, all zero: still drawable.
  const auto ib = recorder_.CallsStartingWith("SetIndexBuffer");
  ASSERT_EQ(ib.size(), 1u);
  EXPECT_NE(ib[0].find(" 32"), std::string::npos);
  Draw(1, 65534);
  EXPECT_NE(recorder_.CallsStartingWith("SetIndexBuffer")[1].find(" 16"), std::string::npos);
}

TEST_F(DrawSubmitTest, FailedPipelinesAreSkippedWithoutRetrying) {
  int attempts = 0;
  state().draw->pipeline.create = [&](const rex::render::GraphicsPipelineDesc&) {
    ++attempts;
    return std::unique_ptr<rex::render::Pipeline>();
  };
  Draw(4, 3);
  Draw(4, 3);
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(counters().skip_pipeline, 2u);
  EXPECT_EQ(counters().skipped, 2u);
  EXPECT_EQ(recorder_.Count("DrawIndexed"), 0u);
}

TEST_F(DrawSubmitTest, ThePipelineTakesEachBlendFactorFromItsOwnRegisterField) {
  // colour: src 4, op 1, dst 8; separate alpha: src 7, op 3, dst 12
  WriteU32(kDevice + 11840, 4u | (1u << 5) | (8u << 8) | (7u << 16) | (3u << 21) | (12u << 24));
  WriteU32(kDevice + 11844, 0xC0000000u);
  rex::render::BlendState blend;
  state().draw->pipeline.create = [&](const rex::render::GraphicsPipelineDesc& desc) {
    blend = desc.blend;
    return std::unique_ptr<rex::render::Pipeline>();
  };
  Draw(4, 3);
  using F = rex::render::BlendFactor;
  using Op = rex::render::BlendOp;
  EXPECT_TRUE(blend.enable);
  EXPECT_EQ(blend.src_colour, F::kSrcColour);
  EXPECT_EQ(blend.dst_colour, F::kDestColour);
  EXPECT_EQ(blend.colour_op, Op::kSubtract);
  EXPECT_EQ(blend.src_alpha, F::kInvSrcAlpha);
  EXPECT_EQ(blend.dst_alpha, F::kConstant);
  EXPECT_EQ(blend.alpha_op, Op::kMax);
}

// Every element type the decoder writes reaches the pipeline as the host
// format it wrote, lines as lines, and the creation log lists each input.
TEST_F(DrawSubmitTest, EachVertexFormatAndLineTopologyReachesThePipeline) {
  using F = rex::render::Format;
  const struct {
    uint32_t type;
    uint8_t usage;
    F format;
  } kElements[] = {
      {6, 5, F::kR8G8B8A8Unorm},        {6 | 0x100, 5, F::kR8G8B8A8Snorm},  {6, 2, F::kR8G8B8A8Uint},
      {25, 5, F::kR16G16Unorm},         {25 | 0x100, 5, F::kR16G16Snorm},   {26, 5, F::kR16G16B16A16Unorm},
      {26 | 0x100, 5, F::kR16G16B16A16Snorm}, {31, 5, F::kR16G16Float},     {32, 5, F::kR16G16B16A16Float},
      {36, 5, F::kR32Float},            {37, 5, F::kR32G32Float},           {57, 0, F::kR32G32B32Float},
      {38, 5, F::kR32G32B32A32Float},   {16, 3, F::kR32Uint},               {6, 3, F::kR32G32B32A32Uint},
  };
  constexpr uint32_t n = std::size(kElements);
  WriteU32(kDecl + 24, n);
  for (uint32_t i = 0; i < n; ++i) WriteElement(i, 0, uint16_t(16 * i), kElements[i].type, kElements[i].usage);
  WriteU16(kDecl + 52 + 12 * n, 0xFF);
  state().device_state->streams[0].stride = 256;
  std::vector<rex::render::GraphicsPipelineDesc> made;
  state().draw->pipeline.create = [&](const rex::render::GraphicsPipelineDesc& desc) {
    made.push_back(desc);
    return std::unique_ptr<rex::render::Pipeline>();
  };
  const bool saved_log = cfg::log_creation;
  cfg::log_creation = true;
  tb::test::LogCapture log;
  Draw(2, 2);
  cfg::log_creation = saved_log;
  Draw(3, 2);
  ASSERT_EQ(made.size(), 2u);
  ASSERT_EQ(made[0].attributes.size(), n);
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(made[0].attributes[i].format, kElements[i].format) << i;
  EXPECT_EQ(made[0].topology, rex::render::Topology::kLineList);
  EXPECT_EQ(made[1].topology, rex::render::Topology::kLineStrip);
  // The first inputs as the log gives them: semantic, index, offset, format.
  const auto lines = log.lines();
  const auto line = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.find("TBNATIVE pipeline ") != l.npos; });
  ASSERT_NE(line, lines.end());
  using H = HostVertexFormat;
  const std::string inputs = fmt::format(": TEXCOORD0:slot0+0:fmt{} TEXCOORD0:slot0+4:fmt{} BLENDINDICES0:slot0+8:fmt{}",
                                         uint32_t(H::kR8G8B8A8Unorm), uint32_t(H::kR8G8B8A8Snorm),
                                         uint32_t(H::kR8G8B8A8Uint));
  const size_t at = line->find("TBNATIVE pipeline ");
  EXPECT_EQ(line->substr(at + 18 + 16, inputs.size()), inputs) << *line;
  EXPECT_NE(line->find(fmt::format(" [slot 0 stride {}]", made[0].bindings[0].stride)), std::string::npos) << *line;
}

TEST_F(DrawSubmitTest, PipelinesFollowTheDeviceRenderState) {
  Draw(4, 3);
  Draw(4, 3);
  WriteF32(kDevice + 10500, 0.5f);  // alpha reference
  Draw(4, 3);
  WriteU32(kDevice + 10568, 6);  // cull
  Draw(4, 3);
  EXPECT_EQ(recorder_.Count("CreateGraphicsPipeline"), 3u);
  EXPECT_EQ(state().draw->pipeline.cache.size(), 3u);
}

TEST_F(DrawSubmitTest, SkipPixelShaderAndHideSettings) {
  cfg::skip_ps.Set("0000000000002222");
  Draw(4, 3);
  EXPECT_EQ(recorder_.Count("DrawIndexed"), 0u);
  EXPECT_EQ(counters().skipped, 0u);
  EXPECT_EQ(counters().draw_number, 0u);
  state().draw->shader.skip_ps_copied = false;
  cfg::skip_ps.Set("");
  cfg::hide.Set("1-2");
  for (int i = 0; i < 4; ++i) Draw(4, 3);
  EXPECT_EQ(counters().draws, 2u);  // numbers 0 and 3
  EXPECT_EQ(counters().draw_number, 4u);
  EXPECT_EQ(counters().skipped, 0u);
}

TEST_F(DrawSubmitTest, BoundTexturesAreLookedUpAndTheirSlotsWritten) {
  WriteTexture(kTexture, 0x00500000);
  state().device_state->textures[0] = kTexture;
  // A render target resolved into a texture answers from the resolved-image map.
  constexpr uint32_t kResolved = 0x40015000;
  state().draw->resolved[kResolved].descriptor = 7;
  state().device_state->textures[3] = kResolved;
  Draw(4, 3);
  EXPECT_EQ(counters().draws, 1u);
  auto& cache = *state().texture_cache;
  EXPECT_EQ(cache.entry_count(), 1u);
  EXPECT_EQ(TextureWrites(1), 1u);  // uploaded into the cache's first slot
  const auto block = DrawBlock(state(), base(), kDevice);
  EXPECT_EQ(block[0], 1u);
  EXPECT_EQ(block[1], 0u);
  EXPECT_EQ(block[3], 7u);
  EXPECT_NE(block[48], 0u);  // sampler of a sampler with a texture
  // The same texture again: no new upload.
  Draw(4, 3);
  EXPECT_EQ(TextureWrites(1), 1u);
  EXPECT_EQ(cache.entry_count(), 1u);
  // Resolved images share the cache's allocator.
  EXPECT_EQ(cache.slots().Allocate(), 2u);
}

TEST_F(DrawSubmitTest, ADrawWaitsForATextureStillBeingPrepared) {
  // A clock that makes every texture pass the inline budget: it goes to the worker.
  double clock = 0;
  tb::native_gpu::TextureWorker worker;
  tb::native_gpu::TextureCache::Services services;
  services.device = state().texture_device.get();
  services.worker = &worker;
  services.now_ms = [&clock] { return clock += 2.0; };
  state().texture_cache = std::make_unique<tb::native_gpu::TextureCache>(services);
  WriteTexture(kTexture, 0x00500000);
  state().device_state->textures[5] = kTexture;
  Draw(4, 3);
  EXPECT_EQ(counters().draws, 0u);
  EXPECT_EQ(counters().skipped, 1u);
  EXPECT_EQ(counters().skip_texture, 1u);
  EXPECT_EQ(counters().skip_shader + counters().skip_decl + counters().skip_prim + counters().skip_range +
                counters().skip_stream + counters().skip_pipeline,
            0u);
  EXPECT_EQ(recorder_.Count("DrawIndexed"), 0u);
  worker.WaitUntilIdle();
  Draw(4, 3);
  EXPECT_EQ(counters().draws, 1u);
  EXPECT_EQ(DrawBlock(state(), base(), kDevice)[5], 1u);
  state().texture_cache.reset();  // before the worker it was given
}

}  // namespace
