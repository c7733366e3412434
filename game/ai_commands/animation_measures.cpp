// Figures the character actions take from the animation data, worked out
// when the first stage starts: choices per hit-animation group, the measures
// of the animation tables and the travel per frame of the nine walk cycles.
#include "ai_commands/ai_commands.h"
#include "ai_commands/animation_measures.h"
#include "character_models/character_models.h"
#include "character_models/animated_model.h"
#include "characters/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;

namespace tb {
namespace {

constexpr uint32_t kHitGroupSize = 44, kHitChoiceSize = 28;
// The walk cycles in the order of the travel table: families A, B, C by
// movement mode; the last reuses family B's mode-2 cycle.
constexpr uint32_t kWalkCycles[kWalkCycleCount] = {0x82C7BE2C, 0x82C7BEE8, 0x82C7BE84, 0x82C8004C, 0x82C7F5B4,
                                                   0x82C7F60C, 0x82C8030C, 0x82C80368, 0x82C7F60C};

uint32_t count_choices(const uint8_t* base, uint32_t list) {
  uint32_t n = 0;
  while (Load32(base, list + kHitChoiceSize * n) != 0) ++n;
  return n;
}

uint32_t measure(PPCContext& ctx, uint8_t* base, uint32_t table) {
  return slots::AttackAnimTableTurnRates.Call(ctx, base, table);
}

// One frame of the animation's root channel: its value, and the components in `out`.
uint32_t root_channel(PPCContext& ctx, uint8_t* base, uint32_t animation, int32_t frame, uint32_t out) {
  return slots::AnimChannelValue.Call(ctx, base, 0u, 0u, kAnimDecodeBuffer, animation, static_cast<uint32_t>(frame),
                                      out);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(AnimationMeasuresSetup) {
  for (uint32_t group = kHitAnimTable; Load32(base, group) != 0xFFFFFFFF; group += kHitGroupSize) {
    for (const uint32_t field : {28u, 36u}) {
      const uint32_t list = Load32(base, group + field);
      if (list != 0) Store32(base, group + field + 4, count_choices(base, list));
    }
  }
  for (uint32_t t = 0; t < kRecordPointerTableCount; ++t) {
    slots::AnimRecordMeasureList.Call(ctx, base, kRecordPointerTables + 4 * kRecordPointerTableEntries * t);
  }
  measure(ctx, base, kAnimStepTable);
  measure(ctx, base, kSecondAnimTable);
  UnplacedDataMissing(base, kRecordPointerTables, 6 * 128, "kRecordPointerTables, kSecondAnimTable",
                      "no hit-animation choice or animation turn is measured beyond the step table's");
  const float scale = ImageFloat(base, kTravelScale);
  for (uint32_t i = 0; i < kWalkCycleCount; ++i) {
    const uint32_t animation = kWalkCycles[i];
    const uint32_t frames = View<AnimationHead>(base, animation).frame_count.get();
    const int32_t sum = slots::AnimRootTravelSum.Call(ctx, base, animation, 0, static_cast<int32_t>(frames) - 1);
    StoreF32(base, kWalkCycleTravel + 4 * i, static_cast<float>(sum) * scale / static_cast<float>(frames));
  }
}

TB_GUEST_SIGNED_FUNCTION(AnimRecordMeasureList, uint32_t table) {
  for (uint32_t i = 0; i < kRecordPointerTableEntries; ++i) {
    auto& choices = View<ChoiceList>(base, Load32(base, table + 4 * i));
    if (static_cast<int32_t>(choices.count.get()) < 0) choices.count = measure(ctx, base, choices.entries);
  }
}

TB_GUEST_SIGNED_FUNCTION(AnimRootTravelSum, uint32_t animation, int32_t from, int32_t to) {
  GuestFrame frame(ctx, 16);
  const uint32_t out = frame.locals();
  int32_t sum = 0;
  for (int32_t f = from; f < to; ++f) {
    root_channel(ctx, base, animation, f, out);
    sum += static_cast<int16_t>(Load16(base, out + 4));
  }
  return sum;
}

TB_GUEST_SIGNED_FUNCTION(AnimRootSum16, uint32_t animation, int32_t from, int32_t to) {
  GuestFrame frame(ctx, 16);
  const uint32_t out = frame.locals();
  uint16_t sum = 0;
  for (int32_t f = from; f < to; ++f) sum = static_cast<uint16_t>(sum + root_channel(ctx, base, animation, f, out));
  return sum;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_animation_measures_setup{tb::CharactersCallsUp().animation_measures_setup,
                                                         tb::slots::AnimationMeasuresSetup};
}  // namespace
