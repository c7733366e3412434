// The once-per-step copy of the pad layer into the pad block.
#include "game_pads/pads.h"
#include "players/local_players.h"
#include "players/pad_rumble.h"

namespace {

using namespace tb;

struct ButtonMapping {
  uint32_t xinput;
  uint32_t game;
};

// The right shoulder has no game button.
constexpr ButtonMapping kButtonMap[] = {
    {0x1000, kGameButtonA},          {0x2000, kGameButtonB},        {0x4000, kGameButtonX},
    {0x8000, kGameButtonY},          {0x0010, kGameButtonStart},    {0x0020, kGameButtonBack},
    {0x0001, kGameButtonUpDpad},     {0x0002, kGameButtonDownDpad}, {0x0004, kGameButtonLeftDpad},
    {0x0008, kGameButtonRightDpad},  {0x0100, kGameButtonFire},     {0x0040, kGameButtonLeftThumb},
    {0x0080, kGameButtonRightThumb},
};

uint32_t game_buttons(uint32_t xinput) {
  uint32_t game = 0;
  for (const auto& m : kButtonMap)
    if (xinput & m.xinput) game |= m.game;
  return game;
}

// The pad layer's stick integers become the game's floats; each product is
// rounded to single precision, the first scale first.
float scale_stick(const uint8_t* base, int32_t v) {
  float first = static_cast<float>(v) * ImageFloat(base, kStickScaleFirst);
  return first * ImageFloat(base, kStickScaleSecond);
}

void read_stick(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<GuestFn<void(uint32_t, uint32_t, uint32_t)>>& slot,
                uint32_t pad, uint32_t words, be<float>& x, be<float>& y) {
  slot.Call(ctx, base, pad, words, words + 4);
  x = scale_stick(base, static_cast<int32_t>(Load32(base, words)));
  y = scale_stick(base, static_cast<int32_t>(Load32(base, words + 4)));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(UpdatePadBlock) {
  GuestFrame frame(ctx, 16);
  const uint32_t words = frame.locals();
  const uint32_t triggers = words + 8;
  auto& block = View<PadBlock>(base, kPadBlock);
  // Every pad, connected or not: a missing pad keeps what the layer holds.
  for (uint32_t pad = 0; pad < kPadCount; ++pad) {
    block.previous_left_x[pad] = block.left_x[pad];
    block.previous_left_y[pad] = block.left_y[pad];
    block.previous_right_x[pad] = block.right_x[pad];
    block.previous_right_y[pad] = block.right_y[pad];
    block.previous_held[pad] = block.held[pad];

    read_stick(ctx, base, slots::PadRecordWord276, pad, words, block.left_x[pad], block.left_y[pad]);
    read_stick(ctx, base, slots::PadRecordWord284, pad, words, block.right_x[pad],
               block.right_y[pad]);

    uint32_t held = game_buttons(slots::PadHeldButtons.Call(ctx, base, pad));
    slots::PadRecordByte316.Call(ctx, base, pad, triggers, triggers + 1);
    if (Load8(base, triggers) > kTriggerThreshold) held |= kGameButtonLeftTrigger;
    if (Load8(base, triggers + 1) > kTriggerThreshold) held |= kGameButtonFire;
    block.held[pad] = held;
    block.pressed[pad] = held & ~block.previous_held[pad];
  }
}
