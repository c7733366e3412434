// Text layout: word wrap, newlines, justification, alignment, the records'
// growth, and the line-break rules with their CJK and Hangul cases.
#include "text_engine_bench.h"
#include "text_engine/text_engine.h"

namespace tb::test {
namespace {

// In this bench's font a letter, hyphen or kanji is 10 wide and a space 5, so every expected width
// is a plain sum: "ab cd" is 2 x 10 + 5 + 2 x 10 = 45.
class TextLayoutTest : public TextEngineBench {};

// One text and the lines it must yield. A line opened by a newline starts at the newline's own
// index, not after it: in "ab\n\ncd" the newlines sit at 2 and 3, so the lines start at 0, 2 and
// 3. A space that a line was broken at belongs to neither line's width, and the next line starts
// after it.
struct LineCase {
  const char* name;
  std::u16string text;
  float wrap;  // 0: wrap off
  std::vector<std::pair<uint32_t, float>> lines;  // start, width
};

TEST_F(TextLayoutTest, LinesOfTheCases) {
  const LineCase cases[] = {
      {"empty", u"", 0, {}},
      {"one line", u"abc", 0, {{0, 30}}},
      {"newlines", u"ab\n\ncd", 0, {{0, 20}, {2, 0}, {3, 20}}},
      {"trailing newline", u"ab\n", 0, {{0, 20}, {2, 0}}},
      // "abc def" at 40: the first word and the space fit, "def" does not.
      {"two words", u"abc def", 40, {{0, 30}, {4, 30}}},
      // The last space that fits is the break: the line keeps two spaces.
      {"several spaces", u"ab   cd", 30, {{0, 30}, {5, 20}}},
      {"long word cut where it stops fitting", u"abcdefg", 35, {{0, 30}, {3, 30}, {6, 10}}},
      {"a character wider than the box", u"ab", 5, {{0, 10}, {1, 10}}},
      {"hyphen breaks after it", u"ab-cd", 35, {{0, 30}, {3, 20}}},
      {"wrap meets a newline", u"abc\nd", 30, {{0, 30}, {3, 10}}},
      {"kanji break anywhere", u"\u6F22\u5B57\u6F22", 25, {{0, 20}, {2, 10}}},
      {"no line starts with U+3002", u"\u6F22\u6F22\u3002", 25, {{0, 10}, {1, 20}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one draw state, so the wrap of the case before has to be cleared or it would
    // also cut the texts meant to run unwrapped.
    State().wrap = 0;
    // Bit 0 turns the character rules on. The U+3002 case needs it: two kanji fit in 25, but the
    // break before index 2 is refused, so the line falls back to the break before index 1.
    State().break_flags = 1;
    if (c.wrap > 0) Wrap(c.wrap);
    ASSERT_EQ(Layout(c.text), 1u);
    const auto lines = Lines();
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
      EXPECT_EQ(lines[k].start, c.lines[k].first) << "line " << k;
      EXPECT_EQ(lines[k].width, c.lines[k].second) << "line " << k;
      EXPECT_EQ(lines[k].gap, 0.0f);
    }
  }
}

TEST_F(TextLayoutTest, HeightsAndDepthsOfLines) {
  Layout(u"ab\n");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].height, kHeight);
  EXPECT_EQ(lines[0].depth, kDepth);
  EXPECT_EQ(lines[1].height, 0.0f) << "the line after the newline starts from nothing";
  // A line cut at its last break keeps the height and depth up to it.
  Wrap(40);
  // The overflow shows only at "d" (45 of 40), when the break at index 3 already lies behind, so
  // the first line has to take its measures from the break and the second has to build its own.
  Layout(u"abc def");
  const auto wrapped = Lines();
  ASSERT_EQ(wrapped.size(), 2u);
  for (const auto& line : wrapped) {
    EXPECT_EQ(line.height, kHeight) << "line at " << line.start;
    EXPECT_EQ(line.depth, kDepth) << "line at " << line.start;
  }
}

TEST_F(TextLayoutTest, JustifiedLinesShareTheRoomAtTheirSpaces) {
  // Box 0..60, "ab cd ef gh": line 1 "ab cd" (45) ended by wrap, 1 space.
  Wrap(60);
  Call(slots::DrawStateSetDrawMode, {kBlock, 3});
  State().break_flags = 0;
  ASSERT_EQ(Layout(u"ab cd ef gh"), 1u);
  auto lines = Lines();
  // At 60 the "f" of "ef" no longer fits (70), so the line goes back to the space at index 5. The
  // room left, 60 - 45, goes to its single inner space, which makes the gap 15. The space it broke
  // at gets no share.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].width, 45.0f);
  EXPECT_EQ(lines[0].gap, 15.0f);
  EXPECT_EQ(lines[1].gap, 0.0f) << "the last line is not justified";
  // A line without break characters gets no gap.
  Layout(u"abcdefgh");
  // The cut comes after six characters, at exactly 60, and there is no space to divide the room
  // by.
  EXPECT_EQ(Lines()[0].gap, 0.0f);
  // Drawing hands each line's gap to the element.
  Call(slots::DrawStateDrawText, {kBlock, Text(u"ab cd ef gh")});
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_EQ(runs_[0].gap, 15.0f);
  EXPECT_EQ(runs_[0].text, u"ab cd ") << "a run reaches the next line's start";
  EXPECT_EQ(runs_[1].text, u"ef gh");
}

TEST_F(TextLayoutTest, AlignmentPlacesEachLine) {
  // Mode 1 centres, 2 aligns right and 3 justifies, which leaves a single line at the pen. With
  // relative 0 the 30 wide line is placed between the pen at 100 and the box's right edge at 200,
  // giving 135 and 170. With relative 1 it is placed around the pen itself, giving 85 and 70.
  struct Case {
    uint32_t mode;
    uint8_t relative;
    float pen;
  } cases[] = {{1, 0, (200 + 100 - 30) * 0.5f}, {2, 0, 200 - 30}, {1, 1, 100 - 15}, {2, 1, 100 - 30}, {3, 0, 100}};
  for (const Case& c : cases) {
    // The bench gathers runs across draws, so without this the count below would include the
    // earlier cases.
    runs_.clear();
    Call(slots::DrawStateSetPosition, {kBlock}, {100, 10});
    State().box_right = 200.0f;
    State().relative_to_pen = c.relative;
    Call(slots::DrawStateSetDrawMode, {kBlock, c.mode});
    Call(slots::DrawStateDrawText, {kBlock, Text(u"abc")});
    ASSERT_EQ(runs_.size(), 1u);
    EXPECT_EQ(runs_[0].pen_x, c.pen) << c.mode << "/" << int(c.relative);
  }
}

TEST_F(TextLayoutTest, TabsStepToTheNextStop) {
  // Space 5, tab width 4: stops every 20 from the box left, at least one
  // space ahead.
  Call(slots::DrawStateSetPosition, {kBlock}, {0, 0});
  // The tab reaches from 0 to the stop at 20, and "a" ends at 30.
  Layout(u"\ta");
  EXPECT_EQ(Lines()[0].width, 30.0f);
  // From a pen at 10 the tab covers only the 10 left to the stop at 20, not a full step.
  Layout(u"a\tb");
  EXPECT_EQ(Lines()[0].width, 30.0f);
  Layout(u"abc\t");
  EXPECT_EQ(Lines()[0].width, 40.0f) << "a stop closer than one space is skipped";
}

TEST_F(TextLayoutTest, TabStepThatNeverEndsAdvancesOneSpace) {
  // Neither zero, a negative width nor NaN gives a step that moves forward. The routine then has
  // to return the base step it was passed, even when that is 0 or negative, instead of looking for
  // a stop.
  for (float width : {0.0f, -3.0f, std::nanf("")}) {
    State().tab_width = width;
    State().box_left = 0.0f;
    ctx().f1.f64 = 7.0;
    ctx().f2.f64 = width;  // base step as bad as the width
    EXPECT_EQ(Call(slots::NextTabStop, {kElement, 0, 0, kBlock + kTextStateOffset}, {7.0, 0.0}).f32(), 0.0f);
    const float step = Call(slots::NextTabStop, {kElement, 0, 0, kBlock + kTextStateOffset}, {7.0, -2.0}).f32();
    EXPECT_EQ(step, -2.0f);
  }
  State().tab_width = 0.0f;  // factor not above zero: the base step itself
  // With a step of 10 from the box's left at 0, the stop at 10 is only 5 ahead of the pen, less
  // than one step, so the stop at 20 is taken: 15 ahead.
  EXPECT_EQ(Call(slots::NextTabStop, {kElement, 0, 0, kBlock + kTextStateOffset}, {5.0, 10.0}).f32(), 15.0f);
  // At 1e30 neighbouring floats lie far more than 1 apart, so adding steps of 1 would never move a
  // stop past the pen.
  EXPECT_EQ(Call(slots::NextTabStop, {kElement, 0, 0, kBlock + kTextStateOffset}, {1e30, 1.0}).f32(), 1.0f)
      << "a pen far off the box advances one space";
}

TEST_F(TextLayoutTest, LinesPastFiftyGrowThroughTheHooks) {
  InstallHooks();
  std::u16string text;
  for (int k = 0; k < 120; ++k) text += u"a\n";
  ASSERT_EQ(Layout(text), 1u);
  const auto& records = View<TextLayout>(base(), layout()).records;
  EXPECT_EQ(records.line_count, 121u);
  // This capacity counts the further array alone. The first 50 lines lie in the records
  // themselves, and the other 71 take two growths of 50.
  EXPECT_EQ(records.line_capacity, 100u);
  EXPECT_NE(records.more_lines, 0u);
  EXPECT_EQ(Lines()[50].start, 99u);
  EXPECT_EQ(Lines()[120].start, 239u);
  // Drawing reads them back from the further array; the drawing's own layout
  // gives its further array back when it is done.
  const size_t freed = frees_->count();
  Call(slots::DrawStateDrawText, {kBlock, Text(text)});
  // Counted as a difference, so that frees made before the draw do not matter. The bench's own
  // layout still holds its array here, until the call further down gives it back.
  ASSERT_EQ(frees_->count() - freed, 1u);
  EXPECT_EQ(block_sizes_.count(static_cast<uint32_t>(frees_->last().r[0])), 1u) << "an array the growth handed out";
  EXPECT_EQ(runs_.size(), 120u);
  EXPECT_EQ(runs_[60].line_y, 60 * kHeight + kDepth);
  Call(slots::TextLayoutFreeOverflow, {layout() + 8});
  EXPECT_EQ(records.more_lines, 0u);
  EXPECT_GE(frees_->count(), 1u);
}

TEST_F(TextLayoutTest, WithoutHooksALayoutStopsAtFiftyLines) {
  std::u16string text;
  for (int k = 0; k < 60; ++k) text += u"a\n";
  // The text needs 61 lines. The result is 0, yet the 50 lines that found room stay in the
  // records.
  EXPECT_EQ(Layout(text), 0u);
  EXPECT_EQ(View<TextLayout>(base(), layout()).records.line_count, 50u);
}

TEST_F(TextLayoutTest, FailedGrowthKeepsTheArrayItHad) {
  InstallHooks();
  std::u16string text;
  // 102 lines: 50 in the records, 50 in the first further array, and the 101st asks for the second
  // growth.
  for (int k = 0; k < 101; ++k) text += u"a\n";
  // The first growth works, the second fails.
  int calls = 0;
  Double(slots::TestTextRealloc, [&](PPCContext& c, uint8_t*) {
    c.r3.u64 = ++calls == 1 ? 0x82F40000u : 0u;
  });
  EXPECT_EQ(Layout(text), 0u);
  const auto& records = View<TextLayout>(base(), layout()).records;
  // The pointer and capacity must still describe the first array after the failure. Storing the
  // null result would lose the array and the lines in it.
  EXPECT_EQ(records.more_lines, 0x82F40000u);
  EXPECT_EQ(records.line_capacity, 50u);
  EXPECT_EQ(records.line_count, 100u);
}

TEST_F(TextLayoutTest, ExtentOfNoLinesIsZero) {
  Layout(u"");
  // Both outputs start at 9, so a zero afterwards proves that the call wrote them.
  WriteF32(kScratch + 2000, 9);
  WriteF32(kScratch + 2004, 9);
  Call(slots::TextLayoutExtent, {layout(), kScratch + 2000, kScratch + 2004});
  EXPECT_EQ(ReadF32(kScratch + 2000), 0.0f);
  EXPECT_EQ(ReadF32(kScratch + 2004), 0.0f);
}

TEST_F(TextLayoutTest, StyleAssignCopiesMembersOnly) {
  const uint32_t dst = kScratch + 0x1000, src = kScratch + 0x1400;
  for (uint32_t k = 0; k < 512; ++k) {
    WriteU8(src + k, uint8_t(k));
    WriteU8(dst + k, 0xEE);
  }
  Call(slots::TextStyleAssign, {dst, src});
  for (uint32_t k = 0; k < 512; ++k) {
    // These are the bytes between and after the members. None of them has a source value of 0xEE,
    // so a plain block copy would show up here.
    const bool padding = k == 418 || k == 419 || (k >= 461 && k <= 463) || k >= 499;
    EXPECT_EQ(ReadU8(dst + k), padding ? 0xEE : uint8_t(k)) << k;
  }
}

TEST_F(TextLayoutTest, LineCallbackSeesEachNewLine) {
  // The double stands in for a guest function whose address the block can hold; which function it
  // is does not matter.
  auto& callback = Double(slots::TestFontDestroy);
  Block().line_callback = slots::TestFontDestroy.guest_address();
  Block().line_callback_argument = 0x77;
  State().line_spacing = 1.0f;
  Call(slots::DrawStateDrawText, {kBlock, Text(u"a\nb\nc")});
  // Three lines make two calls, as the first line is not a new one.
  ASSERT_EQ(callback.count(), 2u);
  EXPECT_EQ(callback.last().r[1], 0x77u);
  EXPECT_EQ(callback.calls[0].f[0], kHeight + 1.0f) << "spacing times factor times scale, plus height";
  EXPECT_EQ(runs_.size(), 3u);
}

// Drawing steps over the newline that starts a line, and only over a
// newline: a line that starts with another control character draws it.
TEST_F(TextLayoutTest, DrawingSkipsOnlyTheNewlineAtALineStart) {
  State().break_flags = 1;
  Wrap(35);
  ASSERT_EQ(Layout(u"abcdefg"), 1u);
  ASSERT_EQ(Lines().size(), 3u);
  ASSERT_EQ(Lines()[1].start, 3u);
  for (char16_t first : {u'\u000A', u'\u0009', u'\u0001', u'\u000B'}) {
    runs_.clear();
    // The text is changed after the layout, so the drawing works from the old line starts (0, 3,
    // 6) and reads the new character at index 3. A character takes two bytes.
    WriteU16(kText + 2 * 3, first);
    Call(slots::DrawTextLayout, {layout()});
    const std::u16string second = first == u'\n' ? u"ef" : std::u16string(1, first) + u"ef";
    ASSERT_EQ(runs_.size(), 3u) << int(first);
    EXPECT_EQ(runs_[0].text, u"abc") << int(first);
    EXPECT_EQ(runs_[1].text, second) << int(first);
    EXPECT_EQ(runs_[2].text, u"g") << int(first);
  }
}

TEST_F(TextLayoutTest, FreeingWithoutAHookKeepsTheArrays) {
  auto& records = View<TextLayout>(base(), layout()).records;
  records.more_lines = 0x82F40000;
  records.more_tags = 0x82F50000;
  Call(slots::TextLayoutFreeOverflow, {layout() + 8});
  // With no hook to release them, clearing the pointers would lose the arrays. Once the hooks are
  // in, the same call frees both and clears them.
  EXPECT_EQ(records.more_lines, 0x82F40000u);
  InstallHooks();
  Call(slots::TextLayoutFreeOverflow, {layout() + 8});
  EXPECT_EQ(records.more_lines, 0u);
  EXPECT_EQ(records.more_tags, 0u);
  EXPECT_EQ(frees_->count(), 2u);
}

// A reset clears every record and count, gives both further arrays back,
// and leaves what follows the records alone.
TEST_F(TextLayoutTest, ResetClearsTheRecordsFieldByField) {
  InstallHooks();
  const uint32_t records = layout() + 8;
  // The pattern has no zero byte, so any byte the reset misses shows, and the 8 bytes past the end
  // show a write that goes too far.
  for (uint32_t k = 0; k < sizeof(TextRecords) + 8; ++k) WriteU8(records + k, uint8_t(0xA0 + k % 7));
  auto& r = View<TextRecords>(base(), records);
  // Set after the fill, since the reset passes these two words to the free hook and the pattern
  // would make meaningless addresses.
  r.more_lines = 0x82F40000;
  r.more_tags = 0x82F50000;
  Call(slots::TextLayoutResetRecords, {records});
  for (uint32_t k = 0; k < sizeof(TextRecords); ++k) ASSERT_EQ(ReadU8(records + k), 0u) << k;
  for (uint32_t k = sizeof(TextRecords); k < sizeof(TextRecords) + 8; ++k)
    EXPECT_EQ(ReadU8(records + k), uint8_t(0xA0 + k % 7)) << k;
  ASSERT_EQ(frees_->count(), 2u);
  EXPECT_EQ(frees_->calls[0].r[0], 0x82F40000u);
  EXPECT_EQ(frees_->calls[1].r[0], 0x82F50000u);
}

// --- line-break rules ---

struct BreakCase {
  const char* name;
  std::u16string text;  // the break is asked before the last character
  // Bit 0 applies the sets of characters that may not start or end a line. Bit 2 keeps Hangul
  // syllables together as words, so 5 asks for both.
  uint32_t flags;
  uint32_t allowed;
};

TEST_F(TextLayoutTest, BreakOpportunities) {
  // The word rule binds only two neighbouring syllables: a space after Hangul, or Hangul after a
  // kanji, still allows the break. U+AC00 is the first syllable of its range and checks that the
  // lower bound is included.
  const BreakCase cases[] = {
      {"letters", u"ab", 1, 0},
      {"after a hyphen", u"a-b", 1, 1},
      {"space after a letter", u"a ", 1, 1},
      {"space after an opening bracket", u"( ", 1, 0},
      {"space after an opening bracket, rules off", u"( ", 0, 1},
      {"two kanji", u"\u6F22\u5B57", 1, 1},
      {"kanji then U+3002", u"\u6F22\u3002", 1, 0},
      {"kanji then U+3002, rules off", u"\u6F22\u3002", 0, 1},
      {"kanji after a letter", u"a\u6F22", 1, 1},
      {"letter after a kanji", u"\u6F22a", 1, 1},
      {"after U+300C", u"\u300C\u6F22", 1, 0},
      {"Hangul, syllables", u"\uD55C\uAE00", 1, 1},
      {"Hangul as words", u"\uD55C\uAE00", 5, 0},
      {"the first syllable as words", u"\uAC00\uAC00", 5, 0},
      {"Hangul word then space", u"\uD55C ", 5, 1},
      {"Hangul after a kanji as words", u"\u6F22\uD55C", 5, 1},
  };
  for (const BreakCase& c : cases) {
    const uint32_t text = Text(c.text);
    // Points at the last character, two bytes each, so the character before it and the start of
    // the text are both within reach.
    const uint32_t at = text + 2 * uint32_t(c.text.size() - 1);
    EXPECT_EQ(Call(slots::CanBreakBefore, {at, text, c.flags}).u32(), c.allowed) << c.name;
  }
  EXPECT_EQ(Call(slots::CanBreakBefore, {kText, kText, 1}).u32(), 0u) << "never before the first";
}

TEST_F(TextLayoutTest, ForbiddenCharacterSets) {
  struct Case {
    uint16_t c;
    uint32_t start, end;
  } cases[] = {{0x3002, 1, 0}, {0x300C, 0, 1}, {0x300D, 1, 0}, {0x0029, 1, 0},
               {0x005D, 1, 0}, {0x0028, 0, 1}, {0x0041, 0, 0}, {0xFFE6, 0, 1}};
  for (const Case& c : cases) {
    // The extra bit above the low 16 must be ignored: only the 16-bit character counts.
    EXPECT_EQ(Call(slots::CannotStartLine, {0x10000u | c.c, 1}).u32(), c.start) << std::hex << c.c;
    EXPECT_EQ(Call(slots::CannotEndLine, {c.c, 1}).u32(), c.end) << std::hex << c.c;
    EXPECT_EQ(Call(slots::CannotStartLine, {c.c, 0}).u32(), 0u);
    // Bit 2 alone does not turn the sets on, so even U+300C may end a line here.
    EXPECT_EQ(Call(slots::CannotEndLine, {c.c, 4}).u32(), 0u);
  }
}

}  // namespace
}  // namespace tb::test
