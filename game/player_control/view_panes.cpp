// The current player's view pane in the virtual screen (split layouts, the
// larger stage screen, letterbox bars) and the full-pane tint with its fade.
#include <cmath>

#include "world_records/world_records.h"
#include "stage_words/stage_words.h"
#include "game_setup/game_setup.h"
#include "players/option_bits.h"
#include "net_transport/net_transport.h"
#include "player_control/player_frame.h"
#include "player_control/view_panes.h"
#include "players/player_record.h"
#include "players/present_players.h"
#include "players/record_words.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/hand_effects.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "player_control/view_steps.h"
#include "players/record_accessors.h"
#include "render_front/render_front.h"
#include "game_state.h"
#include "tb_pch/signed_words.h"
#include "image_constants.h"
#include "world_records/character_record.h"
#include "ai_commands/upper_calls.h"

using namespace tb;
using namespace tb::frame;
namespace {

// Answers where the current player's pane lies in the virtual screen and runs the colour tint
// drawn over it. The pane routines share one decision order: split layout first, then the large
// stage, then the letterbox ratio, whose bars move with PlayerViewBarAmount. The tint lives in the
// player record: SetViewTint writes it at once, the two fade starters record from and to values,
// PlayerUpdatePreStep advances them, and ViewFrameRenderHelper draws the result. The pane routines
// leave their integer answer in r3.
constexpr int32_t kOffScreen = 1000;
constexpr uint32_t kBodyHiddenFlag = 0x20000000;

int32_t layout(PPCContext& ctx, uint8_t* base) {
  return static_cast<int32_t>(static_cast<uint32_t>(slots::ReadFrontEndWord424.Call(ctx, base)));
}
bool large_stage(PPCContext& ctx, uint8_t* base) {
  return static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) == kLargeScreenStage;
}
// The amount comes back in f1, so it has to be read right after the call.
float bar_amount(PPCContext& ctx, uint8_t* base) {
  TB_CALL(PlayerViewBarAmount);
  return FloatResult(ctx);
}
// Sign-extends to the full 64-bit register, so a negative answer such as -1 keeps its value for a
// caller that reads all of r3.
void answer(PPCContext& ctx, int32_t v) { ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(v)); }

}  // namespace

TB_GUEST_FUNCTION(PlayerPaneWidth) {
  const int32_t l = layout(ctx, base);
  // Two panes of 159 and a gap of 2 make up the full width of 320. Layout 1 stacks its panes and
  // so falls through to the full width.
  if (l == 0 || l == 4 || l == 2) return answer(ctx, 159);
  answer(ctx, large_stage(ctx, base) ? 440 : 320);
}

TB_GUEST_FUNCTION(PlayerPaneHeight) {
  const int32_t l = layout(ctx, base);
  // Layouts 0, 4 and 1 stack panes: 119 + 2 + 119 is 240. Layout 2 places them side by side and
  // goes on to the full-height cases.
  if (l == 0 || l == 4 || l == 1) return answer(ctx, 119);
  if (large_stage(ctx, base)) return answer(ctx, 330);
  const uint32_t ratio = slots::GetPrimaryOption11.Call(ctx, base);
  // At a bar amount of zero the pane is centred: 30 above, 180 for the pane and 30 below make 240.
  // For ratio 2 the sum is 52 + 136 + 52. PlayerPaneTop holds the matching offsets, so the two
  // have to change together.
  if (ratio == 1) return answer(ctx, 180 - TruncToInt(ImageFloat(base, 0x82003714) * bar_amount(ctx, base)));
  if (ratio == 2) return answer(ctx, 136 - TruncToInt(ImageFloat(base, 0x82003B28) * bar_amount(ctx, base)));
  answer(ctx, 240);
}

TB_GUEST_FUNCTION(PlayerPaneTop) {
  const int32_t pane = LoadS32(base, CurrentPlayerAddress(base) + kPlayerLocalOrdinal);
  // A player without a local pane is placed at 1000, below even the 330 lines of the large stage.
  if (pane == -1) return answer(ctx, kOffScreen);
  if (slots::IsNetworkGame.Call(ctx, base) != 0 && slots::NetMultiplayerFlagGet.Call(ctx, base) != 0) {
    const uint32_t player = CurrentPlayerAddress(base);
    auto& pl = View<PlayerRecord>(base, player);
    // Each link is checked before it is followed: no body means no owner, and no owner means no
    // flag test. The reference b may be formed from address zero but is read only when body is
    // nonzero.
    const uint32_t body = player != 0 ? pl.body_object.get() : 0;
    auto& b = View<PositionRecord>(base, body);
    const uint32_t record = body != 0 ? b.owner : 0;
    if (record != 0 && (View<CharacterRecord>(base, record).flags20 & kBodyHiddenFlag) != 0) return answer(ctx, kOffScreen);
  }
  const int32_t l = layout(ctx, base);
  // The lower row starts at 121, which is the 119 lines of the upper pane plus the gap of 2. With
  // four panes, 0 and 1 form the upper row.
  if (l == 1) return answer(ctx, pane == 0 ? 0 : 121);
  if (l == 0 || l == 4) return answer(ctx, pane <= 1 ? 0 : 121);
  if (large_stage(ctx, base)) return answer(ctx, 0);
  const uint32_t ratio = slots::GetPrimaryOption11.Call(ctx, base);
  if (ratio == 1) return answer(ctx, 30 - TruncToInt(ImageFloat(base, 0x82000C28) * bar_amount(ctx, base)));
  if (ratio == 2) return answer(ctx, 52 - TruncToInt(ImageFloat(base, 0x82003B2C) * bar_amount(ctx, base)));
  answer(ctx, 0);
}

TB_GUEST_FUNCTION(PlayerViewBarAmount) {
  auto& plr = CurrentPlayerRecord(base);
  const int32_t state = static_cast<int32_t>(plr.arm_state.get());
  // States 1 and 2 follow the arm's position, state 3 holds the full amount, and other states give
  // zero.
  if (state == 1 || state == 2) ctx.f1.f64 = plr.arm_position * ImageFloat(base, 0x82003724);
  else ctx.f1.f64 = ImageFloat(base, state == 3 ? kConstAD8 : kConstA80);
}

// Layout 2 is the one where the panes split the width but keep the full height.
TB_GUEST_SIGNED_FUNCTION(GameSetupValueIsTwo) { return layout(ctx, base) == 2 ? 1 : 0; }

// The tint over the whole view: byte components scaled to 0..1, the opacity
// as it is.
TB_GUEST_SIGNED_FUNCTION(ViewFrameRenderHelper) {
  const auto& plr = View<PlayerRecord>(base, CurrentPlayerAddress(base));
  const float scale = ImageFloat(base, kImageByteToUnit);
  auto channel = [&](unsigned k) { return static_cast<float>(plr.tint_colour[k].get()) * scale; };
  slots::DrawQuadPreset.Call(ctx, base, channel(0), channel(1), channel(2), plr.tint_alpha.get());
}

TB_GUEST_SIGNED_FUNCTION(SetViewTint, uint32_t red, uint32_t green, uint32_t blue, double alpha) {
  auto& plr = CurrentPlayerRecord(base);
  // The fade fields are left alone, so a fade still running writes over these values at the next
  // PlayerUpdatePreStep.
  plr.tint_colour[0] = static_cast<int32_t>(red);
  plr.tint_colour[1] = static_cast<int32_t>(green);
  plr.tint_colour[2] = static_cast<int32_t>(blue);
  plr.tint_alpha = static_cast<float>(alpha);
}

namespace {

// A fade of the current player's tint from its colour and opacity now toward
// the given colour words and opacity, over the duration.
void start_tint_fade(uint8_t* base, const uint32_t (&targets)[3], double duration, double alpha) {
  // The start values are whatever is shown now, so a fade begun in the middle of another goes on
  // from there without a jump. A duration of zero reaches the targets on the next step, while a
  // negative one leaves the fade idle.
  auto& plr = CurrentPlayerRecord(base);
  plr.tint_fade_time = ImageFloat(base, kConstA80);
  plr.tint_fade_duration = static_cast<float>(duration);
  for (uint32_t k = 0; k < 3; ++k) {
    plr.tint_fade_colour[k][0] = plr.tint_colour[k].get();
    plr.tint_fade_colour[k][1] = static_cast<int32_t>(targets[k]);
  }
  plr.tint_fade_alpha[0] = plr.tint_alpha;
  plr.tint_fade_alpha[1] = static_cast<float>(alpha);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StartViewTintFade, uint32_t, uint32_t target0, uint32_t target1, uint32_t target2,
                         double duration, double alpha) {
  const uint32_t targets[3] = {target0, target1, target2};
  start_tint_fade(base, targets, duration, alpha);
}

// The colour stays; only the opacity fades toward f2 over f1.
TB_GUEST_SIGNED_FUNCTION(StartViewTintAlphaFade, double duration, double alpha) {
  const auto& tint = CurrentPlayerRecord(base).tint_colour;
  // The present colour serves as both start and target, so each component's difference is zero. If
  // a colour fade was running, its colour stops where it is.
  const uint32_t colour[3] = {static_cast<uint32_t>(tint[0].get()), static_cast<uint32_t>(tint[1].get()),
                              static_cast<uint32_t>(tint[2].get())};
  start_tint_fade(base, colour, duration, alpha);
}

TB_GUEST_SIGNED_FUNCTION(PlayerUpdatePreStep) {
  auto& plr = CurrentPlayerRecord(base);
  // A negative duration marks that no fade is running.
  if (plr.tint_fade_duration < ImageFloat(base, kConstA80)) return;
  plr.tint_fade_time = plr.tint_fade_time + LoadF32(base, kFrameStepFloat);
  const float duration = plr.tint_fade_duration, elapsed = plr.tint_fade_time;
  // A zero duration fails this test and goes to the final values, so the division below does not
  // see it.
  if (duration > elapsed) {
    const float f = elapsed / duration;
    const float span = plr.tint_fade_alpha[1] - plr.tint_fade_alpha[0];
    plr.tint_alpha = std::fmaf(span, f, plr.tint_fade_alpha[0]);
    for (uint32_t k = 0; k < 3; ++k) {
      const int32_t from = plr.tint_fade_colour[k][0], to = plr.tint_fade_colour[k][1];
      // The difference and the sum wrap as unsigned words, which avoids signed overflow. Going
      // from 200 to 50 at f = 0.5 gives -150, then -75, and so 125.
      const int32_t diff = static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
      plr.tint_colour[k] = static_cast<int32_t>(static_cast<uint32_t>(from) +
                                                static_cast<uint32_t>(TruncToInt(static_cast<float>(diff) * f)));
    }
    return;
  }
  // The targets are copied exactly at the end, so no rounding from the last fraction remains.
  plr.tint_alpha = plr.tint_fade_alpha[1];
  for (uint32_t k = 0; k < 3; ++k) plr.tint_colour[k] = plr.tint_fade_colour[k][1].get();
  // The test at the top skips only durations below zero, so this constant has to be negative, or
  // the end values would be written again on each call and undo a later SetViewTint.
  plr.tint_fade_duration = ImageFloat(base, 0x82001AB4);
}

TB_GUEST_SIGNED_FUNCTION(StartZoomRampTimed, double float1, double float2) {
  auto& plr = CurrentPlayerRecord(base);
  plr.field_ramp_time = ImageFloat(base, kConstA80);
  plr.field_ramp_length = static_cast<float>(float2);
  // The ramp starts from the value in use now, so a new target during a running ramp causes no
  // jump.
  plr.field_ramp_from = plr.field_ramp_value;
  plr.field_ramp_to = static_cast<float>(float1);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_set_view_tint{tb::AiCommandsCallsUp().set_view_tint, tb::slots::SetViewTint};
// Nothing refers to this object by name. Constructing it during static initialisation is what
// hands the routine to the lower folder, so it must stay even though it looks idle.
const tb::UpperRoutineFill fill_start_view_tint_alpha_fade{tb::AiCommandsCallsUp().start_view_tint_alpha_fade,
                                                           tb::slots::StartViewTintAlphaFade};
}  // namespace
