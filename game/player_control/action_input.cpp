// The in-game menu sequence of the current player: the menu item comes into
// hand 1, the view tilts, the arm rises, the overlay opens and the option
// pages take the pad; closing runs the same steps back until the hands hold
// their items again.
#include <algorithm>

#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "game_items/items.h"
#include "tb_pch/slot_named.h"
#include "stage_words/stage_words.h"
#include "game_pads/pads.h"
#include "player_control/pad_control.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "player_control/player_support_calls.h"
#include "player_control/menu_moves.h"
#include "player_control/pad_response.h"
#include "player_control/scene_steps.h"
#include "player_control/player_update.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;
namespace {

// Drives a numbered state machine whose progress lives in the player record, since the driver
// object is built anew on each call. Run adds to the tick and call counters, then offers the state
// to each step in a fixed order, and a step whose number does not match returns at once. Opening
// passes through states 1, 2, 3, 4 and 5, and closing through 12, 6, 7, 8 and back to 0. States 9,
// 10, 11 and 13 are side paths that lead back into 8 or 1.
constexpr int32_t kMenuItem = 84;
constexpr uint32_t kMenuOpenSound = 237, kMenuCloseSound = 238;
constexpr uint32_t kMenuOpenLine = 3381, kMenuCloseLine = 3421;

class MenuSequence {
 public:
  MenuSequence(PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base), player_(CurrentPlayerAddress(base)) {}

  void Run() {
    if (p().menu_state != 0) {
      // Asking a hand for another item leaves its held word as the record of what to give back, so
      // this test can be repeated on each call. Items 30 and 23 in hand 0 make both hands take
      // part.
      const int32_t held0 = static_cast<int32_t>(Held(0));
      two_handed_ = held0 == 30 || held0 == 23;
      p().menu_ticks = p().menu_ticks + static_cast<int32_t>(Load32(base_, kFrameStep));
      p().menu_calls = p().menu_calls + 1;
      // Cleared before the steps run, so the flag stays 0 unless the step for the current state
      // sets it again.
      p().menu_shown = 0;
      Raise();
      Tilt();
      ArmUp();
      Open();
      if (State(5)) p().menu_shown = 1;
      Close();
      ShutOverlay();
      ArmDown();
      Restore();
      CancelRaise();
      CancelTilt();
      Reopen();
      Wait();
      ::tb::slots::PlayerActionHelperB.Call(ctx_, base_);
      ::tb::slots::PlayerActionHelperF.Call(ctx_, base_);
      ::tb::slots::ViewAngleBlendStep.Call(ctx_, base_);
    }
    // Read after the steps, so a state entered during this call already decides the pause word.
    // Leaving state 12 for 6 therefore drops the pause in the same call.
    const int32_t state = p().menu_state;
    slots::SetPauseWord.Call(ctx_, base_, state == 5 || state == 12 ? 1u : 0u);
    // The menus stand above the player's control.
    static const rex::GuestFunctionSlot& options_input = SlotNamed("InGameOptionsInput");
    if (state == 5) options_input.Call(ctx_, base_);
  }

 private:
  PlayerRecord& p() { return View<PlayerRecord>(base_, player_); }
  float F(uint32_t a) const { return ImageFloat(base_, a); }
  bool State(int32_t s) { return p().menu_state == s; }
  bool First() { return p().menu_calls == 1; }
  // A step that hands over to a later one in Run's order passes 1, so the next step does its
  // first-call work at once. A hand-over to an earlier step passes 0, because that step has
  // already had its turn and the next Run raises the count to 1.
  void Enter(int32_t s, int32_t calls = 1) {
    p().menu_state = s;
    p().menu_calls = calls;
    p().menu_ticks = 0;
  }
  uint32_t Held(uint32_t hand) { return slots::PlayerHandWord.Call(ctx_, base_, hand); }
  uint32_t Next(uint32_t hand) { return slots::HandEffectiveItem.Call(ctx_, base_, hand); }
  bool Ready(uint32_t hand) { return slots::HandModelReady.Call(ctx_, base_, hand) == 1; }
  void Ask(uint32_t hand, uint32_t item) { slots::HandSetState14.Call(ctx_, base_, hand, item); }
  void ClearNext(uint32_t hand) { slots::CommitHandItem.Call(ctx_, base_, hand); }
  // Settled means the hand's effective item is the held one again, and moving means it still
  // differs. Both need the model to be ready, so a hand that is still loading is neither.
  bool HandSettled(uint32_t hand) { return Next(hand) == Held(hand) && Ready(hand); }
  bool HandMoving(uint32_t hand) { return Next(hand) != Held(hand) && Ready(hand); }
  bool Settled() { return HandSettled(1) && (!two_handed_ || HandSettled(0)); }
  bool Moving() { return HandMoving(1) && (!two_handed_ || HandMoving(0)); }
  bool RampIdle(uint32_t state) { return state == 0 || state == 3; }
  float TiltDuration(uint32_t raise) {
    slots::PlayerActionHelperA.Call(ctx_, base_, raise);
    return static_cast<float>(ctx_.f1.f64);
  }
  void Sound(uint32_t sound, uint32_t line) {
    slots::PlaySoundEffect.Call(ctx_, base_, Load32(base_, kAudioEngineRecordWord), sound, static_cast<uint32_t>(0),
                                Load32(base_, kEffectsBankWord),
               kMenuSoundSource, line);
  }
  // A clear of 0 sets the hold bits and 1 removes them. Tilt sets them and Restore takes them off,
  // so a path that skips Restore would leave the player held.
  void Freeze(uint32_t clear) {
    slots::ChangeCurrentPlayerFlagsB.Call(ctx_, base_, 8u, clear);
    slots::ChangeCurrentPlayerFlagsA.Call(ctx_, base_, 4u, clear);
    // Loaded after the two flag calls, so anything they change in this word survives the write
    // below.
    const uint32_t global = Load32(base_, kGlobalPlayerFlags);
    if (clear == 0) {
      p().flag_word_c |= kMenuHoldBit;
      Store32(base_, kGlobalPlayerFlags, global | kMenuHoldBit);
    } else {
      p().flag_word_c &= ~kMenuHoldBit;
      Store32(base_, kGlobalPlayerFlags, global & ~kMenuHoldBit);
    }
    slots::ChangeGameFlagBits.Call(ctx_, base_, 4u, clear);
  }

  void Raise() {
    if (!State(1)) return;
    if (First()) Ask(1, kMenuItem);
    // Hand 0 is emptied one call after hand 1 is asked, and the readiness test waits for call 3,
    // when both requests have been made.
    if (p().menu_calls == 2 && two_handed_) Ask(0, 0);
    if (p().menu_calls < 3) return;
    const bool ready = static_cast<int32_t>(Next(1)) == kMenuItem && Ready(1) &&
                       (!two_handed_ || (Next(0) == 0 && Ready(0)));
    // Readiness alone is not enough, as a minimum time must pass too. With one hand and a frame
    // step of 2, the ticks reach 18 on call 9 and pass the limit of 17.
    if (ready && p().menu_ticks >= (two_handed_ ? 35 : 17)) Enter(2);
  }

  void Tilt() {
    if (!State(2)) return;
    if (First()) {
      Freeze(0);
      // A tilt that is already rising keeps its own timing instead of starting again.
      if (p().tilt_state != 1) {
        const float d = TiltDuration(1);
        p().tilt_time = F(kRampStart);
        p().tilt_length = std::max(d, F(kMinimumTiltLength));
        p().tilt_state = 1;
      }
    }
    // Moves on when less than the minimum length is left, before the tilt has ended; ArmUp waits
    // for the rest.
    if (p().tilt_length - p().tilt_time < F(kMinimumTiltLength)) {
      Enter(3);
      ::tb::slots::PlayerActionHelperE.Call(ctx_, base_);
    }
  }

  void ArmUp() {
    if (!State(3)) return;
    if (First()) {
      const float frame = p().arm_model.current.frame;
      const float end = F(kConstB84);
      float t = F(kDefaultArmDuration);
      // An arm caught in motion gets a time in proportion to the frames still to go, instead of
      // the default for a full rise.
      if (!RampIdle(p().arm_state)) t = (end - frame) * F(kArmTimeScale);
      if (p().tilt_state != 1) {
        const float d = TiltDuration(1);
        // Fits the two ramps together so that the arm lasts the lead time longer than the tilt.
        // With an arm time of 10, a lead of 4 and a tilt of 8, the tilt stays 8 and the arm
        // becomes 12; with a tilt of 5, the tilt becomes 6 and the arm stays 10.
        const float tilt = std::max(d, t - F(kTiltLeadTime));
        p().tilt_time = F(kRampStart);
        p().tilt_length = tilt;
        p().tilt_state = 1;
        t = std::max(t, F(kTiltLeadTime) + tilt);
      }
      // From rest at state 0 the whole range is covered, otherwise what remains from the current
      // frame.
      const float r = p().arm_state == 0 ? end : end - frame;
      p().arm_rate = r / t;
      p().arm_state = 1;
      p().arm_duration = t;
    }
    if (RampIdle(p().arm_state) && RampIdle(p().tilt_state))
      Enter(4);
    else
      p().menu_shown = 1;
  }

  void Open() {
    if (!State(4)) return;
    // The pending mark is set again when the overlay has fully opened or shut, so an opening that
    // is cut short and restarted does not repeat the sound.
    if (First() && p().open_sound_pending != 0) {
      Sound(kMenuOpenSound, kMenuOpenLine);
      p().open_sound_pending = 0;
    }
    ::tb::slots::PlayerActionHelperC.Call(ctx_, base_);
    if (!(p().field_ramp_length > p().field_ramp_time)) {
      Enter(5);
      p().open_sound_pending = 1;
    } else {
      p().menu_shown = 1;
    }
  }

  void Close() {
    if (!State(12)) return;
    p().menu_shown = 1;
    // Stays paused in state 12 until its call count reaches 3, then enters 6, which ShutOverlay
    // picks up within this same call.
    if (p().menu_calls >= 3) {
      Enter(6);
      Sound(kMenuCloseSound, kMenuCloseLine);
    }
  }

  void ShutOverlay() {
    if (!State(6)) return;
    if (First()) {
      ::tb::slots::PlayerActionHelperD.Call(ctx_, base_);
      if (two_handed_)
        Ask(0, 0);
      else
        ClearNext(0);
    }
    if (!(p().field_ramp_length > p().field_ramp_time)) {
      Enter(7);
      p().open_sound_pending = 1;
    } else {
      p().menu_shown = 1;
    }
  }

  void ArmDown() {
    if (!State(7)) return;
    if (First()) {
      const float frame = p().arm_model.current.frame;
      float t = F(kDefaultArmDuration);
      const float d = TiltDuration(0);
      if (!RampIdle(p().arm_state)) t = frame * F(kArmTimeScale);
      p().tilt_time = F(kRampStart);
      // The tilt back lasts at least as long as the arm's fall plus a margin, and Restore waits
      // for it to end.
      p().tilt_length = std::max(d, t + F(kConstB84));
      p().tilt_state = 2;
      const float r = p().arm_state == 3 ? F(kConstB84) : frame;
      p().arm_rate = r / t;
      p().arm_state = 2;
      p().arm_duration = t;
    }
    if (RampIdle(p().arm_state))
      Enter(8);
    else
      p().menu_shown = 1;
  }

  void Restore() {
    if (!State(8)) return;
    if (First()) {
      // Requests are made on the first call alone and need a ready model, which is why the cancel
      // steps wait for Moving before they enter state 8.
      if (Next(1) != Held(1) && Ready(1)) Ask(1, Held(1));
      if (two_handed_ && Next(0) != Held(0) && Ready(0)) Ask(0, Held(0));
    }
    p().menu_shown = 0;
    // The hold is lifted after the view is level and the hands have their items back; an earlier
    // release would give control back in the middle of the change.
    if (p().menu_calls < 2 || !RampIdle(p().tilt_state) || !Settled()) return;
    ClearNext(1);
    if (two_handed_) ClearNext(0);
    Freeze(1);
    Enter(0, 0);
  }

  void CancelRaise() {
    if (!State(9)) return;
    p().menu_shown = 0;
    if (Moving()) Enter(8, 0);
  }

  void CancelTilt() {
    if (!State(10)) return;
    // Turns the tilt round without touching the arm, for which this path has no step.
    if (First()) {
      const float d = TiltDuration(0);
      p().tilt_time = F(kRampStart);
      p().tilt_length = d;
      p().tilt_state = 2;
    }
    p().menu_shown = 0;
    if (Moving()) Enter(8, 0);
  }

  void Reopen() {
    if (!State(11)) return;
    p().menu_shown = 0;
    if (Settled()) Enter(1, 0);
  }

  void Wait() {
    if (!State(13)) return;
    p().menu_shown = 0;
    const uint32_t action = static_cast<uint32_t>(View<PlayerRecord>(base_, player_).hands[1].state.get());
    // Hand states 5 to 8 hold the menu back, while 4 or 9 let it start. The unsigned cast makes a
    // negative state count as above 8.
    if (Ready(1) && Ready(0) && (action < 5 || action > 8)) Enter(1, 0);
  }

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t player_;
  bool two_handed_ = false;
};

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PlayerActionInputStep) { MenuSequence(ctx, base).Run(); }
