// The current player's pick-ups and door use: what taking an object gives
// (ammunition, items, keys, armour, team items), the walk-over test of reach,
// need and line of sight, the use pick-up, and the door use with keys,
// one-sided locks and blocker objects.
#include <cmath>
#include <limits>

#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "net_records/properties.h"
#include "render_text/text_bank.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "players/item_tables.h"
#include "active_objects/key_hint.h"
#include "render_draw/render_draw.h"
#include "stage_objects/object_records.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/item_list_pages.h"
#include "stage_objects/player_items.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "active_objects/upper_calls.h"
#include "stage_objects/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;

namespace tb {
namespace {

// Decides whether the current player may take an object or open a door, and carries out the
// result. ObjectProximityPickup runs the walk-over tests in order, first flags, motion and links,
// then need, then reach, and only then calls GiveObjectToPlayer. ObjectCollectStep reaches the
// same give routine from a use, for objects marked use-only. The give routine branches on the
// object's kind and answers with a Result that says whether the object stayed, was used up or went
// to the inventory. DoorUseStep stands apart: it combines the key test, the side test and the
// blocker chain, then either starts the door or reports it locked.
constexpr int32_t kMessageChars = 100;

// ObjectRecord bytes: an object's own code and its partner's.
constexpr uint32_t kCode = 128, kPartnerCode = 129;

// Bits of ObjectRecord's flag_byte, not of its flags or state words.
constexpr uint8_t kDestroyed = 0x80, kRespawnObject = 0x04;
// Bits of the object's flags word. Which walk-over bit counts depends on the kind: ordinary
// pick-ups are taken unless kNoWalkOver is set, other objects only if kWalkOverAllowed is set.
constexpr uint32_t kWalkOverAllowed = 0x00040000, kNoWalkOver = 0x00100000, kUseOnly = 0x00080000;
constexpr uint32_t kSecondOfPair = 0x10000000;
constexpr uint32_t kNoLineTest = 0x1000;
// Bits of the object's state word, which changes during play; kHasBlockers below belongs to the
// same word.
constexpr uint32_t kThrownLive = 0x04, kTagged = 0x10, kInMotion = 0x80, kOnPlayerList = 0x400, kUsed = 0x4000;
// Bits of a door's exclusion word. 0x10000000 also appears as kSecondOfPair, but in the flags
// word, so each mask must stay with its own field.
constexpr uint32_t kNoLockedMessage = 0x04, kUseRefused = 0x08, kBackOnly = 0x08000000, kFrontOnly = 0x10000000;
constexpr uint32_t kHasBlockers = 0x2000;

enum Kind : uint8_t { kKey = 4, kSwitch = 5, kAmmo = 7, kItem = 8, kPickup17 = 17, kAmmoBox = 20, kArmour = 21 };
// The value handed back to the callers of GiveObjectToPlayer. Only kUsedUp leads to a network
// event in ObjectProximityPickup.
enum Result : uint32_t { kNothing = 0, kUsedUp = 1, kToInventory = 4 };

constexpr uint16_t kKeyText = 0xA43C, kArmourTextA = 0xA43D, kArmourTextB = 0xA43E, kObjectText = 0xA43F;
constexpr uint16_t kLockedText = 0xA440;

// A plain cast of an out-of-range float is undefined in C++, so the ends are clamped first: NaN
// and very low values give INT32_MIN, very high ones INT32_MAX. In range the fraction is dropped
// toward zero, so 7.5 gives 7 and -0.5 gives 0.
int32_t to_int(float v) {
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// Carries the guest context and memory base so that the helpers below need one argument instead of
// two. It holds references only and must not outlive the call that made it.
struct Calls {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t operator()(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args = {}) const {
    return CallGuest(ctx, base, slot, args);
  }
  void sound(uint32_t id) const {
    slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), id, 0u, Load32(base, kEffectsBankWord), 0u, 0u);
  }
  void show(uint32_t text) const { StageObjectsCallsUp().show_on_screen_message.Call(ctx, base, text); }
  void show_id(uint16_t id) const { show(slots::TextById.Call(ctx, base, id)); }
  // The keyed entry's text for this object when there is one, else the text id.
  void show_keyed(uint32_t object, uint16_t fallback) const {
    // The entry is looked up by the object's address, so one object can carry its own message; 0
    // means it has none.
    const uint32_t text = slots::PlayerEntryTextByKey.Call(ctx, base, object);
    if (text != 0)
      show(text);
    else
      show_id(fallback);
  }
  void show_object_message(int32_t code) const {
    // The text is built in guest stack memory that lasts as long as this frame, at two bytes a
    // character: 100 characters take 200 bytes.
    GuestFrame frame(ctx, 2 * kMessageChars);
    const uint32_t buffer = frame.locals();
    // Ends the string at its first character, so the buffer holds a valid empty text before the
    // formatter runs.
    Store16(base, buffer, 0);
    slots::FormatObjectMessage.Call(ctx, base, buffer, kMessageChars, code);
    show(buffer);
  }
  uint32_t player() const { return CurrentPlayerAddress(base); }
};

bool destroyed_but_standing(const uint8_t* base, uint32_t object) {
  // A destroyed object whose damage account truncates to -4..-1 still counts.
  return (to_int(View<ObjectRecord>(base, object).damage) >> 2) == -1;
}

// The item an ammunition type brings, for the need test at a full pool.
int32_t type_item(int32_t type) {
  switch (type) {
    case 5: return 26;
    case 7: return 29;
    case 8: return 28;
    case 9: return 27;
    case 10: return 3;
    default: return 0;
  }
}

// Ammunition is wanted while its count is below the limit for the type. At the limit it is still
// wanted if the type brings an item the player lacks: with type 7 full and item 29 not held, the
// answer is true.
bool ammo_wanted(const Calls& c, int32_t type) {
  const uint32_t t = static_cast<uint32_t>(type);
  if (slots::GetAmmoCount.Call(c.ctx, c.base, t) < slots::AmmoTypeAmount.Call(c.ctx, c.base, type)) return true;
  const int32_t item = type_item(type);
  return item != 0 && ActiveObjectsCallsUp().inventory_has_item_a.Call(c.ctx, c.base, static_cast<uint32_t>(item)) == 0;
}

// Box slots are numbered 1 to 13 and match the ammunition types, except that slot 2 holds type 1.
int32_t box_type(uint32_t n) { return n == 2 ? 1 : static_cast<int32_t>(n); }
// The amounts are unsigned 16-bit values four bytes apart: slot 1 lies at byte 130 and slot 13 at
// byte 178.
uint32_t box_amount(const uint8_t* base, uint32_t box, uint32_t n) { return Load16(base, box + 126 + 4 * n); }

// The item code's rules of the walk-over need test.
bool item_wanted(const Calls& c, uint32_t object) {
  const uint8_t* base = c.base;
  const int32_t k = View<ItemObjectRecord>(base, object).code;
  const uint32_t state = View<ObjectRecord>(base, object).state;
  switch (k) {
    case 26: case 87: case 27: case 28: case 29: case 33: case 34: case 47: case 48:
      // Thrown or placed items are not taken while they are live.
      if (!(View<ItemObjectRecord>(base, object).timer < 0) || (state & kThrownLive) != 0) return false;
      break;
    case 86:
      if ((state & kInMotion) != 0) return false;
      break;
    default:
      break;
  }
  const uint32_t code = static_cast<uint32_t>(k);
  // From here the first reason to want the item wins: it is not held, it uses no ammunition, or
  // its ammunition is below capacity. The pair test is reached only by a held item whose
  // ammunition is full.
  if (ActiveObjectsCallsUp().inventory_has_item_a.Call(c.ctx, c.base, code) == 0) return true;
  if (slots::ItemAmmoType.Call(c.ctx, c.base, static_cast<int32_t>(code)) == 0) return true;
  if (slots::GetAmmoCountForItem.Call(c.ctx, c.base, k) < slots::ItemAmmoCapacity.Call(c.ctx, c.base, k)) return true;
  // Only the pair can still be new.
  const uint32_t partner = View<ItemObjectRecord>(base, object).partner;
  // A linked partner object gives its own code; without one, the partner code stored in this
  // object is used. The byte is read as signed, so 0xFF becomes -1 and means there is no pair.
  const int32_t p = static_cast<int8_t>(Load8(base, partner != 0 ? partner + kCode : object + kPartnerCode));
  if (partner == 0 && p < 0) return false;
  const bool second = (View<ObjectRecord>(base, object).flags & kSecondOfPair) != 0;
  const uint32_t pc = static_cast<uint32_t>(p);
  // The pair is looked up in a fixed order, so the object flagged as second must pass its own code
  // last. For code 5 with partner code 9 the unflagged object asks for (5, 9) and the flagged one
  // for (9, 5).
  return ActiveObjectsCallsUp().inventory_has_pair_b.Call(c.ctx, c.base, second ? pc : code, second ? code : pc) == 0;
}

// Asks whether taking the object would gain the player anything. Kinds without a rule here are
// wanted in every case, so keys and carried objects are limited only by inventory room.
bool wanted(const Calls& c, uint32_t object) {
  const uint8_t* base = c.base;
  switch (View<ObjectRecord>(base, object).kind) {
    case kItem:
      return item_wanted(c, object);
    case kAmmo:
      return ammo_wanted(c, View<AmmoObjectRecord>(base, object).ammo_type);
    case kAmmoBox: {
      // A destroyed box is refused unless its damage is still in the -4..-1 band.
      if ((View<ObjectRecord>(base, object).flag_byte & kDestroyed) != 0 && !destroyed_but_standing(base, object)) return false;
      // One filled slot of a wanted type is enough to take the whole box.
      for (uint32_t n = 1; n <= 13; ++n)
        if (box_amount(base, object, n) != 0 && ammo_wanted(c, box_type(n))) return true;
      return false;
    }
    case kArmour: {
      // Armour must exceed what the player already has; an equal amount is refused and the object
      // stays in place.
      if (!(View<ArmourRecord>(base, object).amount > View<PlayerRecord>(base, c.player()).armour)) return false;
      // With two or more players, game types 2 and 3 each have an item test that refuses armour to
      // its holder.
      if (static_cast<int32_t>(slots::CountPlayers.Call(c.ctx, c.base)) >= 2) {
        const int32_t game = slots::GetGameTypeIndex.Call(c.ctx, c.base);
        if (game == 2 && ActiveObjectsCallsUp().player_has_item88_free.Call(c.ctx, c.base) != 0) return false;
        if (game == 3 && ActiveObjectsCallsUp().player_has_item19.Call(c.ctx, c.base) != 0) return false;
      }
      return true;
    }
    default:
      return true;
  }
}

bool within_reach(const Calls& c, uint32_t position, uint32_t object) {
  PPCContext& ctx = c.ctx;
  uint8_t* base = c.base;
  // The same player field serves two tests: below 0 it lets the pitch limit refuse a take, and
  // from 60 up it selects the far set of reach values.
  const int32_t stance = View<PlayerRecord>(base, c.player()).loop_sound_timer;
  const double pitch = ActiveObjectsCallsUp().current_player_pitch_radians.Call(ctx, base);
  // Without its limit no pitch refuses a take (at 0 the player could not
  // take a thing while looking down at it).
  const float pitch_limit = ImageFloat(base, kPickupPitchLimit);
  if (pitch_limit == 0.0f)
    NoteUnplacedZero(kPickupPitchLimit, "kPickupPitchLimit", "the player takes things at any pitch");
  else if (static_cast<float>(pitch) < pitch_limit && stance < 0)
    return false;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  const float bx = View<PositionRecord>(base, body).x, by = View<PositionRecord>(base, body).y, bz = View<PositionRecord>(base, body).z;
  const float dx = View<ObjectRecord>(base, object).place[0] - bx, dz = View<ObjectRecord>(base, object).place[2] - bz;
  const float dy = View<ObjectRecord>(base, object).place[1] - by;
  // This is the squared horizontal distance, and it is compared with the reach value directly, so
  // the image constants for reach are in squared units. Height is tested separately against a low
  // and a high bound.
  const float d2 = std::fma(dx, dx, dz * dz);
  const bool far = stance >= 60;
  const float r = ImageFloat(base, far ? kPickupReachFar : kPickupReachNear);
  const float low = ImageFloat(base, far ? kPickupReachFarLow : kPickupReachNearLow);
  const float high = ImageFloat(base, far ? kPickupReachFarHigh : kPickupReachNearHigh);
  // Written as a negated conjunction so that a NaN in any coordinate refuses the take.
  if (!(d2 <= r && low <= dy && dy <= high)) return false;
  if ((View<ObjectRecord>(base, object).exclusion & kNoLineTest) != 0) return true;

  GuestFrame frame(ctx, 16, 10);
  const uint32_t word = frame.locals();
  // The line test starts from the triangle the player stands on, so this word must be filled
  // before the call. The same word is read back afterwards.
  Store32(base, word, View<PositionRecord>(base, body).triangle);
  const float height = ImageFloat(base, kPickupLineHeight);
  // Both conditions are needed: the line from the player to the object must pass, and the word
  // must then hold the object's own triangle. That rules out an object whose x and z match but
  // which lies on another triangle.
  return slots::CollisionLineTest.Call(ctx, base, word, bx, bz,
                                       static_cast<float>(View<PositionRecord>(base, position).x),
                                       static_cast<float>(View<PositionRecord>(base, position).z), height, height,
                                       ImageFloat(base, kConstAD8), ImageFloat(base, kConstA80), 2u) != 0 &&
         Load32(base, word) == View<PositionRecord>(base, position).triangle;
}

// The team item of a network game: a point to the player's team property.
bool team_item(const Calls& c, int32_t code) {
  // Code 19 counts only in game type 3 and code 88 only in game type 2. In other games, or outside
  // a network game, false sends the item down the ordinary give path.
  const int32_t game = slots::GetGameTypeIndex.Call(c.ctx, c.base);
  if (!((code == 19 && game == 3) || (code == 88 && game == 2))) return false;
  if (slots::IsNetworkGame.Call(c.ctx, c.base) == 0 || slots::NetMultiplayerFlagGet.Call(c.ctx, c.base) == 0) return false;
  const uint32_t s = slots::FindNetPlayerStateForCurrentPlayer.Call(c.ctx, c.base);
  // The property at 2116 is raised only by the machine that owns the player state, only while it
  // equals the property at 2168, and only while the player's word 480 is 0.
  if (s != 0 && slots::NetObjectIsLocal.Call(c.ctx, c.base, s) == 1 &&
      slots::PropertyBytesEqual.Call(c.ctx, c.base, s + 2116, s + 2168) == 1 &&
      Load32(c.base, c.player() + 480) == 0) {
    const uint32_t property = s + 2116;
    // The property's first word is its function table, and entry 6, at byte 24, is called with the
    // property itself to read the current value.
    const uint32_t read = Load32(c.base, Load32(c.base, property) + 4 * 6);
    const uint8_t value = static_cast<uint8_t>(CallGuestAddress(c.ctx, c.base, read, {property}));
    slots::PropertySetUInt8.Call(c.ctx, c.base, property, static_cast<uint32_t>(value) + 1);
  }
  // True even when nothing was raised, so give leaves the object in the world and adds nothing to
  // the inventory.
  return true;
}

// Kind 8: returns true when the object goes to the inventory, false when it
// is used up.
bool give_item(const Calls& c, uint32_t position, uint32_t object, bool show) {
  uint8_t* base = c.base;
  const int32_t code = View<ItemObjectRecord>(base, object).code;
  const uint32_t ucode = static_cast<uint32_t>(code);
  slots::PlayItemSound.Call(c.ctx, c.base, code);
  // Item 29 brings item 30 with it, whichever branch below is taken.
  if (code == 29) StageObjectsCallsUp().give_inventory_item.Call(c.ctx, c.base, 30u);
  if (code == 88) slots::HandStartAction.Call(c.ctx, c.base, 0u, 88u);
  bool shown = false;
  // This bit chooses the path: a listed object is itself kept in the inventory, while an unlisted
  // one only hands over its item and is then finished.
  const bool listed = (View<ObjectRecord>(base, object).state & kOnPlayerList) != 0;
  if (!listed) {
    const bool given = ActiveObjectsCallsUp().inventory_give_set.Call(c.ctx, c.base, position) != 0;
    if (show) {
      // A text registered for the item code is preferred. The general message appears only if the
      // set was newly given, so a repeated item can fall through to the ammunition message below.
      const uint32_t text = slots::LookupEntryText.Call(c.ctx, c.base, ucode);
      if (text != 0) {
        c.show(text);
        shown = true;
      } else if (given) {
        c.show_object_message(code);
        shown = true;
      }
    }
  } else {
    // Listed objects with codes from 33 up give no set; for them only the object itself enters the
    // inventory, which the caller does after this returns.
    if (code < 33) ActiveObjectsCallsUp().inventory_give_set.Call(c.ctx, c.base, position);
    if (show) {
      const uint32_t text = slots::PlayerEntryTextByKey.Call(c.ctx, c.base, object);
      if (text != 0)
        c.show(text);
      else
        c.show_object_message(code);
      shown = true;
    }
  }
  const uint32_t type = slots::ItemAmmoType.Call(c.ctx, c.base, static_cast<int32_t>(ucode));
  // Type 0 means the item uses no ammunition. Otherwise the rounds in this object are added to the
  // count, so 10 held and 7 in the weapon asks for 17; nothing is added when the count is already
  // at the limit.
  if (type != 0) {
    const int32_t n = slots::WeaponAmmoCount.Call(c.ctx, c.base, object);
    const int32_t count = slots::GetAmmoCount.Call(c.ctx, c.base, type);
    if (n > 0 && count < slots::AmmoTypeAmount.Call(c.ctx, c.base, static_cast<int32_t>(type))) {
      // The sum is made in unsigned arithmetic because a signed overflow would be undefined.
      slots::GivePlayerAmmo.Call(c.ctx, c.base, static_cast<int32_t>(type),
                                 static_cast<int32_t>(static_cast<uint32_t>(count) + static_cast<uint32_t>(n)));
      // At most one message per take: this one is skipped when the item itself was already
      // announced.
      if (!shown && show) slots::AmmoPickupMessage.Call(c.ctx, c.base, type, static_cast<uint32_t>(n));
    }
  }
  return listed;
}

// Into the inventory; an add that finds no free entry leaves the object where
// it is, so a key is never lost.
uint32_t to_inventory(const Calls& c, uint32_t position) {
  return ActiveObjectsCallsUp().inventory_add_from_object.Call(c.ctx, c.base, position) != 0 ? kToInventory : kNothing;
}

// Ends a take whose contents were already handed over. A tagged object still goes into the
// inventory. The rest are removed, and the respawn bit is passed as keep_place, which makes
// RemoveObject stop before it touches the position, children or model.
uint32_t finish(const Calls& c, uint32_t position, uint32_t object) {
  const auto& obj = View<ObjectRecord>(c.base, object);
  if ((obj.state & kTagged) != 0) return to_inventory(c, position);
  slots::RemoveObject.Call(c.ctx, c.base, object, 0u, static_cast<uint32_t>(obj.flag_byte & kRespawnObject));
  return kUsedUp;
}

uint32_t give(const Calls& c, uint32_t position, bool show) {
  uint8_t* base = c.base;
  const uint32_t object = View<PositionRecord>(base, position).owner;
  // Tested before any sound, message or ammunition, so a take refused here has no side effects and
  // can be tried again in a later frame.
  if (Load32(base, c.player() + 480) != 0 || Load32(base, kFrameStep) == 0) return kNothing;
  const uint8_t kind = View<ObjectRecord>(base, object).kind;
  switch (kind) {
    case kAmmo:
      slots::ObjectPickupStep.Call(c.ctx, c.base, static_cast<int32_t>(View<AmmoObjectRecord>(base, object).ammo_type.get()),
                                   slots::ObjectPickupCount.Call(c.ctx, c.base, object), 1u, show ? 1u : 0u);
      return finish(c, position, object);
    case kItem: {
      // The team item comes first, because give_item would already play the sound and hand over
      // the set.
      if (team_item(c, View<ItemObjectRecord>(base, object).code)) return kNothing;
      const bool listed = give_item(c, position, object, show);
      return listed ? to_inventory(c, position) : finish(c, position, object);
    }
    case kAmmoBox: {
      const bool one_player = slots::CountPlayers.Call(c.ctx, c.base) == 1;
      for (uint32_t n = 1; n <= 13; ++n) {
        int32_t amount = static_cast<int32_t>(box_amount(base, object, n));
        // With a single player each amount is scaled and truncated: a factor of 1.5 turns 5 into
        // 7.
        if (one_player) amount = to_int(static_cast<float>(amount) * LoadF32(base, kPickupFactor));
        slots::ObjectPickupStep.Call(c.ctx, c.base, box_type(n), amount, 0u, show ? 1u : 0u);
      }
      // One sound for the whole box, after all 13 slots are handed over.
      c.sound(234);
      return finish(c, position, object);
    }
    case kArmour: {
      ActiveObjectsCallsUp().object_player_record_copy.Call(
          c.ctx, c.base, static_cast<float>(View<ArmourRecord>(base, object).amount));
      c.sound(81);
      if (show)
        c.show_keyed(object, StageObjectsCallsUp().game_setup_value_is_three_or_one.Call(c.ctx, c.base) == 1
                                 ? kArmourTextA
                                 : kArmourTextB);
      return finish(c, position, object);
    }
    default: {
      // Keys and carried objects: nothing is said of an object that found no
      // room in the inventory.
      const uint32_t result = to_inventory(c, position);
      if (result == kNothing) return kNothing;
      c.sound(229);
      if (show) c.show_keyed(object, kind == kKey ? kKeyText : kObjectText);
      // If the view effect word refers to the key just taken it is cleared, so it does not go on
      // pointing at an object that has left its place.
      if (kind == kKey && slots::ViewEffectWord.Call(c.ctx, c.base) == position) slots::SetViewEffectWord.Call(c.ctx, c.base, 0u);
      return result;
    }
  }
}

// True as soon as one blocker linked to this door still stands. The state bit spares doors without
// blockers the walk through the shared link chain.
bool door_blocked(const Calls& c, uint32_t door) {
  const uint8_t* base = c.base;
  if ((View<DoorRecord>(base, door).object.state & kHasBlockers) == 0) return false;
  // The links form a chain; a chain that comes back on itself ends the walk.
  uint32_t steps = 0;
  for (uint32_t link = Load32(base, kDoorLinkListB); link != 0 && steps < 0x10000;
       link = View<DoorLinkB>(base, link).next, ++steps) {
    const auto& l = View<DoorLinkB>(base, link);
    if (l.door != door) continue;
    const uint32_t blocker = l.second;
    // RemoveObject sets an object's position to 0, so a blocker that has been taken out of play no
    // longer holds the door.
    if (blocker == 0 || View<ObjectRecord>(base, blocker).position == 0) continue;
    if ((View<ObjectRecord>(base, blocker).flag_byte & kDestroyed) == 0) return true;
    // Destroyed blockers with damage in -4..-1 still count as standing, as ammunition boxes do in
    // the need test.
    if (destroyed_but_standing(base, blocker)) return true;
  }
  return false;
}

}  // namespace
}  // namespace tb

// The shared entry for walk-over and use. It makes no test of need or reach; callers must have
// done those first.
TB_GUEST_SIGNED_FUNCTION(GiveObjectToPlayer, uint32_t position, uint32_t show) {
  const Calls c{ctx, base};
  return give(c, position, show != 0);
}

TB_GUEST_FUNCTION(ObjectProximityPickup) {
  const Calls c{ctx, base};
  const uint32_t position = ctx.r3.u32;
  const uint32_t object = View<PositionRecord>(base, position).owner;
  // The result travels in r3, which also carried the position in, so every early exit must
  // overwrite it.
  const auto refuse = [&] { ctx.r3.u64 = kNothing; };
  if (slots::CurrentPlayerNetValue.Call(ctx, base) == 0) return refuse();
  const uint8_t kind = View<ObjectRecord>(base, object).kind;
  const uint32_t flags = View<ObjectRecord>(base, object).flags;
  const bool pickup_kind = slots::ObjectKindValue.Call(ctx, base, object) == 1;
  // Kind 17 is treated like a non-pickup object here: it needs explicit leave to be walked over.
  if (pickup_kind && kind != kPickup17) {
    if ((flags & kNoWalkOver) != 0) return refuse();
  } else if ((flags & kWalkOverAllowed) == 0) {
    return refuse();
  }
  // These objects are left to ObjectCollectStep, which gives them only when this bit is set.
  if ((flags & kUseOnly) != 0) return refuse();
  if ((View<ObjectRecord>(base, object).state & kInMotion) != 0) {
    const uint32_t motion = View<ObjectRecord>(base, object).linked;
    const auto& m = View<ReleaseRecord>(base, motion);
    // A moving object is refused while word188 is above 0 and word144 is still 0.
    // TakeReleaseRecord starts both at 0, so a fresh record does not refuse by itself.
    if (static_cast<int32_t>(m.word188.get()) > 0 && m.word144 == 0) return refuse();
  }
  if (slots::DoorLinkOpenTest.Call(ctx, base, object) == 0) return refuse();
  if (!wanted(c, object)) return refuse();
  if (!within_reach(c, position, object)) return refuse();

  const uint32_t result = slots::GiveObjectToPlayer.Call(ctx, base, position, 1u);
  // Other machines are told only when the object was used up. The net id goes first, with a 0
  // beside it; if it is -1, the second id is sent with a 1, and if both are -1 nothing is sent.
  if (result == kUsedUp && slots::IsNetworkGame.Call(ctx, base) != 0) {
    const int32_t id = View<PositionRecord>(base, position).net_id;
    const int32_t drop = View<PositionRecord>(base, position).net_a;
    if (id != -1)
      ActiveObjectsCallsUp().net_event_send_b.Call(ctx, base, static_cast<uint32_t>(id), 0u);
    else if (drop != -1)
      ActiveObjectsCallsUp().net_event_send_b.Call(ctx, base, static_cast<uint32_t>(drop), 1u);
  }
  ctx.r3.u64 = result;
}

TB_GUEST_FUNCTION(ObjectProximityPickupForward) { TB_CALL(ObjectProximityPickup); }

// Handles a use of an object. The used bit is set and the linked states are requested whether or
// not anything was given; finish passes 0 as release_position, so the position record has not been
// released by the time it is needed here.
TB_GUEST_SIGNED_FUNCTION(ObjectCollectStep, uint32_t position) {
  const Calls c{ctx, base};
  const uint32_t object = View<PositionRecord>(base, position).owner;
  if (View<ObjectRecord>(base, object).kind == kSwitch) {
    c.sound(186);
    // Each use of a switch flips the stage state: zero or below becomes 1, and a positive value is
    // stopped.
    if (static_cast<int32_t>(Load32(base, kStageStateA)) <= 0)
      Store32(base, kStageStateA, 1);
    else
      slots::StopStageStateA.Call(ctx, base);
  }
  uint32_t result = kNothing;
  if ((View<ObjectRecord>(base, object).flags & kUseOnly) != 0) result = slots::GiveObjectToPlayer.Call(ctx, base, position, 1u);
  View<ObjectRecord>(base, object).state |= kUsed;
  slots::RequestLinkedObjectStates.Call(ctx, base, position);
  return result;
}

// Answers 1 when the door is free to move and 0 when a blocker stands, the reverse of
// door_blocked.
TB_GUEST_SIGNED_FUNCTION(DoorLinkCondition, uint32_t door) {
  const Calls c{ctx, base};
  return door_blocked(c, door) ? 0 : 1;
}

TB_GUEST_SIGNED_FUNCTION(DoorUseStep, uint32_t position) {
  const Calls c{ctx, base};
  const uint32_t door = View<PositionRecord>(base, position).owner;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  const uint32_t mask = View<DoorRecord>(base, door).key_mask;
  const uint32_t exclusion = View<DoorRecord>(base, door).object.exclusion;
  // A door with a zero key mask needs no key.
  bool allowed = mask == 0 || ActiveObjectsCallsUp().inventory_leaf_a.Call(c.ctx, c.base, mask) == 1;
  if (!allowed) {
    const uint32_t side = slots::DoorSideOfPoint.Call(ctx, base, body, door);
    const bool front = (exclusion & kFrontOnly) != 0, back = (exclusion & kBackOnly) != 0;
    // Without the key the door opens only from its permitted side: side 0 with kBackOnly alone, or
    // side 1 with kFrontOnly alone. With both bits set, or neither, the key is required.
    allowed = (side == 0 && back && !front) || (side == 1 && front && !back);
  }
  // Both conditions must hold, so a standing blocker stops even a player with the key, who then
  // gets the same locked response.
  if (slots::DoorLinkCondition.Call(ctx, base, door) == 1 && allowed) {
    slots::ObjectPairStep.Call(ctx, base, body, door);
    slots::ObjectStateRequestNet.Call(ctx, base, position);
  } else if (View<DoorRecord>(base, door).state == 0 &&
             View<DoorRecord>(base, door).open <
                 UnplacedFloatOr(base, kPickupDoorNearlyClosed, std::numeric_limits<float>::min(),
                                 "kPickupDoorNearlyClosed", "only a shut door says it is locked")) {
    // This bit silences the message only; the state changes below still happen.
    if ((exclusion & kNoLockedMessage) == 0) {
      const uint32_t entry = slots::FindPlayerEntryByKey.Call(ctx, base, door);
      // The door's own entry may name a text id; a missing entry or a 0 id falls back to the
      // common locked text.
      const uint32_t text = entry != 0 ? View<PlayerEntryRecord>(base, entry).text.get() : 0;
      const uint32_t id = text != 0 ? text : kLockedText;
      c.show(slots::TextById.Call(c.ctx, c.base, id));
    }
    View<DoorRecord>(base, door).object.state = View<DoorRecord>(base, door).object.state | kUsed;
    View<DoorRecord>(base, door).object.exclusion = View<DoorRecord>(base, door).object.exclusion | kUseRefused;
    // The key hint is marked only on difficulty 0, and only for doors that have a key at all.
    if (mask != 0 && slots::CurrentDifficulty.Call(c.ctx, c.base) == 0) slots::MarkKeyHint.Call(c.ctx, c.base, mask);

  }
  return 0;
}
