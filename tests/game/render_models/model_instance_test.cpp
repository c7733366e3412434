/*
 * Covers the life of a model instance: its creation from a resource name, finding parts by name,
 * switching a named part, and the test for special models. Resource lookup, pool and message
 * display are doubled, and captured variables decide what they return. The part switch runs on the
 * scene layer's real lookups, so that test builds the tables they read in guest memory. Apart from
 * the creation test, the tests fill in the instance's model and block words by hand.
 */
#include <string>

#include "debug_menu/debug_menu.h"
#include "debug_menu/menu_drawing.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "support/guest_bench.h"

namespace {

using rex::PPCContext;

class ModelInstanceTest : public tb::test::GuestBench {
 protected:
  static constexpr uint32_t kOwner = 0x82E00000;  // instance, then the model's name
  static constexpr uint32_t kName = 0x82E01000;
  static constexpr uint32_t kModel = 0x82E02000;
  static constexpr uint32_t kBlock = 0x82E03000;
  static constexpr uint32_t kPartName = 0x82E04000;

  tb::ModelInstance& instance() { return tb::View<tb::ModelInstance>(base(), kOwner); }

  void WriteWide(uint32_t a, const std::u16string& s) {
    // The loop runs one step past the text to write the terminating zero, without which ReadWide
    // would not stop.
    for (size_t i = 0; i <= s.size(); ++i) WriteU16(a + 2 * static_cast<uint32_t>(i), i < s.size() ? s[i] : 0);
  }
  std::u16string ReadWide(uint32_t a) const {
    std::u16string s;
    for (char16_t c; (c = ReadU16(a)) != 0; a += 2) s.push_back(c);
    return s;
  }
};

TEST_F(ModelInstanceTest, CreateFillsWordsAndAllocatesTheBlockOfAFoundModel) {
  // An owner may hold leftovers. The block must read 0 after a failed lookup, although a stale
  // word stood at +12.
  WriteU32(kOwner + 8, 0xDEAD);
  WriteU32(kOwner + 12, 0xBEEF);
  uint32_t found_model = 0;
  // The lookup returns its two results through pointers, into the instance's words at +4 and +8.
  // found_model is captured by reference, so the second call finds the model.
  auto& find = Double(tb::slots::FindNamedResource, [&](PPCContext& c, uint8_t* b) {
    rex::Store32(b, c.r4.u32, 0x1234);
    rex::Store32(b, c.r5.u32, found_model);
  });
  auto& size = DoubleReturning(tb::slots::ModelInstanceDataSize, 0x240);
  uint32_t block = kBlock;
  auto& alloc = Double(tb::slots::PoolAllocRaw, [&](PPCContext& c, uint8_t*) { c.r3.u64 = block; });
  auto& walk = Double(tb::slots::ModelTreeWalk);

  // Unknown name: table, zero words, no allocation.
  EXPECT_EQ(Call(tb::slots::ModelInstanceCreate, {kOwner, kName}).u32(), kOwner);
  EXPECT_EQ(find.last().r[0], kName);
  EXPECT_EQ(find.last().r[1], kOwner + 4);
  EXPECT_EQ(find.last().r[2], kOwner + 8);
  EXPECT_EQ(instance().vtable, tb::kModelInstanceVtable);
  EXPECT_EQ(instance().model_data, 0u);
  EXPECT_EQ(instance().block, 0u);
  // One sum is enough: it is 0 only if none of the three was called.
  EXPECT_EQ(size.count() + alloc.count() + walk.count(), 0u);

  found_model = kModel;
  Call(tb::slots::ModelInstanceCreate, {kOwner, kName});
  EXPECT_EQ(instance().resource, 0x1234u);
  EXPECT_EQ(instance().model_data, kModel);
  EXPECT_EQ(instance().block, kBlock);
  // The size computed for the model, 0x240, is what the pool is asked for.
  EXPECT_EQ(alloc.last().r[0], 0x240u);
  EXPECT_EQ(alloc.last().r[1], 0u);
  ASSERT_EQ(walk.count(), 1u);
  // The walk gets the model and the new block, so it has to run after the allocation.
  EXPECT_EQ(walk.last().r[0], kModel);
  EXPECT_EQ(walk.last().r[1], kBlock);

  // A failed allocation leaves the block 0 and uninitialised.
  block = 0;
  Call(tb::slots::ModelInstanceCreate, {kOwner, kName});
  EXPECT_EQ(instance().block, 0u);
  EXPECT_EQ(walk.count(), 1u);
}

TEST_F(ModelInstanceTest, AttachFindsPartsAndReportsMissingOnes) {
  uint32_t entry = 0;
  auto& find = Double(tb::slots::FindModelEntry,
                      [&](PPCContext& c, uint8_t* b) { rex::Store32(b, c.r6.u32, entry); });
  // The entry's word +8 through the scene layer's own accessor.
  rex::Store32(base(), 0x82E05000 + 8, 77);
  std::u16string message;
  // The text is copied during the call, since the message buffer belongs to the caller and may be
  // gone afterwards.
  auto& report = Double(tb::slots::DebugMenuAddMessage,
                        [&](PPCContext& c, uint8_t*) { message = ReadWide(c.r3.u32); });

  // No model, no name or an empty name: -1 without a lookup.
  WriteString(kPartName, "");
  // The instance has no model yet, so this call stops on that before the empty name matters.
  EXPECT_EQ(Call(tb::slots::AttachModelByName, {kOwner, kPartName}).s32(), -1);
  instance().model_data = kModel;
  EXPECT_EQ(Call(tb::slots::AttachModelByName, {kOwner, 0}).s32(), -1);
  EXPECT_EQ(Call(tb::slots::AttachModelByName, {kOwner, kPartName}).s32(), -1);
  EXPECT_EQ(find.count(), 0u);

  WriteString(kPartName, "gun_hand");
  entry = 0x82E05000;
  EXPECT_EQ(Call(tb::slots::AttachModelByName, {kOwner, kPartName}).s32(), 77);
  EXPECT_EQ(find.last().r[0], kModel);
  EXPECT_EQ(find.last().r[1], kPartName);
  EXPECT_EQ(find.last().r[2], 0u);
  EXPECT_EQ(report.count(), 0u);

  // Missing: the model name and the part name (cut to 20) in the image's text.
  entry = 0;
  // The model name fills the first specifier and the part name the second, whether written %s or
  // %ls. %% becomes a single percent sign, and %d, which has no argument, stays as it is.
  WriteWide(tb::kImageMissingPartFormat, u"no %s in %ls (100%%) %d");
  WriteString(kOwner + tb::kOwnerModelNameOffset, "chars\\guard");
  WriteString(kPartName, "a_part_name_longer_than_twenty");
  EXPECT_EQ(Call(tb::slots::AttachModelByName, {kOwner, kPartName}).s32(), -1);
  ASSERT_EQ(report.count(), 1u);
  EXPECT_EQ(message, u"no chars\\guard in a_part_name_longer_t (100%) %d");
}

TEST_F(ModelInstanceTest, MissingPartMessageStaysWithinItsBuffer) {
  Double(tb::slots::FindModelEntry);
  std::u16string message;
  Double(tb::slots::DebugMenuAddMessage, [&](PPCContext& c, uint8_t*) { message = ReadWide(c.r3.u32); });
  instance().model_data = kModel;
  WriteWide(tb::kImageMissingPartFormat, u"%s%s%s%s");
  // The name is cut to 256 characters, the part adds one, and the two specifiers left over add
  // nothing: 257.
  WriteString(kOwner + tb::kOwnerModelNameOffset, std::string(300, 'm'));
  WriteString(kPartName, "p");
  Call(tb::slots::AttachModelByName, {kOwner, kPartName});
  EXPECT_EQ(message.size(), 257u);  // 256 of the name, the part, no more arguments
  // The tail would bring the text to 557 characters. It must end one short of the limit so that
  // the terminator still fits.
  WriteWide(tb::kImageMissingPartFormat, u"%s%s%s%s" + std::u16string(300, u'x'));
  Call(tb::slots::AttachModelByName, {kOwner, kPartName});
  EXPECT_EQ(message.size(), tb::kMissingPartMessageMax - 1);
}

TEST_F(ModelInstanceTest, SelectTechniqueSwitchesTheNamedPartOfTheModel) {
  // The scene layer's part lookups and switch: a part table of two parts
  // (bits 3 and 9) and the block's enabled, visible and group sets.
  constexpr uint32_t kParts = 0x82E06000, kRecords = 0x82E06100, kEntryName = 0x82E07000;
  constexpr uint32_t kSets = 0x82E08000;
  // Byte k of this table is the mask for bit k of a byte, counted from the top. Bit 9 is therefore
  // byte 1, mask 0x40.
  for (uint32_t k = 0; k < 8; ++k) WriteU8(0x82F0C8E8 + k, uint8_t(0x80 >> k));
  WriteU32(kParts, 2);
  WriteU32(kParts + 4, kRecords);
  WriteString(0x82E06400, "lid");
  WriteString(0x82E06410, "visor");
  // Part records are 80 bytes apart, with the name's address at +4 and the bit number at +8.
  WriteU32(kRecords + 4, 0x82E06400), WriteU32(kRecords + 8, 3);
  WriteU32(kRecords + 80 + 4, 0x82E06410), WriteU32(kRecords + 80 + 8, 9);
  // The block's words at +8, +12 and +16 point to the enabled, visible and group sets, placed 16
  // bytes apart.
  for (uint32_t set = 0; set < 3; ++set) WriteU32(kBlock + 8 + 4 * set, kSets + 16 * set);
  WriteU8(kSets + 32 + 1, 0xFF);  // the group set allows bits 8..15
  WriteString(kEntryName, "visor");

  // This call and the next two each lack one thing the switch needs. None may change a bit, so a
  // single check follows them.
  Call(tb::slots::SelectShaderTechnique, {kOwner, kEntryName, 1});  // no model
  instance().model_data = kModel;
  instance().block = kBlock;
  Call(tb::slots::SelectShaderTechnique, {kOwner, 0, 1});  // no name
  Call(tb::slots::SelectShaderTechnique, {kOwner, kEntryName, 1});  // no part table
  EXPECT_EQ(ReadU8(kSets + 1), 0u);
  WriteU32(kModel + tb::kModelAlternativePartsOffset, kParts);
  WriteString(0x82E07100, "hat");
  Call(tb::slots::SelectShaderTechnique, {kOwner, 0x82E07100, 1});  // unknown part
  EXPECT_EQ(ReadU8(kSets + 1), 0u);
  Call(tb::slots::SelectShaderTechnique, {kOwner, kEntryName, 0x100});  // the switch is a byte
  EXPECT_EQ(ReadU8(kSets + 1), 0u);
  // The low byte of 0x101 is 1, so the part goes on, while 0x100 above counted as off.
  Call(tb::slots::SelectShaderTechnique, {kOwner, kEntryName, 0x101});
  EXPECT_EQ(ReadU8(kSets + 1), 0x40);       // enabled
  EXPECT_EQ(ReadU8(kSets + 16 + 1), 0x40);  // and visible
}

TEST_F(ModelInstanceTest, SpecialModelDataTable) {
  struct Case {
    uint8_t kind_byte;
    uint32_t kind, model;
    uint32_t expected;
  };
  // With kind A, the byte value 4 accepts just the two special models, while 3 accepts kModel too.
  // The plain kind gives 0 even for a special model, and the last row shows another kind giving 1
  // for kModel.
  const Case cases[] = {
      {4, tb::kSpecialKindA, tb::kSpecialModelA, 1}, {4, tb::kSpecialKindA, tb::kSpecialModelB, 1},
      {4, tb::kSpecialKindA, kModel, 0},            {3, tb::kSpecialKindA, kModel, 1},
      {4, tb::kPlainKind, tb::kSpecialModelA, 0},   {3, tb::kPlainKind, kModel, 0},
      {4, 0x82000000, kModel, 1},
  };
  constexpr uint32_t kKindByte = 0x82E09000;
  for (const Case& c : cases) {
    WriteU8(kKindByte, c.kind_byte);
    instance().model_data = c.model;
    // The kind is read through the instance's model word, so it is written into whichever model
    // the row names.
    WriteU32(c.model + tb::kModelKindOffset, c.kind);
    EXPECT_EQ(Call(tb::slots::IsSpecialModelData, {kKindByte, kOwner}).u32(), c.expected)
        << int(c.kind_byte) << " " << std::hex << c.kind << " " << c.model;
  }
}

}  // namespace
