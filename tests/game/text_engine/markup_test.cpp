// Inline tags: the table, the parser, the sixteen handlers in measure and in
// draw mode, and tags inside laid-out and drawn texts.
#include "atlas_font/atlas_font.h"
#include "support/call_log.h"
#include "text_engine_bench.h"
#include "text_engine/text_engine.h"

namespace tb::test {
namespace {

// Puts the tag names at fixed guest addresses, then calls the engine's functions through their
// slots and checks guest memory, the text state and the character runs that the bench recorded.
// The tests climb from the name table through the parser and single handlers to whole texts that
// are laid out or drawn. Handlers get their argument and three result words in scratch memory, so
// a test that reads results has to run a handler first. Tests that use tags inside a text call
// RegisterTags beforehand, because the names alone register nothing.
class MarkupTest : public TextEngineBench {
 protected:
  // The names of the sixteen built-in tags, in registration order.
  static constexpr const char16_t* kNames[16] = {
      u"scale", u"scalex", u"scaley", u"size", u"align", u"colour", u"shadow", u"spacing",
      u"linespacing", u"offset", u"smallcaps", u"capson", u"capsoff", u"char", u"insa", u"insb"};
  // Parallel to kNames: entry k is where name k is written, so the two arrays must keep the same
  // order and length.
  static constexpr uint32_t kNameAt[16] = {0x82066098, 0x82066088, 0x82066078, 0x8206606C,
                                           0x82066058, 0x82066048, 0x82066038, 0x82066028,
                                           0x82066010, 0x82065FFC, 0x82065FE8, 0x82065FD8,
                                           0x82065FC8, 0x82065FB4, 0x82065FA0, 0x82065F88};
  void SetUp() override {
    TextEngineBench::SetUp();
    // The names have to be in guest memory before RegisterTags runs, and
    // SixteenBuiltinsInTheirOrder also passes these addresses straight to the lookup.
    for (int k = 0; k < 16; ++k) Text(kNames[k], kNameAt[k]);
  }

  // Runs a handler as the layout would: (block, argument, results, flag).
  void RunHandler(const rex::GuestFunctionSlot& handler, const std::u16string& argument,
                  uint32_t drawing) {
    // The argument starts 0x100 bytes below the result words, which leaves room for 127 characters
    // and the terminator. A longer one would be overwritten by the 99.0 fill that follows.
    const uint32_t arg = Text(argument, kScratch + 0x1000);
    // The 99.0 marks results that were not written: a zero read back afterwards proves that the
    // handler stored it.
    for (int k = 0; k < 3; ++k) WriteF32(kScratch + 0x1100 + 4 * k, 99.0f);
    Call(handler, {kBlock, arg, kScratch + 0x1100, kScratch + 0x1104, kScratch + 0x1108, drawing});
  }
  float Result(int k) { return ReadF32(kScratch + 0x1100 + 4 * k); }
};

TEST_F(MarkupTest, RegistrationKeepsOneEntryPerName) {
  // The two spellings differ in the case of every letter, so they fold to one name. The second
  // registration replaces the handler and returns the old one, while the count stays at 1.
  const uint32_t a = Text(u"Bold", kScratch), b = Text(u"bOLD", kScratch + 64);
  EXPECT_EQ(Call(slots::RegisterTextTag, {a, 0x1111}).u32(), 0u);
  EXPECT_EQ(Call(slots::RegisterTextTag, {b, 0x2222}).u32(), 0x1111u);
  EXPECT_EQ(ReadU32(kTextTagCount), 1u);
  EXPECT_EQ(Call(slots::FindMarkupCommand, {Text(u"BOLD", kScratch + 128)}).u32(), 0x2222u);
  // Only A..Z fold: a capital e with acute is not its small letter.
  Call(slots::RegisterTextTag, {Text(u"\u00E9t\u00E9", kScratch), 0x3333});
  EXPECT_EQ(Call(slots::FindMarkupCommand, {Text(u"\u00C9T\u00C9", kScratch + 64)}).u32(), 0u);
  // Only the middle letter differs from the registered name here, and T folds to t, so the lookup
  // succeeds where the one with capital accented letters fails.
  EXPECT_EQ(Call(slots::FindMarkupCommand, {Text(u"\u00E9T\u00E9", kScratch + 64)}).u32(), 0x3333u);
}

TEST_F(MarkupTest, LongNamesKeepThirtyOneCharacters) {
  const std::u16string forty(40, u'n');
  Call(slots::RegisterTextTag, {Text(forty, kScratch), 0x1111});
  EXPECT_EQ(Call(slots::FindMarkupCommand, {Text(forty, kScratch)}).u32(), 0u);
  // The stored name is the first 31 characters. Looking up all 40 fails because the lookup does
  // not shorten the name it is given, so a long name can be found only by its shortened form.
  EXPECT_EQ(Call(slots::FindMarkupCommand, {Text(forty.substr(0, 31), kScratch)}).u32(), 0x1111u);
}

TEST_F(MarkupTest, AFullTableRefusesNewNames) {
  // The second character starts at U+0100, outside A..Z, so no two names fold together. All names
  // are written to the same scratch address, which works only if the table keeps its own copy of
  // the text. Handlers start at 1 because a lookup returns 0 for a missing name.
  for (uint32_t k = 0; k < kTextTagCapacity; ++k)
    Call(slots::RegisterTextTag, {Text(u"t" + std::u16string(1, char16_t(0x100 + k)), kScratch), 1 + k});
  // A new name that is accepted also returns 0, as the first registration of "Bold" shows, so the
  // count and the failed lookup below are what prove the refusal.
  EXPECT_EQ(Call(slots::RegisterTextTag, {Text(u"late", kScratch), 0x9999}).u32(), 0u);
  EXPECT_EQ(ReadU32(kTextTagCount), kTextTagCapacity);
  EXPECT_EQ(Call(slots::FindMarkupCommand, {Text(u"late", kScratch)}).u32(), 0u);
  // Only the count is reset and the entries stay in memory. The lookup must therefore stop at the
  // count and not read old rows.
  WriteU32(kTextTagCount, 0);
  EXPECT_EQ(Call(slots::FindMarkupCommand, {Text(u"t\u0100", kScratch)}).u32(), 0u);
}

TEST_F(MarkupTest, SixteenBuiltinsInTheirOrder) {
  RegisterTags();
  ASSERT_EQ(ReadU32(kTextTagCount), 16u);
  // Rows 11 to 14: small capitals by value, on, off, then the character.
  const rex::GuestFunctionSlot* handlers[16] = {
      &slots::MarkupCmdScale,     &slots::TextTagScaleX,         &slots::TextTagScaleY,
      &slots::TextTagSize,        &slots::TextTagAlign,          &slots::TextTagColour,
      &slots::TextTagShadow,      &slots::MarkupCmdSpacingCount, &slots::TextTagLineSpacing,
      &slots::TextTagIntPair,     &slots::TextTagSmallCaps,      &slots::MarkupCmdSmallCapsOn,
      &slots::TextTagSmallCapsOff, &slots::MarkupCmdCharacter,   &slots::TextTagInsertA,
      &slots::TextTagInsertB};
  for (int k = 0; k < 16; ++k) {
    const auto& e = View<TextTagEntry>(base(), kTextTags + sizeof(TextTagEntry) * k);
    // The failure message prints k + 1, so rows are numbered from 1 as in the comment above the
    // handler list.
    EXPECT_EQ(e.handler, handlers[k]->guest_address()) << k + 1;
    EXPECT_EQ(Call(slots::FindMarkupCommand, {kNameAt[k]}).u32(), handlers[k]->guest_address());
  }
}

TEST_F(MarkupTest, TextRenderingStartRegistersTheTags) {
  // The three shader creators are replaced by doubles, so this start-up runs without building
  // shaders, while tag registration stays real.
  for (auto* slot : std::initializer_list<rex::GuestFunctionSlot*>{&slots::CreateShaderFontShaders, &slots::CreatePassShaderSet, &slots::CreateAtlasShaders})
    Double(*slot);
  // If this entry survived the start, the count would come out as 17.
  Call(slots::RegisterTextTag, {Text(u"stale", kScratch), 0x1111});
  ASSERT_FALSE(Call(slots::InitTextRendering).stopped);
  EXPECT_EQ(ReadU32(kTextTagCount), 16u) << "the table starts empty";
  EXPECT_EQ(Call(slots::FindMarkupCommand, {Text(u"CHAR", kScratch)}).u32(),
            slots::MarkupCmdCharacter.guest_address());
}

TEST_F(MarkupTest, TextRenderingClearsItsTagTableThenMakesItsShaders) {
  WriteU32(0x83093550, 5);
  // Marks the last word of the 17408-byte table, so a clear that stops short of the end is
  // noticed.
  WriteU32(0x83093558 + 17408 - 4, 0xFFFFFFFF);
  CallLog order;
  order.Watch(*this, {&slots::RegisterBuiltinMarkupCommands, &slots::CreateShaderFontShaders,
                      &slots::CreatePassShaderSet, &slots::CreateAtlasShaders});
  Call(slots::InitTextRendering);
  EXPECT_EQ(order.names(), (std::vector<std::string>{"RegisterBuiltinMarkupCommands", "CreateShaderFontShaders",
                                                     "CreatePassShaderSet", "CreateAtlasShaders"}));
  EXPECT_EQ(ReadU32(0x83093550), 0u);
  EXPECT_EQ(ReadU32(0x83093558 + 17408 - 4), 0u);
}

TEST_F(MarkupTest, RunCutsTheArgumentAndPassesTheFlag) {
  // This slot serves only as a handler whose calls can be recorded; its usual job plays no part
  // here.
  auto& handler = Double(slots::TestFontDestroy);
  auto& tag = View<TextTagRecord>(base(), kScratch);
  tag.handler = slots::TestFontDestroy.guest_address();
  tag.argument = Text(std::u16string(200, u'x'), kScratch + 0x100);
  tag.argument_length = 200;
  // The command takes the address of a word that holds the block, not the block itself. The
  // handler receiving kBlock as its first argument shows that the word was read.
  WriteU32(kScratch + 0x800, kBlock);
  Call(slots::RunMarkupCommand, {kScratch + 0x800, kScratch, 1, 2, 3, 0x100});
  ASSERT_EQ(handler.count(), 1u);
  EXPECT_EQ(handler.last().r[0], kBlock);
  // Of the 200 characters 63 arrive, followed by a terminator, so the handler sees at most 64
  // units.
  EXPECT_EQ(ReadText(uint32_t(handler.last().r[1]), 64), std::u16string(63, u'x') + u'\0');
  EXPECT_EQ(handler.last().r[2], 1u);
  EXPECT_EQ(handler.last().r[5], 0u) << "only the flag's low byte counts";
  tag.argument_length = 0;
  Call(slots::RunMarkupCommand, {kScratch + 0x800, kScratch, 1, 2, 3, 1});
  // With length 0 the handler still gets a pointer to an empty string, although the record's
  // argument pointer still leads to the 200 characters.
  EXPECT_EQ(ReadU16(uint32_t(handler.last().r[1])), 0u);
  EXPECT_EQ(handler.last().r[5], 1u);
  tag.handler = 0;
  Call(slots::RunMarkupCommand, {kScratch + 0x800, kScratch, 1, 2, 3, 1});
  // A record with handler 0 is skipped: the count stays at the two earlier calls.
  EXPECT_EQ(handler.count(), 2u);
}

// Positions count UTF-16 units from the start of the text, and the test turns them into guest
// addresses.
struct ParseCase {
  const char* name;
  std::u16string text;
  int stop;  // unit index where parsing stopped, -1 for malformed
  int name_at, name_length, value_at, value_length;  // -1: word 0
};

TEST_F(MarkupTest, ParserCases) {
  // In the quoted case, "{size='1 = 2'}", the name fills units 1 to 4, the value units 7 to 11,
  // and parsing stops at 13, on the closing brace and not after it. In "{ab  x}" it stops at 5, on
  // the x, so a caller can parse a second name from there.
  const ParseCase cases[] = {
      {"empty tag", u"{}", 1, -1, 0, -1, 0},
      {"name", u"{size}", 5, 1, 4, -1, 0},
      {"filler before the name", u"{ }ab}", 5, 3, 2, -1, 0},
      {"spaces then another character", u"{ab  x}", 5, 1, 2, -1, 0},
      {"quoted value", u"{size='1 = 2'}", 13, 1, 4, 7, 5},
      {"spaces around the value", u"{a = 'v'  }", 10, 1, 1, 6, 1},
      {"empty value", u"{a=''  }", 7, 1, 1, -1, 0},
      {"value without quotes", u"{a=1}", -1, 1, 1, -1, 0},
      {"apostrophe in the name", u"{a'b}", -1, 1, 1, -1, 0},
      {"closing brace in the value", u"{a='x}'}", -1, 1, 1, 4, 1},
      {"value running to the end", u"{a='xyz", 7, 1, 1, 4, 3},
      {"no opening brace", u"ab}", 2, 0, 2, -1, 0},
  };
  const uint32_t words = kScratch + 0x800;
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t text = Text(c.text);
    const uint32_t stop =
        Call(slots::ParseMarkupTag, {text, words, words + 4, words + 8, words + 12}).u32();
    // A unit is two bytes, so stop 13 means text + 26. Malformed text returns 0.
    EXPECT_EQ(stop, c.stop < 0 ? 0u : text + 2 * uint32_t(c.stop));
    EXPECT_EQ(ReadU32(words), c.name_at < 0 ? 0u : text + 2 * uint32_t(c.name_at));
    EXPECT_EQ(ReadU32(words + 4), uint32_t(c.name_length));
    // The words are checked for malformed text too. For "{a='x}'}" the name and the one-character
    // value read before the brace remain in them, so only the returned 0 tells that the tag is
    // bad.
    EXPECT_EQ(ReadU32(words + 8), c.value_at < 0 ? 0u : text + 2 * uint32_t(c.value_at));
    EXPECT_EQ(ReadU32(words + 12), uint32_t(c.value_length));
  }
  EXPECT_EQ(Call(slots::ParseMarkupTag, {0, words, words + 4, words + 8, words + 12}).u32(), 0u);
}

TEST_F(MarkupTest, NumberOrPercentageScales) {
  // x and y are the scales expected after the call, starting from 1.0. "%50" gives 0 where "abc"
  // leaves the scale alone, so a percent sign makes the argument count as readable even with no
  // number before it.
  struct Case {
    const rex::GuestFunctionSlot* handler;
    std::u16string argument;
    float x, y;
  } cases[] = {
      {&slots::MarkupCmdScale, u"50%", 0.5f, 0.5f},
      {&slots::MarkupCmdScale, u"%50", 0.0f, 0.0f},
      {&slots::MarkupCmdScale, u"", 1.0f, 1.0f},
      {&slots::MarkupCmdScale, u"2.5", 2.5f, 2.5f},
      {&slots::TextTagScaleX, u"50%", 0.5f, 1.0f},
      {&slots::TextTagScaleX, u"0.5", 0.5f, 1.0f},
      {&slots::TextTagScaleX, u"abc", 1.0f, 1.0f},
      {&slots::TextTagScaleY, u"3", 1.0f, 3.0f},
  };
  for (const auto& c : cases) {
    // Both scales are reset for each case, so 1.0 afterwards means that the handler left that axis
    // alone.
    State().scale_x = 1.0f;
    State().scale_y = 1.0f;
    RunHandler(*c.handler, c.argument, 0);
    EXPECT_FLOAT_EQ(State().scale_x, c.x) << c.handler->name();
    EXPECT_FLOAT_EQ(State().scale_y, c.y) << c.handler->name();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Result(k), 0.0f) << "no insertion, even when rejected";
  }
}

TEST_F(MarkupTest, StyleHandlers) {
  RunHandler(slots::TextTagSize, u"24", 0);
  // The size ends up as a scale: 24 gives 2.0, which is 12 units to a scale of one.
  EXPECT_EQ(State().scale_x, 2.0f);
  RunHandler(slots::TextTagColour, u"1,2,3,4", 0);
  EXPECT_EQ(State().colour_bytes[0], 255) << "colour only while drawing";
  RunHandler(slots::TextTagColour, u"257,2,3", 1);
  EXPECT_EQ(State().colour_bytes[0], 255) << "three values are not four";
  RunHandler(slots::TextTagColour, u"257,2,3,4", 1);
  // Colour values keep their low byte: 257 is 256 + 1 and is stored as 1.
  EXPECT_EQ(State().colour_bytes[0], 1);
  EXPECT_EQ(State().colour_bytes[3], 4);
  for (auto [keyword, mode] : {std::pair{u"right", 2u}, {u"centre", 1u}, {u"justify", 3u}, {u"left", 0u}}) {
    // 9 is none of the four modes, so even "left", whose mode is 0, has to be written to pass.
    State().alignment = 9;
    RunHandler(slots::TextTagAlign, keyword, 0);
    EXPECT_EQ(State().alignment, mode);
  }
  RunHandler(slots::TextTagAlign, u"Right", 0);
  EXPECT_EQ(State().alignment, 0u) << "keywords are case-sensitive";
  RunHandler(slots::MarkupCmdSpacingCount, u"-3", 0);
  EXPECT_EQ(State().char_spacing, -3.0f);
  RunHandler(slots::MarkupCmdSpacingCount, u"x", 0);
  EXPECT_EQ(State().char_spacing, -3.0f);
  RunHandler(slots::TextTagLineSpacing, u"7", 0);
  EXPECT_EQ(State().line_spacing, 7.0f);
  RunHandler(slots::TextTagIntPair, u"3,-4", 0);
  EXPECT_EQ(State().pair[0], 3.0f);
  EXPECT_EQ(State().pair[1], -4.0f);
  // The order is x offset, y offset, then four colour bytes. Unlike the colour tag, this one takes
  // effect with the drawing flag at 0.
  RunHandler(slots::TextTagShadow, u"1.5,2,9,8,7,6", 0);
  EXPECT_EQ(State().shadow_on, 1);
  EXPECT_EQ(State().shadow_dx, 1.5f);
  EXPECT_EQ(State().shadow_colour[0], 9);
  EXPECT_EQ(State().shadow_colour[3], 6);
  RunHandler(slots::TextTagShadow, u"1,2,3", 0);
  EXPECT_EQ(State().shadow_on, 1) << "five values change nothing";
  // An empty argument switches the shadow off, whereas one with too few values leaves it as it
  // was.
  RunHandler(slots::TextTagShadow, u"", 0);
  EXPECT_EQ(State().shadow_on, 0);
}

TEST_F(MarkupTest, SmallCapitalHandlers) {
  RunHandler(slots::TextTagSmallCaps, u"50%", 0);
  EXPECT_EQ(State().small_caps, 1);
  EXPECT_FLOAT_EQ(State().small_caps_scale, 0.5f);
  RunHandler(slots::TextTagSmallCaps, u"abc", 0);
  EXPECT_EQ(State().small_caps, 1) << "an unreadable value changes nothing";
  // Empty and unreadable arguments differ: the first turns small capitals off, the second keeps
  // the current setting.
  RunHandler(slots::TextTagSmallCaps, u"", 0);
  EXPECT_EQ(State().small_caps, 0);
  RunHandler(slots::MarkupCmdSmallCapsOn, u"0.25", 0);
  EXPECT_EQ(State().small_caps, 1);
  EXPECT_EQ(State().small_caps_scale, 1.0f) << "always the image's one";
  RunHandler(slots::TextTagSmallCapsOff, u"1", 1);
  EXPECT_EQ(State().small_caps, 0);
}

TEST_F(MarkupTest, CharacterHandlerMeasuresAndDrawsItsCharacter) {
  // A code is given as a number or as a case-sensitive keyword. "Copy" is neither and gives 0, and
  // 65601 is 65536 + 65, so sixteen bits keep 65.
  struct Case {
    std::u16string argument;
    uint16_t code;
  } cases[] = {{u"13", 13}, {u"cr", 13}, {u"lf", 10}, {u"copy", 169}, {u"reg", 174},
               {u"Copy", 0}, {u"0", 0}, {u"65601", 65}};
  for (const auto& c : cases) {
    measured_.clear();
    RunHandler(slots::MarkupCmdCharacter, c.argument, 0);
    ASSERT_EQ(measured_.size(), 1u);
    EXPECT_EQ(measured_[0], c.code) << std::string(c.argument.begin(), c.argument.end());
    EXPECT_EQ(Result(1), kHeight) << "the element fills the results";
  }
  EXPECT_TRUE(runs_.empty()) << "measuring never draws";
  // While a laid-out text is drawn the character goes straight to the element.
  Block().busy = 1;
  RunHandler(slots::MarkupCmdCharacter, u"reg", 1);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].text, u"\u00AE");
}

TEST_F(MarkupTest, InsertHandlersDrawOnlyWhileDrawing) {
  // With busy set, drawn characters go straight to the element, so the inserted ones show up in
  // runs_ at once.
  Block().busy = 1;
  RunHandler(slots::TextTagInsertA, u"", 0);
  EXPECT_TRUE(runs_.empty());
  RunHandler(slots::TextTagInsertA, u"", 1);
  RunHandler(slots::TextTagInsertB, u"", 1);
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_EQ(runs_[0].text, u"*");
  EXPECT_EQ(runs_[1].text, u"#");
}

TEST_F(MarkupTest, TagsAreRecordedRunAndNeverDrawn) {
  RegisterTags();
  Call(slots::DrawStateSetPosition, {kBlock}, {0, 0});
  ASSERT_EQ(Layout(u"{colour='1,2,3,4'}ab{insa}c{nosuch}d"), 1u);
  const auto& records = View<TextLayout>(base(), layout()).records;
  ASSERT_EQ(records.tag_count, 3u);
  EXPECT_EQ(records.tags[0].start, 0u);
  // The length includes both braces: "{colour='1,2,3,4'}" is 18 units, 7 of them the argument.
  // With "ab" after it, the next tag starts at 20.
  EXPECT_EQ(records.tags[0].length, 18u);
  EXPECT_EQ(records.tags[0].argument_length, 7u);
  EXPECT_EQ(records.tags[1].start, 20u);
  EXPECT_EQ(records.tags[2].handler, 0u) << "an unknown name is still skipped";
  // The four letters a, b, c and d are 10 wide each. The character that insa draws adds nothing to
  // the measured width.
  EXPECT_EQ(Lines()[0].width, 40.0f);
  Call(slots::DrawStateDrawText, {kBlock, Text(u"{colour='1,2,3,4'}ab{insa}c{nosuch}d")});
  // Tags split the text into several runs, so the pieces are joined before they are compared.
  std::u16string drawn;
  for (const auto& r : runs_) drawn += r.text;
  EXPECT_EQ(drawn, u"ab*cd");
  EXPECT_EQ(runs_[0].colour[0], 1) << "the colour tag ran before the first run";
  EXPECT_EQ(State().colour_bytes[0], 1) << "drawing leaves the tags' style in the block";
}

TEST_F(MarkupTest, LayoutRestoresTheStyleTagsChanged) {
  RegisterTags();
  // A full copy of the state, so the byte comparison at the end covers every field and not just
  // the two that the tags set.
  const TextState before = State();
  Call(slots::DrawStateMeasureText, {kBlock, Text(u"{scale='2'}ab{linespacing='5'}"), kScratch, kScratch + 4});
  // Two characters of width 10 at scale 2 give 2 * 10 * 2 = 40.
  EXPECT_EQ(ReadF32(kScratch), 40.0f) << "the scale applied to the characters after it";
  EXPECT_EQ(std::memcmp(&State(), &before, sizeof(TextState)), 0);
  EXPECT_EQ(Block().busy, 0);
}

TEST_F(MarkupTest, TagSequencesAndTagsAtTheEnd) {
  RegisterTags();
  // Two tags inside one pair of braces run one after the other.
  Call(slots::DrawStateDrawText, {kBlock, Text(u"a{insa insb}b")});
  std::u16string drawn;
  for (const auto& r : runs_) drawn += r.text;
  EXPECT_EQ(drawn, u"a*#b");
  // A quoted value running to the end of the text is a tag, not an error.
  ASSERT_EQ(Layout(u"ab{size='24"), 1u);
  const auto& records = View<TextLayout>(base(), layout()).records;
  ASSERT_EQ(records.tag_count, 1u);
  // "{size='24" is 9 units up to the end of the text, with no closing quote or brace to count.
  EXPECT_EQ(records.tags[0].length, 9u);
  EXPECT_EQ(records.tags[0].argument_length, 2u);
  // A malformed tag ends the layout with the lines so far.
  EXPECT_EQ(Layout(u"ab\ncd{a=1}"), 0u);
  // Only "ab" remains. The second line was still open when its tag failed, so it is dropped
  // together with the "cd" already read.
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(MarkupTest, AlignmentTagPlacesTheLineAgain) {
  RegisterTags();
  Call(slots::DrawStateSetPosition, {kBlock}, {100, 0});
  State().box_right = 200.0f;
  Call(slots::DrawStateDrawText, {kBlock, Text(u"ab{align='right'}cd")});
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_EQ(runs_[0].pen_x, 100.0f);
  // The tag moves the pen to where the whole right-aligned line would begin: 200 less the full
  // width of 40 is 160. The "cd" is therefore drawn at 160 and not at 180, while "ab" keeps the
  // position it had before the tag ran.
  EXPECT_EQ(runs_[1].pen_x, 200.0f - 40.0f);
}

TEST_F(MarkupTest, TagsOffDrawTheBracesAsText) {
  RegisterTags();
  // The tags stay registered, so this switch alone decides that the braces are plain characters
  // and that the text stays in one run.
  Block().tags_on = 0;
  Call(slots::DrawStateDrawText, {kBlock, Text(u"{insa}")});
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].text, u"{insa}");
}

}  // namespace
}  // namespace tb::test
