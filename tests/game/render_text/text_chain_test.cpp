/*
 * Tests the text chain: a creation puts a counted object into a handle word, steps change the
 * font's shared block and pass the same object on to another handle, and the first release that
 * takes the count to zero draws or measures and frees the object. Steps take no reference, so
 * several handles can name an object whose count is 1. Most tests therefore look at what later
 * releases and stale handles do. Sized creations follow the same path but finish by writing an
 * extent instead of drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/render_text/text_bench.h"
#include "render_text/text_chain.h"
#include "text_engine/text_engine.h"

namespace {

using tb::test::TextBench;
namespace slots = tb::slots;

constexpr uint32_t kText = 0x82F80000;
constexpr uint32_t kHandles = 0x82F81000;  // a, b, c, d
constexpr uint32_t a = kHandles, b = kHandles + 4, c = kHandles + 8, d = kHandles + 12;

class TextChainTest : public TextBench {
 protected:
  // An assertion that fails here ends this helper and not the test that called it.
  void Release(uint32_t handle) { ASSERT_FALSE(Call(slots::ObjectRelease, {handle}).stopped); }
};

// The block belongs to the font and is shared by its texts, so a creation has to reset it or the
// last text's settings would show up in the next one. The wrap width is not among the resets;
// clearing the wrap flag is what the reset does about wrapping.
TEST_F(TextChainTest, CreateResetsTheFontsBlockAndHandsOutOneReference) {
  block_.x = 5;  // left from an earlier text
  rex::FillBytes(base(), kHeap, 0xCD, 64);  // the pool's block is not cleared
  ASSERT_FALSE(Call(slots::TextCreate, {a, kFont, kText}).stopped);
  const std::vector<std::string> reset = {
      "DrawStateSetFontElement", "DrawStateSetPosition", "DrawStateSetDrawMode",
      "DrawStateSetColourRgb",   "DrawStateSetAlpha",    "DrawStateSetSize",
      "DrawStateSetWrapFlag",    "DrawStateSetLineSpacing", "DrawStateSetMatrix"};
  EXPECT_EQ(order_, reset);
  EXPECT_EQ(block_.element, kElement);
  EXPECT_EQ(block_.x, 0.0);
  EXPECT_EQ(block_.y, 0.0);
  EXPECT_EQ(block_.mode, 0u);
  // The AND is 255 only if none of the three components lacks one of the low eight bits.
  EXPECT_EQ(block_.rgb[0] & block_.rgb[1] & block_.rgb[2], 255u);
  EXPECT_EQ(block_.alpha, 255u);
  EXPECT_EQ(block_.size, 0.75);
  EXPECT_EQ(block_.wrap, 0u);
  EXPECT_EQ(block_.spacing, 0.0);
  EXPECT_EQ(block_.matrix, tb::kTextMatrix);

  // The object's layout: table, reference count, text and block, 4 bytes each. With the storage
  // filled with 0xCD beforehand, a field that creation skipped would fail here.
  const uint32_t object = ReadU32(a);
  EXPECT_EQ(object, kHeap);
  EXPECT_EQ(ReadU32(object), tb::kTextDrawTable);
  EXPECT_EQ(ReadU32(object + 4), 1u);
  EXPECT_EQ(ReadU32(object + 8), kText);
  EXPECT_EQ(ReadU32(object + 12), kBlock);
}

TEST_F(TextChainTest, ReleasesDrawOnceAtTheFirstWithEveryStepApplied) {
  Call(slots::TextCreate, {a, kFont, kText});
  const uint32_t object = ReadU32(a);
  EXPECT_EQ(Call(slots::TextSetPosition, {b, a}, {10.0, 20.0}).u32(), b);
  Call(slots::TextSetScale, {c, b}, {0.5});
  EXPECT_EQ(ReadU32(b), object);
  EXPECT_EQ(ReadU32(c), object);
  EXPECT_EQ(ReadU32(object + 4), 1u) << "steps take no reference";

  // Releases the last handle first, as temporaries in an expression are destroyed.
  Release(c);
  ASSERT_EQ(finishes_.size(), 1u);
  EXPECT_EQ(finishes_[0].kind, "draw");
  EXPECT_EQ(finishes_[0].text, kText);
  EXPECT_EQ(finishes_[0].state.x, 10.0);
  EXPECT_EQ(finishes_[0].state.y, 19.0);  // one above the given line
  EXPECT_EQ(finishes_[0].state.size, 0.5);
  ASSERT_EQ(begins_->count(), 1u);
  EXPECT_EQ(begins_->last().r[0], kDevice);
  EXPECT_EQ(begins_->last().r[1], kBlock);
  EXPECT_EQ(ends_->count(), 1u);
  ASSERT_EQ(freed_->count(), 1u);
  EXPECT_EQ(freed_->last().r[0], object);
  // The object's table word is changed by its destruction, which also shows that the destroy entry
  // ran before the free.
  EXPECT_EQ(ReadU32(object), tb::kBaseObjectTable);

  // The freed storage may already hold the heap's fill: the chain's other
  // releases must neither finish again nor write into it.
  for (uint32_t i = 0; i < 16; i += 4) WriteU32(object + i, 0xFEEEFEEE);
  Release(b);
  Release(a);
  EXPECT_EQ(finishes_.size(), 1u);
  EXPECT_EQ(freed_->count(), 1u);
  for (uint32_t i = 0; i < 16; i += 4) EXPECT_EQ(ReadU32(object + i), 0xFEEEFEEEu);
  // The OR is 0 only if each of the three handles was cleared.
  EXPECT_EQ(ReadU32(a) | ReadU32(b) | ReadU32(c), 0u);
}

// Handle words are the caller's memory and may be used for something else before the chain ends.
// Finishing may therefore clear a handle only while it still holds the object's address.
TEST_F(TextChainTest, AReusedHandleWordIsLeftAlone) {
  Call(slots::TextCreate, {a, kFont, kText});
  Call(slots::TextSetScale, {b, a}, {0.5});
  WriteU32(a, 0x12345678);  // the caller put something else there
  Release(b);
  EXPECT_EQ(ReadU32(a), 0x12345678u);
  EXPECT_EQ(ReadU32(b), 0u);
}

// A step that cleared its output before reading its input would lose the object when both are the
// same word.
TEST_F(TextChainTest, AStepIntoItsOwnHandleKeepsTheObject) {
  Call(slots::TextCreate, {a, kFont, kText});
  const uint32_t object = ReadU32(a);
  Call(slots::TextSetPosition, {a, a}, {1.0, 2.0});
  EXPECT_EQ(ReadU32(a), object);
  Release(a);
  EXPECT_EQ(finishes_.size(), 1u);
}

TEST_F(TextChainTest, ACountAboveOneOnlyDrops) {
  Call(slots::TextCreate, {a, kFont, kText});
  WriteU32(ReadU32(a) + 4, 2);
  Release(a);
  // Reads the count through the handle, so this also needs the handle to survive a release that
  // does not finish the object.
  EXPECT_EQ(ReadU32(ReadU32(a) + 4), 1u);
  EXPECT_TRUE(finishes_.empty());
  EXPECT_EQ(freed_->count(), 0u);
}

// Storage a finished chain used, taken over by an object of the game's own
// making: its steps and release go on as any object's, and the port clears
// none of its handles.
TEST_F(TextChainTest, AnObjectNoChainMadeKeepsItsHandles) {
  // The same address is first used by a chain and then filled in by hand. A record of the first
  // chain that outlived its finish would match the address again and clear c or d.
  Call(slots::TextCreate, {a, kFont, kText});
  const uint32_t object = ReadU32(a);
  Release(a);
  WriteU32(object, tb::kTextDrawTable);
  WriteU32(object + 4, 1);
  WriteU32(object + 8, kText);
  WriteU32(object + 12, kBlock);
  WriteU32(c, object);
  Call(slots::TextSetScale, {d, c}, {0.5});
  EXPECT_EQ(ReadU32(d), object);
  Release(d);
  ASSERT_EQ(finishes_.size(), 2u);
  EXPECT_EQ(finishes_[1].state.size, 0.5);
  EXPECT_EQ(freed_->count(), 2u);
  EXPECT_EQ(ReadU32(c), object);
  EXPECT_EQ(ReadU32(d), object);
}

TEST_F(TextChainTest, StepsSetTheirValuesOnTheBlock) {
  Call(slots::TextCreate, {a, kFont, kText});
  // Each step hands the object on in its cleared output handle and answers it.
  auto step = [&](const rex::GuestFunctionSlot& slot, std::initializer_list<uint64_t> ints,
                  std::initializer_list<double> floats = {}) {
    // Cleared before each step, so an object left there by the previous step cannot pass for this
    // step's output.
    WriteU32(b, 0);
    EXPECT_EQ(Call(slot, ints, floats).u32(), b) << slot.name();
    EXPECT_EQ(ReadU32(b), ReadU32(a)) << slot.name();
  };
  step(slots::TextSetDrawMode, {b, a, 2});
  EXPECT_EQ(block_.mode, 2u);
  step(slots::TextSetColourRgb, {b, a, 1, 2, 3});
  // Packs three one-digit components into one number, so swapped components fail as well: 1, 2, 3
  // gives 123.
  EXPECT_EQ(block_.rgb[0] * 100 + block_.rgb[1] * 10 + block_.rgb[2], 123u);
  // The packed colour has red in its top byte and alpha in its lowest.
  step(slots::TextSetColour, {b, a, 0x11223344});
  EXPECT_EQ(block_.rgb[0], 0x11u);
  EXPECT_EQ(block_.rgb[1], 0x22u);
  EXPECT_EQ(block_.rgb[2], 0x33u);
  EXPECT_EQ(block_.alpha, 0x44u);
  step(slots::TextSetColourRgba, {b, a, 9, 8, 7, 6});
  EXPECT_EQ(block_.rgb[0] * 100 + block_.rgb[1] * 10 + block_.rgb[2], 987u);
  EXPECT_EQ(block_.alpha, 6u);
  // Drops the names from the earlier steps, so the next check sees the wrap step's two calls and
  // their order.
  order_.clear();
  step(slots::TextSetWrapWidth, {b, a}, {300.0});
  EXPECT_EQ(order_, (std::vector<std::string>{"DrawStateSetWrapFlag", "DrawStateSetWrapWidth"}));
  EXPECT_EQ(block_.wrap, 1u);
  EXPECT_EQ(block_.wrap_width, 300.0);
  step(slots::TextSetMatrix, {b, a, 0x82F90000});
  EXPECT_EQ(block_.matrix, 0x82F90000u);
}

TEST_F(TextChainTest, ScaleAppliesOnlySizesAboveZero) {
  Call(slots::TextCreate, {a, kFont, kText});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double size : {0.0, -0.0, -2.0, nan}) {
    EXPECT_EQ(Call(slots::TextSetScale, {b, a}, {size}).u32(), b) << size;
    EXPECT_EQ(block_.size, 0.75) << size;
    EXPECT_EQ(ReadU32(b), ReadU32(a));
  }
  EXPECT_EQ(Call(slots::TextSetScale, {b, a}, {1.5}).u32(), b);
  EXPECT_EQ(block_.size, 1.5);
}

TEST_F(TextChainTest, AFailedCreationLeavesAnInertChain) {
  exhausted_ = true;
  // A handle that starts out non-zero shows that a failed creation writes the 0 itself. The later
  // steps and releases rely on that 0 to recognise that there is no object.
  WriteU32(a, 0xAAAAAAAA);
  rex::FillBytes(base(), 0, 0x5A, 32);  // what a null object's fields would overwrite
  Call(slots::TextCreate, {a, kFont, kText});
  EXPECT_EQ(ReadU32(a), 0u);
  for (uint32_t at = 0; at < 32; at += 4) EXPECT_EQ(ReadU32(at), 0x5A5A5A5Au) << at;
  // Forgets whatever creation did to the block; from here on, a step on a null object must not
  // touch it.
  order_.clear();
  Call(slots::TextSetPosition, {b, a}, {1.0, 2.0});
  Call(slots::TextSetColour, {c, b, 0xFFFFFFFF});
  EXPECT_TRUE(order_.empty());
  EXPECT_EQ(ReadU32(c), 0u);
  Release(c);
  Release(b);
  Release(a);
  EXPECT_TRUE(finishes_.empty());
  EXPECT_EQ(freed_->count(), 0u);
}

TEST_F(TextChainTest, SizedCreationKeepsTheDefaultUnlessTheSizeIsAboveZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto [size, expected] : {std::pair{0.0, 0.75}, {-1.0, 0.75}, {nan, 0.75}, {0.5, 0.5}}) {
    Call(slots::TextCreateSized, {a, kFont, kText, c, d}, {size});
    EXPECT_EQ(block_.size, expected) << size;
    const uint32_t object = ReadU32(a);
    EXPECT_EQ(ReadU32(object), tb::kTextMeasureTable);
    EXPECT_EQ(ReadU32(object + 4), 1u);
    EXPECT_EQ(ReadU32(object + 12), kBlock);
    // A sized object is longer than a drawn one: it keeps the addresses of the caller's two extent
    // words at +16 and +20 until its release writes them.
    EXPECT_EQ(ReadU32(object + 16), c);
    EXPECT_EQ(ReadU32(object + 20), d);
  }
}

// A sized creation answers its handle. A font without a block makes no
// object and its caller reads a zero extent; an exhausted pool leaves the
// extent words to the caller.
TEST_F(TextChainTest, ASizedCreationWithoutAnObjectZeroesTheExtentOnlyForAFontWithoutABlock) {
  struct Case {
    bool has_block, exhausted;
    uint32_t extent;
  } cases[] = {{false, false, 0}, {true, true, 0xDEAD}};
  for (const Case& k : cases) {
    // A block word of 0 stands for the font without a block; the pool is only exhausted in the
    // other case, so the two reasons for having no object stay apart.
    WriteU32(kFont, k.has_block ? kBlock : 0);
    exhausted_ = k.exhausted;
    WriteU32(c, 0xDEAD);
    WriteU32(d, 0xDEAD);
    ctx().r3.u64 = 0;
    Call(slots::TextCreateSized, {a, kFont, kText, c, d}, {1.0});
    EXPECT_EQ(ctx().r3.u32, a) << k.has_block;
    EXPECT_EQ(ReadU32(a), 0u) << k.has_block;
    EXPECT_EQ(ReadU32(c), k.extent) << k.has_block;
    EXPECT_EQ(ReadU32(d), k.extent) << k.has_block;
  }
}

// Truncating before and after scaling gives other results than scaling first: 10.7 becomes 10 and
// then 20, not 21, and -3.9 becomes -3, then -4.5, then -4. Values beyond the 32-bit range stop at
// its limits and NaN gives 0x80000000, which a plain C++ cast does not guarantee.
TEST_F(TextChainTest, MeasureTruncatesScalesAndTruncatesAgain) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float factor, measured;
    uint32_t expected;
  } cases[] = {
      {1.0f, 123.9f, 123},        {2.0f, 10.7f, 20},          {1.5f, -3.9f, uint32_t(-4)},
      {1.0f, nan, 0x80000000u},   {1.0f, 3e9f, 0x7FFFFFFFu},  {1.0f, -3e9f, 0x80000000u},
      {4.0f, 1e9f, 0x7FFFFFFFu},
  };
  for (const Case& k : cases) {
    WriteF32(tb::kImageMeasureFactor, k.factor);
    measured_[0] = k.measured;
    measured_[1] = 7.9f;
    WriteU32(c, 0xDEAD);
    Call(slots::TextCreateSized, {a, kFont, kText, c, d}, {-1.0});
    Call(slots::TextSetWrapWidth, {b, a}, {100.0});
    Release(b);
    Release(a);
    EXPECT_EQ(ReadU32(c), k.expected) << k.measured << " x " << k.factor;
    // The height takes the same two steps: 7.9 becomes 7, and with a factor of 1.5 that is 10.5,
    // cut to 10.
    EXPECT_EQ(ReadU32(d), static_cast<uint32_t>(static_cast<int32_t>(7 * k.factor)));
  }
  // One finish for each case, although both handles are released each time. Measuring opens no
  // draw state, so the begin count stays at 0.
  EXPECT_EQ(finishes_.size(), std::size(cases));
  EXPECT_EQ(finishes_.back().kind, "measure");
  EXPECT_EQ(finishes_.back().state.wrap_width, 100.0);
  EXPECT_EQ(begins_->count(), 0u);
}

// An 8-bit print's text copied for the text objects: a unit per byte, bytes
// above 127 kept as their values, cut to the buffer's units with the end
// inside it and nothing written past it.
TEST_F(TextChainTest, APrintedTextIsWidenedIntoItsBuffersUnits) {
  constexpr uint32_t kWide = 0x82F82000;
  struct Case {
    std::string narrow;
    uint32_t units;
    std::string wide;
  } cases[] = {{"59.5", 20, "59.5"}, {"", 20, ""}, {"abcd", 5, "abcd"}, {"abcde", 5, "abcd"}, {"\xE9t\xE9", 4, "\xE9t\xE9"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.narrow);
    WriteString(kText, k.narrow);
    // Fills one unit more than the buffer has; that extra unit is the guard checked at the end of
    // the case.
    for (uint32_t i = 0; i <= k.units; ++i) WriteU16(kWide + 2 * i, 0xEEEE);
    tb::WidenText(base(), kWide, kText, k.units);
    EXPECT_EQ(ReadWideString(kWide), k.wide);
    const auto end = static_cast<uint32_t>(k.wide.size());
    EXPECT_EQ(ReadU16(kWide + 2 * end), 0u);
    // Units after the end mark stay as they were, so the rest is not padded with zeros. For
    // \"abcd\" in 5 units the end mark takes the last unit and there is nothing left to look at.
    if (end + 1 < k.units) {
      EXPECT_EQ(ReadU16(kWide + 2 * end + 2), 0xEEEEu) << "past the text's end";
    }
    EXPECT_EQ(ReadU16(kWide + 2 * k.units), 0xEEEEu) << "past the buffer";
  }
  // With no units there is no room even for the end mark, although kText still holds the last
  // case's string.
  WriteU16(kWide, 0xEEEE);
  tb::WidenText(base(), kWide, kText, 0);
  EXPECT_EQ(ReadU16(kWide), 0xEEEEu) << "a buffer of no units takes nothing";
}

}  // namespace
