// Pick-up amounts: the rounds an ammunition box or a weapon gives, the
// ammunition handed over with the item an ammunition type brings, the pick-up
// sounds and the one-line pick-up messages built from the text bank.
#include <cmath>

#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "players/item_tables.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/text16.h"
#include "stage_objects/active_object_calls.h"
#include "image_constants.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

// This constant and kEndingText are guest addresses, not values: the start character is fetched
// from memory with Load16, and the ending text is handed to AppendText16 as the address of its
// characters.
constexpr uint32_t kMessageStartChar = kConstCDC;   // u16
constexpr uint32_t kEndingText = 0x82004588;         // 16-bit text
// Counts 16-bit characters, not bytes: the message buffers reserve 2 * 100 = 200 bytes, while the
// formatters receive 100 as their size.
constexpr int32_t kMessageChars = 100;

constexpr uint16_t kTextLeadIn = 0xA400;
constexpr uint16_t kTextRounds = 0xA405;
constexpr uint16_t kTextPlural = 0xA412;

constexpr uint32_t kWeaponNoAmmo = 0x40000000;

// Casting a float outside the int32 range is undefined in C++, so the ends are caught first: NaN
// and anything at or below -2^31 give INT32_MIN, anything from 2^31 up gives INT32_MAX. Values
// between lose their fraction towards zero, so 12.9 gives 12 and -12.9 gives -12.
int32_t truncate_saturating(float v) {
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

void play(PPCContext& ctx, uint8_t* base, uint32_t id, uint32_t line) {
  slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), id, static_cast<uint32_t>(0),
                              Load32(base, kEffectsBankWord), kConst4570, line);
}

void append_text_id(PPCContext& ctx, uint8_t* base, uint32_t buffer, int32_t size, uint16_t id) {
  const uint32_t text = slots::TextById.Call(ctx, base, id);
  AppendText16(base, buffer, size, text);
}

// The item an ammunition type brings; type 7 brings a second one.
struct TypeItems {
  // A `second` of 0 means there is no second item; ObjectPickupStep tests for it before giving.
  int32_t type, first, second;
};
constexpr TypeItems kTypeItems[] = {{5, 26, 0},  {7, 29, 30}, {8, 28, 0},  {9, 27, 0},  {10, 3, 0}, {16, 33, 0},
                                    {20, 47, 0}, {21, 48, 0}, {22, 61, 0}, {23, 34, 0}, {29, 88, 0}};

// Base rounds by ammunition type; `scaled` when one player's factor applies.
struct Rounds {
  int32_t amount;
  bool scaled;
};
// `weapon` matters for type 11 alone: a weapon gives 3 scaled rounds, a box a fixed 1. Types
// without a case give a fixed 1 too.
Rounds base_rounds(int32_t type, bool weapon) {
  switch (type) {
    case 1: case 2: case 3: return {10, true};
    case 4: case 12: return {5, true};
    case 11: return weapon ? Rounds{3, true} : Rounds{1, false};
    case 13: return {3, true};
    case 14: return {4, true};
    default: return {1, false};
  }
}

// The player count is asked for only when the amount can be scaled. With exactly one player the
// product is truncated, not rounded: a factor of 1.5 on type 13 makes 3 * 1.5 = 4.5, hence 4
// rounds. Any other player count gets the base amount.
int32_t pickup_rounds(PPCContext& ctx, uint8_t* base, int32_t type, bool weapon) {
  const Rounds r = base_rounds(type, weapon);
  if (!r.scaled || slots::CountPlayers.Call(ctx, base) != 1) return r.amount;
  return truncate_saturating(LoadF32(base, kPickupFactor) * static_cast<float>(r.amount));
}

// Returns a text id, with 0 for no name. Types 1 to 3, 10 and 19 also end at 0 here, but
// AppendAmmoName writes those itself and returns before it asks for a name.
uint16_t ammo_name(int32_t type) {
  switch (type) {
    case 4: return 0xA406; case 5: return 0xA409; case 6: return 0xA40B; case 7: return 0xA40C;
    case 8: return 0xA40D; case 9: return 0xA40E; case 11: return 0xA40A; case 12: return 0xA407;
    case 13: return 0xA408; case 14: return 0xA413; case 15: return 0xA414; case 16: return 0xA415;
    case 17: return 0xA416; case 18: return 0xA417; case 20: return 0xA41B; case 21: return 0xA41C;
    case 22: return 0xA41D; case 23: return 0xA41F; case 29: return 0xA41E;
    default: return 0;  // 24..28 and types outside 1..29 have no name
  }
}

void show_line(PPCContext& ctx, uint8_t* base, uint32_t buffer) {
  StageObjectsCallsUp().show_on_screen_message.Call(ctx, base, buffer);
}

// Writes all 100 characters, so the buffer must hold 200 bytes. The zeros after `first` keep the
// text terminated whatever the stack held before.
void clear_buffer(uint8_t* base, uint32_t buffer, uint16_t first) {
  Store16(base, buffer, first);
  for (int32_t i = 1; i < kMessageChars; ++i) Store16(base, buffer + 2 * i, 0);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(ObjectPickupStep, int32_t type, int32_t amount, uint32_t with_sound, uint32_t with_message) {
  // A zero or negative amount ends the whole step: no rounds, message, sound or accompanying item.
  if (amount <= 0) return;
  const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(slots::GetAmmoCount.Call(ctx, base,
                                                                                            static_cast<uint32_t>(type))));
  const int32_t cap = static_cast<int32_t>(static_cast<uint32_t>(slots::AmmoTypeAmount.Call(ctx, base,
                                                                                            static_cast<int32_t>(type))));
  // Only the rounds depend on the cap; a player who is already full still gets the message, the
  // sound and the items below. The call receives the new total, not the gain: 20 held and 10
  // picked up passes 30. The sum is unsigned so that an overflow wraps instead of being undefined.
  if (count < cap)
    slots::GivePlayerAmmo.Call(ctx, base, static_cast<int32_t>(type),
                               static_cast<int32_t>(static_cast<uint32_t>(count) + static_cast<uint32_t>(amount)));
  if (with_message != 0) slots::AmmoPickupMessage.Call(ctx, base, static_cast<uint32_t>(type),
                                                       static_cast<uint32_t>(amount));
  if (with_sound != 0) slots::AmmoPickupSound.Call(ctx, base, static_cast<int32_t>(type));
  // Types missing from the table bring no item; type 7 gives item 29 and then item 30.
  for (const TypeItems& t : kTypeItems) {
    if (t.type != type) continue;
    StageObjectsCallsUp().give_inventory_item.Call(ctx, base, static_cast<uint32_t>(t.first));
    if (t.second != 0) StageObjectsCallsUp().give_inventory_item.Call(ctx, base, static_cast<uint32_t>(t.second));
  }
}

TB_GUEST_SIGNED_FUNCTION(ObjectPickupCount, uint32_t arg1) {
  const int32_t type = View<AmmoObjectRecord>(base, arg1).ammo_type;
  return pickup_rounds(ctx, base, type, false);
}

TB_GUEST_SIGNED_FUNCTION(WeaponAmmoCount, uint32_t weapon) {
  // The flag is tested first, so a flagged weapon answers 0 without its item code being turned
  // into an ammunition type.
  if ((View<ObjectRecord>(base, weapon).flags & kWeaponNoAmmo) != 0) {
    return 0;
  }
  const int32_t code = View<ItemObjectRecord>(base, weapon).code;
  const int32_t type = static_cast<int32_t>(static_cast<uint32_t>(slots::ItemAmmoType.Call(ctx, base,
                                                                                           static_cast<int32_t>(code))));
  return pickup_rounds(ctx, base, type, true);
}

// Types without a case, such as 24 to 28, stay silent.
TB_GUEST_SIGNED_FUNCTION(AmmoPickupSound, int32_t type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 11: case 12: case 13: case 14: case 15: case 17: case 18:
    case 19: case 22: case 29:
      play(ctx, base, 234, 10113);
      break;
    case 7: case 8: case 9: case 16: case 20: case 21: case 23:
      play(ctx, base, 235, 10123);
      break;
    case 10:
      play(ctx, base, 233, 10127);
      break;
    default:
      break;
  }
}

TB_GUEST_SIGNED_FUNCTION(AmmoPickupMessage, uint32_t type, uint32_t amount) {
  GuestFrame frame(ctx, 2 * kMessageChars);
  // The buffer lives in this call's guest stack frame, so it has to be shown before the function
  // returns.
  const uint32_t buffer = frame.locals();
  clear_buffer(base, buffer, Load16(base, kMessageStartChar));
  slots::FormatAmmoMessage.Call(ctx, base, buffer, kMessageChars, type, amount);
  show_line(ctx, base, buffer);
}

TB_GUEST_SIGNED_FUNCTION(FormatAmmoMessage, uint32_t buffer, int32_t size, uint32_t type, uint32_t amount) {
  // Empties the text before the pieces are appended in order, so whatever the caller put in the
  // first character does not show.
  if (size > 0) Store16(base, buffer, 0);
  if (Load32(base, kVariantMode) != 0) {
    slots::AppendAmmoName.Call(ctx, base, buffer, static_cast<int32_t>(size), static_cast<int32_t>(type),
                               static_cast<int32_t>(amount));
    if (StageObjectsCallsUp().game_setup_value_is_three_or_one.Call(ctx, base) != 0)
      append_text_id(ctx, base, buffer, size, kTextLeadIn);
    AppendText16(base, buffer, size, kPickupClosingText);
  } else {
    // With three or more players the lead-in and the unit text are dropped, leaving a shorter
    // line. Type 4 with amount 5 then consists of name 0xA406, plural 0xA412 and the ending text.
    if (static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)) <= 2) {
      append_text_id(ctx, base, buffer, size, kTextLeadIn);
      slots::AppendAmmoUnitText.Call(ctx, base, buffer, static_cast<int32_t>(size), static_cast<int32_t>(type),
                                     static_cast<int32_t>(amount));
    }
    slots::AppendAmmoName.Call(ctx, base, buffer, static_cast<int32_t>(size), static_cast<int32_t>(type),
                               static_cast<int32_t>(amount));
    AppendText16(base, buffer, size, kEndingText);
  }
}

// Types 1 to 3 use one text whatever the amount. Types 10 and 19 choose between two whole texts
// for one and for several, and type 19 puts the chosen text before its fixed part, where type 10
// puts it after.
TB_GUEST_SIGNED_FUNCTION(AppendAmmoName, uint32_t buffer, int32_t size, int32_t type, int32_t amount) {
  switch (type) {
    case 1: case 2: case 3:
      append_text_id(ctx, base, buffer, size, kTextRounds);
      return;
    case 10:
      append_text_id(ctx, base, buffer, size, 0xA40F);
      append_text_id(ctx, base, buffer, size, amount == 1 ? 0xA410 : 0xA411);
      return;
    case 19:
      append_text_id(ctx, base, buffer, size, amount == 1 ? 0xA419 : 0xA41A);
      append_text_id(ctx, base, buffer, size, 0xA418);
      return;
    default:
      break;
  }
  const uint16_t name = ammo_name(type);
  if (name != 0) append_text_id(ctx, base, buffer, size, name);
  // The plural is a separate piece after the name: type 5 with amount 1 appends 0xA409 alone, with
  // amount 2 also 0xA412. It depends on the amount only, not on whether a name was found.
  if (amount > 1) append_text_id(ctx, base, buffer, size, kTextPlural);
}

// Unlike AmmoPickupSound, this plays something for every code; those without a case get sound 232.
TB_GUEST_SIGNED_FUNCTION(PlayItemSound, int32_t arg1) {
  switch (arg1) {
    case 2: case 3: play(ctx, base, 233, 10135); break;
    case 27: case 28: case 29: case 33: case 34: case 47: case 48: play(ctx, base, 235, 10140); break;
    case 26: case 86: case 87: play(ctx, base, 234, 10144); break;
    case 22: play(ctx, base, 242, 10146); break;
    default: play(ctx, base, 232, 10148); break;
  }
}

TB_GUEST_SIGNED_FUNCTION(ShowObjectMessage, uint32_t code) {
  GuestFrame frame(ctx, 2 * kMessageChars);
  const uint32_t buffer = frame.locals();
  clear_buffer(base, buffer, 0);
  slots::FormatObjectMessage.Call(ctx, base, buffer, kMessageChars, static_cast<int32_t>(code));
  show_line(ctx, base, buffer);
}

TB_GUEST_SIGNED_FUNCTION(PropertyBytesEqual, uint32_t a, uint32_t b) {
  const auto read = [&](uint32_t record) {
    // The record's first word points to a table of guest function addresses. The entry at byte
    // offset 24 is called with the record itself, and only the low byte of its result is kept.
    return static_cast<uint8_t>(CallGuestAddress(ctx, base, Load32(base, Load32(base, record) + 4 * 6), {record}));
  };
  // Two separate statements fix the call order, b before a; inside one comparison C++ would leave
  // the order open.
  const uint8_t vb = read(b);
  const uint8_t va = read(a);
  return va == vb ? 1 : 0;
}
