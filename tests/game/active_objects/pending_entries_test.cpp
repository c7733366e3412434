// The pending entries: registration, ageing and what is drawn.
#include <array>

#include "character_models/character_models.h"
#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "render_front/render_front.h"
#include "active_objects/pending_entries.h"
#include "game/game_menus/menus_bench.h"
#include "world_geometry/room_data.h"
#include "game_state.h"
#include "active_objects/active_objects.h"
#include "render_models/render_models.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

// The tests work on the table in place: At gives a live reference into guest memory, so a field
// written through it is what the next slot call sees, and a field read from it is what that call
// left behind.
class PendingEntriesTest : public MenusBench {
 protected:
  uint32_t Entry(uint32_t i) const { return kPendingEntries + kPendingEntrySize * i; }
  PendingEntry& At(uint32_t i) { return View<PendingEntry>(base(), Entry(i)); }
  // Ageing takes its amount from the frame-step word, so that word has to be written before the
  // call. The cast keeps the bit pattern of a negative step, which the last part of the ageing
  // test relies on.
  void Step(int32_t ticks) {
    WriteU32(kFrameStep, static_cast<uint32_t>(ticks));
    Call(slots::TimedSpriteTick);
  }
  static constexpr uint32_t kPoint = 0x41300000;
};

TEST_F(PendingEntriesTest, TheTwentyFirstSpawnFindsNoEntryUntilOneExpires) {
  auto& random = ScriptRandom({});
  // Registration returns the address of the entry it filled. With the table empty it hands entries
  // out in index order, which is why the i-th call must answer Entry(i).
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(Call(slots::RegisterPendingEntry, {kPoint, 0, 0, 5}, {1.0}).u32(), Entry(i));
  EXPECT_EQ(random.count(), 80u);  // four numbers a spawn
  // A full table is answered with 0 and not with an entry taken from a live sprite, so callers
  // must be ready for a null address.
  EXPECT_EQ(Call(slots::RegisterPendingEntry, {kPoint, 0, 0, 5}, {1.0}).u32(), 0u);
  // Lifetime 0 is the whole mark of a free entry. Writing it here opens a hole in the middle, and
  // the next spawn must land in that hole.
  At(7).lifetime = 0;
  EXPECT_EQ(Call(slots::RegisterPendingEntry, {kPoint, 4, 0, 5}, {1.0}).u32(), Entry(7));
  EXPECT_EQ(At(7).lifetime, 1);
  EXPECT_EQ(At(7).value, 5);
  EXPECT_EQ(At(7).frames, 0x83067308u);
}

TEST_F(PendingEntriesTest, EntriesTakeTheirKindsValuesAndThePoint) {
  ScriptRandom({});
  WriteF32(kPoint, 1.0f);
  WriteF32(kPoint + 4, 2.0f);
  WriteF32(kPoint + 8, 3.0f);
  // The colour table holds one word per kind, so kind 3 reads the word at offset 12. Guest words
  // are big-endian, hence 0x11 is the first colour byte and 0x44 the last.
  WriteU32(kPendingColours + 4 * 3, 0x11223344);
  Call(slots::RegisterPendingEntry, {kPoint, 3, 0, 9}, {1.0});
  const auto& e = At(0);
  EXPECT_EQ(e.lifetime, 9);
  EXPECT_EQ(e.frames, 0x83067318u);
  EXPECT_EQ(e.position[2], 3.0f);
  EXPECT_EQ(e.colour[0], 0x11);
  EXPECT_EQ(e.colour[3], 0x44);
  EXPECT_EQ(e.age, 0);
  // The kind decides how the value 9 becomes a lifetime: kind 3 lasted 9 above, kind 6 lasts a
  // fixed-looking 100 here and kind 2 lasts 11 below.
  Call(slots::RegisterPendingEntry, {kPoint, 6, 0, 9}, {1.0});
  EXPECT_EQ(At(1).lifetime, 100);
  Call(slots::RegisterPendingEntry, {kPoint, 2, 0, 9}, {1.0});
  EXPECT_EQ(At(2).lifetime, 11);
}

TEST_F(PendingEntriesTest, AgeingFreesAnEntryInTheStepItsAgeReachesTheLifetime) {
  At(0).lifetime = 30;
  At(1).lifetime = 1;
  At(2).lifetime = 30;
  At(2).age = -100;
  // Fourteen steps of 2 bring entry 0 to age 28, still short of 30. The fifteenth, made separately
  // below, reaches 30 exactly, so the test fails if the comparison demands an age beyond the
  // lifetime.
  for (int step = 1; step <= 14; ++step) Step(2);
  EXPECT_EQ(At(0).lifetime, 30);
  EXPECT_EQ(At(1).lifetime, 0);  // one tick
  Step(2);
  EXPECT_EQ(At(0).lifetime, 0);
  // Freeing clears the lifetime but leaves the age where it stopped. A free entry can therefore
  // hold a stale age.
  EXPECT_EQ(At(0).age, 30);
  EXPECT_EQ(At(2).lifetime, 30);
  // A negative age acts as a delay: -100 plus fifteen steps of 2 gives -70.
  EXPECT_EQ(At(2).age, -70);
  Step(-5);  // added too, and never frees
  EXPECT_EQ(At(2).age, -75);
  At(3).lifetime = 4;
  // One long step takes age 0 far past lifetime 4, so an overshoot must free the entry just as an
  // exact hit does.
  Step(1000);
  EXPECT_EQ(At(3).lifetime, 0);
}

TEST_F(PendingEntriesTest, ClearingFreesEveryEntry) {
  for (uint32_t i = 0; i < 20; ++i) {
    At(i).lifetime = 5;
    At(i).age = 3;
    At(i).frames = 0x1234;
    At(i).value = 7;
  }
  Call(slots::ClearPendingEntries);
  for (uint32_t i = 0; i < 20; ++i) {
    EXPECT_EQ(At(i).lifetime, 0);
    EXPECT_EQ(At(i).age, 0);
    EXPECT_EQ(At(i).frames, 0u);
    // The value is left alone by clearing, so it says nothing about whether an entry is in use.
    EXPECT_EQ(At(i).value, 7);
  }
}

TEST_F(PendingEntriesTest, OnlyLiveVisibleEntriesAreDrawn) {
  At(0).lifetime = 10;
  At(1).lifetime = 10;
  At(1).age = -1;
  At(2).lifetime = 10;
  At(2).speed = 99.0f;  // out of view
  // Visibility is decided here by the first float argument, which carries the entry's speed: 0
  // passes the limit of 50 and 99 does not. That leaves entry 2 as the one rejected by the view
  // test.
  Double(slots::PlaneSideTest, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.f1.f64 < 50.0; });
  const uint32_t axes = 0x41400000, origin = 0x41410000, matrix = 0x41420000;
  Double(slots::CurrentPlayerWord4492, [&](PPCContext& c, uint8_t*) { c.r3.u64 = axes; });
  Double(slots::CurrentPlayerWord4484, [&](PPCContext& c, uint8_t*) { c.r3.u64 = matrix; });
  Double(slots::CurrentPlayerWord4496, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x41430000; });
  Double(slots::RoomPositionAddress, [&](PPCContext& c, uint8_t*) { c.r3.u64 = origin; });
  // Passing the argument straight through lets the draw call's first argument show which frame
  // address was picked.
  Double(slots::PickAlternateOrDefault, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32; });
  Double(slots::Matrix4PreScale);
  Double(slots::Matrix4PreTranslate);
  auto& draws = Double(slots::DrawIndexedTriangles, [this](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(tb::StackArgument(b, c, 9), 2u);
    EXPECT_EQ(tb::StackArgument(b, c, 10), 3u);
    EXPECT_EQ(tb::StackArgument(b, c, 17), 1u);
    EXPECT_EQ(tb::StackArgument(b, c, 18), 2u);
    // The second vertex's texture coordinates are (0, 0), the first's (1, 0).
    EXPECT_EQ(ReadF32(c.r6.u32 + 16), 1.0f);
    EXPECT_EQ(ReadF32(c.r6.u32 + 28 + 16), 0.0f);
    // With no axes every corner is the entry's place: times the grid, less
    // the room's origin.
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(ReadF32(c.r6.u32 + 4 * k), (std::array{5.0f, 8.0f, 11.0f}[k])) << k;
  });
  WriteF32(kStageScale, 2.0f);
  // Each corner is position times scale less origin: 3 * 2 - 1 = 5, 5 * 2 - 2 = 8 and 7 * 2 - 3 =
  // 11, the three numbers checked inside the draw double.
  for (uint32_t k = 0; k < 3; ++k) {
    WriteF32(origin + 4 * k, float(k + 1));
    At(0).position[k] = float(3 + 2 * k);
  }
  At(0).frames = 0x41440000;
  At(0).age = 3;
  Call(slots::DrawPendingEntries, {1});
  ASSERT_EQ(draws.count(), 1u);
  EXPECT_EQ(draws.last().r[0], 0x41440000u + 16 * 3);  // the frame of age 3
  EXPECT_EQ(draws.last().r[2], 0x41430000u);
}

TEST_F(PendingEntriesTest, StateWordsBesideTheTable) {
  WriteU32(kSpriteRecordWord, 0x41450000);
  WriteU32(0x41450000 + 128, 77);
  // With both the view-state word and word A at 0 the pick answers 0. Either one being non-zero is
  // enough to get the word at offset 128 of the sprite record.
  EXPECT_EQ(Call(slots::TimedSpriteWordPick).u32(), 0u);
  WriteU32(kViewStateWord, 1);
  EXPECT_EQ(Call(slots::TimedSpriteWordPick).u32(), 77u);
  WriteU32(kViewStateWord, 0);
  WriteU32(kSpriteWordA, 5);
  EXPECT_EQ(Call(slots::TimedSpriteWordPick).u32(), 77u);
  EXPECT_EQ(Call(slots::ReadWord3788).u32(), 5u);
  WriteU32(kSpriteWordB, 9);
  EXPECT_EQ(Call(slots::FrontEndScreen12Update).u32(), 9u);
}

}  // namespace
