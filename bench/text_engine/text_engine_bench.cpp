// A menu-sized text (1,000 characters, 30 tags, wrapped) laid out and
// measured, and laid out and drawn, through a font element of fixed
// advances; against a plain copy of the same characters.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_guest.h"
#include "tb_pch/math_types.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"

// The element's routines (below every address of the image).
TB_DECLARE_GUEST(BenchFontMeasure, 0x0000E000)
TB_DECLARE_GUEST(BenchFontDrawRun, 0x0000E010)
TB_DECLARE_GUEST(BenchFontMetric, 0x0000E020)
TB_DECLARE_GUEST(BenchFontNothing, 0x0000E030)

TB_GUEST_FUNCTION(BenchFontMeasure) {
  // The character comes in r4 and the text state in r5; r7, r8 and r9 hold the addresses of three
  // float results. Only the first depends on the input: at scale_x 2 a space gives 10 and any
  // other character 20.
  const auto& s = tb::View<tb::TextState>(base, ctx.r5.u32);
  tb::StoreF32(base, ctx.r7.u32, (ctx.r4.u16 == ' ' ? 5.0f : 10.0f) * s.scale_x);
  tb::StoreF32(base, ctx.r8.u32, 12.0f);
  tb::StoreF32(base, ctx.r9.u32, 2.0f);
}
TB_GUEST_FUNCTION(BenchFontDrawRun) {
  // Nothing is drawn. The routine only moves the pen, by 10 units for each one counted in r5, so 6
  // at scale_x 1 move it 60.
  auto& s = tb::View<tb::TextState>(base, ctx.r6.u32);
  s.pen_x = s.pen_x + 10.0f * float(ctx.r5.u32) * s.scale_x;
}
TB_GUEST_FUNCTION(BenchFontMetric) {
  // Four table slots share this routine. It fills both return registers, f1 for a caller that
  // expects a float and r3 for one that expects an integer.
  ctx.f1.f64 = 12.0;
  ctx.r3.u64 = '?';
}
// Registers stay as they were, so a caller that reads r3 finds whatever it held before the call.
TB_GUEST_FUNCTION(BenchFontNothing) {}

namespace {

using namespace tb;

constexpr uint32_t kBlock = 0x82F00000;
constexpr uint32_t kElement = 0x82F02000;
constexpr uint32_t kTable = 0x82F02100;
constexpr uint32_t kText = 0x82F04000;
constexpr uint32_t kCopy = 0x82F08000;
constexpr uint32_t kOut = 0x82F0C000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;

// Writes 16-bit characters in guest byte order and a closing zero, so a string of n characters
// takes 2 * (n + 1) bytes at `at`.
void put_wide(uint8_t* base, uint32_t at, const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) Store16(base, at + 2 * uint32_t(i), s[i]);
  Store16(base, at + 2 * uint32_t(s.size()), 0);
}

struct Menu {
  rex::GuestMemory memory;
  PPCContext ctx{};
  std::vector<rex::GuestFunctionPair> table;
  uint32_t length = 0;

  bool Open() {
    // This must succeed before anything else here, since all later stores go through
    // memory.base().
    if (!bench::OpenBenchGuest(memory, table, ctx, kStackTop)) return false;
    uint8_t* b = memory.base();
    StoreF32(b, kConstA80, 0.0f);
    StoreF32(b, kConstAD8, 1.0f);
    StoreF32(b, kImageByteToUnit, 1.0f / 255.0f);
    StoreF32(b, kImageHalf, 0.5f);
    StoreF32(b, kImageTwo, 2.0f);
    StoreF32(b, kImageMinusOne, 1.0f);
    StoreF32(b, kConst30B4, 4.0f);
    StoreF32(b, kConst3B40, 100.0f);
    StoreF32(b, kConst62C34, 1280.0f);
    StoreF32(b, kConst3BE0, 720.0f);
    StoreF32(b, kConst6484, 1.0e30f);
    StoreF32(b, kConstF40, 0.01f);
    Store16(b, kImageTagOpen, '{');
    Store16(b, kImageTagClose, '}');
    put_wide(b, kImageFormatFloat, u"%f");
    put_wide(b, kImageFormatFourInts, u"%d,%d,%d,%d");
    // The text built below spells its tags with these same two words. They are in place before the
    // built-in commands are registered.
    put_wide(b, 0x82066098, u"scale");
    put_wide(b, 0x82066048, u"colour");
    // The element's first word leads to its routine table, so a call goes from element to table to
    // slot.
    Store32(b, kElement, kTable);
    // All 40 slots get the empty routine first and the ones with an answer are written over it. In
    // the reverse order this loop would wipe them out.
    for (uint32_t slot = 0; slot < 40; ++slot) Store32(b, kTable + 4 * slot, slots::BenchFontNothing.guest_address());
    Store32(b, kTable + 4 * kFontSlotMeasure, slots::BenchFontMeasure.guest_address());
    Store32(b, kTable + 4 * kFontSlotDrawRun, slots::BenchFontDrawRun.guest_address());
    for (uint32_t slot : {kFontSlotHeight, kFontSlotFixedAdvance, kFontSlotReplacement, kFontSlotSpaceAdvance})
      Store32(b, kTable + 4 * slot, slots::BenchFontMetric.guest_address());
    // The reset comes before the font, wrap flag and width, so that it cannot undo them.
    Call(slots::DrawStateBlockReset, {kBlock});
    Call(slots::DrawStateSetFontElement, {kBlock, kElement});
    Call(slots::RegisterBuiltinMarkupCommands, {});
    Call(slots::DrawStateSetWrapFlag, {kBlock, 1});
    // Call passes only 32-bit integers, so a float argument has to be put in f1 by hand just
    // before the call.
    ctx.f1.f64 = 600.0;
    Call(slots::DrawStateSetWrapWidth, {kBlock});

    // 30 tags among 1,000 characters of words.
    std::u16string text;
    const std::u16string words[] = {u"Start ", u"the ", u"match ", u"with ", u"four ", u"players "};
    int tags = 0;
    // Six words take 34 characters, and a tag of 11 or 24 goes in before each sixth, so two rounds
    // make 103. Eighteen rounds give 927, the nineteenth 972, and the twentieth passes the limit
    // at 1,030 characters with 20 tags.
    for (int w = 0; text.size() < 1000; ++w) {
      if (w % 6 == 5 && tags < 30) {
        text += (tags % 2) ? u"{colour='255,200,0,255'}" : u"{scale='1'}";
        ++tags;
      }
      text += words[w % 6];
    }
    // The length includes the tags' own characters, and the rates of all three benchmarks are
    // based on it.
    length = uint32_t(text.size());
    put_wide(b, kText, text);
    return true;
  }
  uint32_t Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
    return CallGuest(ctx, memory.base(), slot, args);
  }
  // The destructor's body runs before the members are destroyed, so the process-wide base is
  // cleared while `memory` still exists.
  ~Menu() { rex::SetCurrentGuestBase(nullptr); }
};

void BM_MeasureMenuText(benchmark::State& state) {
  Menu menu;
  if (!menu.Open()) return state.SkipWithError("no guest memory");
  for (auto _ : state) menu.Call(slots::DrawStateMeasureText, {kBlock, kText, kOut, kOut + 4});
  state.SetItemsProcessed(state.iterations() * menu.length);
}
BENCHMARK(BM_MeasureMenuText);

void BM_DrawMenuText(benchmark::State& state) {
  Menu menu;
  if (!menu.Open()) return state.SkipWithError("no guest memory");
  for (auto _ : state) {
    // The font's draw routine moves pen_x on, so each iteration sets a position again before
    // drawing.
    menu.Call(slots::DrawStateSetPosition, {kBlock});
    // The block is the second argument here, unlike in the calls around it.
    menu.Call(slots::DrawStateBegin, {0, kBlock});
    menu.Call(slots::DrawStateDrawText, {kBlock, kText});
    menu.Call(slots::DrawStateEnd, {kBlock});
  }
  state.SetItemsProcessed(state.iterations() * menu.length);
}
BENCHMARK(BM_DrawMenuText);

void BM_PlainCopyOfTheCharacters(benchmark::State& state) {
  Menu menu;
  if (!menu.Open()) return state.SkipWithError("no guest memory");
  for (auto _ : state) {
    // Two bytes per character, without the closing zero: 2,060 bytes for 1,030 characters.
    text::CopyGuest(menu.memory.base(), kCopy, kText, 2 * menu.length);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * menu.length);
}
BENCHMARK(BM_PlainCopyOfTheCharacters);

}  // namespace
