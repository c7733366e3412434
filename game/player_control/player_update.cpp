// The per-frame update of the current player: pane and projection, the
// timers and fades that always run, the option copies, the choice between
// the interactive and the scripted update, the mission end and the view-mode
// advance.
#include <cmath>

#include "world_records/world_records.h"
#include "core_view/view.h"
#include "game_setup/game_setup.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_moves.h"
#include "player_control/player_update.h"
#include "game_pads/upper_calls.h"
#include "players/player_record.h"
#include "tb_pch/signed_words.h"
#include "players/record_accessors.h"
#include "players/record_words.h"
#include "players/player_options.h"
#include "player_control/player_support_calls.h"
#include "world_geometry/world_geometry.h"
#include "player_control/player_view.h"
#include "player_control/player_angles.h"
#include "player_control/timed_explosions.h"
#include "player_control/view_panes.h"
#include "player_control/view_steps.h"
#include "player_control/end_mission.h"
#include "player_control/pad_response.h"
#include "player_control/view_update.h"
#include "game_state.h"
#include "image_constants.h"
#include "ai_commands/upper_calls.h"

using namespace tb;
using namespace tb::frame;
namespace {

// Byte offset in the mission statistics of the split setting that applies with two or more
// players.
constexpr uint32_t kStatsSplitFlag = 107;

// Keeps the low 16 bits as a signed number, whatever the upper half of the register holds:
// 0x000100F0 gives 240 and 0xFFFF gives -1.
int32_t half(uint32_t r3) { return static_cast<int16_t>(r3 & 0xFFFF); }

bool one_player(PPCContext& ctx, uint8_t* base) { return slots::CountPlayers.Call(ctx, base) == 1; }

// The closing fade once the mission is over: from clear to full black, or a
// fade toward clear turned round where it stands.
void start_closing_fade(uint8_t* base, PlayerRecord& pl) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  // A negative duration means no fade is running. In that case a black fade starts from a clear
  // screen only; a tint that is already standing is left as it is.
  if (pl.tint_fade_duration < zero) {
    if (pl.tint_alpha != zero) return;
    for (auto& colour : pl.tint_colour) colour = 0;
    pl.tint_alpha = zero;
    pl.tint_fade_time = zero;
    pl.tint_fade_duration = ImageFloat(base, kConst3688);
    for (auto& ends : pl.tint_fade_colour) ends[0] = ends[1] = 0;
    pl.tint_fade_alpha[0] = zero;
    pl.tint_fade_alpha[1] = one;
    return;
  }
  // A running fade that does not end in clear is left to finish. One that does is turned round
  // below.
  if (pl.tint_fade_alpha[1] != zero) return;
  // The time already spent becomes the length of the way back. A fade from one to zero that is 20
  // into 60 has lost a third of its alpha, and wins it back in 20, at the same rate.
  const float reached = pl.tint_fade_time;
  pl.tint_fade_time = zero;
  pl.tint_fade_duration = reached;
  // Both ends get the present colour, so the colour holds still while the alpha rises.
  for (uint32_t k = 0; k < 3; ++k) {
    const int32_t colour = pl.tint_colour[k];
    pl.tint_fade_colour[k][0] = colour;
    pl.tint_fade_colour[k][1] = colour;
  }
  pl.tint_fade_alpha[0] = float(pl.tint_alpha);
  pl.tint_fade_alpha[1] = one;
}

}  // namespace

// Runs once for the current player. Viewport, timers and options come first because they apply in
// all view modes. Then one of the two updates runs, and the mission end, view advance and death
// checks follow on its results.
TB_GUEST_SIGNED_FUNCTION(PlayerUpdateAll, uint32_t, uint32_t, uint32_t held, double look_axis_x, double look_axis_y,
                         double move_axis_x, double move_axis_y) {
  const float look_x = static_cast<float>(look_axis_x), look_y = static_cast<float>(look_axis_y);
  const float move_x = static_cast<float>(move_axis_x), move_y = static_cast<float>(move_axis_y);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);

  const float v = ImageFloat(base, kConst3688);
  slots::SetCurrentPlayerFactor.Call(ctx, base, v);
  slots::ViewportSetFloat8.Call(ctx, base, v);

  TB_CALL(DisplayAspectFactor);
  // The factor arrives in the context's float result, so it is read before the pane calls can
  // replace it.
  const float k = FloatResult(ctx) * ImageFloat(base, kConst3258);
  const int32_t w = half(CallGuest(ctx, base, slots::PlayerPaneWidth, {}));
  const int32_t h = half(CallGuest(ctx, base, slots::PlayerPaneHeight, {}));
  // The division is done in floats; as integers, 320 by 240 would give 1 instead of 1.333.
  const float ratio = static_cast<float>(w) / static_cast<float>(h);
  const float aspect = ratio * k;
  slots::SetCurrentPlayerFactorB.Call(ctx, base, aspect);
  slots::ViewportSetFloat12.Call(ctx, base, aspect);

  slots::SetPlayerViewportSize.Call(ctx, base, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  const int32_t left = half(static_cast<uint32_t>(slots::PlayerViewportLeft.Call(ctx, base)));
  const int32_t top = half(CallGuest(ctx, base, slots::PlayerPaneTop, {}));
  slots::SetPlayerViewportOrigin.Call(ctx, base, static_cast<uint32_t>(left), static_cast<uint32_t>(top));

  // Both full sizes have the same 4 to 3 shape, 440 by 330 and 320 by 240. The extent and origin
  // set below come from the pane instead.
  const bool large = static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) == kLargeScreenStage;
  const uint32_t full_w = large ? 440 : 320, full_h = large ? 330 : 240;
  slots::ViewportSetSizePair.Call(ctx, base, static_cast<int16_t>(full_w), static_cast<int16_t>(full_h));
  slots::ViewportSetPair24.Call(ctx, base, static_cast<int16_t>(full_w), static_cast<int16_t>(full_h));
  slots::ViewportSetExtent.Call(ctx, base, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
  slots::ViewportSetOrigin.Call(ctx, base, static_cast<uint16_t>(left), static_cast<uint16_t>(top));

  TB_CALL(PlayerUpdatePreStep);
  // Despite its name this comes before the player's own update. It moves the body's fade on, and
  // being outside the mode choice below it keeps running during scripted views.
  TB_CALL(PlayerUpdatePostStep);
  TB_CALL(MessageQueueStep);
  TB_CALL(BlinkTextTimerStep);

  const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
  // The options are copied again at each update, so a changed option takes effect at the next one.
  // Option bit 4 feeds both aim switches.
  CurrentPlayerRecord(base).vertical_aim_enable = slots::GetPlayerOptionBit4.Call(ctx, base, index);
  CurrentPlayerRecord(base).horizontal_aim_enable = slots::GetPlayerOptionBit4.Call(ctx, base, index);
  CurrentPlayerRecord(base).centre_on_move[0] = slots::GetPlayerOptionBit7.Call(ctx, base, index);
  // The option goes in as the clear argument, so the sense is turned round: option bit 8 set
  // clears bit 0 of flag_word_a, and option bit 8 unset sets it.
  slots::ChangeCurrentPlayerFlagsA.Call(ctx, base, 1u, slots::GetPlayerOptionBit8.Call(ctx, base, index));

  // A single player's own option decides. With two or more, one shared byte decides, so the
  // players of a match get the same setting.
  const int32_t players = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  bool split = false;
  if (players == 1) {
    split = slots::GetPlayerOptionBit6.Call(ctx, base, index) != 0;
  } else if (players >= 2) {
    split = Load8(base, Load32(base, kMissionStats) + kStatsSplitFlag) != 0;
  }
  slots::ChangeCurrentPlayerFlagsB.Call(ctx, base, 1u, split ? 1u : 0u);

  const int32_t mode = LoadS32(base, kViewMode);
  const uint32_t previous = CurrentPlayerRecord(base).previous_buttons;
  // Modes 0 and 10 are interactive, and so is mode 4 while the control word is set. Other modes
  // take the scripted update, which receives the look axes but not the move axes.
  if (mode == 0 || mode == 10 || (mode == 4 && Load32(base, kPlayerControlActive) != 0)) {
    // The frame stamp is shared, so the first player alone moves it on; otherwise two players
    // would advance it twice in a frame. It stands still in scripted modes.
    if (slots::GetCurrentPlayerIndex.Call(ctx, base) == 0) {
      Store32(base, kFrameStamp, Load32(base, kFrameStamp) + Load32(base, kFrameStep));
    }
    slots::PlayerControlStep.Call(ctx, base, 0u, 0u, held, previous, look_x, look_y, move_x, move_y);
  } else {
    slots::PlayerUpdateOne.Call(ctx, base, 0u, 0u, held, previous, look_x, look_y);
  }

  StoreF32(base, kFloatClock, LoadF32(base, kFloatClock) + ImageFloat(base, kFloatClockStep));

  if (Load32(base, kMissionEndState) != 0) {
    auto& pl = CurrentPlayerRecord(base);
    // Asks for a newly pressed button, not a held one: held 0x30 with previous 0x10 leaves 0x20,
    // which is then matched against the mask. Presses during a pause do not count.
    if (slots::PauseWord.Call(ctx, base) == 0 && (held & ~pl.previous_buttons & kMissionEndButtons) != 0) {
      Store32(base, kMissionEndState, 2);
      start_closing_fade(base, pl);
    }
    // Both fade tests are needed. A negative duration alone is also true when no fade has run, and
    // the alpha shows that the screen has reached full black.
    if (LoadS32(base, kMissionEndState) == 2 && pl.tint_fade_duration < zero && pl.tint_alpha == one) {
      TB_CALL(EndMissionToFrontEnd);
    }
  }

  if (Load32(base, kViewModeAdvance) != 0) TB_CALL(AdvanceViewMode);

  if (CurrentPlayerRecord(base).death_state != 0) {
    // Until the death view has finished, both hands are put on item 0 at each update.
    if (CurrentPlayerRecord(base).death_view_finished == 0) {
      slots::HandStartAction.Call(ctx, base, 1u, 0u);
      slots::HandStartAction.Call(ctx, base, 0u, 0u);
    }
    // The front end waits for three things: the death view finished, its fade started and three
    // view cycles counted by AdvanceViewMode.
    if (CurrentPlayerRecord(base).death_view_finished != 0 && CurrentPlayerRecord(base).death_fade_started != 0 && LoadS32(base, kViewCycleCount) >= 3) {
      slots::RequestFrontEndStage.Call(ctx, base);
    }
  }
  if (LoadS32(base, kViewMode) == 10 && CurrentPlayerRecord(base).tint_fade_duration < zero) slots::RequestFrontEndStage.Call(ctx, base);

  // Stored last, because the mission end test above still compares against the buttons of the
  // previous update.
  CurrentPlayerRecord(base).previous_buttons = held;
}

// The pad step below runs the update through its interface.
const tb::UpperRoutineFill fill_player_update_all{tb::PadCallsUp().player_update_all, tb::slots::PlayerUpdateAll};

// The update for scripted views. The pad step gets zeros, so the sticks do not steer, and the
// movement comes from the body's root motion. The move runs before the vertical step and the view
// position, which depend on where the player ends up.
TB_GUEST_SIGNED_FUNCTION(PlayerUpdateOne, uint32_t, uint32_t, uint32_t held, uint32_t previous, float stick_x,
                         float stick_y) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  GuestFrame frame(ctx, 64);
  // Three vectors of 12 bytes, the move at +36 and one word at +48 share the 64-byte frame. The
  // loop below clears the nine floats of a, b and c; the move is filled in separately.
  const uint32_t a = frame.locals(), b = a + 12, c = a + 24, m = a + 36, d = a + 48;
  auto& m_v = View<Vec3>(base, m);
  auto& c_v = View<Vec3>(base, c);
  auto& b_v = View<Vec3>(base, b);
  for (uint32_t k = 0; k < 9; ++k) StoreF32(base, a + 4 * k, zero);
  b_v.z = one;
  c_v.y = one;
  m_v.y = zero;
  Store32(base, d, 0);

  CallWithFloats(ctx, base, slots::PlayerHitEffectsStep, {}, {stick_x, stick_y});
  TB_CALL(PlayerExplosionStep);
  slots::PadControl.Call(ctx, base, 0u, 0u, 0u, 0u, zero, zero, zero, zero);
  TB_CALL(PlayerAngleStep);
  slots::ViewOrientStep.Call(ctx, base, zero, zero, zero);

  auto& pl = CurrentPlayerRecord(base);
  const float t = LoadF32(base, kFrameStepFloat);
  float drift_x = zero, drift_z = zero;
  const float gx = LoadF32(base, kAiViewVector), gz = LoadF32(base, kAiViewVector + 8);
  // This drift is already in world axes, so it is added after the root motion has been turned and
  // is not turned itself.
  if (gx != zero || gz != zero) {
    drift_x = gx * t;
    drift_z = gz * t;
  }
  const float cs = pl.facing_x, sn = pl.facing_z, u = pl.root_motion[0], v = pl.root_motion[2];
  // Turns the root motion into world axes, with facing_x in cs and facing_z in sn: v runs along
  // the facing and u across it. Facing (0, 1) with u = 2 and v = 5 gives x = -2 and z = 5.
  const float rx = std::fmaf(cs, v, -(u * sn));
  const float rz = std::fmaf(u, cs, v * sn);
  m_v.x = std::fmaf(rx, t, drift_x);
  m_v.z = std::fmaf(rz, t, drift_z);

  slots::PlayerMoveWithCollision.Call(ctx, base, m, 1u);
  slots::PlayerVerticalStep.Call(ctx, base, 0u, zero);
  TB_CALL(PlayerViewPositionStep);

  const int32_t mode = LoadS32(base, kViewMode);
  // These three modes end here, without the camera and ground steps, and view_mode_word records
  // which way was taken.
  if (mode == 8 || mode == 4 || mode == 10) {
    CurrentPlayerRecord(base).view_mode_word = static_cast<uint32_t>(0);
    return;
  }
  slots::ViewModeCameraStep.Call(ctx, base, held & 0xFFFF, previous & 0xFFFF, a, b, c, d, m);
  CurrentPlayerRecord(base).view_mode_word = static_cast<uint32_t>(1);
  // Has to follow the camera step, which receives the addresses of a, b, c and d. The word d goes
  // in by value here, so it is read after that step.
  slots::PlayerGroundStep.Call(ctx, base, a, b, c, Load32(base, d), m);
}

// Counts down the message on show. Each player has a tick count of their own, but the queue words
// are shared and are changed here with one player only.
TB_GUEST_SIGNED_FUNCTION(MessageQueueStep) {
  auto& pl = CurrentPlayerRecord(base);
  if (pl.flag_word_c != 0 || pl.pause_word != 0) return;
  const bool single = one_player(ctx, base);
  if (pl.hud_message_ticks >= 0) {
    pl.hud_message_ticks = pl.hud_message_ticks - LoadS32(base, kFrameStep);
    if (single) {
      // The queue is a ring of five places. An expired message is dropped by lowering the count
      // and moving the head on, from 4 back to 0.
      if (pl.hud_message_ticks < 0) {
        Store32(base, kMessageCount, static_cast<uint32_t>(LoadS32(base, kMessageCount) - 1));
        Store32(base, kMessageHead, static_cast<uint32_t>((LoadS32(base, kMessageHead) + 1) % 5));
      } else if (LoadS32(base, kMessageCount) > 1 && pl.hud_message_ticks > 30) {
        // A message that others are waiting behind has its remaining time cut to 30 ticks.
        pl.hud_message_ticks = 30;
      }
    }
  }
  // Runs in the same call as the expiry above, so the next message follows without a gap. The last
  // one waiting gets 120 ticks and earlier ones 30: three queued messages show for 30, 30 and 120.
  if (single && pl.hud_message_ticks < 0 && LoadS32(base, kMessageCount) > 0) {
    pl.hud_message_ticks = LoadS32(base, kMessageCount) == 1 ? 120 : 30;
  }
}

TB_GUEST_SIGNED_FUNCTION(AdvanceViewMode) {
  // The mode is read and both words are cleared before the switch. PlayerViewUpdate starts the
  // next view from inside it, and clearing afterwards could wipe what that call has set.
  const int32_t mode = LoadS32(base, kViewMode);
  Store32(base, kViewMode, 0);
  Store32(base, kViewModeAdvance, 0);
  switch (mode) {
    case 1:
      slots::PlayerViewUpdate.Call(ctx, base, 2);
      break;
    case 2: {
      auto& pl = CurrentPlayerRecord(base);
      // Opens the message step again with an empty queue: -1 ticks means no message is on show.
      pl.flag_word_c = static_cast<uint32_t>(0);
      pl.hud_message_ticks = -1;
      Store32(base, kMessageCount, 0);
      Store32(base, kMessageHead, 0);
      slots::PlayerViewUpdate.Call(ctx, base, 3);
      break;
    }
    case 3:
      TB_CALL(RemovePlayerBodyCharacter);
      // With a duration of 0 PlayerUpdatePostStep goes straight to the end level at its next run,
      // so a body with a character becomes fully visible without a visible fade.
      slots::StartPlayerBodyFade.Call(ctx, base, ImageFloat(base, kConstA80), ImageFloat(base, kConstAD8));
      slots::PlayerViewUpdate.Call(ctx, base, 4);
      break;
    case 5:
      slots::PlayerViewUpdate.Call(ctx, base, 6);
      break;
    case 6: {
      // Views 5 and 6 alternate until 6 has ended three times. The third time no view follows, and
      // the count of 3 meets the death check in PlayerUpdateAll.
      const int32_t count = LoadS32(base, kViewCycleCount) + 1;
      Store32(base, kViewCycleCount, static_cast<uint32_t>(count));
      if (count < 3) slots::PlayerViewUpdate.Call(ctx, base, 5);
      break;
    }
    default:
      break;
  }
}

// Gives the left edge of the player's pane. With split 0 or 4 the panes 1 and 3 form the right
// column and start at 161; with split 2 only pane 1 does. Other splits start at 0.
TB_GUEST_SIGNED_FUNCTION(PlayerViewportLeft) {
  const int32_t split = static_cast<int32_t>(static_cast<uint32_t>(slots::ReadFrontEndWord424.Call(ctx, base)));
  const int32_t pane = LoadS32(base, CurrentPlayerAddress(base) + kPlayerLocalOrdinal);
  int32_t left = 0;
  if (split == 0 || split == 4) left = (pane == 1 || pane == 3) ? 161 : 0;
  else if (split == 2) left = pane == 1 ? 161 : 0;
  return static_cast<uint64_t>(static_cast<int64_t>(left));
}

TB_GUEST_SIGNED_FUNCTION(PlayerUpdatePostStep) {
  auto& pl = CurrentPlayerRecord(base);
  // A negative duration means no fade is running, while 0 still counts as one and finishes in this
  // call.
  if (pl.body_fade_duration < ImageFloat(base, kConstA80)) return;
  pl.body_fade_time = pl.body_fade_time + LoadF32(base, kFrameStepFloat);
  const float duration = pl.body_fade_duration, elapsed = pl.body_fade_time, start = pl.body_fade_from, end = pl.body_fade_to;
  float level;
  // The level runs in a straight line: from 0 to 1 over 30, it is 0.5 at 15. Once the time is up
  // the exact end level is used and the negative duration closes the fade.
  if (duration > elapsed) {
    const float slope = (end - start) / duration;
    level = std::fmaf(slope, elapsed, start);
  } else {
    level = end;
    pl.body_fade_duration = ImageFloat(base, kImageMinusOne);
  }
  const uint32_t body = pl.body_object.get();
  auto& bp = View<PositionRecord>(base, body);
  // The fade's time has already moved on at this point, so a fade also runs out for a player
  // without a body or character; just the alpha write is left out.
  if (body == 0) return;
  const uint32_t character = bp.owner;
  auto& ch = View<CharacterRecord>(base, character);
  if (character == 0) return;
  // The fraction is cut off and the low byte kept, which wraps rather than clamps: 256 would
  // become 0.
  ch.draw_alpha = static_cast<uint8_t>(TruncToInt(level * ImageFloat(base, kConst19C4)) & 0xFF);
}

// Starts a fade of the body toward the given level. It begins at the alpha the character has now,
// so replacing a running fade causes no jump. Without a body or character nothing is changed.
TB_GUEST_SIGNED_FUNCTION(StartPlayerBodyFade, float duration, float level) {
  const uint32_t player = CurrentPlayerAddress(base);
  if (player == 0) return;
  auto& pl = View<PlayerRecord>(base, player);
  const uint32_t body = pl.body_object.get();
  auto& bp = View<PositionRecord>(base, body);
  if (body == 0) return;
  const uint32_t character = bp.owner;
  auto& ch = View<CharacterRecord>(base, character);
  if (character == 0) return;
  pl.body_fade_time = ImageFloat(base, kConstA80);
  pl.body_fade_duration = duration;
  pl.body_fade_from = static_cast<float>(ch.draw_alpha) * ImageFloat(base, kImageByteToUnit);
  pl.body_fade_to = level;
}

// A clear argument of 0 sets the bits and any other value removes them: with flags 4 and bits 1,
// clear 0 gives 5, and clear 1 on that 5 gives 4 again.
TB_GUEST_SIGNED_FUNCTION(ChangeCurrentPlayerFlagsA, uint32_t bits, uint32_t clear) {
  auto& pl = CurrentPlayerRecord(base);
  pl.flag_word_a = clear == 0 ? (pl.flag_word_a | bits) : (pl.flag_word_a & ~bits);
}

// Moves the player to the position if the probe allows it and returns 1. Otherwise the player
// stays put, the collision result goes to out1 and out2, and 0 is returned. On success the two
// outputs are not written.
TB_GUEST_SIGNED_FUNCTION(TryPlayerPosition, uint32_t position, uint32_t out1, uint32_t out2) {
  GuestFrame frame(ctx, 16);
  const uint32_t room = frame.locals();
  Store32(base, room, 0);
  // Cleared before the probe, so that a failure reports this probe's collision and not one left
  // from an earlier test.
  TB_CALL(ClearCollisionResult);
  if (CallGuest(ctx, base, slots::PlayerMoveProbe, {position, room}) != 0) {
    auto& pl = CurrentPlayerRecord(base);
    pl.floor_triangle = Load32(base, room);
    const auto& moved = View<Vec3>(base, position);
    // Only x and z are taken over. The height is left as it was, since the vertical step handles
    // it.
    pl.position[0] = moved.x;
    pl.position[2] = moved.z;
    return 1;
  }
  slots::GetCollisionResult.Call(ctx, base, out1, out2);
  return 0;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_change_current_player_flags_a{tb::AiCommandsCallsUp().change_current_player_flags_a,
                                                              tb::slots::ChangeCurrentPlayerFlagsA};
}  // namespace
