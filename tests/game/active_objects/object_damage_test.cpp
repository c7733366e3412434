// The damage account of placed objects: acceptance by weapon and kind, the
// booking whole and destroyed, glass, kind results, the tree walk and the
// damage notice of a networked game.
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "support/unplaced_notes.h"
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "lobby_control/stage_objects_net.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/setup_records.h"
#include "core_random/core_random.h"
#include "game_setup/game_setup.h"
#include "net_transport/net_transport.h"
#include "players/present_players.h"
#include "support/scripted_draws.h"
#include "support/world_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

class ObjectDamageTest : public WorldBench {
 protected:
  static constexpr uint32_t kObject = kFixture + 0x1000, kPoint = kFixture + 0x800;
  static constexpr uint32_t kLobby = kFixture + 0x900;
  static constexpr float kScale = 2.0f, kLevel = 255.0f;

  void SetUp() override {
    WorldBench::SetUp();
    WriteF32(kUnplacedBase + 0xC400, kScale);
    WriteF32(0x82000B80, kLevel);
    WriteF32(0x82000AD8, 1.0f);
    WriteF32(0x82000A80, 0.0f);
    WriteF32(0x82000F44, 3.0f);
    WriteF32(0x820030B4, 0.0f);  // destroyed level = the truncated account
    destruction = &Double(slots::ObjectDestructionStep);
    release = &Double(slots::ReleaseAttachedObject);
    glass = &Double(slots::BreakGlassObject);
    send = &Double(slots::ObjectDamageSend);
    Double(slots::NetStageObjectTableGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = kLobby; });
  }
  // An object of `kind` with its position record `index`, account and limit.
  uint32_t Object(uint8_t kind, uint32_t flags8 = 0, float account = 0, float limit = 10, uint32_t at = kObject,
                  int32_t index = 2) {
    const uint32_t position = PutPosition(base(), index, {kThingObject});
    WriteU32(position + 56, 0xFFFFFFFF);
    PutObject(base(), at, {kind, position, 0, flags8});
    WriteU8(at + 2, 0);
    WriteF32(at + 112, account);
    WriteF32(at + 116, limit);
    return at;
  }
  void Destroyed(uint32_t at = kObject) { WriteU8(at + 2, 0x80); }
  void Damage(float damage, uint32_t weapon, uint32_t source = 1, uint32_t at = kObject) {
    Call(slots::DamageObject, {at, 0, kPoint, weapon, source}, {damage});
  }
  float Account(uint32_t at = kObject) const { return ReadF32(at + 112); }
  CallRecorder *destruction = nullptr, *release = nullptr, *glass = nullptr, *send = nullptr;
};

TEST_F(ObjectDamageTest, AcceptanceByWeaponKindAndFlags) {
  struct Case {
    uint8_t kind;
    uint32_t flags, weapon;
    bool booked;
  };
  const Case cases[] = {
      {3, 0, 12, true},          {3, 0x20000, 12, false},   // weapon-proof (also refused by hit permission)
      {3, 0, 0, true},           {3, 0x1000000, 0, false},  // kind value 0: refused by 0x1000000
      {7, 0, 0, false},          {7, 0x800000, 0, true},    // kind value 1: needs 0x800000
      {7, 0x800000, 12, false},                             // a prop hit by a weapon books nothing
      {1, 0, 12, false},                                    // never hittable
      {21, 0x20000, 0, true},                               // weapon-proof does not stop weapon 0
  };
  for (const Case& c : cases) {
    Object(c.kind, c.flags | (c.kind == 21 ? 0x800000u : 0u));
    Damage(1.5f, c.weapon);
    EXPECT_EQ(Account(), c.booked ? 3.0f : 0.0f) << int(c.kind) << " " << std::hex << c.flags << " " << c.weapon;
    EXPECT_EQ(destruction->count() > 0, c.booked && c.kind != 42);
    destruction->calls.clear();
  }
}

TEST_F(ObjectDamageTest, WeaponHitsOnPropsAndItemsOnlyArmThem) {
  // The subtype is the prop's 32-bit ammunition word.
  Object(7);
  WriteU32(kObject + 128, 5);
  Damage(4, 12);
  EXPECT_EQ(ReadU32(kObject + 8), 0x10000000u);
  WriteU32(kObject + 128, 0x00050000);  // 5 in the high half is another subtype
  WriteU32(kObject + 8, 0);
  Damage(4, 12);
  EXPECT_EQ(ReadU32(kObject + 8), 0u);
  WriteU32(kObject + 128, 10);
  WriteU32(kObject + 8, 0);
  Damage(4, 12);
  EXPECT_EQ(ReadU32(kObject + 8), 0u);

  for (auto [item, timer] : {std::pair<uint8_t, uint16_t>{26, 0}, {30, 99}}) {
    Object(8);
    WriteU8(kObject + 128, item);
    WriteU16(kObject + 130, 99);
    Damage(4, 12);
    EXPECT_EQ(ReadU16(kObject + 130), timer) << int(item);
    EXPECT_EQ(Account(), 0.0f);
  }
  EXPECT_EQ(destruction->count(), 0u);
}

// In a networked game a weapon hit lets a waiting item of codes 27 to 29 go
// when the hitting player's network value is set; any other case keeps it waiting.
TEST_F(ObjectDamageTest, ANetworkHitReleasesAWaitingItemOfTheThreeCodes) {
  uint32_t network = 1, multiplayer = 1;
  Double(slots::IsNetworkGame, [&](PPCContext& c, uint8_t*) { c.r3.u64 = network; });
  Double(slots::NetMultiplayerFlagGet, [&](PPCContext& c, uint8_t*) { c.r3.u64 = multiplayer; });
  auto& value = Double(slots::PlayerNetValue, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 1 ? 1 : 0; });
  struct Case {
    uint8_t item;
    uint32_t network, multiplayer, source, hold_after;
  };
  for (const Case& c : {Case{27, 1, 1, 1, 0}, Case{28, 1, 1, 1, 0}, Case{29, 1, 1, 1, 0}, Case{26, 1, 1, 1, 5},
                        Case{33, 1, 1, 1, 5}, Case{28, 0, 1, 1, 5}, Case{28, 1, 0, 1, 5}, Case{29, 1, 1, 2, 5}}) {
    network = c.network;
    multiplayer = c.multiplayer;
    Object(8);
    WriteU8(kObject + 128, c.item);
    WriteU16(kObject + 130, 99);
    WriteU32(kObject + 136, 5);
    Damage(4, 12, c.source);
    EXPECT_EQ(ReadU32(kObject + 136), c.hold_after) << int(c.item) << " " << c.network << c.multiplayer << c.source;
    EXPECT_EQ(ReadU16(kObject + 130), 0u) << int(c.item);
    EXPECT_EQ(Account(), 0.0f);
  }
  EXPECT_EQ(value.last().r[0], 2u);
}

TEST_F(ObjectDamageTest, BookingArgumentsAndOrder) {
  Object(3, 0, 1.0f);
  std::vector<std::string> order;
  Double(slots::ReleaseAttachedObject, [&](PPCContext&, uint8_t*) { order.push_back("release"); });
  Double(slots::ObjectDestructionStep, [&](PPCContext& c, uint8_t* b) {
    order.push_back("destroy");
    EXPECT_EQ(c.r3.u32, kObject);
    EXPECT_EQ(c.r4.u32, kPoint);
    EXPECT_EQ(c.r5.u32, 2u);
    EXPECT_EQ(LoadF32(b, kObject + 112), 1.0f + 0.5f * kScale);  // booked before the check
  });
  Damage(0.5f, 12, 2);
  EXPECT_EQ(order, (std::vector<std::string>{"release", "destroy"}));
  EXPECT_EQ((ReadU32(kObject + 100) >> 17) & 3, 2u);
}

TEST_F(ObjectDamageTest, DestroyedObjectsMoveOneStageAtMost) {
  struct Case {
    float account, damage, after;
  };
  const Case cases[] = {
      {5.0f, 10.0f, 8.0f},  // level 5: cap 3
      {5.0f, 0.2f, 6.0f},   // below the unit constant: one unit
      {5.0f, 2.0f, 7.0f},   // between: as given
      {0.0f, 9.0f, 4.0f},   // level 0: cap 4
  };
  for (const Case& c : cases) {
    Object(3, 0, c.account);
    Destroyed();
    Damage(c.damage, 12);
    EXPECT_EQ(Account(), c.after) << c.account << " " << c.damage;
  }
  // Stage -1 books like a whole object.
  Object(3, 0, -3.0f);
  Destroyed();
  Damage(1.0f, 12);
  EXPECT_EQ(Account(), -3.0f + kScale);
}

TEST_F(ObjectDamageTest, GlassShattersWhenTheAccountReachesTheLimit) {
  for (auto [damage, broken] : {std::pair<float, bool>{4.5f, false}, {5.0f, true}}) {
    glass->calls.clear();
    Object(47, 0, 0, 10);
    Damage(damage, 12);
    EXPECT_EQ(glass->count(), broken ? 1u : 0u) << damage;
    if (broken) {
      EXPECT_EQ(glass->last().r[0], kObject);
    }
  }
  EXPECT_EQ(destruction->count(), 0u);
  EXPECT_EQ(release->count(), 0u);
}

TEST_F(ObjectDamageTest, KindResults) {
  // Kind 13: touched by any accepted damage, armed when just destroyed.
  Object(13);
  Damage(1, 12);
  EXPECT_EQ(ReadU32(kObject + 8), 0x40000000u);
  Double(slots::ObjectDestructionStep, [](PPCContext& c, uint8_t* b) {
    Store8(b, c.r3.u32 + 2, 0x80);
    StoreF32(b, c.r3.u32 + 112, 0);
  });
  Damage(1, 12);
  EXPECT_EQ(ReadU32(kObject + 8), 0x50000000u);

  // Kind 11: its four slots get the spent record.
  Object(11);
  for (unsigned k = 0; k < 4; ++k) WriteU16(kObject + 132 + 116 * k, 7);
  Damage(1, 12);
  for (unsigned k = 0; k < 4; ++k) {
    EXPECT_EQ(ReadU32(kObject + 128 + 116 * k), kUnplacedBase + 0xF3EA00);
    EXPECT_EQ(ReadU16(kObject + 132 + 116 * k), 0u);
  }

  // Kind 36: the stage state starts at its position.
  CallRecorder& stage = Double(slots::StartStageStateB);
  Object(36);
  Damage(1, 12);
  ASSERT_EQ(stage.count(), 1u);
  EXPECT_EQ(stage.last().r[0], kObject + 88);
  Damage(1, 12);  // destroyed in stage 0: left alone
  EXPECT_EQ(stage.count(), 1u);
}

TEST_F(ObjectDamageTest, AJustDestroyedKindTwentyReleasesOneSmallerObject) {
  std::deque<uint32_t> draws;
  Double(slots::RandomInt, [&draws](PPCContext& c, uint8_t*) { c.r3.u64 = NextScriptedDraw(draws); });
  Double(slots::ObjectDestructionStep, [](PPCContext& c, uint8_t* b) {
    Store8(b, c.r3.u32 + 2, 0x80);
    StoreF32(b, c.r3.u32 + 112, 0);
  });
  const uint32_t spare = kFixture + 0x4000;
  std::deque<uint32_t> records;
  auto& take = Double(slots::TakeSpawnedObjectRecord, [&records](PPCContext& c, uint8_t*) {
    c.r3.u64 = NextScriptedDraw(records);
  });
  uint32_t created_position = kFixture + 0x5000;
  auto& create = Double(slots::CreateObjectInstance, [&created_position](PPCContext& c, uint8_t* b) {
    Store32(b, c.r3.u32 + 16, created_position);
    c.r3.u64 = created_position;
  });
  auto& attach = Double(slots::AttachChildPosition);
  WriteF32(kUnplacedBase + 0xE43C, 40.0f);
  WriteU32(kAssetTable + 16 * 300, kFixture + 0x6000);
  WriteU32(kAssetTable + 16 * 301, kFixture + 0x6100);
  const auto slots_of = [this](std::initializer_list<std::array<uint16_t, 2>> list) {
    for (unsigned i = 0; i < 13; ++i) WriteU16(kObject + 128 + 4 * i, 0xFFFF), WriteU16(kObject + 130 + 4 * i, 0);
    unsigned i = 0;
    for (const auto& s : list) {
      WriteU16(kObject + 128 + 4 * i, s[0]), WriteU16(kObject + 130 + 4 * i, s[1]);
      ++i;
    }
  };

  // From slot 11 on: 11 is off, 12 has no model, 0 gives no record, 1 is taken.
  Object(20, 0x10000);
  slots_of({{300, 1}, {301, 1}, {300, 1}});
  WriteU16(kObject + 128 + 4 * 11, 300);
  WriteU16(kObject + 128 + 4 * 12, 0xFFFF), WriteU16(kObject + 130 + 4 * 12, 1);
  WriteU16(kObject + 128 + 4 * 10, 300), WriteU16(kObject + 130 + 4 * 10, 1);  // before R: not reached
  draws = {1, 5};  // R = (1 + 2 x 5) mod 13 = 11
  records = {0, spare};
  for (uint32_t k = 0; k < 132; ++k) WriteU8(spare + k, 0xAA);
  Damage(1, 12);
  EXPECT_EQ(take.count(), 2u);
  ASSERT_EQ(create.count(), 1u);
  EXPECT_EQ(create.last().r[0], spare);
  EXPECT_EQ(create.last().r[1], kFixture + 0x6100u);
  EXPECT_EQ(create.last().r[2], 0u);
  EXPECT_EQ(create.last().r[3], 0u);
  ASSERT_EQ(attach.count(), 1u);
  EXPECT_EQ(attach.last().r[0], created_position);
  EXPECT_EQ(attach.last().r[1], ReadU32(kObject + 16));
  // The template: a kind-7 prop with an identity matrix at the origin.
  EXPECT_EQ(ReadU8(spare), 1);
  EXPECT_EQ(ReadU8(spare + 1), 0);
  EXPECT_EQ(ReadU8(spare + 3), 7);
  EXPECT_EQ(ReadU16(spare + 4), 301);
  EXPECT_EQ(ReadU16(spare + 6), 0xFFFF);
  EXPECT_EQ(ReadU32(spare + 8), 1u);
  EXPECT_EQ(ReadU32(spare + 12), 0u);
  for (unsigned k = 0; k < 16; ++k) EXPECT_EQ(ReadF32(spare + 24 + 4 * k), k % 5 == 0 ? 1.0f : 0.0f) << k;
  EXPECT_EQ(ReadF32(spare + 92), 0.0f);
  EXPECT_EQ(ReadU32(spare + 108), 0u);
  EXPECT_EQ(ReadF32(spare + 116), 40.0f);
  EXPECT_EQ(ReadU32(spare + 120), 0xFFFFFF00u);
  EXPECT_EQ(ReadU32(spare + 124), 0xFFFFFF00u);
  EXPECT_EQ(ReadU32(spare + 128), 1u);  // slot 1: 1 + 1 = 2 is stored as 1

  // Slot 2 stores 3; a failed instance attaches nothing.
  Object(20, 0x10000);
  slots_of({{0xFFFF, 1}, {0xFFFF, 1}, {300, 1}});
  draws = {0, 1};  // R = 2
  records = {spare};
  created_position = 0;
  attach.calls.clear();
  Damage(1, 12);
  EXPECT_EQ(ReadU32(spare + 128), 3u);
  EXPECT_EQ(attach.count(), 0u);

  // Every slot off: nothing taken, each slot visited once.
  Object(20, 0x10000);
  slots_of({});
  take.calls.clear();
  draws = {0, 3};
  Damage(1, 12);
  EXPECT_EQ(take.count(), 0u);
  EXPECT_TRUE(draws.empty());
}

TEST_F(ObjectDamageTest, TheForwardSkipsObjectsThatIgnoreDirectShots) {
  Object(3, 0, 0, 10);
  // The caller's registers: r4 unused, then point, item and player one on.
  Call(slots::DamageObjectForward, {kObject, 0x12345678, kPoint, 12, 2}, {1.5});
  EXPECT_EQ(Account(), 1.5f * kScale);
  ASSERT_EQ(destruction->count(), 1u);
  EXPECT_EQ(destruction->last().r[1], kPoint);
  EXPECT_EQ(destruction->last().r[2], 2u);
  WriteU32(kObject + 12, 0x4000);
  Call(slots::DamageObjectForward, {kObject, 0, kPoint, 12, 3}, {1.5});
  EXPECT_EQ(Account(), 1.5f * kScale);
  EXPECT_EQ((ReadU32(kObject + 100) >> 17) & 3, 2u);  // not even the source is recorded
}

TEST_F(ObjectDamageTest, GaugeFollowsTheAccount) {
  Object(21, 0x800000, 0, 10);
  WriteF32(kObject + 128, 8.0f);
  Damage(2.5f, 0);  // account 5 of 10
  EXPECT_EQ(ReadF32(kObject + 132), 4.0f);
}

TEST_F(ObjectDamageTest, JustDestroyedObjectsLetTheirChildrenGoLastFirst) {
  Object(3);
  const uint32_t parent = ReadU32(kObject + 16);
  const uint32_t a = PutPosition(base(), 5, {kThingObject}), b = PutPosition(base(), 6, {kThingObject});
  LinkChildPosition(base(), a, parent);
  LinkChildPosition(base(), b, parent);
  Double(slots::ObjectDestructionStep, [](PPCContext& c, uint8_t* m) {
    Store8(m, c.r3.u32 + 2, 0x80);
    StoreF32(m, c.r3.u32 + 112, 0);
  });
  Damage(1, 12);
  ASSERT_EQ(release->count(), 3u);
  EXPECT_EQ(release->calls[0].r[0], parent);
  const uint32_t last = ReadU32(parent + 36);
  EXPECT_EQ(release->calls[1].r[0], last);
  EXPECT_EQ(release->calls[2].r[0], last == a ? b : a);
  EXPECT_EQ(release->calls[2].r[1], 1u);
}

TEST_F(ObjectDamageTest, NetworkNoticeAndGate) {
  network_game = multiplayer = 1;
  Object(3, 0, 0, 10);
  Damage(1, 12);  // no network id: damaged, no notice
  EXPECT_EQ(Account(), 2.0f);
  EXPECT_EQ(send->count(), 0u);

  WriteU32(ReadU32(kObject + 16) + 56, 7);
  Damage(1.5f, 12);  // account 5 of 10
  ASSERT_EQ(send->count(), 1u);
  const RecordedCall& s = send->last();
  EXPECT_EQ(s.r[0], kLobby);
  EXPECT_EQ(s.r[1], 7u);
  EXPECT_EQ(s.r[2], 127u);
  EXPECT_EQ(s.r[3], 0u);

  Damage(10, 12);  // over the limit: clamped to the level scale
  EXPECT_EQ(send->last().r[2], 255u);

  // A destroyed object outside stage -1 takes nothing in a networked game.
  Object(3, 0, 6.0f);
  Destroyed();
  Damage(1, 12);
  EXPECT_EQ(Account(), 6.0f);
}

TEST_F(ObjectDamageTest, TreeDamagesChildrenFirstAndStopsAtTreeProof) {
  Object(3, 0, 0, 10, kObject, 2);
  Object(3, 0, 0, 10, kObject + 0x200, 3);
  const uint32_t root = ReadU32(kObject + 16), child = ReadU32(kObject + 0x200 + 16);
  LinkChildPosition(base(), child, root);
  std::vector<uint32_t> order;
  Double(slots::ObjectDestructionStep, [&](PPCContext& c, uint8_t*) { order.push_back(c.r3.u32); });
  Call(slots::DamageObjectTree, {root, 0, kPoint, 32, 1}, {1.0});
  EXPECT_EQ(order, (std::vector<uint32_t>{kObject + 0x200, kObject}));
  EXPECT_EQ(Account(), kScale);
  EXPECT_EQ(Account(kObject + 0x200), kScale);

  // The AI's source -1 leaves bits 17..31 set, the tree-proof bit among them.
  Damage(1, 29, 0xFFFFFFFF);
  EXPECT_EQ(ReadU32(kObject + 100) & 0xFFFE0000u, 0xFFFE0000u);
  Call(slots::DamageObjectTree, {root, 0, kPoint, 32, 0xFFFFFFFF}, {1.0});
  EXPECT_EQ(Account(), 2 * kScale);
  EXPECT_EQ(Account(kObject + 0x200), kScale);
}

}  // namespace

namespace {

class RemoteObjectDamageTest : public ObjectDamageTest {
 protected:
  void SetUp() override {
    ObjectDamageTest::SetUp();
    WriteF32(kUnplacedBase + 0xC408, 1.0f / 255.0f);
    destroy = &Double(slots::DestroyObjectRemote);
  }
  void Notice(float level, uint32_t destroyed, uint32_t at = kObject) {
    Call(slots::RemoteObjectStep, {at, 0, destroyed}, {level});
  }
  CallRecorder* destroy = nullptr;
};

// On a player's copy the scale reads 0: the notice undoes the sender's
// scale, the image's largest level (at 0 every notice repaired the object).
TEST_F(RemoteObjectDamageTest, WithoutItsScaleANoticeUndoesTheSendersRange) {
  UnplacedNotes notes;
  WriteF32(kUnplacedBase + 0xC408, 0.0f);
  WriteF32(kConstB80, 255.0f);
  Object(3, 0, 3.0f, 10);
  Notice(127.5f, 0);
  EXPECT_FLOAT_EQ(Account(), 5.0f);
  EXPECT_EQ(notes.About("kReceiveScale"),
            "kReceiveScale reads 0: another console's damage notices are undone by the sender's own scale");
}

TEST_F(RemoteObjectDamageTest, LevelIsCheckedClampedAndApplied) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    float level, account;
  };
  const Case cases[] = {
      {127.5f, 127.5f / 255.0f * 10},  // scaled to a share of the limit
      {1000.0f, 10.0f},                 // clamped to the largest level
      {-40.0f, 0.0f},                   // and to zero
      {nan, 3.0f},                      // not a number: ignored
      {inf, 3.0f},
  };
  for (const Case& c : cases) {
    Object(3, 0, 3.0f, 10);
    Notice(c.level, 0);
    EXPECT_FLOAT_EQ(Account(), c.account) << c.level;
  }
  EXPECT_EQ(destroy->count(), 0u);
}

// A notice from another machine moves an armour's gauge with its account;
// the same word of another kind is not a gauge and keeps its value.
TEST_F(RemoteObjectDamageTest, TheGaugeFollowsARemoteLevelOnArmourAlone) {
  Object(21, 0x800000, 0, 10);
  WriteF32(kObject + 128, 8.0f);
  WriteF32(kObject + 132, 8.0f);
  Notice(127.5f, 0);  // account 5 of 10
  EXPECT_FLOAT_EQ(ReadF32(kObject + 132), 4.0f);
  Object(3, 0, 0, 10);
  WriteF32(kObject + 128, 8.0f);
  WriteF32(kObject + 132, 7.0f);
  Notice(127.5f, 0);
  EXPECT_EQ(ReadF32(kObject + 132), 7.0f);
}

TEST_F(RemoteObjectDamageTest, RefusedObjectsAreLeftAlone) {
  for (auto [kind, flags] : {std::pair<uint8_t, uint32_t>{3, 0x20000}, {1, 0}, {8, 0}}) {
    Object(kind, flags, 3.0f, 10);
    Notice(200, 1);
    EXPECT_EQ(Account(), 3.0f) << int(kind);
  }
  Notice(200, 1, 0);  // an unknown object
  EXPECT_EQ(destroy->count(), 0u);
  EXPECT_EQ(release->count(), 0u);
}

TEST_F(RemoteObjectDamageTest, DestroyedNoticeBreaksGlassOrDestroys) {
  Object(42, 0, 0, 10);
  Notice(255, 1);
  EXPECT_EQ(glass->count(), 1u);
  Object(3, 0, 0, 10);
  Notice(255, 1);
  ASSERT_EQ(destroy->count(), 1u);
  EXPECT_EQ(destroy->last().r[0], kObject);
  EXPECT_EQ(release->count(), 1u);
}

}  // namespace
