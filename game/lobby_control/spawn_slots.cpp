// The host gives each network player that asks a free spawn point that no
// other player stands near and that was not left too recently, and
// publishes it in the player's spawn index property.
#include "core_random/core_random.h"
#include "world_records/world_records.h"
#include "core_vector/vector.h"
#include "lobby_control/cycle_calls.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "players/player_record.h"
#include "player_support/player_support.h"
#include "net_records/net_player.h"
#include "net_transport/property_core.h"
#include "player_control/spawn_points.h"

using namespace tb;
using namespace tb::cycle;

namespace {

// Owners are stored as object ids, and this value marks a slot nobody holds.
constexpr int32_t kFree = -1;

struct Pass {
  uint32_t min_ms;
  uint32_t limit_at;  // image float: the squared distance below which a player blocks
};
// Tried in order, and a later pass runs only when the earlier ones found no candidate. The second
// changes just the distance limit, the third just the wait. A point left 3000 ms ago fails the
// first two passes and can still be given out by the third.
constexpr Pass kPasses[] = {{5000, kConst3F0C}, {5000, kSpawnNearLimitFar}, {1000, kSpawnNearLimitFar}};

SpawnSlotTable& slots_at(uint8_t* base, uint32_t t) { return View<SpawnSlotTable>(base, t); }
int32_t id_of(const uint8_t* base, uint32_t object) { return static_cast<int32_t>(View<NetRecord>(base, object).object_id.get()); }

// Frees each slot held under the object's id and stamps it with the current time, from which
// SpawnPointPick counts the wait. The loop goes on after a match because a pick adds a slot
// without giving up one already held.
void release(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t object) {
  auto& s = slots_at(base, t);
  const int32_t id = id_of(base, object);
  for (uint32_t i = 0; i < kSpawnSlots; ++i)
    if (s.owners[i] == id) {
      s.owners[i] = kFree;
      s.release_times[i] = Now(ctx, base);
    }
}

// Players without a record or a body, or with a nonzero death state, block nothing, and neither
// does the asking player.
bool someone_near(PPCContext& ctx, uint8_t* base, uint32_t point, uint32_t own, float limit) {
  for (uint32_t j = 0; j < kNetPlayers; ++j) {
    if (j == own) continue;
    const uint32_t p = PlayerRecordAt(base, j);
    if (p == 0) continue;
    const auto& r = View<PlayerRecord>(base, p);
    const uint32_t body = r.body_object.get();
    if (body == 0 || r.death_state != 0) continue;
    slots::Vec3DistanceSquared.Call(ctx, base, point, body + kPositionPoint);
    // The distance comes back squared in f1, so the limit has to be a squared distance too: a
    // limit of 100 blocks within 10 units.
    if (static_cast<float>(ctx.f1.f64) < limit) return true;
  }
  return false;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SpawnSlotTableGet) { return kSpawnSlotTable; }

TB_GUEST_SIGNED_FUNCTION(SpawnSlotTableReset, uint32_t s_address) {
  auto& s = slots_at(base, s_address);
  for (uint32_t i = 0; i < kSpawnSlots; ++i) {
    s.owners[i] = kFree;
    // Zero stands for never released, so after a reset the points are available without a wait.
    s.release_times[i] = 0;
  }
}

TB_GUEST_SIGNED_FUNCTION(SpawnSlotRelease, uint32_t arg1, uint32_t arg2) { release(ctx, base, arg1, arg2); }

TB_GUEST_SIGNED_FUNCTION(SpawnPointRelease, uint32_t t, uint32_t object) {
  if (!IsHost(ctx, base)) return;
  slots::PropertySetInt8.Call(ctx, base, object + kSpawnIndexProperty, 0xFFu);
  release(ctx, base, t, object);
}

// A stage with more than 16 spawn points gives out its first 16.
TB_GUEST_FUNCTION(SpawnPointPick) {
  const uint32_t t = ctx.r3.u32, object = ctx.r4.u32;
  const uint32_t own = PlayerIndexOf(ctx, base, object);
  const int32_t count = static_cast<int32_t>(slots::GetSpawnPadCount.Call(ctx, base));
  // The cap keeps the index inside both the slot table and the candidates array; a negative count
  // gives no points.
  const uint32_t n = count < 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(count), kSpawnSlots);
  uint32_t candidates[kSpawnSlots];
  uint32_t found = 0;
  for (const Pass& pass : kPasses) {
    const float limit = ImageFloat(base, pass.limit_at);
    for (uint32_t i = 0; i < n; ++i) {
      const auto& s = slots_at(base, t);
      if (s.owners[i] != kFree) continue;
      const uint32_t released = s.release_times[i];
      if (released != 0 && Now(ctx, base) - released < pass.min_ms) continue;
      const uint32_t point = slots::GetSpawnPad.Call(ctx, base, static_cast<int32_t>(i));
      if (point == 0 || someone_near(ctx, base, point, own, limit)) continue;
      candidates[found++] = i;
    }
    if (found != 0) break;
  }
  if (found == 0) {
    ctx.r3.s64 = -1;
    return;
  }
  const uint32_t chosen = candidates[slots::RandomInt.Call(ctx, base) % found];
  // The slot is taken at once, so the next player served in the same step can't be given it.
  slots_at(base, t).owners[chosen] = id_of(base, object);
  ctx.r3.u64 = chosen;
}

TB_GUEST_SIGNED_FUNCTION(SpawnPointAssignStep, uint32_t t) {
  if (!IsHost(ctx, base)) return;
  // Slots whose owner has left the object map are freed before anyone is served. No new release
  // time is set, so an earlier one still decides the wait.
  for (uint32_t i = 0; i < kSpawnSlots; ++i) {
    const int32_t owner = slots_at(base, t).owners[i];
    if (owner != kFree && slots::NetObjectMapFind.Call(ctx, base, static_cast<uint32_t>(owner)) == 0)
      slots_at(base, t).owners[i] = kFree;
  }
  ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) {
    const int8_t v = static_cast<int8_t>(Value(ctx, base, o + kSpawnIndexProperty) & 0xFF);
    const bool request = View<NetRecord>(base, o).f4 != 0;
    const bool asks = request || (v == -1 && View<NetRecord>(base, o).respawn_flag != 0);
    if (!asks) {
      if (v == -1) release(ctx, base, t, o);
      return;
    }
    const int8_t picked = static_cast<int8_t>(CallGuest(ctx, base, slots::SpawnPointPick, {t, o}) & 0xFF);
    // The request stays set when no point is free, so the player asks again on the next step.
    if (picked == -1) return;
    slots::PropertySetInt8.Call(ctx, base, o + kSpawnIndexProperty, static_cast<uint8_t>(picked));
    View<NetRecord>(base, o).f4 = 0;
  });
}
