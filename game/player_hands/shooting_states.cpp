// The shooting family: firing (single, automatic and burst), the recoil,
// the shortened recoil and the dry fire. A shot is only decided here: the
// shot flag tells the shot step and the accumulator.
#include <cmath>

#include "character_models/character_models.h"  // AngleLerpShortest
#include "core_matrix/matrix.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "player_hands/held_item_run.h"
#include "game_state.h"
#include "image_constants.h"

namespace tb::hands {
namespace {

// Runs a hand from the shot to rest. Firing sets the shot and flash flags, takes the round and
// plays the sound; when the use stops it passes to the recoil, which blends the hand toward a
// kicked pose and back. A new press during the recoil can switch to the shortened recoil, and an
// empty magazine leads to the dry fire. RunShootingStates tests the states in that order and
// re-reads the state before each, so one update can leave firing and begin the recoil. The recoil
// pose in the HandBlock carries over from one recoil to the next.
constexpr uint32_t kItem31Table = 0x82423BB0;
constexpr uint32_t kDryFireSound = 89;
constexpr uint32_t kDryFireLine = 5242;
// Holding the trigger ends the dry fire after 20 ticks; letting go ends it sooner.
constexpr int32_t kDryFireTicks = 20;

bool single_shot(int32_t item) {
  return (item >= 4 && item <= 6) || (item >= 15 && item <= 25) || item == 30 || item == 32 || item == 35 ||
         item == 36;
}

// Flash and shot have separate gates. With one player the flash lights even when the pause word
// holds the shot back, and no round is then spent.
void fire_round(HeldItemRun& run, bool effects) {
  HandBlock& h = run.block();
  if (effects) h.flash = 1;
  h.shot = run.ShotsAllowed() ? 1 : 0;
}

// The fire sound: spaced by the item's interval across both hands, into the
// first free voice after the playing ones are stopped.
void fire_sound(HeldItemRun& run, bool effects) {
  HandBlock& h = run.block();
  const int32_t clock = static_cast<int32_t>(Load32(run.base, kGameTime));
  const uint8_t spacing = run.Info().sound_byte;
  bool play = h.shot != 0;
  // With a spacing the sound no longer depends on the shot flag. At clock 100 and spacing 5
  // sound_next becomes 105, and as the test is strict the next sound can come at 106. The other
  // hand's sound on the same clock also blocks it. The time moves on even when effects are off,
  // because this precedes the return.
  if (spacing != 0) {
    play = run.other().sound_last != clock && h.sound_next < clock;
    if (play) h.sound_next = clock + spacing;
  }
  if (!effects) return;
  if (play) {
    // The guest address of the two voice words; the second is 4 bytes on. Sound gets the address
    // of the word to fill, while the loop below reads the values in them.
    const uint32_t voices = run.block_address() + offsetof(HandBlock, voice);
    for (uint32_t v = 0; v < 2; ++v) {
      const uint32_t voice = h.voice[v];
      if (slots::GetSoundState.Call(run.ctx, run.base, voice) != 0) slots::StopSound.Call(run.ctx, run.base, voice);
    }
    const uint16_t id = run.Info().sound_number;
    if (id != 0) {
      // If neither word reads 0 no sound starts, but sound_last is still stamped and keeps the
      // other hand quiet on this clock.
      if (h.voice[0] == 0)
        run.Sound(id, voices, 5215);
      else if (h.voice[1] == 0)
        run.Sound(id, voices + 4, 5217);
      h.sound_last = clock;
    }
  }
  // Outside the play test, so neither the spacing nor a sound number of 0 silences it. The low bit
  // of the first draw picks sound 92 or 93; the second draw is dropped.
  if (run.local == 23) {
    const uint32_t r = run.Random();
    run.Random();
    run.Sound(92 + (r & 1), 0, 5225);
  }
}

void firing(HeldItemRun& run) {
  HandBlock& h = run.block();
  // Running out is treated by when it happens: on the first update of the use it is a dry fire,
  // later it is the end of the fire and goes to the recoil. The counters are zeroed so that the
  // state that follows, run in this same update, starts at 0. Items with ammunition type 0 skip
  // this test.
  if (run.ammo_type != 0 && h.rounds <= 0) {
    if (h.frames == 0) {
      h.state = kDryFire;
      if (run.EffectsAllowed()) run.Sound(kDryFireSound, 0, kDryFireLine);
    } else {
      h.state = kRecoil;
    }
    h.frames = 0;
    h.ticks = 0;
    return;
  }

  const int32_t item = run.local;
  const bool first = h.frames == 0;
  // A release does not count on the first update, so the shortest tap still gets its first shot.
  const bool released = !first && h.fire == 0;
  bool stop = false;
  // One shot on the first update, then a stop on the next even if the trigger is still held.
  // Another shot needs a new use from idle.
  if (single_shot(item)) {
    if (first) {
      fire_round(run, run.EffectsAllowed());
      h.draw_notice = 1;
    } else {
      stop = true;
    }
  } else if (item >= 7 && item <= 14) {
    if (released) {
      // A burst item with an aim word of 0 goes on after release until its count is a multiple of
      // 3. Let go after 4 rounds, it fires the 5th and 6th and stops at 6. An empty magazine ends
      // it earlier through the test at the top.
      const bool burst_open = run.HasFlag(items::kItemBurst) && run.Call(slots::CurrentPlayerAimWord, {}) == 0 &&
                              h.burst % 3 != 0;
      stop = !burst_open;
    }
    if (!stop) {
      // An interval of 0 fires on every update rather than dividing by it.
      const int32_t interval = static_cast<int8_t>(slots::ItemPropertyByteScaled.Call(run.ctx, run.base,
                                                                                      uint32_t(item)));
      // The interval is in updates, not ticks: an interval of 3 fires at frames 0, 3 and 6.
      if (interval == 0 || h.frames % interval == 0) fire_round(run, run.EffectsAllowed());
    }
  } else if (item == 31) {
    if (released) {
      stop = true;
    } else {
      run.Play(kItem31Table, ImageFloat(run.base, kConstA80));
      h.pose_active = 1;
      h.shot = 0;
      h.flash = 0;
      if (first) h.shot = run.ShotsAllowed() ? 1 : 0;
    }
  } else if (item == 40 || item == 60) {
    if (first)
      h.shot = run.ShotsAllowed() ? 1 : 0;
    else
      stop = true;
  } else if (item == 2) {
    if (released) {
      stop = true;
    } else {
      h.shot = 0;
      h.flash = 0;
    }
  }
  // A stop is set on paths that fire nothing, so the shot flag is still 0 below and no round is
  // taken on the way out.
  if (stop) run.Enter(kRecoil);

  // Rounds and burst move just for a shot that was allowed, so a suppressed one costs nothing.
  // Item 40 takes its round without rumble.
  if (h.shot != 0) {
    if (item != 40) {
      const uint32_t user = slots::UserIndexForPlayer.Call(run.ctx, run.base, static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(run.ctx, run.base)));
      slots::PadRumble.Call(run.ctx, run.base, static_cast<int32_t>(user), ImageFloat(run.base, kConst368C));
    }
    h.rounds = h.rounds - 1;
    h.burst = h.burst + 1;
  }
  if (h.state == kFiring) fire_sound(run, run.EffectsAllowed());
}

// The recoil pose at tick t with blend k: from the start pose toward the
// target, the pitch along the shorter arc.
void recoil_pose(HeldItemRun& run, float k) {
  HandBlock& h = run.block();
  const float pitch =
      slots::AngleLerpShortest.Call(run.ctx, run.base, float(h.recoil_start[3]), float(h.recoil_target[3]), k);
  h.recoil_pose[3] = pitch;
  for (uint32_t i = 0; i < 3; ++i) {
    const float from = h.recoil_start[i];
    h.recoil_pose[i] = from + (float(h.recoil_target[i]) - from) * k;
  }
  h.pose_active = 1;
  slots::MatrixRotationX.Call(run.ctx, run.base, pitch, run.pose_address());
  const uint32_t offset = run.block_address() + uint32_t(offsetof(HandBlock, recoil_pose));
  slots::MatrixSetTranslation.Call(run.ctx, run.base, offset, run.pose_address());
}

// The recoil starts from wherever the last pose left the hand, so firing again before it has
// settled does not make it jump.
void copy_start_pose(HandBlock& h) {
  for (uint32_t i = 0; i < 4; ++i) h.recoil_start[i] = float(h.recoil_pose[i]);
}

void recoil(HeldItemRun& run) {
  HandBlock& h = run.block();
  if (run.local == 31) {
    if (!run.PlayAtTicks(kItem31Table)) run.Enter(kIdle);
    return;
  }
  const int32_t t = h.ticks;
  const items::ItemInfo& info = run.Info();
  const int32_t kick = info.recoil_ticks[kRecoilKick], back = info.recoil_ticks[kRecoilReturn];
  const int32_t early = info.recoil_ticks[kRecoilEarliest], shortened = info.recoil_ticks[kRecoilShortened];
  const int32_t length = kick + back;
  const int32_t refire = info.refire_delay;
  const bool rearmed = h.rearmed != 0;
  // With a kick of 4, a return of 8 and a refire delay of 3, a released trigger ends the recoil at
  // tick 12 and a held one at 15. A negative delay keeps a held trigger in the recoil until
  // release. With an earliest tick of 5 and a shortened length of 4, a new press at ticks 5 to 7
  // goes to the short recoil, as t + 4 must stay below 12.
  if (rearmed && t >= length) {
    run.Enter(kIdle);
  } else if (!rearmed && refire >= 0 && t >= length + refire) {
    run.Enter(kIdle);
  } else if (rearmed && h.fire != 0 && t >= early && shortened >= 0 && t + shortened < length) {
    run.Enter(kShortRecoil);
    h.short_recoil = shortened;
  } else if (t < length) {
    const uint8_t* b = run.base;
    const float c0 = ImageFloat(b, kConstA80);
    if (t == 0) copy_start_pose(h);
    // The pitch is written as a full turn less the kick: 10 degrees becomes 350. Because
    // recoil_pose takes the shorter arc, a hand at 0 turns 10 degrees back rather than 350
    // forward.
    h.recoil_target[3] = ImageFloat(b, kFullTurnRadians) - float(info.recoil[1]) * ImageFloat(b, kDegreesToRadians);
    const float side = slots::HandSideOffset.Call(run.ctx, run.base, run.hand);
    const float scale = ImageFloat(b, kConst3868) * float(info.recoil[0]);
    h.recoil_target[0] = scale * (side - float(h.rest_x));
    h.recoil_target[1] = c0;
    h.recoil_target[2] = scale * (float(info.state_float) - float(h.rest_z));
    const float tf = static_cast<float>(t);
    float k;
    // The kick rises along a quarter sine from 0 to 1 and the return falls along a half cosine
    // from 1 to 0. With a kick of 4 and a return of 8, k is about 0.71 at tick 2 and 0.5 at tick
    // 8. Since t is below the length here, neither branch divides by 0: the first needs a kick
    // above t, the second a return above 0.
    if (t < kick) {
      k = std::sin(tf * ImageFloat(b, kImageHalfPi) / static_cast<float>(kick));
    } else {
      const float phase = (tf - static_cast<float>(kick)) * ImageFloat(b, kHalfTurn) / static_cast<float>(back);
      k = (std::cos(phase) + ImageFloat(b, kConstAD8)) * ImageFloat(b, kImageHalf);
    }
    recoil_pose(run, k);
  }
}

void short_recoil(HeldItemRun& run) {
  HandBlock& h = run.block();
  const uint8_t* b = run.base;
  const int32_t t = h.ticks, length = h.short_recoil;
  if (t == 0) {
    copy_start_pose(h);
    const float c0 = ImageFloat(b, kConstA80);
    for (uint32_t i = 0; i < 3; ++i) h.recoil_target[i] = c0;
    h.recoil_target[3] = c0;
  }
  // A length of 0 goes straight to idle, which keeps the division below from meeting it.
  if (t < length) {
    const float phase = static_cast<float>(t) * ImageFloat(b, kImageHalfPi) / static_cast<float>(length);
    recoil_pose(run, (std::cos(phase) + ImageFloat(b, kConstAD8)) * ImageFloat(b, kImageHalf));
  } else {
    run.Enter(kIdle);
  }
}

void dry_fire(HeldItemRun& run) {
  HandBlock& h = run.block();
  if (h.frames == 0) h.draw_notice = 1;
  if (h.rearmed != 0 || h.ticks >= kDryFireTicks) run.Enter(kIdle);
}

}  // namespace

// The order follows the way the states lead on, so a state entered by one step runs in the next
// without waiting for another update. Reaching idle here waits for the next update's idle logic.
void RunShootingStates(HeldItemRun& run) {
  HandBlock& h = run.block();
  if (h.state == kFiring) firing(run);
  if (h.state == kRecoil) recoil(run);
  if (h.state == kShortRecoil) short_recoil(run);
  if (h.state == kDryFire) dry_fire(run);
}

}  // namespace tb::hands
