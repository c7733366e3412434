// The port's hooks in the replay of events from other consoles: the sound of
// a remote player's shot, and the armour a respawning pickup leaves with the
// player next to it.
#include <cmath>

#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "game_items/items.h"
#include "game_menus/game_menus.h"
#include "game_state.h"
#include "image_constants.h"
#include "players/player_record.h"
#include "stage_objects/object_records.h"
#include "net_replication/upper_calls.h"

namespace {

using namespace tb;

constexpr uint32_t kRemoteFireSoundLine = 5217;
constexpr uint32_t kPlacedSoundLayout = 3;
// The sound slots the shot's sound may still hold, and the slot it takes.
constexpr uint32_t kFireSoundSlotA = 2812, kFireSoundSlotB = 2816;
constexpr uint32_t kLastFireSound = 261;
constexpr uint32_t kBodyPosition = 12;

constexpr uint8_t kArmourKind = 21;

uint32_t body_of(uint8_t* base, uint32_t player) { return View<PlayerRecord>(base, player).body_object.get(); }

}  // namespace

// The game's shot sound of the item in hand 0, whichever hand fired, at the
// player; every register comes back as it was.
TB_GUEST_FUNCTION(RemoteFireSoundHook) {
  const uint32_t player = Load32(base, ctx.r3.u32);
  if (player == 0 || Load32(base, kGamePausedWord) != 0 || View<PlayerRecord>(base, player).pause_word != 0) return;
  const PPCContext saved = ctx;
  for (uint32_t at : {kFireSoundSlotA, kFireSoundSlotB}) {
    const uint32_t slot = Load32(base, player + at);
    if (slot != 0 && slots::GetSoundState.Call(ctx, base, slot) != 0)
      slots::StopSound.Call(ctx, base, slot);
  }
  const int32_t item = View<PlayerRecord>(base, player).hands[0].item;
  if (item >= 0) {
    const items::ItemTableEntry& entry = items::ItemEntry(base, item);
    const uint32_t properties = entry.properties;
    const uint32_t sound = entry.uses_default != 0 && properties != 0 ? View<items::ItemPropertyRecord>(base, properties).sound_number.get() : 0;
    if (entry.uses_default != 0 && properties != 0 && sound <= kLastFireSound) {
      const uint32_t started = slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), sound,
                                                           player + kFireSoundSlotB,
                                          Load32(base, kEffectsBankWord), kConst36A8, kRemoteFireSoundLine);
      const uint32_t body = body_of(base, player);
      if (started != 0 && body != 0 && static_cast<uint32_t>(slots::ReadFrontEndWord424.Call(ctx,
                                                                                             base)) == kPlacedSoundLayout)
        slots::SetSoundPosition.Call(ctx, base, started, body + kBodyPosition);
    }
  }
  ctx = saved;
}

// A body armour hidden for its respawn goes to the nearest player within
// reach, as the console that saw it taken gave it.
TB_GUEST_FUNCTION(RespawnPickupHook) {
  const uint32_t object = ctx.r3.u32;
  if (object == 0 || View<ObjectRecord>(base, object).kind != kArmourKind) return;
  const auto& place = View<ObjectRecord>(base, object).place;
  float nearest = LoadF32(base, kConst3F0C);
  uint32_t winner = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t player = PlayerRecordAddress(base, i);
    const uint32_t body = player != 0 ? body_of(base, player) : 0;
    if (body == 0) continue;
    const auto& b = View<PositionRecord>(base, body);
    const float dx = b.x - place[0];
    const float dy = b.y - place[1] - LoadF32(base, kConstB90);
    const float dz = b.z - place[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < nearest) {
      nearest = d;
      winner = player;
    }
  }
  if (winner == 0 || nearest > LoadF32(base, kConst371C)) return;
  View<PlayerRecord>(base, winner).armour = View<ArmourRecord>(base, object).amount;  // bit for bit
}

// The places of the folders whose routines reach these hooks.
const tb::UpperRoutineFill fill_remote_fire_sound{tb::ReplicationCallsUp().remote_fire_sound, tb::slots::RemoteFireSoundHook};
const tb::UpperRoutineFill fill_respawn_pickup{tb::ReplicationCallsUp().respawn_pickup, tb::slots::RespawnPickupHook};
