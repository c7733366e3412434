// The debug menu's whole start-up tree, page by page and row by row: each
// item's kind, label and fields, the blocks taken in build order, and the
// tuning rows' steps and limits copied from their image floats.
#include <algorithm>
#include <string>
#include <vector>

#include "debug_menu_bench.h"

namespace {

using rex::PPCContext;
namespace s = tb::slots;

// One row of a page as shown from the top: the kind's table, the label and
// the word after the head (a link's target is named by the target's title).
struct Row {
  uint32_t operations, label, word;
};

constexpr uint32_t kLink = 0x82000B28, kModifier = 0x82000AEC, kToggle = 0x82000BBC, kCallback = 0x82000AE0;
constexpr uint32_t kMessageTitle = 0x82F0CB60;

class DebugMenuTreeTest : public tb::test::DebugMenuBench {
 protected:
  void SetUp() override {
    DebugMenuBench::SetUp();
    Double(s::GameAlloc, [this](PPCContext& c, uint8_t*) {
      sizes.push_back(c.r3.u32);
      c.r3.u64 = Bump(c.r3.u32);
    });
    // The pool hands out blocks that are not cleared.
    for (uint32_t a = kPool; a < kPool + 0x10000; a += 4) WriteU32(a, 0xA5A5A5A5);
    // Every float the tuning rows copy has a value of its own.
    for (const auto& [address, value] : floats) WriteF32(address, value);
    WriteBodyRows({"gamma", "alpha"});
    for (uint32_t row = 212; row <= 223; ++row) {
      const uint32_t name = kText + 32 * (row - 212);
      WriteString(name, std::string(1, static_cast<char>('z' - (row - 212))));
      WriteU32(0x825BF1E0 + 16 * row + 4, name);
    }
    WriteWide(0x82000D10, u"up");
    WriteWide(0x82000CF8, u"down");
    WriteWide(0x82000CE0, u"play");
    Call(s::DebugMenuBuild);
  }
  // The rows of a page from its top; links give their target's title.
  std::vector<Row> Rows(uint32_t page) {
    std::vector<Row> rows;
    for (uint32_t i : Items(page)) {
      const uint32_t ops = Item(i).operations;
      // Actions are the head alone; a callback's +16 is its state byte.
      const bool headless = ops == 0x82000B58 || ops == 0x82000B64 || ops == 0x82000B1C || ops == 0x82000AF8 ||
                            ops == 0x82000B70 || ops == kCallback;
      const uint32_t word = headless ? 0 : ReadU32(i + 16);
      rows.push_back({ops, Item(i).label, ops == kLink ? Page(word).title : word});
    }
    return rows;
  }
  uint32_t Target(uint32_t page, size_t row) { return ReadU32(Items(page).at(row) + 16); }

  std::vector<std::pair<uint32_t, float>> floats = {
      {0x82000F40, 0.25f}, {0x82000F44, 7.5f},  {0x82000B88, 20.0f}, {0x82000AD8, 1.0f},  {0x82000EB4, 3.5f},
      {0x82000E18, 0.125f}, {0x82000E1C, -2.0f}, {0x82000E20, 9.0f},  {0x82000A80, 0.0f}, {0x82000D7C, -100.0f},
      {0x82000A84, 0.5f}};  // the image's half, beside its 0.0
  float F(uint32_t address) const { return ReadF32(address); }
  std::vector<uint32_t> sizes;
};

bool operator==(const Row& a, const Row& b) {
  return a.operations == b.operations && a.label == b.label && a.word == b.word;
}
void PrintTo(const Row& r, std::ostream* os) {
  *os << std::hex << "{0x" << r.operations << ", 0x" << r.label << ", 0x" << r.word << "}";
}

TEST_F(DebugMenuTreeTest, RootAndAppendedPagesHoldTheirRowsInBuildOrder) {
  const uint32_t root = Root();
  EXPECT_EQ(Current(), root);
  EXPECT_EQ(Page(root).title, 0x82001998u);
  const std::vector<Row> root_rows = {
      {kLink, 0x82001980, 0x82001980},           {kLink, 0x820013F0, 0x820015D0},
      {kCallback, 0x820013DC, 0},                {kCallback, 0x820013BC, 0},
      {kCallback, 0x82001398, 0},                {kToggle, 0x8200137C, 0x82F0CBA6},
      {kLink, 0x8200135C, 0x8200135C},           {kLink, 0x82000F9C, 0x82000FC0},
      {kLink, 0x82000F6C, 0x82000F84},           {kLink, 0x82000F48, 0x82000F48},
      {kLink, kMessageTitle, kMessageTitle},     {kLink, 0x82000D28, 0x82000D28},
      {kLink, 0x82000C90, 0x82000CDC},           {kToggle, 0x82000C68, 0x82420260},
      {kToggle, 0x82000C44, 0x82F0CBA7},         {0x82000B70, 0x82000C2C, 0}};
  EXPECT_EQ(Rows(root), root_rows);
  EXPECT_EQ(Page(root).cursor, Items(root)[0]);
  EXPECT_EQ(ReadU32(0x82F0CB88), Items(root)[10]) << "the message page's link";
  EXPECT_EQ(ReadU32(0x82F0CB8C), Target(root, 10));
  // The callback items: state off, then their switch-on and switch-off routines.
  const uint32_t callbacks[3][2] = {{0x82092188, 0x82092198}, {0x820921A8, 0x820921B8}, {0x820921C8, 0x820921D8}};
  for (size_t i = 0; i < 3; ++i) {
    const uint32_t item = Items(root)[2 + i];
    EXPECT_EQ(ReadU8(item + 16), 0u);
    EXPECT_EQ(ReadU32(item + 20), callbacks[i][0]);
    EXPECT_EQ(ReadU32(item + 24), callbacks[i][1]);
  }

  std::vector<Row> page_a = {{0x82000B58, 0x8200195C, 0},
                             {0x82000B64, 0x82001938, 0},
                             {kModifier, 0x82001914, 80}};
  const uint32_t a_labels[] = {0x820018E8, 0x820018C4, 0x820018A4, 0x8200186C, 0x82001834, 0x82001810, 0x820017F0,
                               0x820017CC, 0x82001798, 0x8200176C, 0x82001740, 0x82001714, 0x820016E8, 0x820016C4,
                               0x82001694, 0x82001668, 0x82001648, 0x82001628, 0x82001608, 0x820015E8};
  for (uint32_t i = 0; i < 20; ++i) page_a.push_back({kModifier, a_labels[i], 35 + i});
  EXPECT_EQ(Rows(Target(root, 0)), page_a);

  const uint32_t b_codes[] = {3, 12, 79, 11, 10, 2, 76, 23, 15, 27, 77, 14, 24, 78};
  const uint32_t b_labels[] = {0x820015B8, 0x820015A4, 0x8200158C, 0x82001570, 0x8200155C, 0x82001540, 0x82001518,
                               0x82001504, 0x820014E4, 0x820014CC, 0x820014B0, 0x8200149C, 0x82001484, 0x82001460};
  std::vector<Row> page_b;
  for (size_t i = 0; i < 14; ++i) page_b.push_back({kModifier, b_labels[i], b_codes[i]});
  page_b.push_back({0x82000B10, 0x82001448, 1});
  page_b.push_back({0x82000B10, 0x82001430, 0xFFFFFFFF});
  page_b.push_back({0x82000B1C, 0x82001400, 0});
  EXPECT_EQ(Rows(Target(root, 1)), page_b);

  const uint32_t switches[24][2] = {
      {0x8200133C, 0x82420234}, {0x820012F8, 0x82420235}, {0x820012B8, 0x82420236}, {0x82001270, 0x82420237},
      {0x82001220, 0x82420238}, {0x820011F4, 0x82F0CB9A}, {0x820011DC, 0x8242023A}, {0x820011BC, 0x82F0CB9B},
      {0x82001198, 0x82F0CB99}, {0x82001164, 0x8242023F}, {0x8200114C, 0x8242023B}, {0x82001134, 0x8242023C},
      {0x82001120, 0x82420242}, {0x8200110C, 0x8242023D}, {0x820010F0, 0x82F0CBA3}, {0x820010D4, 0x82F0CBA2},
      {0x820010B4, 0x82F0CBA0}, {0x8200109C, 0x8242023E}, {0x8200107C, 0x82F0CBA4}, {0x82001068, 0x82420239},
      {0x82001050, 0x82F0CBA1}, {0x82001028, 0x82420241}, {0x82001000, 0x82420240}, {0x82000FE4, 0x82F0CBA5}};
  std::vector<Row> switch_rows;
  for (const auto& s : switches) switch_rows.push_back({kToggle, s[0], s[1]});
  EXPECT_EQ(Rows(Target(root, 6)), switch_rows);

  // The return page leads back to the root; the message page starts empty.
  EXPECT_EQ(Rows(Target(root, 12)), (std::vector<Row>{{kLink, 0x82000CDC, 0x82001998}}));
  EXPECT_EQ(Target(Target(root, 12), 0), root);
  EXPECT_TRUE(Items(Target(root, 10)).empty());
  EXPECT_EQ(Page(Target(root, 10)).cursor, 0u);
}

TEST_F(DebugMenuTreeTest, TuningRowsCopyTheirStepsAndLimitsFromTheirImageFloats) {
  const auto items = Items(Target(Root(), 9));
  ASSERT_EQ(items.size(), 15u);
  struct FloatRow {
    size_t row;
    uint32_t label, variable, step, lower, upper, format;
  };
  const FloatRow float_rows[] = {
      {0, 0x82000F24, 0x82420244, 0x82000F40, 0x82000A80, 0x82000F44, 0x82000F38},
      {1, 0x82000F10, 0x82420248, 0x82000F40, 0x82000A80, 0x82000F44, 0x82000F38},
      {2, 0x82000EEC, 0x8242024C, 0x82000F40, 0x82000A80, 0x82000B88, 0x82000F38},
      {3, 0x82000EC4, 0x82420250, 0x82000F40, 0x82000A80, 0x82000B88, 0x82000F38},
      {4, 0x82000E90, 0x82F73138, 0x82000AD8, 0x82000A80, 0x82000EB4, 0x82000EB8},
      {9, 0x82000DF8, 0x82420254, 0x82000E18, 0x82000E1C, 0x82000E20, 0x82000F38},
      {10, 0x82000DD8, 0x82420258, 0x82000E18, 0x82000E1C, 0x82000E20, 0x82000F38},
      {11, 0x82000DC0, 0x8242025C, 0x82000E18, 0x82000A80, 0x82000AD8, 0x82000F38},
      {12, 0x82000DA0, 0x82858804, 0x82000F40, 0x82000A80, 0x82000B88, 0x82000F38},
      {14, 0x82000D64, 0x82858828, 0x82000AD8, 0x82000D7C, 0x82000A80, 0x82000EB8}};
  for (const FloatRow& r : float_rows) {
    SCOPED_TRACE(r.row);
    const uint32_t item = items[r.row];
    EXPECT_EQ(Item(item).operations, 0x82000BC8u);
    EXPECT_EQ(Item(item).label, r.label);
    EXPECT_EQ(ReadU32(item + 16), r.variable);
    EXPECT_EQ(ReadF32(item + 20), F(r.step));
    EXPECT_EQ(ReadF32(item + 28), F(r.lower));
    EXPECT_EQ(ReadF32(item + 32), F(r.upper));
    EXPECT_EQ(ReadU32(item + 36), r.format);
  }
  EXPECT_EQ(Item(items[5]).operations, kToggle);
  EXPECT_EQ(Item(items[5]).label, 0x82000E74u);
  EXPECT_EQ(ReadU32(items[5] + 16), 0x82420243u);
  const uint32_t bytes[3][2] = {{0x82000E5C, 0x828587FB}, {0x82000E40, 0x828587FC}, {0x82000E24, 0x828587FD}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(6 + i);
    const uint32_t item = items[6 + i];
    EXPECT_EQ(Item(item).operations, 0x82000BDCu);
    EXPECT_EQ(Item(item).label, bytes[i][0]);
    EXPECT_EQ(ReadU32(item + 16), bytes[i][1]);
    EXPECT_EQ(ReadU8(item + 20), 1u);
    EXPECT_EQ(ReadU8(item + 28), 0u);
    EXPECT_EQ(ReadU8(item + 29), 255u);
    EXPECT_EQ(ReadU32(item + 32), 0x82000EB8u);
  }
  const uint32_t n = items[13];
  EXPECT_EQ(Item(n).operations, 0x82000BE8u);
  EXPECT_EQ(Item(n).label, 0x82000D80u);
  EXPECT_EQ(ReadU32(n + 16), 0x82858800u);
  EXPECT_EQ(ReadU32(n + 20), 1u);
  EXPECT_EQ(ReadU32(n + 28), 0u);
  EXPECT_EQ(ReadU32(n + 32), 200000u);
  EXPECT_EQ(ReadU32(n + 36), 0x82000EB8u);
}

// The pool's blocks hold old words: a built page starts with no way back and
// no held-stick countdown, so BACK on the root leaves the menu on the root.
TEST_F(DebugMenuTreeTest, BuiltPagesStartWithNoWayBackAndBackOnTheRootStays) {
  std::vector<uint32_t> pages = {Root()};
  for (size_t k = 0; k < pages.size(); ++k)
    for (uint32_t i : Items(pages[k]))
      if (Item(i).operations == kLink && std::find(pages.begin(), pages.end(), ReadU32(i + 16)) == pages.end())
        pages.push_back(ReadU32(i + 16));
  EXPECT_EQ(pages.size(), 10u);  // every page the build makes
  for (uint32_t p : pages) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Page(p).back, 0u);
    EXPECT_EQ(Page(p).countdown, 0);
  }
  Call(s::DebugMenuSetOpen, {0, 1});
  pressed = tb::kDebugMenuButtonBack;
  Call(s::DebugMenuUpdate);
  EXPECT_EQ(Current(), Root());
}

TEST_F(DebugMenuTreeTest, SortedPagesKeepTheirRowsAndTheFirstInsertedCursor) {
  // Bodies "gamma" (row 0) and "alpha" (row 1): alpha on top, the cursor on row 0.
  const uint32_t bodies = Target(Root(), 7);
  const auto body_items = Items(bodies);
  ASSERT_EQ(body_items.size(), 2u);
  EXPECT_EQ(ReadU32(body_items[0] + 56), 1u);
  EXPECT_EQ(ReadU32(body_items[1] + 56), 0u);
  EXPECT_EQ(Page(bodies).cursor, body_items[1]);
  for (uint32_t item : body_items) {
    EXPECT_EQ(Item(item).operations, 0x82000B34u);
    EXPECT_EQ(Item(item).label, item + 16);
  }
  // Models: rows 212..223 named z..o, so shown from row 223 down to 212;
  // the cursor stays on row 212.
  const uint32_t models = Target(Root(), 8);
  const auto model_items = Items(models);
  ASSERT_EQ(model_items.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(ReadU32(model_items[i] + 56), 223 - i);
    EXPECT_EQ(Item(model_items[i]).operations, 0x82000B40u);
    EXPECT_EQ(ReadU16(model_items[i] + 16), static_cast<uint16_t>('o' + i));
  }
  EXPECT_EQ(Page(models).cursor, model_items[11]);
  // Sounds by label (down, play, up), the cursor on the +1 step, inserted first.
  const uint32_t sounds = Target(Root(), 11);
  EXPECT_EQ(Rows(sounds), (std::vector<Row>{{0x82000B04, 0x82000CF8, 0xFFFFFFFF},
                                            {0x82000AF8, 0x82000CE0, 0},
                                            {0x82000B04, 0x82000D10, 1}}));
  EXPECT_EQ(Page(sounds).cursor, Items(sounds)[2]);
}

// A pool that runs dry at any block: the build stops there, writes nothing
// through a block it did not get, and what it linked is a sound tree.
TEST_F(DebugMenuTreeTest, APoolThatRunsDryAtAnyBlockLeavesASoundTree) {
  const std::vector<uint32_t> kinds = {0x82000B28, 0x82000AEC, 0x82000BBC, 0x82000B10, 0x82000B04, 0x82000AE0,
                                       0x82000BC8, 0x82000BDC, 0x82000BE8, 0x82000B34, 0x82000B40, 0x82000B58,
                                       0x82000B64, 0x82000B1C, 0x82000AF8, 0x82000B70};
  const size_t blocks = sizes.size();
  for (int k = 0; k < static_cast<int>(blocks); ++k) {
    SCOPED_TRACE(k);
    for (uint32_t a = 0; a < 0x200; a += 4) WriteU32(a, 0);
    for (uint32_t w : {tb::kDebugMenuRoot, tb::kDebugMenuCurrentPage, tb::kDebugMenuMessagePage})
      WriteU32(w, 0);
    pool_next = kPool;
    allocations = 0;
    fail_after = k;
    for (uint32_t a = kPool; a < kPool + 0x10000; a += 4) WriteU32(a, 0xA5A5A5A5);
    Call(s::DebugMenuBuild);
    for (uint32_t a = 0; a < 0x200; a += 4) ASSERT_EQ(ReadU32(a), 0u) << "written through no block at " << a;
    EXPECT_EQ(Current(), Root());
    // No root block, no menu; otherwise the root is the pool's first block.
    EXPECT_EQ(Root(), k == 0 ? 0u : kPool);
    if (Root() == 0) continue;
    // Every page reached from the root: a list whose links agree, of
    // known kinds, its cursor one of its items or 0 when empty.
    std::vector<uint32_t> pages = {Root()}, seen;
    while (!pages.empty()) {
      const uint32_t page = pages.back();
      pages.pop_back();
      if (std::find(seen.begin(), seen.end(), page) != seen.end()) continue;
      seen.push_back(page);
      const auto items = Items(page);
      ASSERT_LT(items.size(), 200u);
      EXPECT_EQ(Page(page).bottom, items.empty() ? 0u : items.back());
      EXPECT_EQ(Page(page).cursor == 0, items.empty());
      if (!items.empty()) {
        EXPECT_NE(std::find(items.begin(), items.end(), Page(page).cursor), items.end());
      }
      for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(Item(items[i]).above, i == 0 ? 0u : items[i - 1]);
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), Item(items[i]).operations), kinds.end());
        if (Item(items[i]).operations == kLink) pages.push_back(ReadU32(items[i] + 16));
      }
    }
  }
}

TEST_F(DebugMenuTreeTest, BlocksAreTakenPageByPageInBuildOrder) {
  std::vector<uint32_t> expected = {28, 28, 16, 16};  // root, page A, its two actions
  for (int i = 0; i < 21; ++i) expected.push_back(20);
  expected.push_back(20);  // page A's link
  expected.push_back(28);
  for (int i = 0; i < 16; ++i) expected.push_back(20);
  expected.insert(expected.end(), {16, 20, 28, 28, 28, 20, 28});  // free camera, link, callbacks, toggle, switches
  for (int i = 0; i < 25; ++i) expected.push_back(20);
  expected.insert(expected.end(), {28, 60, 60, 20, 28});  // bodies, link, models
  for (int i = 0; i < 12; ++i) expected.push_back(60);
  expected.insert(expected.end(), {20, 28, 40, 40, 40, 40, 40, 20, 36, 36, 36, 40, 40, 40, 40, 40, 40});
  expected.insert(expected.end(), {20, 28, 20, 28, 20, 20, 16, 20, 28, 20, 20, 20, 20, 16});
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(sizes.size(), 10u + 111u + 2u);
}

}  // namespace
