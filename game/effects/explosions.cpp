// Explosions: a slot of the pool of twelve placed in the world as a type 7
// position, with its bang, its first flame, its debris and, in network
// games, the event that starts the same explosion on every peer.
#include <algorithm>

#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "consolelib/crt.h"
#include "effects/effects.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "image_constants.h"
#include "net_transport/net_transport.h"
#include "render_draw/render_draw.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/collision_tiles.h"
#include "world_geometry/room_data.h"
#include "world_geometry/world_geometry.h"
#include "effects/upper_calls.h"
#include "effects/explosions.h"
#include "effects/impact_marks.h"
#include "world_geometry/upper_calls.h"
#include "active_objects/upper_calls.h"

namespace {

using namespace tb;

// StartExplosion takes eight arguments in r3 to r10, so positions 9 and 10 are the first two that
// arrive on the stack.
constexpr unsigned kDestroyedIdPosition = 9;
constexpr unsigned kFromPeerPosition = 10;

// Converts the unsigned table word to float and scales it by an image constant. Each call takes
// one word, so the order of calls decides which quantity gets which word.
float table_fraction(PPCContext& ctx, uint8_t* base) {
  const uint32_t w = slots::NextRandomFromTable.Call(ctx, base);
  return static_cast<float>(w) * ImageFloat(base, kConst36CC);
}

// The routine takes its operand in f1 and leaves its result there, so f1 is overwritten. The
// result is rounded to float before the caller's arithmetic uses it.
float crt_value(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, float a) {
  ctx.f1.f64 = a;
  CallGuest(ctx, base, slot, {});
  return static_cast<float>(ctx.f1.f64);
}

// Float to a 32-bit integer toward zero as the console converts.
int32_t trunc_s32(float v) {
  // NaN has to be caught first: it fails both range comparisons below and would reach a cast that
  // is undefined for it.
  if (v != v) return INT32_MIN;
  // The bound is 2 to the 31st, because INT32_MAX itself has no exact float. Everything below it
  // fits the cast.
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

// Checks the type against the table size, then each room byte up to kNoRoom or
// kExplosionRoomBytes. With 40 rooms the list 3, 39, end passes and 3, 40 fails. Bytes after the
// end mark are not read, and an empty list passes.
bool tb::PeerExplosionAcceptable(const uint8_t* base, int32_t type, uint32_t rooms) {
  if (type < 0 || type >= static_cast<int32_t>(kExplosionTypeCount)) return false;
  const uint32_t room_count = std::min(Load32(base, kRoomCount), kMaxRooms);
  for (uint32_t i = 0; i < kExplosionRoomBytes; ++i) {
    const uint8_t room = Load8(base, rooms + i);
    // The end mark is tested before the range, since it is a terminator and not a room index.
    if (room == kNoRoom) break;
    if (room >= room_count) return false;
  }
  return true;
}

// Finds a free record, takes a position, plays the sound, then fills both and starts flame 0, the
// debris and the network event. Returns 0 when a peer's request is refused or no record is free,
// else 1, even if no position could be had.
TB_GUEST_FUNCTION(StartExplosion) {
  const uint32_t source = ctx.r3.u32, point = ctx.r4.u32, tile = ctx.r5.u32;
  auto& point_v = View<Vec3>(base, point);
  // Just the low 16 bits count, read as signed, so 0xFFFF arrives as -1.
  const int32_t type = ctx.r6.s16;
  const uint8_t ground = static_cast<uint8_t>(ctx.r7.u32), causer = static_cast<uint8_t>(ctx.r8.u32);
  const uint32_t rooms = ctx.r9.u32, inherited = ctx.r10.u32;
  const uint32_t destroyed = StackArgument(base, ctx, kDestroyedIdPosition);
  const auto from_peer = static_cast<uint8_t>(StackArgument(base, ctx, kFromPeerPosition));

  // A peer's bytes index the type table and the room tables: refused
  // before anything is taken.
  if (from_peer != 0 && !PeerExplosionAcceptable(base, type, rooms)) {
    rex::GetLogger("effects")->warn("Peer explosion refused: type {} or one of its rooms is not of this stage", type);
    ctx.r3.u64 = 0;
    return;
  }

  const uint32_t pool = Load32(base, kExplosionPool);
  uint32_t record = 0;
  // A record is free while its position is 0. Without a pool the loop does not run and the call
  // ends as if the pool were full.
  for (uint32_t i = 0; i < kExplosionCount && pool != 0; ++i)
    if (View<ExplosionRecord>(base, pool + sizeof(ExplosionRecord) * i).position == 0) {
      record = pool + sizeof(ExplosionRecord) * i;
      break;
    }
  if (record == 0) {
    ctx.r3.u64 = 0;
    return;
  }

  // The record is not marked as used yet, so running out of positions below leaves it free for the
  // next call.
  const uint32_t position = slots::TakeFreePosition.Call(ctx, base);
  if (type != kQuietExplosion && type != kShotExplosion)
    Store32(base, kEffectSignalWord, static_cast<uint32_t>(kEffectSignal));

  const ExplosionType& t = ExplosionTypeOf(base, type);
  // A sound of 0 means a silent type. The sound comes before the position check, so it is heard
  // even when nothing can be placed in the world.
  if (t.sound != 0) {
    const uint32_t slot = slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), t.sound,
                                                      static_cast<uint32_t>(0), Load32(base, kEffectsBankWord),
                                     kExplosionSourceFile, static_cast<uint32_t>(kExplosionSoundLine));
    if (slot != 0) slots::SetSoundPositionForward.Call(ctx, base, slot, point);
  }
  if (position == 0) {
    ctx.r3.u64 = 1;
    return;
  }

  auto& p = View<PositionRecord>(base, position);
  p.flags |= kPositionFlagDrawn;
  p.type = kThingExplosion;
  p.owner = record;
  p.triangle = tile;
  p.x = point_v.x;
  p.y = point_v.y;
  p.z = point_v.z;
  uint32_t copied = 0;
  for (; copied < kExplosionRoomBytes; ++copied) {
    const uint8_t room = Load8(base, rooms + copied);
    if (room == kNoRoom) break;
    p.rooms[copied] = room;
  }
  // The end mark is written for an empty list too, so whatever rooms the reused position held
  // before are cut off.
  p.rooms[copied] = kNoRoom;
  if (inherited != 0) p.flags |= kPositionFlagRoomsFromOwner;
  if (from_peer != 0) p.flags |= kExplosionFromPeer;
  slots::ActiveListPrepend.Call(ctx, base, position);
  slots::SetPositionFlag4.Call(ctx, base, position);

  auto& r = View<ExplosionRecord>(base, record);
  r.type = static_cast<int8_t>(type);
  // This store claims the record: from here on the search above passes over it.
  r.position = position;
  r.source = source;
  r.ground = ground;
  r.next_area_step = -1;
  r.age = 0;
  r.causer = static_cast<int8_t>(causer);

  // The ground point: under the source when it stands on a tile, else under
  // the explosion. No tile (a peer's tile this stage lacks) gives none.
  uint32_t ground_tile = tile;
  float gx = p.x, gz = p.z;
  if (source != 0 && View<PositionRecord>(base, source).triangle != 0) {
    const auto& s = View<PositionRecord>(base, source);
    gx = s.x;
    gz = s.z;
    ground_tile = s.triangle;
  }
  if (ground != 0 && ground_tile == 0) r.ground = 0;
  if (r.ground == 0) {
    // The first coordinate alone marks the lack of a ground point. The other two and ground_room
    // keep their earlier contents, so test this one before reading them.
    r.ground_point[0] = ImageFloat(base, kNoGroundX);
  } else {
    r.ground_point[0] = gx;
    // The height comes back in f1 and has to be read before another call replaces it.
    slots::TileFloorHeight.Call(ctx, base, ground_tile, gx, gz);
    r.ground_point[1] = static_cast<float>(ctx.f1.f64) + ImageFloat(base, kConst30B4);
    r.ground_point[2] = gz;
    r.ground_room = static_cast<int16_t>(slots::TileRoom.Call(ctx, base, ground_tile) & 0xFFFF);
  }

  // Flame 0.
  const float s = t.drift_scale * (ImageFloat(base, kConstAD8) + table_fraction(ctx, base) * ImageFloat(base, kImageHalf));
  const float a = table_fraction(ctx, base) * ImageFloat(base, kFullTurnRadians);
  auto& flame = r.flames[0];
  flame.drift_x = crt_value(ctx, base, slots::CrtCos, a) * s;
  flame.drift_z = crt_value(ctx, base, slots::CrtSin, a) * s;
  flame.state = 1;
  flame.x = point_v.x;
  flame.y = point_v.y;
  flame.z = point_v.z;

  // The scaled count is cut toward zero: 5 pieces at a scale of 0.5 give 2.5, so 2 are spawned.
  // Zero or a negative count spawns none.
  for (int32_t n = trunc_s32(static_cast<float>(t.debris_count.get()) * LoadF32(base, kDebrisCountScale)); n > 0; --n) {
    slots::ExplosionDebrisSpawn.Call(ctx, base, point, static_cast<double>(t.debris_radius),
                                     static_cast<double>(t.debris_speed), static_cast<double>(t.debris_lift), static_cast<double>(t.debris_size));
  }

  // An explosion that came from a peer is not sent on, otherwise peers would keep returning it to
  // each other.
  if (slots::IsNetworkGame.Call(ctx, base) != 0 && slots::NetMultiplayerFlagGet.Call(ctx, base) != 0 &&
      from_peer == 0 && r.type != kShotExplosion) {
    // The event routine takes a guest address, so the point is copied into guest stack memory that
    // lasts as long as this frame.
    GuestFrame frame(ctx, 16);
    const uint32_t at = frame.locals();
    auto& at_v = View<Vec3>(base, at);
    at_v.x = p.x;
    at_v.y = p.y;
    at_v.z = p.z;
    // A tile address means nothing on another machine, so the tile travels as its two ids, both 0
    // when there is no tile.
    const uint32_t sub_id = tile != 0 ? ReadRecord<CollisionTile>(base, tile).sub_id : 0;
    const uint32_t id = tile != 0 ? ReadRecord<CollisionTile>(base, tile).id.get() : 0;
    EffectsCallsUp().explosion_event_send.Call(
        ctx, base, at, sub_id, id, static_cast<uint32_t>(static_cast<int32_t>(r.type)) & 0xFFFF, r.ground != 0 ? 1u : 0u,
        inherited != 0 ? 1u : 0u, position + kPositionRooms, destroyed);
  }
  ctx.r3.u64 = 1;
}

TB_GUEST_SIGNED_FUNCTION(DrawListEffectB) { CallGuest(ctx, base, slots::DrawImpactMarks, {0, 1}); }

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_draw_list_effect_b{tb::WorldGeometryCallsUp().draw_list_effect_b,
                                                   tb::slots::DrawListEffectB};
// Runs during static initialisation and puts the routine into the lower folder's call table, so
// that folder can call it without including this one.
const tb::UpperRoutineFill fill_start_explosion{tb::ActiveObjectsCallsUp().start_explosion, tb::slots::StartExplosion};
}  // namespace
