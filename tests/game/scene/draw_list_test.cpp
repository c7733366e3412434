// The draw-list interpreter: control flow, draws, streams, conversions,
// tessellation, occlusion queries, the transform stack, and lists that
// would run away.
#include <cmath>

#include "game/scene/model_draw_bench.h"

namespace {

using rex::PPCContext;
using tb::test::DrawListImage;
using tb::test::Words;
namespace slots = tb::slots;
namespace scene = tb::scene;

// Fixture for tests that build a command list, run it with Draw, and then read back the recorded
// graphics calls and the guest memory. Markers turn control flow into a list of numbers: a jump
// over marker 1 shows up as 2, 3.
class DrawListTest : public tb::test::ModelDrawBench {
 protected:
  // A list that draws marker n (an indexed draw of n indices) at each
  // labelled place; returns the markers drawn, in order.
  std::vector<uint64_t> Markers() const {
    std::vector<uint64_t> out;
    // Argument 4 of DrawIndexedVertices is the index count, which Marker sets to the marker's own
    // number.
    for (const auto& c : Calls("DrawIndexedVertices")) out.push_back(c.r[4]);
    return out;
  }
  // Returns the command's position in the list, so that a branch added earlier can be pointed at
  // it through Target.
  static uint32_t Marker(DrawListImage& l, uint32_t n) { return l.AddWords(1, {4, n, 0x900 + n}); }
};

// Each case puts one branch command ahead of markers 1 to 3 and an end. Falling through draws 1,
// 2, 3, a jump drops the markers before its target, and ending at the branch draws nothing.
TEST_F(DrawListTest, BranchesFollowMaskBitsAndTables) {
  struct Case {
    const char* what;
    uint8_t op;
    std::vector<uint32_t> words;  // operands; a word 0xAAAA0000 + k is the address of marker k
    uint32_t mask, pass;
    std::vector<uint64_t> drawn;
  };
  // Bits count from the top of the byte, so 0x40 is bit 1 and 0x20 is bit 2. Bit 2 is clear in the
  // enabled set and on in the spare set, which tells opcodes 23 and 24 apart.
  WriteU8(kSets, 0x40);       // enabled bit 1
  WriteU8(kSets + 16, 0x20);  // spare bit 2
  // For opcode 26, operand 1 shares a bit with mask 3 and the list still ends, so one common bit
  // is not enough. Opcode 22 with pass 2 takes the third address after its first word. Opcodes 39
  // and 40 advance because a draw starts with both branch bits on.
  const Case cases[] = {
      {"21 with bits 0 and mask 0 advances", 21, {0xAAAA0002, 0}, 0, 0, {1, 2, 3}},
      {"21 with bits 0 jumps under a mask", 21, {0xAAAA0002, 0}, 4, 0, {2, 3}},
      {"21 with the mask's bits advances", 21, {0xAAAA0002, 6}, 4, 0, {1, 2, 3}},
      {"22 jumps by the pass index", 22, {0, 0xAAAA0001, 0xAAAA0002, 0xAAAA0003}, 0, 2, {3}},
      {"22 past its table ends the list", 22, {0, 0xAAAA0001}, 0, 5, {}},
      {"23 on an enabled bit advances", 23, {1, 0xAAAA0003}, 0, 0, {1, 2, 3}},
      {"23 on a clear bit jumps", 23, {2, 0xAAAA0003}, 0, 0, {3}},
      {"24 tests the spare set", 24, {2, 0xAAAA0003}, 0, 0, {1, 2, 3}},
      {"25 jumps", 25, {0xAAAA0002}, 0, 0, {2, 3}},
      {"26 ends without the mask's bits", 26, {1}, 3, 0, {}},
      {"27 ends on a clear bit", 27, {0}, 0, 0, {}},
      {"28 advances on a spare bit", 28, {2}, 0, 0, {1, 2, 3}},
      {"39 advances on branch bit 0", 39, {0xAAAA0003}, 0, 0, {1, 2, 3}},
      {"40 advances on branch bit 1", 40, {}, 0, 0, {1, 2, 3}},
      {"41 jumps by the branch index", 41, {0, 0xAAAA0002, 0xAAAA0003}, 0, 0, {2, 3}},
      {"29 ends", 29, {}, 0, 0, {}},
      {"an unknown opcode advances", 200, {}, 0, 0, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    DrawListImage l(kCommands);
    // The branch goes in with placeholder words, since the markers it refers to have no position
    // yet.
    const uint32_t branch = l.AddWords(c.op, c.words);
    uint32_t markers[4] = {0};
    for (uint32_t k = 1; k <= 3; ++k) markers[k] = Marker(l, k);
    l.Add(29);
    // Patch the placeholders now that the markers are placed. Operand w lies at byte 4 + 4 * w,
    // behind the 4-byte command head: the second operand of opcode 23 is at byte 8.
    for (uint32_t w = 0; w < c.words.size(); ++w)
      if ((c.words[w] & 0xFFFF0000) == 0xAAAA0000) l.Target(branch, 4 + 4 * w, markers[c.words[w] & 0xFF]);
    WriteU32(kContext + scene::kCtxPassIndex, c.pass);
    // The cases share one fixture, so markers left from the previous case would be counted again.
    ClearCalls();
    EXPECT_FALSE(Draw(l, c.mask).stopped) << c.what;
    EXPECT_EQ(Markers(), c.drawn) << c.what;
  }
}

// The per-draw work happens outside the commands: a list holding nothing but its end must still
// call the callbacks and reset the sampler cache and branch state.
TEST_F(DrawListTest, EndFirstStillRunsPerDrawCallbacksAndResetsTheCache) {
  // A plain per-draw callback entry with its arguments.
  WriteU32(kCallbacksAt + 8, slots::TestSceneCallbackA.guest_address());
  // The entry's words are not in call order: the callback gets the instance first, then the
  // halfwords at +16 and +18, and the word at +12 last.
  WriteU32(kCallbacksAt + 12, 0x77), WriteU16(kCallbacksAt + 16, 5), WriteU16(kCallbacksAt + 18, 6);
  WriteU16(kList + 34, 1);
  // Start from values a fresh draw must replace: the branch bits go from 0 to 3 and the byte after
  // them from 9 to 0.
  WriteU8(kList + 32, 0), WriteU8(kList + 33, 9);
  auto& callback = Double(slots::TestSceneCallbackA);
  // Any value but 0xFFFFFFFF will do here, so that the reset can be seen. The checks below read
  // the cache at +0 and at +76.
  WriteU32(kContext + scene::kCtxSamplerCache, 4);
  WriteU32(kList + 4, 0x82E17000);
  DrawListImage l(kCommands);
  l.Add(29);
  Draw(l);
  ASSERT_EQ(callback.count(), 1u);
  EXPECT_EQ(std::vector<uint64_t>(callback.last().r, callback.last().r + 4), (std::vector<uint64_t>{kInstance, 5, 6, 0x77}));
  EXPECT_EQ(ReadU32(kContext + scene::kCtxSamplerCache), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxSamplerCache + 76), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxSamplerBlocks), 0x82E17000u);
  EXPECT_EQ(ReadU8(kList + 32), 3);
  EXPECT_EQ(ReadU8(kList + 33), 0);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(DrawListTest, CallbackCommandsSteerLaterBranches) {
  // The callback clears branch bit 0 through the address it is given.
  auto& cb = Double(slots::TestSceneCallbackA, [](PPCContext& c, uint8_t* b) { rex::Store8(b, c.r7.u32, 2); });
  DrawListImage l(kCommands);
  const uint32_t call = l.AddWords(32, {slots::TestSceneCallbackA.guest_address(), 0, 0, 0xC0FFEE});
  const uint32_t branch = l.AddWords(39, {0});
  Marker(l, 1);
  const uint32_t two = Marker(l, 2);
  l.Add(29);
  l.Target(branch, 4, two);
  Draw(l);
  ASSERT_EQ(cb.count(), 1u);
  // The second argument is the address of the command's trailing data: a 4-byte head and three
  // words put 0xC0FFEE at +16.
  EXPECT_EQ(std::vector<uint64_t>(cb.last().r, cb.last().r + 5),
            (std::vector<uint64_t>{kContext, l.CommandAddress(call) + 16, kBlock, kInstance, kList + 32}));
  EXPECT_EQ(Markers(), (std::vector<uint64_t>{2}));
}

TEST_F(DrawListTest, RunawayListsEnd) {
  // A command shorter than its head ends the list; so does a jump to 0.
  DrawListImage l(kCommands);
  Marker(l, 1);
  // The size given here is 2. Stepping by it would land inside the same head, so marker 2 must
  // never be reached.
  l.AddRaw({0, 2, 1, 0});
  Marker(l, 2);
  Draw(l);
  EXPECT_EQ(Markers(), (std::vector<uint64_t>{1}));
  DrawListImage z(kCommands);
  // The operand is left at 0 on purpose, with no Target call to fill it in.
  z.AddWords(25, {0});
  Marker(z, 1);
  ClearCalls();
  Draw(z);
  EXPECT_TRUE(Markers().empty());
  // A list that jumps to itself stops after the command cap, with a line.
  DrawListImage loop(kCommands);
  const uint32_t self = loop.AddWords(25, {0});
  loop.Target(self, 4, self);
  // The capture has to exist before the draw, or the line would be missed. Hitting the cap ends
  // the list but is not reported as stopped.
  tb::test::LogCapture log;
  EXPECT_FALSE(Draw(loop).stopped);
  EXPECT_TRUE(log.Contains("without its end"));
}

// Opcode 20 turns a float into a register number, cutting toward zero and clamping to the signed
// 32-bit range: -3.9 gives -3, which is 0xFFFFFFFD, and 3e9 gives 0x7FFFFFFF. NaN gives
// 0x80000000, the same as a value that is too low.
TEST_F(DrawListTest, RegisterNumbersFromFloats) {
  const struct {
    float value;
    uint8_t selector;
    uint32_t offset, expected;
  } cases[] = {{3.9f, 0, scene::kCtxViewProjectionRegister, 3},
               {-3.9f, 1, scene::kCtxWorldRegister, 0xFFFFFFFD},
               {3e9f, 2, scene::kCtxPaletteRegister, 0x7FFFFFFF},
               {NAN, 2, scene::kCtxPaletteRegister, 0x80000000},
               {-3e9f, 2, scene::kCtxPaletteRegister, 0x80000000}};
  for (const auto& c : cases) {
    DrawListImage l(kCommands);
    std::vector<uint8_t> ops = Words({0, 0});
    tb::test::PutF32(ops, 0, c.value);
    // The selector is the first byte after the float and picks which context word receives the
    // number.
    ops[4] = c.selector;
    l.Add(20, ops);
    l.Add(29);
    Draw(l);
    EXPECT_EQ(ReadU32(kContext + c.offset), c.expected) << c.value;
  }
  // Selector 3 stores nothing.
  const uint32_t before = ReadU32(kContext + scene::kCtxViewProjectionRegister);
  DrawListImage l(kCommands);
  // 0x40A00000 is 5.0f, and the top byte of the second word puts 3 in the selector's place.
  std::vector<uint8_t> ops = Words({0x40A00000, 0x03000000});
  l.Add(20, ops);
  Draw(l);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxViewProjectionRegister), before);
}

// The draw is tessellated when the pass's bit is set in the last operand. The shift takes the pass
// modulo 64 and yields no bit from 32 up: pass 66 acts as pass 2, while pass 34 finds nothing even
// with all bits set.
TEST_F(DrawListTest, TessellatedDrawsByPassBitAndType) {
  // The image's per-type table: type 5 counts a * (n - 2) + b.
  WriteU32(scene::kImageTessellationTable + 8 * 5, 3);
  WriteU32(scene::kImageTessellationTable + 8 * 5 + 4, 1);
  const struct {
    uint32_t type, count, bits, pass;
    const char* call;
    uint64_t passed;
  } cases[] = {{4, 8, 1u << 2, 2, "DrawIndexedTessellatedVertices", 6},
               {5, 8, 1u << 2, 2, "DrawIndexedTessellatedVertices", 19},
               {4, 8, 1u << 3, 2, "DrawIndexedVertices", 8},
               {4, 8, 0xFFFFFFFF, 34, "DrawIndexedVertices", 8},
               {4, 8, 1u << 2, 66, "DrawIndexedTessellatedVertices", 6}};
  for (const auto& c : cases) {
    WriteU32(kContext + scene::kCtxPassIndex, c.pass);
    DrawListImage l(kCommands);
    l.AddWords(43, {c.type, c.count, 0x950, c.bits});
    l.Add(29);
    ClearCalls();
    Draw(l);
    ASSERT_EQ(CallNames(), (std::vector<std::string>{"SetIndices", c.call})) << c.pass;
    EXPECT_EQ(Calls("SetIndices")[0].r[1], 0x950u);
    EXPECT_EQ(Calls(c.call)[0].r[1], c.type);
    EXPECT_EQ(Calls(c.call)[0].r[4], c.passed) << c.type << " " << c.pass;
  }
}

TEST_F(DrawListTest, OcclusionQueriesStepThroughTheirStates) {
  // Query records are 20 bytes apart, so q is record 1, the index both commands below carry.
  const uint32_t queries = 0x82E18000, q = queries + 20;
  WriteU32(kBlock + 56, queries);
  WriteU32(q, 0x5150), WriteU32(q + 4, 1);
  // The matrix scales z by 3 and moves it by 30. The point's z of 5 must come out as 15; with the
  // translation it would be 45.
  WriteMatrix(kContext + scene::kCtxModelMatrix, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1});
  const auto list = [&] {
    DrawListImage l(kCommands);
    std::vector<uint8_t> ops = Words({1, 0, 0, 0});
    tb::test::PutF32(ops, 4, 1.0f), tb::test::PutF32(ops, 8, 2.0f), tb::test::PutF32(ops, 12, 5.0f);
    l.Add(59, ops);
    l.AddWords(60, {1});
    l.Add(29);
    return l;
  };
  // 0x7FFF is every low bit except 0x8000, the one that turns queries on.
  Draw(list(), 0x7FFF);  // queries off in this draw
  EXPECT_EQ(ReadU32(q + 4), 1u);
  EXPECT_TRUE(Calls("QueryIssue").empty());
  Draw(list(), 0x8000);
  // One list takes the query from state 1 to 3: the begin issues with flag 2 and the end with flag
  // 1.
  EXPECT_EQ(ReadU32(q + 4), 3u);
  const auto issued = Calls("QueryIssue");
  ASSERT_EQ(issued.size(), 2u);
  EXPECT_EQ(issued[0].r[0], 0x5150u);
  EXPECT_EQ(issued[0].r[1], 2u);
  EXPECT_EQ(issued[1].r[1], 1u);
  EXPECT_EQ(ReadF32(q + 16), 15.0f);  // the point's z turned, without the translation
  // An ended query is left alone; so is one in state 1 at its end.
  ClearCalls();
  Draw(list(), 0x8000);
  EXPECT_TRUE(Calls("QueryIssue").empty());
  WriteU32(q + 4, 1);
  // This list has an end without a begin. In state 1 nothing has been started, so the state must
  // stay 1.
  DrawListImage end(kCommands);
  end.AddWords(60, {1});
  Draw(end, 0x8000);
  EXPECT_EQ(ReadU32(q + 4), 1u);
}

TEST_F(DrawListTest, StreamsIndexObjectsAndBitGatedDraws) {
  const uint32_t records = 0x82E19000, bytes = 0x82E19100, objects = 0x82E19200;
  WriteU32(records + 16, 24), WriteU32(records + 20, 0xB1);  // record 1
  // One byte per stream selects its record. Both name record 1, so opcode 10 sets streams 0 and 1
  // from the same buffer and stride.
  WriteU8(bytes, 1), WriteU8(bytes + 1, 1);
  WriteU32(kBlock + 48, objects);
  WriteU32(objects, 0x82E19300), WriteU32(objects + 4, 0);
  WriteU32(0x82E19300 + 32, 0xB2), WriteU32(0x82E19300 + 44, 32);
  WriteU32(kBlock + 52, objects + 0x40);
  WriteU32(objects + 0x40, 0x82E19400);
  WriteU32(0x82E19400 + 32, 0x1B), WriteU32(0x82E19400 + 40, 9), WriteU32(0x82E19400 + 48, 5);
  const uint32_t indexes = 0x82E19500;
  // Stream 0 takes object 1, which is null, and stream 1 takes object 0, so opcode 54 makes a
  // single call.
  WriteU32(indexes, 1), WriteU32(indexes + 4, 0);
  WriteU8(kSets, 0x80);  // enabled bit 0 only
  DrawListImage l(kCommands);
  // The stream count is a halfword, at byte 8 of the operands here and at byte 4 for opcode 54.
  l.Add(10, [&] { auto o = Words({bytes, records, 0}); tb::test::PutU16(o, 8, 2); return o; }());
  l.Add(54, [&] { auto o = Words({indexes, 0}); tb::test::PutU16(o, 4, 2); return o; }());
  l.AddWords(56, {0, 0, 0});
  l.AddWords(57, {0, 0, 0, 3});  // bit 3 clear: no draw
  l.AddWords(48, {4, 6, 0x1C, 0});
  l.Add(29);
  Draw(l);
  // Three stream calls are two from opcode 10 and one from opcode 54. The two index and draw pairs
  // come from opcodes 56 and 48; the last operand of 48 is bit 0, which is on.
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"SetStreamSource", "SetStreamSource", "SetStreamSource",
                                                   "SetIndices", "DrawIndexedVertices", "SetIndices",
                                                   "DrawIndexedVertices"}));
  const auto s = Calls("SetStreamSource");
  // 94 / 3 is 31 in integers, so the shift is 63 and the expected last argument is 1.
  EXPECT_EQ(std::vector<uint64_t>(s[1].r, s[1].r + 6),
            (std::vector<uint64_t>{kDevice, 1, 0xB1, 0, 24, 0x8000000000000000ull >> (32 + 94 / 3)}));
  // Stream object 1 is 0: stream 0 of opcode 54 is left as it is.
  EXPECT_EQ(std::vector<uint64_t>(s[2].r, s[2].r + 5), (std::vector<uint64_t>{kDevice, 1, 0xB2, 0, 32}));
  EXPECT_EQ(Calls("DrawIndexedVertices")[0].r[1], 5u);
  EXPECT_EQ(Calls("DrawIndexedVertices")[0].r[4], 9u);
  EXPECT_EQ(Calls("SetIndices")[1].r[1], 0x1Cu);
}

// The skin command computes the palette and keeps its list and count in the
// context, where a later pop that asks for the palette takes them again.
TEST_F(DrawListTest, TheSkinCommandKeepsItsListForLaterPops) {
  const uint32_t skin = 0x82E19000;
  WriteU16(skin, 0), WriteU16(skin + 8, 0);
  // Fill three 64-byte matrices, one more than the command asks for, so that a write past the
  // second bone shows.
  for (uint32_t k = 0; k < 3 * 64; k += 4) WriteU32(kPalette + k, 0xA5A5A5A5);
  DrawListImage l(kCommands);
  // The bone count is the upper halfword of the second word, hence 2 shifted by 16.
  l.AddWords(18, {skin, 2u << 16});
  l.Add(35);
  l.AddWords(37, {1});
  l.Add(29);
  Draw(l);
  EXPECT_NE(ReadU32(kPalette + 64), 0xA5A5A5A5u) << "the second bone";
  EXPECT_EQ(ReadU32(kPalette + 128), 0xA5A5A5A5u) << "two bones only";
  EXPECT_EQ(ReadU32(kContext + scene::kCtxSkinList), skin);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxSkinCount), 2u);
}

TEST_F(DrawListTest, TransformStackRefusesOverflowAndUnderflow) {
  DrawListImage l(kCommands);
  // The depth stops at 127, so the last three of these 130 pushes are refused and the list runs on
  // to its end.
  for (int i = 0; i < 130; ++i) l.Add(35);
  l.Add(29);
  Draw(l);
  EXPECT_EQ(Depth(), 127u);
  DrawListImage down(kCommands);
  // 127 plain pops use up the whole stack, which leaves opcodes 37 and 38 to arrive at depth 0.
  for (int i = 0; i < 127; ++i) down.Add(36);
  down.AddWords(37, {0});
  down.Add(38);
  down.Add(29);
  ClearCalls();
  Draw(down);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_TRUE(Calls().empty());  // the refused pops upload nothing
}

}  // namespace
