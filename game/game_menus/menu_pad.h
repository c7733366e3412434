#pragma once
// The pad, sound and overlay calls every in-game menu routine makes, on the
// menu player's pad.
#include <cmath>
#include <cstdint>

#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "game_menus/in_game_menu.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "player_support/player_support.h"
#include "player_control/scene_steps.h"
#include "player_control/view_panes.h"

namespace tb::menu_calls {

inline uint32_t MenuPlayer(PPCContext& ctx, uint8_t* base) { return static_cast<uint32_t>(slots::GetMenuPlayerIndex.Call(ctx, base)); }

inline bool Pressed(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  const uint32_t pad = MenuPlayer(ctx, base);
  return slots::PadButtonPressed.Call(ctx, base, pad, mask) != 0;
}

inline bool Held(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  const uint32_t pad = MenuPlayer(ctx, base);
  return slots::PadButtonsHeld.Call(ctx, base, pad, mask) != 0;
}

inline float Axis(PPCContext& ctx, uint8_t* base, const PadAxisSlot& axis) {
  const uint32_t pad = MenuPlayer(ctx, base);
  return static_cast<float>(axis.Call(ctx, base, pad));
}

// A button of the mask, else the stick test: one move however both come.
inline bool Up(PPCContext& ctx, uint8_t* base) {
  return Pressed(ctx, base, menu_pad::kUp) || slots::MenuStickUp.Call(ctx, base) != 0;
}
inline bool Down(PPCContext& ctx, uint8_t* base) {
  return Pressed(ctx, base, menu_pad::kDown) || slots::MenuStickDown.Call(ctx, base) != 0;
}
inline bool Left(PPCContext& ctx, uint8_t* base) {
  return Pressed(ctx, base, menu_pad::kLeft) || slots::MenuStickLeft.Call(ctx, base) != 0;
}
inline bool Right(PPCContext& ctx, uint8_t* base) {
  return Pressed(ctx, base, menu_pad::kRight) || slots::MenuStickRight.Call(ctx, base) != 0;
}

// A sound of the effects bank with no handle word; `source`/`line` name the
// place that asked for it, as the game's own calls do.
inline void Sound(PPCContext& ctx, uint8_t* base, uint32_t id, uint32_t source, uint32_t line) {
  slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), id, static_cast<uint32_t>(0),
                              Load32(base, kEffectsBankWord), source, line);
}

// The page sound, then the overlay moving to the page's target.
inline void PageChange(PPCContext& ctx, uint8_t* base, uint32_t target) {
  TB_CALL(MenuSelectFeedback);
  slots::StartZoomRampTimed.Call(ctx, base, ImageFloat(base, target), ImageFloat(base, kConst3864));
}

inline bool OverlayMoving(PPCContext& ctx, uint8_t* base) {
  return slots::ViewAngleBlendRunning.Call(ctx, base) == 1;
}

// Float to integer as the console converts: toward zero, saturating, NaN
// the lowest value.
inline int32_t ToS32(double v) {
  if (std::isnan(v)) return INT32_MIN;
  if (v >= 2147483648.0) return INT32_MAX;
  if (v <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

inline int32_t S32(const uint8_t* base, uint32_t address) { return static_cast<int32_t>(Load32(base, address)); }

}  // namespace tb::menu_calls
