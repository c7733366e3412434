// The game-step walk of the active list: the stage-script runners, the random
// effect variants of characters, bodies and guns, and the countdown of objects
// held out of play until they return to the world.
#include <algorithm>
#include <cmath>
#include <vector>

#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "players/player_record.h"
#include "rex/logging.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "render_models/render_models.h"
#include "game_state.h"
#include "image_constants.h"
#include "unplaced_zero.h"
#include "active_objects/upper_calls.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"

using namespace tb;

namespace tb {
namespace {

// Walks the active list from tail to head once per game step and gives each thing the work of its
// type. step_thing returns a code and whether the thing left the list, and the walk uses both to
// choose the next link, move the thing or pass the code to DeactivatePosition. For objects,
// countdown_step lowers the return timer and, on the tick it enters the last 60, calls
// return_object to restore, reattach or place the object. RespawnSpotClear can push that moment
// back while a player stands too near.
constexpr int32_t kCodeAgain = 3;
constexpr int32_t kCodeLeft = 5;
constexpr int32_t kReturnWindow = 60;  // ticks before the end at which an object returns
constexpr uint32_t kRespawnSound = 82;
constexpr uint32_t kRespawnSoundLine = 1557;
// Image floats whose addresses are not known yet.
constexpr uint32_t kRestoreSettingA = kUnplacedBase + 0x10000;  // PositionRecord +68 of a restored object
constexpr uint32_t kRestoreSettingB = kUnplacedBase + 0x10004;  // +72
constexpr uint32_t kClearanceRadius = kUnplacedBase + 0x10008;

// ObjectRecord fields.
constexpr uint8_t kFlagDestroyed = 0x80;
constexpr uint8_t kFlagSettles = 0x10;
constexpr uint8_t kFlagNoShots = 0x08;
// The kFlags masks belong to the object's 32-bit flags word and the kState masks to its state
// word, while the byte masks above are tested against flag_byte; they are not interchangeable.
constexpr uint32_t kFlagsOnCarrier = 0x8000;
constexpr uint32_t kFlagsNoShots = 0x0100;
constexpr uint32_t kStateAwaitingReturn = 0x0800;
constexpr uint32_t kStateSettled = 0x1000;
constexpr uint8_t kKindItem = 8;
constexpr uint8_t kKindGun = 13;
constexpr uint8_t kKindValueCopy = 21;
constexpr uint8_t kKindStateA = 42;
constexpr uint8_t kKindStateB = 47;
constexpr int8_t kTeamItemA = 88;
constexpr int8_t kTeamItemB = 19;
constexpr uint32_t kTeamItemBGameType = 3;

// Effect-state blocks.
constexpr uint32_t kCharacterEffectA = 384, kCharacterEffectB = 428;
// These offsets count from the player record, whereas the character pair counts from the record a
// position names as its owner.
constexpr uint32_t kPlayerEffectA = 2828, kPlayerEffectB = 3764;

PositionRecord& at(uint8_t* base, uint32_t position) { return View<PositionRecord>(base, position); }

void effect_variants(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t a, uint32_t b) {
  ActiveObjectsCallsUp().tracer_step.Call(ctx, base, record + a);
  ActiveObjectsCallsUp().tracer_step.Call(ctx, base, record + b);
}

void set_bit(uint8_t* base, uint32_t address, uint32_t bit, bool on) {
  const uint32_t v = Load32(base, address);
  Store32(base, address, on ? v | bit : v & ~bit);
}

// Taken once, on the tick an object returns, so that all decisions in return_object rest on the
// same answers.
struct NetState {
  bool network, multiplayer, session;
};

struct Returned {
  bool sound = true;       // false when it went back onto its carrier
  bool left_list = false;  // an object of a carrier leaves the active list
};

// The object comes back into the world.
Returned return_object(PPCContext& ctx, uint8_t* base, uint32_t thing, const NetState& net) {
  auto& p = at(base, thing);
  const uint32_t o = p.owner.get();
  auto& obj = View<ObjectRecord>(base, o);
  const int32_t id = p.net_id.get();
  const uint8_t flag_byte = obj.flag_byte;
  const uint8_t kind = obj.kind;
  const float zero = ImageFloat(base, kConstA80);
  if (obj.damage != zero || (flag_byte & kFlagDestroyed) != 0) {
    // A networked object another console owns is restored by its owner's
    // message, not here.
    if (!(net.network && net.multiplayer && !net.session && id >= 0)) {
      // The no-shots bit is copied from the object's flag byte into its flags word, so a restored
      // object gets back its configured setting whatever happened to the word meanwhile.
      set_bit(base, o + kObjFlags, kFlagsNoShots, (flag_byte & kFlagNoShots) != 0);
      obj.flag_byte &= static_cast<uint8_t>(~kFlagDestroyed);
      obj.damage = zero;
      slots::ObjectModelNodesStep.Call(ctx, base, static_cast<uint32_t>(obj.model));
      // Without their own values the settings go back to those a thing is
      // listed with.
      const bool listed = UnplacedDataMissing(base, kRestoreSettingA, 8, "kRestoreSettingA, kRestoreSettingB",
                                              "a restored object takes the settings a thing is listed with");
      // The check spans 8 bytes, both floats, so the two settings fall back together and are never
      // mixed from two sources.
      p.setting_a = ImageFloat(base, listed ? kPositionSettingA : kRestoreSettingA);
      p.setting_b = ImageFloat(base, listed ? kConst3F0C : kRestoreSettingB);
      // Only the session side of a network game reports the restoration, and only for objects with
      // a network id; a negative id means there is nothing to name in the message.
      if (net.network && net.multiplayer && net.session && id >= 0)
        ActiveObjectsCallsUp().respawn_state_send.Call(
            ctx, base, ActiveObjectsCallsUp().net_stage_object_table_get.Call(ctx, base), static_cast<uint32_t>(id));
    }
  } else if ((obj.flags & kFlagsOnCarrier) != 0) {
    slots::UpdatePositionRooms.Call(ctx, base, thing);
    // The object leaves the active list before it is linked to its carrier, since linking rewrites
    // the links the list depends on.
    slots::ActiveListRemove.Call(ctx, base, thing);
    set_bit(base, o + kObjState, kStateAwaitingReturn, false);
    const int32_t own = static_cast<int32_t>(static_cast<uint32_t>(slots::FindSetupRecordIndexB.Call(ctx, base,
                                                                                                     thing)));
    // The carrier is named relative to the object's own set-up index: own index 12 and pad 3 give
    // record 15.
    const int32_t index = own + obj.pad;
    const uint32_t carrier = slots::ObjectRecordByIndex.Call(ctx, base, static_cast<int32_t>(index));
    auto& car = View<ObjectRecord>(base, carrier);
    const uint32_t carrier_position = carrier != 0 ? car.position : 0;
    if (carrier_position != 0) {
      LinkChildPosition(base, thing, carrier_position);
      // No sound is played for a return onto a carrier, and the caller learns that the thing's
      // list link is no longer usable.
      return {false, true};
    }
    rex::GetLogger("objects")->warn("Objects: the carrier of set-up object {} is missing; it stays out of the world",
                                    index + 1);
    // The object was already removed above, so the list flag is true here as well even though no
    // carrier took it.
    return {true, true};
  } else if (!(net.network && !net.session && id >= 0)) {
    const int8_t item = View<ItemObjectRecord>(base, o).code;
    // Item code 88 stays out in every game type, code 19 only in game type 3. For these the
    // in-world flag and the awaiting-return bit are left as they are.
    const bool stays_out =
        kind == kKindItem &&
        (item == kTeamItemA ||
         (item == kTeamItemB && static_cast<uint32_t>(slots::GetGameTypeIndex.Call(ctx, base)) == kTeamItemBGameType));
    if (!stays_out) {
      p.flags |= kPositionFlagInWorld;
      // Doors also reach this point but are not passed to PlaceObject; for them the flag and state
      // bit suffice here.
      if (p.type == kThingObject || p.type == kThingModelObject) slots::PlaceObject.Call(ctx, base, o);
      set_bit(base, o + kObjState, kStateAwaitingReturn, false);
      // Kinds 42 and 47 send their full state without the network tests that guard the event
      // message for other kinds.
      if (kind == kKindStateA || kind == kKindStateB)
        ActiveObjectsCallsUp().respawn_state_send.Call(
            ctx, base, ActiveObjectsCallsUp().net_stage_object_table_get.Call(ctx, base), static_cast<uint32_t>(id));
      else if (net.network && net.session && id >= 0)
        ActiveObjectsCallsUp().respawn_event_send.Call(ctx, base, static_cast<uint32_t>(id));
    }
  }
  return {};
}

// The return countdown of an object held out of play. Returns true when the
// object left the active list for its carrier.
bool countdown_step(PPCContext& ctx, uint8_t* base, uint32_t thing) {
  auto& p = at(base, thing);
  int32_t c = p.respawn_countdown.get();
  // Zero or less means no countdown is running, which is the usual case for objects in play.
  if (c <= 0) return false;
  // Whether the timer was already inside the window is noted before the subtraction; comparing it
  // with the new value finds the single tick that crosses 60.
  const bool late = c < kReturnWindow;
  c -= static_cast<int32_t>(Load32(base, kFrameStep));
  p.respawn_countdown = c;
  // The spot is tested on the crossing tick only. If it is occupied, whole windows are added: 61
  // less a step of 2 is 59, which becomes 119, so the next test comes about 60 ticks later.
  if (c < kReturnWindow && !late && slots::RespawnSpotClear.Call(ctx, base, thing) == 0) {
    while (c < kReturnWindow) c += kReturnWindow;
    p.respawn_countdown = c;
  }
  const uint32_t o = p.owner.get();
  auto& obj = View<ObjectRecord>(base, o);
  if (c <= 0) {
    p.respawn_countdown = 0;
    // The settled bit follows the object's flag when the timer runs out, after the object has
    // already been back for the rest of the window.
    set_bit(base, o + kObjState, kStateSettled, (obj.flag_byte & kFlagSettles) != 0);
    return false;
  }
  // Past this line the timer has just entered the window, which keeps return_object from running
  // again on each of the remaining ticks.
  if (c >= kReturnWindow || late) return false;
  const NetState net{slots::IsNetworkGame.Call(ctx, base) != 0,
                     slots::NetMultiplayerFlagGet.Call(ctx, base) != 0,
                     slots::NetSessionActiveGet.Call(ctx, base) != 0};
  const Returned r = return_object(ctx, base, thing, net);
  if (obj.kind == kKindValueCopy) {
    auto& armour = View<ArmourRecord>(base, o);
    // This kind is refilled to its full amount on the return tick, whichever path return_object
    // took.
    armour.amount = armour.full_amount;
  }
  if (r.sound) {
    const uint32_t slot = slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), kRespawnSound,
                                                      static_cast<uint32_t>(0), Load32(base, kEffectsBankWord),
                                     kConst4570, kRespawnSoundLine);
    // The sound gets the address 12 bytes into the thing's record rather than a copy of
    // coordinates.
    slots::SetSoundPositionForward.Call(ctx, base, slot, thing + 12);
  }
  return r.left_list;
}

struct StepResult {
  int32_t code = 0;
  bool left_list = false;
};

StepResult step_thing(PPCContext& ctx, uint8_t* base, uint32_t thing) {
  auto& p = at(base, thing);
  StepResult r;
  switch (p.type) {
    case kThingCharacter:
      effect_variants(ctx, base, p.owner.get(), kCharacterEffectA, kCharacterEffectB);
      break;
    case kThingPlayerBody: {
      const auto index = static_cast<int32_t>(static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx, base,
                                                                                                        thing)));
      // A body that belongs to no player gives a negative index, and the bound keeps the record
      // lookup within the local players.
      if (index >= 0 && index < static_cast<int32_t>(kMaxLocalPlayers)) {
        const uint32_t player = PlayerRecordWord(base, static_cast<uint32_t>(index));
        if (player != 0) effect_variants(ctx, base, player, kPlayerEffectA, kPlayerEffectB);
      }
      const uint32_t owner = p.owner.get();
      // With two or more players the body's owner record, if it has one, has its own pair of
      // effect blocks stepped too, at the character offsets.
      if (owner != 0 && static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)) >= 2)
        effect_variants(ctx, base, owner, kCharacterEffectA, kCharacterEffectB);
      break;
    }
    case kThingExplosion:
      r.code = static_cast<int32_t>(ActiveObjectsCallsUp().explosion_object_step.Call(ctx, base, thing));
      break;
    case kThingEffect:
      r.code = static_cast<int32_t>(ActiveObjectsCallsUp().emitter_object_step.Call(ctx, base, thing));
      break;
    case kThingObject:
    case kThingDoor:
    case kThingModelObject: {
      r.left_list = countdown_step(ctx, base, thing);
      // The position is looked up again after the countdown, which may have relinked the thing. A
      // gun's tracer is stepped every tick, even while the gun is held out of play.
      const uint32_t o = at(base, thing).owner.get();
      auto& obj = View<ObjectRecord>(base, o);
      if (obj.kind == kKindGun)
        ActiveObjectsCallsUp().tracer_step.Call(ctx, base, static_cast<uint32_t>(View<GunRecord>(base, o).tracer));
      break;
    }
    default:
      break;
  }
  return r;
}

}  // namespace
}  // namespace tb

// The script runners go first and the tail is loaded after them, so the walk starts from the list
// as they leave it.
TB_GUEST_SIGNED_FUNCTION(ActiveThingsRespawnStep) {
  ActiveObjectsCallsUp().tick_stage_script_runners.Call(ctx, base);
  std::vector<uint32_t> moved;  // a thing that asks again twice stays put
  for (uint32_t thing = Load32(base, kActiveTailWord); thing != 0;) {
    // The link is saved before the step because the step may remove the thing.
    const uint32_t before = at(base, thing).previous.get();
    const StepResult r = step_thing(ctx, base, thing);
    // The step has already taken the thing out, so its record is not read again and
    // DeactivatePosition is not called.
    if (r.code == kCodeLeft) {
      thing = before;
      continue;
    }
    // A thing that left the list for its carrier has lost its link (or it
    // names a sibling now): the walk goes on from the link read before.
    const uint32_t previous = r.left_list ? before : at(base, thing).previous.get();
    if (r.code == kCodeAgain) {
      // Without this check a thing that keeps asking would be moved ahead of the walk forever.
      // With A, B, C from head to tail, C moves in front of A, is met once more after A, and is
      // then passed over.
      if (std::find(moved.begin(), moved.end(), thing) != moved.end()) {
        thing = previous;
        continue;
      }
      moved.push_back(thing);
      MoveActivePositionToHead(base, thing);
      // With no previous link the thing was at the head already, so it is stepped a second time at
      // once.
      thing = previous != 0 ? previous : thing;
      continue;
    }
    // Every remaining code is passed on, including 0 from types without a code of their own. The
    // next link was read beforehand because this call may change it.
    slots::DeactivatePosition.Call(ctx, base, thing, static_cast<uint32_t>(r.code));
    thing = previous;
  }
}

TB_GUEST_SIGNED_FUNCTION(RespawnSpotClear, uint32_t thing) {
  const auto& t = at(base, thing);
  const float radius = UnplacedFloat(base, kClearanceRadius, "kClearanceRadius",
                                     "a respawning object comes back unless a player stands on its very spot");
  const auto players = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  // The count is capped at kMaxLocalPlayers, so a larger player total cannot index past the local
  // records.
  for (int32_t i = 0; i < players && i < static_cast<int32_t>(kMaxLocalPlayers); ++i) {
    const uint32_t player = PlayerRecordWord(base, static_cast<uint32_t>(i));
    const uint32_t body = player != 0 ? View<PlayerRecord>(base, player).body_object.get() : 0;
    if (body == 0) continue;
    const auto& b = at(base, body);
    const float dx = b.x.get() - t.x.get(), dy = b.y.get() - t.y.get(), dz = b.z.get() - t.z.get();
    // The distance includes height, so a player on another floor need not block the spot. Exactly
    // at the radius counts as clear: offsets 3, 0, 4 give 5, which a radius of 5 lets through.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < radius) {
      return 0;
    }
  }
  return 1;
}
