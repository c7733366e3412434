#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "support/unplaced_notes.h"
#include "active_objects/active_objects.h"
#include "active_objects/shot_records.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "core_vector/scalar.h"
#include "game/net_transport/peer_bench.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "stage_words/stage_words.h"
#include "game_state.h"
#include "characters/characters.h"
#include "characters/aim_and_rooms.h"
#include "characters/character_shooting.h"
#include "effects/effects.h"
#include "effects/object_placement.h"
#include "effects/effect_lines.h"
#include "effects/explosions.h"
#include "effects/impact_marks.h"
#include "game_menus/game_menus.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/net_player_records.h"
#include "net_records/net_player_table.h"
#include "net_records/net_player.h"
#include "render_models/render_models.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_accessors.h"
#include "world_geometry/stage_settings.h"
#include "net_transport/net_clock.h"
#include "front_end_setup/front_end_setup.h"
#include "image_constants.h"
#include "net_replication/game_events.h"
#include "net_replication/net_replication.h"
#include "net_replication/weapon_fire.h"
#include "net_replication/thing_presence.h"
#include "net_replication/effect_events.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_transport.h"
#include "stage_objects/object_records.h"

namespace tb::test {
namespace {

class GameEventsTest : public PeerBench {
 protected:
  static constexpr uint32_t kRecords = 0x5E000000, kObjects = 0x5E100000;
  static constexpr uint32_t kStream = 0x5E200000, kStreamData = 0x5E200100;
  static constexpr uint32_t kPoints = 0x5E300000;

  void SetUp() override {
    PeerBench::SetUp();
    Call(slots::NetClassListInstall);
    queued_ = &Double(slots::NetMessageQueue);
    Double(slots::NetModeGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = mode_; });
    Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::CurrentStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = stage_; });
    Double(slots::ActiveListTail, [this](PPCContext& c, uint8_t*) { c.r3.u64 = tail_; });
    for (auto* s : SlotList{&slots::RemoveObject, &slots::UpdatePositionRooms, &slots::ActiveListRemove,
                    &slots::ClearPositionFlag4, &slots::ReleasePosition, &slots::SetPositionFlag4,
                    &slots::PositionRoomsByType, &slots::RespawnPickupHook})
      world_[s] = &Double(*s);
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::NetworkPlaceObjectKind0, &slots::NetworkPlaceObjectKind1, &slots::NetworkEffectKind2,
                    &slots::NetworkEffectKind5, &slots::NetworkEffectKind6})
      effects_[s] = &Double(*s);
    // The game's maths read polynomial constants of the image; the packing's
    // steps are what is under test here.
    Double(slots::ArcTangentApprox, [](PPCContext& c, uint8_t*) {
      // The casts pick the float overloads of the standard functions, so the results have single
      // precision even though the registers hold doubles.
      c.f1.f64 = std::atan2(static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64));
    });
    Double(slots::FloatSqrt, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::sqrt(static_cast<float>(c.f1.f64)); });
    Double(slots::FloatSine, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::sin(static_cast<float>(c.f1.f64)); });
    Double(slots::FloatCosine, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::cos(static_cast<float>(c.f1.f64)); });
    InstallFunctionTable();
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kFullTurnRadians, 6.2831853f);
  }

  // A thing on the active list with the two ids and the flags given.
  uint32_t Thing(uint8_t type, int32_t id, int32_t second, uint8_t flag_byte) {
    // Each thing gets its own record, 0x80 bytes apart, and its own object, 0x100 bytes apart: the
    // second has its record at 0x5E000080 and its object at 0x5E100100.
    const uint32_t n = things_++;
    const uint32_t r = kRecords + 0x80 * n, o = kObjects + 0x100 * n;
    auto& p = View<PositionRecord>(base(), r);
    p.type = type;
    p.owner = o;
    p.net_id = id;
    p.net_a = second;
    p.previous = tail_;
    tail_ = r;
    View<ObjectRecord>(base(), o).flag_byte = flag_byte;
    return r;
  }
  // `remove` 1 takes the thing away and 0 brings it back; long_id chooses which of a thing's two
  // ids the number is matched with.
  uint32_t Presence(uint8_t remove, bool long_id, int32_t id) {
    const uint32_t m = Call(slots::ThingPresenceCreate).u32();
    Call(slots::ThingPresenceSetup, {m, remove, long_id ? 1u : 0u, static_cast<uint32_t>(id)});
    return m;
  }
  // For slots that SetUp has put into world_ only: for another slot the map lookup would add a
  // null recorder, and this would dereference it.
  size_t Count(rex::GuestFunctionSlot& s) { return world_[&s]->count(); }
  void Stream() {
    // Clearing first keeps bits of an earlier message out of the buffer. Reading back needs only
    // the init, as a clear would wipe what was written.
    std::memset(rex::GuestToHost(base(), kStreamData), 0, 64);
    Call(slots::BitStreamInit, {kStream, kStreamData, 64});
  }
  // Counts from the last init, so after a write it is the whole size of the message in bits.
  uint64_t Bits() { return bitstream::BitPosition(View<BitStream>(base(), kStream)); }
  void Point(uint32_t at, float x, float y, float z) {
    WriteF32(at, x);
    WriteF32(at + 4, y);
    WriteF32(at + 8, z);
  }

  std::map<rex::GuestFunctionSlot*, CallRecorder*> world_, effects_;
  CallRecorder* queued_ = nullptr;
  // The defaults let events through: in mode 5 a pick-up is not sent, and on stage 90 an effect is
  // not replayed.
  uint32_t tail_ = 0, things_ = 0, mode_ = 4, stage_ = 3;
};

TEST_F(GameEventsTest, APickUpGoesReliablyToEveryConnectedPeerOnlyInMode4) {
  Join(2, 2);
  Join(3, 3);
  const uint32_t away = Join(4, 4);
  Peer(base(), away).live_state = 1;  // not connected
  Join(5, 5);
  Call(slots::NetEventSendB, {5, 0});
  // Connections 2, 3 and 5 get one message each; 5 shows that the unconnected peer before it does
  // not end the loop.
  ASSERT_EQ(queued_->count(), 3u);
  for (const auto& c : queued_->calls) {
    const auto& m = View<ThingPresenceMessage>(base(), static_cast<uint32_t>(c.r[0]));
    EXPECT_EQ(m.remove, 1);
    EXPECT_EQ(m.short_id, 5);
    EXPECT_EQ(m.long_id, -1);
    const uint32_t d = m.header.delivery;
    // A nonzero delivery word is the guest address of the record that makes the message reliable;
    // the weapon fire sender leaves this word at 0.
    ASSERT_NE(d, 0u);
    EXPECT_EQ(View<NetDeliveryRecord>(base(), d).resend_interval, 300);
    EXPECT_EQ(View<NetDeliveryRecord>(base(), d).lifetime, -1);
  }
  mode_ = 5;
  Call(slots::RespawnEventSend, {5});
  EXPECT_EQ(queued_->count(), 3u);
}

TEST_F(GameEventsTest, PresenceIdsTravelIn10Or13Bits) {
  // The two sizes differ only by the id, 10 bits or 13, with ten further bits in both. The last
  // case shows an id too large for its field: 1024 keeps its low ten bits and arrives as 0, at the
  // same size.
  struct Case {
    uint8_t remove;
    bool long_id;
    int32_t id;
    uint64_t bits;
  } cases[] = {{1, false, 1023, 20}, {0, true, 8191, 23}, {1, false, 1024, 20}};
  for (const Case& c : cases) {
    Stream();
    Call(slots::ThingPresenceWrite, {Presence(c.remove, c.long_id, c.id), kStream});
    EXPECT_EQ(Bits(), c.bits);
    Call(slots::BitStreamInit, {kStream, kStreamData, 64});
    const uint32_t back = Call(slots::ThingPresenceCreate).u32();
    Call(slots::ThingPresenceRead, {back, kStream});
    const auto& m = View<ThingPresenceMessage>(base(), back);
    EXPECT_EQ(m.remove, c.remove);
    EXPECT_EQ(c.long_id ? m.long_id.get() : m.short_id.get(), c.id & (c.long_id ? 8191 : 1023));
    // The id that was not sent must read as -1, or the receiver could not tell which of the two to
    // look for.
    EXPECT_EQ(c.long_id ? m.short_id.get() : m.long_id.get(), -1);
  }
}

TEST_F(GameEventsTest, ARespawningThingIsHiddenThenShownAgain) {
  // Both things carry id 9, so only their place on the list decides which is hidden. An object
  // with 0x04 in its flag byte stays on the list to return; one without it is released, as the
  // next test shows.
  const uint32_t far = Thing(kThingObject, 9, -1, 0x04);
  const uint32_t near = Thing(kThingObject, 9, -1, 0x04 | 0x80);  // nearer the tail: the one changed
  const uint32_t o = View<PositionRecord>(base(), near).owner;
  View<ObjectRecord>(base(), o).state = 0x04;
  View<ObjectRecord>(base(), o).damage = 3.0f;
  EXPECT_EQ(Call(slots::ThingPresenceApply, {Presence(1, false, 9)}).u32(), 1u);
  // Hiding starts the countdown, replaces the old state 0x04 with 0x800 instead of adding to it,
  // takes 0x80 out of the flag byte and zeroes the damage.
  EXPECT_EQ(View<PositionRecord>(base(), near).respawn_countdown, 1200);
  EXPECT_EQ(View<ObjectRecord>(base(), o).state, 0x800u);
  EXPECT_EQ(View<ObjectRecord>(base(), o).flag_byte, 0x04);
  EXPECT_EQ(View<ObjectRecord>(base(), o).damage, 0.0f);
  EXPECT_EQ(Count(slots::RespawnPickupHook), 1u);
  EXPECT_EQ(Count(slots::ActiveListRemove), 0u) << "kept on the list";
  EXPECT_EQ(View<PositionRecord>(base(), far).respawn_countdown, 0);
  // Taken again while hidden: nothing more; then put back.
  Call(slots::ThingPresenceApply, {Presence(1, false, 9)});
  EXPECT_EQ(Count(slots::RespawnPickupHook), 1u);
  // Showing the thing again sets the state to 0, so the second request finds nothing waiting and
  // must not call SetPositionFlag4 twice.
  Call(slots::ThingPresenceApply, {Presence(0, false, 9)});
  EXPECT_EQ(View<ObjectRecord>(base(), o).state, 0u);
  EXPECT_EQ(Count(slots::SetPositionFlag4), 1u);
  Call(slots::ThingPresenceApply, {Presence(0, false, 9)});
  EXPECT_EQ(Count(slots::SetPositionFlag4), 1u) << "not waiting: nothing";
}

TEST_F(GameEventsTest, ALongIdOrAThingThatDoesNotReturnGivesTheRecordUp) {
  Thing(kThingObject, 1, 4000, 0);
  Thing(kThingCharacter, 2, -1, 0x04);
  Thing(kThingObject, 3, -1, 0);
  // 4000 is matched with the second id, although the same thing also has the short id 1.
  Call(slots::ThingPresenceApply, {Presence(1, true, 4000)});
  EXPECT_EQ(Count(slots::ReleasePosition), 1u);
  Call(slots::ThingPresenceApply, {Presence(1, false, 2)});  // another type: removed, kept
  EXPECT_EQ(Count(slots::RemoveObject), 2u);
  EXPECT_EQ(Count(slots::ReleasePosition), 1u);
  // Type and flag decide together: the character above kept its record, while this object without
  // 0x04 loses its own. Removals go 1, 2, 3 and releases 1, 1, 2.
  Call(slots::ThingPresenceApply, {Presence(1, false, 3)});
  EXPECT_EQ(Count(slots::ReleasePosition), 2u);
  EXPECT_EQ(Call(slots::ThingPresenceApply, {Presence(1, false, 77)}).u32(), 1u) << "no match: used up";
  EXPECT_EQ(Count(slots::RemoveObject), 3u);
}

TEST_F(GameEventsTest, DirectionPackingOfEqualPointsAndStraightUp) {
  const uint32_t from = kPoints, to = kPoints + 16, words = kPoints + 32;
  Point(from, 1.0f, 2.0f, 3.0f);
  Point(to, 1.0f, 2.0f, 3.0f);
  Call(slots::DirectionPack, {from, to, words, words + 2});
  // Equal points leave a vector of length 0 that has no direction, so both words must be plain
  // zeros.
  EXPECT_EQ(ReadU16(words), 0u);
  EXPECT_EQ(ReadU16(words + 2), 0u);
  Point(to, 1.0f, 9.0f, 3.0f);
  Call(slots::DirectionPack, {from, to, words, words + 2});
  EXPECT_EQ(ReadU16(words), 0u) << "straight up has yaw 0";
  // The maximum matters on the wire as well: a weapon fire carries 15 pitch bits, so 32767
  // survives while 32768 would arrive as 0.
  EXPECT_EQ(ReadU16(words + 2), 32767u) << "clamped to the pitch maximum";
  // Round trips within a word's angle.
  // The last yaw is below zero: turned a full turn up before it is rounded,
  // it lands on another word than rounded where it is.
  const float dirs[][3] = {{1, 0, 0}, {0, 0, 1}, {-3, 1, -4}, {0.2f, -0.9f, 0.4f}, {1, 0, -0.3119f}};
  for (const auto& d : dirs) {
    Point(to, 1.0f + d[0], 2.0f + d[1], 3.0f + d[2]);
    Call(slots::DirectionPack, {from, to, words, words + 2});
    uint16_t yaw, pitch;
    // The host's own packing is the yardstick: the yaw word must match exactly, the pitch word may
    // be one off.
    PackDirection(d[0], d[1], d[2], yaw, pitch);
    EXPECT_EQ(ReadU16(words), yaw);
    EXPECT_NEAR(ReadU16(words + 2), pitch, 1);
    Call(slots::DirectionUnpack, {ReadU16(words), ReadU16(words + 2), kPoints + 48});
    // Unpacking gives a unit vector, so the input is divided by its length first: (-3, 1, -4) has
    // length 5.099 and should come back near (-0.588, 0.196, -0.784).
    const float n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(ReadF32(kPoints + 48 + 4 * i), d[i] / n, 2e-3f) << i;
  }
}

TEST_F(GameEventsTest, AnEffectEventRoundTripAndItsReplay) {
  Join(2, 2);
  const uint32_t a = kPoints, b = kPoints + 16;
  // The first point travels in whole units and the second in 64ths, each with 0.5 added and the
  // fraction then cut off: 10.4 becomes 10, and -0.25 becomes -16 + 0.5, cut to -15.
  Point(a, 10.4f, -2.6f, 0.0f);
  Point(b, 0.5f, 0.0f, -0.25f);
  Call(slots::PlayerEventSendC, {a, b, 1, 40, static_cast<uint32_t>(-1)});
  ASSERT_EQ(queued_->count(), 1u);
  const uint32_t m = static_cast<uint32_t>(queued_->last().r[0]);
  EXPECT_EQ(View<EffectEventMessage>(base(), m).kind, 3) << "item 40 goes as 27's kind";
  Stream();
  Call(slots::EffectEventWrite, {m, kStream});
  // The widest integer is 0.5 x 64 + 0.5 -> 32: 7 bits; extra -1 in one bit.
  EXPECT_EQ(Bits(), 8u + 5 + 6 * 7 + 32 + 2 + 3 + 1);
  Call(slots::BitStreamInit, {kStream, kStreamData, 64});
  const uint32_t back = Call(slots::EffectEventCreate).u32();
  Call(slots::EffectEventRead, {back, kStream});
  const auto& e = View<EffectEventMessage>(base(), back);
  EXPECT_EQ(e.point_a[0], 10.0f);
  EXPECT_EQ(e.point_a[1], -2.0f) << "truncated toward zero after the addend";
  EXPECT_EQ(e.point_b[0], 0.5f);
  EXPECT_EQ(e.point_b[2], -15.0f / 64.0f) << "-16 + 0.5 truncates to -15";
  EXPECT_EQ(e.player, 1);
  EXPECT_EQ(e.extra, -1);
  EXPECT_EQ(Call(slots::EffectEventApply, {back}).u32(), 1u);
  // Kind 3 is replayed through the call named for kind 5. The kind alone stands for the item after
  // the trip, so 40 comes out as 27.
  ASSERT_EQ(effects_[&slots::NetworkEffectKind5]->count(), 1u);
  EXPECT_EQ(effects_[&slots::NetworkEffectKind5]->last().r[3], 27u);
  EXPECT_EQ(effects_[&slots::NetworkEffectKind5]->last().r[4], 0xFFFFFFFFu);
  // An extra of 0 costs 14 bits and arrives as 0; kind 7 or the front end do nothing.
  View<EffectEventMessage>(base(), m).extra = 0;
  Stream();
  Call(slots::EffectEventWrite, {m, kStream});
  EXPECT_EQ(Bits(), 8u + 5 + 6 * 7 + 32 + 2 + 3 + 14);
  View<EffectEventMessage>(base(), back).kind = 7;
  Call(slots::EffectEventApply, {back});
  View<EffectEventMessage>(base(), back).kind = 6;
  stage_ = 90;
  Call(slots::EffectEventApply, {back});
  EXPECT_EQ(effects_[&slots::NetworkEffectKind6]->count(), 0u);
  // The same message plays once the stage is 3 again, so it was the stage that held it back and
  // not the kind.
  stage_ = 3;
  Call(slots::EffectEventApply, {back});
  EXPECT_EQ(effects_[&slots::NetworkEffectKind6]->count(), 1u);
}

TEST_F(GameEventsTest, AllZeroPointsTakeOneBitEach) {
  Join(2, 2);
  const uint32_t a = kPoints;
  Point(a, 0.0f, 0.0f, 0.0f);
  Call(slots::PlayerEventSendA, {a, a, 0});
  Stream();
  Call(slots::EffectEventWrite, {static_cast<uint32_t>(queued_->last().r[0]), kStream});
  // One zero point serves as both ends, so the shared width drops to a single bit: 57 bits in all,
  // against 93 for the mixed points above.
  EXPECT_EQ(Bits(), 8u + 5 + 6 + 32 + 2 + 3 + 1);
  EXPECT_EQ(ReadU8(kStreamData + 1) & 0x1F, 0);
}

}  // namespace
}  // namespace tb::test

namespace tb::test {
namespace {

// A remote player's weapon fire: the player's network object owned by the
// peer on connection 2, its player record and body, and the replay's world
// and effect calls scripted and recorded.
class WeaponFireTest : public GameEventsTest {
 protected:
  static constexpr uint32_t kObject = 0x5E400000, kTypes = 0x5E410000, kPlayer = 0x5E500000;
  static constexpr uint32_t kBody = 0x5E480000, kCharacter = 0x5E490000;

  void SetUp() override {
    GameEventsTest::SetUp();
    sender_ = Join(2, 2);
    WriteU32(kObject, kTypes);
    WriteU32(kObject + 12, sender_);
    View<NetRef>(base(), kObject + netobject::kSelf).kind = kNetRefObject;
    View<NetRef>(base(), kObject + netobject::kSelf).index = 5;
    WriteU32(kTypes + 4 * kNetObjectSlotGetType, StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 2; }));
    // Resolves by kind alone: whatever its index, an object reference leads to the one object
    // here, and another kind leads to 0.
    Double(slots::NetRefResolve, [](PPCContext& c, uint8_t* b) {
      c.r3.u64 = View<NetRef>(b, c.r3.u32).kind == kNetRefObject ? kObject : 0;
    });
    Double(slots::NetTimeCachedGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = now_; });
    // Player number 1 picks the second word of the player table, which is where kPlayer is stored
    // below.
    Double(slots::NetPlayerSettingGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::StageModelForMode, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x5E600000; });
    // Each walk takes the next scripted answer: 1 is a clear path and 0 a blocked one. When the
    // script has run out, the path is clear.
    walks_seen_ = &Double(slots::CollisionWalkTilesPlain,
                          [this](PPCContext& c, uint8_t*) { c.r3.u64 = walks_.empty() ? 1 : next(walks_); });
    // On a hit the model's hit point (1, 2, 3) is written where r6 points; the tests recognise a
    // tracer that ends there by its x of 1.
    Double(slots::RayTestModelLocal, [this](PPCContext& c, uint8_t* b) {
      c.r3.u64 = model_hit_;
      if (model_hit_) {
        WriteF32(c.r6.u32, 1.0f);
        WriteF32(c.r6.u32 + 4, 2.0f);
        WriteF32(c.r6.u32 + 8, 3.0f);
      }
    });
    Double(slots::CurrentStageRatio, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    for (auto* s : SlotList{&slots::ClearCollisionResult, &slots::LastHitWallCrossing, &slots::TileRoom, &slots::SpawnImpactEffect,
                    &slots::PlayRandomSoundAtPoint, &slots::StartExplosion, &slots::RegisterPendingEntry,
                    &slots::CharacterSetHeldItemFiring})
      world_[s] = &Double(*s);
    // r3 is the address of a slot that holds the player, not the player itself, hence the extra
    // read.
    world_[&slots::RemoteFireSoundHook] = &Double(slots::RemoteFireSoundHook, [this](PPCContext& c, uint8_t*) {
      sound_player_ = ReadU32(c.r3.u32);
    });
    world_[&slots::EffectStartRandomized] = &Double(slots::EffectStartRandomized, [this](PPCContext& c, uint8_t*) {
      // r5 and r6 point at the start and end of the tracer; offset 8 is the z of the start.
      tracers_.push_back({c.r3.u32, c.r4.u32, ReadF32(c.r5.u32), ReadF32(c.r5.u32 + 8), ReadF32(c.r6.u32)});
    });
    InstallFunctionTable();
    WriteF32(kConstF40, 1.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteU32(kPlayerRecords + 4, kPlayer);
    WriteU32(kPlayer + 428, kBody);
    // The player leads to its body and the body to its character; a test cuts the second link by
    // writing 0 here.
    View<PositionRecord>(base(), kBody).owner = kCharacter;
    // The four points differ so that a tracer's start shows which one was used. Hand 1 has its
    // outside origin at (11, 0, 21), 12 bytes after hand 0's, and its first-person muzzle at (31,
    // 0, 41), in a hand record 936 bytes further on.
    for (uint32_t h = 0; h < 2; ++h) {
      Point(kPlayer + 8344 + 12 * h, 10.0f + h, 0.0f, 20.0f + h);             // seen by the others
      Point(kPlayer + 2336 + 936 * h + 752, 30.0f + h, 0.0f, 40.0f + h);  // first person
    }
  }
  static uint32_t next(std::vector<uint32_t>& v) {
    const uint32_t r = v.front();
    v.erase(v.begin());
    return r;
  }
  uint32_t Fire(uint16_t yaw, uint16_t pitch, uint8_t first, uint32_t kind) {
    const uint32_t m = Call(slots::WeaponFireCreate).u32();
    Call(slots::WeaponFireBuild, {m, kObject, yaw, pitch, first, kind});
    // Marks the message as received from connection 2, the owner's; with another number the
    // arrival uses the message up without replaying it.
    View<NetMessage>(base(), m).connection = 2;
    return m;
  }

  // A tracer start: its record, kind, start x and z, end x.
  struct Tracer {
    uint32_t record, kind;
    float from_x, from_z, to_x;
  };
  // A second shot at the same now_ is put off, so a test that fires again must move the clock
  // first.
  uint32_t sender_ = 0, now_ = 1000, model_hit_ = 0, sound_player_ = 0;
  std::vector<uint32_t> walks_;
  std::vector<Tracer> tracers_;
  CallRecorder* walks_seen_ = nullptr;
};

TEST_F(WeaponFireTest, TheWireKeeps15PitchBitsAnd7KindBits) {
  // Both values are too wide on purpose: 0xFFFF keeps its low 15 bits and becomes 0x7FFF, and 130,
  // or 0x82, keeps its low seven and becomes 2. The whole message takes 56 bits.
  const uint32_t m = Fire(0xABCD, 0xFFFF, 1, 130);
  EXPECT_EQ(View<WeaponFireMessage>(base(), m).target.index, 5u);
  Stream();
  Call(slots::WeaponFireWrite, {m, kStream});
  EXPECT_EQ(Bits(), 8u + 9 + 16 + 15 + 1 + 7);
  Call(slots::BitStreamInit, {kStream, kStreamData, 64});
  const uint32_t back = Call(slots::WeaponFireCreate).u32();
  Call(slots::WeaponFireRead, {back, kStream});
  const auto& w = View<WeaponFireMessage>(base(), back);
  EXPECT_EQ(w.yaw, 0xABCDu);
  EXPECT_EQ(w.pitch, 0x7FFFu) << "the top bit is lost";
  EXPECT_EQ(w.first_hand, 1);
  EXPECT_EQ(w.effect_kind, 2u) << "130 in seven bits";
}

TEST_F(WeaponFireTest, TwoFiresInOneTimeStepReplayOneNowTheOtherLater) {
  const uint32_t first = Fire(0, 16384, 1, 3), second = Fire(0, 16384, 0, 3);
  // An answer of 1 means the message is used up; 0 means it has to be offered again. Both shots
  // arrive at 1000, so the second must wait until the clock has moved on.
  EXPECT_EQ(Call(slots::WeaponFireArrive, {first}).u32(), 1u);
  EXPECT_EQ(Call(slots::WeaponFireArrive, {second}).u32(), 0u) << "waits on its connection";
  EXPECT_EQ(tracers_.size(), 2u);
  now_ += 16;
  EXPECT_EQ(Call(slots::WeaponFireArrive, {second}).u32(), 1u);
  ASSERT_EQ(tracers_.size(), 4u);
  // The second shot has first_hand 0, which means hand 1, so the byte is looked for one hand
  // record, 936 bytes, further on.
  EXPECT_EQ(ReadU8(kPlayer + 2336 + 936 + 21), 2) << "the fire-state byte";
  EXPECT_EQ(sound_player_, kPlayer) << "the sound hook reads the player from the slot it is given";
  // From a console that does not own the player, or on the front end: used up.
  View<NetMessage>(base(), second).connection = 9;
  now_ += 16;
  EXPECT_EQ(Call(slots::WeaponFireArrive, {second}).u32(), 1u);
  EXPECT_EQ(tracers_.size(), 4u);
}

// The sender's player number picks one of the four player records; a number
// past them replays nothing, whatever the word after the table holds.
TEST_F(WeaponFireTest, OnlyTheFourPlayerNumbersReplayAShot) {
  WriteU32(kPlayerRecords + 12, kPlayer);
  // The word after the four-entry table gets a valid player too, so that a number 4 used without a
  // range check would start two tracers and fail the test.
  WriteU32(kPlayerRecords + 16, kPlayer);
  for (const auto& [index, tracers] : {std::pair{3u, 2u}, {4u, 0u}}) {
    Double(slots::NetPlayerSettingGet, [index](PPCContext& c, uint8_t*) { c.r3.u64 = index; });
    tracers_.clear();
    now_ += 16;
    Call(slots::WeaponFireArrive, {Fire(0, 16384, 1, 3)});
    EXPECT_EQ(tracers_.size(), tracers) << index;
  }
}

TEST_F(WeaponFireTest, EachHandStartsTheCharactersTracerFromItsFireOriginThenItsOwnFromItsMuzzle) {
  for (uint8_t first : {1, 0}) {
    // The message flag runs opposite to the index: first_hand 1 is hand 0, and 0 is hand 1.
    const uint32_t hand = first != 0 ? 0 : 1;
    SCOPED_TRACE(hand);
    tracers_.clear();
    // Body to muzzle is clear and muzzle to far is blocked; together with the model hit this makes
    // both tracers end at the scripted hit point.
    walks_ = {1, 0};
    model_hit_ = 1;
    now_ += 16;
    Call(slots::WeaponFireArrive, {Fire(0, 16384, first, 7)});
    ASSERT_EQ(tracers_.size(), 2u);
    const Tracer& seen = tracers_[0];
    // The character keeps its tracer records 44 bytes apart, so hand 1 uses kCharacter + 428. The
    // player's own tracer sits 492 bytes into the record of the hand.
    EXPECT_EQ(seen.record, kCharacter + 384 + 44 * hand);
    EXPECT_FLOAT_EQ(seen.from_x, 10.0f + hand);
    EXPECT_FLOAT_EQ(seen.from_z, 20.0f + hand);
    const Tracer& own = tracers_[1];
    EXPECT_EQ(own.record, kPlayer + 2336 + 936 * hand + 492);
    EXPECT_FLOAT_EQ(own.from_x, 30.0f + hand);
    EXPECT_FLOAT_EQ(own.from_z, 40.0f + hand);
    for (const Tracer& t : tracers_) {
      EXPECT_EQ(t.kind, 7u);
      EXPECT_FLOAT_EQ(t.to_x, 1.0f) << "both end at the model's hit point";
    }
    // A body without a character has the hand's own tracer alone.
    View<PositionRecord>(base(), kBody).owner = 0;
    tracers_.clear();
    walks_ = {1, 0};
    now_ += 16;
    Call(slots::WeaponFireArrive, {Fire(0, 16384, first, 7)});
    ASSERT_EQ(tracers_.size(), 1u);
    EXPECT_EQ(tracers_[0].record, kPlayer + 2336 + 936 * hand + 492);
    // Put back for the next hand, whose first shot expects the character's tracer again.
    View<PositionRecord>(base(), kBody).owner = kCharacter;
    // The first walk runs from the body to the first-person muzzle.
    EXPECT_FLOAT_EQ(static_cast<float>(walks_seen_->calls.front().f[2]), 30.0f + hand);
    EXPECT_FLOAT_EQ(static_cast<float>(walks_seen_->calls.front().f[3]), 40.0f + hand);
    // front() has to be a walk of the hand being tested; without the clear, the second round would
    // look at hand 0's walk again.
    walks_seen_->calls.clear();
  }
}

TEST_F(WeaponFireTest, TheImpactTakesTheFirstEffectOfTheFirstMaterialsRecord) {
  constexpr uint32_t kRecord = 0x5E4A0000, kKinds = 0x5E4A0100;
  WriteU32(kImpactEffectTable, kRecord);
  // The table entry leads to a record, whose word 4 leads to a list of effect kinds. 17 and 18
  // differ so that the result shows the first one was taken.
  WriteU32(kRecord + 4, kKinds);
  WriteU8(kKinds, 17);
  WriteU8(kKinds + 1, 18);
  walks_ = {1, 0};
  model_hit_ = 1;
  Call(slots::WeaponFireArrive, {Fire(0, 16384, 1, 3)});
  ASSERT_EQ(world_[&slots::SpawnImpactEffect]->count(), 1u);
  EXPECT_EQ(world_[&slots::SpawnImpactEffect]->last().r[2], 17u);
  // Without a record for the first material the impact effect is left out,
  // the rest of the impact still plays; on a player's copy, where the table
  // and the pull-back read 0, that is said once each.
  UnplacedNotes notes;
  WriteU32(kImpactEffectTable, 0);
  WriteU32(kShotPullBack, 0);
  walks_ = {1, 0};
  now_ += 16;
  Call(slots::WeaponFireArrive, {Fire(0, 16384, 1, 3)});
  EXPECT_EQ(world_[&slots::SpawnImpactEffect]->count(), 1u);
  // One explosion for each of the two shots, while the impact effect stays at the one from the
  // first shot.
  EXPECT_EQ(world_[&slots::StartExplosion]->count(), 2u);
  EXPECT_TRUE(notes.Named("kImpactEffectTable"));
  EXPECT_TRUE(notes.Named("kShotPullBack"));
}

TEST_F(WeaponFireTest, ImpactsNeedBothTheWallAndTheModelElseTracersOnly) {
  struct Case {
    const char* what;
    std::vector<uint32_t> walks;  // body to muzzle, muzzle to far
    uint32_t model_hit;
    size_t impacts, tracers;
  } cases[] = {
      {"far walk clear, model hit", {1, 1}, 1, 0, 2},
      {"far walk blocked, model miss", {1, 0}, 0, 0, 2},
      {"both", {1, 0}, 1, 1, 2},
      {"muzzle not reachable", {0}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what earlier cases recorded, so each count below belongs to one shot.
    for (auto& [slot, recorder] : world_) recorder->calls.clear();
    tracers_.clear();
    walks_ = c.walks;
    model_hit_ = c.model_hit;
    now_ += 16;
    Call(slots::WeaponFireArrive, {Fire(0, 16384, 1, 3)});
    EXPECT_EQ(world_[&slots::PlayRandomSoundAtPoint]->count(), c.impacts);
    EXPECT_EQ(world_[&slots::StartExplosion]->count(), c.impacts);
    EXPECT_EQ(world_[&slots::RegisterPendingEntry]->count(), c.impacts);
    // A blocked muzzle stops the shot before either tracer starts; beyond it both start, with or
    // without an impact.
    EXPECT_EQ(tracers_.size(), c.tracers);
    EXPECT_EQ(world_[&slots::CharacterSetHeldItemFiring]->count(), 1u) << "before the walk";
    EXPECT_EQ(world_[&slots::RemoteFireSoundHook]->count(), 1u) << "before the walk";
  }
}

TEST_F(WeaponFireTest, TheSenderGoesOnlyToReadyPeersWithoutDelivery) {
  // Only connection 2 is marked ready. Connection 3 has joined but is not, so one message is
  // expected, and it must be for 2.
  PeerReplicationReady(base(), sender_) = 1;
  Join(3, 3);
  const uint32_t from = kPoints, to = kPoints + 16;
  Point(from, 0.0f, 0.0f, 0.0f);
  Point(to, 0.0f, 0.0f, 0.0f);
  // The end point comes before the start point in this call.
  Call(slots::ItemEffectEventSend, {kObject, to, from, 1, 9});
  ASSERT_EQ(queued_->count(), 1u);
  const auto& w = View<WeaponFireMessage>(base(), static_cast<uint32_t>(queued_->last().r[0]));
  EXPECT_EQ(queued_->last().r[1], 2u);
  EXPECT_EQ(w.header.delivery, 0u);
  EXPECT_EQ(w.yaw, 0u) << "equal points pack as zero words";
  EXPECT_EQ(w.pitch, 0u);
  EXPECT_EQ(w.effect_kind, 9u);
  // Without a player object or without a start point nothing may be queued, so the count stays at
  // one.
  Call(slots::ItemEffectEventSend, {0, to, from, 1, 9});
  Call(slots::ItemEffectEventSend, {kObject, to, 0, 1, 9});
  EXPECT_EQ(queued_->count(), 1u);
}

}  // namespace
}  // namespace tb::test
