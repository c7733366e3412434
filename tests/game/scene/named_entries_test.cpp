// Named entry tables: the hash-sorted index, the scan fallback, indexed
// access, the model lookups on top, and the keyed texture list.
#include <algorithm>
#include <tuple>

#include "game/scene/scene_bench.h"

namespace {

using tb::test::SceneBench;
namespace slots = tb::slots;

class NamedEntriesTest : public SceneBench {
 protected:
  static constexpr uint32_t kTable = 0x82E00000;
  static constexpr uint32_t kEntries = 0x82E00100;
  static constexpr uint32_t kIndex = 0x82E00400;
  static constexpr uint32_t kNames = 0x82E01000;
  static constexpr uint32_t kOut = 0x82E02000;
  static constexpr uint32_t kQuery = 0x82E02100;

  // Entries with these first names (second names "s<i>"); with `indexed`
  // the first-name index is built sorted by (hash, order among equals).
  void Build(const std::vector<std::string>& names, bool indexed) {
    WriteU32(kTable, static_cast<uint32_t>(names.size()));
    WriteU32(kTable + 4, kEntries);
    WriteU32(kTable + 8, 0);
    WriteU32(kTable + 12, indexed ? kIndex : 0);
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> index;
    for (uint32_t i = 0; i < names.size(); ++i) {
      const uint32_t name = kNames + 64 * i;
      WriteString(name, names[i]);
      WriteString(name + 32, "s" + std::to_string(i));
      WriteU32(kEntries + 12 * i, name);
      WriteU32(kEntries + 12 * i + 4, name + 32);
      WriteU32(kEntries + 12 * i + 8, 0x1000 + i);
      WriteString(kQuery, names[i]);
      const uint32_t hash = Call(slots::HashStringElf, {kQuery}).u32();
      uint32_t order = 0;
      for (const auto& e : index) order += std::get<0>(e) == hash;
      index.emplace_back(hash, order, kEntries + 12 * i);
    }
    std::sort(index.begin(), index.end());
    for (uint32_t i = 0; i < index.size(); ++i) {
      WriteU32(kIndex + 12 * i, std::get<0>(index[i]));
      WriteU32(kIndex + 12 * i + 4, std::get<1>(index[i]));
      WriteU32(kIndex + 12 * i + 8, std::get<2>(index[i]));
    }
  }
  // The entry number found for (name, occurrence, selector), or -1.
  int Find(const std::string& name, uint32_t n, uint32_t sel = 1) {
    WriteString(kQuery, name);
    WriteU32(kOut, 0xDEAD);
    const auto r = Call(slots::FindNamedEntry, {kTable, kQuery, n, sel, kOut});
    EXPECT_FALSE(r.stopped);
    const uint32_t out = ReadU32(kOut);
    EXPECT_EQ(r.u32(), out != 0 ? 1u : 0u);
    return out == 0 ? -1 : static_cast<int>((out - kEntries) / 12);
  }
};

TEST_F(NamedEntriesTest, IndexFindsOccurrencesAndSkipsHashTwins) {
  // "aq" and "ba" share a hash; "ba" is there twice.
  Build({"ba", "aq", "head", "ba", "tail"}, true);
  EXPECT_EQ(Find("ba", 0), 0);
  EXPECT_EQ(Find("ba", 1), 3);
  EXPECT_EQ(Find("ba", 2), -1);
  EXPECT_EQ(Find("aq", 0), 1);
  EXPECT_EQ(Find("tail", 0), 4);
  EXPECT_EQ(Find("hea", 0), -1);
  EXPECT_EQ(Find("ba", 0, 2), -1);  // no such selector
}

TEST_F(NamedEntriesTest, WithoutAnIndexTheScanComparesStrings) {
  Build({"ba", "aq", "ba"}, false);
  EXPECT_EQ(Find("ba", 1), 2);
  EXPECT_EQ(Find("s1", 0, 0), 1);  // the second names have no index either
  EXPECT_EQ(Find("zz", 0), -1);
}

TEST_F(NamedEntriesTest, IndexedAccessIsBounded) {
  Build({"a", "b"}, false);
  for (const auto& [index, found] : std::vector<std::pair<int32_t, bool>>{{0, true}, {1, true}, {2, false}, {-1, false}}) {
    WriteU32(kOut, 0xDEAD);
    EXPECT_EQ(Call(slots::NamedEntryAt, {kTable, uint32_t(index), kOut}).u32(), found ? 1u : 0u) << index;
    EXPECT_EQ(ReadU32(kOut), found ? kEntries + 12 * uint32_t(index) : 0u) << index;
  }
}

TEST_F(NamedEntriesTest, ModelEntryLookupAndItsWord) {
  Build({"gun", "hand"}, true);
  const uint32_t record = 0x82E03000;
  WriteU32(record + 32, kTable);
  WriteString(kQuery, "hand");
  WriteU32(kOut, 0);
  EXPECT_EQ(Call(slots::FindModelEntry, {record, kQuery, 0, kOut}).u32(), 1u);
  const uint32_t entry = ReadU32(kOut);
  EXPECT_EQ(entry, kEntries + 12);
  Call(slots::GetEntryWord, {entry, kOut + 4});
  EXPECT_EQ(ReadU32(kOut + 4), 0x1001u);
  // A negative occurrence or a missing table leaves the result word alone.
  WriteU32(kOut, 0xBEEF);
  EXPECT_EQ(Call(slots::FindModelEntry, {record, kQuery, 0xFFFFFFFF, kOut}).u32(), 0u);
  WriteU32(record + 32, 0);
  EXPECT_EQ(Call(slots::FindModelEntry, {record, kQuery, 0, kOut}).u32(), 0u);
  EXPECT_EQ(ReadU32(kOut), 0xBEEFu);
}

TEST_F(NamedEntriesTest, KeyedTextureListAnswersTheFirstMatch) {
  // The list head, then two records linked through +4.
  const uint32_t head = tb::scene::kKeyedTextureList, a = 0x82E04000, b = 0x82E05000;
  WriteU32(head, 0), WriteU32(head + 4, a);
  WriteU32(a + 4, b), WriteU32(a + 8, 7), WriteU32(a + 300, 0x70);
  WriteU32(b + 4, 0), WriteU32(b + 8, 9), WriteU32(b + 300, 0x90);
  WriteU32(kOut, 0xDEAD);
  EXPECT_EQ(Call(slots::FindKeyedTexture, {9, kOut}).u32(), 1u);
  EXPECT_EQ(ReadU32(kOut), 0x90u);
  WriteU32(kOut, 0xDEAD);
  EXPECT_EQ(Call(slots::FindKeyedTexture, {8, kOut}).u32(), 0u);
  EXPECT_EQ(ReadU32(kOut), 0xDEADu);
}

}  // namespace
