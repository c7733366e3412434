/*
 * Runs the memory overlay's draw routine in guest memory and checks the six text lines it
 * produces, one for system memory and five for the pools. SetUp writes the constants, format
 * strings, pool names and heap words the routine reads, and puts doubles in place of the memory
 * query, the heap statistics and the text calls. Those doubles gather a Line per created text in
 * lines_, while chain_ holds the handle addresses of the latest line alone. The last test installs
 * the shared text chain recorder and reads its results instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consolelib/crt.h"
#include "consolelib/physical_memory.h"
#include "core_heap/heap.h"
#include "game_overlay/game_overlay.h"
#include "game_pools/pools.h"
#include "render_text/render_text.h"
#include "rex/thread.h"
#include "support/guest_bench.h"
#include "support/text_chain_recorder.h"
#include "image_constants.h"

namespace {

constexpr uint32_t kFont = 0x82F50000;
constexpr uint32_t kNames = 0x82F51000;
// Heaps lie 0x100 apart so that the statistics double can turn a heap address back into a pool
// index.
constexpr uint32_t kHeaps = 0x40010000;

struct PoolStats {
  uint32_t size;
  // Signed, because a pool that has grown past its size reports a negative amount.
  int32_t free;
  uint32_t blocks;
};

// The system library's memory status query, answered from the test.
uint32_t g_total_physical;
uint32_t g_available_physical;
void MemoryStatusQuery(tb::PPCContext& ctx, uint8_t* base) {
  tb::Store32(base, ctx.r3.u32 + 8, g_total_physical);
  tb::Store32(base, ctx.r3.u32 + 12, g_available_physical);
}

// One drawn line as the text chain saw it.
struct Line {
  std::string text;
  double x = 0, y = 0, scale = 0;
  uint64_t colour[4] = {};
  std::vector<uint32_t> released;
};

class MemoryOverlayTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // Scales bytes to units of 1024, so the 512 << 20 bytes of total memory print as 524288.0.
    WriteF64(tb::kMemoryOverlayByteScale, 1.0 / 1024);
    WriteF32(tb::kConstADC, 40.0f);
    WriteF32(tb::kConst2FF0, 0.75f);
    WriteString(tb::kMemoryOverlaySystemFormat, "MEM %.1f/%.1f");
    WriteString(tb::kMemoryOverlayPoolFormat, "%s %.1f %.1f %d");
    WriteU32(tb::kMainFontWord, kFont);
    const char* names[] = {"general", "stage", "frameA", "frameB", "strings"};
    for (uint32_t i = 0; i < tb::kGamePoolCount; ++i) {
      // Names get 16 bytes each, enough for the longest, "general", with its terminator. A longer
      // name written at kNames runs over the slots after it.
      WriteString(kNames + 16 * i, names[i]);
      WriteU32(tb::PoolEntryAddress(i), kNames + 16 * i);
      WriteU32(tb::PoolHeapWord(i), kHeaps + 0x100 * i);
    }
    g_total_physical = 512u << 20;
    // Unsigned this is 4294963200 bytes, printed as 4194300.0; a signed reading would print -4.0.
    g_available_physical = 0xFFFFF000u;  // read unsigned
    Double(tb::slots::SystemMemoryStatusQuery, &MemoryStatusQuery);

    Double(tb::slots::CopyHeapStats, [this](tb::PPCContext& c, uint8_t*) {
      // For example, heap address 0x40010200 gives index 2, the "frameA" pool.
      const PoolStats& s = stats_[(c.r3.u32 - kHeaps) / 0x100];
      WriteU32(c.r4.u32, s.size);
      WriteU32(c.r4.u32 + 12, static_cast<uint32_t>(s.free));
      WriteU32(c.r4.u32 + 20, s.blocks);
    });
    Double(tb::slots::TextCreate, [this](tb::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r4.u32, kFont);
      // The string is read at creation and only the text is filled in; position, colour and scale
      // stay zero until their steps arrive.
      lines_.push_back({ReadWideString(c.r5.u32)});
      WriteU32(c.r3.u32, 0x82F60000 + 16 * static_cast<uint32_t>(lines_.size()));
      // A new text restarts the chain, dropping the previous line's handle addresses.
      chain_.assign(1, c.r3.u32);
    });
    // Shared by the three styling steps: r4 must be the address the previous step wrote to, and r3
    // is where this step's handle goes. The handle value is passed on unchanged.
    auto step = [this](tb::PPCContext& c) {
      EXPECT_EQ(c.r4.u32, chain_.back()) << "each step takes the previous step's handle";
      WriteU32(c.r3.u32, ReadU32(c.r4.u32));
      chain_.push_back(c.r3.u32);
    };
    Double(tb::slots::TextSetPosition, [this, step](tb::PPCContext& c, uint8_t*) {
      step(c);
      lines_.back().x = c.f1.f64;
      lines_.back().y = c.f2.f64;
    });
    Double(tb::slots::TextSetColourRgba, [this, step](tb::PPCContext& c, uint8_t*) {
      step(c);
      for (unsigned i = 0; i < 4; ++i) lines_.back().colour[i] = c.gpr(5 + i).u64;
    });
    Double(tb::slots::TextSetScale, [this, step](tb::PPCContext& c, uint8_t*) {
      step(c);
      lines_.back().scale = c.f1.f64;
    });
    Double(tb::slots::ObjectRelease, [this](tb::PPCContext& c, uint8_t*) {
      // A release is credited to the latest line, so a line's handles must be released before the
      // next text is created for the lists to come out right.
      lines_.back().released.push_back(c.r3.u32);
    });
  }

  // Size, free amount and block count per pool, in the order of the names. The second pool's -(3
  // << 19) is -1572864 bytes, which prints as -1536.0.
  PoolStats stats_[tb::kGamePoolCount] = {
      {4 << 20, 1 << 20, 12}, {8 << 20, -(3 << 19), 300}, {1 << 20, 1 << 20, 0},
      {1 << 20, 512 << 10, 7}, {256 << 10, 0, 1}};
  std::vector<Line> lines_;
  std::vector<uint32_t> chain_;
};

TEST_F(MemoryOverlayTest, DrawsTheSystemLineAndOneLinePerPool) {
  // The first line must still land at y 30, so the routine has to set its starting y and not
  // continue from the stored one.
  WriteU32(tb::kMemoryOverlayLineY, 777);  // left over from the last frame
  ASSERT_FALSE(Call(tb::slots::DrawMemoryStatsOverlay).stopped);

  const char* texts[] = {
      "MEM 524288.0/4194300.0",
      "general 4096.0 1024.0 12",
      // Grown past its size: the free amount is negative.
      "stage 8192.0 -1536.0 300",
      "frameA 1024.0 1024.0 0",
      "frameB 1024.0 512.0 7",
      "strings 256.0 0.0 1",
  };
  // The first pool line sits 20 below the system line, and the later ones follow 10 apart.
  const double ys[] = {30, 50, 60, 70, 80, 90};
  ASSERT_EQ(lines_.size(), 6u);
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    EXPECT_EQ(line.text, texts[i]);
    EXPECT_EQ(line.x, 40.0) << i;
    EXPECT_EQ(line.y, ys[i]) << i;
    EXPECT_EQ(line.scale, 0.75) << i;
    for (uint64_t c : line.colour) EXPECT_EQ(c, 255u) << i;
  }
  // The next line's y is kept where the last pool line left it.
  EXPECT_EQ(ReadU32(tb::kMemoryOverlayLineY), 100u);
}

TEST_F(MemoryOverlayTest, EachLineReleasesItsHandlesLastStepFirst) {
  ASSERT_FALSE(Call(tb::slots::DrawMemoryStatsOverlay).stopped);
  ASSERT_EQ(lines_.size(), 6u);
  // Recorded per line: create, position, colour, scale handles in chain_ for
  // the last line.
  ASSERT_EQ(chain_.size(), 4u);
  // Comparing all six lines with the last line's addresses also requires the routine to reuse the
  // same four handle locations for each line.
  for (const Line& line : lines_)
    EXPECT_EQ(line.released, (std::vector<uint32_t>{chain_[3], chain_[2], chain_[1], chain_[0]}));
}

TEST_F(MemoryOverlayTest, ALongPoolNameIsCutToTheLine) {
  // The 400 characters run over the other names' slots, so pool 1 is pointed at a fresh copy of
  // its name 0x800 bytes further on.
  WriteString(kNames, std::string(400, 'n'));
  WriteU32(tb::PoolEntryAddress(0), kNames);
  WriteU32(tb::PoolEntryAddress(1), kNames + 0x800);
  WriteString(kNames + 0x800, "stage");
  ASSERT_FALSE(Call(tb::slots::DrawMemoryStatsOverlay).stopped);
  ASSERT_EQ(lines_.size(), 6u);
  // The name alone uses up the 255 characters, so none of the pool's numbers appear.
  EXPECT_EQ(lines_[1].text, std::string(255, 'n'));
  EXPECT_EQ(lines_[2].text, "stage 8192.0 -1536.0 300");
}

// Each line through the shared recorder of the text chain, with a pool
// name that fills the line: one chain of the main font, placed, white and
// scaled, every handle released, the text still whole when it is drawn,
// and nothing written above the routine's own frame.
TEST_F(MemoryOverlayTest, EachLineIsOneWholeChainInsideTheRoutinesFrame) {
  tb::test::TextChainRecorder texts;
  texts.Install(*this);
  // The other pools' names now start inside this run of letters, 16 characters later each time.
  // The last still has 336 left, so all five pool lines are filled to the limit.
  WriteString(kNames, std::string(400, 'n'));
  WriteU32(tb::PoolEntryAddress(0), kNames);
  // Four marker words go at the start of the reserved area at the top of the stack; an overlong
  // write out of the routine's frame would change them.
  const uint32_t above = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  for (uint32_t i = 0; i < 16; i += 4) WriteU32(above + i, 0xEEEEEEEE);
  ASSERT_FALSE(Call(tb::slots::DrawMemoryStatsOverlay).stopped);
  for (uint32_t i = 0; i < 16; i += 4) EXPECT_EQ(ReadU32(above + i), 0xEEEEEEEEu) << i;
  ASSERT_EQ(texts.texts().size(), 6u);
  const double ys[] = {30, 50, 60, 70, 80, 90};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const auto& t = texts.texts()[i];
    EXPECT_EQ(t.font, kFont);
    EXPECT_EQ(t.steps, (std::vector<std::string>{"position", "rgba", "scale"}));
    EXPECT_TRUE(t.chained);
    EXPECT_EQ(t.released, 4u);
    EXPECT_EQ(t.at_release, t.text);
    EXPECT_EQ(t.colour, 0xFFFFFFFFu);
    EXPECT_EQ(t.x, 40.0);
    EXPECT_EQ(t.y, ys[i]);
    EXPECT_EQ(t.scale, 0.75);
  }
  EXPECT_EQ(texts.texts()[1].text, std::string(255, 'n'));
}

}  // namespace
