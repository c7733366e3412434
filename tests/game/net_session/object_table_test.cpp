/*
 * Runs the networked door table and the explosion message against scripted guest memory. Doors are
 * linked into an active list and into rings, and each table slot has a matching object-state
 * property backed by a byte in a map. A test writes a slot's state, calls the step, and then reads
 * the door requests, property writes and queued messages that were recorded. The message tests
 * write into a bit stream, then check its length or read it back. Role, doors and property bytes
 * live in the fixture, so they must be in place before the step runs.
 */
#include <cstring>
#include <rex/thread.h>
#include <map>
#include <string>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "effects/effects.h"
#include "effects/explosions.h"
#include "front_end_setup/front_end_setup.h"
#include "game/net_transport/peer_bench.h"
#include "stage_words/stage_words.h"
#include "image_constants.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "net_transport/bit_stream.h"
#include "net_transport/property_core.h"
#include "net_session/object_table.h"
#include "net_session/peer_events.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "net_core/peer_records.h"

namespace tb::test {
namespace {

// Doors on a scripted active list, the lobby manager's 64 object-state
// properties as plain bytes, and the door requests recorded.
class ObjectTableTest : public PeerBench {
 protected:
  static constexpr uint32_t kDoors = 0x5E000000, kPositions = 0x5E200000;
  static constexpr uint32_t kManager = 0x5E300000, kPropertyClass = 0x5E380000;
  static constexpr uint32_t kStream = 0x5E400000, kStreamData = 0x5E400100;
  static constexpr uint32_t kRequestTable = 0x5E410000;

  void SetUp() override {
    PeerBench::SetUp();
    WriteU32(kLobbyManagerInstance, kManager);
    for (uint32_t i = 0; i < kNetTableObjects; ++i) WriteU32(Property(i), kPropertyClass);
    WriteU32(kPropertyClass + kPropertyValueSlot, StandIn([this](PPCContext& c, uint8_t*) {
      c.r3.u64 = values_[(c.r3.u32 - Property(0)) / 52];
    }));
    sets_ = &Double(slots::PropertySetUInt8, [this](PPCContext& c, uint8_t*) {
      values_[(c.r3.u32 - Property(0)) / 52] = c.r4.u32 & 0xFF;
    });
    Double(slots::ActiveListTail, [this](PPCContext& c, uint8_t*) { c.r3.u64 = tail_; });
    Double(slots::FindActivePositionById, [this](PPCContext& c, uint8_t*) {
      auto it = by_id_.find(c.r3.s32);
      c.r3.u64 = it != by_id_.end() ? it->second : 0;
    });
    requests_ = &Double(slots::ObjectStateRequest);
    Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::IsFrontEndStage, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // The role is read at call time, so a test may set host_ after SetUp. Its default of 0 makes
    // this console a client.
    Double(slots::NetSessionActiveGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = host_; });
    Double(slots::ObjectStateRequestCreate, [this](PPCContext& c, uint8_t*) {
      const uint32_t m = Alloc(sizeof(ObjectStateMessage));
      // A zeroed message gives the read tests a known start: a field that is not on the wire still
      // reads as 0 afterwards.
      std::memset(rex::GuestToHost(base(), m), 0, sizeof(ObjectStateMessage));
      WriteU32(m, kRequestTable);
      View<NetMessage>(base(), m).connection = -1;
      c.r3.u64 = m;
    });
    WriteU32(kRequestTable + 4 * kMessageOpClassId, StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 90; }));
    queued_messages_ = &Double(slots::NetMessageQueue);
    InstallFunctionTable();
    WriteF32(kImageHalf, 0.5f);
    Call(slots::NetObjectTableAddr);
  }

  // Returns the fixture to an empty list between the rows of one test. Door numbering starts again
  // at 0, so the eight door records at the front of the area are zeroed. The position records are
  // left alone, because Door rewrites the four fields it uses. The table's ids stay as well, so a
  // row must set its own slot.
  void Reset() {
    tail_ = 0;
    doors_ = 0;
    by_id_.clear();
    values_.clear();
    requests_->calls.clear();
    std::memset(rex::GuestToHost(base(), kDoors), 0, 0x200 * 8);
  }
  static uint32_t Property(uint32_t i) { return kManager + 1484 + 52 * i; }
  NetObjectTable& Table() { return ObjectTable(base()); }

  // A door of `pad` at open amount `open`, resting, on the active list with
  // network id `id` (type 2) or another type.
  uint32_t Door(int16_t pad, float open, int32_t id, uint8_t type = kThingDoor) {
    // The running number picks the memory: door 2 lies at kDoors + 0x400 and its position record
    // at kPositions + 0x100.
    const uint32_t n = doors_++;
    const uint32_t d = kDoors + 0x200 * n, p = kPositions + 0x80 * n;
    auto& door = View<DoorRecord>(base(), d);
    door.object.pad = pad;
    door.object.position = p;
    door.open = open;
    auto& pos = View<PositionRecord>(base(), p);
    pos.type = type;
    pos.owner = d;
    pos.net_id = id;
    // The list is linked backwards from the tail, so the door made last is the first one met in a
    // walk.
    pos.previous = tail_;
    tail_ = p;
    // Doors sharing an id overwrite one another here, and the last one made wins. A test that
    // needs a walk to begin at another ring member must set this entry itself.
    by_id_[id] = p;
    return d;
  }
  // Links the doors into one ring in the order given.
  void Ring(std::vector<uint32_t> doors) {
    // The modulo closes the ring: for {a, b, c} the links are a to b, b to c and c back to a. The
    // order matters to tests that ask which member follows the lead.
    for (size_t i = 0; i < doors.size(); ++i) View<DoorRecord>(base(), doors[i]).next = doors[(i + 1) % doors.size()];
  }
  void Rebuild() { Call(slots::NetObjectTableRebuild, {kNetObjectTable}); }
  void Step() { Call(slots::ObjectStateNetHandle, {kNetObjectTable}); }
  // A peer of 0 stands for a request raised on this console. Any other value is the address of the
  // peer record the request came from.
  void Apply(uint32_t open, uint32_t clear, uint32_t flag, uint32_t lead, uint32_t index, uint32_t peer) {
    Call(slots::ObjectStateApply, {kNetObjectTable, open, clear, flag, lead, index, peer});
  }
  // Fills one entry of the table's list of unanswered requests. The mark records which host the
  // request was last sent to, and the default of -1 matches no host, so the next step sends it.
  void Pending(uint32_t e, uint32_t index, int32_t mark = -1) {
    auto& r = Table().pending[e];
    r.in_use = 1;
    r.open = 1;
    r.object_index = static_cast<int32_t>(index);
    r.last_sent_mark = mark;
  }
  // Reduces each recorded request to its first two arguments, the door and what was asked of it: 1
  // to open, 2 to close.
  std::vector<std::pair<uint32_t, uint32_t>> Requests() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& c : requests_->calls) out.emplace_back(static_cast<uint32_t>(c.r[0]), static_cast<uint32_t>(c.r[1]));
    return out;
  }

  // Holds one state byte per property index. Looking up an index that was never set adds it with
  // the value 0, so untouched slots read as 0.
  std::map<uint32_t, uint32_t> values_;
  std::map<int32_t, uint32_t> by_id_;
  CallRecorder *sets_ = nullptr, *requests_ = nullptr, *queued_messages_ = nullptr;
  uint32_t tail_ = 0, doors_ = 0, host_ = 0;
};

TEST_F(ObjectTableTest, TheRebuildListsEachDoorIdOnceAndGivesItToTheWholeRing) {
  // The walk meets c before b and a because it was made last. That is why the ring ends up with id
  // 42 and not 40 or 41, and why b and a add no entries of their own later in the walk.
  const uint32_t a = Door(1, 0, 40), b = Door(2, 0, 41), c = Door(3, 0, 42);
  Ring({a, b, c});
  Door(4, 0, 43, kThingObject);  // not a door
  Door(5, 0, -1);                // not known to the network
  Door(6, 0, 50);
  Rebuild();
  // Walked from the tail: 50 first, then the ring (its members now share 42).
  EXPECT_EQ(Table().count, 2);
  EXPECT_EQ(Table().ids[0], 50);
  EXPECT_EQ(Table().ids[1], 42);
  EXPECT_EQ(Table().ids[2], -1);
  EXPECT_EQ(View<PositionRecord>(base(), View<DoorRecord>(base(), a).object.position).net_id, 42);
  EXPECT_EQ(View<PositionRecord>(base(), View<DoorRecord>(base(), b).object.position).net_id, 42);
}

TEST_F(ObjectTableTest, TheStartMemberFollowsTheLeadAndItsBit) {
  struct Case {
    const char* what;
    std::vector<int16_t> pads;  // ring order from the owner
    uint32_t value;
    // The lead is the member with the greatest pad. For {1, 9, 3} that is index 1, so the start is
    // index 2 without the lead bit and index 1 with it.
    size_t start;  // index of the member asked first
  } cases[] = {
      {"a lone door is its own lead and start", {5}, kObjectOpening, 0},
      {"the member after the lead", {1, 9, 3}, kObjectOpening, 2},
      {"the lead itself with bit 8", {1, 9, 3}, kObjectOpening | kObjectStateLeadBit, 1},
      {"equal pads keep the first met", {7, 7, 2}, kObjectOpening | kObjectStateLeadBit, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    std::vector<uint32_t> ring;
    for (int16_t pad : c.pads) ring.push_back(Door(pad, 0.0f, 70));
    // A lone door keeps a next link of 0, which covers the case of a door that belongs to no ring.
    if (ring.size() > 1) Ring(ring);
    Table().ids[0] = 70;
    // The members share id 70, so the lookup would otherwise find the last one made. Pointing it
    // at the first makes the walk follow the pads in the order listed, which the tie between equal
    // pads depends on.
    by_id_[70] = View<DoorRecord>(base(), ring[0]).object.position;
    values_[0] = c.value;
    Step();
    ASSERT_FALSE(requests_->calls.empty());
    EXPECT_EQ(requests_->calls[0].r[0], ring[c.start]);
    EXPECT_EQ(requests_->calls[0].r[1], 1u) << "open";
    EXPECT_EQ(requests_->count(), ring.size()) << "every shut member is asked";
  }
}

// The step drives the table's last slot too, and stops there: the count
// after the ids names no slot, nor does the property after the last.
TEST_F(ObjectTableTest, TheStepDrivesTheLastSlotAndNothingAfterIt) {
  const uint32_t last = Door(5, 0.0f, 70);
  // This door is bait. The word after the ids is the count, set below to kNetTableObjects, so a
  // step running one slot too far would take it for an id, find this door and see the opening
  // state put in the property after the last. A second request would then show up.
  Door(5, 0.0f, static_cast<int32_t>(kNetTableObjects));
  Table().ids[kNetTableObjects - 1] = 70;
  Table().count = static_cast<int32_t>(kNetTableObjects);
  WriteU32(Property(kNetTableObjects), kPropertyClass);
  values_[kNetTableObjects - 1] = kObjectOpening;
  values_[kNetTableObjects] = kObjectOpening;
  Step();
  EXPECT_EQ(Requests(), (std::vector<std::pair<uint32_t, uint32_t>>{{last, 1}}));
}

TEST_F(ObjectTableTest, ACloseWhileOpeningTurnsTheDoorsAround) {
  host_ = 1;
  // Door a has the greater pad, so it leads the ring and must be asked first when the lead bit is
  // set.
  const uint32_t a = Door(2, 0.2f, 80), b = Door(1, 0.2f, 80);
  Ring({a, b});
  Table().ids[3] = 80;
  by_id_[80] = View<DoorRecord>(base(), a).object.position;
  Apply(1, 0, 0, 0, 3, 0);
  EXPECT_EQ(values_[3], kObjectOpening);
  // The request double only records, so no door moves by itself. The test writes the moving state
  // by hand before it asks for the opposite direction.
  View<DoorRecord>(base(), a).state = 1;  // opening
  View<DoorRecord>(base(), b).state = 1;
  Apply(0, 0, 1, 1, 3, 0);
  EXPECT_EQ(values_[3], kObjectClosing | kObjectStateFlagBit | kObjectStateLeadBit);
  Step();
  ASSERT_GE(requests_->count(), 1u);
  EXPECT_EQ(requests_->calls[0].r[0], a) << "the lead, bit 8 set";
  EXPECT_EQ(requests_->calls[0].r[1], 2u) << "close";
  EXPECT_NE(View<DoorRecord>(base(), a).object.flags & kObjectFlagWordBit, 0u);
  EXPECT_NE(View<DoorRecord>(base(), b).object.flags & kObjectFlagWordBit, 0u) << "the flag follows on the ring";
  EXPECT_EQ(queued_messages_->count(), 0u) << "the host's own requests need no acknowledgement";
  // With the property unchanged, a second step must leave the flag word as it is. An
  // implementation that toggled the bit on every step would clear it here.
  Step();
  EXPECT_NE(View<DoorRecord>(base(), a).object.flags & kObjectFlagWordBit, 0u) << "a flag that follows stays";
  EXPECT_NE(View<DoorRecord>(base(), b).object.flags & kObjectFlagWordBit, 0u);
}

TEST_F(ObjectTableTest, OnTheHostOpeningCompletesOnlyWhenTheWholeRingRests) {
  host_ = 1;
  const uint32_t a = Door(2, 1.0f, 90), b = Door(1, 1.0f, 90);
  Ring({a, b});
  Table().ids[0] = 90;
  by_id_[90] = View<DoorRecord>(base(), a).object.position;
  values_[0] = kObjectOpening | kObjectStateFlagBit;
  // Both doors are fully open, but b is still marked as moving, and that alone must hold back the
  // change from opening to open.
  View<DoorRecord>(base(), b).state = 1;
  Step();
  EXPECT_EQ(values_[0], kObjectOpening | kObjectStateFlagBit) << "one member still moves";
  View<DoorRecord>(base(), b).state = 0;
  Step();
  EXPECT_EQ(values_[0], kObjectOpen | kObjectStateFlagBit);
  // And closing completes below the threshold.
  values_[0] = kObjectClosing;
  // Moving both doors from 1.0 to 0.0 puts them on the other side of the 0.5 that SetUp writes at
  // kImageHalf.
  View<DoorRecord>(base(), a).open = 0.0f;
  View<DoorRecord>(base(), b).open = 0.0f;
  Step();
  EXPECT_EQ(values_[0], kObjectClosed);
}

TEST_F(ObjectTableTest, RequestsAreSentAgainWhenTheHostChangesAndClearedByTheAcknowledgement) {
  // The host is on connection 4 and its mark is 11. Messages are addressed by the first number,
  // while the second is compared with last_sent_mark to decide whether a request must go out
  // again.
  const uint32_t host = Join(4, 11);
  Call(slots::LobbyManagerSetActive, {host, 1});
  // Two entries share index 7, so the first step queues two messages, and one acknowledgement
  // later has to clear both.
  Pending(0, 7);
  Pending(1, 7);
  Pending(2, 9, 11);  // already sent to this host
  Step();
  ASSERT_EQ(queued_messages_->count(), 2u);
  const uint32_t m = static_cast<uint32_t>(queued_messages_->last().r[0]);
  EXPECT_EQ(queued_messages_->last().r[1], 4u);
  EXPECT_EQ(View<ObjectStateMessage>(base(), m).object_index, 7);
  EXPECT_EQ(View<ObjectStateMessage>(base(), m).ack, 0);
  EXPECT_NE(View<NetMessage>(base(), m).delivery, 0u);
  Step();
  EXPECT_EQ(queued_messages_->count(), 2u) << "same host: nothing new";
  // Mark 3 differs from the present host's 11, so this entry alone is sent again and the count
  // goes from 2 to 3.
  Table().pending[0].last_sent_mark = 3;  // as if sent to an earlier host
  Step();
  EXPECT_EQ(queued_messages_->count(), 3u);
  // An acknowledgement clears every entry of its index, only those.
  Apply(0, 1, 0, 0, 7, 0);
  EXPECT_EQ(Table().pending[0].in_use, 0);
  EXPECT_EQ(Table().pending[1].in_use, 0);
  EXPECT_EQ(Table().pending[2].in_use, 1);
  // A request reaching a console that does not host changes nothing.
  Apply(1, 0, 0, 0, 9, host);
  EXPECT_EQ(sets_->count(), 0u);
}

TEST_F(ObjectTableTest, TheHostAcknowledgesARequestFromAPeer) {
  host_ = 1;
  const uint32_t peer = Join(5, 2);
  // Index 63 is the last slot of the 64. The peer argument is not 0 here, which is what makes the
  // host answer with an acknowledgement.
  Apply(1, 0, 1, 0, 63, peer);
  EXPECT_EQ(values_[63], kObjectOpening | kObjectStateFlagBit);
  ASSERT_EQ(queued_messages_->count(), 1u);
  const auto& ack = View<ObjectStateMessage>(base(), static_cast<uint32_t>(queued_messages_->last().r[0]));
  EXPECT_EQ(queued_messages_->last().r[1], 5u);
  EXPECT_EQ(ack.ack, 1);
  EXPECT_EQ(ack.object_index, 63);
  EXPECT_EQ(ack.open, 0);
  // An index of 64 must be dropped before anything is answered, so the queue still holds just the
  // one earlier message.
  Apply(1, 0, 0, 0, 64, peer);  // outside the table
  EXPECT_EQ(queued_messages_->count(), 1u);
}

TEST_F(ObjectTableTest, AnAcknowledgementTakes15BitsARequest18AndIndex63TravelsIntact) {
  for (uint8_t ack : {uint8_t{1}, uint8_t{0}}) {
    const uint32_t m = Call(slots::ObjectStateRequestCreate).u32();
    auto& msg = View<ObjectStateMessage>(base(), m);
    // Open and lead are set in both rows, although an acknowledgement does not carry them. The
    // checks after the read therefore expect 0 in the first row and 1 in the second.
    msg.ack = ack;
    msg.open = 1;
    msg.lead = 1;
    msg.object_index = 63;
    std::memset(rex::GuestToHost(base(), kStreamData), 0, 16);
    Call(slots::BitStreamInit, {kStream, kStreamData, 16});
    Call(slots::ObjectStateMessageWrite, {m, kStream});
    // An acknowledgement is 8 bits of class id, 1 of ack and 6 of index, 15 in all. A request adds
    // its three flags and reaches 18.
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), kStream)), ack != 0 ? 15u : 18u);
    // Starting the stream again over the same bytes moves the position back to 0 and keeps the
    // data, so the read sees what was just written.
    Call(slots::BitStreamInit, {kStream, kStreamData, 16});
    const uint32_t back = Call(slots::ObjectStateRequestCreate).u32();
    Call(slots::ObjectStateMessageRead, {back, kStream});
    EXPECT_EQ(View<ObjectStateMessage>(base(), back).object_index, 63);
    EXPECT_EQ(View<ObjectStateMessage>(base(), back).ack, ack);
    EXPECT_EQ(View<ObjectStateMessage>(base(), back).open, ack != 0 ? 0 : 1);
    EXPECT_EQ(View<ObjectStateMessage>(base(), back).lead, ack != 0 ? 0 : 1);
  }
}

TEST_F(ObjectTableTest, ARequestsThreeFlagsTravelApartAndTheReadEndsWhereTheWriteDid) {
  // Three rows set a single flag each, so two flags swapped between writer and reader cannot
  // cancel out. The indices take in both ends of the six-bit range, 0 and 63.
  struct Case {
    uint8_t open, flag, lead;
    int32_t index;
  } cases[] = {{1, 0, 0, 0}, {0, 1, 0, 63}, {0, 0, 1, 0}, {0, 1, 1, 1}, {1, 1, 0, 62}, {0, 0, 0, 32}};
  for (const Case& c : cases) {
    const uint32_t m = Call(slots::ObjectStateRequestCreate).u32();
    auto& msg = View<ObjectStateMessage>(base(), m);
    msg.ack = 0;
    msg.open = c.open;
    msg.object_flag = c.flag;
    msg.lead = c.lead;
    msg.object_index = c.index;
    std::memset(rex::GuestToHost(base(), kStreamData), 0, 16);
    Call(slots::BitStreamInit, {kStream, kStreamData, 16});
    Call(slots::ObjectStateMessageWrite, {m, kStream});
    const uint64_t written = bitstream::BitPosition(View<BitStream>(base(), kStream));
    Call(slots::BitStreamInit, {kStream, kStreamData, 16});
    const uint32_t back = Call(slots::ObjectStateRequestCreate).u32();
    Call(slots::ObjectStateMessageRead, {back, kStream});
    const auto& r = View<ObjectStateMessage>(base(), back);
    const std::string row = std::to_string(c.open) + std::to_string(c.flag) + std::to_string(c.lead) + " " +
                            std::to_string(c.index);
    // The reader must stop on the very bit where the writer stopped, or whatever came next in the
    // same packet would be read out of step.
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), kStream)), written) << row;
    EXPECT_EQ(r.ack, 0) << row;
    EXPECT_EQ(r.open, c.open) << row;
    EXPECT_EQ(r.object_flag, c.flag) << row;
    EXPECT_EQ(r.lead, c.lead) << row;
    EXPECT_EQ(r.object_index, c.index) << row;
  }
}

// ---- Explosions -------------------------------------------------------------

class ExplosionMessageTest : public ObjectTableTest {
 protected:
  static constexpr uint32_t kPoint = 0x5E500000, kRooms = 0x5E500100;
  // Builds an explosion message from a point, a room list that ends in 255 and an object id, where
  // -1 means no object. The kind is fixed at 33, which later tests look for.
  uint32_t Make(float x, float y, float z, std::vector<uint8_t> rooms, int32_t object) {
    WriteF32(kPoint, x);
    WriteF32(kPoint + 4, y);
    WriteF32(kPoint + 8, z);
    for (size_t i = 0; i < rooms.size(); ++i) WriteU8(kRooms + static_cast<uint32_t>(i), rooms[i]);
    const uint32_t m = Call(slots::ExplosionMessageCreate).u32();
    // The message and the seven values in the next call fill the eight argument registers, so the
    // object id has to go on the stack. It is stored after the create call so that no other call
    // runs in between.
    GuestFrameArgs(object);
    Call(slots::ExplosionMessageInit, {m, kPoint, 3, 0x1234, 33, 1, 0, kRooms});
    return m;
  }
  // The ninth argument, in the caller's stack slot.
  void GuestFrameArgs(int32_t object) {
    rex::Store64(base(), StackArgumentSlot(kStackBase + kStackSize - rex::kGuestStackTopReserve, 9),
                 static_cast<uint32_t>(object));
  }
  uint64_t Write(uint32_t m) {
    // Zeroes 32 bytes, or 256 bits, well above the 107 that the longest message here needs.
    std::memset(rex::GuestToHost(base(), kStreamData), 0, 32);
    Call(slots::BitStreamInit, {kStream, kStreamData, 32});
    Call(slots::ExplosionMessageWrite, {m, kStream});
    return bitstream::BitPosition(View<BitStream>(base(), kStream));
  }
};

// The network's start-up registers the class by its id, name and factory.
TEST_F(ExplosionMessageTest, TheClassIsRegisteredByItsIdNameAndFactory) {
  const auto& info = View<NetClassInfo>(base(), kExplosionClassRecord);
  EXPECT_EQ(info.class_id, kExplosionClassId);
  ASSERT_EQ(info.name, kExplosionClassName);
  EXPECT_EQ(ReadString(info.name), "Explosion");
  EXPECT_EQ(info.factory, rex::GuestRoutineAddress(slots::ExplosionMessageCreate));
}

TEST_F(ExplosionMessageTest, TheOriginSendsWidthOneAndSevenRoomsNoTerminator) {
  const uint32_t m = Make(0.0f, 0.0f, 0.0f, {1, 2, 3, 4, 5, 6, 7, 8, 255}, -1);
  const auto& e = View<ExplosionMessage>(base(), m);
  EXPECT_EQ(e.rooms[6], 7);
  EXPECT_EQ(e.rooms[7], 255) << "cut to seven, then the end";
  EXPECT_EQ(e.kind, 33);
  EXPECT_EQ(e.object_id, -1);
  // 8 + 5 + 3 x 1 + 1 + 5 + 16 + 8 + 3 + 7 x 8 + 1 + 1
  EXPECT_EQ(Write(m), 107u);
  EXPECT_EQ(ReadU8(kStreamData + 1) & 0x1F, 0) << "width - 1 = 0";
  // A signed 7-bit field ends at 63 and an 8-bit one at 127, so 100 needs 8 bits. The widest
  // coordinate sets the width for all three, which gives 3 x 8.
  const uint32_t none = Make(100.0f, -3.0f, 2.0f, {255}, 4000);
  // Widths: 100 needs 8 bits; no rooms; the object id in 13 more.
  EXPECT_EQ(Write(none), 8u + 5 + 3 * 8 + 1 + 5 + 16 + 8 + 3 + 1 + 1 + 13);
}

TEST_F(ExplosionMessageTest, ArrivalMarksTheObjectAndStartsTheExplosionAsAPeers) {
  // Gives id 77 an owner, so that the lookup made on arrival leads to an object that can be
  // marked.
  const uint32_t d = Door(1, 0, 77);
  const uint32_t m = Make(1.0f, 2.0f, 3.0f, {4, 255}, 77);
  Double(slots::FindTileById, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x5E600000; });
  uint32_t from_peer = 0, destroyed = 0;
  // Arguments nine and ten lie in the caller's stack frame, so they are read while the call is
  // running; the frame is gone once the handler returns.
  auto& started = Double(slots::StartExplosion, [&](PPCContext& c, uint8_t* b) {
    destroyed = StackArgument(b, c, 9);
    from_peer = StackArgument(b, c, 10);
  });
  InstallFunctionTable();
  EXPECT_EQ(Call(slots::ExplosionMessageHandle, {m}).u32(), 1u);
  EXPECT_NE(View<ObjectRecord>(base(), d).state & 0x04u, 0u);
  ASSERT_EQ(started.count(), 1u);
  EXPECT_EQ(started.last().r[0], 0u);
  EXPECT_EQ(started.last().r[2], 0x5E600000u);
  EXPECT_EQ(started.last().r[3], 33u);
  // The room list is passed as an address inside the message, so the pointer is good only for as
  // long as the message is.
  EXPECT_EQ(started.last().r[6], m + 62u);
  EXPECT_EQ(from_peer, 1u) << "checked against this stage's tables";
  EXPECT_EQ(destroyed, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tb::test
