/*
 * Looks for a player's save among the contents of a signed-in user and checks what the search
 * leaves in the player slot. The fixture keeps the contents in a scratch folder, signs in user 0
 * and zeroes a slot, and the tests then add contents and call the search routines on it.
 * EnumerateSaveContent copies a matching name out to the caller, while FindSaveContent records
 * device, file name and display name in the slot. The last tests start open, create and read
 * requests and check the fields that must or must not outlive an earlier request.
 */
#include <gtest/gtest.h>

#include <string>

#include "consolelib/user_services.h"
#include "players/local_players.h"
#include "players/player_identity.h"
#include "players/save_content.h"
#include "players/slot_strings.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"

namespace {

namespace us = tb::user_services;

constexpr uint64_t kXuid = 0xE000000000000009ull;
constexpr uint32_t kSlot = 0x50000000, kName = 0x50010000;

class SaveContentTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    us::Reset();
    us::SetContentRoot(folder.path());
    us::SetUser(0, {us::kSignedInLocally, "P", kXuid, {}});
    WriteString(tb::kSaveFileName, "SAVEGAME");
    rex::FillBytes(base(), kSlot, 0, sizeof(tb::PlayerSlot));
    // Both ids start as a nonzero value, so a failed Find has to clear them to 0 and cannot pass
    // by leaving them alone.
    tb::SlotAt(base(), kSlot).device_id = 77;
    tb::SlotAt(base(), kSlot).found_device_id = 77;
    // Stands in for the wide string assignment: it keeps the text as narrow characters in display_
    // and returns the string's address, as the routine itself does.
    names_ = &Double(tb::slots::StringAssignCopy, [this](tb::PPCContext& c, uint8_t*) {
      display_.clear();
      for (uint16_t ch; (ch = ReadU16(c.r4.u32 + 2 * static_cast<uint32_t>(display_.size()))) != 0;)
        display_.push_back(static_cast<char>(ch));
      c.r3.u64 = c.r3.u32;
    });
  }
  void TearDown() override {
    // The content root is let go here because the scratch folder, a member, is destroyed only
    // after TearDown.
    us::Reset();
    us::SetContentRoot({});
    GuestBench::TearDown();
  }
  // Contents add up within a test: a second call keeps what the first one wrote.
  void Contents(std::initializer_list<const char*> names) {
    for (const char* name : names) ASSERT_TRUE(us::WriteContentFile(kXuid, name, "f", {1}));
  }
  uint32_t Enumerate(uint32_t device) {
    // The name is emptied first, so text left by an earlier call cannot pass for a result.
    WriteString(kName, "");
    return Call(tb::slots::EnumerateSaveContent, {kSlot, device, 0, kName, 42}).u32();
  }
  uint32_t Find() { return Call(tb::slots::FindSaveContent, {kSlot}).u32(); }

  tb::test::ScratchFolder folder;
  tb::test::CallRecorder* names_ = nullptr;
  std::string display_;
};

TEST_F(SaveContentTest, EnumerateTakesAPrefixAndFindOnlyTheExactName) {
  Contents({"AAA", "SAVEGAME-OLD"});
  EXPECT_EQ(Enumerate(us::kStorageDevice), 1u);
  EXPECT_EQ(ReadString(kName), "SAVEGAME-OLD");
  EXPECT_EQ(Enumerate(5), 0u);  // no such device
  EXPECT_EQ(Find(), 0u);
  EXPECT_EQ(tb::SlotAt(base(), kSlot).device_id, 0u);
  EXPECT_EQ(tb::SlotAt(base(), kSlot).found_device_id, 0u);
  EXPECT_TRUE(names_->calls.empty());

  Contents({"SAVEGAME"});
  ASSERT_EQ(Find(), 1u);
  EXPECT_EQ(tb::SlotAt(base(), kSlot).device_id, us::kStorageDevice);
  EXPECT_EQ(ReadString(kSlot + static_cast<uint32_t>(offsetof(tb::PlayerSlot, save_file_name))), "SAVEGAME");
  EXPECT_EQ(display_, "SAVEGAME");
  EXPECT_EQ(names_->last().r[0], kSlot + offsetof(tb::PlayerSlot, save_display_name));
}

TEST_F(SaveContentTest, OnlyTheFirstFiveContentsAreSeen) {
  Contents({"A1", "A2", "A3", "A4", "A5", "SAVEGAME"});
  // SAVEGAME is the sixth content and out of reach for both routines. Deleting A1 moves it to
  // fifth place, where it is found.
  EXPECT_EQ(Find(), 0u);
  EXPECT_EQ(Enumerate(0), 0u);
  ASSERT_TRUE(us::DeleteContent(kXuid, "A1"));
  EXPECT_EQ(Find(), 1u);
}

// An enumeration that fails after its enumerator was made finds nothing,
// also where an earlier look left a matching item in the same place.
TEST_F(SaveContentTest, AFailedEnumerationFindsNothingFromAnEarlierLook) {
  Contents({"SAVEGAME"});
  // Both looks must succeed first; they leave the matching item that the failing ones below must
  // not pick up.
  ASSERT_EQ(Find(), 1u);
  ASSERT_EQ(Enumerate(0), 1u);
  Double(tb::slots::__imp__XamEnumerate, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0x12; });
  EXPECT_EQ(Find(), 0u);
  EXPECT_EQ(tb::SlotAt(base(), kSlot).device_id, 0u);
  EXPECT_EQ(Enumerate(0), 0u);
  EXPECT_EQ(ReadString(kName), "");
}

TEST_F(SaveContentTest, NothingIsFoundForASignedOutUser) {
  Contents({"SAVEGAME"});
  // The content stays in the folder; only the user is gone.
  us::SetUser(0, {});
  EXPECT_EQ(Find(), 0u);
  EXPECT_EQ(Enumerate(0), 0u);
}

// A new save's creation clears the refusal an earlier one left; opening a
// save that is there keeps it.
TEST_F(SaveContentTest, ACreateClearsAnEarlierRefusalAndAnOpenKeepsIt) {
  constexpr uint32_t kRequest = 0x50020000, kDisplay = 0x50030000, kFile = 0x50030100;
  Contents({"SAVEGAME"});
  rex::FillBytes(base(), kRequest, 0, sizeof(tb::SaveRequest));
  // A reference into guest memory, so the checks below see what the routines write to the request.
  auto& r = tb::View<tb::SaveRequest>(base(), kRequest);
  r.device = us::kStorageDevice;
  r.denied = 1;
  WriteU16(kDisplay, 0);
  WriteString(kFile, "SAVEGAME");
  // The open has to come before the create, which clears the flag this step expects to survive.
  EXPECT_EQ(Call(tb::slots::StartOpenSaveContent, {kDisplay, kFile, kRequest}).u32(), 1u);
  EXPECT_EQ(r.denied, 1);
  EXPECT_EQ(Call(tb::slots::StartCreateSaveContent, {kDisplay, kFile, kRequest}).u32(), 1u);
  EXPECT_EQ(r.denied, 0);
}

// With all four work buffers out a read does not start, and the request it
// zeroed holds no buffer an earlier request left: the caller gives back
// whatever buffer the request names.
TEST_F(SaveContentTest, AReadWithNoWorkBufferFreeLeavesNoEarlierBufferToGiveBack) {
  const uint32_t request = kSlot + static_cast<uint32_t>(offsetof(tb::PlayerSlot, save_request));
  // The request lies inside the slot. The filler makes its buffer word nonzero, so a 0 afterwards
  // proves the request was cleared.
  rex::FillBytes(base(), request, 0xA5, sizeof(tb::SaveRequest));
  WriteU32(tb::kSlotBuffersInUse, tb::kSlotWorkBufferCount);
  EXPECT_EQ(Call(tb::slots::StartReadSaveContent, {kSlot}).u32(), 0u);
  EXPECT_EQ(tb::View<tb::SaveRequest>(base(), request).buffer, 0u);
  // A start that got no buffer leaves the count alone, neither taking one nor giving one back.
  EXPECT_EQ(ReadU32(tb::kSlotBuffersInUse), tb::kSlotWorkBufferCount);
}

}  // namespace
