// The player name into the profile and the game's rename, and the one-time
// corrections of the game's data tables.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "consolelib/user_services.h"
#include "rex/system/kernel_state.h"
#include "rex/rex_app.h"
#include "support/app_harness.h"
#include "support/guest_bench.h"
#include "tb_app/app_services.h"
#include "tb_hooks/data_fixes.h"
#include "tb_hooks/game_words.h"
#include "players/player_identity.h"
#include "tb_native_menu/player_name.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;
using namespace tb::menu;

// Names are held to 15 bytes: the 20-letter one loses its last five, and one of exactly 15 passes
// whole. An empty name becomes "User", so callers never store an empty one by this path.
TEST(PlayerName, CutAndDefault) {
  EXPECT_EQ(PlayerNameFor(""), "User");
  EXPECT_EQ(PlayerNameFor("Agent"), "Agent");
  EXPECT_EQ(PlayerNameFor("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(PlayerNameFor("ABCDEFGHIJKLMNO"), "ABCDEFGHIJKLMNO");
  // "é" is two bytes: one that would be cut in half goes whole.
  EXPECT_EQ(PlayerNameFor("ABCDEFGHIJKLMN\xC3\xA9"), "ABCDEFGHIJKLMN");
}

// Sets up the least the rename needs: a signed-in local player and one player slot marked in use,
// with the game's own update function replaced by a recorder. The tests then look at two ends, the
// name in the profile and the number of calls into the game.
class PlayerNameTest : public test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    hooks::ResetDataFixesForTesting();
    user_services::Reset();
    user_services::SetUpLocalPlayer();
    // kPlayerSlots holds a guest address, not the slot itself, so the slot's fields are written
    // relative to kSlot.
    WriteU32(tb::kPlayerSlots, kSlot);
    WriteU8(kSlot + hooks::kSlotInUse, 1);
    WriteU32(kSlot + 1368, 0);
    update_ = &Double(slots::UpdatePlayerIdentities);
  }
  void TearDown() override {
    // The kernel state a test installs is a local of its body and is already destroyed here, so
    // the global pointer must be cleared before anything else can follow it.
    rex::system::set_kernel_state(nullptr);
    hooks::ResetDataFixesForTesting();
    user_services::Reset();
    GuestBench::TearDown();
  }
  static constexpr uint32_t kSlot = 0x40200000;
  test::CallRecorder* update_ = nullptr;
};

// A rename works in two steps: ApplyPlayerName changes the profile at once, and the game hears of
// it only when RenameTick next runs. The call counts after each tick follow that second step.
TEST_F(PlayerNameTest, ProfileThenTheGameAtTheNextTick) {
  test::LogCapture log;
  // Without a kernel state the name is dropped altogether: the profile keeps "Player", and no
  // rename is left waiting for the tick.
  ApplyPlayerName("Bond");  // no kernel yet
  hooks::RenameTick(ctx(), base());
  EXPECT_EQ(update_->count(), 0u);
  EXPECT_EQ(user_services::User(0).name, "Player");

  rex::system::KernelState kernel(base());
  rex::system::set_kernel_state(&kernel);
  // The empty name is replaced before it is stored, so the profile and the log line both carry
  // "User".
  ApplyPlayerName("");
  EXPECT_EQ(user_services::User(0).name, "User");
  EXPECT_TRUE(log.Contains("info|krnl|TBNAME player name is now 'User'"));
  hooks::RenameTick(ctx(), base());
  EXPECT_EQ(update_->count(), 1u);

  // No tick follows this rename, so it is still waiting when the next one is applied.
  ApplyPlayerName("ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(user_services::User(0).name, "ABCDEFGHIJKLMNO");
  EXPECT_TRUE(log.Contains("TBNAME player name is now 'ABCDEFGHIJKLMNO'"));

  // Signed out: no profile to change, the game is still told.
  user_services::SetUser(0, {});
  ApplyPlayerName("Trevelyan");
  EXPECT_EQ(user_services::User(0).name, "");
  hooks::RenameTick(ctx(), base());
  // Two names were applied since the last tick, yet the count goes from 1 to 2: waiting renames
  // are told to the game in one call.
  EXPECT_EQ(update_->count(), 2u);
}

// This test creates no kernel state, and the saved name must still reach the profile. It comes
// from the tb_username setting, and an empty setting gives the same default as an empty typed
// name.
TEST(PlayerName, SavedNameReachesTheProfileAtStart) {
  rex::RegisterHostSettings();
  user_services::Reset();
  user_services::SetUpLocalPlayer();
  {
    test::SettingOverride name("tb_username", "Natalya");
    ApplySavedPlayerName();
    EXPECT_EQ(user_services::User(0).name, "Natalya");
  }
  test::SettingOverride none("tb_username", "");
  ApplySavedPlayerName();
  EXPECT_EQ(user_services::User(0).name, "User");
  // The start-up code reaches this step through a slot in Services, so an unset slot would mean
  // the saved name is not applied.
  EXPECT_TRUE(Services().apply_saved_player_name);
  user_services::Reset();
}

using GameDataCorrections = test::GuestBench;

// Records lie 56 bytes apart, so record 2 starts at +112. The key is the upper half of a record's
// first word.
uint32_t Record(uint32_t i) { return tb::kViewRangeTable + 56 * i; }

// Checks only that the first-frame path reaches the corrections; one changed word of a key 22
// record is enough to show it.
TEST_F(GameDataCorrections, RunByTheFirstFrameFixes) {
  WriteU32(Record(0), 22u << 16);
  hooks::FirstFrameFixes(base());
  EXPECT_EQ(ReadU32(Record(0) + 44), 12000u);
}

TEST_F(GameDataCorrections, StageRecordsByKey) {
  // Key 23 has no correction and must not stop the walk, while the 0 at index 5 must: the second
  // 22, at index 6, stays as it was filled.
  const uint32_t keys[] = {22, 23, 240, 24, 933, 0, 22};
  for (uint32_t i = 0; i < 7; ++i) {
    // The 7 in the lower half shows that only the upper half is matched: key 22 is stored as
    // 0x00160007.
    WriteU32(Record(i), keys[i] == 0 ? 0 : keys[i] << 16 | 7);  // a whole word of 0 ends the table
    // Each word is filled with a pattern holding its own offset, so an untouched +48 reads
    // 0xAAAA0030 and a misplaced write shows where it landed.
    for (uint32_t o = 4; o < 56; o += 4) WriteU32(Record(i) + o, 0xAAAA0000 | o);
  }
  ApplyGameDataCorrections(base());
  EXPECT_EQ(ReadU32(Record(0) + 36), 5000u);
  EXPECT_EQ(ReadU32(Record(0) + 40), 0x09070800u);
  EXPECT_EQ(ReadU32(Record(0) + 44), 12000u);
  EXPECT_EQ(rex::LoadF32(base(), Record(0) + 48), 6.0f);
  EXPECT_EQ(ReadU32(Record(0) + 4), 0xAAAA0004u) << "offsets without a write stay";
  for (uint32_t o = 4; o < 56; o += 4) EXPECT_EQ(ReadU32(Record(1) + o), 0xAAAA0000 | o) << "key 23, +" << o;
  // Key 240 is rewritten whole (its key too) and the walk goes on.
  const uint32_t whole[14] = {0x0009000A, 15000u << 16 | 1000, 20000u << 16 | 750, 996u << 16 | 1000,
                              0x60608001, 10000u << 16 | 240,  0x781E0000,         0xFC180100,
                              0xFFFF0700, 45000,               0xA4968200,         45000,
                              0x40000000 /* 2.0 */,            0xB8D1B717};
  for (uint32_t w = 0; w < 14; ++w) EXPECT_EQ(ReadU32(Record(2) + 4 * w), whole[w]) << "key 240, +" << 4 * w;
  EXPECT_EQ(ReadU32(Record(3) + 4), (4500u << 16) | 3500u);
  EXPECT_EQ(ReadU32(Record(3) + 48), 0xAAAA0030u) << "key 24 has no +48 write";
  EXPECT_EQ(ReadU32(Record(4) + 40), 0x85ADCA00u);
  EXPECT_EQ(ReadU32(Record(4) + 48), 0xAAAA0030u);
  EXPECT_EQ(ReadU32(Record(6) + 44), 0xAAAA002Cu) << "a record after the end is not read";
}

// Each key's record as the correction leaves it: the words it writes, and
// the rest (the key word too) as they were.
TEST_F(GameDataCorrections, EveryKeyGetsItsOwnWords) {
  // The bit patterns of 6.0f and 2.0f, since the records are compared here as raw words.
  constexpr uint32_t kSix = 0x40C00000, kTwo = 0x40000000;
  struct Key {
    std::vector<uint32_t> keys;
    // Offsets missing from this list are expected to keep their fill. Offset 0 is listed for key
    // 340 alone, whose key word is replaced too.
    std::vector<std::pair<uint32_t, uint32_t>> words;  // offset, value
  };
  const Key table[] = {
      {{22}, {{36, 5000}, {40, 0x09070800}, {44, 12000}, {48, kSix}}},
      {{24, 224, 324, 424}, {{4, 4500u << 16 | 3500}, {36, 4500}, {44, 22500}}},
      {{25}, {{4, 4500u << 16}, {36, 4500}, {48, kSix}}},
      {{27, 32, 33, 34}, {{48, kSix}}},
      {{29}, {{8, 10000u << 16 | 1000}, {44, 15000}, {48, kSix}}},
      {{35}, {{36, 55000}, {40, 0x85ADCA00}, {44, 75000}, {48, kSix}}},
      {{37},
       {{4, 5500u << 16 | 1500}, {8, 6500u << 16 | 1000}, {16, 0x797C7900}, {36, 4500}, {40, 0x797C7900},
        {44, 5000}, {48, kSix}}},
      {{38, 238, 338, 438},
       {{4, 22500u << 16 | 3000}, {8, 4000u << 16 | 600}, {16, 0x10306001}, {20, 5000u << 16 | 255},
        {24, 0xFFFF0000}, {28, 0xEC780000}, {36, 22500}, {40, 0x10306000}, {44, 22500}}},
      {{41, 241, 341, 441}, {{40, 0x6E819600}, {48, kSix}}},
      {{43, 243, 343, 443}, {{36, 6500}}},
      {{340},
       {{0, 0x0014000A}, {4, 10000u << 16 | 1000}, {8, 15000u << 16 | 750}, {12, 996u << 16 | 1000},
        {16, 0x18181801}, {20, 10000u << 16 | 6}, {24, 0x1B550000}, {28, 0xFC180100}, {32, 0xFFFF0000},
        {36, 10000}, {40, 0x18181800}, {44, 10000}, {48, kTwo}, {52, 0xB8D1B717}}},
      {{933}, {{40, 0x85ADCA00}}},
  };
  for (const Key& k : table) {
    for (uint32_t key : k.keys) {
      WriteU32(Record(0), key << 16 | 7);
      for (uint32_t o = 4; o < 56; o += 4) WriteU32(Record(0) + o, 0xAAAA0000 | o);
      // The zero word right behind ends the walk, so record 0 is the only one corrected for each
      // key.
      WriteU32(Record(1), 0);
      ApplyGameDataCorrections(base());
      for (uint32_t o = 0; o < 56; o += 4) {
        uint32_t want = o == 0 ? key << 16 | 7 : 0xAAAA0000 | o;
        for (auto [offset, value] : k.words)
          if (offset == o) want = value;
        EXPECT_EQ(ReadU32(Record(0) + o), want) << "key " << key << ", +" << o;
      }
    }
  }
}

// No zero word ends this table, so the walk must stop by itself after record 57. Going one further
// would treat the first default record as an ordinary one and write its +44 word.
TEST_F(GameDataCorrections, WalkStopsAfterTheLastRecord) {
  for (uint32_t i = 0; i < 59; ++i) WriteU32(Record(i), 22u << 16);  // record 58 is the first default record
  ApplyGameDataCorrections(base());
  EXPECT_EQ(ReadU32(Record(57) + 44), 12000u);
  EXPECT_EQ(ReadU32(tb::kDefaultViewTable + 44), 0u);
}

// Default records keep their key as a whole word, unlike the view range records: 26 and 426 get
// the +32 write, while 26 shifted into the upper half does not match.
TEST_F(GameDataCorrections, DefaultRecordsAndEightByteEntries) {
  const uint32_t keys[] = {26, 27, 426, 26u << 16};
  for (uint32_t i = 0; i < 4; ++i) WriteU32(tb::kDefaultViewTable + 56 * i, keys[i]);
  ApplyGameDataCorrections(base());
  const uint32_t expected[] = {0xC37D0000, 0, 0xC37D0000, 0};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadU32(tb::kDefaultViewTable + 56 * i + 32), expected[i]) << i;

  // Each run is a row of entries 148 bytes apart. For the run of 14 the last write is at +1924,
  // and +2072 must still be zero.
  struct Run {
    uint32_t first, count;
    uint64_t bytes;
  } runs[] = {{0x82CC0890, 14, 0x1000026200304000}, {0x82DCB458, 8, 0x1000026200304000},
              {0x82CAB11C, 7, 0x10000B6200304000}};
  for (const Run& r : runs) {
    for (uint32_t i = 0; i < r.count; ++i) EXPECT_EQ(rex::Load64(base(), r.first + 148 * i), r.bytes) << i;
    EXPECT_EQ(rex::Load64(base(), r.first + 148 * r.count), 0u) << "one past the run";
    // The byte after the first eight stays zero, so the write does not reach past its own width.
    EXPECT_EQ(ReadU8(r.first + 8), 0u);
  }
}

}  // namespace
