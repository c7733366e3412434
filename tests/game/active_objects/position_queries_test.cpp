/*
 * Asks position records about their outline, rooms, switching, extent and ground height, and
 * checks that each kind of thing is answered by the code for that kind. Each test puts a position
 * of a chosen type in guest memory, calls the query and reads the output words, with doubles
 * standing in for the routines behind it. Output words are often filled with a marker value first,
 * so that a word cleared by the query can be told from one it never touched. The last test uses
 * the real player look-up to tie a body to its player's record.
 */
#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "characters/ground_placement.h"
#include "front_end_menus/front_end_state.h"
#include "game_hooks/game_hooks.h"
#include "players/present_players.h"
#include "player_control/player_control.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "support/player_record_builder.h"
#include "support/world_bench.h"
#include "render_models/render_models.h"

namespace {

using namespace tb;
using namespace tb::test;

class PositionQueriesTest : public WorldBench {
 protected:
  static constexpr uint32_t kOut = kFixture, kOwner = kFixture + 0x1000, kGround = kFixture + 0x2000;
  // Reads a room list up to and including its negative end mark, so the expected lists all finish
  // with -1. The size limit stops the loop after nine words when a list has no end mark, and the
  // comparison then fails instead of the read running on.
  std::vector<int32_t> Words(uint32_t at) const {
    std::vector<int32_t> out;
    for (;; at += 4) {
      out.push_back(static_cast<int32_t>(ReadU32(at)));
      if (out.back() < 0 || out.size() > 8) return out;
    }
  }
};

TEST_F(PositionQueriesTest, OutlinesComeFromTheThingsOwnRoutine) {
  // The outline's point count goes out through the third argument, so the 4 written here is what
  // the door case must find in n.
  auto& objects = Double(slots::ObjectCollisionData, [](PPCContext& c, uint8_t* b) { Store32(b, c.r5.u32, 4); });
  auto& characters = Double(slots::CharacterCollisionShape);
  auto& hook = Double(slots::PlayerOutlineHook);
  auto& player = Double(slots::PlayerCollisionShape, [](PPCContext& c, uint8_t* b) { Store32(b, c.r5.u32, 6); });
  const uint32_t v = kOut, n = kOut + 4, top = kOut + 8, bottom = kOut + 12;
  struct Case {
    uint8_t type;
    uint32_t count;
  };
  // The door alone gets points. The other three kinds must still have both words cleared from 0x99
  // to 0, or a caller would use a stale outline left by an earlier query.
  for (Case c : {Case{kThingDoor, 4}, Case{kThingModelObject, 0}, Case{kThingPlayerBody, 0}, Case{kThingEffect, 0}}) {
    WriteU32(v, 0x99);
    WriteU32(n, 0x99);
    const uint32_t p = PutPosition(base(), 1, {c.type, kOwner});
    Call(slots::PositionCollisionData, {p, v, n, top, bottom});
    EXPECT_EQ(ReadU32(n), c.count) << int(c.type);
    EXPECT_EQ(ReadU32(v), 0u);
  }
  ASSERT_EQ(objects.count(), 1u);
  EXPECT_EQ(objects.last().r[3], top);
  EXPECT_EQ(objects.last().r[4], bottom);
  EXPECT_EQ(hook.count(), 1u);  // the port's flag may leave the player out
  // The hook is a double that does nothing here, so the player's own routine is not reached
  // through the ordinary query. The full query below goes to it directly, without the hook.
  EXPECT_EQ(player.count(), 0u);
  // No height addresses are given in this call, yet the player routine writes heights, so the
  // query must supply words of its own.
  Call(slots::PositionCollisionDataFull, {PutPosition(base(), 1, {kThingPlayerBody}), v, n});
  EXPECT_EQ(ReadU32(n), 6u);
  ASSERT_EQ(player.count(), 1u);
  EXPECT_NE(player.last().r[3], 0u);  // heights go to words of its own
  Call(slots::PositionCollisionData, {PutPosition(base(), 1, {kThingCharacter, kOwner}), v, n, top, bottom});
  EXPECT_EQ(characters.count(), 1u);
}

// The port's hook gives the player's outline unless its single-view flag is
// set; then the outline words stay as the caller cleared them.
TEST_F(PositionQueriesTest, APlayersOutlineThroughThePortsFlag) {
  auto& player = Double(slots::PlayerCollisionShape, [](PPCContext& c, uint8_t* b) { Store32(b, c.r5.u32, 6); });
  const uint32_t v = kOut, n = kOut + 4, top = kOut + 8, bottom = kOut + 12;
  const uint32_t p = PutPosition(base(), 1, {kThingPlayerBody, kOwner});
  // Any non-zero flag byte counts as set, with 0x80 guarding against a test of the lowest bit
  // alone.
  for (auto [flag, count] : {std::pair<uint8_t, uint32_t>{0, 6}, {1, 0}, {0x80, 0}}) {
    WriteU8(fe::kPortSingleViewFlag, flag);
    WriteU32(n, 0x99);
    Call(slots::PositionCollisionData, {p, v, n, top, bottom});
    EXPECT_EQ(ReadU32(n), count) << int(flag);
  }
  // Of the three rounds, the one with the flag at 0 makes this single call, with the caller's
  // addresses passed on unchanged.
  ASSERT_EQ(player.count(), 1u);
  EXPECT_EQ(player.last().r[0], p);
  EXPECT_EQ(player.last().r[1], v);
  EXPECT_EQ(player.last().r[4], bottom);
}

TEST_F(PositionQueriesTest, RoomListsAsWords) {
  WriteU8(kGround + 3, 12);
  // The call on the left of the comma runs before Words reads its output. With ground present an
  // object gives its own rooms 3 and 9; with ground 0, as in the next call, the list is just the
  // end mark.
  EXPECT_EQ((Call(slots::PositionTypeStep, {PutPosition(base(), 1, {kThingObject, 0, 0, 0, 0, {3, 9}, kGround}), kOut}),
             Words(kOut)),
            (std::vector<int32_t>{3, 9, -1}));
  Call(slots::PositionTypeStep, {PutPosition(base(), 1, {kThingObject, 0, 0, 0, 0, {3, 9}, 0}), kOut});
  EXPECT_EQ(Words(kOut), (std::vector<int32_t>{-1}));
  Call(slots::PositionRoomList, {PutPosition(base(), 1, {kThingPlayerBody, 0, 0, 0, 0, {3, 9}, kGround}), kOut});
  // A player's body answers with the room byte of the ground it stands on, 12, and not with the 3
  // and 9 stored in its position.
  EXPECT_EQ(Words(kOut), (std::vector<int32_t>{12, -1}));
}

TEST_F(PositionQueriesTest, SwitchesAndSizes) {
  auto& chars = Double(slots::CharacterSetCollidable);
  // A player's body goes through the player code, which switches the body's
  // character as well.
  Double(slots::FindPlayerIndexByObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  auto& objects = Double(slots::SetObjectEnabled);
  for (uint8_t type : {kThingCharacter, kThingPlayerBody, kThingObject, kThingDoor, kThingModelObject, kThingEffect})
    Call(slots::SetPositionEnabled, {PutPosition(base(), 1, {type, kOwner}), 2});
  // The six kinds split into two characters (the character and the player's body), three objects
  // and the effect, which reaches neither routine.
  ASSERT_EQ(chars.count(), 2u);
  for (const RecordedCall& call : chars.calls) {
    EXPECT_EQ(call.r[0], kOwner);
    EXPECT_EQ(call.r[1], 2u);  // any non-zero switches on
  }
  EXPECT_EQ(objects.count(), 3u);

  for (uint32_t a : {kOut, kOut + 4, kOut + 8}) WriteF32(a, 9.0f);
  Call(slots::PositionGroundValue, {PutPosition(base(), 1, {kThingEffect}), kOut, kOut + 4, kOut + 8});
  EXPECT_EQ(ReadF32(kOut), 0.0f);
  // An effect has its first output set to 0 and the other two left as they were, so callers cannot
  // count on those being written.
  EXPECT_EQ(ReadF32(kOut + 4), 9.0f);
  EXPECT_EQ(ReadF32(kOut + 8), 9.0f);
  // A character's band comes from its record through the character code's extent.
  WriteF32(kOwner + 36, 0.75f);
  WriteF32(kOwner + 40, 4.0f);
  WriteF32(kConstB84, 1.5f);
  Call(slots::PositionGroundValue, {PutPosition(base(), 1, {kThingCharacter, kOwner}), kOut, kOut + 4, kOut + 8});
  EXPECT_EQ(ReadF32(kOut), 0.75f);
  // The upper value is the record's 4.0 less the constant 1.5, giving 2.5. The constant itself
  // comes out as the third value.
  EXPECT_EQ(ReadF32(kOut + 4), 2.5f);
  EXPECT_EQ(ReadF32(kOut + 8), 1.5f);
}

TEST_F(PositionQueriesTest, BaseHeights) {
  WriteF32(kOwner + 172, 2.5f);
  EXPECT_EQ(Call(slots::PositionBaseHeight, {PutPosition(base(), 1, {kThingCharacter, kOwner})}).f32(), 2.5f);
  // Each player's body stands on its own player's ground, the fourth's
  // included; an index past the four (the word after the table holds a
  // record) or of no player gives the default.
  const uint32_t players = kFixture + 0x3000;
  // Five records for a table of four: the fifth pointer sits just past the end. An index of 4 that
  // was not refused would read it and answer 5.25 instead of 0.
  for (uint32_t i = 0; i < 5; ++i) {
    WriteU32(kPlayerRecords + 4 * i, players + 0x400 * i);
    WriteF32(players + 0x400 * i + 376, 1.25f + static_cast<float>(i));
  }
  WriteF32(1 + 376, 9.0f);  // what a record at address 1 would answer
  int32_t index = 0;
  Double(slots::FindPlayerIndexByObject, [&](PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint32_t>(index); });
  const uint32_t body = PutPosition(base(), 2, {kThingPlayerBody});
  // Index 3 is the last valid player and 4 the first refused one, while -1 is the look-up's answer
  // for a body that belongs to no player.
  for (int32_t i : {0, 1, 3, 4, -1}) {
    index = i;
    EXPECT_EQ(Call(slots::PositionBaseHeight, {body}).f32(), i >= 0 && i < 4 ? 1.25f + static_cast<float>(i) : 0.0f)
        << i;
  }
  EXPECT_EQ(Call(slots::PositionBaseHeight, {PutPosition(base(), 3, {kThingObject})}).f32(), 0.0f);
}

// With the real look-up: the fourth player's body finds the fourth player.
TEST_F(PositionQueriesTest, TheFourthPlayersBodyStandsOnItsOwnGround) {
  const uint32_t players = kFixture + 0x10000;
  const uint32_t body = PutPosition(base(), 2, {kThingPlayerBody});
  for (uint32_t i = 0; i < 4; ++i) {
    // Only the fourth record names this body; the other three hold 0. A look-up that stopped after
    // fewer than four players would find no owner and the height would not be 1.25 + 3 = 4.25.
    PlayerRecordBuilder(base(), players + 0x4000 * i).Slot(i).Body(i == 3 ? body : 0);
    WriteF32(players + 0x4000 * i + 376, 1.25f + static_cast<float>(i));
  }
  EXPECT_EQ(Call(slots::PositionBaseHeight, {body}).f32(), 4.25f);
}

}  // namespace
