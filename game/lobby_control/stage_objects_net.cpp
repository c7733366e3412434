// The stage's hittable objects in a network game: the host numbers them,
// takes the others' damage reports, publishes each object's state in a lobby
// property and sends respawns (class 0x5d); the others report their hits and
// bring their objects in line with the published states every frame.
#include <cmath>

#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "game_pools/pools.h"
#include "lobby_control/cycle_calls.h"
#include "lobby_control/stage_objects_net.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "net_transport/property_core.h"
#include "net_records/net_object_records.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "active_objects/upper_calls.h"

using namespace tb;
using namespace tb::cycle;

namespace {

// Both are bits of the object's flag_byte, while kNoShotsFlag belongs to flags and kAwayState to
// state.
constexpr uint32_t kDestroyedBit = 0x80, kRespawnCopyBit = 0x08;
constexpr uint32_t kNoShotsFlag = 0x100;
constexpr uint32_t kAwayState = 0x800;
constexpr uint8_t kKindRotor = 42, kKindTurret = 47;
constexpr uint32_t kDelivery = 300;
constexpr uint32_t kClassIdBits = 8;
// No image address is known for the class record of 0x5d.
constexpr uint32_t kObjectEventClassRecord = kUnplacedBase + 0xF4E000;

NetStageObjectTable& table_at(uint8_t* base, uint32_t t) { return View<NetStageObjectTable>(base, t); }

// Turns an object's net id into its table index, the number used in messages and for state
// properties, or -1 when the object isn't listed.
int32_t find(uint8_t* base, uint32_t t, int32_t id) {
  const auto& table = table_at(base, t);
  const uint32_t n = std::min<uint32_t>(table.count, kNetStageObjects);
  for (uint32_t i = 0; i < n; ++i)
    if (table.ids[i] == id) return static_cast<int32_t>(i);
  return -1;
}

// An index from a message or a caller names an entry only below the count.
bool in_table(uint8_t* base, uint32_t t, uint32_t index) {
  return index < std::min<uint32_t>(table_at(base, t).count, kNetStageObjects);
}

uint32_t state_property(uint8_t* base, uint32_t index) {
  return Lobby(base) + kStageObjectStateProperties + kLobbyPropertyStride * index;
}

// The list record and object of entry `index`, false when either is gone.
bool object_of(PPCContext& ctx, uint8_t* base, uint32_t t, uint32_t index, uint32_t& record, uint32_t& object) {
  record = slots::FindActivePositionById.Call(ctx, base, static_cast<uint32_t>(table_at(base, t).ids[index].get()));
  object = record != 0 ? View<PositionRecord>(base, record).owner.get() : 0;
  return record != 0 && object != 0;
}

// Damage as a share of strength, scaled by kConstB80: an object damaged to half its strength has
// half that constant as its level. Zero damage over zero strength gives NaN, which
// ObjectDamageReportApply has to handle.
float level_of(uint8_t* base, uint32_t object) {
  const auto& o = View<ObjectRecord>(base, object);
  return static_cast<float>(o.damage / o.strength) * ImageFloat(base, kConstB80);
}

void remote_step(PPCContext& ctx, uint8_t* base, uint32_t object, float level, uint32_t destroyed) {
  slots::RemoteObjectStep.Call(ctx, base, object, level, destroyed);
}

// Returns 0 when the pool has no block. The clearing must come before the header defaults, which
// it would otherwise wipe, and it leaves the fields a sender doesn't fill at zero.
uint32_t message_new(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(StageObjectEventMessage)));
  if (m == 0) return 0;
  std::memset(rex::GuestToHost(base, m), 0, sizeof(StageObjectEventMessage));
  MessageHeaderDefaults(base, m, kObjectEventMessageClass);
  return m;
}

void send(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t peer) {
  slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kDelivery), static_cast<int32_t>(0xFFFFFFFFu));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(Peer(base, peer).connection.get()));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(NetStageObjectTableGet) { return kNetStageObjectTable; }

// Lists the hittable objects from the tail of the active list backwards, until the table is full.
// Messages and state properties name an object only by its index here, so the consoles must build
// their tables in the same order or an update would reach the wrong object.
TB_GUEST_SIGNED_FUNCTION(NetStageObjectsSetup, uint32_t t) {
  auto& table = table_at(base, t);
  for (uint32_t i = 0; i < kNetStageObjects; ++i) {
    table.ids[i] = -1;
    table.respawn_words[i] = 0;
  }
  table.count = 0;
  for (uint32_t r = slots::ActiveListTail.Call(ctx, base); r != 0;) {
    const auto& p = View<PositionRecord>(base, r);
    // Taken before ObjectHitAllowed is called, so the walk doesn't depend on the record
    // afterwards.
    const uint32_t previous = p.previous;
    if (p.type == kThingObject && table_at(base, t).count < kNetStageObjects &&
        slots::ObjectHitAllowed.Call(ctx, base, View<PositionRecord>(base, r).owner.get()) != 0) {
      auto& tt = table_at(base, t);
      tt.ids[tt.count] = View<PositionRecord>(base, r).net_id;
      tt.count = tt.count + 1;
    }
    r = previous;
  }
}

// Each respawn flips the entry's toggle, which tells the object's new life from the one before.
// The host publishes it in the state property and also sends it to the remote peers as a message,
// which is what makes them restore the object.
TB_GUEST_FUNCTION(RespawnStateSend) {
  const uint32_t t = ctx.r3.u32;
  const int32_t id = ctx.r4.s32;
  if (!IsHost(ctx, base)) return;
  const int32_t i = find(base, t, id);
  if (i < 0) return;
  auto& word = table_at(base, t).respawn_words[i];
  // Flips the low bit: 0 - 1 wraps to all ones and gives 1, and 1 - 1 gives 0.
  const uint32_t toggle = (word - 1) & 1;
  word = toggle;
  // Doubling puts the toggle in bit 1 and leaves the level and the destroyed bit at zero, so the
  // property describes an undamaged object.
  slots::PropertySetUInt32.Call(ctx, base, state_property(base, i), toggle * 2);
  WalkLivePeers(ctx, base, kRemotePeers, [&](uint32_t peer) {
    const uint32_t m = message_new(ctx, base);
    if (m == 0) return true;
    auto& e = View<StageObjectEventMessage>(base, m);
    e.kind = kObjectEventRespawn;
    e.object_index = static_cast<uint32_t>(i);
    e.respawn_toggle = toggle;
    send(ctx, base, m, peer);
    return true;
  });
}

// The host hands its own hit straight to ObjectDamageReportApply with the local argument set, so
// that only the publishing is done. Other consoles queue a report to the host; an unlisted object,
// a missing host or an empty pool ends the call without one.
TB_GUEST_FUNCTION(ObjectDamageSend) {
  const uint32_t t = ctx.r3.u32, level = ctx.r5.u32 & 0xFF, destroyed = ctx.r6.u32 & 0xFF;
  const int32_t i = find(base, t, ctx.r4.s32);
  if (i < 0) return;
  if (IsHost(ctx, base)) {
    CallGuest(ctx, base, slots::ObjectDamageReportApply, {t, static_cast<uint32_t>(i), level, destroyed, 1});
    return;
  }
  const uint32_t host = slots::LobbyManagerGet.Call(ctx, base);
  if (host == 0) return;
  const uint32_t m = message_new(ctx, base);
  if (m == 0) return;
  auto& e = View<StageObjectEventMessage>(base, m);
  e.kind = kObjectEventDamage;
  e.damage_level = static_cast<uint8_t>(level);
  e.destroyed = destroyed != 0 ? 1 : 0;
  e.object_index = static_cast<uint32_t>(i);
  e.respawn_toggle = table_at(base, t).respawn_words[i] & 1;
  send(ctx, base, m, host);
}

TB_GUEST_FUNCTION(ObjectDamageReportApply) {
  const uint32_t t = ctx.r3.u32, index = ctx.r4.u32, level = ctx.r5.u32 & 0xFF, destroyed = ctx.r6.u32 & 0xFF;
  const uint32_t local = ctx.r7.u32 & 0xFF;
  if (!IsHost(ctx, base) || !in_table(base, t, index)) return;
  uint32_t record, object;
  if (!object_of(ctx, base, t, index, record, object)) return;
  // A report can only raise the level: 20 against an object already at 30 changes nothing, and the
  // object's own level is published. Local hits skip the step.
  if (static_cast<float>(level) > level_of(base, object) && local == 0) remote_step(ctx, base, object, static_cast<float>(level), destroyed);
  // Read again because the step above may have changed the damage.
  float l = level_of(base, object);
  const float k = ImageFloat(base, kConstB80);
  // NaN fails both comparisons and passes through the clamp unchanged, so it needs its own test
  // before the conversion to an integer.
  if (l < ImageFloat(base, kConstA80)) l = ImageFloat(base, kConstA80);
  if (l > k) l = k;
  // A NaN level (no capacity) publishes as 0.
  const uint32_t n = std::isnan(l) ? 0 : static_cast<uint32_t>(static_cast<int32_t>(l));
  const uint32_t toggle = table_at(base, t).respawn_words[index] & 1;
  // Bit 0 is the destroyed flag, bit 1 the respawn toggle, and bits 2 to 7 the level, which leaves
  // room for 0 to 63. Level 25 with toggle 1 and not destroyed gives 100 + 2 = 102.
  // RemoteObjectStatesApply unpacks the same layout.
  slots::PropertySetUInt32.Call(ctx, base, state_property(base, index),
                                (((n << 2) | (toggle << 1)) & 0xFF) | (destroyed & 1));
}

TB_GUEST_SIGNED_FUNCTION(ObjectRespawnApply, uint32_t t, uint32_t index, uint32_t toggle) {
  if (!in_table(base, t, index)) return;
  auto& word = table_at(base, t).respawn_words[index];
  // A repeated message carries the toggle already stored, so it can't restore the object twice.
  if (word == toggle) return;
  // Stored before the object is looked up, so the entry keeps step with the host's toggle even
  // when the object is gone.
  word = toggle;
  uint32_t record, object;
  if (!object_of(ctx, base, t, index, record, object)) return;
  auto& o = View<ObjectRecord>(base, object);
  // These two kinds come back by having their away state cleared and their rooms worked out again;
  // their damage and flags aren't touched here.
  if (o.kind == kKindRotor || o.kind == kKindTurret) {
    slots::SetPositionFlag4.Call(ctx, base, record);
    slots::PositionRoomsByType.Call(ctx, base, record);
    View<ObjectRecord>(base, object).state = View<ObjectRecord>(base, object).state & ~kAwayState;
    return;
  }
  // Sets or clears kNoShotsFlag to match the copy bit. With flag_byte 0x88 the flag is set, and
  // the next line leaves 0x08, so the copy bit survives for the next respawn.
  o.flags = (o.flags & ~kNoShotsFlag) | ((o.flag_byte & kRespawnCopyBit) != 0 ? kNoShotsFlag : 0);
  o.flag_byte &= static_cast<uint8_t>(~kDestroyedBit);
  o.damage = ImageFloat(base, kConstA80);
  slots::ObjectModelNodesStep.Call(ctx, base, View<ObjectRecord>(base, object).model.get());
  auto& p = View<PositionRecord>(base, record);
  p.setting_a = ImageFloat(base, kPositionSettingA);
  p.setting_b = ImageFloat(base, kConst3F0C);
}

// Brings the local objects up to the published states. It only adds damage or destroys; going back
// to an undamaged object is left to ObjectRespawnApply.
TB_GUEST_SIGNED_FUNCTION(RemoteObjectStatesApply, uint32_t t) {
  // The state properties are addressed from the lobby, so without one there is nothing to read.
  if (Lobby(base) == 0) return;
  const uint32_t n = std::min<uint32_t>(table_at(base, t).count, kNetStageObjects);
  const float k = ImageFloat(base, kConstB80), tolerance = ImageFloat(base, kConstAD8);
  for (uint32_t i = 0; i < n; ++i) {
    if (table_at(base, t).ids[i] == -1) continue;
    uint32_t record, object;
    if (!object_of(ctx, base, t, i, record, object)) continue;
    const uint32_t v = Value(ctx, base, state_property(base, i));
    const uint32_t level = (v >> 2) & 63, remote_destroyed = v & 1, remote_toggle = (v >> 1) & 1;
    const float l = level_of(base, object);
    const auto& o = View<ObjectRecord>(base, object);
    // An object counts as gone by either mark, the destroyed bit or the away state, and is then
    // not damaged or destroyed again.
    const bool gone = (o.flag_byte & kDestroyedBit) != 0 || (o.state & kAwayState) != 0;
    // Differing toggles mean that the property and the local object belong to different lives.
    // Applying the state could damage a freshly restored object with its old hits, so the entry
    // waits until both agree.
    if ((table_at(base, t).respawn_words[i] & 1) != remote_toggle) continue;
    if (remote_destroyed != 0 && !gone) {
      remote_step(ctx, base, object, k, 1);
    } else if (static_cast<float>(level) > l && std::fabs(static_cast<float>(level) - l) > tolerance &&
               remote_destroyed == 0 && !gone) {
      // The published level has lost its fraction, so small differences are normal: a host at 25.7
      // publishes 25, and a local 25.3 stays as it is. The tolerance also passes over slight
      // rises.
      remote_step(ctx, base, object, static_cast<float>(level), 0);
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(StageObjectEventClassId) { return kStageObjectEventClassId; }

// The order and widths here must match StageObjectEventRead, since the stream carries no field
// marks. A message of kind 0 has nine more bits, the destroyed flag and the level; the other kind
// ends after its kind bit.
TB_GUEST_SIGNED_FUNCTION(StageObjectEventWrite, uint32_t m, uint32_t s) {
  const auto e = View<StageObjectEventMessage>(base, m);
  auto write = [&](uint32_t v, uint32_t bits) { slots::BitStreamWrite.Call(ctx, base, s, v, bits); };
  write(kStageObjectEventClassId, kClassIdBits);
  write(e.respawn_toggle & 1, 1);
  write(e.object_index & ((1u << kStageObjectIndexBits) - 1), kStageObjectIndexBits);
  write(e.kind != 0 ? 1 : 0, 1);
  if (e.kind == 0) {
    write(e.destroyed != 0 ? 1 : 0, 1);
    write(e.damage_level, 8);
  }
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(StageObjectEventRead, uint32_t m, uint32_t s) {
  auto read = [&](uint32_t bits) { return slots::BitStreamRead.Call(ctx, base, s, bits); };
  // The class id is read only to move the stream past it.
  read(kClassIdBits);
  const uint32_t toggle = read(1), index = read(kStageObjectIndexBits), kind = read(1);
  auto& e = View<StageObjectEventMessage>(base, m);
  e.respawn_toggle = toggle;
  e.object_index = index;
  e.kind = kind != 0 ? 1 : 0;
  // For the other kind the destroyed flag and level aren't in the stream, and the message keeps
  // the values it had, zero when it comes from message_new.
  if (kind == 0) {
    const uint32_t destroyed = read(1), level = read(8);
    auto& d = View<StageObjectEventMessage>(base, m);
    d.destroyed = destroyed != 0 ? 1 : 0;
    d.damage_level = static_cast<uint8_t>(level);
  }
}

TB_GUEST_SIGNED_FUNCTION(ObjectEventMessageCreate) { return message_new(ctx, base); }

// Only the host's respawns are taken, and only the host takes damage
// reports, so no other console can move the objects' state.
TB_GUEST_FUNCTION(ObjectEventMessageApply) {
  const uint32_t m = ctx.r3.u32;
  const auto e = View<StageObjectEventMessage>(base, m);
  const bool host = IsHost(ctx, base);
  if (e.kind == kObjectEventRespawn) {
    // The sender is found from the connection the message came in on, not from anything written in
    // the message.
    const uint32_t sender = slots::SlotPeerGet.Call(ctx, base,
                                                    static_cast<uint32_t>(View<NetMessage>(base, m).connection.get()));
    // The test for zero keeps an unknown sender from matching a host lookup that also gave zero.
    if (!host && sender != 0 && sender == slots::LobbyManagerGet.Call(ctx, base))
      slots::ObjectRespawnApply.Call(ctx, base, kNetStageObjectTable, static_cast<uint32_t>(e.object_index),
                                     e.respawn_toggle & 1);
  } else if (host) {
    // The last argument marks the hit as not local, so the host's object takes the damage before
    // its state is published. The index is checked there.
    CallGuest(ctx, base, slots::ObjectDamageReportApply,
              {kNetStageObjectTable, e.object_index, e.damage_level, e.destroyed, 0});
  }
  // Ignored messages return 1 as well.
  ctx.r3.u64 = 1;
}

// Leaves the table empty, so lookups find nothing until NetStageObjectsSetup has run, and
// registers the message class with ObjectEventMessageCreate as its maker.
TB_GUEST_SIGNED_FUNCTION(LobbyCycleStaticInit) {
  auto& table = table_at(base, kNetStageObjectTable);
  table.count = 0;
  for (uint32_t i = 0; i < kNetStageObjects; ++i) {
    table.ids[i] = -1;
    table.respawn_words[i] = 0;
  }
  slots::NetClassRegister.Call(ctx, base, kObjectEventClassRecord, kStageObjectEventClassId, 0u,
                               slots::ObjectEventMessageCreate.guest_address(), 0u, 0u);
}

// The placed things' passes reach these through their interface.
const tb::UpperRoutineFill fill_net_stage_object_table_get{tb::ActiveObjectsCallsUp().net_stage_object_table_get,
                                                            tb::slots::NetStageObjectTableGet};
const tb::UpperRoutineFill fill_object_damage_send{tb::ActiveObjectsCallsUp().object_damage_send, tb::slots::ObjectDamageSend};
const tb::UpperRoutineFill fill_respawn_state_send{tb::ActiveObjectsCallsUp().respawn_state_send, tb::slots::RespawnStateSend};
