// The font element factory, the base class's routines, the font resource
// type test and the release hook; then a font loaded and a text object drawn
// through the real block routines down to the test element.
#include "atlas_font/atlas_font.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "render_draw/render_draw.h"
#include "render_draw/font_loading.h"
#include "render_front/render_front.h"
#include "render_text/render_text.h"
#include "text_engine_bench.h"
#include "text_engine/text_engine.h"

namespace tb::test {
namespace {

// Tests how a font resource's type name selects the element's size and constructor, and how
// elements are set up and destroyed. The three constructors are doubles that only record their
// arguments, so the factory's choice is checked and not what a constructor builds.
// FontAndChainTest below adds a font loader's surroundings to the same fixture and follows a text
// from the loader to the drawn run.
class FontElementTest : public TextEngineBench {
 protected:
  static constexpr uint32_t kResource = 0x82F30000;
  static constexpr uint32_t kMemory = 0x82F31000;
  void SetUp() override {
    TextEngineBench::SetUp();
    WriteString(kImageShaderFontName, "ShaderFont");
    WriteString(kImageMeshFontName, "MeshFont");
    // The size test compares against this 17-character name, while construction uses the
    // 18-character one on the next line. A resource name can therefore pass the first check and
    // fail the second.
    WriteString(kImageAtlasFontSizeName, "AtlasFont:0123456");
    WriteString(kImageAtlasFontName, "AtlasFont:01234567");
    for (auto* slot : std::initializer_list<rex::GuestFunctionSlot*>{&slots::CreateShaderFontElement, &slots::CreateMeshFontElement,
                       &slots::CreateAtlasFontElement})
      constructed_[slot] = &Double(*slot, [](PPCContext& c, uint8_t*) { /* r3 stays the memory */ });
  }
  // Keyed by slot, so a case can name the constructor it expects and look up that recorder.
  std::map<const rex::GuestFunctionSlot*, CallRecorder*> constructed_;
};

TEST_F(FontElementTest, SizeAndConstructionByTypeName) {
  struct Case {
    const char* name;
    uint32_t size;
    const rex::GuestFunctionSlot* constructor;
    uint32_t second;  // the constructor's second argument, from the resource
  } cases[] = {{"ShaderFont", 120, &slots::CreateShaderFontElement, 0},
               {"MeshFont", 112, &slots::CreateMeshFontElement, 0},
               {"AtlasFont:01234567:fontfile", 32, &slots::CreateAtlasFontElement, 18},
               {"AtlasFont:0123456x", 32, nullptr, 0},  // size test only looks at 17
               {"ShaderFontX", 0, nullptr, 0},
               {"Other", 0, nullptr, 0}};
  for (const Case& c : cases) {
    WriteString(kResource, c.name);
    // Both size routines must agree for each name. "ShaderFontX" gives 0, so the shader name has
    // to match to its end, while an atlas name may go on after its prefix.
    EXPECT_EQ(Call(slots::FontElementSize, {kResource}).u32(), c.size) << c.name;
    EXPECT_EQ(Call(slots::DrawStateFontElementSize, {kResource}).u32(), c.size) << c.name;
    const uint32_t made = Call(slots::CreateFontElement, {kResource, kMemory}).u32();
    if (c.constructor) {
      EXPECT_EQ(made, kMemory) << c.name;
      EXPECT_EQ(constructed_[c.constructor]->last().r[0], kMemory);
      // An atlas constructor receives the address 18 characters into the resource, just behind the
      // matched prefix, where ":fontfile" starts. The other two kinds get the resource itself.
      EXPECT_EQ(constructed_[c.constructor]->last().r[1], kResource + c.second);
    } else {
      // "AtlasFont:0123456x" ends here although it was given a size of 32: the 18th character
      // differs, so nothing is constructed.
      EXPECT_EQ(made, 0u) << c.name;
    }
  }
  size_t before = 0;
  // Counts over all constructors are compared, so a call to the wrong one would show as well.
  for (auto& [slot, rec] : constructed_) before += rec->count();
  WriteString(kResource, "MeshFont");
  EXPECT_EQ(Call(slots::DrawStateCreateFontElement, {kResource, 0}).u32(), 0u);
  size_t after = 0;
  for (auto& [slot, rec] : constructed_) after += rec->count();
  EXPECT_EQ(after, before) << "no memory, no construction";
}

TEST_F(FontElementTest, BaseRoutines) {
  rex::FillBytes(base(), kMemory, 0xEE, 16);
  Call(slots::FontElementInit, {kMemory});
  EXPECT_EQ(ReadU32(kMemory), kFontElementTable);
  // Or-ing the words checks at once that all three were cleared from the 0xEE fill.
  EXPECT_EQ(ReadU32(kMemory + 4) | ReadU32(kMemory + 8) | ReadU32(kMemory + 12), 0u);
  WriteU32(kResource + 24, 0x82F40000);
  Call(slots::FontElementSetData, {kMemory, kResource});
  // The element takes the pointer stored at +24 of the resource, not the address of the resource.
  EXPECT_EQ(ReadU32(kMemory + 4), 0x82F40000u);

  auto& freed = Double(slots::GameFree);
  auto& destruct = Double(slots::MeshFontElementDestruct);
  // A foreign table word shows that deleting puts the base class's table back, even when flags 0
  // leaves the memory allocated.
  WriteU32(kMemory, 0x1234);
  EXPECT_EQ(Call(slots::FontElementDelete, {kMemory, 0}).u32(), kMemory);
  EXPECT_EQ(ReadU32(kMemory), kFontElementTable);
  EXPECT_EQ(freed.count(), 0u);
  Call(slots::FontElementDelete, {kMemory, 1});
  EXPECT_EQ(freed.count(), 1u);
  // Bit 0 of the flags asks for the memory to be freed, so 3 frees just as 1 does. The mesh kind
  // runs its own destructor as well.
  Call(slots::MeshFontElementDelete, {kMemory, 3});
  EXPECT_EQ(destruct.count(), 1u);
  EXPECT_EQ(freed.count(), 2u);
  // Destroy without freeing goes through slot 0 with flags 0.
  auto& destroy = Double(slots::TestFontDestroy);
  Call(slots::FontElementDestroy, {kElement});
  ASSERT_EQ(destroy.count(), 1u);
  EXPECT_EQ(destroy.last().r[0], kElement);
  EXPECT_EQ(destroy.last().r[1], 0u);
}

TEST_F(FontElementTest, FontResourceTypeTest) {
  WriteString(kImageFontTypeSuffix, "SuffixOfFourtn");
  struct Case {
    const char* type;
    const char* found;
    uint32_t result;
  } cases[] = {{"ShaderFont", "xxxxxxOtherText", 1},
               {"MeshFo", "xxxxxxOtherText", 1},
               {"ShaderFont", "xxxxxxSuffixOfFourtn", 0},
               {"Mesh", "xxxxxxOtherText", 0},
               {"Sound", "xxxxxxOtherText", 0}};
  for (const Case& c : cases) {
    WriteString(kResource, c.type);
    WriteString(kResource + 0x100, c.found);
    // Two conditions must hold: the type has to begin like one of the font kinds ("MeshFo" is
    // enough, "Mesh" is too short), and the second text must not carry the suffix.
    EXPECT_EQ(Call(slots::FontResourceTypeTest, {kResource, kResource + 0x100}).u32(), c.result)
        << c.type << " / " << c.found;
  }
}

TEST_F(FontElementTest, ReleaseGoesStraightToTheHook) {
  InstallHooks();
  Call(slots::ReleaseThroughHook, {0x82F50000, 7});
  ASSERT_EQ(frees_->count(), 1u);
  EXPECT_EQ(frees_->last().r[0], 0x82F50000u);
  EXPECT_EQ(frees_->last().r[1], 7u) << "the caller's registers, unchanged";
}

// A font loaded by the font loader and drawn by the text chain: the real
// block routines from the chain's setters down to the element.
class FontAndChainTest : public FontElementTest {
 protected:
  static constexpr uint32_t kRecord = 0x82F60000;
  static constexpr uint32_t kName = 0x82F60100;
  // Supplies what the loader and the text chain read from the image: the name, the box width, the
  // draw and measure tables, an identity text matrix and a device word. The tables need real guest
  // addresses because the chain calls its objects through them.
  void SetUp() override {
    FontElementTest::SetUp();
    WriteString(kName, "font_main");
    WriteString(kResource, "ShaderFont");
    WriteF32(0x82002F34, 512.0f);
    WriteU32(kTextDrawTable, slots::TextObjectDraw.guest_address());
    WriteU32(kTextDrawTable + 4, slots::TextObjectDestroy.guest_address());
    WriteU32(kTextMeasureTable, slots::TextObjectMeasure.guest_address());
    WriteU32(kTextMeasureTable + 4, slots::TextObjectDestroy.guest_address());
    WriteF32(kImageMeasureFactor, 1.0f);
    for (int i = 0; i < 16; ++i) WriteF32(kTextMatrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteU32(kRenderDeviceWord, 0x82F70000);
    // Writes found_ through the result pointer in r5. A test sets found_ to 0 to play a font that
    // does not exist.
    Double(slots::FindNamedResource, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r5.u32, found_);
    });
    // The shader kind's constructor: the test element's table.
    Double(slots::CreateShaderFontElement, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32, kElementTable);
    });
    Double(slots::PoolAllocRaw, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = next_block_;
      next_block_ += (c.r3.u32 + 15) & ~15u;
    });
    Double(slots::GameAlloc, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = next_block_;
      next_block_ += (c.r3.u32 + 15) & ~15u;
    });
    Double(slots::GameFree);
    Double(slots::GetScreenSize, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32, 1280);
      Store32(b, c.r4.u32, 720);
    });
  }
  uint32_t found_ = kResource;
};

TEST_F(FontAndChainTest, LoadedFontDrawsAChainedText) {
  ASSERT_FALSE(Call(slots::LoadFont, {kRecord, kName}, {24}).stopped);
  // The loader fills the record with the block first and the element second.
  const uint32_t block = ReadU32(kRecord), element = ReadU32(kRecord + 4);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(View<DrawStateBlock>(base(), block).state.wrap, 1);
  // The 512 is the value SetUp wrote into the image; the loader also turns wrapping on.
  EXPECT_EQ(View<DrawStateBlock>(base(), block).state.box_right, 512.0f);
  const uint32_t handle = kScratch, handle2 = kScratch + 4;
  const uint32_t text = Text(u"Hi there");
  ASSERT_FALSE(Call(slots::TextCreate, {handle, kRecord, text}).stopped);
  EXPECT_EQ(View<DrawStateBlock>(base(), block).element, element);
  // The setters take the result handle first and the source second. This one yields a second
  // handle from the first, and the colour call uses one handle for both roles.
  Call(slots::TextSetPosition, {handle2, handle}, {40, 30});
  Call(slots::TextSetColour, {handle2, handle2, 0x10203040});
  ASSERT_FALSE(Call(slots::ObjectRelease, {handle2}).stopped);
  Call(slots::ObjectRelease, {handle});
  // Both handles have been released by now, yet there must be one run: two handles to the text do
  // not mean two draws.
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].text, u"Hi there");
  EXPECT_EQ(runs_[0].pen_x, 40.0f);
  // The packed colour is read from the top byte down: 0x10 is the first component and 0x40 the
  // alpha.
  EXPECT_EQ(runs_[0].colour[0], 0x10);
  EXPECT_EQ(runs_[0].colour[3], 0x40);
  EXPECT_EQ(begins_->count(), 1u);
  EXPECT_EQ(ends_->count(), 1u);
  // Measured through the chain: 24 / 12 doubles every advance.
  Call(slots::TextCreateSized, {handle, kRecord, text, kScratch + 16, kScratch + 20}, {24});
  Call(slots::ObjectRelease, {handle});
  // "Hi there" has seven letters and one space. The results are stored as whole numbers, not
  // floats, and only the width carries the factor of 2.
  EXPECT_EQ(ReadU32(kScratch + 16), uint32_t(2 * (7 * kAdvance + kSpace)));
  EXPECT_EQ(ReadU32(kScratch + 20), uint32_t(kHeight));
}

TEST_F(FontAndChainTest, AMissingFontDrawsNothing) {
  found_ = 0;
  LogCapture log;
  Call(slots::LoadFont, {kRecord, kName}, {24});
  EXPECT_TRUE(log.Contains("font_main"));
  EXPECT_EQ(ReadU32(kRecord), 0u);
  // 77 is a mark: the sized call further down has to replace it with 0.
  WriteU32(kScratch + 16, 77);
  Call(slots::TextCreate, {kScratch, kRecord, Text(u"x")});
  EXPECT_EQ(ReadU32(kScratch), 0u) << "no text object";
  // The handle holds 0 from the failed creation, and the setter, the release and the sized
  // creation all have to cope with that.
  Call(slots::TextSetPosition, {kScratch, kScratch}, {1, 2});
  Call(slots::ObjectRelease, {kScratch});
  Call(slots::TextCreateSized, {kScratch, kRecord, Text(u"x"), kScratch + 16, kScratch + 20}, {24});
  Call(slots::ObjectRelease, {kScratch});
  EXPECT_EQ(ReadU32(kScratch + 16), 0u);
  EXPECT_TRUE(runs_.empty());
  EXPECT_TRUE(measured_.empty());
  // A write through a null record, block or handle would land at a low address, so the first
  // 0x2000 bytes are searched for anything but 0.
  for (uint32_t a = 0; a < 0x2000; a += 4) ASSERT_EQ(ReadU32(a), 0u) << "nothing written near 0";
}

TEST_F(FontAndChainTest, OutsideTextIsDrawnWithTagsOff) {
  RegisterTags();
  // The tag's name must be in place, otherwise "{insa}" would stay plain text for want of a known
  // tag and the test would prove nothing.
  Text(u"insa", 0x82065FA0);  // the name of the first insert tag
  Call(slots::DrawStateDrawPlainText, {kBlock, Text(u"{insa}name")});
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].text, u"{insa}name");
  EXPECT_EQ(Block().tags_on, 1) << "the switch is back";
  Call(slots::DrawStateMeasurePlainText, {kBlock, Text(u"{insa}"), kScratch, kScratch + 4});
  // All six characters count, braces included, at an advance of 10.
  EXPECT_EQ(ReadF32(kScratch), 60.0f);
  // A block address of 0 must still write the result: the 60 from the call before has to turn into
  // 0.
  Call(slots::DrawStateMeasurePlainText, {0, Text(u"{insa}"), kScratch, kScratch + 4});
  EXPECT_EQ(ReadF32(kScratch), 0.0f);
}

// A caller passes the text and the two result addresses through the typed
// call: the registers left from earlier calls do not reach the draw.
TEST_F(FontAndChainTest, OutsideTextTakesItsTextAndResultsFromTheCall) {
  RegisterTags();
  Text(u"insa", 0x82065FA0);
  // Stale values are put into the argument registers on purpose. If the typed call failed to load
  // one of them, the draw would use 0xDEAD0000 as its text.
  ctx().r4.u64 = ctx().r5.u64 = ctx().r6.u64 = 0xDEAD0000;
  slots::DrawStateDrawPlainText.Call(ctx(), base(), kBlock, Text(u"{insa}name"));
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].text, u"{insa}name");
  WriteF32(kScratch, -1.0f);
  slots::DrawStateMeasurePlainText.Call(ctx(), base(), kBlock, Text(u"{insa}"), kScratch, kScratch + 4);
  EXPECT_EQ(ReadF32(kScratch), 60.0f);
  EXPECT_EQ(Block().tags_on, 1) << "the switch is back";
}

}  // namespace
}  // namespace tb::test
