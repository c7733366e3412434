// The custom difficulty's values the game reads back during a mission.
#include "game_setup/game_setup.h"
#include "stage_words/stage_words.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;

class DifficultyFactorsTest : public tb::test::GuestBench {};

TEST_F(DifficultyFactorsTest, TheCustomDifficultyIsReadBackOnlyAtDifficultyThree) {
  int32_t difficulty = 0;
  // The lambda captures difficulty by reference, so assigning the variable in the loop below
  // changes what the getters see without installing the double again.
  Double(slots::CurrentDifficulty, [&](PPCContext& c, uint8_t*) { c.r3.s64 = difficulty; });
  WriteF32(kConstA80, 0.0f);
  WriteF32(kConstAD8, 1.0f);
  // Four different rates, so a getter that reads a neighbour's word fails: the animation rate
  // expects the fourth, 4.5, the others the first three in order.
  WriteF32(kQ88Rate1, 1.5f);
  WriteF32(kQ88Rate2, 2.5f);
  WriteF32(kQ88Rate3, 3.5f);
  WriteF32(kQ88Rate4, 4.5f);
  struct Getter {
    const rex::GuestFunctionSlot* slot;
    float custom, neutral;
  };
  const Getter getters[] = {{&slots::AnimationRateForDifficulty, 4.5f, 0.0f},
                            {&slots::CharacterFactorForDifficulty, 1.5f, 1.0f},
                            {&slots::ShotDamageFactorForDifficulty, 2.5f, 1.0f},
                            {&slots::ShotHitRateFactorForDifficulty, 3.5f, 1.0f}};
  for (int32_t d : {0, 1, 2, 3}) {
    difficulty = d;
    for (const Getter& g : getters) EXPECT_EQ(Call(*g.slot).f32(), d == 3 ? g.custom : g.neutral) << g.slot->name();
  }
  // The loop left difficulty at 3, so this call still takes the custom branch.
  WriteF32(kQ88Rate2, 0.25f);  // a change takes effect at the next call
  EXPECT_EQ(Call(slots::ShotDamageFactorForDifficulty).f32(), 0.25f);
}

}  // namespace
