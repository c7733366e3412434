// Identities, online status, the player-name message, privileges, presence
// values and profile settings, over the user services stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "consolelib/file_io.h"
#include "consolelib/kernel.h"
#include "consolelib/user_services.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "render_text/text_bank.h"
#include "game_hooks/game_hooks.h"
#include "game_pools/pools.h"
#include "game_setup/game_setup.h"
#include "players/local_players.h"
#include "players/user_presence.h"
#include "net_records/properties.h"
#include "stage_words/stage_words.h"
#include "players/upper_calls.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/request_records.h"
#include "matchmaking/signin_join.h"
#include "lobby_control/lobby_cycle.h"
#include "net_records/peer_slots.h"
#include "net_replication/net_replication.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "render_text/render_text.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "image_constants.h"

namespace {

namespace us = tb::user_services;
using tb::PlayerSlot;

constexpr uint32_t kHeap = 0x50000000;
// Bit 54 is set on top of the plain id because the id-kind test depends on it; the friends test
// further down uses the same id without the bit.
constexpr uint64_t kOnlineId = 0x0009000000000042ull | (1ull << 54);
constexpr uint64_t kOfflineId = 0xE000000000000001ull;

class SlotServicesTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    us::Reset();
    us::SetContentRoot(folder.path());
    // A request finishes after one frame, so a poll answers pending until the test ends a frame.
    us::SetCompletionFrames(1);
    // A bump allocator: it hands out zeroed blocks from kHeap upwards and frees nothing. Sizes are
    // rounded up to 16 bytes to keep blocks aligned, so a request of 20 bytes moves next_ on by
    // 32.
    auto bump = [this](tb::PPCContext& c, uint8_t*) {
      const uint32_t size = c.r3.u32;
      rex::FillBytes(base(), next_, 0, size);
      c.r3.u64 = next_;
      next_ += (size + 15) & ~15u;
    };
    Double(tb::slots::GameAlloc, bump);
    Double(tb::slots::PoolAllocRaw, bump);
    Double(tb::slots::TextById, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = tb::kEmptyWideText; });
    Double(tb::slots::PlayerSlotSessionReset);
    Double(tb::slots::RenameIdentityHook);
    WriteString(tb::kDefaultNameFormat, "P%d");
    ASSERT_FALSE(Call(tb::slots::InitPlayerSlots).stopped);
  }
  void TearDown() override {
    us::Reset();
    // The content root is taken off the scratch folder here because the folder member is destroyed
    // after TearDown.
    us::SetContentRoot({});
    GuestBench::TearDown();
  }
  uint32_t SlotAddress(uint32_t i) { return ReadU32(tb::kPlayerSlots + 4 * i); }
  // Takes an index into the slot table, not a user number. A user can move to another slot during
  // an identity update, so tests that follow a user look the slot up again with FindPlayerSlot.
  PlayerSlot& Slot(uint32_t i) { return tb::SlotAt(base(), SlotAddress(i)); }
  // Takes the guest address of a slot and reads its 16-bit characters up to the zero. Each is cut
  // to eight bits, which is enough for the plain names used here.
  std::string Name(uint32_t slot) {
    std::string out;
    const uint32_t chars = tb::SlotAt(base(), slot).name.chars;
    for (uint16_t c; (c = ReadU16(chars + 2 * out.size())) != 0;) out.push_back(static_cast<char>(c));
    return out;
  }
  // Sets two of the three conditions for being online. The third, the user's own sign-in word, is
  // left to the test.
  void Online() {
    WriteU32(tb::kLinkState, 1);
    WriteU32(tb::kLiveConnectionStatus, tb::kLiveConnected);
  }
  // Answers 1 when a slot was set up anew and 0 when the name was unchanged, was changed in place,
  // or no slot was in use.
  uint32_t Identities(uint32_t user) { return Call(tb::slots::UpdatePlayerIdentities, {user}).u32(); }

  tb::test::ScratchFolder folder;
  uint32_t next_ = kHeap;
};

TEST_F(SlotServicesTest, ASignedInUserGetsTheirNameIdAndAProfileRequest) {
  us::SetUser(0, {us::kSignedInLocally, "Kestrel", kOfflineId, {}});
  WriteString(tb::kSaveFileName, "tbsave");
  EXPECT_EQ(Identities(0), 1u);
  const uint32_t slot = Call(tb::slots::FindPlayerSlot, {0}).u32();
  ASSERT_NE(slot, 0u);
  EXPECT_EQ(Name(slot), "Kestrel");
  EXPECT_EQ(tb::SlotAt(base(), slot).online_id, kOfflineId);
  EXPECT_EQ(tb::SlotAt(base(), slot).keeps_profile, 1);
  // State 1 is the entry to the sign-in flow, so a fresh set-up asks the slot's machine to start
  // it.
  EXPECT_EQ(tb::SlotAt(base(), slot).requested_state, 1);
  EXPECT_EQ(tb::SlotAt(base(), slot).id_kind, 0);
  EXPECT_EQ(ReadString(slot + 1300), "tbsave");
  // The same name again: nothing is set up anew.
  EXPECT_EQ(Identities(0), 0u);
  EXPECT_EQ(Call(tb::slots::FindPlayerSlot, {0}).u32(), slot);
  // Another name on a slot without the id kind: a fresh set-up in the slot
  // that took the user over.
  us::SetUser(0, {us::kSignedInLocally, "Osprey", kOfflineId, {}});
  // The old slot is put in the idle state, 30, before the name changes. It then loses its user
  // within the same update, which the last check of this test relies on.
  tb::SlotAt(base(), slot).state = 30;
  EXPECT_EQ(Identities(0), 1u);
  const uint32_t moved = Call(tb::slots::FindPlayerSlot, {0}).u32();
  EXPECT_NE(moved, slot);
  EXPECT_EQ(Name(moved), "Osprey");
  EXPECT_EQ(tb::SlotAt(base(), slot).user_index, tb::kNoUser);
}

// An online player renamed keeps their slot: the name changes in place, their
// network player takes the new name, and each connected peer is queued a
// message of it; a peer whose message finds no memory is passed over.
TEST_F(SlotServicesTest, AnOnlinePlayerRenamedKeepsTheSlotAndTellsEachPeer) {
  constexpr uint32_t kObject = 0x51000000, kEntries = 0x51001000;
  us::SetUser(0, {us::kSignedInOnline, "Kestrel", kOnlineId, {}});
  ASSERT_EQ(Identities(0), 1u);
  const uint32_t slot = Call(tb::slots::FindPlayerSlot, {0}).u32();
  ASSERT_NE(slot, 0u);
  ASSERT_EQ(tb::SlotAt(base(), slot).id_kind, 1);

  // Three connected peers, on connections 7, 8 and 9.
  for (uint32_t i = 0; i < 3; ++i) {
    // The rest of an entry is filled with junk, so only the connection number at byte 16 can give
    // the right result.
    rex::FillBytes(base(), kEntries + 32 * i, 0xA5, 32);
    WriteU32(kEntries + 32 * i + 16, 7 + i);
  }
  std::vector<uint32_t> finds;
  Double(tb::PlayersCallsUp().net_object_find_by_user_word.slot().guest_address(), [&](tb::PPCContext& c, uint8_t*) {
    finds.push_back(c.r3.u32);
    c.r3.u64 = kObject;
  });
  std::vector<std::pair<uint32_t, std::string>> copies;
  Double(tb::PlayersCallsUp().net_name_copy.slot().guest_address(),
         [&](tb::PPCContext& c, uint8_t*) { copies.push_back({c.r3.u32, ReadString(c.r4.u32)}); });
  uint32_t at = 0, firsts = 0;
  // The iterator record keeps its current entry in the word at byte 8, and a zero there ends the
  // walk. The two doubles fill that word for three entries and then clear it.
  Double(tb::slots::SafeIterFirst, [&](tb::PPCContext& c, uint8_t* b) {
    ++firsts;
    EXPECT_EQ(c.r4.u32, 1u);
    at = 0;
    rex::Store32(b, c.r3.u32 + 8, kEntries);
  });
  Double(tb::slots::SafeIterNext, [&](tb::PPCContext& c, uint8_t* b) {
    ++at;
    rex::Store32(b, c.r3.u32 + 8, at < 3 ? kEntries + 32 * at : 0);
  });
  // The second peer's message finds no memory.
  uint32_t allocations = 0;
  // The second allocation answers null and the heap stays where it is. Connection 8 therefore gets
  // no message, while the walk must still go on to connection 9.
  Double(tb::slots::AllocFromPoolZero, [&](tb::PPCContext& c, uint8_t*) {
    const uint32_t size = c.r3.u32;
    c.r3.u64 = ++allocations == 2 ? 0 : next_;
    if (allocations != 2) {
      rex::FillBytes(base(), next_, 0, size);
      next_ += (size + 15) & ~15u;
    }
  });
  std::vector<std::tuple<uint32_t, uint32_t, int32_t>> deliveries;
  Double(tb::slots::NetMessageSetDelivery, [&](tb::PPCContext& c, uint8_t*) {
    deliveries.push_back({c.r3.u32, c.r4.u32, c.r5.s32});
  });
  std::vector<std::pair<uint32_t, uint32_t>> queued;
  Double(tb::slots::NetMessageQueue, [&](tb::PPCContext& c, uint8_t*) { queued.push_back({c.r3.u32, c.r4.u32}); });
  InstallFunctionTable();

  us::SetUser(0, {us::kSignedInOnline, "Osprey", kOnlineId, {}});
  EXPECT_EQ(Identities(0), 0u) << "renamed, not set up anew";
  EXPECT_EQ(Call(tb::slots::FindPlayerSlot, {0}).u32(), slot);
  EXPECT_EQ(Name(slot), "Osprey");
  EXPECT_EQ(finds, std::vector<uint32_t>{0u});
  EXPECT_EQ(copies, (std::vector<std::pair<uint32_t, std::string>>{{kObject, "Osprey"}}));
  EXPECT_EQ(firsts, 1u);
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].second, 7u);
  EXPECT_EQ(queued[1].second, 9u);
  ASSERT_EQ(deliveries.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // Delivery has to be set on the very message that was queued, so the address recorded by one
    // double is compared with the one recorded by the other.
    EXPECT_EQ(deliveries[i], std::make_tuple(queued[i].first, 300u, -1)) << i;
    EXPECT_NE(queued[i].first, 0u);
  }
  EXPECT_NE(queued[0].first, queued[1].first);

  // Without a network player of the user there is no one to tell.
  Double(tb::PlayersCallsUp().net_object_find_by_user_word.slot().guest_address(),
         [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  InstallFunctionTable();
  us::SetUser(0, {us::kSignedInOnline, "Heron", kOnlineId, {}});
  EXPECT_EQ(Identities(0), 0u);
  EXPECT_EQ(Name(slot), "Heron");
  // The counts are those of the previous rename. The name in the slot did change, but there was no
  // copy, no walk over the peers and no message.
  EXPECT_EQ(copies.size(), 1u);
  EXPECT_EQ(firsts, 1u);
  EXPECT_EQ(queued.size(), 2u);
}

// With no slot of the user in use nothing is updated and nothing set up.
TEST_F(SlotServicesTest, AUserWithoutASlotInUseUpdatesNothing) {
  us::SetUser(0, {us::kSignedInLocally, "Kestrel", kOfflineId, {}});
  std::vector<uint8_t> before;
  for (uint32_t i = 0; i < 8; ++i) {
    // The slots are taken out of use before the snapshot, so the comparison covers the complete
    // bytes of all eight and any write by the update shows.
    Slot(i).in_use = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&Slot(i));
    before.insert(before.end(), bytes, bytes + sizeof(PlayerSlot));
  }
  EXPECT_EQ(Identities(0), 0u);
  std::vector<uint8_t> after;
  for (uint32_t i = 0; i < 8; ++i) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&Slot(i));
    after.insert(after.end(), bytes, bytes + sizeof(PlayerSlot));
  }
  EXPECT_EQ(after, before);
}

// The set-up walks the eight slots of the table only: a slot address in the
// word after it (the defaults' first word) is left alone.
TEST_F(SlotServicesTest, TheSetUpTakesTheEightSlotsOfTheTableOnly) {
  constexpr uint32_t kStray = 0x50F00000;
  rex::FillBytes(base(), kStray, 0xCD, sizeof(PlayerSlot));
  // Eight addresses of four bytes fill 32 bytes, so this is the first word after the table. The
  // walk would take it for a ninth slot if it ran one too far.
  const uint32_t word = ReadU32(tb::kPlayerSlots + 32);
  WriteU32(tb::kPlayerSlots + 32, kStray);
  ASSERT_FALSE(Call(tb::slots::InitPlayerSlots).stopped);
  uint32_t changed = 0;
  for (uint32_t i = 0; i < sizeof(PlayerSlot); ++i) changed += ReadU8(kStray + i) != 0xCD;
  EXPECT_EQ(changed, 0u);
  WriteU32(tb::kPlayerSlots + 32, word);
}

// A user set up anew sends each of its nine context values again: all of its
// own entries are forced and no other user's, the last user's included, and
// the slot table after the entries stays as it was.
TEST_F(SlotServicesTest, AUserSetUpAnewForcesItsOwnNineContextValues) {
  for (uint32_t user : {1u, 3u}) {
    // Start-up leaves every entry forced, so the entries of all four users are cleared first.
    // Otherwise the forces set by this update could not be told from the older ones.
    rex::FillBytes(base(), tb::kUserContexts, 0, tb::kUserContextSize * 9 * 4);
    std::vector<uint32_t> slots;
    for (uint32_t i = 0; i < 8; ++i) slots.push_back(SlotAddress(i));
    us::SetUser(user, {us::kSignedInLocally, "Kestrel", kOfflineId, {}});
    ASSERT_EQ(Identities(user), 1u) << user;
    for (uint32_t u = 0; u < 4; ++u)
      for (uint32_t k = 0; k < 9; ++k) EXPECT_EQ(tb::ContextEntry(base(), u, k).force, u == user) << u << " " << k;
    // The slot table follows the entries in memory. User 3 owns the last nine, so writing one
    // entry too many for that user would change a slot address.
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(SlotAddress(i), slots[i]) << i;
  }
}

TEST_F(SlotServicesTest, OnlineStatusNeedsTheUserTheLinkAndTheService) {
  const uint32_t a = SlotAddress(0);
  auto online = [&] { return Call(tb::slots::IsPlayerSlotOnline, {a}).u32(); };
  // Sign-in words hold 1 for a local sign-in and 2 for an online one. With this word alone the
  // slot is still offline, because the link and the service are not up yet.
  WriteU32(tb::kUserSigninState, 2);
  EXPECT_EQ(online(), 0u);
  Online();
  EXPECT_EQ(online(), 1u);
  EXPECT_EQ(Call(tb::slots::FindOnlinePlayerSlot).u32(), a);
  EXPECT_EQ(Call(tb::slots::PlayerSlotOnlineFlag).u32(), 1u);
  // The online flag asks for more than being online: privilege entry 5 must also be clear.
  Slot(0).privileges[5] = 1;
  EXPECT_EQ(Call(tb::slots::PlayerSlotOnlineFlag).u32(), 0u);
  Slot(0).privileges[5] = 0;
  WriteU32(tb::kLiveConnectionStatus, 7);
  EXPECT_EQ(online(), 0u);
  EXPECT_EQ(Call(tb::slots::PlayerSlotOnlineFlag).u32(), 0u);
  Online();
  Slot(0).user_index = 3;  // the last user, by its own sign-in word
  EXPECT_EQ(online(), 0u);
  WriteU32(tb::kUserSigninState + 12, 2);
  EXPECT_EQ(online(), 1u);
  Slot(0).user_index = tb::kNoUser;  // the unsigned test refuses no user
  EXPECT_EQ(online(), 0u);
}

TEST_F(SlotServicesTest, NarrowNames) {
  constexpr uint32_t kSrc = 0x82F00000, kDst = 0x82F00100;
  // One character for each outcome: 'A' and 0x00E9 fit a byte and are kept, 0x0400 becomes a
  // question mark, and 0x0255 is cut to 0x55. 0x0100 is cut to 0 and so ends the text before the
  // 'Z'.
  const uint16_t chars[] = {'A', 0x00E9, 0x0400, 0x0255, 0x0100, 'Z', 0};
  for (size_t i = 0; i < 7; ++i) WriteU16(kSrc + 2 * i, chars[i]);
  Call(tb::slots::NarrowNameChars, {kDst, kSrc, 16});
  EXPECT_EQ(ReadU8(kDst + 1), 0xE9);
  EXPECT_EQ(ReadU8(kDst + 2), '?');
  EXPECT_EQ(ReadU8(kDst + 3), 0x55);
  EXPECT_EQ(ReadU8(kDst + 4), 0);  // 0x0100 ends the copy
  constexpr uint32_t kString = 0x82F00200;
  // A buffer of eight bytes holds seven characters and the terminator. "Seven77" fits and answers
  // 1, while "Eight888" is cut to "Eight88" and answers 0. The result is terminated in both cases.
  for (const auto& [text, fits] : {std::pair{"Seven77", 1u}, std::pair{"Eight888", 0u}}) {
    WriteString(0x82F00300, text);
    Call(tb::slots::StringConstructNarrow, {kString, 0x82F00300});
    EXPECT_EQ(Call(tb::slots::NarrowNameCopy, {kString, kDst, 8}).u32(), fits) << text;
    EXPECT_EQ(ReadString(kDst), std::string(text).substr(0, 7));
  }
  EXPECT_EQ(Call(tb::slots::NarrowNameCopy, {kString, kDst, 0}).u32(), 0u);
}

// A bit stream for the message's wire form: LSB-first over a guest buffer,
// the stream record holding the bit position (the transport's own comes later).
uint32_t g_bits = 0;
constexpr uint32_t kStreamBuffer = 0x82F10000;
// Position 10 is bit 2 of byte 1. The bit is ORed in, so a buffer that is written over must be
// zeroed first or old bits would remain.
void put_bit(uint8_t* base, uint32_t bit) {
  const uint32_t at = kStreamBuffer + g_bits / 8;
  rex::Store8(base, at, static_cast<uint8_t>(rex::Load8(base, at) | (bit << (g_bits % 8))));
  ++g_bits;
}
uint32_t get_bit(uint8_t* base) {
  const uint32_t bit = (rex::Load8(base, kStreamBuffer + g_bits / 8) >> (g_bits % 8)) & 1;
  ++g_bits;
  return bit;
}

TEST_F(SlotServicesTest, ThePlayerNameMessageRoundTripsAndDropsControlCharacters) {
  InstallFunctionTable();
  // These four doubles ignore the stream record in r3 and work on the shared buffer. Values and
  // bytes both go lowest bit first, and reading has to mirror writing exactly for the round trip
  // to hold.
  Double(tb::slots::BitStreamWrite, [](tb::PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < c.r5.u32; ++i) put_bit(b, (c.r4.u32 >> i) & 1);
  });
  Double(tb::slots::BitStreamWriteBytes, [](tb::PPCContext& c, uint8_t* b) {
    for (uint32_t n = 0; n < c.r5.u32; ++n)
      for (uint32_t i = 0; i < 8; ++i) put_bit(b, (rex::Load8(b, c.r4.u32 + n) >> i) & 1);
  });
  Double(tb::slots::BitStreamRead, [](tb::PPCContext& c, uint8_t* b) {
    uint32_t v = 0;
    const uint32_t count = c.r4.u32;
    for (uint32_t i = 0; i < count; ++i) v |= get_bit(b) << i;
    c.r3.u64 = v;
  });
  Double(tb::slots::BitStreamReadBytes, [](tb::PPCContext& c, uint8_t* b) {
    for (uint32_t n = 0; n < c.r5.u32; ++n) {
      uint32_t v = 0;
      for (uint32_t i = 0; i < 8; ++i) v |= get_bit(b) << i;
      rex::Store8(b, c.r4.u32 + n, static_cast<uint8_t>(v));
    }
  });
  // The image's method table: slot 1 answers the class id.
  WriteU32(tb::kPlayerNameMethods + 4, tb::slots::PlayerNameMessageClassId.guest_address());
  constexpr uint32_t kObject = 0x82F20000, kSent = 0x82F21000, kReceived = 0x82F22000;
  // The message sends the object id in seven bits, and 93 is below the limit of 128.
  WriteU32(kObject + 104, 93);
  WriteString(kObject + 768, "Fifteen chars!!");
  Call(tb::slots::InitPlayerNameMessage, {kSent, kObject});
  g_bits = 0;
  Call(tb::slots::WritePlayerNameMessage, {kSent, 0x82F30000});
  // The wire form is 8 bits of class id, 7 of object id, 4 of length and 8 for each character, so
  // 15 characters make 139 bits. Four bits hold a length of at most 15, which is why this name is
  // the longest case.
  EXPECT_EQ(g_bits, 8u + 7 + 4 + 15 * 8);
  EXPECT_EQ(ReadU8(kStreamBuffer), 19);
  g_bits = 0;
  Call(tb::slots::ReadPlayerNameMessage, {kReceived, 0x82F30000});
  EXPECT_EQ(ReadU32(kReceived + 40), 93u);
  EXPECT_EQ(ReadString(kReceived + 44), "Fifteen chars!!");
  // The name begins at byte 44 and 15 characters fill it up to byte 58, so the terminator must
  // land at byte 59.
  EXPECT_EQ(ReadU8(kReceived + 59), 0);
  // A peer's control characters never reach the shown name.
  WriteString(kSent + 44, "A\x1b[2JB\x07");
  // The buffer still holds the first message, and put_bit can only set bits. Without this the old
  // name would mix with the new one.
  rex::FillBytes(base(), kStreamBuffer, 0, 64);
  g_bits = 0;
  Call(tb::slots::WritePlayerNameMessage, {kSent, 0x82F30000});
  g_bits = 0;
  Call(tb::slots::ReadPlayerNameMessage, {kReceived, 0x82F30000});
  // The escape and bell characters are dropped while the printable characters between them stay,
  // so the shown name is shorter than the one sent.
  EXPECT_EQ(ReadString(kReceived + 44), "A[2JB");
  // An empty name sends a length of 0 and no bytes.
  WriteString(kSent + 44, "");
  g_bits = 0;
  Call(tb::slots::WritePlayerNameMessage, {kSent, 0x82F30000});
  EXPECT_EQ(g_bits, 8u + 7 + 4);
}

TEST_F(SlotServicesTest, ANewPlayerNameMessageIsBlankAndAReceivedOneNamesOnlyItsSendersObject) {
  constexpr uint32_t kObject = 0x82F20000, kOwner = 0x82F24000, kMessage = 0x82F25000;
  // The block is filled with junk because the allocation double does not clear it. Fields that
  // read as zero below were therefore written by the constructor.
  rex::FillBytes(base(), kMessage, 0xCD, sizeof(tb::PlayerNameMessage));
  Double(tb::slots::AllocFromPoolZero, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = kMessage; });
  InstallFunctionTable();
  ASSERT_EQ(Call(tb::slots::CreatePlayerNameMessage).u32(), kMessage);
  const auto& m = tb::View<tb::PlayerNameMessage>(base(), kMessage);
  EXPECT_EQ(m.methods, tb::kPlayerNameMethods);
  EXPECT_EQ(m.header4, 0u);
  EXPECT_EQ(m.connection, -1);
  EXPECT_EQ(m.header12, 0u);
  EXPECT_EQ(m.header16, 0);
  EXPECT_EQ(m.header18, 0);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(m.header20[i], 0u) << i;
  EXPECT_EQ(m.object_id, ReadU32(tb::kReceivedObjectIdWord));
  EXPECT_EQ(m.name[0], 0);
  Double(tb::slots::AllocFromPoolZero, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  InstallFunctionTable();
  EXPECT_EQ(Call(tb::slots::CreatePlayerNameMessage).u32(), 0u);

  // Applied: the name goes to the object of the id only when the object's
  // owner is the connection the message came on.
  uint32_t found = kObject;
  auto& finds = Double(tb::slots::NetObjectMapFind, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = found; });
  auto& copies = Double(tb::slots::NetNameCopy);
  InstallFunctionTable();
  tb::View<tb::PlayerNameMessage>(base(), kMessage).object_id = 93;
  tb::View<tb::PlayerNameMessage>(base(), kMessage).connection = 5;
  // The name is copied only for an object that exists, has an owner, and whose owner's connection
  // equals the message's 5. The other rows each break one of these conditions.
  const struct {
    uint32_t found, owner;
    int32_t owner_connection;
    bool named;
  } cases[] = {{kObject, kOwner, 5, true}, {kObject, kOwner, 4, false}, {kObject, kOwner, -1, false},
               {kObject, 0, 5, false},     {0, kOwner, 5, false}};
  for (const auto& k : cases) {
    copies.calls.clear();
    found = k.found;
    tb::View<tb::NetRecord>(base(), kObject).owner = k.owner;
    // With no owner the record's place is not read: its word there matches.
    tb::View<tb::PeerRecord>(base(), k.owner).connection = k.owner_connection;
    // The answer is 1 even when no name was applied, so a caller cannot tell a dropped message by
    // it.
    EXPECT_EQ(Call(tb::slots::ApplyPlayerNameMessage, {kMessage}).u32(), 1u);
    EXPECT_EQ(finds.last().r[0], 93u);
    ASSERT_EQ(copies.count(), k.named ? 1u : 0u) << k.found << " " << k.owner << " " << k.owner_connection;
    if (k.named) {
      EXPECT_EQ(copies.last().r[0], kObject);
      EXPECT_EQ(copies.last().r[1], kMessage + 44);
    }
  }
}

TEST_F(SlotServicesTest, PrivilegesAreAskedOnlyForAnOnlineUser) {
  us::SetUser(0, {us::kSignedInOnline, "N", kOnlineId, {254, 249, 243}});
  const uint32_t a = SlotAddress(0);
  // All ten entries start at 1, so a call for an offline user is seen to clear them and not just
  // to return early.
  std::memset(Slot(0).privileges, 1, 10);
  Call(tb::slots::ReadUserPrivileges, {a});
  for (uint8_t p : Slot(0).privileges) EXPECT_EQ(p, 0);  // not online yet
  WriteU32(tb::kUserSigninState, 2);
  Online();
  Call(tb::slots::ReadUserPrivileges, {a});
  // Three privileges are granted and exactly three entries come back set, 0, 2 and 9. The others,
  // which held 0 from the first call, stay 0.
  const uint8_t expected[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Slot(0).privileges[i], expected[i]) << i;
}

TEST_F(SlotServicesTest, ContextValuesAreSentOncePerChangeOnePerUserAFrame) {
  const uint32_t ids[9] = {0x8001, 4, 5, 10, 11, 12, 13, 14, 15};
  // An entry is found by its place in this list: id 4 is entry 1 and id 5 is entry 2 for every
  // user.
  for (uint32_t k = 0; k < 9; ++k) WriteU32(tb::kContextIds + 4 * k, ids[k]);
  // Start-up forced every entry: the first store of a value counts.
  Call(tb::slots::LookupIdTable, {1, 4, 7});
  Call(tb::slots::LookupIdTable, {1, 5, 2});
  Call(tb::slots::LookupIdTable, {1, 99, 2});  // not a context id
  // A flush sends at most one changed value for each user, and the end of the frame completes it.
  // Two changes of one user thus need two frames, with the lower entry going first.
  auto frame = [&] {
    Call(tb::slots::FlushUserContexts);
    us::EndFrame(base());
  };
  frame();
  EXPECT_EQ(us::ContextValue(1, 4), 7u);
  EXPECT_FALSE(us::ContextValue(1, 5).has_value());
  frame();
  EXPECT_EQ(us::ContextValue(1, 5), 2u);
  // The same value again sends nothing; a forced one sends again.
  Call(tb::slots::LookupIdTable, {1, 4, 7});
  EXPECT_EQ(tb::ContextEntry(base(), 1, 1).dirty, 0);
  // Forcing an entry makes the next store count as a change even though the value is equal. That
  // is how a user set up anew gets all values sent again.
  tb::ContextEntry(base(), 1, 1).force = 1;
  Call(tb::slots::LookupIdTable, {1, 4, 7});
  EXPECT_EQ(tb::ContextEntry(base(), 1, 1).dirty, 1);
  // A value below the limit passes and anything else becomes 0 rather than the largest allowed
  // value: 19 stays 19 but 20 gives 0. The comparison is unsigned, so 0xFFFFFFFF gives 0 too.
  const struct {
    uint32_t value, clamp4, clamp20;
  } clamps[] = {{3, 3, 3}, {4, 0, 4}, {19, 0, 19}, {20, 0, 0}, {0xFFFFFFFF, 0, 0}};
  for (const auto& c : clamps) {
    EXPECT_EQ(Call(tb::slots::ClampContext4, {c.value}).u32(), c.clamp4);
    EXPECT_EQ(Call(tb::slots::ClampContext20, {c.value}).u32(), c.clamp20);
  }
}

// The presence a slot's user shows: the front end (online or not), a
// network game with the session's answer handed on, or a stage with its
// stage and difficulty. Each path sets its own values and no other's.
TEST_F(SlotServicesTest, PresenceFollowsTheFrontEndTheNetworkGameOrTheStage) {
  const uint32_t ids[9] = {0x8001, 4, 5, 10, 11, 12, 13, 14, 15};
  for (uint32_t k = 0; k < 9; ++k) WriteU32(tb::kContextIds + 4 * k, ids[k]);
  // The lobby object is put 0x1000 bytes above the heap mark. The call goes from the object to an
  // interface at byte 596, from there to a method table, and to the method at byte 24.
  const uint32_t kObject = next_ + 0x1000, kIface = kObject + 0x400, kTable = kObject + 0x500;
  WriteU32(tb::kLobbyManagerInstance, kObject);
  WriteU32(kObject + 596, kIface);
  WriteU32(kIface, kTable);
  WriteU32(kTable + 24, tb::slots::TimedMessageActive.guest_address());
  // The answer is wider than a byte on purpose: of 0x12B4 only 0xB4 may reach the session option.
  auto& asked = Double(tb::slots::TimedMessageActive, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0x12B4; });
  uint32_t front_end = 0, net_mode = 0, network = 0;
  Double(tb::slots::IsFrontEndStage, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = front_end; });
  Double(tb::slots::NetModeGet, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = net_mode; });
  Double(tb::slots::IsNetworkGame, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = network; });
  Double(tb::slots::CurrentStage, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 7; });
  Double(tb::slots::CurrentDifficulty, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
  Double(tb::slots::NetTitleWordGet, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0x77; });
  auto& applied = Double(tb::PlayersCallsUp().session_option_apply_a.slot().guest_address());
  // The front-end test comes before the network-game test, since the second row has both set and
  // still gives the online front end. 99 marks an entry that the path must leave alone.
  const struct {
    uint32_t front_end, net_mode, network, mode, stage, difficulty;
    size_t applied;
  } cases[] = {
      {1, 0, 0, tb::kPresenceFrontEnd, 99, 99, 0},
      {1, tb::kOnlineNetMode, 1, tb::kPresenceOnlineFrontEnd, 99, 99, 0},
      {0, 0, 1, tb::kPresenceNetworkGame, 99, 99, 1},
      {0, 0, 0, tb::kPresenceGame, 7, 2, 0},
  };
  Slot(0).user_index = 1;
  for (const auto& k : cases) {
    front_end = k.front_end, net_mode = k.net_mode, network = k.network;
    // The entries for mode, stage, difficulty and the second copy of the mode are reset to the
    // marker before each path, so a value left by the previous row cannot pass for a fresh one.
    for (uint32_t e : {0u, 1u, 2u, tb::kPresenceModeEntry}) tb::ContextEntry(base(), 1, e).value = 99;
    applied.calls.clear();
    asked.calls.clear();
    ASSERT_FALSE(Call(tb::slots::UpdatePresence, {SlotAddress(0)}).stopped) << k.mode;
    EXPECT_EQ(tb::ContextEntry(base(), 1, 0).value, k.mode);
    EXPECT_EQ(tb::ContextEntry(base(), 1, tb::kPresenceModeEntry).value, k.mode);
    EXPECT_EQ(tb::ContextEntry(base(), 1, 1).value, k.stage) << k.mode;
    EXPECT_EQ(tb::ContextEntry(base(), 1, 2).value, k.difficulty) << k.mode;
    ASSERT_EQ(applied.count(), k.applied) << k.mode;
    EXPECT_EQ(asked.count(), k.applied) << k.mode;
    if (k.applied != 0) {
      EXPECT_EQ(applied.last().r[0], 0x77u);
      EXPECT_EQ(applied.last().r[1], 1u);
      EXPECT_EQ(applied.last().r[2], 0xB4u);
      EXPECT_EQ(asked.last().r[0], kIface);
    }
  }
}

TEST_F(SlotServicesTest, ProfileSettingsAreReadIntoTheSlot) {
  const uint32_t ids[8] = {0x10000001, 0x20000002, 0x30000003, 0x50000005, 0x60000006, 0x10000009, 0x4000000A, 0x1000000B};
  for (uint32_t k = 0; k < 8; ++k) WriteU32(tb::kProfileSettingIds + 4 * k, ids[k]);
  // This becomes the value of a floating-point setting that the profile does not hold.
  WriteF64(tb::kConstAC0, -2.0);
  us::SetUser(0, {us::kSignedInLocally, "N", kOfflineId, {}});
  us::WriteProfileSetting(kOfflineId, {0x10000001, true, 42, 0, {}});
  // A byte block of five bytes. Its value is read as a big-endian word from the first four bytes,
  // 0, 0, 0, 9, and its length of 5 is stored apart from it.
  us::WriteProfileSetting(kOfflineId, {0x60000006, true, 0, 0, {0, 0, 0, 9, 5}});
  const uint32_t a = SlotAddress(0);
  EXPECT_EQ(Call(tb::slots::StartReadProfileSettings, {a}).u32(), 0u);  // no profile kept
  Slot(0).keeps_profile = 1;
  constexpr uint32_t kBlockBuffer = 0x82F40000;
  // A copied record is 40 bytes and the copies start at byte 8, so this is the pointer at byte 36
  // of record 4. It must be set before the read so that the block has somewhere to go.
  WriteU32(a + 8 + 40 * 4 + 36, kBlockBuffer);  // the slot's byte-block buffer
  ASSERT_EQ(Call(tb::slots::StartReadProfileSettings, {a}).u32(), 1u);
  // -1 means the request is still running. It must be told apart from 0, the answer of a failed
  // one.
  EXPECT_EQ(Call(tb::slots::FinishReadProfileSettings, {a}).s32(), -1);
  us::EndFrame(base());
  EXPECT_EQ(Call(tb::slots::FinishReadProfileSettings, {a}).u32(), 1u);
  auto value = [&](uint32_t i) { return Call(tb::slots::ProfileSettingValue, {a, i}).r3; };
  EXPECT_EQ(value(0), 42u);
  EXPECT_EQ(value(1), 0u);  // absent
  EXPECT_EQ(rex::LoadF64(base(), a + 8 + 40 * 2 + 32), -2.0);  // the default double
  EXPECT_EQ(value(2), 0u);  // a double gives 0
  EXPECT_EQ(value(4), 9u);
  EXPECT_EQ(ReadU32(a + 8 + 40 * 4 + 32), 5u);
  // The size is a header of 8 bytes, eight records of 40 bytes and 1000 bytes for block data, 1328
  // in all.
  EXPECT_EQ(ReadU32(tb::kProfileResultSize), 8u + 8 * 40 + 1000);
}

// The settings the system returns lie where it puts them: at an odd address
// they are copied into the slot as from an aligned one.
TEST_F(SlotServicesTest, ReturnedSettingsAtAnOddAddressAreCopiedAlike) {
  WriteU32(tb::kProfileSettingIds, 0x10000001);
  WriteU32(tb::kProfileSettingIds + 4, 0x20000002);
  const uint32_t a = SlotAddress(0);
  constexpr uint32_t kBlock = 0x82F48000;
  WriteU32(a + tb::kSlotProfileBlock, kBlock);
  // The same records are laid out first at an aligned address and then one byte further on. Both
  // rounds expect equal copies, so the code may not assume that 64-bit values are aligned.
  for (const uint32_t at : {0x82F50000u, 0x82F50001u}) {
    rex::FillBytes(base(), at, 0, 8 * tb::kProfileRecordSize);
    WriteU32(kBlock + 4, at);
    // A record starts with its presence word, has the user id at byte 8 and the value at byte 32.
    // Record 0 carries a 32-bit value and record 1 a 64-bit one, so both widths are covered.
    WriteU32(at, 1);  // present
    WriteU32(at + 32, 42);
    WriteU32(at + tb::kProfileRecordSize, 1);
    rex::Store64(base(), at + tb::kProfileRecordSize + 8, 0x0009000000000007ull);  // the user
    rex::Store64(base(), at + tb::kProfileRecordSize + 32, 0x0102030405060708ull);
    WriteU32(a + tb::kSlotProfileCompletion, 0);  // done, no error
    ASSERT_EQ(Call(tb::slots::FinishReadProfileSettings, {a}).u32(), 1u) << at;
    EXPECT_EQ(Call(tb::slots::ProfileSettingValue, {a, 0}).r3, 42u) << at;
    EXPECT_EQ(Call(tb::slots::ProfileSettingValue, {a, 1}).r3, 0x0102030405060708ull) << at;
    EXPECT_EQ(rex::Load64(base(), a + tb::kSlotProfileCopies + tb::kProfileRecordSize + 8), 0x0009000000000007ull) << at;
  }
}

TEST_F(SlotServicesTest, TheProfileWriteTest) {
  const uint32_t a = SlotAddress(2);
  // A slot that keeps no profile refuses to start the test, so no request is made and nothing is
  // left to poll.
  EXPECT_EQ(Call(tb::slots::StartProfileWriteTest, {a}).u32(), 0u);
  Slot(2).keeps_profile = 1;
  us::SetUser(2, {us::kSignedInLocally, "N", kOfflineId, {}});
  ASSERT_EQ(Call(tb::slots::StartProfileWriteTest, {a}).u32(), 1u);
  EXPECT_EQ(Call(tb::slots::PollProfileWriteTest, {a}).s32(), -1);
  us::EndFrame(base());
  EXPECT_EQ(Call(tb::slots::PollProfileWriteTest, {a}).u32(), 1u);
  EXPECT_TRUE(us::ReadProfileSetting(kOfflineId, tb::kProfileWriteTestId).has_value());
  // A user who signed out fails it.
  us::SetUser(2, {});
  // The start still answers 1 for a user who has gone. The failure shows up only in the poll, as
  // 0, once the request has completed.
  ASSERT_EQ(Call(tb::slots::StartProfileWriteTest, {a}).u32(), 1u);
  us::EndFrame(base());
  EXPECT_EQ(Call(tb::slots::PollProfileWriteTest, {a}).u32(), 0u);
}

TEST_F(SlotServicesTest, NoticesPostOnceAndEndWhenTheMessageSlotIsIdle) {
  uint32_t active = 1;
  auto& posts = Double(tb::slots::PostTimedMessage);
  Double(tb::slots::TimedMessageActive, [&active](tb::PPCContext& c, uint8_t*) { c.r3.u64 = active; });
  // A notice takes two bytes, of which the first asks for it. The message is posted on the first
  // call only, and both bytes are cleared when it is no longer active, so the same notice can be
  // raised again later.
  constexpr uint32_t kPair = tb::kUserNotices + 4;
  WriteU8(kPair, 1);
  EXPECT_EQ(Call(tb::slots::ShowUserNotice, {kPair, 40347}, {3.0}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::ShowUserNotice, {kPair, 40347}, {3.0}).u32(), 0u);
  ASSERT_EQ(posts.count(), 1u);
  EXPECT_EQ(posts.last().r[0], 40347u);
  EXPECT_EQ(posts.last().f[0], 3.0);
  active = 0;
  EXPECT_EQ(Call(tb::slots::ShowUserNotice, {kPair, 40347}, {3.0}).u32(), 1u);
  EXPECT_EQ(ReadU8(kPair), 0);
  EXPECT_EQ(ReadU8(kPair + 1), 0);
}

TEST_F(SlotServicesTest, SettingsFromASave) {
  constexpr uint32_t kSettings = 0x82F00000;
  // Each of the 232 bytes holds its own offset, so a copy that is short or shifted is seen at the
  // last byte.
  for (uint32_t i = 0; i < 232; ++i) WriteU8(kSettings + i, static_cast<uint8_t>(i));
  const uint32_t a = SlotAddress(3);
  Call(tb::slots::SetPlayerSlotSettings, {a, kSettings});
  EXPECT_EQ(ReadU8(a + 652 + 231), 231);
  EXPECT_EQ(Slot(3).in_use, 1);
  // A null source takes the slot out of use but keeps the settings it had, as byte 100 shows.
  Call(tb::slots::SetPlayerSlotSettings, {a, 0});
  EXPECT_EQ(Slot(3).in_use, 0);
  EXPECT_EQ(ReadU8(a + 652 + 100), 100);
}

TEST_F(SlotServicesTest, TheSavePictureIsReadOnceAtStartUp) {
  auto& frees = Double(tb::slots::GameFree);
  tb::fileio::SetGameDataRoot(folder.path());
  constexpr uint32_t kName = 0x82F00000;
  // The guest path starts at the game's device name, which the file layer maps to the scratch
  // folder set above.
  WriteString(kName, "game:\\media\\savepic.png");
  WriteU32(tb::kThumbnailFileName, kName);
  EXPECT_EQ(Call(tb::slots::ReadStartupFile).u32(), 0u);  // no file yet
  EXPECT_EQ(ReadU32(tb::kSaveThumbnail), 0u);
  EXPECT_EQ(ReadU32(tb::kSaveThumbnail + 8), 0u);
  folder.Write("media/savepic.png", "PICTURE");
  EXPECT_EQ(Call(tb::slots::ReadStartupFile).u32(), 1u);
  // The record holds the address of the data, a flag byte at byte 4 and the size at byte 8. The
  // block is kept for later saves, so no free is expected on success, but the file handle must be
  // closed.
  const uint32_t picture = ReadU32(tb::kSaveThumbnail);
  EXPECT_EQ(ReadU32(tb::kSaveThumbnail + 8), 7u);
  EXPECT_EQ(ReadU8(tb::kSaveThumbnail + 4), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(base(), picture)), 7), "PICTURE");
  EXPECT_EQ(frees.count(), 0u);
  EXPECT_EQ(tb::fileio::OpenHandleCount(), 0u);
  // A read that fails frees the block and answers 0 whatever the free left in r3.
  Double(tb::slots::SystemFileRead, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(tb::slots::GameFree, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 77; });
  EXPECT_EQ(Call(tb::slots::ReadStartupFile).u32(), 0u);
  EXPECT_EQ(ReadU32(tb::kSaveThumbnail), 0u);
  EXPECT_EQ(ReadU32(tb::kSaveThumbnail + 8), 0u);
  EXPECT_EQ(tb::fileio::OpenHandleCount(), 0u);
  tb::fileio::SetGameDataRoot({});
}

TEST_F(SlotServicesTest, TheStorageDeviceIsChosenAndQueriedThroughTheSlotsRecord) {
  const uint32_t a = SlotAddress(1);
  EXPECT_EQ(Call(tb::slots::QueryStorageDeviceState, {a}).u32(), 0u);  // none chosen
  EXPECT_EQ(Call(tb::slots::ShowStorageDeviceSelector, {a}).u32(), 1u);
  // The device number is there as soon as the selector is shown, yet the request stays pending
  // until the frame ends. The slot must therefore not act on the number before the poll answers 0.
  EXPECT_EQ(Slot(1).device_id, us::kStorageDevice);
  EXPECT_EQ(Call(tb::slots::PollSlotRequest, {a}).u32(), us::kPending);
  us::EndFrame(base());
  EXPECT_EQ(Call(tb::slots::PollSlotRequest, {a}).u32(), 0u);
  ASSERT_EQ(Call(tb::slots::QueryStorageDeviceState, {a}).u32(), 1u);
  us::EndFrame(base());
  EXPECT_EQ(Call(tb::slots::PollSlotRequest, {a}).u32(), 0u);
  // A device that is gone answers 1167; a failure gives its extended error.
  Slot(1).device_id = 9;
  ASSERT_EQ(Call(tb::slots::QueryStorageDeviceState, {a}).u32(), 1u);
  us::EndFrame(base());
  EXPECT_EQ(Call(tb::slots::PollSlotRequest, {a}).u32(), us::kDeviceNotConnected);
  // The status is the first word of the request record at byte 1620 and the extended error lies 24
  // bytes further on. Of 0x80070015 the poll gives the low half, 0x15, and it clears the status so
  // that the failure is reported once.
  WriteU32(a + 1620, us::kFailed);
  WriteU32(a + 1620 + 24, 0x80070015);
  EXPECT_EQ(Call(tb::slots::PollSlotRequest, {a}).u32(), 0x15u);
  EXPECT_EQ(ReadU32(a + 1620), 0u);
}

// The poll over a script of notifications; the slots' state machine is a
// double that records which slots it stepped.
class NotificationPollTest : public SlotServicesTest {
 protected:
  void SetUp() override {
    SlotServicesTest::SetUp();
    InstallFunctionTable();
    // These two addresses are called through the guest's indirect call table and not through a
    // named slot. A function that answers 0 is therefore written straight into the table entries.
    tb::PPCFunc* none = [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0; };
    for (uint32_t address : {0x820EA488u, 0x82151C68u})
      std::memcpy(base() + rex::IndirectEntryOffset(address), &none, sizeof none);
    DoubleReturning(tb::slots::NetObjectFindByUserWord, 0);
    steps = &Double(tb::slots::UpdatePlayerSlots);
    DoubleReturning(tb::slots::NetModeGet, 0);
    // Leaves the query's current object null, so by default the walks over network player objects
    // find none.
    Double(tb::slots::NetObjectQueryFirst, [this](tb::PPCContext& c, uint8_t*) { WriteU32(c.r3.u32 + 12, 0); });
    Double(tb::slots::PostTimedMessage, [this](tb::PPCContext& c, uint8_t*) { posted.push_back(c.r3.u32); });
    Double(tb::slots::TimedMessageActive, [this](tb::PPCContext& c, uint8_t*) { c.r3.u64 = message_active; });
  }
  void Poll() { ASSERT_FALSE(Call(tb::slots::PollSystemNotifications, {}, {0.016}).stopped); }

  tb::test::CallRecorder* steps = nullptr;
  std::vector<uint32_t> posted;
  uint32_t message_active = 0;
};

TEST_F(NotificationPollTest, EveryInUseSlotTakesOneStepAFrame) {
  Slot(5).in_use = 0;
  Poll();
  // Seven of the eight slots are in use. The count goes to 14 with the second frame, which shows
  // one step for each slot and frame.
  EXPECT_EQ(steps->count(), 7u);
  EXPECT_EQ(steps->calls[0].r[0], SlotAddress(0));
  Poll();
  EXPECT_EQ(steps->count(), 14u);
}

TEST_F(NotificationPollTest, StatusNotificationsSetTheirWordsAndFlags) {
  us::PostNotification(9, 1);
  us::PostNotification(0x2000001, tb::kLiveConnected);
  us::PostNotification(0x2000003, 1);
  // The parameter is a mask of users: bits 0 and 2 mark the slots of users 0 and 2. Slots 4 to 7
  // stay unmarked.
  us::PostNotification(14, 0b0101);
  Poll();
  EXPECT_EQ(ReadU32(tb::kSystemUiNotifyValue), 1u);
  EXPECT_EQ(Call(tb::slots::AnySlotFlagSet).u32(), 1u);
  EXPECT_EQ(ReadU32(tb::kLiveConnectionStatus), tb::kLiveConnected);
  const uint8_t changed[8] = {1, 0, 1, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Slot(i).profile_changed_elsewhere, changed[i]) << i;
  // Friends changes mark only online users' slots, and only while the service is up.
  for (uint32_t i = 0; i < 8; ++i) Slot(i).friends_refresh = 0;
  WriteU32(tb::kUserSigninState + 4, 2);
  WriteU32(tb::kUserSigninState + 12, 2);
  // Both notifications are taken in the same poll and in the order they were posted. The service
  // is therefore down again by the time the friends change is handled, and the change is dropped.
  us::PostNotification(0x2000001, 7);
  us::PostNotification(0x4000002, 0);
  Poll();
  EXPECT_EQ(Slot(1).friends_refresh, 0);
  us::PostNotification(0x2000001, tb::kLiveConnected);
  us::PostNotification(0x4000003, 0);
  Poll();
  EXPECT_EQ(Slot(1).friends_refresh, 1);
  EXPECT_EQ(Slot(3).friends_refresh, 1);  // the last user
  EXPECT_EQ(Slot(0).friends_refresh, 0);
  // A storage change marks the slots that keep a profile.
  Slot(3).keeps_profile = 1;
  Slot(3).device_chosen = 1;
  us::PostNotification(11, 0);
  Poll();
  EXPECT_EQ(Slot(3).storage_changed, 1);
  EXPECT_EQ(Slot(3).storage_recheck, 1);
  EXPECT_EQ(Slot(2).storage_changed, 0);
}

TEST_F(NotificationPollTest, AStorageChangeFindsAMissingDeviceSaveAgain) {
  std::set<uint32_t> found;
  // The double answers for the slot address it is given, so a search made for another slot would
  // not find the save.
  auto& finds = Double(tb::slots::FindSaveContent, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = found.count(c.r3.u32); });
  InstallFunctionTable();
  struct Case {
    uint8_t keeps, missing, chosen;
    bool found;
    uint8_t changed, missing_after, chosen_after, recheck;
  } cases[] = {
      {1, 1, 0, true, 1, 0, 1, 0},   // the save is back on the device
      {1, 1, 0, false, 1, 1, 0, 0},  // still missing
      {1, 0, 1, false, 1, 0, 1, 1},  // a chosen device is checked again
      {1, 0, 0, false, 1, 0, 0, 0},
      {0, 1, 1, true, 0, 1, 1, 0},   // no profile: untouched
  };
  const uint32_t slot = SlotAddress(0);
  for (const auto& k : cases) {
    finds.calls.clear();
    found.clear();
    if (k.found) found.insert(slot);
    Slot(0).user_index = 0;
    Slot(0).keeps_profile = k.keeps;
    Slot(0).device_missing = k.missing;
    Slot(0).device_chosen = k.chosen;
    Slot(0).storage_changed = 0;
    Slot(0).storage_recheck = 0;
    // The notice byte is cleared for every row, because nothing else in this loop would take back
    // a notice raised by an earlier one.
    WriteU8(tb::kUserNotices + 2, 0);
    us::PostNotification(11, 0);
    Poll();
    const std::string at = std::to_string(k.keeps) + std::to_string(k.missing) + std::to_string(k.chosen);
    EXPECT_EQ(Slot(0).storage_changed, k.changed) << at;
    EXPECT_EQ(Slot(0).device_missing, k.missing_after) << at;
    EXPECT_EQ(Slot(0).device_chosen, k.chosen_after) << at;
    EXPECT_EQ(Slot(0).storage_recheck, k.recheck) << at;
    EXPECT_EQ(ReadU8(tb::kUserNotices + 2), k.found && k.keeps ? 1 : 0) << at << ": the device-back notice";
    // The search for the save is made only for a slot that keeps a profile and misses its device.
    // The other rows must settle without it.
    EXPECT_EQ(finds.count(), k.keeps && k.missing ? 1u : 0u) << at;
  }
}

TEST_F(NotificationPollTest, AnInvitationToAnotherSessionIsCopiedForTheFrontEnd) {
  constexpr uint32_t kTitle = 0x82F40000;
  uint32_t refused = 0;
  std::vector<uint32_t> asked;
  // Stands for the service call that hands out the invitation. It fills the block with a 64-bit id
  // at byte 0 and the eight bytes of a session id, 0x30 to 0x37, from byte 20.
  Double(tb::slots::__imp__XMsgInProcessCall, [&](tb::PPCContext& c, uint8_t* b) {
    asked = {c.r3.u32, c.r4.u32, c.r5.u32};
    const uint32_t block = c.r6.u32;
    rex::Store64(b, block, 0x0009000000000077ull);
    for (uint32_t i = 0; i < 8; ++i) rex::Store8(b, block + 20 + i, static_cast<uint8_t>(0x30 + i));
    c.r3.u64 = refused;
  });
  uint32_t title = kTitle;
  Double(tb::slots::NetTitleWordGet, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = title; });
  auto& copies = Double(tb::slots::NotificationDataCopy);
  InstallFunctionTable();
  struct Case {
    uint32_t refused, title, in_session;
    int last_id_byte;  // the title's session id, 0x30.. when -1
    bool copied;
  } cases[] = {{0, kTitle, 1, -1, false},   // already in that session
               {0, kTitle, 1, 0x99, true},  // in another one
               {0, kTitle, 0, -1, true},    // in none
               {0, 0, 1, -1, true},         // no title record: its place is not read
               {1, kTitle, 0, -1, false}};  // the service had none
  for (const auto& k : cases) {
    copies.calls.clear();
    asked.clear();
    refused = k.refused;
    title = k.title;
    // With no title record this writes to address 0 a record that matches the invitation. Code
    // that failed to test for null would read it, take the session for the current one and copy
    // nothing.
    const uint32_t at = k.title;
    rex::FillBytes(base(), at, 0xCD, 32);
    WriteU32(at + 8, k.in_session);
    for (uint32_t i = 0; i < 8; ++i) WriteU8(at + 17 + i, static_cast<uint8_t>(0x30 + i));
    // Byte 24 is the last of the eight id bytes that start at byte 17. Changing only that one
    // shows that the comparison covers the complete id.
    if (k.last_id_byte >= 0) WriteU8(at + 24, static_cast<uint8_t>(k.last_id_byte));
    us::PostNotification(0x2000002, 2);
    Poll();
    EXPECT_EQ(asked, (std::vector<uint32_t>{252, 0x58023, 2}));
    ASSERT_EQ(copies.count(), k.copied ? 1u : 0u) << k.refused << " " << k.title << " " << k.in_session << " " << k.last_id_byte;
    if (!k.copied) continue;
    // The copy receives pointers into one block: the session id at byte 20, then the places at
    // bytes 64 and 28. The start of the block is worked out from the first pointer, and the other
    // two are checked against it.
    const uint32_t block = static_cast<uint32_t>(copies.last().r[0]) - 20;
    EXPECT_EQ(copies.last().r[1], block + 64);
    EXPECT_EQ(copies.last().r[2], block + 28);
    EXPECT_EQ(copies.last().r[3], 0x0009000000000077ull);
  }
}

TEST_F(NotificationPollTest, SignInSetsTheSlotUpAndSignOutReleasesIt) {
  us::SetUser(0, {us::kSignedInLocally, "Kestrel", kOfflineId, {}});
  Poll();
  EXPECT_EQ(ReadU32(tb::kUserSigninState), 1u);
  const uint32_t slot = Call(tb::slots::FindPlayerSlot, {0}).u32();
  EXPECT_EQ(Name(slot), "Kestrel");
  EXPECT_EQ(tb::SlotAt(base(), slot).keeps_profile, 1);
  EXPECT_EQ(tb::SlotAt(base(), slot).requested_state, 1);
  // Signed out while idle: the profile leaves the slot at once.
  tb::SlotAt(base(), slot).state = 30;
  us::SetUser(0, {});
  Poll();
  EXPECT_EQ(ReadU32(tb::kUserSigninState), 0u);
  EXPECT_EQ(tb::SlotAt(base(), slot).keeps_profile, 0);
  EXPECT_EQ(tb::SlotAt(base(), slot).user_index, tb::kNoUser);
  // The forced check reads every user again without a notification.
  us::SetUser(2, {us::kSignedInOnline, "Online", kOnlineId, {254}});
  Poll();  // the notification of the change
  EXPECT_EQ(ReadU32(tb::kUserSigninState + 8), 2u);
  EXPECT_EQ(ReadU32(tb::kLinkState), 1u);
  // The word is wiped without any notification, so only the forced check can restore it. The
  // request flag is cleared by that check and does not repeat on the next frame.
  WriteU32(tb::kUserSigninState + 8, 0);
  WriteU8(tb::kForceSigninCheck, 1);
  Poll();
  EXPECT_EQ(ReadU32(tb::kUserSigninState + 8), 2u);
  EXPECT_EQ(ReadU8(tb::kForceSigninCheck), 0);
}

// A user whose sign-in changes has its network player object marked gone (so
// it announces itself again) and the front end told; the last user's own
// object, found by its user word, both when it signs in and when it leaves.
TEST_F(NotificationPollTest, ASignInChangeMarksTheUsersOwnPlayerObjectGone) {
  constexpr uint32_t kObject = 0x50800000;
  auto& player = tb::View<tb::NetPlayer>(base(), kObject);
  std::vector<uint32_t> asked;
  // Only user 3 has an object, and the list of askers shows that no unchanged user was looked up.
  Double(tb::slots::NetObjectFindByUserWord, [&](tb::PPCContext& c, uint8_t*) {
    asked.push_back(c.r3.u32);
    c.r3.u64 = c.r3.u32 == 3 ? kObject : 0;
  });
  us::SetUser(3, {us::kSignedInLocally, "Kestrel", kOfflineId, {}});
  Poll();
  EXPECT_EQ(asked, (std::vector<uint32_t>{3}));
  EXPECT_EQ(player.user_gone, 1);
  EXPECT_EQ(ReadU8(tb::kNetStatusFlags), 1);
  // The mark and the status flag are taken back between the two halves, so the sign-out has to set
  // both by itself.
  player.user_gone = 0;
  WriteU8(tb::kNetStatusFlags, 0);
  const uint32_t slot = Call(tb::slots::FindPlayerSlot, {3}).u32();
  ASSERT_NE(slot, 0u);
  ASSERT_EQ(tb::SlotAt(base(), slot).keeps_profile, 1);
  us::SetUser(3, {});
  Poll();
  EXPECT_EQ(asked.back(), 3u);
  EXPECT_EQ(player.user_gone, 1);
  EXPECT_EQ(ReadU8(tb::kNetStatusFlags), 1);
}

// An online sign-in tells this machine's player objects whose user and id
// disagree to send their identity again; those that agree, and those told
// already, are left.
TEST_F(NotificationPollTest, AnOnlineSignInMarksThePlayerObjectsWhoseUserAndIdDisagree) {
  constexpr uint32_t kObjects = 0x50800000, kObjectSize = 0x400;
  constexpr uint64_t kOtherId = kOnlineId + 1;
  // An object is marked when exactly one of its user word and id matches the sign-in. When both
  // match it is already right, and when neither does it belongs to someone else.
  const struct {
    uint32_t user_word;
    uint64_t id;
    uint8_t gone, gone_after;
  } cases[] = {
      {0, kOnlineId, 0, 0},  // this user with this id
      {0, kOtherId, 0, 1},   // this user with another id
      {1, kOnlineId, 0, 1},  // another user with this id
      {1, kOtherId, 0, 0},   // neither
      {1, kOnlineId, 1, 1},  // told already
  };
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    auto& player = tb::View<tb::NetPlayer>(base(), kObjects + i * kObjectSize);
    player.user_word = cases[i].user_word;
    player.user_id = cases[i].id;
    player.user_gone = cases[i].gone;
  }
  uint32_t next = 0, mode = 0, type = 0;
  // The query is written as a walk over five objects laid 0x400 bytes apart, with a null object as
  // its end. The mode and type it was opened with are kept to be checked after the poll.
  Double(tb::slots::NetObjectQueryFirst, [&](tb::PPCContext& c, uint8_t*) {
    mode = c.r4.u32;
    type = c.r6.u32;
    next = 0;
    WriteU32(c.r3.u32 + 12, kObjects);
  });
  Double(tb::slots::NetObjectQueryNext, [&](tb::PPCContext& c, uint8_t*) {
    ++next;
    WriteU32(c.r3.u32 + 12, next < std::size(cases) ? kObjects + next * kObjectSize : 0);
  });
  us::SetUser(0, {us::kSignedInOnline, "Online", kOnlineId, {254}});
  Poll();
  EXPECT_EQ(mode, 2u);
  EXPECT_EQ(type, tb::kNetObjectTypePlayer);
  for (uint32_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(tb::View<tb::NetPlayer>(base(), kObjects + i * kObjectSize).user_gone, cases[i].gone_after) << i;
}

TEST_F(NotificationPollTest, OneNoticeEndsAFrameAndUserZeroGoesFirst) {
  // Each user has twelve notice bytes, six pairs of a request and its companion byte. Byte 12 + 8
  // is therefore the fifth pair of user 1.
  WriteU8(tb::kUserNotices + 12 + 8, 1);  // user 1: no device chosen
  WriteU8(tb::kUserNotices + 0, 1);       // user 0: device gone
  WriteU8(tb::kUserNotices + 4, 1);       // user 0: profile not writable, shown first
  Poll();
  EXPECT_EQ(posted, (std::vector<uint32_t>{40347}));
  EXPECT_EQ(ReadU8(tb::kUserNotices + 4), 0);
  // With no message active a notice is posted and ended within one frame, and the next poll can
  // take the next one. The order within user 0 is not that of the bytes, as pair 4 goes before
  // pair 0.
  Poll();
  EXPECT_EQ(posted.back(), 40349u);
  Poll();
  EXPECT_EQ(posted.back(), 40351u);
  EXPECT_EQ(ReadU8(tb::kUserNotices + 12 + 8), 0);
  // While the message shows, a later user's notice replaces it.
  message_active = 1;
  WriteU8(tb::kUserNotices + 2, 1);
  WriteU8(tb::kUserNotices + 12 + 6, 1);
  // An active message keeps the notice of user 0 from ending, so the walk goes on and user 1 posts
  // in the same poll. This gives two more posts, five in all, with user 1's the last.
  Poll();
  EXPECT_EQ(posted.size(), 5u);
  EXPECT_EQ(posted[3], 40350u);
  EXPECT_EQ(posted[4], 40348u);
}

// The slot's state machine along its path from sign-in to idle: the
// storage and save steps are doubles that answer as a console with one
// device holding the user's save would.
class SlotPathTest : public NotificationPollTest {
 protected:
  void SetUp() override {
    NotificationPollTest::SetUp();
    // Removes the recording double of UpdatePlayerSlots that the base fixture put in. The recorder
    // behind steps gets no more calls from here on.
    ClearDouble(*steps);
    tb::PPCFunc* none = [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0; };
    for (uint32_t address : {0x823B3600u, 0x820E9158u, 0x823BC3A8u, 0x823BC338u})
      std::memcpy(base() + rex::IndirectEntryOffset(address), &none, sizeof none);
    // Builds the usual table of the reflected CRC-32, eight shifts for each byte value, because
    // the checksum routine reads its table from guest memory. Entry 1, for example, comes out as
    // 0x77073096.
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      WriteU32(tb::kCrc32Table + 4 * n, c);
    }
    // Finding the save also stores the device it lies on, as the later states need a device number
    // in the slot.
    Double(tb::slots::FindSaveContent, [this](tb::PPCContext& c, uint8_t*) {
      tb::SlotAt(base(), c.r3.u32).device_id = 1;
      c.r3.u64 = 1;
    });
    DoubleReturning(tb::slots::QueryStorageDeviceState, 1);
    DoubleReturning(tb::slots::PollSlotRequest, 0);
    // The content read hands its result over through a pointer at byte 888 of the slot, which is
    // led to the save prepared by WriteSave.
    Double(tb::slots::StartReadSaveContent, [this](tb::PPCContext& c, uint8_t*) {
      WriteU32(c.r3.u32 + 888, kSave);
      c.r3.u64 = 1;
    });
    DoubleReturning(tb::slots::ReadSaveContent, 0);
  }
  static void ClearDouble(tb::test::CallRecorder&) { rex::ClearDouble(tb::slots::UpdatePlayerSlots); }
  // A save of the slot's settings with saving left on, checked as written.
  void WriteSave(uint32_t from, bool good) {
    // The settings are 232 bytes from byte 652 of the slot. The copy comes first, as the lines
    // below overwrite some of its words.
    for (uint32_t i = 0; i < 232; ++i) WriteU8(kSave + i, ReadU8(from + 652 + i));
    WriteU32(kSave + 12, 0x000401D2);  // option 2 (saving off) clear
    WriteU8(kSave + 8, 77);
    WriteU32(kSave + 4, tb::kSaveMagic);
    // The checksum covers the 228 bytes after its own word, so it has to be worked out last. A bad
    // save differs from a good one in one bit of that word alone.
    WriteU32(kSave, Call(tb::slots::Crc32Block, {kSave + 4, 228}).u32() ^ (good ? 0 : 1));
  }
  // Notes the state after each frame without merging repeats, so the expected lists also fix how
  // long a state lasts.
  std::vector<int32_t> Run(uint32_t frames) {
    std::vector<int32_t> states;
    for (uint32_t i = 0; i < frames; ++i) {
      Poll();
      states.push_back(Slot(0).state);
    }
    return states;
  }
  static constexpr uint32_t kSave = 0x82F50000;
};

TEST_F(SlotPathTest, SignInReadsProfileAndSaveThenSettles) {
  us::SetUser(0, {us::kSignedInLocally, "Kestrel", kOfflineId, {}});
  WriteSave(SlotAddress(0), true);
  // State 20 stands twice because the profile read needs a frame to complete. The path then goes
  // through the device check (10, 12) and the save (19, again two frames) to 29 and the idle state
  // 30.
  EXPECT_EQ(Run(10), (std::vector<int32_t>{0, 1, 20, 20, 10, 12, 19, 19, 29, 30}));
  EXPECT_EQ(Slot(0).settings.volume_a, 77);  // the save's settings
  EXPECT_EQ(Slot(0).in_use, 1);
  EXPECT_EQ(Slot(0).signin_flow_running, 0);
  // With nothing marked on the slot the idle state holds, so no state is entered again.
  EXPECT_EQ(Run(2), (std::vector<int32_t>{30, 30}));
}

TEST_F(SlotPathTest, ACorruptSaveIsRefused) {
  us::SetUser(0, {us::kSignedInLocally, "Kestrel", kOfflineId, {}});
  WriteSave(SlotAddress(0), false);
  // Refused at 19; the save check finds saving off in the defaults, and the
  // settled state asks for a device check for the chosen device.
  EXPECT_EQ(Run(11), (std::vector<int32_t>{0, 1, 20, 20, 10, 12, 19, 19, 4, 29, 9}));
  // 128 is the default volume. The refused save held 77, so none of its settings reached the slot.
  EXPECT_EQ(Slot(0).settings.volume_a, 128);
  // The port's hook settles option bit 3 on whatever the profile held.
  EXPECT_EQ(Slot(0).settings.options[0] & 0x8u, 0x8u);
}

TEST_F(SlotPathTest, AWaitingStateWithoutAnExitTimesOut) {
  Run(1);
  // State 14 passes straight on to 15, where nothing in this test gives a reason to leave.
  Slot(0).state = 14;
  Slot(0).requested_state = -1;
  Run(1);
  EXPECT_EQ(Slot(0).state, 15);
  uint32_t frames = 1;
  // The bound of 1000 frames makes a wait that never ends fail the test instead of hanging it. The
  // exact length is left open, only that it takes more than 500 frames.
  while (Slot(0).state == 15 && frames < 1000) {
    Run(1);
    ++frames;
  }
  EXPECT_EQ(Slot(0).state, 30);
  EXPECT_GT(frames, 500u);
}

TEST_F(SlotPathTest, ReenteringAStateCountsAsEnteringAgain) {
  Run(1);
  Slot(0).state = 30;
  Slot(0).previous_state = 30;
  Slot(0).requested_state = 30;
  Run(1);
  // A previous state of -1 marks a state as just entered. A request for the state the slot is
  // already in sets it again, so the entry work is done once more on the next frame.
  EXPECT_EQ(Slot(0).previous_state, -1);
  EXPECT_EQ(Slot(0).state, 30);
  Run(1);
  EXPECT_EQ(Slot(0).previous_state, 30);
}

// An idle slot due an identity check in an online game walks this machine's
// player objects: one whose user and id disagree is told to resend, one that
// agrees ends the check, and with neither the sign-in and join check runs.
TEST_F(SlotPathTest, AnIdleSlotsIdentityCheckWalksThePlayerObjects) {
  constexpr uint32_t kObject = 0x50800000, kSession = 0x50810000, kIface = 0x50810400;
  WriteU32(kSession + 728, kIface);
  WriteU32(kIface, kIface + 0x40);
  // The method at byte 24 of the interface is led to one of the addresses that the set-up made
  // answer 0.
  WriteU32(kIface + 0x40 + 24, 0x820EA488u);  // answers 0
  DoubleReturning(tb::slots::NetModeGet, tb::kOnlineNetMode);
  DoubleReturning(tb::slots::NetSessionObjectGetAlias, kSession);
  DoubleReturning(tb::slots::NetStateActiveTest, 0);
  auto& check = Double(tb::slots::SigninAndJoinCheck);
  bool listed = false;
  Double(tb::slots::NetObjectQueryFirst, [&](tb::PPCContext& c, uint8_t*) { WriteU32(c.r3.u32 + 12, listed ? kObject : 0); });
  Double(tb::slots::NetObjectQueryNext, [this](tb::PPCContext& c, uint8_t*) { WriteU32(c.r3.u32 + 12, 0); });
  // The rows are the three ways the check can end: an object told to resend, an object that
  // agrees, and no object at all. Only the last one runs the sign-in and join check.
  const struct {
    bool listed;
    uint32_t user_word;
    uint64_t id;
    uint8_t gone_after;
    size_t checks;
  } cases[] = {
      {true, 1, kOnlineId, 1, 0},  // another user with this slot's id
      {true, 0, kOnlineId, 0, 0},  // this slot's user and id
      {false, 0, 0, 0, 1},         // no player object
  };
  Run(1);
  for (const auto& k : cases) {
    auto& player = tb::View<tb::NetPlayer>(base(), kObject);
    player.user_word = k.user_word;
    player.user_id = k.id;
    player.user_gone = 0;
    listed = k.listed;
    check.calls.clear();
    Slot(0).online_id = kOnlineId;
    Slot(0).state = 30;
    Slot(0).previous_state = 30;
    Slot(0).requested_state = 30;
    Slot(0).identity_check_due = 1;
    // Two frames are needed because the request for state 30 uses up the first. The second one
    // runs the state as newly entered, with the check still due.
    Run(2);
    EXPECT_EQ(player.user_gone, k.gone_after) << k.user_word;
    EXPECT_EQ(check.count(), k.checks) << k.listed;
    EXPECT_EQ(Slot(0).identity_check_due, 0);
  }
}

// One step of slot 0's machine called on its own: the state it is in, whether
// it was just entered, and what it moves to.
class SlotStepTest : public SlotPathTest {
 protected:
  void SetUp() override {
    SlotPathTest::SetUp();
    // One poll runs first so that the slot has left its initial step behind; after that the tests
    // set the states themselves.
    Run(1);
    Slot(0).user_index = 1;
    Slot(0).release_pending = 0;
  }
  // The previous state decides whether the step counts as entering: -1 means just entered, and the
  // state itself means it was there before. A requested state of -1 leaves the step free to choose
  // its own next state.
  int32_t Step(int32_t state, bool entering) {
    Slot(0).state = state;
    Slot(0).previous_state = entering ? -1 : state;
    Slot(0).requested_state = -1;
    EXPECT_FALSE(Call(tb::slots::UpdatePlayerSlots, {SlotAddress(0)}).stopped);
    return Slot(0).state;
  }
  // User 1's notice bytes at 0..11, then cleared.
  std::vector<uint32_t> Notices() {
    // Reading also clears, so the tests call this once before a step to drop old notices and once
    // after it to collect the new ones.
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < tb::kUserNoticeSize; ++i) {
      const uint32_t a = tb::kUserNotices + tb::kUserNoticeSize * 1 + i;
      if (ReadU8(a) != 0) out.push_back(i);
      WriteU8(a, 0);
    }
    return out;
  }
};

TEST_F(SlotStepTest, TheStorageRecheckFindsTheDeviceGoneOrBack) {
  uint32_t query = 1, poll = 0;
  auto& queries = Double(tb::slots::QueryStorageDeviceState, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = query; });
  Double(tb::slots::PollSlotRequest, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = poll; });
  // A device counts as gone when the query cannot start, or when the poll says it is not
  // connected. A failed poll alone is not enough: if a new query starts, the slot stays in 25 and
  // asks again.
  const struct {
    bool entering;
    uint32_t query, poll;
    uint8_t missing;
    int32_t state;
    uint8_t chosen_after, missing_after;
    std::vector<uint32_t> notices;
  } cases[] = {
      {true, 0, 0, 0, 30, 0, 1, {0}},         // gone when the recheck starts
      {true, 1, 0, 0, 25, 1, 0, {}},          // there: the request runs
      {false, 1, 0, 1, 30, 1, 0, {2}},        // back after it was missing
      {false, 1, 0, 0, 30, 1, 0, {}},         // there all along
      {false, 1, us::kDeviceNotConnected, 0, 30, 0, 1, {0}},
      {false, 0, us::kFailed, 0, 30, 0, 1, {0}},
      {false, 1, us::kFailed, 0, 25, 1, 0, {}},  // a failed request with the device there: asked again
      {false, 0, us::kPending, 0, 25, 1, 0, {}},
  };
  for (const auto& k : cases) {
    query = k.query;
    poll = k.poll;
    Slot(0).device_chosen = 1;
    Slot(0).device_missing = k.missing;
    Slot(0).storage_recheck = 1;
    Notices();
    queries.calls.clear();
    EXPECT_EQ(Step(25, k.entering), k.state) << k.entering << " " << k.query << " " << k.poll;
    EXPECT_EQ(Slot(0).device_chosen, k.chosen_after) << k.entering << " " << k.query << " " << k.poll;
    EXPECT_EQ(Slot(0).device_missing, k.missing_after) << k.entering << " " << k.query << " " << k.poll;
    // The recheck mark is cleared only when the machine returns to idle. A recheck that is still
    // running keeps it.
    EXPECT_EQ(Slot(0).storage_recheck, k.state == 30 ? 0 : 1) << k.entering << " " << k.query << " " << k.poll;
    EXPECT_EQ(Notices(), k.notices) << k.entering << " " << k.query << " " << k.poll;
    if (!queries.calls.empty()) {
      EXPECT_EQ(queries.last().r[0], SlotAddress(0));
    }
  }
}

TEST_F(SlotStepTest, TheProfileWriteTestNoticesOnlyAChangeOfItsAnswer) {
  uint32_t start = 0;
  int32_t poll = 1;
  Double(tb::slots::StartProfileWriteTest, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = start; });
  Double(tb::slots::PollProfileWriteTest, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint32_t>(poll); });
  // Notice 4 is raised when an accepted profile stops being writable, and notice 6 when it becomes
  // writable again. An answer equal to the stored one raises none, so a repeated test does not
  // repeat its message.
  const struct {
    bool entering;
    uint32_t start;
    int32_t poll;
    uint8_t before;
    int32_t state;
    uint8_t after;
    std::vector<uint32_t> notices;
  } cases[] = {
      {true, 1, 0, 0, 26, 0, {}},   // started: the answer comes later
      {true, 1, 0, 1, 26, 1, {}},
      {true, 0, 0, 1, 30, 0, {4}},  // refused at the start
      {true, 0, 0, 0, 30, 0, {}},
      {false, 0, -1, 0, 26, 0, {}},
      {false, 0, 1, 0, 30, 1, {6}},
      {false, 0, 1, 1, 30, 1, {}},
      {false, 0, 0, 1, 30, 0, {4}},
      {false, 0, 2, 1, 30, 0, {4}},  // only 1 accepts
      {false, 0, 0, 0, 30, 0, {}},
  };
  for (const auto& k : cases) {
    start = k.start;
    poll = k.poll;
    // The stored answer is the one compared against. It must not change while the test runs, which
    // the rows that stay in state 26 check.
    Slot(0).write_test_accepted = k.before;
    Slot(0).storage_changed = 1;
    Notices();
    EXPECT_EQ(Step(26, k.entering), k.state) << k.entering << " " << k.start << " " << k.poll << " " << int{k.before};
    EXPECT_EQ(Slot(0).write_test_accepted, k.after) << k.entering << " " << k.start << " " << k.poll;
    EXPECT_EQ(Slot(0).storage_changed, k.state == 30 ? 0 : 1) << k.entering << " " << k.start << " " << k.poll;
    EXPECT_EQ(Notices(), k.notices) << k.entering << " " << k.start << " " << k.poll << " " << int{k.before};
  }
}

TEST_F(SlotStepTest, PassingStatesMoveOnOrReleaseTheSlot) {
  auto& assigned = Double(tb::slots::AssignPlayerSlot);
  const struct {
    int32_t state, next;
  } cases[] = {{6, 29}, {24, 30}, {27, 28}, {14, 15}};
  for (const auto& k : cases) {
    Slot(0).profile_changed_elsewhere = 1;
    EXPECT_EQ(Step(k.state, true), k.next) << k.state;
    // Of these states only 24 takes the mark of a changed profile off the slot. The others pass on
    // and leave it for later.
    EXPECT_EQ(Slot(0).profile_changed_elsewhere, k.state == 24 ? 0 : 1) << k.state;
    EXPECT_EQ(Slot(0).user_index, 1) << k.state;
  }
  EXPECT_EQ(assigned.count(), 0u);
  // With a release pending each of them, and a state past the machine's, gives the slot up.
  for (int32_t state : {6, 24, 27, 14, 31}) {
    assigned.calls.clear();
    // The user and the marks are set again for every state, because giving the slot up takes the
    // user away.
    Slot(0).user_index = 1;
    Slot(0).release_pending = 1;
    Slot(0).profile_changed_elsewhere = 1;
    EXPECT_EQ(Step(state, true), tb::kSlotStateIdle) << state;
    EXPECT_EQ(Slot(0).user_index, tb::kNoUser) << state;
    // The release comes before the state's own work: even state 24 leaves the mark alone here,
    // although it clears it when no release is pending.
    EXPECT_EQ(Slot(0).profile_changed_elsewhere, 1) << state;
    ASSERT_EQ(assigned.count(), 1u) << state;
    EXPECT_EQ(assigned.last().r[0], SlotAddress(0));
    EXPECT_EQ(static_cast<int32_t>(assigned.last().r[1]), tb::kNoUser);
  }
  Slot(0).release_pending = 0;
  Slot(0).user_index = 1;
  EXPECT_EQ(Step(31, true), 31) << "a state past the machine's waits for a release";
}

// A signed-in slot that keeps its profile starts the sign-in flow (state
// 20); one that keeps none waits in state 1 with its fields untouched.
TEST_F(SlotStepTest, ASignedInSlotStartsTheFlowOnlyWhenItKeepsItsProfile) {
  const struct {
    uint8_t keeps, id_kind;
    int32_t state;
    uint8_t due, chosen, refused, running;
  } cases[] = {
      {1, 0, 20, 1, 1, 0, 1},
      {1, 3, 20, 1, 0, 0, 1},  // an id of its own: the device is chosen later
      {0, 0, 1, 7, 7, 7, 7},
  };
  for (const auto& k : cases) {
    Slot(0).keeps_profile = k.keeps;
    Slot(0).id_kind = k.id_kind;
    // 7 is neither of the values the step writes, so a field that still holds 7 was not touched.
    Slot(0).identity_check_due = Slot(0).device_chosen = Slot(0).content_refused = 7;
    Slot(0).signin_flow_running = 7;
    EXPECT_EQ(Step(1, true), k.state) << int{k.keeps} << " " << int{k.id_kind};
    EXPECT_EQ(Slot(0).identity_check_due, k.due) << int{k.keeps};
    EXPECT_EQ(Slot(0).device_chosen, k.chosen) << int{k.keeps} << " " << int{k.id_kind};
    EXPECT_EQ(Slot(0).content_refused, k.refused) << int{k.keeps};
    EXPECT_EQ(Slot(0).signin_flow_running, k.running) << int{k.keeps};
  }
}

TEST_F(SlotStepTest, TheTwoStampsLapseAfter5000msAndTheSecondTogglesTheTimer) {
  uint32_t now = 0;
  auto& clock = Double(tb::slots::NetTimeCachedGet, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = now; });
  Step(0, false);
  EXPECT_EQ(clock.count(), 0u) << "no stamp, no clock";
  // A stamp lapses when more than 5000 ms have passed, so 1000 holds at 6000 and lapses at 6001.
  // The difference is unsigned and survives a wrap of the clock: from 0xFFFFF000 to 904 is exactly
  // 5000, which still holds. A stamp of 0 means that none is set.
  const struct {
    uint32_t a, b, now;
    uint32_t a_after, b_after;
    uint8_t toggled;
  } cases[] = {
      {1000, 0, 6000, 1000, 0, 0},  {1000, 0, 6001, 0, 0, 0},     {0, 1000, 6000, 0, 1000, 0},
      {0, 1000, 6001, 0, 0, 1},     {1000, 2000, 6001, 0, 2000, 0}, {1000, 2000, 7001, 0, 0, 1},
      {0xFFFFF000u, 0, 0xFFFFF000u + 5001, 0, 0, 0}, {0, 0xFFFFF000u, 904, 0, 0xFFFFF000u, 0},
      {1, 0, 5002, 0, 0, 0},        {0, 1, 5002, 0, 0, 1},          // a stamp of 1 is one too
  };
  for (const auto& k : cases) {
    // Both values of the toggle are tried, so a lapse is seen to flip it and not to set it to a
    // fixed value.
    for (uint8_t toggle : {0, 1}) {
      now = k.now;
      Slot(0).stamp_a = k.a;
      Slot(0).stamp_b = k.b;
      Slot(0).timer_toggle = toggle;
      Step(0, false);
      EXPECT_EQ(Slot(0).stamp_a, k.a_after) << k.a << " " << k.b << " " << k.now;
      EXPECT_EQ(Slot(0).stamp_b, k.b_after) << k.a << " " << k.b << " " << k.now;
      EXPECT_EQ(Slot(0).timer_toggle, k.toggled ? 1 - toggle : toggle) << k.a << " " << k.b << " " << k.now;
    }
  }
}

TEST_F(SlotStepTest, AClosedSelectorTakesTheChosenDeviceOrTheOneTheSaveWasFoundOn) {
  uint32_t saving_off = 0;
  // Only option 2, saving off, follows the test's variable. Every other option reads as clear.
  Double(tb::slots::TestPlayerOptionBit, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 2 ? saving_off : 0; });
  const uint32_t status = SlotAddress(0) + static_cast<uint32_t>(offsetof(PlayerSlot, device_overlapped));
  // With no device chosen the one the save was found on is taken. When the two are the same, the
  // found number is cleared, as there is then no second save to deal with. When they differ, state
  // 7 goes on to 10 and state 8 to 13.
  const struct {
    int32_t state;
    uint32_t ui, status, device, found, saving_off;
    int32_t next;
    uint32_t device_after, found_after;
    uint8_t chosen_after;
    std::vector<uint32_t> notices;
  } cases[] = {
      {7, 1, 0, 5, 5, 0, 7, 5, 5, 0, {}},                // the system's screen is still up
      {7, 0, us::kPending, 5, 5, 0, 7, 5, 5, 0, {}},     // the selector has not answered
      {7, 0, 0, 0, 0, 0, 29, 0, 0, 0, {8}},              // nothing chosen
      {8, 0, 0, 0, 6, 0, 9, 6, 0, 1, {}},                // none chosen: the save's device
      {7, 0, 0, 6, 6, 0, 9, 6, 0, 1, {}},
      {7, 0, 0, 6, 6, 1, 29, 6, 0, 1, {}},               // saving off: no device check
      {7, 0, 0, 5, 6, 0, 10, 5, 6, 0, {}},               // another device than the save's
      {8, 0, 0, 5, 6, 0, 13, 5, 6, 1, {}},
  };
  for (const auto& k : cases) {
    WriteU32(tb::kSystemUiNotifyValue, k.ui);
    // The selector's answer is read from the status word of the slot's own request record, so the
    // test sets it there without a request running.
    WriteU32(status, k.status);
    Slot(0).device_id = k.device;
    Slot(0).found_device_id = k.found;
    Slot(0).device_chosen = 0;
    saving_off = k.saving_off;
    Notices();
    const std::string at = std::to_string(k.state) + " " + std::to_string(k.ui) + " " + std::to_string(k.status) + " " +
                           std::to_string(k.device) + " " + std::to_string(k.found) + " " + std::to_string(k.saving_off);
    EXPECT_EQ(Step(k.state, false), k.next) << at;
    EXPECT_EQ(Slot(0).device_id, k.device_after) << at;
    EXPECT_EQ(Slot(0).found_device_id, k.found_after) << at;
    EXPECT_EQ(Slot(0).device_chosen, k.chosen_after) << at;
    EXPECT_EQ(Notices(), k.notices) << at;
  }
  WriteU32(tb::kSystemUiNotifyValue, 0);
}

TEST_F(SlotStepTest, TheDeviceCheckAndItsQueryLeadToTheSaveOrTheSelector) {
  uint32_t busy = 0, started = 1, poll = 0;
  auto& busy_asked = Double(tb::slots::AnyOtherSlotBusy, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = busy; });
  Double(tb::slots::QueryStorageDeviceState, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = started; });
  Double(tb::slots::PollSlotRequest, [&](tb::PPCContext& c, uint8_t*) { c.r3.u64 = poll; });
  // States 9 and 10 make the same checks and differ in where they lead: 11 or 12 when the query
  // starts, 17 or 16 when it does not. A missing profile or an unchosen device ends in 29, and a
  // device number of 0 goes to 6.
  const struct {
    int32_t state;
    uint32_t busy;
    uint8_t keeps, chosen;
    uint32_t device, started;
    int32_t next;
  } checks[] = {
      {9, 1, 1, 1, 5, 1, 9},    // another slot busy: waits
      {9, 0, 0, 1, 5, 1, 29},   // no profile
      {10, 0, 1, 0, 5, 1, 29},  // no device chosen
      {9, 0, 1, 1, 0, 1, 6},
      {9, 0, 1, 1, 5, 1, 11},   {10, 0, 1, 1, 5, 1, 12},
      {9, 0, 1, 1, 5, 0, 17},   {10, 0, 1, 1, 5, 0, 16},
  };
  for (const auto& k : checks) {
    busy_asked.calls.clear();
    busy = k.busy;
    started = k.started;
    Slot(0).keeps_profile = k.keeps;
    Slot(0).device_chosen = k.chosen;
    Slot(0).device_id = k.device;
    EXPECT_EQ(Step(k.state, true), k.next) << k.state << " " << k.busy << int{k.keeps} << int{k.chosen} << k.device
                                           << k.started;
    ASSERT_FALSE(busy_asked.calls.empty());
    EXPECT_EQ(busy_asked.calls[0].r[0], SlotAddress(0));
  }
  // A finished query clears the missing mark and leads to 22 or 19. A failed one goes to 17 or 16,
  // and any other answer, not connected included, keeps the state and the mark.
  const struct {
    int32_t state;
    uint32_t poll;
    int32_t next;
    uint8_t missing_after;
    std::vector<uint32_t> notices;
  } queries[] = {
      {11, 0, 22, 0, {10}}, {12, 0, 19, 0, {}},          {11, us::kFailed, 17, 1, {}},
      {12, us::kFailed, 16, 1, {}}, {11, us::kPending, 11, 1, {}}, {12, us::kDeviceNotConnected, 12, 1, {}},
  };
  for (const auto& k : queries) {
    poll = k.poll;
    Slot(0).device_missing = 1;
    Notices();
    EXPECT_EQ(Step(k.state, false), k.next) << k.state << " " << k.poll;
    EXPECT_EQ(Slot(0).device_missing, k.missing_after) << k.state << " " << k.poll;
    EXPECT_EQ(Notices(), k.notices) << k.state << " " << k.poll;
  }
}

TEST_F(SlotStepTest, AnIdleSlotTakesUpTheFirstChangeMarkedOnIt) {
  // The marks have an order: a changed profile (23) goes before a storage change (26), and that
  // before a recheck (25). Only one is taken up in a step, so the others wait for the next time
  // the slot is idle.
  const struct {
    uint8_t profile, storage, recheck;
    int32_t next;
  } cases[] = {{0, 0, 0, 30}, {1, 1, 1, 23}, {0, 1, 1, 26}, {0, 0, 1, 25}, {1, 0, 0, 23}, {0, 1, 0, 26}};
  for (const auto& k : cases) {
    // An identity check that is due would be extra work for the idle state, so it is switched off
    // to leave the three marks alone in play.
    Slot(0).identity_check_due = 0;
    Slot(0).profile_changed_elsewhere = k.profile;
    Slot(0).storage_changed = k.storage;
    Slot(0).storage_recheck = k.recheck;
    EXPECT_EQ(Step(30, false), k.next) << int{k.profile} << int{k.storage} << int{k.recheck};
  }
}

// The save through the slot's state machine over the real content, file and
// event calls: the save lands in the scratch content folder.
class SaveRoundTripTest : public NotificationPollTest {
 protected:
  void SetUp() override {
    NotificationPollTest::SetUp();
    rex::ClearDouble(tb::slots::UpdatePlayerSlots);
    tb::PPCFunc* none = [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0; };
    for (uint32_t address : {0x823B3600u, 0x820E9158u, 0x823BC3A8u, 0x823BC338u})
      std::memcpy(base() + rex::IndirectEntryOffset(address), &none, sizeof none);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      WriteU32(tb::kCrc32Table + 4 * n, c);
    }
    // The hook that settles option bit 3 is replaced by an empty double, so the machine writes the
    // options as the slot holds them.
    Double(tb::slots::ForceOptionBit3Hook);
    WriteString(tb::kContentRootName, "save");
    WriteString(tb::kSavePathFormat, "%s:\\%s");
    WriteString(tb::kSaveFileName, "SAVEGAME");
    WriteString(kPicture, "PICTURE");
    WriteU32(tb::kSaveThumbnail, kPicture);
    // The size of the picture, the seven characters of "PICTURE".
    WriteU32(tb::kSaveThumbnail + 8, 7);
    us::SetUser(0, {us::kSignedInLocally, "Kestrel", kOfflineId, {}});
  }
  uint32_t A() { return SlotAddress(0); }
  // The states the slot passes through until it is idle again.
  std::vector<int32_t> RunToIdle() {
    std::vector<int32_t> path;
    for (uint32_t i = 0; i < 60; ++i) {
      Poll();
      const int32_t state = Slot(0).state;
      if (path.empty() || path.back() != state) path.push_back(state);
      // Idle alone is not the end: a requested state may still wait and a request may still run.
      // The first poll is never taken as the end, and the limit of 60 frames stops a slot that
      // does not settle.
      if (state == 30 && Slot(0).requested_state == -1 && i > 0 && us::RunningRequests() == 0) break;
    }
    return path;
  }
  void Request(int32_t state) { Call(tb::slots::RequestPlayerSlotState, {A(), static_cast<uint32_t>(state)}); }
  std::filesystem::path SaveFile() { return *us::ContentFolder(kOfflineId, "SAVEGAME") / "SAVEGAME"; }
  std::string SaveBytes() {
    std::ifstream in(SaveFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A 512-byte save of the given volume: right or wrong in its checksum and magic.
  std::string MakeSave(uint8_t volume, bool good_crc, bool good_magic, size_t size = 512) {
    // Starts from the save on disk, so a first save must have been written. Everything but the
    // volume, the magic and the checksum stays as it was.
    std::string bytes = SaveBytes();
    bytes.resize(size);
    bytes[8] = static_cast<char>(volume);
    const uint32_t magic = good_magic ? tb::kSaveMagic : tb::kSaveMagic + 1;
    // Words in the save are big-endian like guest memory, so the highest byte goes first.
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(magic >> (24 - 8 * i));
    rex::WriteBytes(base(), kScratch, bytes.data(), 232);
    // Worked out last, over bytes 4 to 231, since the volume and the magic both lie in that range.
    // A wrong magic therefore still has a right checksum, and each of the two tests can fail by
    // itself.
    const uint32_t crc = Call(tb::slots::Crc32Block, {kScratch + 4, 228}).u32() ^ (good_crc ? 0 : 1);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(crc >> (24 - 8 * i));
    return bytes;
  }
  // The stream is a temporary that is closed at the end of the statement, so the file is complete
  // when the machine opens it.
  void PutSave(const std::string& bytes) { std::ofstream(SaveFile(), std::ios::binary) << bytes; }
  // Nothing of a save request is left open or lent out.
  void ExpectNothingHeld() {
    // Covers each thing a save request takes on its way: the mounted content, the file handle, the
    // event, the shared buffer and the temporary file. A step that fails has to give back whatever
    // it had taken by then.
    EXPECT_EQ(us::MountedContentCount(), 0u);
    EXPECT_EQ(tb::fileio::OpenHandleCount(), 0u);
    EXPECT_EQ(tb::kernel::OpenEventCount(), 0u);
    EXPECT_EQ(ReadU32(tb::kSlotBuffersInUse), 0u);
    EXPECT_EQ(tb::View<tb::SaveRequest>(base(), A() + offsetof(tb::PlayerSlot, save_request)).buffer, 0u);
    EXPECT_FALSE(std::filesystem::exists(tb::fileio::WritingTemporary(SaveFile())));
  }
  bool Visited(const std::vector<int32_t>& path, int32_t state) {
    return std::find(path.begin(), path.end(), state) != path.end();
  }

  static constexpr uint32_t kPicture = 0x82F60000, kScratch = 0x82F61000;
};

TEST_F(SaveRoundTripTest, ASaveIsWrittenReadBackRefusedWhenBadAndAnOlderOneDeleted) {
  // No save yet: a device is chosen and a new save written with the settings.
  Slot(0).settings.volume_a = 0;
  auto path = RunToIdle();
  // With no save the flow goes from 20 to 2, opens the selector through 17 and 8, and takes the
  // device at 13. After 29 it checks that device (9, 11) and writes the save in 22, with 21
  // reached only after a good write.
  EXPECT_EQ(path, (std::vector<int32_t>{0, 1, 20, 2, 17, 8, 13, 29, 9, 11, 22, 21, 30}));
  std::string saved = SaveBytes();
  ASSERT_EQ(saved.size(), 512u);
  // The save is rebuilt with its own volume and a fresh magic and checksum. If the two are equal,
  // the machine wrote both of them right.
  EXPECT_EQ(saved, MakeSave(static_cast<uint8_t>(saved[8]), true, true));
  EXPECT_EQ(ReadU32(A() + 652 + 4), tb::kSaveMagic);
  std::ifstream picture(*us::ContentFolder(kOfflineId, "SAVEGAME") / "thumbnail.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(picture), {}), "PICTURE");
  ExpectNothingHeld();

  // Read back at the next sign-in flow: the save's settings replace the slot's.
  PutSave(MakeSave(77, true, true));
  Slot(0).settings.volume_a = 5;
  Request(1);
  path = RunToIdle();
  EXPECT_EQ(path, (std::vector<int32_t>{1, 20, 10, 12, 19, 29, 30}));
  EXPECT_EQ(Slot(0).settings.volume_a, 77);
  ExpectNothingHeld();

  // A save wrong in its checksum or its magic, or of another size, is refused.
  const struct {
    // Each row has a single fault. The rows of 511 and 513 bytes keep a right checksum and magic,
    // so only the size can refuse them.
    bool crc, magic;
    size_t size;
  } bad[] = {{false, true, 512}, {true, false, 512}, {true, true, 511}, {true, true, 513}};
  for (const auto& b : bad) {
    SCOPED_TRACE(testing::Message() << b.crc << b.magic << " " << b.size);
    PutSave(MakeSave(200, b.crc, b.magic, b.size));
    Slot(0).settings.volume_a = 9;
    Request(1);
    path = RunToIdle();
    EXPECT_TRUE(Visited(path, 19) && Visited(path, 4));
    // The slot keeps the volume of 9 it had before the read, not the 200 from the refused save.
    EXPECT_EQ(Slot(0).settings.volume_a, 9);
    ExpectNothingHeld();
  }

  // A save on another device goes once the new one is written.
  ASSERT_TRUE(us::WriteContentFile(kOfflineId, "OLDSAVE", "OLDSAVE", {1, 2}));
  // A found device other than 0, with the name of its content at byte 3192, tells the machine of
  // an older save. It is deleted in state 18, after 21, so there is never a moment without a whole
  // save.
  Slot(0).found_device_id = 7;
  WriteString(A() + 3192, "OLDSAVE");
  Slot(0).device_chosen = 1;
  Request(9);
  path = RunToIdle();
  EXPECT_EQ(path, (std::vector<int32_t>{9, 11, 22, 21, 18, 30}));
  EXPECT_EQ(us::ListContents(kOfflineId), (std::vector<std::string>{"SAVEGAME"}));
  ExpectNothingHeld();
}

TEST_F(SaveRoundTripTest, AWriteThatFailsAtAnyStepLeavesAWholeSave) {
  RunToIdle();
  Slot(0).settings.volume_a = 11;
  Slot(0).device_chosen = 1;
  // State 9 checks the chosen device and goes on to the write, so this puts a good save with a
  // volume of 11 on disk for the failing writes to be measured against.
  Request(9);
  RunToIdle();
  const std::string old_save = SaveBytes();
  ASSERT_EQ(static_cast<uint8_t>(old_save[8]), 11);
  auto fail_with = [](uint32_t error) {
    return [error](tb::PPCContext& c, uint8_t*) {
      tb::fileio::SetLastError(error);
      c.r3.u64 = 0;
    };
  };
  // Makes a call that starts well and fails later. The request is pending at first and completes
  // with the given result, and the register number says which argument holds the request record: 9
  // for creating the content, 7 for the picture.
  auto answer_later = [](uint32_t result, uint32_t record_register) {
    return [=](tb::PPCContext& c, uint8_t* b) {
      us::StartRequest(b, c.gpr(record_register).u32, result, 0, result);
      c.r3.u64 = us::kPending;
    };
  };
  const struct {
    const char* step;
    rex::GuestFunctionSlot* call;
    tb::test::DoubleBody body;
    bool file_written;  // the failure comes after the whole file went to disk
    uint8_t refused;
  } steps[] = {
      {"content refused", &tb::slots::__imp__XamContentCreateEx,
       [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = us::kRefused; }, false, 1},
      {"content creation fails", &tb::slots::__imp__XamContentCreateEx, answer_later(us::kFailed, 9), false, 0},
      {"file not created", &tb::slots::SystemFileOpen,
       [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = tb::fileio::kInvalidHandle; }, false, 0},
      {"write refused", &tb::slots::SystemFileWrite, fail_with(tb::fileio::kErrorWriteFault), false, 0},
      {"write result fails", &tb::slots::SystemFileOverlappedResult, fail_with(tb::fileio::kErrorWriteFault), true, 0},
      // The file's rename fails: the temporary became a folder, as no file can be renamed there.
      {"file not put in place", &tb::slots::SystemHandleClose,
       [this](tb::PPCContext& c, uint8_t*) {
         const auto temporary = tb::fileio::WritingTemporary(SaveFile());
         // Only the close of the file being written finds a regular file at the temporary path, so
         // other closes pass through unchanged. The folder is removed again afterwards, which
         // leaves nothing behind for the next step.
         const bool writing = std::filesystem::is_regular_file(temporary);
         if (writing) {
           std::filesystem::remove(temporary);
           std::filesystem::create_directory(temporary);
         }
         c.r3.u64 = tb::fileio::CloseHandle(c.r3.u32) ? 1 : 0;
         if (writing) std::filesystem::remove(temporary);
       },
       false, 0},
      {"picture refused", &tb::slots::__imp__XamContentSetThumbnail,
       [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = us::kBadArguments; }, true, 0},
      {"picture fails", &tb::slots::__imp__XamContentSetThumbnail, answer_later(us::kFailed, 7), true, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    // Every step starts from the same old save, as a step that failed after the file was written
    // has replaced it.
    PutSave(old_save);
    Double(*s.call, s.body);
    Slot(0).settings.volume_a = 22;
    Slot(0).device_chosen = 1;
    Slot(0).content_refused = 0;
    Request(9);
    const auto path = RunToIdle();
    // Removed before the checks and the next row, so that one failure is in force at a time.
    rex::ClearDouble(*s.call);
    EXPECT_TRUE(Visited(path, 22));
    EXPECT_FALSE(Visited(path, 21)) << "the write counts as failed";
    EXPECT_EQ(Slot(0).device_chosen, 0);
    EXPECT_EQ(Slot(0).content_refused, s.refused);
    const std::string now = SaveBytes();
    // Two outcomes are allowed. If the file was complete before the failure, the new save with a
    // volume of 22 stands; if not, the old one is unchanged to the byte. A mix of the two fails in
    // either case.
    EXPECT_EQ(now, s.file_written ? MakeSave(22, true, true) : old_save);
    ExpectNothingHeld();
  }
}

TEST_F(SaveRoundTripTest, TheFriendsListIsReadIntoTheOtherBuffer) {
  constexpr uint64_t kPlainOnlineId = 0x0009000000000042ull;  // fails the id-kind test
  // An id that fails the id-kind test is used with an online sign-in, so the user is online
  // without having an id kind of their own.
  us::SetUser(0, {us::kSignedInOnline, "Kestrel", kPlainOnlineId, {}});
  us::SetFriends(0, {{0x0009000000000050ull, "Wren"}, {0x0009000000000051ull, "Rook"}});
  Online();
  RunToIdle();
  const uint32_t first = Slot(0).friends_list;
  EXPECT_EQ(Slot(0).friend_count, 2);
  // The slot has two lists, the first at byte 3280. A read fills the one not in use and then
  // switches friends_list to it, so readers keep a whole list while a read runs.
  EXPECT_NE(first, A() + 3280) << "filled while the other list stayed current";
  // Looks up the second friend by id, which shows that the switch also reached the search and that
  // it goes past the first entry.
  EXPECT_EQ(Call(tb::slots::PlayerSlotEntry3272, {A(), 0x0009000000000051ull}).u32(), 1u);
  EXPECT_EQ(Slot(0).enumeration_running, 0);
  EXPECT_EQ(Slot(0).friends_refresh, 0);
  // A refresh fills the first buffer again.
  us::SetFriends(0, {{0x0009000000000052ull, "Jay"}});
  Slot(0).friends_refresh = 1;
  RunToIdle();
  EXPECT_EQ(Slot(0).friends_list, A() + 3280);
  // The count must fall from 2 to 1 with the new list, so the old number is not kept.
  EXPECT_EQ(Slot(0).friend_count, 1);
}

// A signed-in user whose profile cannot be read is taken as signed out, and the slot starts over.
TEST_F(SaveRoundTripTest, AProfileThatCannotBeReadClearsTheUsersSignIn) {
  Double(tb::slots::StartReadProfileSettings, [](tb::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  std::vector<int32_t> path;
  for (uint32_t i = 0; i < 4; ++i) {
    Poll();
    path.push_back(Slot(0).state);
  }
  // State 20 cannot start the profile read and sends the slot back to 1. It does not reach the
  // device check, and the user's sign-in word has been cleared on the way.
  EXPECT_EQ(path, (std::vector<int32_t>{0, 1, 20, 1}));
  EXPECT_EQ(ReadU32(tb::kUserSigninState), 0u);
}

}  // namespace

