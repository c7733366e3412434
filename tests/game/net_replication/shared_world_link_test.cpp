// Three consoles that start their network as the game does, over the
// network library's loopback sockets: a door a client asks for opens on
// every console through the host's property, and the ordered hits of one
// console reach the others once each, in order, with the generation wait of
// a finished target coming back from its owner; an explosion set off on
// one console goes off on the others.
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "front_end_setup/front_end_setup.h"
#include "game/net_core/lobby_consoles.h"
#include "game/net_core/lobby_tables.h"
#include "effects/effects.h"
#include "effects/explosions.h"
#include "stage_words/stage_words.h"
#include "game_state.h"
#include "image_constants.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/net_player_records.h"
#include "net_records/net_player_table.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_session/transport_classes.h"
#include "net_transport/net_messages.h"
#include "net_session/net_setup.h"
#include "net_transport/net_transport.h"
#include "lobby_control/lobby_control.h"
#include "net_session/object_table.h"
#include "net_session/peer_events.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "support/net_consoles.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {
namespace {

constexpr uint32_t kDoor = 0x5C000000, kPosition = 0x5C001000, kRequestTableWord = 0x5C002000;
constexpr uint32_t kObjects = 0x5C100000, kPlayer = 0x5C200000;
constexpr int32_t kDoorId = 500;

void answer_zero(PPCContext& c, uint8_t*) { c.r3.u64 = 0; }
void answer_one(PPCContext& c, uint8_t*) { c.r3.u64 = 1; }

// The transport operations the harness's base class table leaves empty,
// as it fills them for the property classes.
void fill_transport_ops(uint8_t* b, uint32_t table) {
  const uint32_t zero = BindHost(b, &answer_zero), one = BindHost(b, &answer_one);
  for (uint32_t op : {4u, 5u, 6u, 7u, 9u, 10u, 11u, 14u}) Store32(b, table + 4 * op, zero);
  for (uint32_t op : {15u, 16u, 17u}) Store32(b, table + 4 * op, one);
  Store32(b, table + 4 * kMessageOpResendInterval, BindHost(b, +[](PPCContext& c, uint8_t* m) {
    const uint32_t d = View<NetMessage>(m, c.r3.u32).delivery;
    c.r3.s64 = d ? View<NetDeliveryRecord>(m, d).resend_interval.get() : 0;
  }));
  Store32(b, table + 4 * kMessageOpOnQueued, BindHost(b, +[](PPCContext& c, uint8_t* m) {
    View<NetMessage>(m, c.r3.u32).queue_key = static_cast<int32_t>(c.r4.u32);
  }));
  if (Load32(b, table) == 0) Store32(b, table, slots::NetMessageDestroy.guest_address());
}

class SharedWorldLinkTest : public LobbyConsolesTest {
 protected:
  void SetUp() override {}

  void BeforeNetwork(int i) override {
    uint8_t* b = B(i);
    for (uint32_t k = 0; k < kSharedWorldClasses; ++k)
      fill_transport_ops(b, kSharedWorldClassTables + k * 4 * kSharedWorldTableWords);
    fill_transport_ops(b, kExplosionClassTable);
    // Class 90 as the peer layer makes and delivers it: the host handles a
    // request with the arrival connection's peer.
    const uint32_t table = netconsoles::Alloc(b, 4 * kSharedWorldTableWords);
    fill_transport_ops(b, table);
    Store32(b, table, slots::NetMessageDestroy.guest_address());
    Store32(b, table + 4 * kMessageOpClassId, BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = 90; }));
    Store32(b, table + 4 * kMessageOpWrite, rex::GuestRoutineAddress(slots::ObjectStateMessageWrite));
    Store32(b, table + 4 * kMessageOpRead, rex::GuestRoutineAddress(slots::ObjectStateMessageRead));
    Store32(b, table + 4 * kMessageOpApply, BindHost(b, +[](PPCContext& c, uint8_t* m) {
      const uint32_t msg = c.r3.u32;
      const auto& r = View<ObjectStateMessage>(m, msg);
      const uint32_t peer = slots::SlotPeerGet.Call(c, m, static_cast<uint32_t>(r.header.connection.get()));
      slots::ObjectStateApply.Call(c, m, kNetObjectTable, r.open, r.ack, r.object_flag, r.lead,
                                   static_cast<uint32_t>(r.object_index.get()), peer);
      c.r3.u64 = 1;
    }));
    Store32(b, kRequestTableWord, table);
  }

  int Console(uint8_t* b) {
    for (int i = 0; i < network_->size(); ++i)
      if (B(i) == b) return i;
    return -1;
  }

  void StartConsoles() {
    Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::IsFrontEndStage, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::FindActivePositionById, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.s32 == kDoorId ? kPosition : 0; });
    Double(slots::ObjectStateRequest, [this](PPCContext& c, uint8_t* b) {
      requests_[Console(b)].push_back(c.r4.u32);
      // The door moves at once and comes to rest.
      View<DoorRecord>(b, c.r3.u32).open = c.r4.u32 == 1 ? 1.0f : 0.0f;
    });
    Double(slots::ObjectStateRequestCreate, [](PPCContext& c, uint8_t* b) {
      const uint32_t at = netconsoles::Alloc(b, sizeof(ObjectStateMessage));
      MessageHeaderDefaults(b, at, Load32(b, kRequestTableWord));
      c.r3.u64 = at;
    });
    Double(slots::NetObjectTimedUpdate);
    Double(slots::NetPlayerSettingGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::NetRefResolve, [](PPCContext& c, uint8_t* b) {
      const auto& ref = View<NetRef>(b, c.r3.u32);
      c.r3.u64 = ref.kind == kNetRefObject && ref.index >= 1 && ref.index <= 2 ? kObjects + 0x1000 * ref.index : 0;
    });
    hits_ = &Double(slots::PlayerHitDirectionApply, [this](PPCContext& c, uint8_t* b) {
      hit_amounts_[Console(b)].push_back(static_cast<float>(c.f1.f64));
    });
    Start(3, 3);
    for (int i = 0; i < 3; ++i) {
      uint8_t* b = B(i);
      // The network start installs the registered classes over the table.
      M(i).Call(slots::MessageClassSet, {kObjectStateClassId, BindHost(b, +[](PPCContext& c, uint8_t* m) {
                                           const uint32_t at = netconsoles::Alloc(m, sizeof(ObjectStateMessage));
                                           MessageHeaderDefaults(m, at, Load32(m, kRequestTableWord));
                                           c.r3.u64 = at;
                                         }),
                                         0, 0});
      WriteF32Of(b, kImageHalf, 0.5f);
      auto& door = View<DoorRecord>(b, kDoor);
      door.object.position = kPosition;
      auto& p = View<PositionRecord>(b, kPosition);
      p.type = kThingDoor;
      p.owner = kDoor;
      p.net_id = kDoorId;
      for (auto& id : ObjectTable(b).ids) id = -1;
      ObjectTable(b).ids[0] = kDoorId;
      ObjectTable(b).count = 1;
    }
  }
  static void WriteF32Of(uint8_t* b, uint32_t at, float v) { StoreF32(b, at, v); }

  // Both sides of the ordered stream: every record ready; object 1 (the
  // attacker) owned by console 0, object 2 (the target) by console 1.
  void Players() {
    for (int i = 0; i < 3; ++i) {
      uint8_t* b = B(i);
      for (int j = 0; j < 3; ++j) PeerReplicationReady(b, Record(i, j)) = 1;
      for (uint32_t k : {1u, 2u}) {
        const uint32_t o = kObjects + 0x1000 * k;
        Store32(b, o + 12, Record(i, k == 1 ? 0 : 1));
        auto& self = View<NetRef>(b, o + netobject::kSelf);
        self.kind = kNetRefObject;
        self.index = k;
        Store32(b, o, kObjectTypeTable(b));
      }
      Store32(b, kPlayerRecords, kPlayer);
    }
    M(kHost).Call(slots::BoolPropertySetOn);
  }
  uint32_t kObjectTypeTable(uint8_t* b) {
    static constexpr uint32_t kTable = 0x5C300000;
    Store32(b, kTable + 4 * kNetObjectSlotGetType, BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = 2; }));
    return kTable;
  }

  void Frames(int n) {
    for (int f = 0; f < n; ++f)
      Frame([this](int i) {
        M(i).Call(slots::SessionFlagsFromFrame);
        M(i).Call(slots::ObjectStateNetHandle, {kNetObjectTable});
      });
  }
  uint32_t DoorProperty(int i) {
    return CallVirtual(M(i).ctx(), B(i), Lobby(i) + 1484, kPropertyValueSlot) & 0xFF;
  }

  std::map<int, std::vector<uint32_t>> requests_;
  std::map<int, std::vector<float>> hit_amounts_;
  CallRecorder* hits_ = nullptr;
};

TEST_F(SharedWorldLinkTest, ADoorAClientAsksForOpensOnEveryConsole) {
  StartConsoles();
  // What ObjectStateSend leaves on a client once it has sent: a pending
  // request; this one was marked for no host yet, so the step sends it.
  auto& pending = ObjectTable(B(1)).pending[0];
  pending.in_use = 1;
  pending.open = 1;
  pending.object_index = 0;
  pending.last_sent_mark = -2;
  Frames(12);
  EXPECT_EQ(ObjectTable(B(1)).pending[0].in_use, 0) << "the host's acknowledgement cleared it";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(DoorProperty(i), kObjectOpen) << "opening, then open once the ring rests";
    ASSERT_FALSE(requests_[i].empty());
    EXPECT_EQ(requests_[i].front(), 1u);
    EXPECT_EQ(View<DoorRecord>(B(i), kDoor).open, 1.0f);
  }
}

TEST_F(SharedWorldLinkTest, OrderedHitsArriveOnceInOrderAndTheTargetsOwnerSendsTheWait) {
  StartConsoles();
  Players();
  Frames(6);
  ASSERT_EQ(Load8(B(0), kReplicationActive), 1) << "the lobby wants replication";
  ASSERT_EQ(Load8(B(2), kReplicationActive), 1);
  // Console 2 hears console 0 over a bad link: lost, doubled and late datagrams.
  network_->Impair(0, 2, LinkImpairment{.loss = 0.3, .duplicate = 0.2, .reorder = 0.3});
  std::vector<float> sent;
  for (int h = 1; h <= 12; ++h) {
    M(0).ctx().f1.f64 = static_cast<float>(h);
    M(0).ctx().f2.f64 = 0.0f;
    M(0).Call(slots::PlayerHitSend, {kObjects + 0x1000, kObjects + 0x2000, 0, 0, h == 12 ? 1u : 0u, 0, 0, 0});
    sent.push_back(static_cast<float>(h));
    Frames(1);
  }
  Frames(240);
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hit_amounts_[i], sent) << "each once, in order";
    EXPECT_EQ(PeerExpectedOrder(B(i), Record(i, 0)), 12u);
  }
  EXPECT_TRUE(hit_amounts_[0].empty()) << "the sender does not apply its own";
  // Console 1 owns the finished target: its wait went to 0 and 2.
  EXPECT_EQ(PeerExpectedOrder(B(0), Record(0, 1)), 1u);
  EXPECT_EQ(PeerExpectedOrder(B(2), Record(2, 1)), 1u);
  EXPECT_EQ(Load32(B(0), kOrderNext), 12u);
}

// With no lobby the per-frame switch reads nothing, even where memory at the
// properties' offsets from zero holds a bound property that reads true.
TEST_F(SharedWorldLinkTest, WithoutALobbyTheSwitchTouchesNothing) {
  StartConsoles();
  Players();
  uint8_t* b = B(kHost);
  const uint32_t manager = Lobby(kHost);
  for (uint32_t offset : {kReplicationWantedProperty, kReplicationRunningProperty})
    std::memcpy(rex::GuestToHost(b, offset), rex::GuestToHost(b, manager + offset), sizeof(Property));
  ASSERT_EQ(CallVirtual(M(kHost).ctx(), b, kReplicationWantedProperty, kPropertyValueSlot) & 0xFF, 1u);
  Store32(b, kLobbyManagerInstance, 0);
  M(kHost).Call(slots::SessionFlagsFromFrame);
  EXPECT_EQ(Load8(b, kReplicationActive), 0);
  Store32(b, kLobbyManagerInstance, manager);
  M(kHost).Call(slots::SessionFlagsFromFrame);
  EXPECT_EQ(Load8(b, kReplicationActive), 1) << "the lobby's own property switches it on";
}

TEST_F(SharedWorldLinkTest, ReplicationStopsOnlyOnceEveryCopyIsDelivered) {
  StartConsoles();
  Players();
  Frames(6);
  ASSERT_EQ(Load8(B(0), kReplicationActive), 1);
  EXPECT_EQ(M(0).Call(slots::PlayerObjectStep).u32(), 1u);
  network_->Impair(0, 2, LinkImpairment{.cut = true});
  M(0).ctx().f1.f64 = 3.0;
  M(0).ctx().f2.f64 = 0.0;
  M(0).Call(slots::PlayerHitSend, {kObjects + 0x1000, kObjects + 0x2000, 0, 0, 0, 0, 0, 0});
  M(kHost).Call(slots::BoolPropertySetOff);
  Frames(30);
  EXPECT_EQ(Load8(B(0), kReplicationActive), 1) << "console 2 has not had its copy";
  EXPECT_EQ(M(0).Call(slots::PlayerObjectStep).u32(), 0u) << "but no new ordered message goes out";
  network_->Impair(0, 2, LinkImpairment{});
  Frames(60);
  EXPECT_EQ(Load8(B(0), kReplicationActive), 0);
  EXPECT_EQ(hit_amounts_[2], std::vector<float>{3.0f});
}

// An explosion a client sets off reaches the host and the other client
// straight from it: at the origin, the narrowest coordinates on the wire;
// away from it, whole units (the half added, then cut toward zero).
TEST_F(SharedWorldLinkTest, AnExplosionSetOffOnAClientGoesOffOnEveryOtherConsole) {
  struct Started {
    std::array<float, 3> at;
    uint32_t tile, kind, flag_a, flag_b;
    std::vector<uint8_t> rooms;
  };
  std::map<int, std::vector<Started>> started;
  Double(slots::StartExplosion, [&](PPCContext& c, uint8_t* b) {
    Started e{{LoadF32(b, c.r4.u32), LoadF32(b, c.r4.u32 + 4), LoadF32(b, c.r4.u32 + 8)},
              c.r5.u32, c.r6.u32, c.r7.u32, c.r10.u32, {}};
    for (uint32_t r = c.r9.u32; Load8(b, r) != kRoomListEnd; ++r) e.rooms.push_back(Load8(b, r));
    started[Console(b)].push_back(e);
  });
  Double(slots::FindTileById, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x5C400000 + (c.r3.u32 << 16) + c.r4.u32; });
  Double(slots::ActiveListTail, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPosition; });
  StartConsoles();
  Frames(2);
  constexpr uint32_t kAt = 0x5C500000, kRooms = 0x5C500100;
  uint8_t* client = B(1);
  for (uint32_t i = 0; i < 3; ++i) StoreF32(client, kAt + 4 * i, 0.0f);
  const uint8_t rooms[] = {4, 9, kRoomListEnd};
  for (uint32_t i = 0; i < sizeof rooms; ++i) Store8(client, kRooms + i, rooms[i]);
  M(1).Call(slots::ExplosionEventSend, {kAt, 3, 0x12, 5, 1, 0, kRooms, static_cast<uint32_t>(kDoorId)});
  StoreF32(client, kAt, -1000.4f);
  StoreF32(client, kAt + 4, 3.6f);
  M(1).Call(slots::ExplosionEventSend, {kAt, 3, 0x12, 6, 0, 1, kRooms, static_cast<uint32_t>(-1)});
  Frames(12);
  EXPECT_TRUE(started[1].empty()) << "the client's own goes off through its own effects, not the message";
  for (int i : {0, 2}) {
    SCOPED_TRACE(i);
    ASSERT_EQ(started[i].size(), 2u) << "once each";
    const Started& first = started[i][0];
    EXPECT_EQ(first.at, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(first.tile, 0x5C400000u + (3u << 16) + 0x12u) << "the room found by table and id here";
    EXPECT_EQ(first.kind, 5u);
    EXPECT_EQ(first.flag_a, 1u);
    EXPECT_EQ(first.flag_b, 0u);
    EXPECT_EQ(first.rooms, (std::vector<uint8_t>{4, 9}));
    const Started& second = started[i][1];
    EXPECT_EQ(second.at, (std::array<float, 3>{-999.0f, 4.0f, 0.0f}));
    EXPECT_EQ(second.kind, 6u);
    EXPECT_EQ(second.flag_b, 1u);
    // The object the first named is marked for removal.
    EXPECT_NE(View<ObjectRecord>(B(i), kDoor).state & 0x04u, 0u);
  }
  EXPECT_EQ(View<ObjectRecord>(client, kDoor).state & 0x04u, 0u);
}

}  // namespace
}  // namespace tb::test
