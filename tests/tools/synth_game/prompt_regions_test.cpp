// The synthetic game's prompt regions: the pointer, which moves in the
// front end's 440 x 330 plane, picks each prompt where it is drawn, as a
// player's copy's regions lie around its prompts.
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/front_end_words.h"
#include "support/front_end_bench.h"
#include "support/synthetic_stage.h"
#include "synthetic_fonts.h"

namespace {

using namespace tb;

class PromptRegionsTest : public test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    InstallFunctionTable();
    for (const auto& [at, value] : test::SyntheticPromptRegionFloats()) WriteF32(at, value);
  }
  struct Box {
    int32_t left, top, right, bottom;
    float x() const { return 0.5f * static_cast<float>(left + right); }
    float y() const { return 0.5f * static_cast<float>(top + bottom); }
  };
  // The prompts' bars, lit, each drawn at its place: first, second, back.
  std::vector<Box> Bars(int32_t height) {
    for (uint32_t id : {39940u, 39941u, 39942u}) Measures("T" + std::to_string(id), height, 40);
    for (uint32_t word : {kPointerOnPrompt1, kPointerOnPrompt2, kBackHighlight}) WriteU32(word, 1);
    Call(slots::DrawPromptFirst);
    Call(slots::DrawPromptSecond, {0});
    Call(slots::DrawPromptThird);
    std::vector<Box> boxes;
    for (const auto& bar : Calls("DrawSelectionBar")) boxes.push_back({bar.s(3), bar.s(4), bar.s(5), bar.s(6)});
    return boxes;
  }
  bool OnBack() { return Call(slots::CursorOnBackRegion).u32() != 0; }
  bool OnSecond() { return Call(slots::CursorOnSecondPrompt).u32() != 0; }
  // The screens' first prompt: right of the column's edge, above the second's band.
  bool OnFirst(float x, float y) {
    return x > ReadF32(kPromptRegionLeft) && y <= ReadF32(kSecondPromptTop);
  }
};

TEST_F(PromptRegionsTest, ThePointerPicksEachPromptWhereItIsDrawn) {
  for (auto kind : {synth::SyntheticFontKind::kMain, synth::SyntheticFontKind::kSmall}) {
    const auto boxes = Bars(synth::SyntheticFontLineHeight(kind));
    ClearCalls();
    ASSERT_EQ(boxes.size(), 3u);
    for (const Box& b : boxes) {
      EXPECT_GT(b.x(), 0.0f);
      EXPECT_LT(b.x(), 440.0f);  // inside the plane the pointer reaches
      EXPECT_LT(b.y(), 330.0f);
    }
    Cursor(boxes[0].x(), boxes[0].y());
    EXPECT_TRUE(OnFirst(boxes[0].x(), boxes[0].y()));
    EXPECT_FALSE(OnSecond());
    EXPECT_FALSE(OnBack());
    Cursor(boxes[1].x(), boxes[1].y());
    EXPECT_FALSE(OnFirst(boxes[1].x(), boxes[1].y()));
    EXPECT_TRUE(OnSecond());
    EXPECT_FALSE(OnBack());
    Cursor(boxes[2].x(), boxes[2].y());
    EXPECT_FALSE(OnSecond());
    EXPECT_TRUE(OnBack());
    // Left of the prompts' column the list keeps the pointer.
    Cursor(static_cast<float>(boxes[2].left) - 40.0f, boxes[2].y());
    EXPECT_FALSE(OnBack());
  }
}

}  // namespace
