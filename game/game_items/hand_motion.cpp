// Per-hand motion values moved once per frame by the game step: the raise
// value towards its cap or zero, the cycle value up to the item's cap and
// back down while rounds are loaded, and the bob value of both hands.
#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "game_items/items.h"
#include "game_state.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::items;

float frame_step(const uint8_t* base) { return LoadF32(base, kFrameStepFloat); }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StepHandRaise, uint32_t h, uint32_t mode_word) {
  auto& hand = Hand(base, CurrentPlayer(base), h);
  const uint32_t mode = mode_word;
  const float step = frame_step(base);
  float v = hand.raise;
  if (mode == 0) {
    const float zero = ImageFloat(base, kConstA80);
    if (v > zero) v = FusedMulAdd(-step, ImageFloat(base, kDegreesToRadians), v);
    if (v < zero) v = zero;
  } else {
    const int32_t item = hand.item;
    const float cap = ImageFloat(base, item == kItemShortRaiseA || item == kItemShortRaiseB
                                           ? kImageRaiseCapShort
                                           : kConst3698);
    if (v < cap) v = FusedMulAdd(step, ImageFloat(base, kImageRaiseUp), v);
    if (v > cap) v = cap;
  }
  hand.raise = v;
}

TB_GUEST_SIGNED_FUNCTION(StepHandCycle, uint32_t h) {
  auto& hand = Hand(base, CurrentPlayer(base), h);
  const float cap = ItemProperties(base, LocalItem(hand)).cycle_cap;
  const float rate = frame_step(base) * cap;
  float w = hand.cycle;
  if (hand.draw_notice != 0) {
    if (w < cap) w = FusedMulAdd(rate, ImageFloat(base, kConst3264), w);
    if (w >= cap) {
      w = cap;
      hand.draw_notice = 0;
    }
  } else {
    // An empty item stays where it is.
    if (!(hand.rounds > 0)) return;
    const float zero = ImageFloat(base, kConstA80);
    if (w > zero) w = FusedMulAdd(-rate, ImageFloat(base, kImageCycleFall), w);
    if (w < zero) w = zero;
  }
  hand.cycle = w;
}

TB_GUEST_SIGNED_FUNCTION(SetHandBob, double angle) {
  const uint32_t player = CurrentPlayer(base);
  for (uint32_t h = 0; h < 2; ++h) {
    ctx.f1.f64 = angle;
    TB_CALL(CrtCos);
    const float lift = static_cast<float>(ImageFloat(base, kConstAD8) - ctx.f1.f64);
    Hand(base, player, h).bob = lift * ImageFloat(base, kConstADC);
  }
}
