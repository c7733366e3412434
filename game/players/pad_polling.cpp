// The per-frame pad poll: fetch, the host tick, conversion of every pad into
// its input record, the hold and repeat timers and the vibration sends.
#include "players/port_hooks.h"
#include "players/player_hooks.h"
#include "players/pad_layer.h"
#include "players/pad_rumble.h"

namespace {

using namespace tb;

// Each frame the controller states are fetched by user, handed to the host tick and converted into
// input records by pad, with the user map joining the two numberings. Sticks pass through
// replaceable integer and float filters; buttons become held, pressed and released bits, and the
// face buttons, shoulders and triggers also pass through an analog filter. The repeat step must
// come after the conversion, since it ages the held bits and saves them as the base for the next
// frame's analog edges. Vibration is sent last, for pads whose send flag is set.
constexpr uint32_t kStateSize = sizeof(pads::StateRecord);

uint32_t state_address(uint32_t user) { return kPadStates + kStateSize * user; }
// States and old buttons are indexed by user, records and vibration by pad; mixing the two breaks
// as soon as the map is not the identity.
uint32_t record_index(const uint8_t* base, uint32_t user) { return Load8(base, kPadUserMap + user); }

// (pad, x, y) with the stick values sign-extended, as the guest passes them.
void stick_update(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<GuestFn<void(uint32_t, int32_t, int32_t)>>& slot,
                  uint32_t pad, int16_t x, int16_t y) {
  slot.Call(ctx, base, pad, static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// The stick step shared by both sticks: the integer pair at `integers` of
// the record, the float pair at `floats`, each y 4 bytes after its x.
void stick_step(PPCContext& ctx, uint8_t* base, uint32_t pad, int32_t x_value, int32_t y_value, uint32_t integer_filter_word, uint32_t float_filter_word,
                uint32_t integers, uint32_t floats) {
  // The integer filter edits the two values in this frame, so the record receives them only after
  // filtering. The float filter then edits the record's floats in place, starting from the
  // filtered integers: 16384 is stored as 16384.0 before it runs.
  GuestFrame frame(ctx, 16);
  const uint32_t x = frame.locals();
  const uint32_t y = x + 4;
  Store32(base, x, static_cast<uint32_t>(x_value));
  Store32(base, y, static_cast<uint32_t>(y_value));
  CallRoutine(ctx, base, Load32(base, integer_filter_word), {pad, x, y});
  // Read after the integer filter has run, so a float filter installed by that routine is already
  // used in this step.
  const uint32_t float_filter = Load32(base, float_filter_word);
  const uint32_t record = PadRecordAddress(base, pad);
  const uint32_t sx = Load32(base, x);
  const uint32_t sy = Load32(base, y);
  Store32(base, record + integers, sx);
  Store32(base, record + integers + 4, sy);
  StoreF32(base, record + floats, static_cast<float>(static_cast<double>(static_cast<int32_t>(sx))));
  StoreF32(base, record + floats + 4, static_cast<float>(static_cast<double>(static_cast<int32_t>(sy))));
  CallRoutine(ctx, base, float_filter, {pad, record + floats, record + floats + 4});
}

// Describes two analog bytes of the record and their button bits. mask is handed to the filter and
// covers both bits, so one routine can serve all four pairs.
struct AnalogPair {
  uint32_t mask;
  uint8_t PadInputRecord::*first;
  uint32_t first_bit;
  uint8_t PadInputRecord::*second;
  uint32_t second_bit;
};

void analog_pair(PPCContext& ctx, uint8_t* base, uint32_t pad, uint8_t first_value, uint8_t second_value, const AnalogPair& pair) {
  GuestFrame frame(ctx, 16);
  const uint32_t first = frame.locals();
  const uint32_t second = first + 1;
  Store8(base, first, first_value);
  Store8(base, second, second_value);
  // The filter may change both bytes through their addresses, so they are read back before they
  // are stored and turned into edges.
  CallRoutine(ctx, base, Load32(base, kPadAnalogFilter), {pad, pair.mask, first, second});
  const uint8_t a = Load8(base, first);
  const uint8_t b = Load8(base, second);
  auto& record = PadRecord(base, pad);
  record.*pair.first = a;
  record.*pair.second = b;
  // The threshold is inclusive: a filtered 29 counts as up and 30 as down.
  slots::PadAnalogButtonStep.Call(ctx, base, pad, a, static_cast<uint8_t>(kPadAnalogThreshold), pair.first_bit);
  slots::PadAnalogButtonStep.Call(ctx, base, pad, b, static_cast<uint8_t>(kPadAnalogThreshold), pair.second_bit);
}

// Gives a digital button the two ends of the analog range, so it can take the same path as a
// trigger.
uint8_t full_or_none(uint32_t buttons, uint32_t bit) { return (buttons & bit) != 0 ? 255 : 0; }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PollPads, double dt) {
  GuestFrame frame(ctx, 16);
  uint16_t old[kPadLayerPads];
  for (uint32_t user = 0; user < kPadLayerPads; ++user) {
    // Must be saved before the fetch overwrites the state. The saved word still holds what last
    // frame's host tick left, so buttons it injected get proper release edges too.
    old[user] = View<pads::StateRecord>(base, state_address(user)).buttons;
    const uint32_t answer = CallGuest(ctx, base, slots::XInputGetState, {user, state_address(user)});
    const uint32_t pad = record_index(base, user);
    const bool connected = (slots::IsPadConnected.Call(ctx, base, pad) & 0xFF) != 0;
    // SetPadConnected is called only when the answer and the stored byte disagree, so here the
    // connect callback runs on changes and not every frame.
    if (answer == 0 && !connected) slots::SetPadConnected.Call(ctx, base, pad, 1u);
    if (answer != 0 && connected) slots::SetPadConnected.Call(ctx, base, pad, 0u);
  }

  // The host tick may rewrite the states (keyboard input for user 0).
  Store32(base, frame.locals(), kPadStates);
  // The tick gets the address of a word that holds the states' address. It runs between fetch and
  // conversion, so its changes reach the records this frame.
  CallGuest(ctx, base, slots::tb_inject_keyboard, {frame.locals()});

  for (uint32_t user = 0; user < kPadLayerPads; ++user) {
    const uint32_t pad = record_index(base, user);
    const auto& state = View<pads::StateRecord>(base, state_address(user));
    stick_update(ctx, base, slots::PadLeftStickUpdate, pad, state.left_x, state.left_y);
    stick_update(ctx, base, slots::PadRightStickUpdate, pad, state.right_x, state.right_y);
    const uint32_t now = state.buttons;
    // With old 0x1000 and now 0x2000, changed is 0x3000: 0x2000 goes to the press edges and 0x1000
    // to the release edges.
    const uint32_t changed = now ^ old[user];
    slots::PadApplyPressEdges.Call(ctx, base, pad, changed & now, kPadEdgeMask);
    slots::PadApplyReleaseEdges.Call(ctx, base, pad, changed & old[user], kPadEdgeMask);
    // These pairs rewrite the held and edge bits that the two calls above set for the same
    // buttons, so after filtering the analog result is the one that stands. They have to come
    // second.
    slots::PadAnalogPairAB.Call(ctx, base, pad, full_or_none(now, pads::kButtonA), full_or_none(now, pads::kButtonB));
    slots::PadAnalogPairXY.Call(ctx, base, pad, full_or_none(now, pads::kButtonX), full_or_none(now, pads::kButtonY));
    // The right shoulder goes first, matching the order of the pair's descriptor.
    slots::PadAnalogPairShoulders.Call(ctx, base, pad, full_or_none(now, pads::kRightShoulder),
                                       full_or_none(now, pads::kLeftShoulder));
    slots::PadAnalogPairTriggers.Call(ctx, base, pad, state.left_trigger, state.right_trigger);
  }

  // Both steps take the frame time as a single float.
  slots::PadRepeatStep.Call(ctx, base, static_cast<float>(dt));
  slots::RumbleTimersStep.Call(ctx, base, kPadVibration, static_cast<float>(dt));

  for (uint32_t user = 0; user < kPadLayerPads; ++user) {
    const uint32_t pad = record_index(base, user);
    // Taking the flag clears it, so a request is sent once. The controller is addressed by user,
    // but its vibration, two 16-bit motor speeds in 4 bytes, by pad.
    if (slots::PadTakeEvent.Call(ctx, base, static_cast<uint8_t>(pad)) != 0)
      CallGuest(ctx, base, slots::XInputSetState, {user, kPadVibration + 4 * pad});
  }
}

TB_GUEST_SIGNED_FUNCTION(SetPadConnected, uint32_t pad, uint32_t connected_word) {
  const uint8_t connected = connected_word != 0 ? 1 : 0;
  // Stored before the callback runs, so a callback that reads the record sees the new state. Any
  // nonzero argument becomes 1.
  PadRecord(base, pad).connected = connected;
  CallRoutine(ctx, base, Load32(base, kPadConnectCallback), {pad, connected});
}

// stick_step reads the filter words on every call, so a new routine takes effect without a reset.
TB_GUEST_SIGNED_FUNCTION(SetPadConfigA, uint32_t value) { Store32(base, kPadConfigA, value); }
TB_GUEST_SIGNED_FUNCTION(SetPadConfigB, uint32_t value) { Store32(base, kPadConfigB, value); }
TB_GUEST_SIGNED_FUNCTION(SetPadConfigC, uint32_t value) { Store32(base, kPadConfigC, value); }
TB_GUEST_SIGNED_FUNCTION(SetPadConfigD, uint32_t value) { Store32(base, kPadConfigD, value); }

TB_GUEST_SIGNED_FUNCTION(PadLeftStickUpdate, uint32_t pad, int32_t x, int32_t y) {
  stick_step(ctx, base, pad, x, y, kPadConfigA, kPadConfigC, offsetof(PadInputRecord, left_x),
             offsetof(PadInputRecord, left_fx));
}

TB_GUEST_SIGNED_FUNCTION(PadRightStickUpdate, uint32_t pad, int32_t x, int32_t y) {
  stick_step(ctx, base, pad, x, y, kPadConfigB, kPadConfigD, offsetof(PadInputRecord, right_x),
             offsetof(PadInputRecord, right_fx));
}

// Bits outside the mask stay untouched. Inside it, a bit that did not go down now loses its
// pressed mark, which limits the mark to one frame, while held stays set until a release.
TB_GUEST_SIGNED_FUNCTION(PadApplyPressEdges, uint32_t pad, uint32_t pressed, uint32_t mask) {
  auto& r = PadRecord(base, pad);
  for (uint32_t i = 0; i < 32; ++i) {
    const uint32_t b = 1u << i;
    if ((mask & b) == 0) continue;
    if (pressed & b) {
      r.held |= b;
      r.pressed |= b;
      r.released &= ~b;
    } else {
      r.pressed &= ~b;
    }
  }
}

// Counterpart of the press edges: a release ends held and cancels pressed, and the released mark
// goes at the next call without that bit.
TB_GUEST_SIGNED_FUNCTION(PadApplyReleaseEdges, uint32_t pad, uint32_t released, uint32_t mask) {
  auto& r = PadRecord(base, pad);
  for (uint32_t i = 0; i < 32; ++i) {
    const uint32_t b = 1u << i;
    if ((mask & b) == 0) continue;
    if (released & b) {
      r.held &= ~b;
      r.released |= b;
      r.pressed &= ~b;
    } else {
      r.released &= ~b;
    }
  }
}

// Edges measured against the held word of the last repeat step.
TB_GUEST_SIGNED_FUNCTION(PadAnalogButtonStep, uint32_t pad, uint8_t value, uint8_t threshold, uint32_t b) {
  auto& r = PadRecord(base, pad);
  // Comparing with the previous word and not with held matters, because the digital edges may
  // already have set held this frame.
  const bool was_held = (r.previous_held & b) != 0;
  if (value < threshold) {
    r.released = was_held ? (r.released | b) : (r.released & ~b);
    r.pressed &= ~b;
    r.held &= ~b;
  } else {
    r.pressed = was_held ? (r.pressed & ~b) : (r.pressed | b);
    r.released &= ~b;
    r.held |= b;
  }
}

TB_GUEST_SIGNED_FUNCTION(PadRepeatStep, float dt) {
  const int32_t count = static_cast<int32_t>(Load32(base, kPadCountWord));
  // The count is read as signed, so zero or a negative value leaves every record as it is.
  if (count <= 0) return;
  const float rest = ImageFloat(base, kConstA80);
  const float delay = LoadF32(base, kPadRepeatDelay);
  const float interval = LoadF32(base, kPadRepeatInterval);
  const uint32_t first = Load32(base, kPadInputRecords);
  for (int32_t n = 0; n < count; ++n) {
    auto& r = View<PadInputRecord>(base, first + sizeof(PadInputRecord) * static_cast<uint32_t>(n));
    for (uint32_t i = 0; i < 32; ++i) {
      const uint32_t b = 1u << i;
      // Letting go puts the hold timer back to rest, so the next press waits for the full delay
      // again.
      if ((r.held & b) == 0) {
        r.hold_timer[i] = rest;
        r.repeat &= ~b;
        continue;
      }
      const float old = r.hold_timer[i];
      const float t = old + dt;
      r.hold_timer[i] = t;
      if (t < delay) continue;
      // The old timer had not passed the delay, so this is the first repeat. With a delay of 0.5
      // and a step of 0.2, a timer going from 0.4 to 0.6 lands here; the next step starts at 0.6
      // and uses the interval below.
      if (old <= delay) {
        r.repeat |= b;
        r.repeat_timer[i] = rest;
        continue;
      }
      const float s = r.repeat_timer[i] + dt;
      r.repeat_timer[i] = s;
      if (s < interval) {
        r.repeat &= ~b;
      } else {
        r.repeat |= b;
        // The remainder is carried over so that uneven frames do not slow the rate: with an
        // interval of 0.25, a sum of 0.4 repeats and leaves 0.15. One step gives at most one
        // repeat, however long the frame.
        r.repeat_timer[i] = s - interval;
      }
    }
    r.previous_held = r.held.get();
  }
}

TB_GUEST_SIGNED_FUNCTION(PadAnalogPairAB, uint32_t pad, uint8_t first_value, uint8_t second_value) {
  analog_pair(ctx, base, pad, first_value, second_value, {0x3000, &PadInputRecord::analog_a, 0x1000, &PadInputRecord::analog_b, 0x2000});
}
TB_GUEST_SIGNED_FUNCTION(PadAnalogPairXY, uint32_t pad, uint8_t first_value, uint8_t second_value) {
  analog_pair(ctx, base, pad, first_value, second_value, {0xC000, &PadInputRecord::analog_x, 0x4000, &PadInputRecord::analog_y, 0x8000});
}
TB_GUEST_SIGNED_FUNCTION(PadAnalogPairShoulders, uint32_t pad, uint8_t first_value, uint8_t second_value) {
  analog_pair(ctx, base, pad, first_value, second_value,
              {0x0300, &PadInputRecord::right_shoulder, 0x0200, &PadInputRecord::left_shoulder, 0x0100});
}
// The trigger bits lie above the 16 bits of the digital button word and outside its edge mask, so
// their held and edge bits come from this path alone.
TB_GUEST_SIGNED_FUNCTION(PadAnalogPairTriggers, uint32_t pad, uint8_t first_value, uint8_t second_value) {
  analog_pair(ctx, base, pad, first_value, second_value, {0x30000000, &PadInputRecord::left_trigger, kPadLeftTriggerBit,
                          &PadInputRecord::right_trigger, kPadRightTriggerBit});
}
