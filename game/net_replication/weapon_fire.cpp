// Class 0x31: a remote player's weapon fire, sent to the peers that take
// part in replication and replayed there for its look and sound (the damage
// travels as hits).
#include "tb_pch/points.h"
#include "active_objects/shot_records.h"
#include "world_records/world_records.h"
#include "characters/characters.h"
#include "characters/aim_and_rooms.h"
#include "characters/character_shooting.h"
#include "effects/effects.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "game_state.h"
#include "game_pools/pools.h"
#include "net_records/net_player_table.h"
#include "net_records/net_player.h"
#include "net_replication/game_events.h"
#include "players/player_record.h"
#include "game_items/hand_block.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "net_transport/net_objects.h"
#include "players/record_words.h"
#include "render_models/render_models.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_accessors.h"
#include "world_geometry/stage_settings.h"
#include "rex/logging.h"
#include "tb_pch/slot_named.h"
#include "net_replication/player_motion.h"
#include "net_replication/weapon_fire.h"
#include "effects/upper_calls.h"
#include "effects/effect_lines.h"
#include "effects/explosions.h"
#include "effects/impact_marks.h"
#include "net_replication/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// These are byte offsets, because the guest routines take addresses of members and not C++
// references.
constexpr uint32_t kHandMuzzle = offsetof(hands::HandBlock, muzzle), kHandTracer = offsetof(hands::HandBlock, tracer);
constexpr uint32_t kFireOrigins = offsetof(PlayerRecord, hand_fire_origin);
constexpr uint32_t kTargetRef = offsetof(WeaponFireMessage, target);

WeaponFireMessage& msg(uint8_t* base, uint32_t m) { return View<WeaponFireMessage>(base, m); }

Point3 scaled(const Point3& v, float k) { return {v.x * k, v.y * k, v.z * k}; }

// The cell word is both input and output: the walk starts from the tile it holds, and replay reads
// the tile reached from it afterwards. A result of 0 is taken as stopped by a wall.
uint32_t walk(PPCContext& ctx, uint8_t* base, uint32_t cell, float x0, float z0, float x1, float z1) {
  return slots::CollisionWalkTilesPlain.Call(ctx, base, cell, x0, z0, x1, z1);
}

// Keeps the effect kind in full; WeaponFireWrite narrows it to 7 bits when it goes on the stream.
void build(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t object, uint16_t yaw, uint16_t pitch, uint8_t first,
           uint32_t kind) {
  MessageHeaderDefaults(base, m, Load32(base, SharedWorldClassWordAt(kClassWeaponFire)));
  NetRefToObject(ctx, base, m + kTargetRef, object);
  auto& w = msg(base, m);
  w.yaw = yaw;
  w.pitch = pitch;
  w.first_hand = first;
  w.effect_kind = kind;
}

// Plays the shot in three stages: sound, firing state and flash first, then the ray against the
// world and the stage model, then the impact and the tracers. An early return leaves out just the
// stages after it.
void replay(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t object, uint32_t direction) {
  if (object == 0) return;
  const uint32_t index = ReplicationCallsUp().net_player_setting_get.Call(ctx, base, object) & 0xFF;
  const uint32_t model = slots::StageModelForMode.Call(ctx, base, Load8(base, kGraphicsMode));
  if (model == 0) return;
  // Only indices 0 to 3 have a record here. A greater one gives player 0, and the shot is dropped
  // before anything is played.
  const uint32_t player = index < 4 ? PlayerRecordAddress(base, index) : 0;
  const uint32_t body = player != 0 ? View<PlayerRecord>(base, player).body_object.get() : 0;
  if (player == 0 || body == 0) return;
  // The message's first_hand flag is the reverse of the hand index: a nonzero flag means hand 0.
  const uint32_t hand = msg(base, m).first_hand != 0 ? 0 : 1;
  const uint32_t block = hands::HandBlockAddress(player, hand);
  const uint32_t effect_kind = msg(base, m).effect_kind;
  const uint32_t character = View<PositionRecord>(base, body).owner;

  // Scratch space in guest memory, since the guest routines need addresses. Two words are followed
  // by seven points of 12 bytes, from offset 8 up to 92, where the surface record begins; a new
  // local must not overlap these.
  GuestFrame f(ctx, 128, 10);
  const uint32_t cell = f.locals(), held = f.locals() + 4, crossing = f.locals() + 8, start = f.locals() + 20;
  const uint32_t end = f.locals() + 32, hit = f.locals() + 44, normal = f.locals() + 56, far = f.locals() + 68;
  const uint32_t mark = f.locals() + 80, surface_record = f.locals() + 92;
  // The port's sound of the shot; it leaves every register as it was.
  Store32(base, held, player);
  ReplicationCallsUp().remote_fire_sound.Call(ctx, base, held);
  // The firing state and the flash are set before the wall tests, so a shot whose muzzle is cut
  // off by a wall still shows them, though it gets no tracer.
  slots::CharacterSetHeldItemFiring.Call(ctx, base, character, hand, static_cast<uint32_t>(1));
  hands::Hand(base, player, hand).flash = 2;

  const auto& b = View<PositionRecord>(base, body);
  Store32(base, cell, b.triangle);
  const Point3 muzzle = LoadPoint3(base, block + kHandMuzzle);
  // Walking from the body to the muzzle brings cell to the muzzle's tile, where the ray has to
  // start. If a wall lies between the two, the shot ends here.
  if (walk(ctx, base, cell, b.x, b.z, muzzle.x, muzzle.z) == 0) return;
  const Point3 d = LoadPoint3(base, direction);
  const Point3 far_point{muzzle.x + d.x * kWeaponFireRayLength, muzzle.y + d.y * kWeaponFireRayLength,
                      muzzle.z + d.z * kWeaponFireRayLength};
  StorePoint3(base, far, far_point);
  // The collision result is cleared so that what is asked after the next walk belongs to this ray.
  slots::ClearCollisionResult.Call(ctx, base);
  bool world_hit = false;
  if (walk(ctx, base, cell, muzzle.x, muzzle.z, far_point.x, far_point.z) == 0) {
    world_hit = true;
    StorePoint3(base, start, muzzle);
    slots::LastHitWallCrossing.Call(ctx, base, start, direction, crossing);
  }
  const uint32_t reached = Load32(base, cell);
  // Despite its name, this is the low byte of the room of the tile where the ray ended, or 0
  // without a tile. It is handed on to the impact effect, the explosion and the wall mark.
  const uint32_t surface = reached != 0 ? slots::TileRoom.Call(ctx, base, reached) & 0xFF : 0;

  slots::CurrentStageRatio.Call(ctx, base);
  // CurrentStageRatio answers in f1, which has to be read before another call can overwrite it.
  // World points are multiplied by inverse for the model test, and the model's hit point by k to
  // come back.
  const float k = LoadF32(base, kConstF40) * static_cast<float>(ctx.f1.f64);
  const float inverse = LoadF32(base, kConstAD8) / k;
  // From here until they are stored again below, start and end hold points in the model's scale,
  // not the world's.
  StorePoint3(base, start, scaled(muzzle, inverse));
  StorePoint3(base, end, scaled(far_point, inverse));
  const bool model_hit =
      (slots::RayTestModelLocal.Call(ctx, base, model, start, end, hit, normal, 0u, 0u, 0u) & 0xFF) != 0;
  // A miss draws the tracer to the far point.
  Point3 tracer_end = far_point;
  if (model_hit) {
    tracer_end = scaled(LoadPoint3(base, hit), k);
    // The hit point is written back in world scale, because the effect, the sound and the
    // explosion below read it from this address.
    StorePoint3(base, hit, tracer_end);
  }
  // Impact effect, sound, explosion and mark need both hits. A shot that met just one of the two
  // gets its tracers and nothing more, and without a model hit these run to the far point.
  if (model_hit && world_hit) {
    // The stage's effect settings are the first material's impact record,
    // which the shot impacts read too: its second word lists the effect
    // kinds, the first of them the default.
    const uint32_t settings = Load32(base, kImpactEffectTable);
    if (settings == 0)
      NoteUnplacedZero(kImpactEffectTable, "kImpactEffectTable",
                       "another player's shot into a model and the wall behind it leaves no impact effect");
    const uint32_t record = settings != 0 ? Load32(base, settings + 4) : 0;
    // A missing record drops the impact effect alone; the sound, the explosion and the mark still
    // follow.
    if (record != 0)
      slots::SpawnImpactEffect.Call(ctx, base, hit, normal, Load8(base, record), surface, 0u, 0xFFFFFFFFu, 0u);
    slots::PlayRandomSoundAtPoint.Call(ctx, base, static_cast<int32_t>(effect_kind), hit,
                                       static_cast<int32_t>(0xFFFFFFFFu));
    // Two bytes, the room and then 255, which StartExplosion receives by address.
    Store8(base, surface_record, static_cast<uint8_t>(surface));
    Store8(base, surface_record + 1, 255);
    // The call takes ten arguments and eight go in registers, so the ninth and tenth must be on
    // the guest stack before it is made.
    SetStackArgument(base, ctx, 9, 0xFFFFFFFFu);
    SetStackArgument(base, ctx, 10, 0);
    CallGuest(ctx, base, slots::StartExplosion,
              {0, hit, reached, 1, 0, static_cast<uint32_t>(slots::GetCurrentPlayerIndex.Call(ctx,
                                                                                              base)), surface_record, 0});
    const float pull = UnplacedFloat(base, kShotPullBack, "kShotPullBack",
                                     "another player's shot mark on a wall sits on its surface");
    // The mark is moved back against the shot's direction. For example, with direction (0, 0, 1),
    // a hit at z 50 and a pull of 2, it lies at z 48.
    StorePoint3(base, mark, {tracer_end.x - d.x * pull, tracer_end.y - d.y * pull, tracer_end.z - d.z * pull});
    // The routine is looked up by name on the first pass and kept for later shots.
    static const rex::GuestFunctionSlot& register_entry = SlotNamed("RegisterPendingEntry");
    CallWithFloats(ctx, base, register_entry, {mark, 1, surface}, {pull});
  }
  // Two tracers end there: the character's of that hand, which the other
  // players see, from the hand's fire origin (none for a body without a
  // character: its record would lie at the bottom of memory); then the
  // hand's own from its muzzle.
  StorePoint3(base, end, tracer_end);
  // A fire origin is three floats, so hand 1's lies 12 bytes after hand 0's.
  const uint32_t origin = player + kFireOrigins + 12 * hand;
  if (character != 0)
    slots::EffectStartRandomized.Call(ctx, base, character + kCharacterTracers + kTracerRecordBytes * hand,
                                      effect_kind, origin, end);
  // start still held the scaled muzzle from the model test and must be set to the world position
  // again before the second tracer uses it.
  StorePoint3(base, start, muzzle);
  slots::EffectStartRandomized.Call(ctx, base, block + kHandTracer, effect_kind, start, end);
}

}  // namespace

// Gives a message with a header and a cleared target, ready for WeaponFireRead to fill, or 0 when
// the pool has no room.
TB_GUEST_SIGNED_FUNCTION(WeaponFireCreate) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(WeaponFireMessage)));
  if (m != 0) {
    MessageHeaderDefaults(base, m, Load32(base, SharedWorldClassWordAt(kClassWeaponFire)));
    NetRefClear(base, m + kTargetRef);
  }
  return m;
}

// The two angles arrive in full registers and are cut to their low 16 bits here.
TB_GUEST_SIGNED_FUNCTION(WeaponFireBuild, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint8_t arg5,
                         uint32_t arg6) {
  build(ctx, base, arg1, arg2, static_cast<uint16_t>(arg3), static_cast<uint16_t>(arg4),
        arg5, arg6);
}

TB_GUEST_SIGNED_FUNCTION(WeaponFireQueue, uint32_t arg1,
                         uint32_t arg2) { slots::NetMessageQueue.Call(ctx, base, arg1, arg2); }

// The release comes before the free, as it still works on the message. Without bit 0 in flags the
// memory stays with the caller.
TB_GUEST_SIGNED_FUNCTION(WeaponFireDestroy, uint32_t m, uint32_t flags) {
  msg(base, m).target.handle_class = kPropertyValueClass;
  slots::NetMessageRelease.Call(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(WeaponFireClassId) { return kWeaponFireClassId; }

// After the class id and the target reference come 16 + 15 + 1 + 7 = 39 bits. WeaponFireRead takes
// the same fields in the same order, so a change of width or order must be made in both.
TB_GUEST_FUNCTION(WeaponFireWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  const auto& w = msg(base, m);
  slots::BitStreamWrite.Call(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  slots::NetRefWrite.Call(ctx, base, m + kTargetRef, s);
  slots::BitStreamWrite.Call(ctx, base, s, static_cast<uint32_t>(w.yaw), 16u);
  // The top bit of the pitch does not travel: 0x8001 arrives as 0x0001.
  slots::BitStreamWrite.Call(ctx, base, s, w.pitch & 0x7FFFu, 15u);
  slots::BitStreamWrite.Call(ctx, base, s, w.first_hand != 0 ? 1u : 0u, 1u);
  // Kinds 0 to 127 fit; a greater one loses its upper bits, so 130 would arrive as 2.
  slots::BitStreamWrite.Call(ctx, base, s, w.effect_kind & 0x7Fu, 7u);
}

TB_GUEST_SIGNED_FUNCTION(WeaponFireRead, uint32_t m, uint32_t s) {
  auto& w = msg(base, m);
  // The class id is read and dropped, to bring the stream to the target reference.
  slots::BitStreamRead.Call(ctx, base, s, kClassIdBits);
  slots::NetRefRead.Call(ctx, base, m + kTargetRef, s);
  w.yaw = static_cast<uint16_t>(slots::BitStreamRead.Call(ctx, base, s, 16u));
  w.pitch = static_cast<uint16_t>(slots::BitStreamRead.Call(ctx, base, s, 15u));
  w.first_hand = slots::BitStreamRead.Call(ctx, base, s, 1u) != 0 ? 1 : 0;
  w.effect_kind = slots::BitStreamRead.Call(ctx, base, s, 7u);
}

namespace {

// 1 done with, 0 to wait for a later frame.
uint32_t arrive(PPCContext& ctx, uint8_t* base, uint32_t m) {
  const uint32_t object = ReplicationCallsUp().net_ref_resolve.Call(ctx, base, m + kTargetRef);
  // A player that cannot be resolved makes the message done with, not put off: waiting is kept for
  // the one case further down.
  if (object == 0) return 1;
  // The object's first word is its class table, and the type is asked through the 4-byte slot
  // there. Objects of another type than 2 are dropped.
  if (CallGuestAddress(ctx, base, Load32(base, Load32(base, object) + 4 * kNetObjectSlotGetType), {object}) != 2) return 1;
  if (slots::CurrentStage.Call(ctx, base) == 90) return 1;
  // Only the console that owns the player fires its weapon.
  const int32_t connection = View<NetMessage>(base, m).connection;
  // The index is checked before it is used to look up a peer. A bad one gives sender 0, which the
  // owner test below refuses.
  const uint32_t sender = ConnectionIndexValid(base, connection)
                              ? slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection))
                              : 0;
  auto& fields = NetRecordAt(base, object);
  if (sender == 0 || fields.owner != sender) return 1;
  const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
  // At most one shot per player is replayed for one value of the cached time. If two arrive at
  // time 5000, the first stamps the record and plays, and the second answers 0 and waits until the
  // time has moved on.
  if (fields.last_weapon_fire == now) return 0;
  fields.last_weapon_fire = now;
  GuestFrame f(ctx, 16);
  const uint32_t direction = f.locals();
  // Turns the two packed angles back into a direction of three floats. It lies in this function's
  // guest frame, so the replay may use the address only during the call.
  slots::DirectionUnpack.Call(ctx, base, static_cast<uint32_t>(msg(base, m).yaw),
                              static_cast<uint32_t>(msg(base, m).pitch), direction);
  // The line the system-link run waits on: another console's shot is played here.
  rex::GetLogger("net")->info("TBLINK the shot of connection {} is replayed", connection);
  // The replay goes through the message's own class table, not by a direct call to replay.
  CallMessageOp(ctx, base, m, kWeaponFireReplaySlot, {object, direction});
  return 1;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(WeaponFireArrive, uint32_t arg1) { return arrive(ctx, base, arg1); }

TB_GUEST_SIGNED_FUNCTION(RemoteWeaponFireApply, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { replay(ctx, base, arg1, arg2, arg3); }

// Packs the direction from one point to the other once and sends it to every live peer that is
// ready for replication. The register order is object, end point, start point, hand flag, effect
// kind.
TB_GUEST_FUNCTION(ItemEffectEventSend) {
  const uint32_t object = ctx.r3.u32, to = ctx.r4.u32, from = ctx.r5.u32, kind = ctx.r7.u32;
  const uint8_t first = ctx.r6.u8;
  GuestFrame f(ctx, 16);
  const uint32_t words = f.locals();
  // The words are cleared first because the packing is skipped without a start point, and they are
  // read from guest memory later.
  Store16(base, words, 0);
  Store16(base, words + 2, 0);
  if (from != 0) slots::DirectionPack.Call(ctx, base, from, to, words, words + 2);
  if (object == 0 || from == 0) return;
  const uint16_t yaw = Load16(base, words), pitch = Load16(base, words + 2);
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    // A peer that is not ready yet is passed over; the return ends its turn and not the whole
    // walk.
    if (PeerReplicationReady(base, peer) == 0) return;
    const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(WeaponFireMessage)));
    if (m == 0) return;
    // The angles are shared, but the message is built anew for each peer, since it is queued on
    // that peer's connection.
    slots::WeaponFireBuild.Call(ctx, base, m, object, yaw, pitch, first, kind);
    slots::WeaponFireQueue.Call(ctx, base, m, static_cast<uint32_t>(Peer(base, peer).connection.get()));
  });
}

// The effects reach this through their interface.
const tb::UpperRoutineFill fill_item_effect_event_send{tb::EffectsCallsUp().item_effect_event_send,
                                                        tb::slots::ItemEffectEventSend};
