#pragma once
// Calls shared by the action starters, handlers and hit reactions: animation
// starts with their float arguments, the random draws and held-object tests.
#include <cmath>
#include <limits>

#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "characters/character_slots.h"
#include "characters/characters.h"
#include "core_random/core_random.h"
#include "game_items/items.h"
#include "stage_objects/object_records.h"

namespace tb::action {

inline constexpr uint32_t kNoOneHandedFlag = 0x100;  // item flag: no one-handed poses

inline float F(const uint8_t* base, uint32_t constant) { return ImageFloat(base, constant); }

inline uint32_t Model(const uint8_t* base, uint32_t chr) { return View<CharacterRecord>(base, chr).model; }

inline void AnimStartCall(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t anim, uint32_t mirror, float start,
                          float speed, float blend) {
  slots::AnimStart.Call(ctx, base, model, anim, mirror, start, speed, blend);
}

inline void AnimStartCaptureCall(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t anim, uint32_t mirror,
                                 float start, float speed, float blend, uint32_t capture) {
  slots::AnimStartWithCaptureFlag.Call(ctx, base, model, anim, mirror, start, speed, blend, capture);
}

inline void SetEndFrame(PPCContext& ctx, uint8_t* base, uint32_t model, float frame) {
  slots::AnimSetEndFrame.Call(ctx, base, model, frame);
}

inline void SetLoop(PPCContext& ctx, uint8_t* base, uint32_t model, float restart, float blend) {
  slots::AnimSetLoop.Call(ctx, base, model, restart, blend);
}

inline float FloatResult(PPCContext& ctx) { return static_cast<float>(ctx.f1.f64); }

inline float CurrentFrame(PPCContext& ctx, uint8_t* base, uint32_t model) {
  slots::AnimCurrentFrame.Call(ctx, base, model);
  return FloatResult(ctx);
}
inline float EndFrame(PPCContext& ctx, uint8_t* base, uint32_t model) {
  return slots::AnimEndFrame.Call(ctx, base, model);
}
// Ended when the current frame is not below the end frame; NaN counts as ended.
inline bool AnimEnded(PPCContext& ctx, uint8_t* base, uint32_t model) {
  const float current = CurrentFrame(ctx, base, model);
  const float end = EndFrame(ctx, base, model);
  return !(current < end);
}

inline float Facing(PPCContext& ctx, uint8_t* base, uint32_t model) {
  return slots::ModelRootStateValue.Call(ctx, base, model);
}

// Two draws; the low bit of the second decides.
inline uint32_t RandomBitOfSecond(PPCContext& ctx, uint8_t* base) {
  slots::RandomInt.Call(ctx, base);
  return slots::RandomInt.Call(ctx, base) & 1;
}

inline uint32_t HeldItem(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t hand) {
  return slots::CharacterHeldItem.Call(ctx, base, chr, hand);
}
// Item code of a held object: signed byte +128 of the object's owner record.
inline int32_t HeldItemCode(const uint8_t* base, uint32_t object) {
  return View<ItemObjectRecord>(base, View<PositionRecord>(base, object).owner).code;
}
inline bool ItemAllowsOneHanded(PPCContext& ctx, uint8_t* base, uint32_t object) {
  return slots::ItemHasFlag.Call(ctx, base, static_cast<uint32_t>(HeldItemCode(base, object)), kNoOneHandedFlag) == 0;
}

// Float to 32-bit integer as the console converts: toward zero, saturating,
// NaN to the lowest value.
inline int32_t ToIntSaturating(double v) {
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

inline float LerpBySkill(PPCContext& ctx, uint8_t* base, uint32_t chr, float a, float b) {
  slots::BlendByCharacterRating.Call(ctx, base, chr, a, b);
  return FloatResult(ctx);
}
inline float LerpBySecondSkill(PPCContext& ctx, uint8_t* base, uint32_t chr, float a, float b) {
  slots::CharacterLerpBySecondSkill.Call(ctx, base, chr, a, b);
  return FloatResult(ctx);
}

inline void ResetAction(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  slots::CharacterResetAction.Call(ctx, base, chr);
}

// Animations the action starters and handlers share.
inline constexpr uint32_t kTurnReactionAnim = 0x82C7DB20;
inline constexpr uint32_t kBackingAnim = 0x82C7C180;
inline constexpr uint32_t kDisarmedAnim = 0x82C7C304;

}  // namespace tb::action
