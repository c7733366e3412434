/*
 * Calls the character and model drawing entry points through their guest slots, with DrawModel and
 * SelectShaderTechnique replaced by recorders. The fixture lays out one character with a model, a
 * header with two resources and no body, and the tests change words of that layout to pick a path.
 * Results are read from the recorded arguments and from the render device's constants and group
 * mask in guest memory. The recorders keep counting through a test, so later counts build on
 * earlier calls.
 */
#include "characters/character_bodies.h"
#include "characters/characters.h"
#include "game/render_draw/draw_bench.h"
#include "render_device/render_device.h"
#include "render_models/render_models.h"

namespace {

using namespace tb;
using namespace tb::test;

constexpr uint32_t kChr = 0x30000000;
constexpr uint32_t kModel = 0x30000800;
constexpr uint32_t kHeader = 0x30000900;
constexpr uint32_t kDevice = 0x30100000;
constexpr uint32_t kBodyHeader = 0x30000A00;

class ModelDrawTest : public DrawBench {
 protected:
  void SetUp() override {
    DrawBench::SetUp();
    WriteU32(kRenderDeviceWord, kDevice);
    // The chain is character +28 to model, model +8 to header. The header then holds one resource
    // per graphics mode: the mode 1 test expects the one at +32, the mode 0 test the one at +40.
    WriteU32(kChr + 28, kModel);
    WriteU32(kModel + 8, kHeader);
    WriteU32(kHeader + 32, 0x31000000);
    WriteU32(kHeader + 40, 0x32000000);
    WriteU8(kChr + 6, 0xFF);  // no body
    // The lights test reads these bits back as w, the fourth word of a lit light's second
    // constant.
    WriteF32(0x824202DC, 0.25f);
    draw_ = &Double(slots::DrawModel);
    select_ = &Double(slots::SelectShaderTechnique);
  }
  // A register is 16 bytes from device +0x780, so Constant(9, 3) reads device + 0x780 + 144 + 12.
  uint32_t Constant(uint32_t reg, unsigned k) { return ReadU32(kDevice + 0x780 + 16 * reg + 4 * k); }
  // Groups of four registers count down from the top bit: registers 8..11 are group 2, bit 61, and
  // registers 20..23 are group 5, bit 58.
  uint64_t Mask() { return rex::Load64(base(), kDevice); }
  CallRecorder* draw_ = nullptr;
  CallRecorder* select_ = nullptr;
};

TEST_F(ModelDrawTest, WrappersFixTheMatricesAndPassTheRest) {
  const uint32_t record = 0x30002000, inner = 0x30002100;
  // Two hops lead to the model. DrawModelIndirect follows both, while DrawModelInstancePasses
  // stops after the first and hands on inner itself.
  WriteU32(record + 8, inner);
  WriteU32(inner + 20, kModel);
  struct Case {
    const rex::GuestFunctionSlot* slot;
    uint32_t arg1, left;
  };
  const Case cases[] = {{&slots::DrawModelWithBuffers, kModel, draw::kMatrixSlot5},
                        {&slots::DrawModelDefault, kModel, draw::kMatrixSlot4},
                        {&slots::DrawModelIndirect, record, draw::kMatrixSlot5}};
  for (const Case& c : cases) {
    // The wrapper's fourth argument, 0x18, must arrive as DrawModel's seventh, because the matrix
    // arguments are put in between.
    Call(*c.slot, {c.arg1, 1, 200, 0x18});
    const RecordedCall& r = draw_->last();
    EXPECT_EQ(r.r[0], kModel);
    EXPECT_EQ(r.r[1], 1u);
    EXPECT_EQ(r.r[2], 200u);
    EXPECT_EQ(r.r[3], 0u);
    EXPECT_EQ(r.r[4], c.left);
    EXPECT_EQ(r.r[5], 0u);
    EXPECT_EQ(r.r[6], 0x18u);
  }

  auto& passes = Double(slots::DrawCharacterModelPasses);
  Call(slots::DrawModelInstancePasses, {record, 1, 2, 3, 4, 5});
  EXPECT_EQ(passes.last().r[0], inner);
  for (unsigned k = 1; k < 6; ++k) EXPECT_EQ(passes.last().r[k], k);
}

TEST_F(ModelDrawTest, LightsFillTheConstantsAndMarkTheirGroups) {
  for (uint32_t k = 0; k < 4; ++k) WriteU32(0x82F0E760 + 4 * k, 0xE0 + k);  // the spare vector
  for (uint32_t i = 0; i < 7; ++i) {
    // The values encode light and word, so a swapped source shows up. The second vector has just
    // three words, 12 bytes apart: light 2, word 1 is 0x411.
    for (uint32_t k = 0; k < 4; ++k) WriteU32(kChr + 564 + 16 * i + 4 * k, 0x100 * i + k);
    for (uint32_t k = 0; k < 3; ++k) WriteU32(kChr + 480 + 12 * i + 4 * k, 0x200 * i + 0x10 + k);
  }
  const uint32_t w = ReadU32(0x824202DC);
  struct Case {
    int32_t count;
    uint32_t flags;
    int lights;  // constants taken from the character, the rest from the spare vector
  };
  // A count of 9 is held to 7. Zero and negative counts write no constants and drop bit 0x02 from
  // the flags.
  for (const Case c : {Case{3, 0x52, 3}, Case{9, 0x52, 7}, Case{0, 0x50, -1}, Case{-2, 0x50, -1}}) {
    // Mask and registers are reset for each count, or the constants of the previous case could
    // pass for new ones.
    rex::Store64(base(), kDevice, 0);
    for (uint32_t a = 0x780; a < 0x780 + 16 * 24; a += 4) WriteU32(kDevice + a, 0xDEAD);
    WriteU32(kChr + 476, static_cast<uint32_t>(c.count));
    Call(slots::DrawCharacterModelPasses, {kChr, 1, 2, 3, 4, 5});
    EXPECT_EQ(draw_->last().r[6], c.flags) << c.count;
    for (unsigned k = 0; k < 5; ++k) EXPECT_EQ(draw_->last().r[k + 1], k + 1);
    if (c.lights < 0) {
      EXPECT_EQ(Mask(), 0u);
      EXPECT_EQ(Constant(8, 0), 0xDEADu);
      continue;
    }
    // Registers 8..21: groups 2..5.
    EXPECT_EQ(Mask(), 0xFull << 58) << c.count;
    // Light i owns registers 8 + 2i and 9 + 2i, so light 6 ends at 21 and register 22 must keep
    // its filler.
    for (int i = 0; i < 7; ++i) {
      for (unsigned k = 0; k < 4; ++k) {
        const bool lit = i < c.lights;
        EXPECT_EQ(Constant(8 + 2 * i, k), lit ? 0x100u * i + k : 0xE0 + k) << i;
        EXPECT_EQ(Constant(9 + 2 * i, k), lit ? (k < 3 ? 0x200u * i + 0x10 + k : w) : 0xE0 + k) << i;
      }
    }
    EXPECT_EQ(Constant(22, 0), 0xDEADu);
  }
  // Both technique switches off on the mode-0 resource before each first draw.
  EXPECT_EQ(select_->calls[0].r[0], 0x32000000u);
  EXPECT_EQ(select_->calls[0].r[1], 0x82002F20u);
  EXPECT_EQ(select_->calls[1].r[1], 0x82002F10u);
  EXPECT_EQ(select_->calls[1].r[2], 0u);

  WriteU32(kChr + 28, 0);
  const size_t draws = draw_->count();
  Call(slots::DrawCharacterModelPasses, {kChr});
  EXPECT_EQ(draw_->count(), draws);
}

TEST_F(ModelDrawTest, BodyPassDrawsAgainWithTheBodySceneAndItsSwitches) {
  WriteU8(tb::kGraphicsMode, 1);
  WriteU8(kChr + 6, 2);
  WriteU8(0x8242023F, 1);
  WriteU32(kBodyHeader + 32, 0x33000000);
  const uint32_t nodes = 0x30003000, node4 = 0x30003100, a = 0x30003200, b = 0x30003300;
  const uint32_t v = 0x30003400, x = 0x30003500;
  // Offset 16 is entry 4 of a table of words. From there the path to the two switch nodes is state
  // word, v, x, then a at +4 and b at +0.
  WriteU32(kHeader + 8, nodes);
  WriteU32(nodes + 16, node4);
  WriteU32(0x30004000, v);  // node 4's state word
  WriteU32(v + 8, x);
  WriteU32(x + 4, a);
  WriteU32(x + 0, b);
  WriteU32(0x30004004, 7);  // node A on
  WriteU32(0x30004008, 3);  // node B on
  WriteU32(0x3000400C, 0);  // any other node off
  // The double returns the address of a node's state word, not its value, so the code under test
  // has to load it.
  Double(slots::ModelNodeState, [&](PPCContext& c, uint8_t*) {
    const uint32_t n = c.r4.u32;
    c.r3.u64 = n == node4 ? 0x30004000 : n == a ? 0x30004004 : n == b ? 0x30004008 : 0x3000400C;
  });
  auto& body = DoubleReturning(slots::BodyModelOf, kBodyHeader);
  auto& walk = Double(slots::ModelRefreshSelectors);

  Call(slots::DrawCharacterModelPasses, {kChr, 1, 2, 3, 4, 5});

  EXPECT_EQ(body.last().r[0], 2u);
  EXPECT_EQ(walk.last().r[0], kModel);
  // The body's scene is still in the override word after the call returns.
  EXPECT_EQ(ReadU32(tb::kModelSceneOverride), 0x33000000u);
  ASSERT_EQ(draw_->count(), 2u);
  EXPECT_EQ(draw_->calls[0].r[6], 0x50u);
  EXPECT_EQ(draw_->calls[1].r[6], 0x48u);
  // Two switches come with each draw, first on the character's own resource, then on the body's.
  // The state words 7 and 3 both arrive as 1.
  ASSERT_EQ(select_->count(), 4u);
  EXPECT_EQ(select_->calls[0].r[0], 0x31000000u);
  EXPECT_EQ(select_->calls[2].r[0], 0x33000000u);
  EXPECT_EQ(select_->calls[2].r[1], 0x82002F08u);
  EXPECT_EQ(select_->calls[2].r[2], 1u);
  EXPECT_EQ(select_->calls[3].r[1], 0x82002EFCu);
  EXPECT_EQ(select_->calls[3].r[2], 1u);

  // Without the toggle byte the character is drawn once.
  WriteU8(0x8242023F, 0);
  Call(slots::DrawCharacterModelPasses, {kChr, 1, 2, 3, 4, 5});
  EXPECT_EQ(draw_->count(), 3u);
}

TEST_F(ModelDrawTest, FrontEndSettersKeepTheirValues) {
  // The flag is a byte: 0x1234 is stored as 0x34, and the cut value is also what the call returns.
  EXPECT_EQ(Call(slots::SetModelDrawFlag, {0x1234}).u32(), 0x34u);
  EXPECT_EQ(ReadU8(draw::kFrontEndGraphicsMode), 0x34u);
  EXPECT_EQ(Call(slots::SetModelDrawParameter, {0x30005000}).u32(), 0x30005000u);
  EXPECT_EQ(ReadU32(tb::kModelSceneOverride), 0x30005000u);
}

}  // namespace
