/*
 * Sets up the guest memory that the text engine reads and plays the part of its font. SetUp writes
 * the constants and texts, fills the element's routine table with doubles, and then resets the
 * draw-state block and attaches the element. The measure and draw doubles share one advance rule,
 * so layout and drawing agree on widths, and both record what they were asked for. The helpers
 * place a text in guest memory, run a layout at kScratch and read its lines back. The memory hooks
 * are installed only when a test asks for them.
 */
#include "tb_pch/math_types.h"
#include "text_engine_bench.h"
#include "image_constants.h"
#include "text_engine/text_engine.h"

#include <algorithm>
#include <cstring>

namespace tb::test {
namespace {

// The one width rule for measuring and drawing. "AB C" comes to 10 + 10 + 5 + 10 = 35 at scale 1,
// and a line feed adds nothing.
float advance_of(uint16_t c) { return c == ' ' ? 5.0f : c == '\n' ? 0.0f : 10.0f; }

// Takes 2n + 2 bytes for n characters, the closing zero included.
void write_u16(uint8_t* base, uint32_t at, const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) Store16(base, at + 2 * uint32_t(i), s[i]);
  Store16(base, at + 2 * uint32_t(s.size()), 0);
}

}  // namespace

void TextEngineBench::SetUp() {
  GuestBench::SetUp();
  uint8_t* b = base();
  WriteF32(kConstA80, 0.0f);
  WriteF32(kConstAD8, 1.0f);
  WriteF32(kImageByteToUnit, 1.0f / 255.0f);
  WriteF32(kImageHalf, 0.5f);
  WriteF32(kImageCentreFactor, 0.5f);
  WriteF32(kImageTwo, 2.0f);
  WriteF32(kImageMinusOne, 1.0f);
  WriteF32(kConst30B4, 4.0f);
  WriteF32(kConst3720, 0.8f);
  WriteF32(kConst3734, 2.0f);
  WriteF32(kConst3B40, 100.0f);
  WriteF32(kConst62C34, 1280.0f);
  WriteF32(kConst3BE0, 720.0f);
  WriteF32(kConst6484, 1.0e30f);
  WriteF32(kConstF40, 0.01f);
  WriteU16(kImageTagOpen, '{');
  WriteU16(kImageTagClose, '}');
  write_u16(b, kImageFormatFloat, u"%f");
  write_u16(b, kImageFormatInt, u"%d");
  write_u16(b, kImageFormatFourInts, u"%d,%d,%d,%d");
  write_u16(b, kImageFormatShadow, u"%f,%f,%d,%d,%d,%d");
  write_u16(b, kImageFormatTwoInts, u"%d,%d");
  const char16_t* keywords[4] = {u"left", u"right", u"centre", u"justify"};
  for (int k = 0; k < 4; ++k) write_u16(b, kImageAlignKeywords[k], keywords[k]);
  const char16_t* names[4] = {u"cr", u"lf", u"copy", u"reg"};
  for (int k = 0; k < 4; ++k) write_u16(b, kImageCharacterNames[k], names[k]);
  write_u16(b, kImageInsertTextA, u"*");
  write_u16(b, kImageInsertTextB, u"#");

  // The element: its table, and doubles for the routines.
  WriteU32(kElement, kElementTable);
  const std::pair<uint32_t, rex::GuestFunctionSlot*> routines[] = {
      {kFontSlotDestroy, &slots::TestFontDestroy},
      {kFontSlotDrawRun, &slots::TestFontDrawRun},
      {kFontSlotMeasure, &slots::TestFontMeasure},
      {kFontSlotFixedAdvance, &slots::TestFontFixedAdvance},
      {kFontSlotHeight, &slots::TestFontHeight},
      {kFontSlotSpaceAdvance, &slots::TestFontSpaceAdvance},
      {kFontSlotReplacement, &slots::TestFontReplacement},
      {kFontSlotBeginDraw, &slots::TestFontBegin},
      {kFontSlotEndDraw, &slots::TestFontEnd}};
  // Table entries are 4 bytes wide and hold guest addresses, so the engine reaches the doubles by
  // the same indirect call as real routines.
  for (const auto& [slot, fn] : routines) WriteU32(kElementTable + 4 * slot, fn->guest_address());
  // Only the advance follows scale_x; height and depth stay fixed. At scale 2 a letter measures 20
  // x 12.
  Double(slots::TestFontMeasure, [this](PPCContext& c, uint8_t* m) {
    const uint16_t ch = c.r4.u16;
    measured_.push_back(ch);
    const auto& s = View<TextState>(m, c.r5.u32);
    StoreF32(m, c.r7.u32, advance_of(ch) * s.scale_x);
    StoreF32(m, c.r8.u32, kHeight);
    StoreF32(m, c.r9.u32, kDepth);
  });
  Double(slots::TestFontDrawRun, [this](PPCContext& c, uint8_t* m) {
    auto& s = View<TextState>(m, c.r6.u32);
    // The run is recorded before the pen moves, so pen_x is where it starts.
    DrawnRun run{ReadText(c.r4.u32, c.r5.u32), s.pen_x, s.line_y, float(c.f1.f64), {}, s.drawing_shadow != 0};
    std::memcpy(run.colour, s.colour_bytes, 4);
    runs_.push_back(run);
    // The gap is recorded but not added here: the pen moves by the plain advances alone.
    float x = s.pen_x;
    for (char16_t ch : run.text) x += advance_of(ch) * s.scale_x;
    s.pen_x = x;
  });
  Double(slots::TestFontHeight, [](PPCContext& c, uint8_t*) { c.f1.f64 = kHeight; });
  Double(slots::TestFontFixedAdvance, [](PPCContext& c, uint8_t*) { c.f1.f64 = 8.0; });
  Double(slots::TestFontSpaceAdvance, [](PPCContext& c, uint8_t*) { c.f1.f64 = kSpace; });
  Double(slots::TestFontReplacement, [](PPCContext& c, uint8_t*) { c.r3.u64 = '?'; });
  begins_ = &Double(slots::TestFontBegin);
  ends_ = &Double(slots::TestFontEnd);
  InstallFunctionTable();

  Call(slots::DrawStateBlockReset, {kBlock});
  // The element is attached after the reset, so that it is set in the fresh block.
  Call(slots::DrawStateSetFontElement, {kBlock, kElement});
}

uint32_t TextEngineBench::Text(const std::u16string& s, uint32_t at) {
  write_u16(base(), at, s);
  return at;
}

// Reads exactly count characters and doesn't stop at a zero, since a run is given by address and
// length.
std::u16string TextEngineBench::ReadText(uint32_t at, uint32_t count) const {
  std::u16string s;
  for (uint32_t i = 0; i < count; ++i) s.push_back(char16_t(ReadU16(at + 2 * i)));
  return s;
}

uint32_t TextEngineBench::Layout(const std::u16string& s) {
  Call(slots::TextLayoutInit, {kScratch, kBlock});
  // The text's address goes into the layout's second word after the init call, so that init can't
  // overwrite it.
  WriteU32(kScratch + 4, Text(s));
  return Call(slots::LayoutTextLines, {kScratch}).u32();
}

std::vector<TextLine> TextEngineBench::Lines() const {
  std::vector<TextLine> out;
  const uint32_t n = View<TextLayout>(base(), kScratch).records.line_count;
  // Each line is copied out, so the result stays valid when a later layout reuses kScratch.
  for (uint32_t k = 0; k < n; ++k) out.push_back(View<TextLine>(base(), text::LineAddress(base(), kScratch, k)));
  return out;
}

// Must be called before Layout, which reads these fields while it breaks the lines.
void TextEngineBench::Wrap(float right) {
  State().wrap = 1;
  State().box_left = 0.0f;
  State().box_right = right;
}

void TextEngineBench::RegisterTags() { Call(slots::RegisterBuiltinMarkupCommands); }

void TextEngineBench::InstallHooks() {
  WriteU32(kReallocHookWord, slots::TestTextRealloc.guest_address());
  WriteU32(kReleaseHookWord, slots::TestTextFree.guest_address());
  Double(slots::TestTextRealloc, [this](PPCContext& c, uint8_t* m) {
    const uint32_t old = c.r3.u32, size = c.r4.u32;
    const uint32_t fresh = next_block_;
    // Sizes are rounded up to 16 bytes: a request for 20 takes 32. Blocks are never reused, so an
    // old address stays readable after a move.
    next_block_ += (size + 15) & ~15u;
    // A null old address is a plain allocation. Otherwise only the smaller of the two sizes is
    // copied, so shrinking doesn't write past the new block.
    if (old != 0) text::CopyGuest(m, fresh, old, std::min(size, block_sizes_[old]));
    block_sizes_[fresh] = size;
    c.r3.u64 = fresh;
  });
  frees_ = &Double(slots::TestTextFree);
}

}  // namespace tb::test
