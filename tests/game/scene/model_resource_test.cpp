// Loading model resource images: blocks, sections, fix-ups, relocations,
// device objects and the block's run-time fields; restore, release and
// unload; and images that cannot be loaded.
#include "game/scene/scene_bench.h"
#include "image_constants.h"

namespace {

using rex::PPCContext;
using tb::test::SceneBench;
using tb::test::SyntheticModel;
namespace slots = tb::slots;
namespace scene = tb::scene;

// Shared ground for the load tests. An image is written into guest memory at kImage,
// LoadSceneResource is called on it, and the word at kBlockWord then tells how far the load came:
// still 0xFEED means no block address was stored, even where the return value is not looked at.
class ModelResourceTest : public SceneBench {
 protected:
  static constexpr uint32_t kImage = 0x84000000;
  static constexpr uint32_t kBlockWord = 0x82E00000;

  // The loader finds sections by comparing names with strings in guest memory, so the three names
  // have to be there before a load. The doubled InstanceAreaSize reads area_size_ when it is
  // called, not here, so a test can choose the size after SetUp.
  void SetUp() override {
    SceneBench::SetUp();
    WriteString(tb::kConst918, tb::test::kMainSectionName);
    WriteString(scene::kImageSecondSectionName, tb::test::kSecondSectionName);
    WriteString(scene::kImageThirdSectionName, tb::test::kThirdSectionName);
    area_ = &Double(slots::InstanceAreaSize, [this](PPCContext& c, uint8_t*) { c.r3.u64 = area_size_; });
  }
  // Sets the block word back to 0xFEED on each call, so that a block from an earlier load in the
  // same test cannot pass for a new one. The image must have been built for kImage, since its
  // tables hold absolute addresses.
  tb::test::CallResult Load(const SyntheticModel& m) {
    Put(kImage, m.bytes);
    WriteU32(kBlockWord, 0xFEEDu);
    return Call(slots::LoadSceneResource, {kImage, kBlockWord, kCallbacks});
  }
  uint32_t Block() const { return ReadU32(kBlockWord); }

  // Bytes asked for behind the main section; 0 leaves the block with the main section alone.
  uint32_t area_size_ = 0;
  tb::test::CallRecorder* area_ = nullptr;
};

// The parameter picks the image's layout: true spreads vertex and index data over a second and
// third section joined by relocations, false keeps everything in the main section.
class ModelLayoutTest : public ModelResourceTest, public ::testing::WithParamInterface<bool> {};

// Takes one model through its whole life in order. The later steps work on the block and the
// device list that the load left behind, so they cannot be run or moved ahead of it.
TEST_P(ModelLayoutTest, LoadsRestoresReleasesAndUnloads) {
  const bool relocated = GetParam();
  SyntheticModel m(kImage, relocated);
  area_size_ = 0x24;
  const auto r = Load(m);
  ASSERT_FALSE(r.stopped);
  EXPECT_EQ(r.u32(), 1u);
  const uint32_t block = Block();
  ASSERT_NE(block, 0xFEEDu);
  EXPECT_EQ(block % 128, 0u);  // the main section's alignment reached the allocator
  const auto& b = tb::View<scene::ModelBlock>(base(), block);
  // The block: the main section rounded up to 16, then the instance area,
  // cleared first (the allocator hands out 0xCD bytes).
  EXPECT_EQ(ReadU32(block + SyntheticModel::kMainSize + 0x20), 0u);
  // The loader writes each loaded section's address into word 20 of its descriptor in the image.
  EXPECT_EQ(ReadU32(m.image.DescriptorAddress(0) + 20), block);
  // Fix-ups made the tables point into the block.
  EXPECT_EQ(b.texture_table, block + SyntheticModel::kTextureTable);
  EXPECT_EQ(b.bone_matrices, block + SyntheticModel::kBones);
  EXPECT_EQ(ReadU32(b.texture_table + 4), 0x83500100u);
  EXPECT_EQ(ReadU32(b.material_table), 0x83600000u);
  // The first entries of the two object tables. Where they point depends on the layout, so the
  // branches below also settle the data addresses that the buffer headers are checked against.
  const uint32_t stream = ReadU32(b.stream_objects), index = ReadU32(b.index_objects);
  uint32_t vertex_data, index_data;
  // In this layout the second section starts with the vertex data and the third with the index
  // data, each with its buffer object 0x40 bytes in. The main section can reach those objects only
  // through relocations.
  if (relocated) {
    ASSERT_NE(b.second_block, 0u);
    ASSERT_NE(b.third_block, 0u);
    EXPECT_EQ(ReadU32(m.image.DescriptorAddress(1) + 20), b.second_block);
    EXPECT_EQ(stream, b.second_block + 0x40);
    EXPECT_EQ(index, b.third_block + 0x40);
    EXPECT_EQ(ReadU32(b.second_block + 0x40 + 44), 12u);  // a plain-value fix-up on zeros
    // Fresh memory is filled with 0xCD, so a zero here shows that the section was cleared and not
    // merely allocated.
    EXPECT_EQ(ReadU32(b.second_block), 0u);
    vertex_data = b.second_block;
    index_data = b.third_block;
  } else {
    EXPECT_EQ(b.second_block, 0u);
    EXPECT_EQ(b.third_block, 0u);
    EXPECT_EQ(stream, block + SyntheticModel::kPlainStreamObject);
    vertex_data = block + SyntheticModel::kPlainVertexData;
    index_data = block + SyntheticModel::kPlainIndexData;
  }
  // Both header pointers lead into the main block in either layout. In the relocated one they
  // cross from the second and third sections back to the first.
  EXPECT_EQ(ReadU32(stream + 32), block + SyntheticModel::kVertexHeader);
  EXPECT_EQ(ReadU32(index + 32), block + SyntheticModel::kIndexHeader);
  // Part sets: all enabled but the part that starts hidden (bit 5).
  EXPECT_EQ(ReadU8(b.enabled_set), 0xFB);
  // Bits count from the top of the byte: bit 5 is 0x80 >> 5 = 0x04, and 0xFF without 0x04 is 0xFB.
  EXPECT_EQ(ReadU8(b.visible_set), 0xFB);
  EXPECT_EQ(ReadU8(b.group_set), 0xFF);
  EXPECT_EQ(ReadU8(b.zero_set), 0x00);
  EXPECT_EQ(ReadU8(b.spare_set), 0xFF);
  EXPECT_EQ(ReadU8(b.spare_set + 1), 0x00);  // one byte long
  EXPECT_EQ(b.queries, 0u);
  EXPECT_EQ(b.instance_area, 0u);
  // Device objects, in order: the declaration into its slot, the vertex
  // shader registered, the buffer headers over the data in the blocks.
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"CreateVertexDeclaration", "XGRegisterVertexShader",
                                                   "FillVertexBufferHeader", "FillIndexBufferHeader"}));
  EXPECT_EQ(Calls("CreateVertexDeclaration")[0].r[0], block + SyntheticModel::kElements);
  // The handle that CreateVertexDeclaration returned is kept in the block; the release step
  // further down must hand back this same value.
  EXPECT_EQ(ReadU32(block + SyntheticModel::kDeclarationWord), 0x83300000u);
  EXPECT_EQ(Calls("XGRegisterVertexShader")[0].r[0], 0x83400000u);
  EXPECT_EQ(Calls("XGRegisterVertexShader")[0].r[1], 0xDA7Au);
  const auto vb = Calls("FillVertexBufferHeader")[0];
  // The second argument is the usage, 4 on a first load. The fourth is the data address, in the
  // second section's block when relocated and inside the main block otherwise.
  EXPECT_EQ(std::vector<uint64_t>(vb.r, vb.r + 5),
            (std::vector<uint64_t>{SyntheticModel::kVertexBytes, 4, 0, vertex_data, block + SyntheticModel::kVertexHeader}));
  const auto ib = Calls("FillIndexBufferHeader")[0];
  EXPECT_EQ(std::vector<uint64_t>(ib.r, ib.r + 6),
            (std::vector<uint64_t>{SyntheticModel::kIndexBytes, 0, SyntheticModel::kIndexFormat, 0, index_data,
                                   block + SyntheticModel::kIndexHeader}));

  // After a device reset: the record named as a model is restored; the
  // buffer's usage is 0 now. Another record is left alone.
  const uint32_t header = 0x82E10000;
  WriteString(scene::kImageModelTypeName, "ModelRecord");
  WriteString(header + scene::kHeaderTypeName, "ModelRecord");
  // The record leads to the device list inside the loaded block, so restoring works on the objects
  // the load made.
  WriteU32(header + scene::kHeaderDeviceObjects, block + SyntheticModel::kDeviceList);
  WriteU32(header + scene::kHeaderDrawList, 0);
  // Forgets the load's calls, so the next list of names holds the restore's alone.
  ClearCalls();
  EXPECT_EQ(Call(slots::ModelDeviceRestoreHandler, {0, header}).u32(), 0u);
  // Restoring makes one call more than loading: the pixel shader header is set first, then the
  // load's four calls follow in the same order.
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"XGSetPixelShaderHeader", "CreateVertexDeclaration",
                                                   "XGRegisterVertexShader", "FillVertexBufferHeader",
                                                   "FillIndexBufferHeader"}));
  EXPECT_EQ(Calls("XGSetPixelShaderHeader")[0].r[0], 0x83400100u);
  EXPECT_EQ(Calls("XGSetPixelShaderHeader")[0].r[1], 0xD0D0u);
  EXPECT_EQ(Calls("FillVertexBufferHeader")[0].r[1], 0u);
  // The terminating zero takes part in the comparison. The names agree for 11 characters, then X
  // stands against the zero, so a name that merely begins with the type name is another record and
  // the handler answers 1.
  WriteString(header + scene::kHeaderTypeName, "ModelRecordX");  // differs within 14 bytes
  ClearCalls();
  EXPECT_EQ(Call(slots::ModelDeviceRestoreHandler, {0, header}).u32(), 1u);
  EXPECT_TRUE(CallNames().empty());

  Call(slots::ModelDeviceReleaseHandler, {header});
  // Only the vertex declaration is released; the shaders and buffer headers get no Release call.
  ASSERT_EQ(Calls("Release").size(), 1u);
  EXPECT_EQ(Calls("Release")[0].r[0], 0x83300000u);

  // Read before the unload, which frees the block these two addresses are stored in.
  const uint32_t second = b.second_block, third = b.third_block;
  // Blocks are freed in reverse order of their sections, so the one recording the other two
  // addresses goes last.
  Call(slots::UnloadModelData, {kImage, block, kCallbacks});
  if (relocated)
    EXPECT_EQ(freed, (std::vector<uint32_t>{third, second, block}));
  else
    EXPECT_EQ(freed, (std::vector<uint32_t>{block}));
}

INSTANTIATE_TEST_SUITE_P(PlainAndRelocated, ModelLayoutTest, ::testing::Bool());

TEST_F(ModelResourceTest, SectionsMatchWholeNamesOnly) {
  SyntheticModel m(kImage, true);
  Put(kImage, m.bytes);
  // The image is placed but not loaded: a lookup needs just the section table, whose address
  // stands in the image header.
  const uint32_t table = ReadU32(kImage + scene::kResourceSectionTable), result = 0x82E00010;
  for (const auto& [name, index] : std::vector<std::pair<std::string, int32_t>>{
           {"verts", 1}, {"vert", -1}, {"vertsx", -1}, {"indices", 2}, {"", -1}}) {
    WriteString(0x82E00100, name);
    // A nonzero start value shows that a failed lookup writes 0 to the result instead of leaving
    // it as it was.
    WriteU32(result, 0xDEAD);
    EXPECT_EQ(Call(slots::FindSectionByName, {table, 0x82E00100, result}).s32(), index) << name;
    EXPECT_EQ(ReadU32(result), index < 0 ? 0u : m.image.DescriptorAddress(uint32_t(index))) << name;
  }
}

// The table claims 5000 entries but 4097 are filled in, enough to test both sides of the cap:
// index 4095 is the last one searched and 4096 the first one left out.
TEST_F(ModelResourceTest, ASectionCountPastTheCapSearchesTheFirst4096Entries) {
  const uint32_t table = 0x82E30000, entries = 0x82E30100, name = 0x82E00100, result = 0x82E00010;
  WriteU32(table, entries), WriteU32(table + 4, 5000);
  WriteString(name, "far");
  for (const auto& [named, found] : {std::pair{4095, 4095}, {4096, -1}}) {
    for (uint32_t i = 0; i < 4097; ++i) {
      WriteU32(entries + 8 * i, 0x82E00200);
      // An entry is a descriptor address followed by a name address. Entries with name address 0
      // must be passed over without ending the search, or index 4095 would not be reached.
      WriteU32(entries + 8 * i + 4, static_cast<int>(i) == named ? name : 0);
    }
    EXPECT_EQ(Call(slots::FindSectionByName, {table, name, result}).s32(), found) << named;
  }
}

// The descriptor is written by hand: size at 0, stored bytes at 8, the pointer flag at 12, the
// fix-up count at 16, then one fix-up as an offset at 24 and a value at 28.
TEST_F(ModelResourceTest, StoredSectionsTakeOnlyPointerFixUps) {
  // A section with stored bytes and plain fix-ups is copied as it is; a
  // fix-up count of 0 or below applies nothing.
  const uint32_t d = 0x82E20000, dest = 0x82E21000, stored = 0x82E22000;
  WriteU32(d, 16), WriteU32(d + 8, stored), WriteU32(d + 12, 0), WriteU32(d + 16, 1);
  WriteU32(d + 24, 4), WriteU32(d + 28, 0x1234);
  // Each stored word is 0xA0 plus its offset, so an untouched word at offset 4 reads 0xA4 and a
  // fix-up applied there would show.
  for (uint32_t i = 0; i < 16; i += 4) WriteU32(stored + i, 0xA0 + i);
  Call(slots::LoadSection, {d, slots::TestSceneFill.guest_address(), slots::TestSceneCopy.guest_address(), dest});
  EXPECT_EQ(ReadU32(dest + 4), 0xA4u);
  // The pointer flag is on now, so the count alone holds the fix-up back: 0xFFFFFFFF must be read
  // as -1, not as some four billion entries.
  WriteU32(d + 12, 1), WriteU32(d + 16, 0xFFFFFFFF);
  Call(slots::LoadSection, {d, slots::TestSceneFill.guest_address(), slots::TestSceneCopy.guest_address(), dest});
  EXPECT_EQ(ReadU32(dest + 4), 0xA4u);
  // With a pointer fix-up the value is an offset into the loaded section: 8 written at offset 4
  // becomes dest + 8.
  WriteU32(d + 16, 1), WriteU32(d + 28, 8);
  Call(slots::LoadSection, {d, slots::TestSceneFill.guest_address(), slots::TestSceneCopy.guest_address(), dest});
  EXPECT_EQ(ReadU32(dest + 4), dest + 8);
}

TEST_F(ModelResourceTest, BrokenImagesStopWithALogLine) {
  struct Case {
    const char* what;
    void (*spoil)(SyntheticModel&);
    // Tells whether the fault is found before or after the block address is stored. Faults in
    // fix-ups, relocations and the lists inside the block come to light later, with the word
    // already written.
    bool block_written;
    const char* line;
  };
  // The offsets sit just past a limit. A four-byte fix-up at kMainSize - 2 runs two bytes over the
  // end, and a relocation at kMainSize starts right behind its holder.
  const Case cases[] = {
      {"no main section", [](SyntheticModel& m) { m.image.Section(0).name = "other"; }, false, "no block"},
      {"main section of size 0", [](SyntheticModel& m) { m.image.Section(0).size = 0, m.image.Section(0).bytes.clear(); },
       false, "no block"},
      {"main section smaller than the block's own fields",
       [](SyntheticModel& m) { m.image.Section(0).size = 16, m.image.Section(0).bytes.resize(16), m.image.Section(0).fixups.clear(); },
       false, "cannot hold"},
      {"main section of just the block's own fields: taken, the lists after it are not",
       [](SyntheticModel& m) { m.image.Section(0).size = 64, m.image.Section(0).bytes.assign(64, 0), m.image.Section(0).fixups.clear(); },
       true, "outside the main section of 64 bytes"},
      {"fix-up outside its section",
       [](SyntheticModel& m) { m.image.Section(0).fixups.push_back({SyntheticModel::kMainSize - 2, 0}); }, true,
       "fix-ups of a section"},
      {"pointer fix-up to beyond its section",
       [](SyntheticModel& m) { m.image.Section(0).fixups.push_back({0, SyntheticModel::kMainSize + 4}); }, true,
       "fix-ups of a section"},
      {"section table off a word boundary",
       [](SyntheticModel& m) { m.image.SetHeader(240, m.image.address() + tb::test::ModelImage::kHeaderSize + 2); },
       false, "no block"},
      {"relocation to a section that is not there",
       [](SyntheticModel& m) { m.image.AddRelocation({0, 0x10, 7, 0}); }, true, "relocations point outside"},
      {"relocation beyond its holder",
       [](SyntheticModel& m) { m.image.AddRelocation({0, SyntheticModel::kMainSize, 1, 0}); }, true,
       "relocations point outside"},
  };
  for (const Case& c : cases) {
    SyntheticModel m(kImage, true);
    c.spoil(m);
    // The constructor already made the bytes, so they have to be built again for the spoiled image
    // to be what is loaded.
    m.bytes = m.image.Bytes();
    // A new capture for each case keeps an earlier case's line from satisfying this one.
    tb::test::LogCapture log;
    const auto r = Load(m);
    EXPECT_FALSE(r.stopped) << c.what;
    EXPECT_EQ(Block() != 0xFEEDu, c.block_written) << c.what;
    EXPECT_TRUE(log.Contains(c.line)) << c.what;
  }
}

// A device object list that ends where the main section ends still fits.
TEST_F(ModelResourceTest, ADeviceObjectListEndingWithTheMainSectionFits) {
  SyntheticModel m(kImage, true);
  auto& main = m.image.Section(0);
  // The section ends exactly with the list's last byte, the largest extent that a bounds check
  // must still accept.
  main.size = SyntheticModel::kDeviceList + sizeof(scene::DeviceObjectList);
  main.bytes.assign(main.size, 0);  // an empty list, and nothing behind it
  // Drops fix-ups that no longer fit the shortened section. Left in, they would be refused as
  // fix-ups outside it, and the image would be broken for another reason than the one under test.
  std::erase_if(main.fixups, [&](const auto& f) { return f.first + 4 > main.size || f.second >= main.size; });
  m.bytes = m.image.Bytes();
  tb::test::LogCapture log;
  EXPECT_FALSE(Load(m).stopped);
  EXPECT_FALSE(log.Contains("device object list")) << "the list's last word is the section's";
}

// Word alignment is all an image needs: one at an odd word loads.
TEST_F(ModelResourceTest, AnImageAtAnOddWordLoads) {
  // The address is a multiple of 4 but not of 8. Load puts its bytes at kImage, so this test
  // places the image and makes the call itself.
  SyntheticModel m(kImage + 4, true);
  Put(kImage + 4, m.bytes);
  WriteU32(kBlockWord, 0xFEEDu);
  EXPECT_EQ(Call(slots::LoadSceneResource, {kImage + 4, kBlockWord, kCallbacks}).u32(), 1u);
  ASSERT_NE(Block(), 0xFEEDu);
  EXPECT_EQ(ReadU32(m.image.DescriptorAddress(0) + 20), Block());
}

TEST_F(ModelResourceTest, ImageCutShortOrBlockRefusedLoadsNothing) {
  SyntheticModel m(kImage, true);
  // The section table's address stands at offset 240 of the header, beyond the 200 bytes kept.
  m.bytes.resize(200);  // the section table pointer is gone
  tb::test::LogCapture log;
  EXPECT_EQ(Load(m).u32(), 0u);
  EXPECT_EQ(Block(), 0xFEEDu);
  SyntheticModel whole(kImage, true);
  // The main section needs more than 64 bytes, so its allocation fails and the load must end
  // before any device object is made.
  refuse_allocation_above = 64;
  EXPECT_EQ(Load(whole).u32(), 0u);
  EXPECT_EQ(Block(), 0xFEEDu);
  EXPECT_TRUE(CallNames().empty());  // no device object made
  // A block whose second section is missing from the image.
  refuse_allocation_above = 0xFFFFFFFF;
  const uint32_t block = 0x82E30000;
  // A nonzero word here says that the model has a second block, which makes LoadModelData look for
  // the section to fill it. The name written next is in no section of the image, so the call gives
  // 0.
  WriteU32(block + 28, 0x82E40000);
  WriteString(scene::kImageSecondSectionName, "nothere");
  EXPECT_EQ(Call(slots::LoadModelData, {kImage, block, kCallbacks}).u32(), 0u);
  EXPECT_TRUE(log.Contains("no section \"nothere\""));
}


// A section name in a log line is cut at 64 characters.
TEST_F(ModelResourceTest, AMissingSectionsNameIsLoggedUpTo64Characters) {
  constexpr uint32_t kTable = 0x82E50000, kName = 0x82E50100;
  WriteU32(kTable + 4, 0);  // no sections
  const std::string kept(64, 'n');
  const std::string name = kept + "cut";
  WriteString(kName, name);
  tb::test::LogCapture log;
  EXPECT_EQ(Call(slots::LoadNamedSection, {kTable, kName, 0, 0, 0x82E60000}).u32(), 0u);
  // The closing quote is what proves the cut: with the full 67 characters logged, a c would follow
  // the 64th n.
  EXPECT_TRUE(log.Contains("no section \"" + kept + "\"")) << testing::PrintToString(log.lines());
}

// A relocation table off a word boundary is refused once it holds one
// relocation; an empty one is never read.
TEST_F(ModelResourceTest, RelocationsOffAWordBoundaryAreRefused) {
  constexpr uint32_t kTable = 0x82E50000, kEntries = 0x82E50100, kRelocations = 0x82E50202;
  WriteU32(kTable, kEntries);
  WriteU32(kTable + 4, 1);
  WriteU32(kTable + 8, kRelocations);
  for (uint32_t count : {0u, 1u}) {
    WriteU32(kTable + 12, count);
    tb::test::LogCapture log;
    Call(slots::ApplySectionRelocations, {kTable});
    // One comparison covers both counts: the line must be missing for 0 and present for 1.
    EXPECT_EQ(log.Contains("relocations are more than a model holds"), count == 1) << count;
  }
}

TEST_F(ModelResourceTest, TheBlockIsTheMainSectionRoundedUpToSixteenThenTheInstanceArea) {
  area_size_ = 0x24;
  struct Case {
    // Worked sizes with an area of 0x24: 0x400 is already a multiple of 16 and gives 0x424, while
    // 0x401, 0x40F and 0x410 all become 0x410 and give 0x434.
    uint32_t main, block;
  } cases[] = {{0x400, 0x424}, {0x401, 0x434}, {0x40F, 0x434}, {0x410, 0x434}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    // The plain layout allocates one block only, so the allocator's limit measures that block and
    // nothing else.
    SyntheticModel m(kImage, false);
    m.image.Section(0).size = c.main;
    m.image.Section(0).bytes.resize(c.main);
    m.bytes = m.image.Bytes();
    // The allocator refuses a byte short of the block, then gives it.
    refuse_allocation_above = c.block - 1;
    EXPECT_EQ(Load(m).u32(), 0u);
    EXPECT_EQ(Block(), 0xFEEDu);
    // Refused at one byte less and granted here, the request is pinned to exactly this size.
    refuse_allocation_above = c.block;
    EXPECT_EQ(Load(m).u32(), 1u);
    EXPECT_NE(Block(), 0xFEEDu);
  }
}

}  // namespace
