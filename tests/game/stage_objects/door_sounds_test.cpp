/*
 * Drives the door sound routines and some object-link routines through their slots, on hand-filled
 * guest memory with the sound calls recorded. A door leads through +16 to a thing with its
 * position at +12, and a player leads through +428 to a body with its position at the same offset;
 * the distance between them sets the level. Opening a door can leave a sound handle in +240 or
 * +244, which the busy and follow tests then work on. The second bench builds rings, an active
 * list and a proximity table and checks which objects get picked.
 */
#include <cmath>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

class DoorSoundBench : public WorldBench {
 protected:
  static constexpr uint32_t kDoor = kFixture + 0x20000;
  static constexpr uint32_t kThing = kFixture + 0x20400;
  static constexpr uint32_t kPlayer = kFixture + 0x20800;
  static constexpr uint32_t kBody = kFixture + 0x20C00;

  void SetUp() override {
    WorldBench::SetUp();
    WriteF32(0x82000B7C, 1.0f);   // full level inside this
    // Between distance 1 and the near distance the level drops from 0x7fff by sqrt(d - 1) * 1000 /
    // sqrt(near - 1).
    WriteF32(0x820045B4, 1000.0f);
    // Beyond the near distance the level is 20000 * (far - d) / (far - near), which reaches 0 at
    // far.
    WriteF32(0x820036E8, 20000.0f);
    WriteF32(0x820045B8, 5.0f);   // door near
    WriteF32(0x820045BC, 101.0f);  // door far
    place = &Double(slots::SetSoundPosition);
    // Both doubles read the members at call time, so a test can change the player count or the
    // pause state between two calls.
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players; });
    Double(slots::PauseWord, [this](PPCContext& c, uint8_t*) { c.r3.u64 = paused; });
    for (uint32_t k = 0; k < 252; k += 4) WriteU32(kDoor + k, 0);
    WriteU32(kDoor + 16, kThing);
    WriteF32(kThing + 12, 0.0f);
    WriteF32(kThing + 16, 0.0f);
    WriteF32(kThing + 20, 0.0f);
    WriteU32(0x82F1FA98, kPlayer);
    WriteU32(kPlayer + 428, kBody);
    Body(3.0f);
  }
  void Body(float x) {
    WriteF32(kBody + 12, x);
    WriteF32(kBody + 16, 0.0f);
    WriteF32(kBody + 20, 0.0f);
  }
  // Pairs the second argument (sound id) with the sixth (line number) of each play call from index
  // `from` on. The line tells apart two calls that play the same id.
  std::vector<std::pair<uint32_t, uint32_t>> Played(size_t from) {
    std::vector<std::pair<uint32_t, uint32_t>> v;
    for (size_t i = from; i < play_sound->count(); ++i)
      v.emplace_back(static_cast<uint32_t>(play_sound->calls[i].r[1]), static_cast<uint32_t>(play_sound->calls[i].r[5]));
    return v;
  }
  int32_t Level(float d, float n, float f) { return Call(slots::SoundLevelAtDistance, {}, {d, n, f}).s32(); }
  CallRecorder* place = nullptr;
  uint32_t players = 1, paused = 0;
};

TEST_F(DoorSoundBench, LevelCurve) {
  EXPECT_EQ(Level(1.0f, 5, 101), 0x7fff);
  EXPECT_EQ(Level(0.5f, 5, 101), 0x7fff);
  EXPECT_EQ(Level(101.0f, 5, 101), 0);
  EXPECT_EQ(Level(200.0f, 5, 101), 0);
  EXPECT_EQ(Level(2.0f, 5, 101), 0x7fff - 500);    // sqrt(1) * 1000 / sqrt(4)
  EXPECT_EQ(Level(53.0f, 5, 101), 10000);          // 20000 * 48 / 96
  // This entry takes only the distance; near 5 and far 101 come from the two words written in
  // SetUp, so the result equals the explicit call above.
  EXPECT_EQ(Call(slots::ObjectStepWithConstantsA, {}, {53.0}).s32(), 10000);
  WriteF32(0x820036E8, 1e30f);  // saturates rather than wrapping
  EXPECT_EQ(Level(53.0f, 5, 101), 0x7fffffff);
}

TEST_F(DoorSoundBench, ProximityTakesTheNearestPlayerAndIsOneOutOfRange) {
  const uint32_t point = kThing + 12;
  // The body is 3 away: sqrt(2) * 1000 / sqrt(4) is 707.1, and 707 is taken off the full level.
  EXPECT_EQ(Call(slots::ObjectProximityStep, {point}, {5, 101}).s32(), 0x7fff - 707);
  Body(200.0f);
  EXPECT_EQ(Call(slots::ObjectProximityStep, {point}, {5, 101}).s32(), 1);
  Body(101.0f);
  EXPECT_EQ(Call(slots::ObjectProximityStep, {point}, {5, 101}).s32(), 1);
  // With no players there is no distance to measure, and the result is 1 even though the body is
  // back within range.
  players = 0;
  Body(3.0f);
  EXPECT_EQ(Call(slots::ObjectProximityStep, {point}, {5, 101}).s32(), 1);
  // A second player nearer than the first.
  players = 2;
  // The first player at 200 would give 1. The second stands 53 away along y, so 10000 shows both
  // that the nearer one wins and that y counts in the distance.
  Body(200.0f);
  const uint32_t p2 = kPlayer + 0x40, b2 = kBody + 0x40;
  WriteU32(0x82F1FA9C, p2);
  WriteU32(p2 + 428, b2);
  WriteF32(b2 + 12, 0.0f);
  WriteF32(b2 + 16, 53.0f);
  WriteF32(b2 + 20, 0.0f);
  EXPECT_EQ(Call(slots::ObjectProximityStep, {point}, {5, 101}).s32(), 10000);
}

TEST_F(DoorSoundBench, OpeningSoundsByKind) {
  struct Case {
    uint32_t kind;
    std::vector<std::pair<uint32_t, uint32_t>> sounds;  // (id, line) in order
    size_t placed;
    bool held;
  };
  const Case cases[] = {
      {1, {{210, 12171}, {211, 12173}}, 1, true},
      {9, {{194, 12208}}, 0, true},
      {16, {{214, 12233}}, 1, false},
      {17, {{7, 12236}, {202, 12240}, {204, 12242}}, 2, true},
      {0, {}, 0, false},
      {18, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    WriteU32(kDoor + 164, c.kind);
    // Both handle words start empty in each case, since a held sound needs a free one; a handle
    // left by the previous kind would change the counts.
    WriteU32(kDoor + 240, 0);
    WriteU32(kDoor + 244, 0);
    const size_t from = play_sound->count(), placed = place->count();
    Call(slots::DoorOpenSound, {kDoor});
    EXPECT_EQ(Played(from), c.sounds);
    // The spot sounds are placed, then the held one follows the door.
    EXPECT_EQ(place->count() - placed, c.placed + (c.held ? 1 : 0));
    EXPECT_EQ(ReadU32(kDoor + 240) != 0, c.held);
  }
}

TEST_F(DoorSoundBench, BusyHandlesGetNoHeldSoundEvenAfterStopping) {
  WriteU32(kDoor + 164, 1);
  Call(slots::DoorOpenSound, {kDoor});
  Call(slots::DoorOpenSound, {kDoor});  // second held sound goes to +244
  const uint32_t a = ReadU32(kDoor + 240), b = ReadU32(kDoor + 244);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  // Both handle words are now taken. Stopping a sound does not zero its word, so the third opening
  // finds no free place and plays the spot sound 210 without the held 211.
  const size_t from = play_sound->count(), stops = stop_sound->count();
  Call(slots::DoorOpenSound, {kDoor});
  EXPECT_EQ(stop_sound->count() - stops, 1u);  // only +244 still played
  EXPECT_EQ(Played(from), (std::vector<std::pair<uint32_t, uint32_t>>{{210, 12171}}));
  EXPECT_EQ(ReadU32(kDoor + 240), a);
  EXPECT_EQ(ReadU32(kDoor + 244), b);
}

TEST_F(DoorSoundBench, EndSoundsAndClosingSounds) {
  struct Case {
    uint32_t kind;
    std::vector<std::pair<uint32_t, uint32_t>> opened, closed;
    size_t closing;  // sounds of the closing start
  };
  // Every sound kind: the opened and closed spot sounds with their lines.
  const Case cases[] = {
      {1, {{210, 12360}}, {{210, 12427}}, 2},  {2, {{210, 12363}}, {{210, 12430}}, 2},
      {3, {{203, 12366}}, {{203, 12433}}, 2},  {4, {{215, 12369}}, {{215, 12436}}, 2},
      {5, {}, {{187, 12439}}, 0},              {6, {}, {{7, 12442}}, 0},
      {7, {{210, 12376}}, {{210, 12445}}, 2},  {8, {{187, 12379}}, {{187, 12448}}, 2},
      {9, {{195, 12382}}, {{195, 12451}}, 1},  {10, {}, {{197, 12454}}, 0},
      {11, {}, {{199, 12457}}, 0},             {12, {}, {{201, 12460}}, 0},
      {13, {{7, 12391}}, {{7, 12463}}, 2},     {14, {{219, 12394}}, {{219, 12466}}, 1},
      {15, {{226, 12397}}, {{226, 12469}}, 1}, {16, {{215, 12400}}, {{215, 12472}}, 1},
      {17, {{203, 12403}}, {{203, 12475}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    WriteU32(kDoor + 164, c.kind);
    WriteU32(kDoor + 240, 0);
    WriteU32(kDoor + 244, 0);
    size_t from = play_sound->count();
    // Kinds 5, 6, 10, 11 and 12 sound only when fully closed. Where a kind has both end sounds the
    // id is the same, so the line is what proves which routine played it.
    Call(slots::DoorOpenedSound, {kDoor});
    EXPECT_EQ(Played(from), c.opened);
    from = play_sound->count();
    Call(slots::DoorClosedSound, {kDoor});
    EXPECT_EQ(Played(from), c.closed);
    from = play_sound->count();
    Call(slots::DoorCloseSound, {kDoor});
    EXPECT_EQ(Played(from).size(), c.closing);
  }
}

TEST_F(DoorSoundBench, HeldSoundsFollowOnlyWhenHeardAndNotPaused) {
  WriteU32(kDoor + 164, 9);
  Call(slots::DoorOpenSound, {kDoor});
  const uint32_t held = ReadU32(kDoor + 240);
  size_t n = place->count();
  Call(slots::DoorSoundsFollow, {kDoor});
  ASSERT_EQ(place->count(), n + 1);
  EXPECT_EQ(place->last().r[0], held);
  EXPECT_EQ(place->last().r[1], kThing + 12);
  paused = 1;
  Call(slots::DoorSoundsFollow, {kDoor});
  EXPECT_EQ(place->count(), n + 1);
  paused = 0;
  // At 500 the proximity level is 1 rather than 0, and that is enough for the position to be
  // updated.
  Body(500.0f);  // out of hearing still gives level 1
  Call(slots::DoorSoundsFollow, {kDoor});
  EXPECT_EQ(place->count(), n + 2);
  // With no handle reported as playing, nothing is placed, though the door was never told to drop
  // its handle.
  playing.clear();
  Call(slots::DoorSoundsFollow, {kDoor});
  EXPECT_EQ(place->count(), n + 2);
}

// Object rings, the active list and the watched objects.
class ObjectLinkBench : public WorldBench {
 protected:
  static constexpr uint32_t kObjects = kFixture + 0x30000;
  static uint32_t Obj(int i) { return kObjects + 0x100 * static_cast<uint32_t>(i); }
};

TEST_F(ObjectLinkBench, ChainIsHighest) {
  // A zero link at +200 means the object is in no ring, and alone it counts as the highest.
  WriteU32(Obj(0) + 200, 0);
  WriteU16(Obj(0) + 6, 3);
  EXPECT_EQ(Call(slots::ObjectChainIsHighest, {Obj(0)}).u32(), 1u);
  const int16_t numbers[3] = {5, 7, 7};
  for (int i = 0; i < 3; ++i) {
    WriteU16(Obj(i) + 6, static_cast<uint16_t>(numbers[i]));
    WriteU32(Obj(i) + 200, Obj((i + 1) % 3));
  }
  // The ring holds 5, 7, 7: the 5 loses, and both sevens pass because a tie does not disqualify.
  EXPECT_EQ(Call(slots::ObjectChainIsHighest, {Obj(0)}).u32(), 0u);
  EXPECT_EQ(Call(slots::ObjectChainIsHighest, {Obj(1)}).u32(), 1u);
  EXPECT_EQ(Call(slots::ObjectChainIsHighest, {Obj(2)}).u32(), 1u);
  // Read as unsigned, 0xFFFF would be the largest number in the ring; as -1 it is below 5 and 7.
  WriteU16(Obj(2) + 6, static_cast<uint16_t>(-1));  // signed comparison
  EXPECT_EQ(Call(slots::ObjectChainIsHighest, {Obj(2)}).u32(), 0u);
}

TEST_F(ObjectLinkBench, FindByNumberWalksTheActiveListForObjectsOnly) {
  // Tail -> head: an object numbered 9 of another type, then an object 9.
  const uint32_t p[3] = {kObjects + 0x1000, kObjects + 0x1080, kObjects + 0x1100};
  const uint8_t types[3] = {2, 1, 1};
  // 0x10009 is cut to 9 when stored, so all three numbers match and only the type byte rules out
  // the first.
  const int numbers[3] = {9, 0x10009, 9};
  for (int i = 0; i < 3; ++i) {
    WriteU8(p[i], types[i]);
    WriteU32(p[i] + 8, Obj(i));
    WriteU16(Obj(i) + 6, static_cast<uint16_t>(numbers[i]));
    WriteU32(p[i] + 40, i < 2 ? p[i + 1] : 0);
  }
  Double(slots::ActiveListTail, [p](PPCContext& c, uint8_t*) { c.r3.u64 = p[0]; });
  // Only the low 16 bits of the wanted number count: 0x20009 finds 9. Obj(2) matches as well, but
  // the walk from the tail meets Obj(1) first.
  EXPECT_EQ(Call(slots::FindActiveObjectByNumber, {0x20009}).u32(), Obj(1));
  EXPECT_EQ(Call(slots::FindActiveObjectByNumber, {4}).u32(), 0u);
}

TEST_F(ObjectLinkBench, FloatStepReleasesWaitingObjectsStrictlyInsideTheRadius) {
  // This is the squared radius: an object at x = 5 has squared distance 25 and is not inside.
  WriteF32(0x82004590, 25.0f);
  for (uint32_t i = 0; i < 30; ++i) WriteU32(kArmedProximityItems + 4 * i, 0);
  // Slots 0, 9, 19 and 29 of the thirty, and one word past them.
  const uint32_t slots[5] = {0, 9, 19, 29, 30};
  const float xs[5] = {3.0f, 5.0f, 1.0f, 1.0f, 1.0f};
  // Only a wait value of 1 is released. Obj(2) is at distance 1 but holds 2, so it must keep it.
  const uint16_t waits[5] = {1, 1, 2, 1, 1};
  for (int i = 0; i < 5; ++i) {
    WriteU32(kArmedProximityItems + 4 * slots[i], Obj(i));
    WriteF32(Obj(i) + 88, xs[i]);
    WriteF32(Obj(i) + 92, 0.0f);
    WriteF32(Obj(i) + 96, 0.0f);
    WriteU16(Obj(i) + 130, waits[i]);
  }
  WriteF32(kFixture, 0.0f);
  WriteF32(kFixture + 4, 0.0f);
  WriteF32(kFixture + 8, 0.0f);
  Call(slots::ObjectFloatStep, {kFixture});
  EXPECT_EQ(ReadU16(Obj(0) + 130), 0);
  EXPECT_EQ(ReadU16(Obj(1) + 130), 1);  // exactly on the radius
  EXPECT_EQ(ReadU16(Obj(2) + 130), 2);
  EXPECT_EQ(ReadU16(Obj(3) + 130), 0);  // the last slot is reached too
  EXPECT_EQ(ReadU16(Obj(4) + 130), 1);  // the word after the table is not a slot
}

}  // namespace
