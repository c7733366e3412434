// The profiles' saves the port asks for: on leaving a stage for the front
// end, and before the program ends, run through the game's own slot
// machine and content writes into a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "consolelib/user_services.h"
#include "game_main/game_main.h"
#include "game_pools/pools.h"
#include "matchmaking/request_records.h"
#include "players/local_players.h"
#include "players/player_hooks.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "players/profile_progress.h"
#include "players/save_content.h"
#include "players/slot_strings.h"
#include "render_text/text_bank.h"
#include "rex/save_report.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "tb_hooks/profile_saves.h"

namespace tb::test {
namespace {

namespace us = user_services;

constexpr uint64_t kXuid = 0xE000000000000021ull;
constexpr uint32_t kHeap = 0x48000000;
constexpr uint32_t kLookInversion = 4;  // the option bit the match's row switches

class ProfileSavesTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    hooks::ResetProfileSavesForTesting();
    us::Reset();
    us::SetContentRoot(folder.path());
    us::SetCompletionFrames(1);
    us::SetUser(0, {us::kSignedInLocally, "Kestrel", kXuid, {}});
    auto bump = [this](PPCContext& c, uint8_t*) {
      const uint32_t size = c.r3.u32;
      rex::FillBytes(base(), next_, 0, size);
      c.r3.u64 = next_;
      next_ += (size + 15) & ~15u;
    };
    Double(slots::GameAlloc, bump);
    Double(slots::PoolAllocRaw, bump);
    Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = kEmptyWideText; });
    Double(slots::PlayerSlotSessionReset);
    Double(slots::RenameIdentityHook);
    WriteString(kDefaultNameFormat, "P%d");
    WriteString(kSavePathFormat, "%s:\\%s");
    WriteString(kContentRootName, "save");
    WriteString(kSaveFileName, "SAVEGAME");
    ASSERT_FALSE(Call(slots::InitPlayerSlots).stopped);
    slot_ = PlayerSlotEntry(base(), 0);
    ASSERT_FALSE(Call(slots::AssignPlayerSlot, {slot_, 0}).stopped);
    // A frame of the slots settles the others the set-up left in use.
    for (uint32_t i = 1; i < kPlayerSlotCount; ++i) {
      const uint32_t other = PlayerSlotEntry(base(), i);
      if (other != 0 && SlotAt(base(), other).in_use != 0) {
        ASSERT_FALSE(Call(slots::UpdatePlayerSlots, {other}).stopped);
      }
    }
    // A profile read from the storage device and settled: idle.
    auto& s = Slot();
    s.keeps_profile = 1;
    s.device_chosen = 1;
    s.device_id = us::kStorageDevice;
    s.state = kSlotStateIdle;
    s.previous_state = kSlotStateIdle;
    s.requested_state = -1;
    s.settings_changed = 0;
    rex::SetSaveResultHandler([this](const rex::SaveResult& r) { reports_.push_back(r); });
  }
  void TearDown() override {
    rex::SetSaveResultHandler({});
    hooks::ResetProfileSavesForTesting();
    us::Reset();
    us::SetContentRoot({});
    GuestBench::TearDown();
  }
  PlayerSlot& Slot() { return SlotAt(base(), slot_); }
  // The match's options page's two rows, through the game's setters.
  void ChangeLayoutAndInversion() {
    ASSERT_FALSE(Call(slots::SetSlotControlLayout, {slot_, 2}).stopped);
    ASSERT_FALSE(Call(slots::SetPlayerOptionBit, {slot_, kLookInversion, 1}).stopped);
    ASSERT_EQ(Slot().settings_changed, 1);
  }
  hooks::ProfileSaves SaveNow() {
    PPCContext ctx{};
    ctx.r1.u64 = kStackBase + kStackSize - 256;
    return hooks::SaveChangedProfilesNow(ctx, base());
  }
  void Frame(int32_t stage) {
    WriteU32(game_main::kCurrentStage, static_cast<uint32_t>(stage));
    PPCContext ctx{};
    ctx.r1.u64 = kStackBase + kStackSize - 256;
    hooks::ProfileSavesTick(ctx, base());
  }
  // The files of the user's saves, temporaries included.
  std::vector<std::filesystem::path> SaveFiles() {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder.path()))
      if (e.is_regular_file()) out.push_back(e.path());
    return out;
  }
  std::vector<uint8_t> Bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  ScratchFolder folder;
  uint32_t next_ = kHeap;
  uint32_t slot_ = 0;
  std::vector<rex::SaveResult> reports_;
};

// The match's two rows and a stage's volume (the watch's options page).
TEST_F(ProfileSavesTest, AChangeMadeInAMatchOrAStageIsWrittenWholeBeforeTheEnd) {
  ChangeLayoutAndInversion();
  ASSERT_FALSE(Call(slots::SetPlayerVolumeA, {slot_, 200}).stopped);
  const hooks::ProfileSaves saves = SaveNow();
  EXPECT_EQ(saves.saved, 1u);
  EXPECT_EQ(saves.not_saved, 0u);
  EXPECT_EQ(Slot().settings_changed, 0);
  EXPECT_EQ(Slot().state, kSlotStateIdle);
  const auto files = SaveFiles();
  ASSERT_EQ(files.size(), 1u);  // no temporary left
  EXPECT_EQ(files[0].filename(), "SAVEGAME");
  // The file holds the slot's settings as they are now, behind its check.
  const std::vector<uint8_t> bytes = Bytes(files[0]);
  ASSERT_EQ(bytes.size(), Load32(base(), kSlotBufferSizeWord));
  for (uint32_t i = 4; i < sizeof(PlayerSettings); ++i)
    ASSERT_EQ(bytes[i], ReadU8(slot_ + kSlotSettingsOffset + i)) << i;
  EXPECT_EQ(SlotProgress(base(), slot_).control_layout & 7, 2);
  EXPECT_EQ(Slot().settings.volume_a, 200);
  // Nothing changed since: nothing more is written.
  std::filesystem::remove(files[0]);
  const hooks::ProfileSaves again = SaveNow();
  EXPECT_EQ(again.saved + again.not_saved, 0u);
  EXPECT_TRUE(SaveFiles().empty());
}

// A write that cannot be put in place keeps the old file, is told as every
// failed save is, and leaves the change marked for a later save.
TEST_F(ProfileSavesTest, AWriteThatFailsIsToldAndKeepsTheChangeMarked) {
  ChangeLayoutAndInversion();
  const auto content = us::ContentFolder(kXuid, "SAVEGAME");
  ASSERT_TRUE(content);
  std::filesystem::create_directories(*content / "SAVEGAME" / "in the way");
  const hooks::ProfileSaves saves = SaveNow();
  EXPECT_EQ(saves.saved, 0u);
  EXPECT_EQ(saves.not_saved, 1u);
  EXPECT_EQ(Slot().settings_changed, 1);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_FALSE(reports_[0].saved);
}

// Leaving a stage for the front end asks for the save once the slots are
// idle; staying, or moving between other stages, asks nothing.
TEST_F(ProfileSavesTest, LeavingAStageForTheFrontEndAsksTheSave) {
  const int32_t front = game_main::kFrontEndStage;
  const struct {
    int32_t from, to;
    bool asked;
  } cases[] = {{9, front, true}, {9, 9, false}, {front, 9, false}, {front, front, false}, {9, 20, false}};
  for (const auto& c : cases) {
    hooks::ResetProfileSavesForTesting();
    ChangeLayoutAndInversion();
    Frame(c.from);
    Frame(c.to);
    EXPECT_EQ(Slot().requested_state, c.asked ? kSlotStateWriteSettings : -1) << c.from << " to " << c.to;
    Slot().requested_state = -1;
  }
  // The first frame seen is no leave.
  hooks::ResetProfileSavesForTesting();
  Frame(front);
  EXPECT_EQ(Slot().requested_state, -1);
  // A slot busy on the way out is asked once it is idle again.
  hooks::ResetProfileSavesForTesting();
  Frame(9);
  Slot().state = 22;
  Frame(front);
  EXPECT_EQ(Slot().requested_state, -1);
  Slot().state = kSlotStateIdle;
  Frame(front);
  EXPECT_EQ(Slot().requested_state, kSlotStateWriteSettings);
}

// Asked from another thread before the end, the next frame saves and then
// goes on with the end; before the first frame it goes on at once.
TEST_F(ProfileSavesTest, BeforeTheEndTheNextFrameSavesThenTheEndGoesOn) {
  int ends = 0;
  hooks::SaveProfilesBeforeExit([&] { ++ends; });
  EXPECT_EQ(ends, 1);
  Frame(9);
  ChangeLayoutAndInversion();
  hooks::SaveProfilesBeforeExit([&] {
    EXPECT_EQ(Slot().settings_changed, 0);
    ++ends;
  });
  EXPECT_EQ(ends, 1);
  Frame(9);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(SaveFiles().size(), 1u);
}

}  // namespace
}  // namespace tb::test
