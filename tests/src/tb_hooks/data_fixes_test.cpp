// The frame tick's data repairs: exactly their values, other data left
// alone.
#include "fixes_bench.h"
#include "players/player_hooks.h"
#include "players/player_identity.h"
#include "render_models/render_models.h"
#include "stage_objects/setup_records.h"
#include "tb_portraits/portraits.h"

namespace tb::test {
namespace {

// Checks the repairs made to the game's loaded data: each test plants values in guest memory, runs
// the tick or a single hook, and reads the memory back. The helpers build a linked list of
// position records around the first player's body and hang objects with a model number on them,
// for the stage 20 and stage 32 hooks to walk. Several tests put a near miss beside a match, since
// data that does not match must stay as it is. Some hooks remember earlier calls, such as fixes
// made once or a pass spread over frames, so the calls have to run in the order shown.
class DataFixes : public FixesBench {
 protected:
  static constexpr uint32_t kBody = 0x40300000;
  void SecondPlayer(bool present) { WriteU32(kPlayerRecords + 4, present ? 0x40110000 : 0); }
  // A world list of position records 64 bytes apart, the first player's
  // body in the middle of it.
  uint32_t Records(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t r = kBody + 64 * i;
      // Word +40 links to the record before and +44 to the one after, with 0 at both ends of the
      // list.
      WriteU32(r + 40, i > 0 ? r - 64 : 0);
      WriteU32(r + 44, i + 1 < count ? r + 64 : 0);
    }
    WriteU32(kPlayerRecords, kPlayer);
    WriteU32(kPlayer + 428, kBody + 64 * (count / 2));
    return kBody;
  }
  void Thing(uint32_t record, uint8_t type, uint32_t object, uint16_t model) {
    WriteU8(record, type);
    WriteU32(record + 8, object);
    WriteU16(object + 4, model);
  }
  std::vector<uint8_t> Rooms(uint32_t record) {
    std::vector<uint8_t> out;
    // The room list is up to eight bytes at +48, ended by 255. Seven rooms and the end mark fill
    // it.
    for (uint32_t i = 0; i < 8 && ReadU8(record + 48 + i) != 255; ++i) out.push_back(ReadU8(record + 48 + i));
    return out;
  }
};

TEST_F(DataFixes, OneTimeRecordAndPlantFixesWriteOnlyWhatMatches) {
  // This record holds the value the fix looks for, so three places change: 0x0099 becomes 0x0098,
  // 0x41 becomes 0x49 and the word at +152 becomes 0. The record at 0x82DDD610 has 0x0097 instead
  // and keeps its 77.
  WriteU16(0x82DDD220, 0x0099);
  WriteU8(0x82DDD224, 0x41);
  WriteU32(0x82DDD220 + 152, 77);
  WriteU16(0x82DDD610, 0x0097);  // another value: left alone
  WriteU32(0x82DDD610 + 152, 77);
  struct Plant {
    uint8_t kind;
    uint16_t model;
    uint32_t flags;
  } plants[] = {{3, 316, 0x00010003}, {3, 109, 0x00010000}, {3, 500, 0x00010000}, {3, 317, 0x00010000}};
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t r = hooks::kCreditsSetupRecords + 128 * i;
    WriteU8(r + 3, plants[i].kind);
    WriteU16(r + 4, plants[i].model);
    WriteU32(r + 12, plants[i].flags);
  }
  // The game's data put back, each pictured character points at its slot
  // again (without pictures loaded, the fallback).
  const auto& pictured = PortraitPictureTable();
  // The picture byte is +3 of a 12-byte character entry. The 0xAA makes the tick's write visible,
  // at the first and the last entry of the picture table.
  for (const auto& p : {pictured.front(), pictured.back()}) WriteU8(kCharacterTable + 12 * p.character + 3, 0xAA);
  LogCapture log;
  Tick();  // the first tick runs them
  for (const auto& p : {pictured.front(), pictured.back()})
    EXPECT_EQ(ReadU8(kCharacterTable + 12 * p.character + 3), kFallbackPortrait) << p.name;
  EXPECT_EQ(ReadU16(0x82DDD220), 0x0098);
  EXPECT_EQ(ReadU8(0x82DDD224), 0x49);
  EXPECT_EQ(ReadU32(0x82DDD220 + 152), 0u);
  EXPECT_EQ(ReadU16(0x82DDD610), 0x0097);
  EXPECT_EQ(ReadU32(0x82DDD610 + 152), 77u);
  // The fix clears bit 16 of the flags and keeps the rest: 0x00010003 becomes 3, and 0x00010000
  // becomes 0. The fourth record has the same bit set but is not reached.
  EXPECT_EQ(ReadU32(hooks::kCreditsSetupRecords + 12), 0x00000003u);
  EXPECT_EQ(ReadU32(hooks::kCreditsSetupRecords + 128 + 12), 0u);
  EXPECT_EQ(ReadU32(hooks::kCreditsSetupRecords + 3 * 128 + 12), 0x00010000u) << "after the walk stopped";
  EXPECT_TRUE(log.Contains("TBCE credits jungle: 2 plants and palms made drawable"));
  EXPECT_TRUE(log.Contains("TBCE community data bug-fixes applied"));
  WriteU16(0x82DDD220, 0x0099);
  Tick();
  EXPECT_EQ(ReadU16(0x82DDD220), 0x0099) << "once per run";
}

// The research aid writes the loaded image once, whole, to the working folder.
TEST_F(DataFixes, TheImageDumpWritesTheLoadedImageOnce) {
  const auto here = std::filesystem::current_path();
  // The dump goes to the working folder, so that is moved to the scratch folder for the two ticks.
  std::filesystem::current_path(scratch_.path());
  Set("tb_debug_dump_image", "true");
  WriteU32(rex::kImageBase, 0x12345678);
  Tick();
  WriteU32(rex::kImageBase, 0);
  Tick();
  // Put back before the first ASSERT, which would return early on failure and leave later tests in
  // the scratch folder.
  std::filesystem::current_path(here);
  const auto file = scratch_ / "tb_guest_image.bin";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0x1200000u);
  // Guest words are stored high byte first, so 0x12345678 reads as 12 34 56 78. Zeros here would
  // mean the second tick had written the file again.
  const std::string text = ScratchFolder::Read(file);
  EXPECT_EQ(text.substr(0, 4), "\x12\x34\x56\x78") << "the first tick's image";
}

TEST_F(DataFixes, Stage26PatchesFollowASecondPlayerInAndOut) {
  WriteU16(0x827B7FE4, 0x1111);  // -48 on stage 26
  WriteU16(0x827BDA86, 0x2222);  // 3740
  WriteU16(0x827FE8AE, 0x3333);  // stage 27's
  hooks::FirstFrameFixes(base());
  Stage(26);
  hooks::StagePatches(base());
  EXPECT_EQ(ReadU16(0x827B7FE4), 0x1111) << "one player";
  SecondPlayer(true);
  hooks::StagePatches(base());
  // ReadU16 gives 0xFFD0, which is 65488, so the cast is needed to compare it with -48.
  EXPECT_EQ(static_cast<int16_t>(ReadU16(0x827B7FE4)), -48);
  EXPECT_EQ(ReadU16(0x827BDA86), 3740);
  EXPECT_EQ(ReadU16(0x827FE8AE), 0x3333) << "another stage's entry";
  SecondPlayer(false);
  hooks::StagePatches(base());
  // 0x1111 and 0x2222 are this test's own values, so the hook must have kept what was in memory
  // before it patched.
  EXPECT_EQ(ReadU16(0x827B7FE4), 0x1111);
  EXPECT_EQ(ReadU16(0x827BDA86), 0x2222);
}

TEST_F(DataFixes, Stage20DoorsGetTheirRoomsUpToSeven) {
  Stage(20);
  const uint32_t first = Records(4);
  // Record 2 of the four is the player's body and carries no door. Two doors lie before it and one
  // after, so both links have to be followed to reach them all.
  const uint32_t a = first, b = first + 64, c = first + 192;
  Thing(a, 1, 0x40400000, 93);
  // The number at +6 of the object picks the rooms to add: 10032 gets 26 and 30, 10033 gets 17 and
  // 18.
  WriteU16(0x40400000 + 6, 10032);
  WriteBytes(a + 48, {27, 255});
  Thing(b, 1, 0x40400100, 93);
  WriteU16(0x40400100 + 6, 10033);
  WriteBytes(b + 48, {1, 2, 3, 4, 5, 6, 7, 255});
  Thing(c, 1, 0x40400200, 93);
  WriteU16(0x40400200 + 6, 10033);
  WriteBytes(c + 48, {255});
  // The stages on either side of 20 run first, while the lists are still as planted.
  for (int32_t other : {19, 21}) {
    Stage(other);
    hooks::Stage20RoomLists(base());
    EXPECT_EQ(Rooms(a), (std::vector<uint8_t>{27})) << "stage " << other;
    EXPECT_TRUE(Rooms(c).empty()) << "stage " << other;
  }
  Stage(20);
  hooks::Stage20RoomLists(base());
  EXPECT_EQ(Rooms(a), (std::vector<uint8_t>{27, 26, 30}));
  EXPECT_EQ(Rooms(b), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7})) << "full";
  EXPECT_EQ(Rooms(c), (std::vector<uint8_t>{17, 18}));
}

TEST_F(DataFixes, Stage32FlagNeedsEveryWindowModelNearlyWhole) {
  Stage(32);
  const uint32_t first = Records(3);
  for (uint32_t i = 0; i < 2; ++i) {
    // With three records the player's body is record 1, so the second window sits on that very
    // record and the first on the one before it.
    Thing(first + 64 * i, 2, 0x40400000 + 0x100 * i, 326);
    WriteF32(0x40400000 + 0x100 * i + 132, 10.0f);
  }
  struct Case {
    float a, b;
    bool flag;
  } cases[] = {{10, 9, true}, {10, 8.9f, false}, {9.5f, 9.0f, true}};
  // The float at +180 is measured against the 10 at +132: 9 still passes and 8.9 does not. One
  // window below the limit is enough to clear the flag.
  for (const auto& k : cases) {
    WriteF32(0x40400000 + 180, k.a);
    WriteF32(0x40400100 + 180, k.b);
    hooks::Model326Tick(base());  // the check runs now, then every fourth call
    EXPECT_EQ(hooks::Model326Flag(), k.flag) << k.a << " " << k.b;
    // Three idle calls complete the round of four, so the next case starts on a call that checks.
    for (int i = 0; i < 3; ++i) hooks::Model326Tick(base());
  }
  Stage(33);
  // The last case left the flag true, so it is the change of stage that clears it.
  hooks::Model326Tick(base());
  EXPECT_FALSE(hooks::Model326Flag());
}

TEST_F(DataFixes, CreditsBackdropListsDrawnOpaqueOnlyBehindTheirLead) {
  Stage(54);
  const uint32_t area = 0x40500000;
  Taken(area, 0x2000);
  const std::vector<uint8_t> list = {0x00, 0x08, 0x1A, 0x00, 0x00, 0x00, 0x47, 0x02,
                                     0x00, 0x0C, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x50};
  const std::vector<uint8_t> lead = {0x00, 0x0C, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x48};
  const uint32_t good = area + 0x400, lone = area + 0x1000;
  WriteBytes(good, list);
  // The lead 444 bytes before the list is what tells it from the lone copy, whose sixteen bytes
  // are the same.
  WriteBytes(good - 444, lead);
  WriteBytes(lone, list);
  LogCapture log;
  // The pass starts on the second frame and walks 16 MB a frame.
  for (int frame = 0; frame < 18; ++frame) hooks::CreditsBackdropTick(base());
  // Just the lowest bit of this word changes, from 0x4702 to 0x4703. The word at +16, right behind
  // the sixteen planted bytes, is set to 1 as well.
  EXPECT_EQ(ReadU32(good + 4), 0x00004703u);
  EXPECT_EQ(ReadU32(good + 16), 0x00000001u);
  EXPECT_EQ(ReadU32(lone + 4), 0x00004702u);
  EXPECT_TRUE(log.Contains("TBCE credits jungle: 1 backdrop lists drawn opaque"));
}

TEST_F(DataFixes, BootJokeScreenSkippedOnceOnItsScreen) {
  Screen(2);
  // The skip acts while this word is all ones. It then writes 3 there, and that keeps the second
  // call from acting.
  WriteU32(tb::kJumpScreen, 0xFFFFFFFF);
  WriteU32(tb::kBackSteps, 5);
  WriteU32(tb::kBackSteps + 4, 5);
  LogCapture log;
  hooks::BootSkip(base());
  EXPECT_EQ(ReadU32(tb::kBackSteps), 1u);
  EXPECT_EQ(ReadU32(tb::kBackSteps + 4), 0u);
  EXPECT_EQ(ReadU32(tb::kJumpScreen), 3u);
  WriteU32(tb::kBackSteps, 5);
  hooks::BootSkip(base());
  EXPECT_EQ(ReadU32(tb::kBackSteps), 5u) << "the word is 3 now";
  EXPECT_TRUE(log.Contains("TBBOOT skipped the Halvery-logo joke screen"));
}

TEST_F(DataFixes, RenameReachesTheGameOnlyWithAUserZeroSlot) {
  uint32_t identity_seen = 0;
  PPCContext during{};
  // Takes the place of the game's update and calls the rename hook from inside it, where the
  // planted 5 has to turn into 1. The same hook call at the end of the test, with no rename
  // running, leaves the 5 alone.
  auto& update = Double(slots::UpdatePlayerIdentities, [&](PPCContext& c, uint8_t* b) {
    during = c;
    Store32(b, 0x40600000, 5);
    CallGuest(c, b, slots::RenameIdentityHook, {0x40600000});
    identity_seen = Load32(b, 0x40600000);
    c.r31.u64 = 0xDEAD;  // the call's own register use
  });
  // A stack pointer off its alignment: the call must get 0x7FF10000 - 1024 = 0x7FF0FC00, and the
  // caller must find 0x7FF1000C again afterwards.
  ctx().r1.u64 = 0x7FF1000C;
  ctx().r31.u64 = 0x1234;
  // No slot of user 0: the request is dropped, not kept.
  hooks::RequestPlayerRename();
  hooks::RenameTick(ctx(), base());
  EXPECT_EQ(update.count(), 0u);
  // The rename needs all three: a slot pointer in the table, the in-use byte set, and user number
  // 0 at +1368.
  WriteU32(tb::kPlayerSlots + 8, kSlot);
  WriteU8(kSlot + hooks::kSlotInUse, 1);
  WriteU32(kSlot + 1368, 0);
  hooks::RenameTick(ctx(), base());
  EXPECT_EQ(update.count(), 0u) << "the earlier request was dropped";
  LogCapture log;
  hooks::RequestPlayerRename();
  hooks::RenameTick(ctx(), base());
  ASSERT_EQ(update.count(), 1u);
  EXPECT_EQ(during.r3.u64, 0u);
  EXPECT_EQ(during.r1.u64, 0x7FF10000u - 1024);
  EXPECT_EQ(identity_seen, 1u) << "the identity counts as changed while the rename runs";
  EXPECT_EQ(ctx().r31.u64, 0x1234u) << "the caller's registers are back";
  EXPECT_EQ(ctx().r1.u64, 0x7FF1000Cu);
  EXPECT_TRUE(log.Contains("TBNAME the game picked up the new player name"));
  Store32(base(), 0x40600000, 5);
  Call(slots::RenameIdentityHook, {0x40600000});
  EXPECT_EQ(ReadU32(0x40600000), 5u) << "outside a rename the hook changes nothing";
}

}  // namespace
}  // namespace tb::test
