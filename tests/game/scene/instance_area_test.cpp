// Instance areas: sized by the loader, laid out for object and group
// descriptors with their octree node bytes and shape state blocks.
#include "consolelib/system_heap.h"
#include "game/scene/scene_bench.h"
#include "render_models/render_models.h"
#include "image_constants.h"

namespace {

using tb::test::SceneBench;
using tb::test::SyntheticModel;
namespace slots = tb::slots;
namespace scene = tb::scene;

// Fixture that writes a descriptor and its tables into guest memory, lets the loader build a block
// from them, and checks the instance area byte by byte. Offsets stored in the tables are relative
// to the area's header or to an item, so most expected addresses are a base plus a number written
// in the fixture.
class InstanceAreaTest : public SceneBench {
 protected:
  static constexpr uint32_t kImage = 0x84000000;
  // The loader stores the address of the block it builds in this word.
  static constexpr uint32_t kBlockWord = 0x82E00000;
  static constexpr uint32_t kDescriptor = 0x84200000, kNodes = 0x84201000, kShape = 0x84202000;
  static constexpr uint32_t kTableA = 0x84203000, kTableB = 0x84203100, kSubEntries = 0x84203200;
  static constexpr uint32_t kHeaderSize = 0x100, kItemSize = 0x100, kItems = 3;

  void SetUp() override {
    // The base set-up comes first because the writes below go into the guest memory it prepares.
    SceneBench::SetUp();
    WriteString(tb::kConst918, tb::test::kMainSectionName);
    WriteString(scene::kImageSecondSectionName, tb::test::kSecondSectionName);
    WriteString(scene::kImageThirdSectionName, tb::test::kThirdSectionName);
    // A record whose name matches this string is plain; any other name makes it sectioned.
    WriteString(scene::kImagePlainAreaName, "plain");
  }

  // For a plain descriptor the header and item arguments are byte sizes. Once a test renames it to
  // something else, the same two words are addresses of section tables.
  void Descriptor(uint32_t at, uint32_t kind, uint32_t header, uint32_t item, uint32_t items) {
    WriteString(at + 11, "plain");
    WriteU32(at + 28, kind);
    WriteU32(at + 32, header);
    WriteU32(at + 36, item);
    WriteU32(at + 40, items);
  }

  // An object with a four-node octree (node 3 hangs under leaf 1 and must
  // stay unvisited) and a shape record of one A and one B entry.
  void ObjectFixture() {
    Descriptor(kDescriptor, 1, kHeaderSize, kItemSize, kItems);
    WriteU32(kDescriptor + 52, kNodes);
    WriteU32(kDescriptor + 68, kShape);
    WriteU32(kDescriptor + 80, 0x20);
    WriteU32(kDescriptor + 84, 0x10);
    // The low part of a node's word is the offset of its state in each item, and 0x40000000 marks
    // a leaf: node 1 is a leaf with state at 0x30.
    const uint32_t words[4] = {0x20, 0x40000030, 0x40, 0x50};
    for (uint32_t n = 0; n < 4; ++n) WriteU32(kNodes + 44 * n, words[n]);
    // Nodes are 44 bytes long and end in eight halfword child slots from +28, so slot 7 lies at
    // +28 + 14.
    WriteU16(kNodes + 28, 1);
    WriteU16(kNodes + 28 + 14, 2);  // the last child slot counts too
    WriteU16(kNodes + 44 + 28, 3);
    WriteString(kShape + 11, "plain");
    WriteU32(kShape + 52, kTableA);
    WriteU16(kShape + 56, 1);
    WriteU32(kShape + 60, kTableB);
    WriteU16(kShape + 64, 1);
    WriteU32(kShape + 68, 3);
    WriteU32(kShape + 84, 0x60);
    WriteU16(kTableA + 8, 1);
    // The A block goes to 0x80 in each item. Its 12-byte head and three 16-byte entries end at
    // 0xBC, just short of the B block at 0xC0.
    WriteU32(kTableA + 40, 0x80);
    WriteU32(kTableB + 0, 0xABCD0001u);
    WriteU32(kTableB + 4, kSubEntries);
    WriteU16(kTableB + 8, 2);
    WriteU16(kTableB + 10, 0);
    // The B entry has two offsets: 0xA0 places its block in the area's header and 0xC0 its block
    // in each item.
    WriteU32(kTableB + 12, 0xA0);
    WriteU32(kTableB + 16, 0xC0);
    // Sub-entries are 52 bytes apart, and the word at +48 is the offset of one byte in the header.
    WriteU32(kSubEntries + 48, 0xF0);
    WriteU32(kSubEntries + 52 + 48, 0xF1);
  }

  // Builds a model that refers to kDescriptor, loads it and returns the block's address. The
  // descriptor has to be complete before the call, because the loader takes the area's size and
  // layout from it.
  uint32_t Load() {
    SyntheticModel m(kImage, false);
    tb::test::PutU32(m.bytes, scene::kResourceInstanceArea, kDescriptor);
    Put(kImage, m.bytes);
    EXPECT_EQ(Call(slots::LoadSceneResource, {kImage, kBlockWord, kCallbacks}).u32(), 1u);
    return ReadU32(kBlockWord);
  }
  // 0xCD differs from everything the set-up writes here, so a byte still holding it was not
  // touched.
  void Poison(uint32_t at, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) WriteU8(at + i, 0xCD);
  }
  void ExpectIdentity(uint32_t at) {
    // Every fifth element, 0, 5, 10 and 15, is on the diagonal.
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadF32(at + 4 * i), i % 5 == 0 ? 1.0f : 0.0f) << i;
  }
};

// The size is a front part of 32 bytes for kind 0 or 16 for kind 1, then the header, then the
// items: 24 + 3 * 40 gives 176 and 160 in all. Kind 2 and a missing descriptor need no area.
TEST_F(InstanceAreaTest, SizesByKind) {
  struct Case {
    uint32_t kind, expected;
  } cases[] = {{0, 32 + 24 + 120}, {1, 16 + 24 + 120}, {2, 0}};
  for (const auto& c : cases) {
    Descriptor(kDescriptor, c.kind, 24, 40, 3);
    WriteU32(kImage + scene::kResourceInstanceArea, kDescriptor);
    EXPECT_EQ(Call(slots::InstanceAreaSize, {kImage}).u32(), c.expected) << c.kind;
  }
  WriteU32(kImage + scene::kResourceInstanceArea, 0);
  EXPECT_EQ(Call(slots::InstanceAreaSize, {kImage}).u32(), 0u);
  // Items whose total passes 32 bits answer a size the loader refuses.
  Descriptor(kDescriptor, 1, 24, 0x10000, 0x10001);
  // 0x10000 * 0x10001 is 0x100010000, which cut to 32 bits would leave a harmless looking 0x10000.
  WriteU32(kImage + scene::kResourceInstanceArea, kDescriptor);
  EXPECT_EQ(Call(slots::InstanceAreaSize, {kImage}).u32(), 0xFFFFFFFFu);
}

TEST_F(InstanceAreaTest, KindTwoIsLeftAlone) {
  Descriptor(kDescriptor, 2, 24, 40, 3);
  const uint32_t block = Load();
  const uint32_t area = tb::View<scene::ModelBlock>(base(), block).instance_area;
  // The poison goes in after the load, so that the check covers only the explicit call.
  Poison(area, 64);
  Call(slots::InitInstanceArea, {kImage, block});
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(ReadU8(area + i), 0xCD) << i;
}

TEST_F(InstanceAreaTest, ObjectAreaLaysOutItemsOctreeAndShapeBlocks) {
  ObjectFixture();
  const uint32_t block = Load();
  const uint32_t area = tb::View<scene::ModelBlock>(base(), block).instance_area;
  // The area directly follows the block's main part.
  EXPECT_EQ(area, block + SyntheticModel::kMainSize);
  // The object area has a 16-byte front whose second word points here, to the header that all
  // stored offsets count from.
  const uint32_t a = area + 16;
  // The load ran the area's set-up; run it again over poisoned bytes to see
  // what it writes and clears.
  Poison(area, 16 + kHeaderSize + kItems * kItemSize + 16);
  Call(slots::InitInstanceArea, {kImage, block});
  EXPECT_EQ(ReadU32(area), 0u);
  EXPECT_EQ(ReadU32(area + 4), a);
  EXPECT_EQ(ReadU32(a), kItems);
  EXPECT_EQ(ReadU32(a + 4), 0u);
  EXPECT_EQ(ReadU32(a + 8), a + kHeaderSize);
  // Object header state.
  ExpectIdentity(a + 0x20 + 16);
  EXPECT_EQ(ReadU32(a + 0x20 + 80), 0u);
  EXPECT_EQ(ReadU32(a + 0x20 + 84), a + 0x20 + 96);
  // B entry header block and the sub-entries' bytes.
  const uint32_t hb = a + 0xA0;
  EXPECT_EQ(ReadU32(hb), 0xABCD0001u);
  EXPECT_EQ(ReadU32(hb + 4), hb + 44);
  EXPECT_EQ(ReadU16(hb + 8), 0u);
  for (uint32_t i = 12; i < 40; i += 4) EXPECT_EQ(ReadU32(hb + i), 0u) << i;
  // The header block keeps the item offset, 0xC0, so that the matching block can be found in any
  // item.
  EXPECT_EQ(ReadU32(hb + 40), 0xC0u);
  EXPECT_EQ(ReadU8(a + 0xF0), 0u);
  EXPECT_EQ(ReadU8(a + 0xF1), 0u);
  // Each sub-entry clears one byte, so the next one must survive.
  EXPECT_EQ(ReadU8(a + 0xF2), 0xCD);
  for (uint32_t i = 0; i < kItems; ++i) {
    SCOPED_TRACE(i);
    const uint32_t item = a + kHeaderSize + i * kItemSize;
    // 0x10 is the descriptor's word at +84: a pointer in each item to the bytes right after it.
    EXPECT_EQ(ReadU32(item + 0x10), item + 0x14);
    // Visited nodes point at their state and clear 1 + 3 bytes of it.
    for (uint32_t off : {0x20u, 0x30u, 0x40u}) {
      EXPECT_EQ(ReadU32(item + off), item + off + 4) << off;
      for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ReadU8(item + off + 4 + k), 0u) << off;
      // The state ends after four bytes; the fifth must keep its poison.
      EXPECT_EQ(ReadU8(item + off + 8), 0xCD) << off;
    }
    EXPECT_EQ(ReadU32(item + 0x50), 0xCDCDCDCDu);  // under a leaf
    // The 28 bytes at 0x60 are placed by the shape record's word at +84.
    for (uint32_t k = 0; k < 28; k += 4) EXPECT_EQ(ReadU32(item + 0x60 + k), 0u);
    const uint32_t ab = item + 0x80, bb = item + 0xC0;
    EXPECT_EQ(ReadU32(ab + 4), ab + 12);
    EXPECT_EQ(ReadU16(ab + 8), 3u);
    for (uint32_t k = 0; k < 3 * 16; k += 4) EXPECT_EQ(ReadU32(ab + 12 + k), 0u);
    EXPECT_EQ(ReadU32(bb + 4), bb + 12);
    EXPECT_EQ(ReadU16(bb + 8), 0u);
    for (uint32_t k = 0; k < 2 * 16; k += 4) EXPECT_EQ(ReadU32(bb + 12 + k), 0u);
    // Two sub-entries take 2 * 16 bytes, so byte 32 of the array is the first one left alone.
    EXPECT_EQ(ReadU8(bb + 12 + 32), 0xCD);
  }
  EXPECT_EQ(ReadU32(tb::scene::kOctreeStateBytes), 3u);
}

TEST_F(InstanceAreaTest, SectionedRecordClearsThroughItsOwnPointers) {
  ObjectFixture();
  WriteString(kShape + 11, "other");  // the shape record alone is sectioned
  const uint32_t block = Load();
  const uint32_t a = tb::View<scene::ModelBlock>(base(), block).instance_area + 16;
  const uint32_t item = a + kHeaderSize, elsewhere = 0x84300000;
  Poison(item, kItemSize);
  Poison(elsewhere, 64);
  // This must follow Poison, which would overwrite it, and come before the calls, which clear
  // through this pointer. A plain record would have it reset to the bytes behind the block.
  WriteU32(item + 0xC0 + 4, elsewhere);
  WriteU32(a + 0xA0 + 4, 0x1234u);
  Call(slots::InitItemStateBlocks, {kShape, a});
  // The header block's pointer is not rebuilt either; 0x1234 is a value no layout would produce.
  EXPECT_EQ(ReadU32(a + 0xA0 + 4), 0x1234u);
  Call(slots::ResetItemStateBlocksForRecord, {kShape, 0xFFFF, a});
  EXPECT_EQ(ReadU32(item + 0xC0 + 4), elsewhere);
  // The cleared length still comes from the two sub-entries, 2 * 16 = 32 bytes, wherever the
  // pointer leads.
  for (uint32_t k = 0; k < 32; ++k) EXPECT_EQ(ReadU8(elsewhere + k), 0u) << k;
  EXPECT_EQ(ReadU8(elsewhere + 32), 0xCD);
  EXPECT_EQ(ReadU32(item + 0x80 + 4), item + 0x80 + 12);  // A blocks always point at their array
}

// A group area has a 32-byte front, a header with the group state and per-link and per-member
// parts, then the items. Links and members are reached through tables of addresses, one entry in
// each here.
TEST_F(InstanceAreaTest, GroupAreaLaysOutHeaderLinksAndMembers) {
  constexpr uint32_t kLinks = 0x84204000, kLink = 0x84204100, kMembers = 0x84204200, kMember = 0x84204300;
  Descriptor(kDescriptor, 0, 0x100, 0x40, 2);
  WriteU32(kDescriptor + 52, kLinks);
  WriteU16(kDescriptor + 56, 1);
  WriteU16(kDescriptor + 60, 2);
  WriteU32(kDescriptor + 64, kMembers);
  WriteU16(kDescriptor + 68, 1);
  WriteU32(kDescriptor + 80, 0x11112222u);
  WriteU32(kDescriptor + 84, 0x33334444u);
  WriteU32(kDescriptor + 88, 8);
  WriteU32(kDescriptor + 96, 4);
  // The group state starts at 0x10 in the header, and the next word puts the item state at 0, the
  // very start of each item.
  WriteU32(kDescriptor + 100, 0x10);
  WriteU32(kDescriptor + 104, 0);
  WriteU32(kLinks, kLink);
  WriteU32(kLink + 52, kMember);
  // A link has two places: 0xE0 in the header and 0x38 in each item.
  WriteU32(kLink + 64, 0xE0);
  WriteU32(kLink + 68, 0x38);
  WriteU32(kMembers, kMember);
  // The member's word at +80 places eight bytes in the header, checked below at a + 0xF0.
  WriteU32(kMember + 80, 0xF0);
  const uint32_t block = Load();
  const uint32_t area = tb::View<scene::ModelBlock>(base(), block).instance_area;
  const uint32_t a = area + 32;
  Poison(area, 32 + 0x100 + 2 * 0x40);
  Call(slots::InitInstanceArea, {kImage, block});
  // Five zero words come first; the pointer to the header is the sixth, at +20.
  for (uint32_t i = 0; i < 20; i += 4) EXPECT_EQ(ReadU32(area + i), 0u) << i;
  EXPECT_EQ(ReadU32(area + 20), a);
  EXPECT_EQ(ReadU32(a), 2u);
  EXPECT_EQ(ReadU32(a + 4), 0u);
  EXPECT_EQ(ReadU32(a + 8), a + 0x100);
  const uint32_t g = a + 0x10;
  ExpectIdentity(g + 16);
  ExpectIdentity(g + 80);
  EXPECT_EQ(ReadU32(g + 144), 0x33334444u);
  EXPECT_EQ(ReadU32(g + 148), 0u);
  EXPECT_EQ(ReadU16(g + 152), 0u);
  // Five arrays are laid end to end behind the 176-byte state, starting at 176, 200, 248, 272 and
  // 280.
  EXPECT_EQ(ReadU32(g + 156), g + 176);
  EXPECT_EQ(ReadU32(g + 160), g + 176 + 24);
  EXPECT_EQ(ReadU32(g + 164), g + 176 + 24 + 48);
  EXPECT_EQ(ReadU32(g + 168), g + 176 + 24 + 48 + 24);
  EXPECT_EQ(ReadU32(g + 172), g + 176 + 24 + 48 + 24 + 8);
  // The link's header part is 24 bytes: its first byte is set to 1 and the words from +4 on are
  // zero.
  EXPECT_EQ(ReadU8(a + 0xE0), 1u);
  for (uint32_t i = 4; i < 24; i += 4) EXPECT_EQ(ReadU32(a + 0xE0 + i), 0u) << i;
  EXPECT_EQ(ReadU64(a + 0xF0), 0u);
  for (uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const uint32_t s = a + 0x100 + i * 0x40;
    EXPECT_EQ(ReadU32(s), 0x11112222u);
    for (uint32_t k = 4; k < 44; k += 4) EXPECT_EQ(ReadU32(s + k), 0u) << k;
    // The item state is 48 bytes long, and its last word points just past it.
    EXPECT_EQ(ReadU32(s + 44), s + 48);
    EXPECT_EQ(ReadU32(s + 48), 0u);  // the 4 cleared bytes
    // The link's item state: no member has a shape, one byte cleared.
    EXPECT_EQ(ReadU32(s + 0x38), s + 0x3C);
    EXPECT_EQ(ReadU8(s + 0x3C), 0u);
    EXPECT_EQ(ReadU8(s + 0x3D), 0xCD);
  }
}

TEST_F(InstanceAreaTest, StaticDescriptorIsFilledOnce) {
  EXPECT_EQ(Call(slots::GetStaticDescriptor).u32(), scene::kStaticDescriptor);
  EXPECT_EQ(ReadU32(scene::kStaticDescriptor), scene::kStaticDescriptorData);
  EXPECT_EQ(ReadU32(scene::kStaticDescriptor + 4), 4u);
  // Overwrite the filled 4: a second fill would put it back. Bit 0 of the word at +12 is the mark
  // that the fill has been done.
  WriteU32(scene::kStaticDescriptor + 4, 9);
  EXPECT_EQ(Call(slots::GetStaticDescriptor).u32(), scene::kStaticDescriptor);
  EXPECT_EQ(ReadU32(scene::kStaticDescriptor + 4), 9u);
  EXPECT_EQ(ReadU32(scene::kStaticDescriptor + 12) & 1, 1u);
}

// In a sectioned object the header and items start as copies of templates, and fix-ups then turn
// stored offsets into addresses. The octree bytes are still cleared afterwards, but header fields
// that a plain object would get are left as the template has them.
TEST_F(InstanceAreaTest, SectionedObjectPlacesItsTemplates) {
  constexpr uint32_t kHeaderTable = 0x84205000, kItemTable = 0x84205100;
  constexpr uint32_t kHeaderBytes = 0x84206000, kItemBytes = 0x84207000;
  WriteU32(tb::kGameMemoryCallbacks + scene::kCallbackFill, slots::TestSceneFill.guest_address());
  WriteU32(tb::kGameMemoryCallbacks + scene::kCallbackCopy, slots::TestSceneCopy.guest_address());
  // A table of one main section: header 0x102 bytes (rounded to 0x104),
  // items 0x100 whose word +0x20 the fix-up points at +0x24.
  auto table = [&](uint32_t at, uint32_t size, uint32_t bytes, uint32_t marker_at) {
    WriteU32(at, at + 0x20);
    WriteU32(at + 4, 1);
    WriteU32(at + 0x20, at + 0x40);
    WriteU32(at + 0x24, tb::kConst918);
    WriteU32(at + 0x40, size);
    WriteU32(at + 0x44, 16);
    WriteU32(at + 0x48, bytes);
    WriteU32(at + 0x4C, 1);
    WriteU32(at + 0x50, 1);
    // A fix-up is a pair of offsets: the word at the first becomes the address of the second
    // within the placed copy.
    WriteU32(at + 0x40 + scene::kSectionFixups, 0x20);
    WriteU32(at + 0x40 + scene::kSectionFixups + 4, 0x24);
    // Poison first and mark second, or the marker would be lost. The marker holds its own offset
    // near the template's end, so 0x5EC700F8 at +0xF8 shows that the copy got that far and to the
    // right place.
    Poison(bytes, size);
    WriteU32(bytes + marker_at, 0x5EC70000u | marker_at);
  };
  table(kHeaderTable, 0x102, kHeaderBytes, 0xFC);
  table(kItemTable, 0x100, kItemBytes, 0xF8);
  // The name is still plain at this point; the rename below makes these two words table addresses.
  Descriptor(kDescriptor, 1, kHeaderTable, kItemTable, 2);
  WriteString(kDescriptor + 11, "other");
  WriteU32(kDescriptor + 52, kNodes);
  WriteU32(kDescriptor + 80, 0x30);
  WriteU32(kDescriptor + 84, 0x10);
  WriteU32(kNodes, 0x40000020);  // a lone leaf
  WriteU32(kImage + scene::kResourceInstanceArea, kDescriptor);
  EXPECT_EQ(Call(slots::NamedSectionSize, {kItemTable, tb::kConst918}).u32(), 0x100u);
  // The rounded header gives 16 + 0x104 + 0x200 = 0x314. The items start at 0x104 too, not at the
  // raw 0x102.
  EXPECT_EQ(Call(slots::InstanceAreaSize, {kImage}).u32(), 16u + 0x104 + 2 * 0x100);
  const uint32_t block = Load();
  const uint32_t a = tb::View<scene::ModelBlock>(base(), block).instance_area + 16;
  EXPECT_EQ(ReadU32(a), 2u);
  EXPECT_EQ(ReadU32(a + 4), 0u);
  EXPECT_EQ(ReadU32(a + 8), a + 0x104);
  EXPECT_EQ(ReadU32(a + 0xFC), 0x5EC700FCu);
  EXPECT_EQ(ReadU32(a + 0x30 + 84), 0xCDCDCDCDu);  // a sectioned header keeps its template's word
  for (uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const uint32_t item = a + 0x104 + i * 0x100;
    EXPECT_EQ(ReadU32(item + 0xF8), 0x5EC700F8u);
    EXPECT_EQ(ReadU32(item + 0x20), item + 0x24);
    EXPECT_EQ(ReadU8(item + 0x24), 0u);
    // With no shape record only one state byte is cleared, so this one still has the template's
    // poison.
    EXPECT_EQ(ReadU8(item + 0x25), 0xCD);
  }
}

TEST_F(InstanceAreaTest, StaticPairTakesTheImageConstants) {
  constexpr uint32_t kRecord = 0x830C84E0;
  WriteF32(tb::kConstA88, 0.75f);
  // Both words start as all ones, so the expected 0.0 can only come from a write.
  WriteU32(kRecord + 24, 0xFFFFFFFFu);
  WriteU32(kRecord + 28, 0xFFFFFFFFu);
  Call(slots::StaticInitFloatPair, {kRecord});
  EXPECT_EQ(ReadF32(kRecord + 24), 0.75f);
  EXPECT_EQ(ReadF32(kRecord + 28), 0.0f);
}

TEST_F(InstanceAreaTest, AllocationCallbacksUseTheDefaultHeap) {
  // The first argument, 0x1234, is no heap address, and the block still has to come from the
  // default heap.
  const uint32_t block = Call(slots::CallbackAlloc, {0x1234, 100}).u32();
  ASSERT_NE(block, 0u);
  const uint32_t heap = tb::sysheap::DefaultHeap(base());
  tb::sysheap::HeapStats stats;
  ASSERT_TRUE(tb::sysheap::Check(base(), heap, &stats));
  // Exactly one live block shows that the allocation landed in this heap; the free below must
  // bring the count back to 0.
  EXPECT_EQ(stats.live_blocks, 1u);
  Call(slots::CallbackFree, {0x1234, block});
  ASSERT_TRUE(tb::sysheap::Check(base(), heap, &stats));
  EXPECT_EQ(stats.live_blocks, 0u);
}

}  // namespace
