// A 1,000-character run measured (character by character, as the layout
// does) and drawn with each font kind that draws its own geometry: the mesh
// font (one indexed draw per glyph) and the glyph-table font (one quad per
// glyph), on a device of the console stand-in.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_guest.h"
#include "consolelib/d3d/device_record.h"
#include "rex/thread.h"
#include "support/test_fonts.h"
#include "image_constants.h"

// Times two font kinds over the same text, with the guest set up by hand. The Open method creates
// a device, fills a text state and builds one font with a table of its routines, then writes the
// text as 16-bit characters. MeasureAndDraw then reaches the font only through its slots, so one
// loop serves both kinds. Every step shares one register context and one guest memory, so Open
// must succeed before anything else is called.
TB_DECLARE_GUEST(BenchKindSpace, 0x0000E100)
TB_DECLARE_GUEST(BenchKindScale, 0x0000E110)
TB_DECLARE_GUEST(BenchKindReplacement, 0x0000E120)

TB_GUEST_FUNCTION(BenchKindSpace) { ctx.f1.f64 = 5.0; }
TB_GUEST_FUNCTION(BenchKindScale) { ctx.f1.f64 = 1.0; }
// Results follow the PowerPC calling convention: the two float routines answer in f1, this integer
// one in r3.
TB_GUEST_FUNCTION(BenchKindReplacement) { ctx.r3.u64 = '?'; }

namespace {

using namespace tb;

constexpr uint32_t kState = 0x82F00000;
constexpr uint32_t kCallbacks = 0x82F00400;  // a block's words from +8 (no callbacks)
constexpr uint32_t kElement = 0x82F07000;
// The text may grow to 8,192 characters: 0x4000 bytes lie between here and kOut, at two bytes
// each. The 1,000 used take 2,000.
constexpr uint32_t kText = 0x82F08000;
constexpr uint32_t kOut = 0x82F0C000;
constexpr uint32_t kParams = 0x82F80000;
// Direct3D_CreateDevice leaves the device's guest address in this word, and Open reads it back
// from there.
constexpr uint32_t kDeviceWord = 0x82F80100;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;

struct Fonts {
  rex::GuestMemory memory;
  PPCContext ctx{};
  std::vector<rex::GuestFunctionPair> table;
  uint32_t device = 0;
  uint32_t length = 1000;

  // Returns false only when the guest memory can't be opened. The constants go in before the first
  // guest call, and the device exists before the element that is given it.
  bool Open(bool mesh) {
    if (!bench::OpenBenchGuest(memory, table, ctx, kStackTop)) return false;
    uint8_t* b = memory.base();
    d3d::ResetStandIn();
    // Guest memory starts without these constants, so they are written by hand. The width matters:
    // the last two are doubles, the others floats.
    StoreF32(b, kConstA80, 0.0f);
    StoreF32(b, kConstAD8, 1.0f);
    StoreF32(b, kConstB88, 6.0f);
    StoreF32(b, kImageHalf, 0.5f);
    StoreF32(b, kConst19B8, -0.5f);
    StoreF32(b, kImageMinusOne, -1.0f);
    StoreF64(b, kConstAC0, 1.0);
    StoreF64(b, kImageLineThreshold, 1.0e-6);
    Store32(b, kParams, 1280);
    Store32(b, kParams + 4, 720);
    Call(slots::Direct3D_CreateDevice, {0, 1, 0, 0, kParams, kDeviceWord});
    device = Load32(b, kDeviceWord);

    auto& t = View<TextState>(b, kState);
    // Steps of 5 hit the diagonal of a 4x4 matrix (0, 5, 10, 15), which makes it an identity
    // before element 3 is changed.
    for (int i = 0; i < 4; ++i) t.matrix[5 * i] = 1.0f;
    t.matrix[3] = 0.001f;
    t.design_width = 1.0e9f;
    t.design_height = 1.0e9f;
    t.screen_scale_x = t.screen_scale_y = 1.0f;
    t.plane[3] = t.plane[7] = 1.0f;
    t.line_y = 20.0f;
    t.scale_x = t.scale_y = 1.0f;
    t.line_height_factor = 1.0f;
    t.tab_width = 4.0f;
    t.replacement = '?';
    t.proportional = 1;

    // Upper-case letters, digits and '?', so a run of words finds every glyph.
    test::GuestArena arena(b, 0x82E00000);
    std::u16string set = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789?";
    if (mesh) {
      test::MeshFontSpec spec;
      // Each glyph is a quad of four vertices and six indices, so the 37 characters need 148 and
      // 222. These counts must stay in step with the per-glyph offsets pushed below.
      spec.vertex_count = 4 * uint32_t(set.size());
      spec.index_count = 6 * uint32_t(set.size());
      spec.bucket_count = 97;
      for (size_t i = 0; i < set.size(); ++i)
        spec.glyphs.push_back({set[i], 8.0f, -1, uint32_t(32 * i), uint32_t(6 * i), 2});
      const auto font = test::WriteMeshFont(arena, spec);
      test::WriteSlots(b, kMeshFontTable,
                       {{kFontSlotDrawRun, slots::MeshDrawEntry.guest_address()},
                        {kFontSlotMeasure, slots::MeshMeasureEntry.guest_address()},
                        {kFontSlotHeight, slots::MeshFontHeight.guest_address()},
                        {kFontSlotSpaceAdvance, slots::BenchKindSpace.guest_address()},
                        {kFontSlotDepth, slots::MeshFontScaledHeight.guest_address()},
                        {kFontSlotAdvanceScale, slots::BenchKindScale.guest_address()},
                        {kFontSlotReplacement, slots::BenchKindReplacement.guest_address()},
                        {kFontSlotBeginDraw, slots::MeshBeginDraw.guest_address()}});
      Call(slots::CreateMeshFontElement, {kElement, font.resource});
    } else {
      test::GlyphTableFontSpec spec;
      spec.bucket_count = 97;
      for (char16_t c : set) spec.glyphs.push_back({c});
      spec.texture = arena.Take(64);
      const auto font = test::WriteGlyphTableFont(arena, spec);
      test::WriteSlots(b, kGlyphTableFontTable,
                       {{kFontSlotDrawRun, slots::ShaderDrawEntry.guest_address()},
                        {kFontSlotMeasure, slots::ShaderMeasureEntry.guest_address()},
                        {kFontSlotHeight, slots::FontMetric0.guest_address()},
                        {kFontSlotSpaceAdvance, slots::BenchKindSpace.guest_address()},
                        {kFontSlotDepth, slots::FontMetric4.guest_address()},
                        {kFontSlotAdvanceScale, slots::BenchKindScale.guest_address()},
                        {kFontSlotReplacement, slots::BenchKindReplacement.guest_address()}});
      Call(slots::CreateShaderFontElement, {kElement, font.resource});
    }
    View<FontElement>(b, kElement).device = device;
    // Only the mesh font's table has a begin-draw slot. It runs once here, outside the timed loop
    // and after the device is stored in the element.
    if (mesh) Call(slots::MeshBeginDraw, {kElement, kState});

    const std::u16string words[] = {u"START ", u"THE ", u"MATCH ", u"WITH ", u"4 ", u"PLAYERS "};
    std::u16string text;
    // One round of the six words is 31 characters. After 32 rounds (992), "START " and "THE "
    // bring the text to 1,002, and the resize cuts it to 1,000, ending in "TH". Spaces have no
    // glyph in the set.
    for (int w = 0; text.size() < length; ++w) text += words[w % 6];
    text.resize(length);
    for (uint32_t i = 0; i < length; ++i) Store16(b, kText + 2 * i, text[i]);
    return true;
  }
  uint32_t Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
    return CallGuest(ctx, memory.base(), slot, args);
  }
  void MeasureAndDraw(benchmark::State& state) {
    uint8_t* b = memory.base();
    for (auto _ : state) {
      float width = 0;
      for (uint32_t i = 0; i < length; ++i) {
        // The measure routine writes several results around kOut; the loop reads back just the
        // first, as the character's width.
        text::CallSlot(ctx, b, kElement, kFontSlotMeasure,
                       {kElement, Load16(b, kText + 2 * i), kState, kOut + 64, kOut, kOut + 4, kOut + 8});
        width += LoadF32(b, kOut);
      }
      benchmark::DoNotOptimize(width);
      // The pen goes back to zero so that each iteration draws from the same place.
      View<TextState>(b, kState).pen_x = 0.0f;
      // The argument list carries integers only, so the float argument is set in f1 directly,
      // after the measuring calls that share this context.
      ctx.f1.f64 = 0.0;
      text::CallSlot(ctx, b, kElement, kFontSlotDrawRun, {kElement, kText, length, kState, kCallbacks});
      state.PauseTiming();
      d3d::ResetStandIn();  // the stand-in's call log is a test aid: keep it from growing
      state.ResumeTiming();
    }
    // A character counts once per iteration, though it is both measured and drawn.
    state.SetItemsProcessed(state.iterations() * length);
  }
  // The body runs before the members are destroyed, so guest memory still exists during the reset
  // and is no longer current once it is released.
  ~Fonts() {
    d3d::ResetStandIn();
    rex::SetCurrentGuestBase(nullptr);
  }
};

void BM_MeshFontRun(benchmark::State& state) {
  // Built anew on each call of the benchmark function, outside the timed loop.
  Fonts fonts;
  if (!fonts.Open(true)) return state.SkipWithError("no guest memory");
  fonts.MeasureAndDraw(state);
}
BENCHMARK(BM_MeshFontRun);

void BM_GlyphTableFontRun(benchmark::State& state) {
  Fonts fonts;
  if (!fonts.Open(false)) return state.SkipWithError("no guest memory");
  fonts.MeasureAndDraw(state);
}
BENCHMARK(BM_GlyphTableFontRun);

}  // namespace
