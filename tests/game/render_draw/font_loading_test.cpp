/*
 * Checks how a font record is filled: the font data is looked up by name, an element and then a
 * draw-state block are taken from the pool, and the block is set up to the screen's size. The
 * routines it calls are doubles; most write to one shared call log, so the order of calls can be
 * compared as a list. Two members steer the outcome: the address the lookup finds and the queue of
 * blocks the pool hands out. Both must be set before the load is called, and the failure cases
 * reset them, with the log, on each pass.
 */
#include "draw_bench.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "render_device/render_device.h"
#include "render_draw/font_loading.h"
#include "render_front/render_front.h"
#include "text_engine/text_engine.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kRecord = 0x30000000;
constexpr uint32_t kName = 0x30000100;
constexpr uint32_t kFontData = 0x30001000;
constexpr uint32_t kElement = 0x30010000;
constexpr uint32_t kBlock = 0x30020000;

class FontLoadingTest : public DrawBench {
 protected:
  void SetUp() override {
    DrawBench::SetUp();
    WriteString(kName, "font_main");
    WriteF32(0x82002F34, 512.0f);
    // The lookup answers through the pointer in r5, not through r3. A zero in found_ stands for a
    // missing resource.
    Double(slots::FindNamedResource, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r5.u32, found_);
    });
    log_.Watch(*this, {&slots::DrawStateCreateFontElement, &slots::DrawStateBlockReset,
                       &slots::DrawStateSetWrapFlag, &slots::DrawStateSetWrapWidth,
                       &slots::DrawStateSetDesignSize, &slots::DrawStateSetScreenSize,
                       &slots::DrawStateSetScreenProjection});
    // The two sizes differ, so the allocation arguments and the log lines show which of the two
    // requests they belong to.
    log_.Watch(*this, slots::DrawStateFontElementSize, [](PPCContext& c, uint8_t*) { c.r3.u64 = 300; });
    log_.Watch(*this, slots::DrawStateBlockSize, [](PPCContext& c, uint8_t*) { c.r3.u64 = 6720; });
    // Hands out the queued blocks in order and answers 0 once they run out, which is how a full
    // pool is played.
    log_.Watch(*this, slots::PoolAllocRaw, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = blocks_.empty() ? 0 : blocks_.front();
      if (!blocks_.empty()) blocks_.erase(blocks_.begin());
    });
    log_.Watch(*this, slots::GetScreenSize, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32, 1280);
      Store32(b, c.r4.u32, 720);
    });
  }
  // The defaults make a load succeed: the element takes the first block, the draw state the
  // second.
  uint32_t found_ = kFontData;
  std::vector<uint32_t> blocks_{kElement, kBlock};
  CallLog log_;
};

TEST_F(FontLoadingTest, BuildsTheElementAndAScreenSizedBlock) {
  const CallResult r = Call(slots::LoadFont, {kRecord, kName}, {18.5});
  ASSERT_FALSE(r.stopped);
  EXPECT_EQ(r.u32(), kRecord);
  EXPECT_EQ(ReadU32(kRecord + 0), kBlock);
  EXPECT_EQ(ReadU32(kRecord + 4), kElement);
  EXPECT_EQ(ReadF32(kRecord + 8), 18.5f);

  // The whole sequence is compared, so a new, missing or moved call among the watched ones fails
  // here.
  EXPECT_EQ(log_.names(),
            (std::vector<std::string>{"DrawStateFontElementSize", "PoolAllocRaw", "DrawStateCreateFontElement",
                                      "DrawStateBlockSize", "PoolAllocRaw", "DrawStateBlockReset",
                                      "DrawStateSetWrapFlag", "DrawStateSetWrapWidth", "GetScreenSize",
                                      "DrawStateSetDesignSize", "DrawStateSetScreenSize",
                                      "DrawStateSetScreenProjection"}));
  EXPECT_EQ(log_.Calls("DrawStateFontElementSize")[0].r[0], kFontData);
  const auto allocs = log_.Calls("PoolAllocRaw");
  EXPECT_EQ(allocs[0].r[0], 300u);
  EXPECT_EQ(allocs[1].r[0], 6720u);
  // The OR is zero only if the second argument of both allocations is zero.
  EXPECT_EQ(allocs[0].r[1] | allocs[1].r[1], 0u);
  EXPECT_EQ(log_.Calls("DrawStateCreateFontElement")[0].r[0], kFontData);
  EXPECT_EQ(log_.Calls("DrawStateCreateFontElement")[0].r[1], kElement);
  EXPECT_EQ(log_.Calls("DrawStateSetWrapFlag")[0].r[1], 1u);
  // The wrap width is the float that SetUp wrote to guest memory, not a value derived from the
  // screen.
  EXPECT_EQ(log_.Calls("DrawStateSetWrapWidth")[0].f[0], 512.0);
  for (const char* n : {"DrawStateSetDesignSize", "DrawStateSetScreenSize"}) {
    const RecordedCall c = log_.Calls(n)[0];
    EXPECT_EQ(c.r[0], kBlock) << n;
    EXPECT_EQ(c.f[0], 1280.0) << n;
    EXPECT_EQ(c.f[1], 720.0) << n;
  }
  EXPECT_EQ(log_.Calls("DrawStateSetScreenProjection")[0].r[1], 0u);
}

TEST_F(FontLoadingTest, MissingFontOrPoolLeavesTheWordZero) {
  struct Case {
    uint32_t found;
    std::vector<uint32_t> blocks;
    uint32_t block_word, element_word;
    const char* line;
  };
  // Each case stops one step later: no resource, no element, no block. The last one keeps the
  // element word, since that allocation had already succeeded.
  const Case cases[] = {
      {0, {kElement, kBlock}, 0, 0, "Font: resource \"font_main\" not found"},
      {kFontData, {}, 0, 0, "Font: no room for the font element of 300 bytes"},
      {kFontData, {kElement}, 0, kElement, "Font: no room for the draw-state block of 6720 bytes"},
  };
  for (const Case& c : cases) {
    // One capture per pass, so a line found below belongs to this case and not to an earlier one.
    LogCapture capture;
    // A reused pool block: stale words where the record's go.
    WriteU32(kRecord, 0x83078800);
    WriteU32(kRecord + 4, 0x8307882C);
    found_ = c.found;
    blocks_ = c.blocks;
    log_.Clear();
    const CallResult r = Call(slots::LoadFont, {kRecord, kName}, {18.5});
    // The record's address is returned on failure too, so a caller has to look at its words to
    // tell whether the font loaded.
    EXPECT_EQ(r.u32(), kRecord);
    EXPECT_EQ(ReadU32(kRecord), c.block_word);
    EXPECT_EQ(ReadU32(kRecord + 4), c.element_word);
    EXPECT_EQ(log_.Count("DrawStateBlockReset"), 0u);
    EXPECT_EQ(log_.Count("DrawStateCreateFontElement"), c.element_word != 0 ? 1u : 0u);
    EXPECT_TRUE(capture.Contains(c.line)) << c.line;
  }
}

}  // namespace
