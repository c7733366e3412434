#pragma once
// The game's view of the four pads: one block of sticks and buttons, copied
// from the pad layer once per game step so every reader of a step sees the
// same snapshot; the stick hooks and shaping routines around the pad layer;
// and the per-player input step that hands a pad to the player update.
#include "image_constants.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kPadCount = 4;

// Arrays hold one element per pad.
struct PadBlock {
  be<float> left_x[4];            // +0x000, scaled
  be<float> left_y[4];            // +0x010
  be<float> previous_left_x[4];   // +0x020
  be<float> previous_left_y[4];   // +0x030
  be<float> right_x[4];           // +0x040
  be<float> right_y[4];           // +0x050
  be<float> previous_right_x[4];  // +0x060
  be<float> previous_right_y[4];  // +0x070
  be<uint32_t> held[4];           // +0x080, game layout
  be<uint32_t> previous_held[4];  // +0x090
  uint8_t unused_a0[16];
  be<uint32_t> pressed[4];  // +0x0B0, held now and not in the previous update
  // Only the sign bit is tested: set, the queries answer idle values for a
  // pad that is not connected. Nothing writes it; the image gives its value.
  be<uint32_t> connection_check;  // +0x0C0
  uint8_t unused_c4[76];
  // Queries that answered for a disconnected pad. Nothing reads them.
  be<uint32_t> idle_left_axis[4];   // +0x110
  be<uint32_t> idle_right_axis[4];  // +0x120
  be<uint32_t> idle_held[4];        // +0x130
  be<uint32_t> idle_pressed[4];     // +0x140
};
static_assert(offsetof(PadBlock, held) == 0x80 && offsetof(PadBlock, pressed) == 0xB0);
static_assert(offsetof(PadBlock, connection_check) == 0xC0);
static_assert(offsetof(PadBlock, idle_left_axis) == 0x110 && sizeof(PadBlock) == 0x150);

inline constexpr uint32_t kPadBlock = 0x82F1E760;
inline constexpr uint32_t kPadConnectionCheckBit = 0x80000000;

// Buttons in the game's layout, as every pad query takes its masks.
inline constexpr uint32_t kGameButtonRightDpad = 0x0100;
inline constexpr uint32_t kGameButtonLeftDpad = 0x0200;
inline constexpr uint32_t kGameButtonDownDpad = 0x0400;
inline constexpr uint32_t kGameButtonUpDpad = 0x0800;
inline constexpr uint32_t kGameButtonStart = 0x1000;
inline constexpr uint32_t kGameButtonLeftTrigger = 0x2000;
inline constexpr uint32_t kGameButtonB = 0x4000;
inline constexpr uint32_t kGameButtonA = 0x8000;
inline constexpr uint32_t kGameButtonX = 0x10000;
inline constexpr uint32_t kGameButtonY = 0x20000;
inline constexpr uint32_t kGameButtonLeftThumb = 0x40000;
inline constexpr uint32_t kGameButtonRightThumb = 0x80000;
inline constexpr uint32_t kGameButtonBack = 0x100000;
// The left shoulder and the right trigger share one game button.
inline constexpr uint32_t kGameButtonFire = 0x0020;
// A trigger byte above this counts as pressed.
inline constexpr uint32_t kTriggerThreshold = 15;

// Image constants of the pad block.
inline constexpr uint32_t kStickScaleFirst = 0x82003280;
inline constexpr uint32_t kStickScaleSecond = 0x8200327C;
inline constexpr uint32_t kRumbleLevelA = 0x8242048C;
inline constexpr uint32_t kRumbleLevelB = 0x82420490;

// Image constants of the stick shaping.
inline constexpr uint32_t kSquareBandHigh = 0x82000AB8;        // f64
inline constexpr uint32_t kSquareBandLow = 0x82000AB0;         // f64
inline constexpr uint32_t kSquareBlendInput = 0x82000A98;      // f64
inline constexpr uint32_t kStickFloatFactor = 0x82000A94;      // f32

}  // namespace tb

// Copies the pad layer's sticks, buttons and triggers of all four pads into
// the pad block.
TB_DECLARE_GUEST_SIGNED(UpdatePadBlock, 0x8209FEE0, void())
// (pad) -> f1: one stick axis of the pad block, or the idle value.
TB_DECLARE_GUEST_SIGNED(PadAxis0, 0x820A0148, double(uint32_t))  // left x
TB_DECLARE_GUEST_SIGNED(PadAxis1, 0x820A0248, double(uint32_t))  // left y
TB_DECLARE_GUEST_SIGNED(PadAxis2, 0x820A01C8, double(uint32_t))  // left x, previous update
TB_DECLARE_GUEST_SIGNED(PadAxis3, 0x820A02C8, double(uint32_t))  // left y, previous update
TB_DECLARE_GUEST_SIGNED(PadAxis4, 0x820A0348, double(uint32_t))  // right x
TB_DECLARE_GUEST_SIGNED(PadAxis5, 0x820A0448, double(uint32_t))  // right y
TB_DECLARE_GUEST_SIGNED(PadAxis6, 0x820A03C8, double(uint32_t))  // right x, previous update
TB_DECLARE_GUEST_SIGNED(PadAxis7, 0x820A04C8, double(uint32_t))  // right y, previous update
// PadButtonsHeld, (pad, mask) -> held buttons AND mask: render_text/pad_buttons.h
// (pad, mask) -> buttons pressed in this update AND mask; none while the
// debug menu is open.
TB_DECLARE_GUEST_SIGNED(PadButtonPressed, 0x820A05B8, uint32_t(uint32_t, uint32_t))
// (pad, a, b) -> a value between a and b from the left stick's x or y, for
// menu stepping.
TB_DECLARE_GUEST_SIGNED(PadStickLerpX, 0x820A0648, int32_t(uint32_t, int32_t, int32_t))  // also known as PadStickPushedA
TB_DECLARE_GUEST_SIGNED(PadStickLerpY, 0x820A06D8, int32_t(uint32_t, int32_t, int32_t))  // also known as PadStickPushedB
// (pad or -1 for none, f1 time)
TB_DECLARE_GUEST_SIGNED(PadRumble, 0x820A0768, void(int32_t, double))
// -> number of connected pads
TB_DECLARE_GUEST_SIGNED(CountConnectedPads, 0x8209FE50, uint32_t())
// (pad) -> 1 when connected, else 0
TB_DECLARE_GUEST_SIGNED(PadConnected, 0x8209FEB0, uint32_t(uint32_t))  // also known as PadStateForPlayer

// Pad layer reset, the game's four stick hooks, filter records' start.
TB_DECLARE_GUEST_SIGNED(PadSetup, 0x82091220, void())
// (pad, address of x, address of y): float stick hook, scales both in place.
TB_DECLARE_GUEST_SIGNED(StickFloatScale, 0x82090FC8, void(uint32_t, uint32_t, uint32_t))
// (record, right, value): the learning flag of a stick filter record.
TB_DECLARE_GUEST_SIGNED(SetStickFilterFlag, 0x82090B68, void(uint32_t, uint8_t, uint8_t))
// (address of x, address of y): stretches a stick pair towards the square.
// Also known as StickResponseCurveB: the pad control shapes the walking stick
// of layouts 0 and 2 with it.
TB_DECLARE_GUEST_SIGNED(StickToSquare, 0x82091118, void(uint32_t, uint32_t))
// (address of x, address of y): as StickToSquare, blended with the input.
// Also known as StickResponseCurveA: both sticks of the other layouts.
TB_DECLARE_GUEST_SIGNED(StickSquareBlend, 0x82090FF0, void(uint32_t, uint32_t))

// (f1 frame time): hands the current player's pad to the player update or
// the debug view, then the stick filter flags and the step's statistics.
TB_DECLARE_GUEST_SIGNED(PlayerInputStep, 0x8209F170, void(double))


namespace tb {
// The type every PadAxis slot shares, for callers that pick an axis.
using PadAxisSlot = SignedGuestSlot<GuestFn<double(uint32_t)>>;
// The type of PadStickLerpX and PadStickLerpY.
using PadStickLerpSlot = SignedGuestSlot<GuestFn<int32_t(uint32_t, int32_t, int32_t)>>;
}  // namespace tb
