/*
 * Checks the player slots from their construction to the lookups, setters and state requests that
 * work on them. The fixture supplies the allocations, texts and random number that start-up asks
 * for; Init then builds eight slots in guest memory, and the tests read and change them through
 * references into that memory. Nothing here advances a slot's state, so a test writes the state
 * itself and then checks how a call answers to it. Most tests must call Init first, because until
 * then the table holds no slots to work on.
 */
#include <gtest/gtest.h>

#include <string>

#include "consolelib/net_library.h"
#include "consolelib/user_services.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "game_pools/pools.h"
#include "players/local_players.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/request_records.h"
#include "rex/message_box.h"
#include "support/guest_bench.h"

namespace {

using tb::PlayerSlot;

constexpr uint32_t kHeap = 0x50000000;
constexpr uint32_t kTexts = 0x82F00000;
constexpr int32_t kNoUser = tb::kNoUser;

class PlayerSlotsTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    Double(tb::slots::GameAlloc, [this](tb::PPCContext& c, uint8_t*) {
      const uint32_t size = c.r3.u32;
      // A fail_at_ of 0 turns failures off. Otherwise allocations are counted from 1 and the one
      // with that number answers null.
      if (fail_at_ != 0 && ++allocations_ == fail_at_) {
        c.r3.u64 = 0;
        return;
      }
      // Not zeroed, as the game's heap leaves it.
      rex::FillBytes(base(), next_, 0xA5, size);
      c.r3.u64 = next_;
      // Rounds the size up to a multiple of 16, so a block of 20 bytes moves the next address on
      // by 32.
      next_ += (size + 15) & ~15u;
    });
    // Takes its blocks from the same running address as the heap double, so blocks of the two
    // never overlap.
    Double(tb::slots::PoolAllocRaw, [this](tb::PPCContext& c, uint8_t*) {
      const uint32_t size = c.r3.u32;
      c.r3.u64 = next_;
      next_ += (size + 15) & ~15u;
    });
    // The content name text, as the text bank would answer it.
    for (uint32_t i = 0; i < 4; ++i) WriteU16(kTexts + 2 * i, i < 3 ? 'S' : 0);
    text_ids_ = &Double(tb::slots::TextById, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = kTexts; });
    Double(tb::slots::PlayerSlotSessionReset);
    // 167 is chosen to be larger than the number of default names, so the test shows the remainder
    // being taken.
    Double(tb::slots::__imp__XNetRandom, [this](tb::PPCContext& c, uint8_t*) { WriteU32(c.r3.u32, 167); });
    WriteString(tb::kDefaultNameFormat, "Agent %s");
    WriteString(tb::kSaveIfChangedFormat, "save check");
    WriteString(kTexts + 0x100, "Alfa");
    WriteString(kTexts + 0x110, "Bravo-Charlie-Delta");
    WriteU32(tb::kDefaultNameTable, kTexts + 0x100);
    // The second name is long on purpose, so that the finished default name has to be cut.
    WriteU32(tb::kDefaultNameTable + 4, kTexts + 0x110);
  }
  void TearDown() override {
    // A test's handler may refer to a local variable of that test, so it must not stay registered
    // after the test ends.
    rex::SetMessageBoxHandler({});
    GuestBench::TearDown();
  }
  void Init() { ASSERT_FALSE(Call(tb::slots::InitPlayerSlots).stopped); }
  // The table holds guest addresses and is read again on each call, so an entry that was never
  // filled or has been cleared gives 0.
  uint32_t SlotAddress(uint32_t i) { return ReadU32(tb::kPlayerSlots + 4 * i); }
  // A reference into guest memory, so it shows later changes made by guest calls. The table entry
  // must not be null.
  PlayerSlot& Slot(uint32_t i) { return tb::SlotAt(base(), SlotAddress(i)); }
  uint32_t Find(int32_t user) { return Call(tb::slots::FindPlayerSlot, {static_cast<uint32_t>(user)}).u32(); }
  std::u16string Name(uint32_t i) {
    std::u16string out;
    const uint32_t chars = Slot(i).name.chars;
    for (uint16_t c; (c = ReadU16(chars + 2 * out.size())) != 0;) out.push_back(c);
    return out;
  }

  uint32_t next_ = kHeap;
  uint32_t fail_at_ = 0;
  uint32_t allocations_ = 0;
  tb::test::CallRecorder* text_ids_ = nullptr;
};

TEST_F(PlayerSlotsTest, StartUpMakesEightSlotsWithDefaultSettings) {
  // The defaults' block as the image may hold it before they are built.
  rex::FillBytes(base(), tb::kDefaultSettings, 0xA5, 232);
  Init();
  EXPECT_EQ(ReadU32(tb::kNotifyListener), tb::user_services::kListenerHandle);
  for (uint32_t i = 0; i < 8; ++i) {
    const auto& s = Slot(i);
    EXPECT_EQ(s.in_use, 1) << i;
    // The first four slots belong to users 0 to 3. The other four start without a user and are the
    // spares a user can be moved to.
    EXPECT_EQ(s.user_index, i < 4 ? static_cast<int32_t>(i) : kNoUser) << i;
    // State 30 has been asked for but not yet entered, which is why the state itself is still 0.
    EXPECT_EQ(s.requested_state, 30) << i;
    EXPECT_EQ(s.state, 0) << i;
    EXPECT_EQ(s.keeps_profile, 0) << i;
    EXPECT_EQ(s.settings_changed, 0) << i;
    EXPECT_EQ(s.signin_flow_running, 1) << i;
    EXPECT_EQ(s.friends_refresh, 1) << i;
    EXPECT_EQ(s.friends_list, SlotAddress(i) + 3280) << i;
    // Fields the construction clears over the heap's leftovers.
    EXPECT_EQ(s.previous_state, 0) << i;
    EXPECT_EQ(s.device_id, 0u) << i;
    EXPECT_EQ(s.found_device_id, 0u) << i;
    EXPECT_EQ(s.friend_count, 0u) << i;
    EXPECT_EQ(s.enumeration_running, 0) << i;
    EXPECT_EQ(s.discard_enumeration, 0) << i;
    EXPECT_EQ(s.device_chosen, 0) << i;
    EXPECT_EQ(s.write_test_accepted, 1) << i;
    EXPECT_EQ(ReadU8(s.work_buffer), 0) << i;
    // The defaults, at the offsets the port's hooks use.
    const uint32_t a = SlotAddress(i);
    EXPECT_EQ(ReadU8(a + 660), 128);
    EXPECT_EQ(ReadU8(a + 661), 128);
    // Bits 1, 2, 4, 6, 7, 8 and 18 are set. The option test further down relies on bit 4 being set
    // and on bits 3, 5 and 19 being clear.
    EXPECT_EQ(ReadU32(a + 664), 0x000401D6u);
    // Stored with the high byte first, so 56 itself sits at 797, which is +5 in the block checked
    // below.
    EXPECT_EQ(ReadU16(a + 796), 56);
    EXPECT_EQ(ReadU8(a + 793), 255);
    EXPECT_EQ(ReadU8(a + 880), 255);
    // The game-data block, every byte over the image's leftovers: 255 at +1 and
    // +2, the 16-bit word 56 at +4, zero elsewhere.
    for (uint32_t at = 0; at < tb::kGameDataSize; ++at) {
      const uint8_t want = at == 1 || at == 2 ? 255 : at == 5 ? 56 : 0;
      EXPECT_EQ(ReadU8(a + 792 + at), want) << i << " +" << at;
    }
    EXPECT_EQ(ReadU32(a + 652), 0u);  // the checksum, made when saved
    EXPECT_EQ(ReadU32(a + 656), 1u);
  }
  // The default name: table word 167 % 166 = 1, cut to 15 characters.
  EXPECT_EQ(Name(0), u"Agent Bravo-Cha");
  // The once-only globals.
  EXPECT_EQ(text_ids_->count(), 1u);
  EXPECT_EQ(text_ids_->last().r[0], tb::kContentDisplayNameText);
  EXPECT_EQ(ReadU16(tb::kContentDisplayName), 'S');
  EXPECT_EQ(ReadU32(tb::kSlotBufferSizeWord), 512u);
  EXPECT_EQ(ReadU8(tb::kSlotGlobalsReady), 1);
  EXPECT_NE(ReadU32(tb::kSlotWorkBuffers + 12), 0u);
  EXPECT_EQ(ReadU8(tb::kUserContexts + 40 * 35 + 5), 1);
  EXPECT_EQ(ReadU8(tb::kDefaultSettingsBuilt), 1);
  EXPECT_EQ(Find(0), SlotAddress(0));
  EXPECT_EQ(Call(tb::slots::PrimaryPlayerSlot).u32(), SlotAddress(0));
  // Looking for no user finds the first spare slot, while a user that no slot carries gives 0.
  EXPECT_EQ(Find(kNoUser), SlotAddress(4));
  EXPECT_EQ(Find(7), 0u);
}

TEST_F(PlayerSlotsTest, AFailedSlotAllocationRefusesToStart) {
  tb::test::LogCapture log;
  std::string box;
  rex::SetMessageBoxHandler([&box](rex::SimpleMessageBoxType, std::string_view m) { box = m; });
  fail_at_ = 5;  // two allocations a slot: the third slot fails
  EXPECT_TRUE(Call(tb::slots::InitPlayerSlots).stopped);
  // The failed slot leaves its table entry null, and start-up stops there with a log line and a
  // message box.
  EXPECT_EQ(SlotAddress(2), 0u);
  EXPECT_TRUE(log.Contains("player slots could not be allocated"));
  EXPECT_FALSE(box.empty());
}

TEST_F(PlayerSlotsTest, OptionBitsAndTheirChangeMark) {
  Init();
  const uint32_t a = SlotAddress(1);
  auto test = [&](uint32_t n) { return Call(tb::slots::TestPlayerOptionBit, {a, n}).u32(); };
  EXPECT_EQ(test(4), 1u);
  EXPECT_EQ(test(19), 0u);
  // Bit numbers run on into the next word, so bit 32 is bit 0 of the word at +668.
  WriteU32(a + 668, 1);
  EXPECT_EQ(test(32), 1u);
  EXPECT_EQ(test(33), 0u);
  const struct {
    uint8_t keeps;
    uint32_t bit, value;
    uint8_t marked;
  } cases[] = {
      {0, 3, 1, 0},  // no profile: never marked
      {1, 5, 1, 1},  // a change
      {1, 4, 1, 0},  // already set
      {1, 4, 0, 1},  // cleared
  };
  // The rows build on each other's option word, while the profile flag and the change mark are set
  // afresh. Bit 4 is still set from the defaults in the third row, and the fourth then clears it.
  // In the first row the bit changes although no mark is made.
  for (const auto& c : cases) {
    Slot(1).keeps_profile = c.keeps;
    Slot(1).settings_changed = 0;
    Call(tb::slots::SetPlayerOptionBit, {a, c.bit, c.value});
    EXPECT_EQ(test(c.bit), c.value);
    EXPECT_EQ(Slot(1).settings_changed, c.marked) << c.bit << " " << c.value;
  }
}

TEST_F(PlayerSlotsTest, ByteSettersMarkOnlyAChange) {
  Init();
  const uint32_t a = SlotAddress(0);
  Slot(0).keeps_profile = 1;
  const struct {
    const rex::GuestFunctionSlot* set;
    const rex::GuestFunctionSlot* get;
    uint32_t old_value;
  } setters[] = {{&tb::slots::SetPlayerVolumeA, &tb::slots::GetPlayerVolumeA, 128},
                 {&tb::slots::SetPlayerVolumeB, &tb::slots::GetPlayerVolumeB, 128},
                 {&tb::slots::SetPlayerSlotByte880, &tb::slots::PlayerSlotByte880, 255}};
  for (const auto& s : setters) {
    Slot(0).settings_changed = 0;
    // Writing the value already stored must leave the mark clear, or an unchanged slot would look
    // as if it needed saving.
    Call(*s.set, {a, s.old_value});
    EXPECT_EQ(Slot(0).settings_changed, 0) << s.set->name();
    Call(*s.set, {a, 7});
    EXPECT_EQ(Slot(0).settings_changed, 1) << s.set->name();
    EXPECT_EQ(Call(*s.get, {a}).u32(), 7u) << s.set->name();
  }
  Slot(0).settings_changed = 0;
  // This call sets the mark without comparing any value.
  Call(tb::slots::MarkPlayerSettingsChanged, {a});
  EXPECT_EQ(Slot(0).settings_changed, 1);
}

TEST_F(PlayerSlotsTest, AProfileReleasedWhileIdleMovesTheUserToAFreeSlot) {
  Init();
  const uint32_t a = SlotAddress(0);
  Call(tb::slots::SetPlayerSlotKeepsProfile, {a, 1});
  EXPECT_EQ(Slot(0).requested_state, 1);
  EXPECT_EQ(Call(tb::slots::PlayerSlotKeepsProfile, {a}).u32(), 1u);
  // Puts the slot in its idle state by hand, since the request made above is not carried out here.
  // In state 30 the release happens within the call itself.
  Slot(0).state = 30;
  Call(tb::slots::SetPlayerSlotKeepsProfile, {a, 0});
  EXPECT_EQ(Find(0), SlotAddress(4));
  EXPECT_EQ(Slot(0).user_index, kNoUser);
  EXPECT_EQ(Slot(0).requested_state, 30);
  EXPECT_EQ(Slot(0).state, 30);
  EXPECT_EQ(Slot(0).keeps_profile, 0);
  // One slot carries the user, not two.
  int carriers = 0;
  for (uint32_t i = 0; i < 8; ++i) carriers += Slot(i).user_index == 0;
  // If the old slot kept its index as well, a lookup by user would depend on table order.
  EXPECT_EQ(carriers, 1);
}

// Clearing a slot that keeps its profile lets the profile go: the slot has
// no user and keeps nothing, and a free slot takes the user index the
// clearing left (0). A slot that keeps no profile hands nothing on.
TEST_F(PlayerSlotsTest, ClearingASlotThatKeepsItsProfileLetsItGo) {
  Init();
  const uint32_t a = SlotAddress(1);
  Call(tb::slots::SetPlayerSlotKeepsProfile, {a, 1});
  // State 12 is a busy one, but clearing does not wait as a release would: no release is left
  // pending and the state goes to 0.
  Slot(1).state = 12;
  Call(tb::slots::ClearPlayerSlot, {a});
  EXPECT_EQ(Slot(1).keeps_profile, 0);
  EXPECT_EQ(Slot(1).user_index, kNoUser);
  EXPECT_EQ(Slot(1).release_pending, 0);
  EXPECT_EQ(Slot(1).state, 0);
  // The spare slot gets 0 and not 1, because the index was already zeroed when it was handed on.
  EXPECT_EQ(Slot(4).user_index, 0);

  // What a cleared slot must not carry over from its last user, each field
  // set first so a clear left out shows.
  auto& old = Slot(2);
  rex::FillBytes(base(), SlotAddress(2) + 8, 0xA5, 320);  // the profile copies
  old.save_file_name[0] = 'x';
  old.byte1440 = old.second_change_mark = old.timer_toggle = old.id_kind = 7;
  old.storage_recheck = old.device_missing = old.identity_check_due = 7;
  old.profile_changed_elsewhere = old.storage_changed = old.byte42517 = 7;
  old.friends_refresh = 0;
  old.online_id = 0x1234567890ull;
  old.word1296 = old.word648 = old.stamp_a = old.stamp_b = 0x5A5A5A5A;
  std::fill(std::begin(old.privileges), std::end(old.privileges), uint8_t{7});
  Call(tb::slots::ClearPlayerSlot, {SlotAddress(2)});
  // This slot kept no profile, so it simply stays at index 0, and the next spare, slot 5, is not
  // given a user.
  EXPECT_EQ(Slot(2).user_index, 0);
  EXPECT_EQ(Slot(5).user_index, kNoUser);
  const auto& t = Slot(2);
  for (uint32_t at = 8; at < 8 + 320; ++at) EXPECT_EQ(ReadU8(SlotAddress(2) + at), 0) << "+" << at;
  EXPECT_EQ(t.save_file_name[0], 0);
  for (uint8_t b : {t.byte1440, t.second_change_mark, t.timer_toggle, t.id_kind, t.storage_recheck, t.device_missing,
                    t.identity_check_due, t.profile_changed_elsewhere, t.storage_changed, t.byte42517})
    EXPECT_EQ(b, 0);
  EXPECT_EQ(t.friends_refresh, 1);
  for (uint8_t b : t.privileges) EXPECT_EQ(b, 0);
  EXPECT_EQ(t.online_id, 0u);
  EXPECT_EQ(t.word1296, 0u);
  EXPECT_EQ(t.word648, 0u);
  EXPECT_EQ(t.stamp_a, 0u);
  EXPECT_EQ(t.stamp_b, 0u);
}

TEST_F(PlayerSlotsTest, AProfileReleasedWhileBusyWaitsForTheIdleRequest) {
  Init();
  const uint32_t a = SlotAddress(2);
  Call(tb::slots::SetPlayerSlotKeepsProfile, {a, 1});
  Slot(2).state = 12;
  Call(tb::slots::SetPlayerSlotKeepsProfile, {a, 0});
  // In a busy state the user index moves to the spare slot at once, but the rest of the release is
  // put off and marked as pending.
  EXPECT_EQ(Slot(2).release_pending, 1);
  EXPECT_EQ(Find(2), SlotAddress(4));
  // A request for a busy state keeps the release waiting; the idle one does it.
  Call(tb::slots::RequestPlayerSlotState, {a, 14});
  EXPECT_EQ(Slot(2).requested_state, 14);
  EXPECT_EQ(Slot(2).release_pending, 1);
  // The answer is 1, yet the pending release is not carried out, because the slot is still not
  // idle.
  EXPECT_EQ(Call(tb::slots::RequestPlayerSlotState, {a, 5}).u32(), 1u);  // 14 pending: not idle
  EXPECT_EQ(Slot(2).release_pending, 1);
  // Asking for 29 carries out the waiting release and leaves 30 as the requested state. The slot
  // loses its user but remains in use, so it can serve as a spare again.
  Call(tb::slots::RequestPlayerSlotState, {a, 29});
  EXPECT_EQ(Slot(2).requested_state, 30);
  EXPECT_EQ(Slot(2).release_pending, 0);
  EXPECT_EQ(Slot(2).user_index, kNoUser);
  EXPECT_EQ(Slot(2).in_use, 1);
}

TEST_F(PlayerSlotsTest, SettingsWritesAreAskedForOnlyFromTheIdleState) {
  Init();
  const uint32_t a = SlotAddress(0);
  EXPECT_EQ(Call(tb::slots::SavePlayerSettingsIfChanged, {a}).u32(), 0u);
  Slot(0).settings_changed = 1;
  Slot(0).state = 12;
  Slot(0).requested_state = -1;
  // The answer says that there are changes, not that a write was requested: it is 1 here although
  // the requested state is untouched.
  EXPECT_EQ(Call(tb::slots::SavePlayerSettingsIfChanged, {a}).u32(), 1u);
  EXPECT_EQ(Slot(0).requested_state, -1);  // not idle: the mark stays for a retry
  Slot(0).state = 30;
  EXPECT_EQ(Call(tb::slots::SavePlayerSettingsIfChanged, {a}).u32(), 1u);
  EXPECT_EQ(Slot(0).requested_state, 9);
  // Asking for the write, state 9, does not clear the mark.
  EXPECT_EQ(Slot(0).settings_changed, 1);
}

TEST_F(PlayerSlotsTest, LookupsByPlayerAndFreeSlots) {
  Init();
  // Player 1 becomes user 2, so a lookup that confused the two numbers would return slot 1.
  Double(tb::slots::UserIndexForPlayer, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 3 - c.r3.u32; });
  EXPECT_EQ(Call(tb::slots::PlayerSlotByPlayer, {1}).u32(), SlotAddress(2));
  // A free slot must have settled: state 5 is not one of the settled states.
  Slot(4).state = 5;
  // State 17 counts as settled, so the search passes over slot 4 and takes this one.
  Slot(5).state = 17;
  EXPECT_EQ(Call(tb::slots::FindFreePlayerSlot).u32(), SlotAddress(5));
  // A slot that is not in use is no candidate, even without a user and in a settled state. The
  // search goes on to slot 6, whose -1 is settled too.
  Slot(5).in_use = 0;
  Slot(6).state = -1;
  EXPECT_EQ(Call(tb::slots::FindFreePlayerSlot).u32(), SlotAddress(6));
  WriteU32(tb::kPlayerSlots + 4 * 6, 0);  // a null entry is skipped
  EXPECT_EQ(Call(tb::slots::FindFreePlayerSlot).u32(), SlotAddress(7));
}

TEST_F(PlayerSlotsTest, FriendsListQueries) {
  Init();
  const uint32_t a = SlotAddress(0);
  const uint32_t list = Slot(0).friends_list;
  rex::Store64(base(), list, 0x0009000000000042ull);
  rex::Store64(base(), list + 196, 0x0009000000000043ull);
  rex::Store64(base(), list + 2 * 196, 0x0009000000000044ull);  // past the count
  // Entries are 196 bytes apart and begin with a 64-bit id. The third entry is filled but not
  // counted, so finding it would show a search that ignores friend_count.
  Slot(0).friend_count = 2;
  EXPECT_EQ(Call(tb::slots::PlayerSlotWord3276, {a}).u32(), 2u);
  const struct {
    int32_t index;
    uint32_t entry;
  } entries[] = {{-1, 0}, {0, list}, {1, list + 196}, {2, 0}};
  for (const auto& e : entries)
    EXPECT_EQ(Call(tb::slots::PlayerSlotCount3276, {a, static_cast<uint32_t>(e.index)}).u32(), e.entry) << e.index;
  for (const uint64_t id : {0x0009000000000042ull, 0x0009000000000043ull})
    EXPECT_EQ(Call(tb::slots::PlayerSlotEntry3272, {a, id}).u32(), 1u) << id;
  EXPECT_EQ(Call(tb::slots::PlayerSlotEntry3272, {a, 0x0009000000000044ull}).u32(), 0u);
  // Privilege 2 answers for anyone, privilege 7 for friends only.
  const struct {
    uint8_t p2, p7;
    uint64_t id;
    uint32_t result;
  } flags[] = {{0, 0, 0x0009000000000042ull, 0}, {0, 1, 0x0009000000000042ull, 1},
               {0, 1, 0x77, 0},                  {1, 0, 0x77, 1}};
  // With privilege 7 alone, a friend's id gives 1 and the id 0x77, which is not in the list, gives
  // 0. Privilege 2 gives 1 for that same id.
  for (const auto& f : flags) {
    Slot(0).privileges[2] = f.p2;
    Slot(0).privileges[7] = f.p7;
    EXPECT_EQ(Call(tb::slots::PlayerSlotFlags42520, {a, f.id}).u32(), f.result);
  }
  // The last row above left privilege 2 at 1, and that is the byte read here.
  EXPECT_EQ(Call(tb::slots::PlayerSlotByteAt, {a, 2}).u32(), 1u);
  // The answer is the field's address inside the slot, not its value.
  EXPECT_EQ(Call(tb::slots::PlayerSlotField1276, {a}).u32(), a + 1276);
}

TEST_F(PlayerSlotsTest, TheSystemUiFlag) {
  EXPECT_EQ(Call(tb::slots::AnySlotFlagSet).u32(), 0u);
  // Any nonzero value is reduced to 1, so 3 does not come back as it is.
  WriteU32(tb::kSystemUiNotifyValue, 3);
  EXPECT_EQ(Call(tb::slots::AnySlotFlagSet).u32(), 1u);
}

}  // namespace
