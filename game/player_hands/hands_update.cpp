// The hands of the current player once per frame: which hand the trigger
// fires, the held-item update of both hands, their item models, the fire
// accumulator, the light colour around the body, the pair time and the
// loop sound; and the item change of one hand.
#include <algorithm>

#include "active_objects/active_objects.h"
#include "active_objects/held_item_models.h"
#include "active_objects/object_removal.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "players/item_lists.h"
#include "players/player_record.h"
#include "players/present_players.h"
#include "players/record_accessors.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "player_hands/held_item_run.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/player_items.h"
#include "game_state.h"
#include "image_constants.h"
#include "net_records/properties.h"

namespace tb::hands {
namespace {

// Turns the trigger value of a frame into a fire flag for each hand and runs both hands with it.
// The player's HandSelection carries the previous trigger, the hold time and the selected hand
// from frame to frame, so HandsUpdate has to store the trigger and advance the hold before
// choose_hands reads them. The accumulator, light colour, pair record and loop sound follow the
// hand updates and work on what those left in the blocks. ChangeHandItem is the swap used by the
// change states, and it settles the old item's rounds before the new item is written.
constexpr int32_t kAlternatingHoldLimit = 20;
constexpr int32_t kHoldLimit = 30;
constexpr int32_t kLoopSoundTicks = 300;
constexpr uint32_t kLoopSound = 246;
constexpr uint32_t kLoopSoundLine = 6476;
// Added to the address of the net player state to reach the trigger's property.
constexpr uint32_t kNetTriggerProperty = 2220;

// The player address is taken once, so both hands and the selection belong to the same player
// throughout an update.
struct Hands {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t player;
  HandBlock& hand(uint32_t n) const { return Hand(base, player, n); }
  bool Loaded(uint32_t n) const { return slots::HandHasRoundsLoaded.Call(ctx, base, n) != 0; }
  // A hand that may fire alongside: loaded, or already firing last frame.
  bool Ready(uint32_t n) const { return Loaded(n) || hand(n).fire != 0; }
};

// The hand or hands the trigger fires this frame.
void choose_hands(const Hands& hands, HandSelection& s, bool fire[2]) {
  // Masking keeps the stored number usable as an index into fire and items: a stored 3 becomes 1.
  uint32_t selected = static_cast<uint32_t>(int32_t(s.selected_hand)) & 1;
  const int32_t item0 = hands.hand(0).item, item1 = hands.hand(1).item;
  const int32_t hold = s.hold_ticks;
  const bool new_press = s.trigger_previous == 0;
  auto both = [&] {
    // The selected hand fires without a test; the other joins only if it is ready.
    fire[selected] = true;
    fire[1 - selected] = hands.Ready(1 - selected);
  };
  if (item0 == 0 || item1 == 0) {
    const int32_t items[2] = {item0, item1};
    // With one empty hand the trigger goes to the hand that has an item. With both empty the
    // selection stays as it was, and that hand still gets the fire flag.
    if (items[selected] == 0 && items[1 - selected] != 0) selected = 1 - selected;
    fire[selected] = true;
  } else {
    const bool alt0 = (ItemFlagsOf(hands.base, item0) & items::kItemAlternateFire) != 0;
    const bool alt1 = (ItemFlagsOf(hands.base, item1) & items::kItemAlternateFire) != 0;
    if (alt0 == alt1) {
      // The limit itself still fires one hand: with 20, a hold of 20 ticks fires the selected hand
      // and 21 brings in both.
      const int32_t limit = alt0 ? kAlternatingHoldLimit : kHoldLimit;
      if (hold > limit) {
        both();
      } else {
        if (new_press) {
          // A new press passes to the other hand if that one is loaded and stays if only the
          // present one is. With neither loaded it passes over anyway, so the presses take turns.
          // While the trigger stays held, the selection does not move.
          if (hands.Loaded(1 - selected))
            selected = 1 - selected;
          else if (!hands.Loaded(selected))
            selected = 1 - selected;
        }
        fire[selected] = true;
      }
    } else if (hold > kHoldLimit) {
      both();
    } else {
      // Only one item alternates, and its hand is preferred. There is no test for a new press
      // here, so with neither hand ready the selection swaps on every frame the trigger is held.
      const uint32_t p = alt0 ? 0 : 1;
      if (hands.Ready(p))
        selected = p;
      else if (hands.Ready(1 - p))
        selected = 1 - p;
      else
        selected = 1 - selected;
      fire[selected] = true;
    }
  }
  s.selected_hand = static_cast<int32_t>(selected);
}

void light_colour(const Hands& hands, HandSelection& s) {
  const uint32_t body = slots::GetPlayerBodyObject.Call(hands.ctx, hands.base);
  const uint32_t colour = hands.player + kHandSelection + offsetof(HandSelection, light_colour);
  // A snap samples straight into the stored colour and is used up at once; otherwise the sample
  // goes to scratch memory and the stored colour only moves towards it.
  if (s.colour_snap != 0) {
    slots::PositionLightColour.Call(hands.ctx, hands.base, body, colour);
    s.colour_snap = 0;
    return;
  }
  GuestFrame frame(hands.ctx, 16);
  const uint32_t sampled = frame.locals();
  slots::PositionLightColour.Call(hands.ctx, hands.base, body, sampled);
  slots::BlendColourTowards.Call(hands.ctx, hands.base, colour, sampled);
}

// Sound 246 runs while item 60 keeps firing and for 300 ticks after.
void loop_sound(const Hands& hands, int32_t step) {
  auto& timer_word = View<PlayerRecord>(hands.base, hands.player).loop_sound_timer;
  int32_t timer = timer_word;
  // A negative timer means that no loop is running.
  if (timer < 0) return;
  timer += step;
  timer_word = timer;
  // The address of hand 0's first voice word goes to PlaySoundEffect, while the value read below
  // is the handle checked and stopped.
  const uint32_t handle_word = HandBlockAddress(hands.player, 0) + offsetof(HandBlock, voice);
  const uint32_t handle = hands.hand(0).voice[0];
  auto playing = [&] { return slots::GetSoundState.Call(hands.ctx, hands.base, handle) != 0; };
  if (timer >= kLoopSoundTicks) {
    // Setting -1 makes the following frames return early. A timer of 296 with a step of 4 reaches
    // 300 and ends the loop here.
    timer_word = -1;
    if (playing()) slots::StopSound.Call(hands.ctx, hands.base, handle);
    return;
  }
  // A loop that has ended before its time is started again, unless the pause word is set; the
  // timer has already advanced either way.
  if (handle != 0 && playing()) return;
  if (slots::PauseWord.Call(hands.ctx, hands.base) != 0) return;
  slots::PlaySoundEffect.Call(hands.ctx, hands.base, Load32(hands.base, kAudioEngineRecordWord), kLoopSound,
                              handle_word, Load32(hands.base, kEffectsBankWord),
             kConst36A8, kLoopSoundLine);
}

}  // namespace
}  // namespace tb::hands

using namespace tb::hands;

TB_GUEST_SIGNED_FUNCTION(HandsUpdate, int32_t trigger) {
  const Hands hands{ctx, base, CurrentPlayerAddress(base)};
  HandSelection& s = Selection(base, hands.player);
  bool fire[2] = {false, false};

  // The old value must be saved before it is overwritten, because both the new press and the
  // release are found by comparing the two.
  s.trigger_previous = int32_t(s.trigger);
  s.trigger = trigger;
  // The other consoles see the trigger through the player's network state.
  if (slots::IsNetworkGame.Call(ctx, base) != 0 &&
      slots::NetMultiplayerFlagGet.Call(ctx, base) != 0 &&
      slots::CurrentPlayerNetValue.Call(ctx, base) != 0) {
    const uint32_t state = slots::FindNetPlayerStateForCurrentPlayer.Call(ctx, base);
    if (state != 0) slots::PropertySetBool.Call(ctx, base, state + kNetTriggerProperty, trigger != 0 ? 1u : 0u);
  }
  // Stays set until a change or reload state clears it as an item comes up.
  if (s.trigger == 0 && s.trigger_previous != 0) s.trigger_released = 1;

  const int32_t step = static_cast<int32_t>(Load32(base, kFrameStep));
  if (s.trigger == 0) {
    s.hold_ticks = 0;
  } else {
    // Counts ticks rather than frames, so the first frame of a press already holds one step.
    s.hold_ticks = s.hold_ticks + step;
    choose_hands(hands, s, fire);
  }

  // Both hands are updated even without the trigger, with a fire flag of 0.
  CallGuest(ctx, base, slots::HeldItemUpdate, {0, fire[0] ? 1u : 0u});
  CallGuest(ctx, base, slots::HeldItemUpdate, {1, fire[1] ? 1u : 0u});
  slots::HandLoadItemModel.Call(ctx, base, 0u);
  slots::HandLoadItemModel.Call(ctx, base, 1u);
  slots::HandFireAccumulatorStep.Call(ctx, base);
  light_colour(hands, s);
  // The items are read after the updates, so a hand that changed during this frame is recorded
  // with its new item.
  slots::RecordHeldPairTime.Call(ctx, base, uint32_t(int32_t(hands.hand(0).item)),
                                 uint32_t(int32_t(hands.hand(1).item)));
  loop_sound(hands, step);
}

TB_GUEST_SIGNED_FUNCTION(HandFireAccumulatorStep) {
  const uint32_t player = CurrentPlayerAddress(base);
  const float c = ImageFloat(base, kConst3688);
  const float t = LoadF32(base, kFrameStepFloat);
  for (uint32_t n = 0; n < kHandCount; ++n) {
    HandBlock& h = Hand(base, player, n);
    const int32_t item = h.item;
    // Floor, cap, rise per shot and the two decay divisors.
    const auto& k = InfoOf(base, item).accumulator;
    const float floor = k[0], cap = k[1], rise = k[2], rise_time = k[3], settle_time = k[4];
    float a = h.fire_accumulator;
    // An empty hand gains nothing but still decays, by the values in the record of item 0.
    if (item != 0 && h.shot != 0) {
      a = a + rise;
      if (cap < a) a = cap;
    }
    const float d1 = (t * rise) / (c * rise_time);
    const float d2 = ((a - floor) * t) / (c * settle_time);
    // d1 is a steady loss and d2 grows with the height above the floor; the larger one counts.
    // With rise 2, rise_time 4, settle_time 8, floor 1 and t/c of 1, a value of 9 loses 1 through
    // d2, while a value of 3 loses 0.5 through d1. The steady part is what brings it down to the
    // floor in the end.
    a = a - std::max(d1, d2);
    if (a < floor) a = floor;
    h.fire_accumulator = a;
  }
}

TB_GUEST_SIGNED_FUNCTION(ChangeHandItem, uint32_t hand, int32_t item) {
  const uint32_t player = CurrentPlayerAddress(base);
  HandBlock& h = Hand(base, player, hand);
  const int32_t old = h.item;
  // Taken from the old item before h.item is replaced, since the returned rounds belong to that
  // item's pool.
  const int32_t type = ItemAmmoTypeOf(base, old);
  // A next_item of 0 or more skips the model request.
  if (h.next_item < 0) slots::RequestHandItemModel.Call(ctx, base, hand, static_cast<uint32_t>(item));
  // The rounds go back to the pool, even when the same item comes back.
  if (h.rounds > 0) {
    const uint32_t pool = AmmoPoolAddress(player, type);
    Store32(base, pool, Load32(base, pool) + static_cast<uint32_t>(int32_t(h.rounds)));
  }
  // Codes from 33 up and item 1 are not remembered, so previous_item keeps the last ordinary item;
  // HeldItemAction46 relies on this to go back.
  if (old < 33 && old != 1) h.previous_item = old;
  if (slots::CountPlayers.Call(ctx, base) > 1) slots::RemoveHeldItemObject.Call(ctx, base, hand);
  if (h.model_object != 0) {
    slots::RemoveObjectPlain.Call(ctx, base, h.model_object.get(), 1u);
    h.model_object = 0;
  }
  h.item = item;
  // The new item starts empty; HandReload loads it when it is brought up.
  h.rounds = 0;
  h.sound_next = 0;
  h.sound_last = 0;
  slots::SyncItemListSelection.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(HandHasRoundsLoaded, uint32_t arg1) {
  const HandBlock& h = Hand(base, CurrentPlayerAddress(base), arg1);
  // An item of ammo type 0 counts as loaded whatever its rounds say.
  const bool loaded = ItemAmmoTypeOf(base, h.item) == 0 || h.rounds > 0;
  return loaded ? 1 : 0;
}
