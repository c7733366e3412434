// One frame of the current player's pad input: aim, stick curves and dead
// zones, the menu toggle, the per-layout buttons and digital directions,
// look, pitch and turn rates, walking and strafing rates, the run multiplier,
// the alternate control mode and the end-of-frame aim step.
#include "players/option_bits.h"
#include "players/present_players.h"
#include "player_control/pad_control.h"

#include "player_control/player_control.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "character_models/character_models.h"
#include "characters/characters.h"
#include "core_matrix/matrix.h"
#include "core_vector/scalar.h"
#include "core_view/view.h"
#include "game_setup/game_setup.h"
#include "game_items/hands.h"
#include "player_control/port_hooks.h"
#include "game_items/items.h"
#include "stage_words/stage_words.h"
#include "game_pads/pads.h"
#include "player_control/inventory.h"
#include "player_control/player_moves.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "players/item_tables.h"
#include "player_control/player_support_calls.h"
#include "player_control/crosshair_aim.h"
#include "player_control/pad_response.h"
#include "player_control/player_angles.h"
#include "player_control/hand_selection.h"
#include "player_control/scene_steps.h"
#include "player_control/value_slots.h"
#include "player_control/view_steps.h"
#include "player_control/match_state_words.h"
#include "player_control/inventory_sets.h"
#include "render_front/render_front.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "stage_objects/object_records.h"
#include "world_records/world_records.h"
#include "tb_pch/slot_named.h"
#include "render_text/timed_overlay.h"
#include "unplaced_zero.h"

using namespace tb;
namespace {

// Stick units, not a share. Layouts 0 and 2 use it for the move stick, and each axis starts with
// it as the dead zone that its divisor takes off.
constexpr int32_t kStickDeadZone = 15;
constexpr int32_t kMenuOpenState = 5;
constexpr uint32_t kZoomItemFlag = 0x8000;
constexpr uint32_t kAutoAimItemFlag = 8;
constexpr uint32_t kLookAheadKindMask = 4096;
// Counted in frame-step ticks gathered in full_forward_ticks. At 179 the run multiplier still
// falls to its floor, from 180 on it climbs.
constexpr int32_t kRunBuildTicks = 180;
// A deflection before the dead zone comes off. Moving() subtracts dz_walk because the walking
// value has already lost it, and WalkingRates compares with the same 70.
constexpr float kMovingStick = 70.0f;
constexpr int32_t kBlockerStick = 40;

// The working state of one call; nothing of it survives the call.
struct Work {
  // Pressed holds the buttons down now that were up in the previous frame, so a held button counts
  // as pressed for a single frame.
  uint32_t buttons = 0, previous = 0, pressed = 0;
  // Still in stick units, with the dead zone taken off but not yet divided by the full scale.
  // Which stick feeds which axis depends on the layout and is settled in InputBlock.
  float turn_analog = 0, pitch_analog = 0, strafe_analog = 0, walk_analog = 0;
  float strafe_input = 0, walk_input = 0;
  float radial_x = 0, radial_y = 0;
  // Amounts from the digital directions or, while aiming, from the look stick. Left and right
  // drive the turn rate, up and down the pitch.
  float left = 0, right = 0, up = 0, down = 0;
  bool strafe_left = false, strafe_right = false, walk_forward = false, walk_back = false;
  float turn_scale = 0;
  // Each one belongs to the analog value of the same axis. The divisor is full scale minus this
  // dead zone, so a value and its dead zone must be changed together or full deflection no longer
  // gives 1.
  int32_t dz_turn = kStickDeadZone, dz_strafe = kStickDeadZone, dz_pitch = kStickDeadZone,
          dz_walk = kStickDeadZone;
  float move_dead_zone = 0;
  // These stay false when the input gate is closed or the mapping is not allowed, and the rates
  // then ignore the analog values even though DeadZones has filled them.
  bool analog_turn = false, analog_pitch = false, analog_strafe = false, analog_walk = false;
  uint32_t gate_aiming = 0;  // the aim flag as the button mapping saw it
  // While false, the request flags above and below keep their defaults, and AimStep leaves the
  // player's crosshair mode as it was.
  bool mapping_ran = false;
  bool cycle_a = false, cycle_b = false, cycle_c = false, item29 = false;
  bool fire = false, use = false, x_pressed = false;
  bool stance_up = false, stance_down = false, stance_toggle = false;
  bool invert_not_set = false;
  float zoom_out = 0, zoom_in = 0;
  float side_left = 0, side_right = 0;
  float alt_turn_left = 0, alt_turn_right = 0;

  bool held(uint32_t mask) const { return (buttons & mask) != 0; }
  bool went_down(uint32_t mask) const { return (pressed & mask) != 0; }
};

// Turns one frame of pad input into the current player's rates, stance, item and aim requests. Run
// stores the sticks in a guest memory block, and the steps then pass their results on through the
// Work record and the player record. The order in Run matters: the aim flag picks the stick
// curves, the curves come before the dead zones, and the input block fills the values that the
// later steps turn into rates. A closed input gate leaves Work at its defaults, so the later steps
// still run and let the rates settle.
class PadStep {
 public:
  PadStep(PPCContext& ctx, uint8_t* base, uint32_t look_block)
      : ctx_(ctx), base_(base), player_(CurrentPlayerAddress(base)), block_(look_block) {}

  void Run(float look_x, float look_y, float move_x, float move_y, uint32_t buttons, uint32_t previous);

 private:
  PlayerRecord& p() { return View<PlayerRecord>(base_, player_); }
  PadLookBlock& block() { return View<PadLookBlock>(base_, block_); }
  // The tuning values are read from the image by address at each use, so they are not constants of
  // this source.
  float image(uint32_t address) const { return ImageFloat(base_, address); }
  float unit() const { return image(kPadUnit); }
  float negative_unit() const { return image(kPadNegativeUnit); }
  bool alt_mode() const { return Load32(base_, kAltControlMode) == 1; }

  uint32_t call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args = {}) {
    return CallGuest(ctx_, base_, slot, args);
  }
  uint32_t layout() { return slots::GetCurrentPlayerControlLayout.Call(ctx_, base_); }
  uint32_t player_index() { return slots::GetCurrentPlayerIndex.Call(ctx_, base_); }
  bool single_player() { return slots::CountPlayers.Call(ctx_, base_) == 1; }
  // Shared by AimFlag and InputBlock, so the aim flag and the button mapping stop under the same
  // conditions: a pause, a zero player word or a running overlay.
  bool mapping_allowed() {
    return slots::PauseWord.Call(ctx_, base_) == 0 && slots::CheckPlayerWord8260.Call(ctx_, base_) != 0 &&
           slots::TimedOverlayActive.Call(ctx_, base_) == 0;
  }
  float stick_full_scale() const { return image(kStickFullScale); }

  void AimFlag();
  void StickCurves();
  void DeadZones();
  void MenuToggle();
  bool InputGate();
  void InputBlock();
  void DigitalDirections(uint32_t aim);
  void AimLook();
  void StanceRequests(uint32_t aim);
  void SidewaysAndItems(uint32_t aim);
  bool FireRequest();
  void UseAndAltControl();
  void AltControlExit();
  bool AltControlEntry();
  void InversionHandsAndZoom(bool fire);
  void WalkingRates();
  void AltSteering();
  void RunMultiplier();
  bool Moving() const;
  void LookAndPitch();
  float LookAheadPitch();
  void TurnRate();
  void AltTurnRate();
  void ItemRequests();
  void AimStep();

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t player_;
  // Guest address of a block in PadControl's stack frame. It is valid for this one call and must
  // not be kept.
  uint32_t block_;
  Work w_;
};

// Compares sizes but returns the signed value: digital 0.4 with analog -0.7 gives -0.7, and
// digital -0.9 with analog 0.7 gives -0.9.
float magnitude_rule(float digital, float analog) {
  // The analog value wins a tie.
  return std::fabs(digital) > std::fabs(analog) ? digital : analog;
}

// The analog share of an axis: v squared with its sign, |v| capped at 1.
float squared_share(float v) {
  // For v = -0.5 the size is 0.5, its square 0.25 and the result -0.25. Small deflections become
  // finer while full deflection stays at 1.
  float m = std::fabs(v);
  // The cap comes before the squaring, so a stick that overshoots full scale, say 1.2, gives 1 and
  // not 1.44.
  if (m > 1.0f) m = 1.0f;
  const float q = m * m;
  return v < 0 ? -q : q;
}

// A zero is returned as it is, so an idle stick does not turn into negative zero.
float negate_keeping_zero(float v) { return v == 0.0f ? v : -v; }

void PadStep::Run(float look_x, float look_y, float move_x, float move_y, uint32_t buttons,
                  uint32_t previous) {
  // The sticks go into guest memory because the curve routines are handed addresses inside this
  // block, not values.
  block().look[0] = look_x;
  block().look[1] = look_y;
  block().move[0] = move_x;
  block().move[1] = move_y;
  w_.buttons = buttons;
  w_.previous = previous;
  w_.pressed = buttons & ~previous;
  // The default for the digital turn. DigitalDirections may replace it with the slower scale, so
  // it has to be set before the input block runs.
  w_.turn_scale = unit();
  w_.invert_not_set = slots::GetPlayerOptionBit3.Call(ctx_, base_, player_index()) == 0;

  // Comes first because StickCurves shapes the sticks only when the aim flag is 0, and InputBlock
  // picks its mapping by the same flag.
  AimFlag();
  StickCurves();
  DeadZones();
  // Stands before the gate, which reads the menu state, so that a change made by the toggle counts
  // in this same frame.
  MenuToggle();
  bool fire = false;
  if (InputGate()) {
    InputBlock();
    fire = FireRequest();
  }
  // Runs before the mode is tested below, so entering or leaving the alternate control picks the
  // matching steering in the same frame.
  UseAndAltControl();
  InversionHandsAndZoom(fire);
  if (alt_mode())
    AltSteering();
  else
    WalkingRates();
  RunMultiplier();
  if (p().menu_state == 0) LookAndPitch();
  // AltTurnRate takes the turn rate written here as its analog input, so the two calls cannot
  // change places.
  TurnRate();
  if (alt_mode()) AltTurnRate();
  ItemRequests();
  AimStep();
}

void PadStep::AimFlag() {
  if (!mapping_allowed()) return;
  // With the option bit clear the flag follows the held button. With it set, each new press flips
  // the flag and holding the button changes nothing more.
  if (slots::GetPlayerOptionBit5.Call(ctx_, base_, player_index()) == 0) {
    p().aim_flag = w_.held(kPadAimButtons) ? 1 : 0;
  } else if (w_.went_down(kPadAimButtons)) {
    p().aim_flag = p().aim_flag == 0 ? 1 : 0;
  }
}

void PadStep::StickCurves() {
  // While aiming, neither pair of stick values is shaped. Otherwise layout 0 squares just the pair
  // at offset 8 and layout 2 just the pair at offset 0, while the other layouts and the alternate
  // mode blend both.
  if (p().aim_flag == 0) {
    if (layout() == 0 && !alt_mode()) {
      slots::StickToSquare.Call(ctx_, base_, block_ + 8, block_ + 12);
    } else if (layout() == 2 && !alt_mode()) {
      slots::StickToSquare.Call(ctx_, base_, block_, block_ + 4);
    } else {
      slots::StickSquareBlend.Call(ctx_, base_, block_, block_ + 4);
      slots::StickSquareBlend.Call(ctx_, base_, block_ + 8, block_ + 12);
    }
  }
  const uint32_t style = layout();
  call(slots::PadLookStyleHook, {style});
  // Layouts 1 and 2 exchange the sticks here, after the curves. From this point on, look and move
  // mean the roles after the exchange and not the arguments given to Run.
  if (style == 2 || layout() == 1) {
    PadLookBlock& b = block();
    for (unsigned k = 0; k < 2; ++k) {
      const float look = b.look[k];
      b.look[k] = b.move[k].get();
      b.move[k] = look;
    }
  }
  // Copied after the exchange. The axial dead zones in DeadZones work on these copies, which
  // tb_pad_look is given by address, while the radial one reads look itself.
  block().look_copy[0] = block().look[0].get();
  block().look_copy[1] = block().look[1].get();
  call(slots::tb_pad_look, {block_, w_.invert_not_set ? 1u : 0u, block_ + 16, block_ + 20});
}

void PadStep::DeadZones() {
  const float d = image(kLookDeadZoneHalf), low = image(kLookDeadZoneLow);
  // Values past the edge are moved back by d, so the output grows from 0 instead of jumping. The
  // shift is d on both sides, so the negative side starts at 0 as long as the low bound equals -d.
  auto axial = [&](float v) { return v < low ? v + d : v > d ? v - d : 0.0f; };
  const float axial_x = axial(block().look_copy[0]);
  const float axial_y = axial(block().look_copy[1]);

  const uint32_t style = layout();
  // Layouts 1 and 3 read their own move dead zone from the image. The value is kept in Work
  // because InputBlock needs it again for the divisors.
  const int32_t dead = (style == 3 || style == 1) ? static_cast<int32_t>(ImageWord(base_, kLayoutMoveDeadZone))
                                                  : kStickDeadZone;
  w_.move_dead_zone = static_cast<float>(dead);
  const float big = w_.move_dead_zone;
  // With a dead zone of 15, a stick value of 40 gives 25, -20 gives -5 and 10 gives 0.
  auto move = [&](float v) { return v < -big ? v + big : v > big ? v - big : 0.0f; };
  w_.strafe_input = move(block().move[0]);
  w_.walk_input = move(block().move[1]);

  const float lx = block().look[0], ly = block().look[1];
  const float m = slots::FloatSqrt.Call(ctx_, base_, lx * lx + ly * ly);
  const float threshold = image(kRadialLookThreshold);
  // Below the threshold both radial values keep their 0. The length is tested and not each axis,
  // so a diagonal push keeps its direction.
  if (!(m < threshold)) {
    const float full = static_cast<float>(static_cast<int32_t>(ImageWord(base_, kLookFullScale)));
    if (m < full) {
      // Shortens the vector by an amount that shrinks to 0 at full scale, where it meets the
      // unscaled branch without a step. Were full 110 and the threshold 10, a length of 60 would
      // give k = 5 and a new length of 55.
      const float k = (full - m) * threshold / (full - 10.0f);
      const float s = (m - k) / m;
      w_.radial_x = lx * s;
      w_.radial_y = ly * s;
    } else {
      w_.radial_x = lx;
      w_.radial_y = ly;
    }
  }
  // Starting values: the look stick fills both the axes it may drive. InputBlock then overwrites
  // those that the layout gives to the move stick.
  w_.turn_analog = w_.strafe_analog = axial_x;
  w_.pitch_analog = w_.walk_analog = axial_y;
}

void PadStep::MenuToggle() {
  // A player who is dead or still inside the warm-up count cannot open or close the menu.
  if (p().death_state != 0 || static_cast<int32_t>(Load32(base_, kControlWarmupCount)) > 0) return;
  // In the open state the player's own toggle word decides and the buttons do not. In other states
  // a new press of either menu button does.
  const bool go = p().menu_state == kMenuOpenState ? p().menu_pad_toggle != 0
                                                   : w_.went_down(kPadMenu | kPadMenuBack);
  if (go && single_player()) slots::MenuStateStep.Call(ctx_, base_, 0u, w_.went_down(kPadMenuBack) ? 1u : 0u);
}

bool PadStep::InputGate() {
  if (p().menu_state != 0 || slots::TimedOverlayActive.Call(ctx_, base_) != 0 || p().death_state != 0) return false;
  // With one player the two front-end words are not looked at. With more, both must be 0 for input
  // to pass.
  return single_player() || (Load32(base_, kFrontEndLatch) == 0 && Load32(base_, kPauseEntryWord) == 0);
}

void PadStep::InputBlock() {
  const uint32_t aim = p().aim_flag;
  const uint32_t style = layout();
  // Layouts 1 and 3 strafe and pitch with the move stick, which leaves turning and walking on the
  // look stick values set in DeadZones.
  if (style == 3 || style == 1) {
    w_.strafe_analog = w_.strafe_input;
    w_.dz_strafe = static_cast<int32_t>(w_.move_dead_zone);
    w_.pitch_analog = w_.walk_input;
    w_.dz_pitch = w_.dz_strafe;
  } else {
    // In the alternate mode without aiming, the sideways move stick turns instead of strafing. The
    // strafe axis then keeps the look stick value and its default dead zone.
    if (alt_mode() && aim == 0) {
      w_.turn_analog = w_.strafe_input;
      w_.dz_turn = static_cast<int32_t>(w_.move_dead_zone);
    } else {
      w_.strafe_analog = w_.strafe_input;
      w_.dz_strafe = static_cast<int32_t>(w_.move_dead_zone);
    }
    w_.walk_analog = w_.walk_input;
    w_.dz_walk = static_cast<int32_t>(w_.move_dead_zone);
  }
  // The axes above are already assigned, but without the flags set below the rates do not use
  // them.
  if (!mapping_allowed()) return;
  w_.mapping_ran = true;
  w_.use = w_.went_down(kPadUse);
  w_.x_pressed = w_.went_down(kPadX);
  // Later steps read this copy, not the player's aim_flag, so they agree with the mapping that was
  // really applied.
  w_.gate_aiming = aim;

  DigitalDirections(aim);
  w_.analog_turn = w_.analog_pitch = w_.analog_strafe = w_.analog_walk = aim == 0;
  // Comes after the digital directions on purpose: outside the inner radius the stick amounts
  // replace whatever those have set.
  if (aim == 1) AimLook();

  // If Y and fire go down in the same frame, this is the request that counts: fire is then held,
  // which rules out the two below.
  w_.cycle_b = w_.held(kPadY) && w_.went_down(kPadFire);
  w_.cycle_a = w_.went_down(kPadY) && !w_.held(kPadFire);
  w_.cycle_c = w_.went_down(kPadItemC) && !w_.held(kPadFire);

  const uint32_t hand0 = slots::PlayerHandWord.Call(ctx_, base_, 0u);
  if (aim == 1 && slots::ItemHasFlag.Call(ctx_, base_, hand0, kZoomItemFlag) != 0) {
    // The move stick's travel after its dead zone. Dividing by it makes a full push ask for the
    // full zoom amount, and half the travel for half of it.
    const float span = stick_full_scale() - w_.move_dead_zone;
    const float walk = w_.walk_input;
    if (walk < 0) w_.zoom_out = std::fmin(negative_unit() / span * walk, unit());
    if (walk > 0) w_.zoom_in = std::fmin(walk / span, unit());
    // Comes after the stick, so a held direction button overrides a partial push with the full
    // amount.
    if (w_.held(kPadDown)) w_.zoom_out = unit();
    if (w_.held(kPadUp)) w_.zoom_in = unit();
  }
  StanceRequests(aim);
  SidewaysAndItems(aim);
}

void PadStep::DigitalDirections(uint32_t aim) {
  const float one = unit(), c = image(kDigitalTurnAmount);
  const bool left = w_.held(kPadLeft), right = w_.held(kPadRight);
  const bool up = w_.held(kPadUp), down = w_.held(kPadDown);
  switch (layout()) {
    case 0:
      if (aim == 0) {
        // In layout 0 the same two buttons turn in the alternate mode and strafe outside it.
        if (left && alt_mode()) w_.left = one;
        if (left && !alt_mode()) w_.strafe_left = true;
        if (right && alt_mode()) w_.right = one;
        if (right && !alt_mode()) w_.strafe_right = true;
        w_.walk_forward = up;
        w_.walk_back = down;
      } else {
        // While aiming these feed the alternate steering, which is skipped outside the alternate
        // mode.
        if (left) w_.alt_turn_left = one;
        if (right) w_.alt_turn_right = one;
      }
      break;
    case 1:
      if (aim == 0) {
        if (left) w_.left = c;
        if (right) w_.right = c;
        w_.walk_forward = up;
        w_.walk_back = down;
        // Layouts 1 and 2 turn with the digital buttons, so the digital turn curve gets the slower
        // scale here instead of the unit.
        w_.turn_scale = image(kSlowDigitalTurn);
      }
      break;
    case 2:
      if (aim == 0) {
        // Picks both the target and the amount by mode: a full unit for the alternate steering,
        // the smaller-purpose turn amount c for the ordinary turn.
        if (left) (alt_mode() ? w_.alt_turn_left : w_.left) = alt_mode() ? one : c;
        if (right) (alt_mode() ? w_.alt_turn_right : w_.right) = alt_mode() ? one : c;
        if (up) w_.up = one;
        if (down) w_.down = one;
        w_.turn_scale = image(kSlowDigitalTurn);
      }
      break;
    case 3:
      // Set with or without aiming, unlike the strafing below, which needs the aim flag at 0.
      if (left) w_.alt_turn_left = one;
      if (right) w_.alt_turn_right = one;
      if (aim == 0) {
        w_.strafe_left = left;
        w_.strafe_right = right;
        if (up) w_.up = one;
        if (down) w_.down = one;
      }
      break;
    default:
      break;
  }
}

// While aiming the look stick becomes digital amounts, with a gain that
// rises from the inner to the outer radius.
void PadStep::AimLook() {
  const float x = w_.radial_x, y = w_.radial_y;
  const float m = slots::FloatSqrt.Call(ctx_, base_, x * x + y * y);
  const float inner = image(kAimInnerRadius), outer = image(kAimOuterRadius);
  // Inside the inner radius the amounts from the digital directions stay untouched.
  if (!(m > inner)) return;
  const float one = unit(), c = image(kAimMinimumGain), n = negative_unit();
  const float r = (m - inner) / (outer - inner);
  // The gain starts with slope c and reaches 1 at the outer radius. Were c 0.5, a stick halfway
  // between the radii would give 0.5 * (0.5 + 0.25) = 0.375.
  float g = r * (c + (one - c) * r);
  if (g > one) g = one;
  // Dividing by the length leaves the direction, so the gain alone sets the strength. The negative
  // unit makes the amount positive, since left, right, up and down are sizes.
  if (y < 0) w_.down = (n / m) * y * g;
  if (y > 0) w_.up = y / m * g;
  if (x < 0) w_.left = (n / m) * x * g;
  if (x > 0) w_.right = x / m * g;
}

void PadStep::StanceRequests(uint32_t aim) {
  w_.stance_up = w_.stance_down = false;
  if (w_.went_down(kPadStance)) {
    w_.stance_toggle = true;
    // The lower of stance and headroom decides. Stance 2 with headroom 2 gives 2 and asks for
    // down, stance 0 gives 0 and asks for up.
    const int32_t n = std::min<int32_t>(p().stance, static_cast<int32_t>(p().headroom.get()));
    (n < 1 ? w_.stance_up : w_.stance_down) = true;
  }
  const uint32_t hand0 = slots::PlayerHandWord.Call(ctx_, base_, 0u);
  const bool zoom_item = slots::ItemHasFlag.Call(ctx_, base_, hand0, kZoomItemFlag) != 0;
  if (!zoom_item && aim == 1 && w_.held(kPadDown)) w_.stance_down = true;
  if (!zoom_item && aim == 1 && (w_.buttons & kPadUpBoth) != kPadUpBoth) w_.stance_up = true;
}

void PadStep::SidewaysAndItems(uint32_t aim) {
  const float one = unit();
  w_.side_left = w_.side_right = 0;
  if (aim == 1) {
    if (w_.held(kPadLeft)) w_.side_left = one;
    if (w_.held(kPadRight)) w_.side_right = one;
    // The stick replaces a digital amount only if it is larger than both sides. With a button held
    // at full amount, a stick within its range therefore changes nothing.
    const float a = w_.strafe_analog / (stick_full_scale() - static_cast<float>(w_.dz_strafe));
    if (std::fabs(a) > std::fabs(w_.side_left) && std::fabs(a) > std::fabs(w_.side_right)) {
      if (a < 0) w_.side_left = std::fmin(-a, one);
      if (a > 0) w_.side_right = std::fmin(a, one);
    }
  }
  const uint32_t hand0 = slots::PlayerHandWord.Call(ctx_, base_, 0u);
  // With item 29 in hand the press is taken by that item, so the use and cycle requests of the
  // same frame are dropped. ItemRequests acts on the flag later.
  if (w_.x_pressed && hand0 == 29) {
    w_.item29 = true;
    w_.use = false;
    w_.cycle_a = w_.cycle_b = w_.cycle_c = false;
  }
  // Has to follow DigitalDirections and AimLook, because it moves the amounts they left behind.
  if (alt_mode() && aim == 1) {
    if (slots::PlayerHandWord.Call(ctx_, base_, 0u) == kAltControlItem) {
      // With the alternate control's own item, the sideways look no longer moves the crosshair,
      // while the strafe axis is switched on again so that AltSteering can use it.
      w_.radial_x = 0;
      w_.analog_strafe = true;
    } else {
      // With another item in hand, sideways aiming steers. A digital steering amount already
      // present is kept, and the ordinary turn amounts are cleared in either case so they do not
      // turn as well.
      if (w_.alt_turn_left == 0 && w_.alt_turn_right == 0) {
        if (w_.left > 0) w_.alt_turn_left = w_.left;
        if (w_.right > 0) w_.alt_turn_right = w_.right;
      }
      w_.left = w_.right = 0;
    }
  }
}

bool PadStep::FireRequest() {
  const uint32_t hand0 = slots::PlayerHandWord.Call(ctx_, base_, 0u);
  // Y blocks firing because Y together with fire is the request to cycle items.
  bool fire = w_.held(kPadFire) && p().menu_state == 0 && !w_.held(kPadY);
  // Items 30 and 31 fire once per press.
  if (hand0 == 30 || hand0 == 31) fire = fire && (w_.previous & kPadFire) == 0;
  return fire;
}

void PadStep::UseAndAltControl() {
  // Cleared each frame, so the request lasts for one frame. A press that enters or leaves the
  // alternate control is used up there and does not set it.
  p().use_request = 0;
  if (!w_.use) return;
  if (alt_mode()) {
    AltControlExit();
    return;
  }
  if (AltControlEntry()) return;
  p().use_request = 1;
}

void PadStep::AltControlExit() {
  const uint32_t object = View<PositionRecord>(base_, Load32(base_, kAltControlRecord)).owner;
  auto& mount = View<FacingObjectRecord>(base_, object);
  // The count is read before the next call passes 0 for the item, so the ammunition goes back to
  // the mount. Entry moves it the other way.
  mount.ammunition = slots::GetAmmoCountForItem.Call(ctx_, base_, static_cast<int32_t>(kAltControlItem));
  slots::GiveAmmoForItem.Call(ctx_, base_, static_cast<int32_t>(kAltControlItem), 0u);
  slots::InventoryWalkB.Call(ctx_, base_, kAltControlItem);
  if (slots::PlayerHandWord.Call(ctx_, base_, 0u) == kAltControlItem) {
    // Rounds loaded in the hand are added on top of the carried count. This must happen before the
    // item is cycled out of the hand.
    mount.ammunition = mount.ammunition + slots::GetHandLoadedRounds.Call(ctx_, base_, 0u);
    slots::PadItemCycleD.Call(ctx_, base_);
  }
  mount.node_state = 0;
  Store32(base_, kAltControlMode, 0);
  PlayerRecord& pl = p();
  // Clears the speeds and pushes built up in the alternate mode, so that ordinary walking does not
  // begin with them.
  pl.strafe_speed = 0.0f;
  pl.walk_speed = 0.0f;
  pl.turn_rate = 0.0f;
  pl.digital_turn_rate = 0.0f;
  for (auto& v : pl.alternate_a) v = 0.0f;
  for (auto& v : pl.edge_push) v = 0.0f;
  for (auto& v : pl.alternate_b) v = 0.0f;
  pl.stance = 2;
  pl.stance_lock = 0;
}

bool PadStep::AltControlEntry() {
  const uint32_t record = Load32(base_, kAltControlRecord);
  // Without a record, or when its first byte is not 1, the use press falls through to the ordinary
  // use request.
  if (record == 0 || Load8(base_, record) != 1) return false;
  const uint32_t object = View<PositionRecord>(base_, record).owner;
  if (View<ObjectRecord>(base_, object).kind != kAltControlObjectType || Load32(base_, kAltControlEnabled) == 0) return false;
  slots::GiveInventoryItem.Call(ctx_, base_, kAltControlItem);
  auto& mount = View<FacingObjectRecord>(base_, object);
  slots::GiveAmmoForItem.Call(ctx_, base_, static_cast<int32_t>(kAltControlItem), mount.ammunition.get());
  // Zeroed after the count has been given to the player, so the same ammunition does not exist
  // twice.
  mount.ammunition = 0;
  // The mount's angles seed the view and aim words together with their scaled copies, so the mode
  // starts from where the mount points.
  const float pitch = mount.tilt, yaw = mount.swivel;
  StoreF32(base_, kAltViewLevel, pitch);
  StoreF32(base_, kAltControlPitchScaled, pitch * image(kAltPitchScale));
  StoreF32(base_, kAltAimAngle, yaw);
  StoreF32(base_, kAltControlYaw, yaw);
  StoreF32(base_, kAltControlYawScaled, yaw * image(kAltYawScale));
  StoreF32(base_, kAltControlSpin, 0.0f);
  StoreF32(base_, kAltControlTurnRate, 0.0f);
  StoreF32(base_, kAltControlValue, mount.yaw);
  Store32(base_, kAltControlMode, 1);
  // AltSteering and AltTurnRate act only in sub-mode 2, so after entry there is no steering or
  // turning until the sub-mode gets there.
  Store32(base_, kAltControlSubMode, 0);
  PlayerRecord& pl = p();
  pl.strafe_speed = 0.0f;
  pl.walk_speed = 0.0f;
  pl.turn_rate = 0.0f;
  pl.digital_turn_rate = 0.0f;
  pl.stance = 1;
  StoreF32(base_, kViewBlendWord, 0.0f);
  StoreF32(base_, kViewScaleWord, unit());
  // Angles and position are saved before AltControlMountPoint is called, so they hold the player's
  // state at the moment of entry.
  StoreF32(base_, kAltSavedYaw, pl.yaw);
  StoreF32(base_, kAltSavedPitch, pl.pitch);
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base_, kAltSavedPosition + 4 * k, pl.position[k]);
  Store32(base_, kAltControlCountdown, 0);
  slots::AltControlMountPoint.Call(ctx_, base_);
  return true;
}

void PadStep::InversionHandsAndZoom(bool fire) {
  p().x_request = w_.x_pressed ? 1 : 0;
  // Inversion is applied here once for all sources of pitch: the radial stick, the analog axis and
  // the digital pair. Later steps must not invert again.
  if (!w_.invert_not_set) {
    w_.radial_y = negate_keeping_zero(w_.radial_y);
    w_.pitch_analog = negate_keeping_zero(w_.pitch_analog);
    std::swap(w_.up, w_.down);
  }
  // With one player, a hit tint timer that is not below zero drops the fire request.
  if (!(p().hit_tint_timer < ImageFloat(base_, kPadZero)) && single_player()) fire = false;
  // The hands stand above the player's control.
  static const rex::GuestFunctionSlot& hands_update = SlotNamed("HandsUpdate");
  // Called in each frame, also with fire at 0 or with the input gate closed.
  call(hands_update, {fire ? 1u : 0u});
  if (Load32(base_, kSharedGameWord) != 0 &&
      (slots::PlayerHandByte.Call(ctx_, base_, 0u) != 0 || slots::PlayerHandByte.Call(ctx_, base_, 1u) != 0)) {
    // The louder hand counts, not the sum: values of 3 and 7 alert with 7. Hands whose byte is 0
    // are left out.
    float v = 0;
    for (uint32_t hand = 0; hand < 2; ++hand) {
      if (slots::PlayerHandByte.Call(ctx_, base_, hand) == 0) continue;
      const float f = static_cast<float>(slots::HandFloatAt2872.Call(ctx_, base_, hand));
      if (f > v) v = f;
    }
    slots::AlertCharactersToNoise.Call(ctx_, base_, v);
  }
  slots::ChangeCurrentPlayerFlagsB.Call(ctx_, base_, 2u, w_.gate_aiming);
  // Both factors are changed before the item's field is read below, so a zoom step shows in the
  // same frame.
  if (w_.zoom_out > 0) slots::RaiseHandItemFactor.Call(ctx_, base_, w_.zoom_out);
  if (w_.zoom_in > 0) slots::LowerHandItemFactor.Call(ctx_, base_, w_.zoom_in);
  if (p().menu_state == 0) {
    float v = image(kDefaultViewField);
    if (w_.gate_aiming != 0) {
      const float aim_field = static_cast<float>(slots::HandItemFactor.Call(ctx_, base_));
      // An item without a positive factor keeps the default field even while aiming.
      if (aim_field > 0) v = aim_field;
    }
    slots::StartZoomRamp.Call(ctx_, base_, v);
    slots::ViewAngleBlendStep.Call(ctx_, base_);
  }
}

// A digital ramp toward the held side, or back to 0 without crossing it.
float ramp(float value, bool toward_negative, bool toward_positive, float step, float low, float high) {
  // Tested first, so the negative side wins when both are held. Callers that want another order
  // must settle it in the arguments.
  if (toward_negative) {
    value -= step;
    return value < low ? low : value;
  }
  if (toward_positive) {
    value += step;
    return value > high ? high : value;
  }
  // Released, the value falls back and stops at 0: 0.2 with a step of 0.5 would be -0.3 and
  // becomes 0.
  if (value > 0) {
    value -= step;
    return value < 0 ? 0.0f : value;
  }
  // A value of exactly 0 also comes here and is put back to 0 by the test below.
  value += step;
  return value > 0 ? 0.0f : value;
}

float clamp_unit(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

void PadStep::WalkingRates() {
  PlayerRecord& pl = p();
  const float s = LoadF32(base_, kFrameStepFloat);
  const int32_t ticks = static_cast<int32_t>(Load32(base_, kFrameStep));
  const float n = negative_unit(), one = unit(), full = stick_full_scale();

  pl.strafe_ramp = ramp(pl.strafe_ramp, w_.strafe_left, w_.strafe_right, s, n, one);
  float a = 0;
  // The value has lost its dead zone, so the divisor loses it too and full deflection still gives
  // 1.
  if (w_.analog_strafe) a = w_.strafe_analog / (full - static_cast<float>(w_.dz_strafe));
  pl.strafe_speed = magnitude_rule(pl.strafe_ramp, a);

  // Forward wins when both directions are held, since back is passed on only without it.
  pl.walk_ramp = ramp(pl.walk_ramp, w_.walk_back && !w_.walk_forward, w_.walk_forward, s, n, one);
  if (w_.walk_forward) pl.full_forward_ticks = pl.full_forward_ticks + ticks;
  a = 0;
  if (w_.analog_walk) {
    a = w_.walk_analog / (full - static_cast<float>(w_.dz_walk));
    // The 70 is a raw deflection and the walking value has lost its dead zone: with 15 taken off,
    // the stick must pass 55.
    if (w_.walk_analog > static_cast<float>(70 - w_.dz_walk))
      pl.full_forward_ticks = pl.full_forward_ticks + ticks;
    else
      pl.full_forward_ticks = 0;
  }
  pl.walk_speed = magnitude_rule(pl.walk_ramp, a);
  pl.walk_speed = clamp_unit(pl.walk_speed, n, one);
  pl.strafe_speed = clamp_unit(pl.strafe_speed, n, one);
  pl.walk_speed = pl.walk_speed * image(kWalkFactor);
  // Multiplied after the clamp, so running may exceed the walking limit. RunMultiplier runs later
  // in the frame, so this is the value left by the previous one.
  pl.walk_speed = pl.walk_speed * pl.run_multiplier;
  // Without the analog walk, as while aiming, letting go of forward drops the run count at once.
  if (!w_.analog_walk && !w_.walk_forward) pl.full_forward_ticks = 0;

  // Down wins when both requests are set. This is done here, so no stance changes happen in the
  // alternate mode.
  if (w_.stance_down)
    slots::ChangeStanceLevel.Call(ctx_, base_, -2, w_.stance_toggle ? 1u : 0u);
  else if (w_.stance_up)
    slots::ChangeStanceLevel.Call(ctx_, base_, 2, w_.stance_toggle ? 1u : 0u);
  // One signed value, left negative. The left side wins if both are set.
  p().sideways_aim = w_.side_left != 0 ? -w_.side_left : w_.side_right;
}

void PadStep::AltSteering() {
  // Reset before the sub-mode test, so an early return does not leave the heading step of an
  // earlier frame in place.
  StoreF32(base_, kAltHeading, 0.0f);
  if (Load32(base_, kAltControlSubMode) != 2) return;
  const float s = LoadF32(base_, kFrameStepFloat);
  const float n = negative_unit(), one = unit(), full = stick_full_scale();
  float t = 0;
  if (w_.alt_turn_right > 0)
    t = s * w_.alt_turn_right * image(kAltRightTurnGain);
  else if (w_.alt_turn_left > 0)
    t = w_.alt_turn_left * s * image(kAltLeftTurnGain);
  float a = 0;
  if (w_.analog_strafe) {
    const float v = clamp_unit(w_.strafe_analog / (full - static_cast<float>(w_.dz_strafe)), n, one);
    // One gain serves both directions because the stick value carries its sign. The digital
    // amounts above are sizes and need a gain for each side.
    a = v * s * image(kAltRightTurnGain);
  }
  StoreF32(base_, kAltHeading, std::fabs(t) > std::fabs(a) ? t : a);
  // While aiming the heading still follows the input, but the speed stays as it was.
  if (p().aim_flag != 0) return;

  float walk = 0;
  if (w_.analog_walk) walk = w_.walk_analog / (full - static_cast<float>(w_.dz_walk));
  // A held direction button replaces a partial stick push with full speed, even a push the
  // opposite way.
  if (w_.walk_forward && std::fabs(walk) < one)
    walk = one;
  else if (w_.walk_back && std::fabs(walk) < one)
    walk = n;
  walk = clamp_unit(walk, n, one);
  float target = walk * image(kLookDeadZoneHalf);
  const float b = image(kAltAccelerationBase);
  float f = one;
  const int32_t countdown = static_cast<int32_t>(Load32(base_, kAltControlCountdown));
  // While the countdown runs, both the target speed and the rate of change are scaled. A last step
  // may take it below 0, which counts as finished.
  if (countdown > 0) {
    Store32(base_, kAltControlCountdown,
            static_cast<uint32_t>(countdown - static_cast<int32_t>(Load32(base_, kFrameStep))));
    target = target * b;
    f = image(kAltCountdownFactor);
  }
  PlayerRecord& pl = p();
  const float speed = pl.walk_speed, gap_gain = image(kLookGain);
  if (target > speed) {
    // The step grows with the distance to the target, and the base b keeps it moving when the gap
    // is small. The next line stops it at the target.
    const float next = speed + image(kAltRiseRate) * (b + (target - speed) * gap_gain) * f * s;
    pl.walk_speed = next > target ? target : next;
  } else if (target < speed) {
    // The gap is positive here as well, so the speed can only come down if the fall rate from the
    // image is negative.
    const float next = speed + image(kAltFallRate) * (b + (speed - target) * gap_gain) * f * s;
    pl.walk_speed = next < target ? target : next;
  }
}

void PadStep::RunMultiplier() {
  PlayerRecord& pl = p();
  const float step = LoadF32(base_, kFrameStepFloat) * image(kRunRampRate);
  const float one = unit(), top = image(kRunMaximum);
  // Each branch moves by a frame-scaled step and then clamps, so the multiplier settles exactly on
  // one or on the top value.
  if (pl.full_forward_ticks < kRunBuildTicks) {
    if (pl.run_multiplier > one) pl.run_multiplier = pl.run_multiplier - step;
    if (pl.run_multiplier < one) pl.run_multiplier = one;
  } else {
    if (pl.run_multiplier < top) pl.run_multiplier = pl.run_multiplier + step;
    if (pl.run_multiplier > top) pl.run_multiplier = top;
  }
}

bool PadStep::Moving() const {
  // With a dead zone of 15 the edge is 55 either way, the same raw deflection of 70 that builds
  // the run count.
  const float edge = kMovingStick - static_cast<float>(w_.dz_walk);
  return (w_.analog_walk && (w_.walk_analog > edge || w_.walk_analog < -edge)) || w_.walk_forward ||
         w_.walk_back;
}

// The pitch the look-ahead tilts the view to: toward the ground a little way
// in front of the player.
float PadStep::LookAheadPitch() {
  float target = image(kLevelPitch);
  PlayerRecord& pl = p();
  // No look-ahead option, or no floor under the player, means a level target.
  if (pl.look_ahead == 0 || pl.floor_triangle == 0) return target;
  // Without its reach and height window (a player's copy) no slope is ever
  // seen: the view keeps level.
  if (UnplacedDataMissing(base_, kLookAheadDistance, kLookAheadDamping + 4 - kLookAheadDistance,
                          "kLookAheadDistance, kLookAheadHeightLow, kLookAheadHeightHigh, kLookAheadAngleScale, "
                          "kLookAheadAngleBase, kLookAheadWrap, kLookAheadFullTurn, kLookAheadDamping",
                          "the look-ahead option does not tilt the view toward slopes"))
    return target;
  GuestFrame frame(ctx_, 64, 10);
  // Four 16-byte slots share the 64 bytes. The triangle word takes the last 4 bytes of the
  // extent's slot, behind its three floats.
  const uint32_t extent = frame.locals(), start = extent + 16, direction = extent + 32, probe = extent + 48;
  const uint32_t triangle = extent + 12;
  slots::PlayerCollisionExtent.Call(ctx_, base_, pl.body_object.get(), extent, extent + 4, extent + 8);
  const float distance = image(kLookAheadDistance);
  const float px = pl.position[0], py = pl.position[1], pz = pl.position[2];
  const float dx = pl.facing_x * distance, dz = pl.facing_z * distance;
  float ex = px + dx, ez = pz + dz;
  auto& from = View<Vec3>(base_, start);
  from.x = px;
  from.y = py;
  from.z = pz;
  auto& along = View<Vec3>(base_, direction);
  along.x = dx;
  along.y = 0.0f;
  along.z = dz;
  // The line test is handed the address of this copy, not of the player's own floor_triangle,
  // which is still needed below.
  Store32(base_, triangle, pl.floor_triangle);
  slots::ClearCollisionResult.Call(ctx_, base_);
  const auto& size = View<Vec3>(base_, extent);
  const uint32_t clear = slots::CollisionLineTest.Call(ctx_, base_, triangle, px, pz, ex, ez,
                                                       static_cast<float>(size.y), static_cast<float>(size.z),
                                                       image(kPadZero), unit(), kLookAheadKindMask);
  float h = distance;
  // A result of 0 means the line was blocked. The hit point then becomes the end point, and the
  // distance is shortened to match, or the slope's angle would come out wrong.
  if (clear == 0) {
    slots::CollisionHitPoint.Call(ctx_, base_, start, direction, probe);
    const auto& hit = View<Vec3>(base_, probe);
    ex = hit.x;
    ez = hit.z;
    const float hx = ex - px, hz = ez - pz;
    h = slots::FloatSqrt.Call(ctx_, base_, hx * hx + hz * hz);
  }
  const float dh =
      static_cast<float>(slots::AltControlProbe.Call(ctx_, base_, p().floor_triangle.get(), ex,
                                                     ez)) - p().ground_height;
  // A rise or drop outside this window, such as a wall or a ledge, is not treated as a slope and
  // the view stays level.
  if (dh > image(kLookAheadHeightLow) && dh < image(kLookAheadHeightHigh)) {
    // The angle comes back in the guest register f1 and must be read before another guest call can
    // overwrite it.
    slots::AngleOfVector2.Call(ctx_, base_, dh, h);
    target = static_cast<float>(ctx_.f1.f64) * image(kLookAheadAngleScale) - image(kLookAheadAngleBase);
    // Brings angles from the wrap value upward down by a full turn, so that the target lies on the
    // same scale as the player's pitch.
    if (target >= image(kLookAheadWrap)) target = target - image(kLookAheadFullTurn);
    if (target > 0) target = target * image(kLookAheadDamping);
  }
  return target;
}

void PadStep::LookAndPitch() {
  const float target = LookAheadPitch();
  const bool moving = Moving();
  if (p().auto_centre_blocker != 0) {
    // Half the dead zone as a whole number: 15 gives 7, and the stick then counts as centred
    // between -33 and 33.
    const int32_t t = w_.dz_walk / 2, u = w_.dz_strafe / 2;
    auto inside = [](float v, int32_t half) {
      return v > static_cast<float>(half - kBlockerStick) && v < static_cast<float>(kBlockerStick - half);
    };
    // The blocker clears only when walking and strafing are both at rest, so centring does not
    // begin in the middle of a movement.
    if (inside(w_.walk_analog, t) && !w_.walk_forward && !w_.walk_back && inside(w_.strafe_analog, u) &&
        !w_.strafe_left && !w_.strafe_right)
      p().auto_centre_blocker = 0;
  }
  const float lower = image(kRadialLookThreshold);
  if (Load32(base_, kAltControlMode) == 0) {
    // Manual pitch input stops a running centring at once and forgets earlier movement.
    if (w_.up > 0 || w_.down > 0 || (w_.analog_pitch && w_.pitch_analog != 0)) {
      p().auto_centre = 0;
      p().manual_look = 1;
      p().moved_since_look = 0;
    } else {
      PlayerRecord& pl = p();
      bool start_test = false;
      // The first option remembers that the player has moved since looking, so centring may start
      // after a stop. The second needs movement in this very frame.
      if (pl.centre_on_move[0] != 0) {
        if (moving) pl.moved_since_look = 1;
        start_test = pl.moved_since_look == 1;
      } else if (pl.centre_on_move[1] != 0) {
        start_test = moving;
      }
      // Two different tolerances apply above and below the target. Within them no centring starts,
      // which keeps the view from hunting around it.
      if (start_test && (pl.pitch > target + image(kPitchUpperTolerance) || pl.pitch < target - lower) &&
          pl.auto_centre_blocker == 0)
        pl.auto_centre = 1;
      pl.manual_look = 0;
    }
  }
  call(slots::PadLookRateClearHook, {player_});
  const float s = LoadF32(base_, kFrameStepFloat);
  if (p().auto_centre != 0) {
    if (Load32(base_, kAltControlMode) != 0) return;
    const float rate = p().pitch_rate;
    // The band grows with the square of the rate, so a fast pitch stops being driven earlier: at
    // three times the rate it is nine times as wide.
    const float band = rate * rate * lower;
    const float pitch = p().pitch;
    const float direction = pitch > target + band ? unit() : pitch < target - band ? negative_unit() : 0.0f;
    slots::PadResponseCurveA.Call(ctx_, base_, direction);
    PlayerRecord& pl = p();
    const float next = pitch + pl.pitch_rate * s * image(kSlowDigitalTurn);
    // Arriving at or stepping over the target counts as done. The pitch is set exactly to it and
    // the rate is cleared, so the view does not swing past.
    if (pitch == target || (pitch < target && next >= target) || (pitch > target && next <= target)) {
      pl.pitch = target;
      pl.pitch_rate = 0.0f;
      if (pl.manual_look == 0) pl.auto_centre = 0;
    } else {
      pl.pitch = next;
    }
    // Manual pitch is skipped while centring is active.
    return;
  }
  slots::PadResponseCurveB.Call(ctx_, base_, w_.up > 0 ? w_.up : w_.down > 0 ? -w_.down : 0.0f);
  if ((w_.up > 0 || w_.down > 0) && moving) p().auto_centre_blocker = 1;
  float a = 0;
  if (w_.analog_pitch) {
    const float q = squared_share(w_.pitch_analog / (stick_full_scale() - static_cast<float>(w_.dz_pitch)));
    // The minus turns the stick's sign into that of the pitch rate. The viewport value scales the
    // rate along with the view.
    a = -q * static_cast<float>(slots::ViewportFloat8.Call(ctx_, base_)) * image(kLookGain);
    const uint32_t style = layout();
    if (style == 3 || style == 1) a = a * image(kLayoutPitchFactor);
    if (w_.pitch_analog != 0 && moving) p().auto_centre_blocker = 1;
  }
  PlayerRecord& pl = p();
  pl.pitch_rate = magnitude_rule(pl.digital_pitch_rate, a);
  pl.pitch = pl.pitch + pl.pitch_rate * s * image(kManualPitchStep);
  // The limit holds in the alternate mode's sub-mode 2 and nowhere else in this step.
  if (alt_mode() && Load32(base_, kAltControlSubMode) == 2 && pl.pitch < image(kLowerPitchLimit))
    pl.pitch = image(kLowerPitchLimit);
}

void PadStep::TurnRate() {
  // Called in each frame, with 0 when neither side is held, so the curve also sees the release.
  slots::PadResponseCurveD.Call(ctx_, base_, w_.left > 0 ? w_.left : w_.right > 0 ? -w_.right : 0.0f, w_.turn_scale);
  float a = 0;
  if (w_.analog_turn) {
    const float q = squared_share(w_.turn_analog / (stick_full_scale() - static_cast<float>(w_.dz_turn)));
    a = q * static_cast<float>(slots::ViewportFloat8.Call(ctx_, base_)) * image(kLookGain);
  }
  PlayerRecord& pl = p();
  pl.turn_rate = magnitude_rule(pl.digital_turn_rate, a);
}

void PadStep::AltTurnRate() {
  if (Load32(base_, kAltControlSubMode) != 2) {
    p().turn_rate = 0.0f;
    return;
  }
  const float transfer = image(kAltTurnTransfer);
  float a = 0;
  // The rate written by TurnRate just before, already the larger of digital and analog.
  if (w_.analog_turn) a = p().turn_rate * transfer;
  float digital = 0;
  bool used = false;
  if (w_.left > 0) {
    // The curve is given a full unit whatever the size of the left amount.
    digital = static_cast<float>(slots::PadResponseCurveC.Call(ctx_, base_, unit()));
    used = true;
  } else if (w_.right > 0) {
    digital = static_cast<float>(slots::PadResponseCurveC.Call(ctx_, base_, negative_unit()));
    used = true;
  }
  if (used) {
    const float d = digital * transfer;
    if (std::fabs(d) > std::fabs(a)) a = d;
  }
  float rate = LoadF32(base_, kAltControlTurnRate);
  const float relax = image(kAltRelaxFactor);
  // Applied once per tick, so the smoothing does not depend on the frame rate. With a relax factor
  // of 0.5 and a = 1, three ticks from 0 give 1, 1.5 and 1.75.
  for (int32_t k = static_cast<int32_t>(Load32(base_, kFrameStep)); k > 0; --k) rate = rate * relax + a;
  StoreF32(base_, kAltControlTurnRate, rate);
  p().turn_rate = rate * image(kAltOutputFactor);
}

void PadStep::ItemRequests() {
  if (w_.item29) {
    // Hand 0's action state (+44) and hand state (+48).
    p().hands[0].state = 0;
    p().hands[0].queued_state = 0;
    slots::SetPlayerBitAndPlaySound.Call(ctx_, base_);
  }
  // With several players in game type 2, a player for whom the item 88 check is not 0 cannot cycle
  // items.
  if (slots::CountPlayers.Call(ctx_, base_) <= 1 || slots::GetGameTypeIndex.Call(ctx_, base_) != 2 ||
      slots::PlayerHasItem88Free.Call(ctx_, base_) == 0) {
    if (w_.cycle_b) call(slots::PadItemCycleB);
    if (w_.cycle_a) call(slots::PadItemCycleA);
    if (w_.cycle_c) call(slots::PadItemCycleC);
  }
}

void PadStep::AimStep() {
  PlayerRecord& pl = p();
  // In a frame without mapping the mode from the last mapped frame stays in force.
  if (w_.mapping_ran) pl.crosshair_mode = w_.gate_aiming == 1 ? 2 : 0;
  if (pl.crosshair_mode == 0) {
    slots::SetCurrentPlayerWord4252.Call(ctx_, base_, 0u);
    // By default the crosshair trails the turn and pitch rates. An aim target may replace either
    // axis below.
    float hx = p().turn_rate * image(kSwayScale);
    float hy = p().pitch_rate * image(kVerticalSwayScale);
    UnplacedDataMissing(base_, kSwayScale, 8, "kSwayScale, kVerticalSwayScale",
                        "the crosshair does not trail the turn: it stays on its target or in the middle");
    if (w_.mapping_ran && w_.gate_aiming == 0) {
      const bool one_player = single_player();
      const uint32_t stats = Load32(base_, kMissionStats);
      const uint32_t hand0 = slots::PlayerHandWord.Call(ctx_, base_, 0u);
      const bool auto_aim_item = slots::ItemHasFlag.Call(ctx_, base_, hand0, kAutoAimItemFlag) != 0;
      // One player uses separate switches for the two axes. With more, the same statistics byte
      // governs both.
      const uint32_t e_h = one_player ? p().horizontal_aim_enable.get() : View<PlayerStatsRecord>(base_, stats).byte_106;
      // The target is taken only when it is enabled, present and allowed by the item in hand.
      // Otherwise the sway value stays.
      if (e_h != 0 && p().horizontal_aim_present != 0 && auto_aim_item) hx = p().horizontal_aim_target;
      const uint32_t e_v = one_player ? p().vertical_aim_enable.get() : View<PlayerStatsRecord>(base_, stats).byte_106;
      if (e_v != 0 && p().vertical_aim_present != 0 && auto_aim_item) hy = p().vertical_aim_target;
    }
    slots::PadAimHelperA.Call(ctx_, base_, hx, hy, image(kCrosshairSpeedLimit));
  } else if (pl.crosshair_mode == 2) {
    slots::SetCurrentPlayerWord4252.Call(ctx_, base_, 0u);
    const float scale = image(kCrosshairStickScale);
    float hx = w_.radial_x * scale;
    // The inversion has already been applied to radial_y, so it must not be repeated here.
    const float hy = w_.radial_y * scale;
    const uint32_t option = slots::GetPrimaryOption13.Call(ctx_, base_);
    // The option scales the horizontal part alone.
    if (option == 2) hx = hx * image(kCrosshairOptionFactor2);
    if (option == 1) hx = hx * image(kCrosshairOptionFactor1);
    slots::PadAimHelperB.Call(ctx_, base_, hx, hy);
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PadControl, uint32_t, uint32_t, uint32_t buttons, uint32_t previous, float look_x,
                         float look_y, float move_x, float move_y) {
  // The look block lives in guest stack memory for the length of this call, since the guest
  // routines need addresses they can reach.
  GuestFrame frame(ctx, sizeof(PadLookBlock));
  PadStep(ctx, base, frame.locals()).Run(look_x, look_y, move_x, move_y, buttons, previous);
}
