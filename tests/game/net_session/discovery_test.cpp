/*
 * Checks the messages by which a search finds hosted games and the table that collects the
 * answers. The fixture writes a reply bit by bit as a host would, lets the reader under test fill
 * a message from it, and applies that message to the table. The search state, its nonce and the
 * entry count live in one shared record, which SetUp arms for the default reply. The last two
 * tests go the other way, writing a probe and building a reply.
 */
#include <cstring>
#include <string>

#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_transport/bit_stream.h"
#include "net_session/discovery.h"
#include "game/net_transport/peer_bench.h"

namespace tb::test {
namespace {

// A reply as a host puts it on the wire.
struct Reply {
  uint64_t nonce = 0x1122334455667788ull;
  uint32_t config = 0x00702016, extra = 0xCAFEF00D;
  uint8_t host = 1;  // the first byte of the host address
  uint32_t setting_a = 45, setting_b = 1, limit = 8;
  std::string name = "Host";
  uint64_t user_id = 0x0009000100020003ull;
  uint32_t online = 1;
};

class DiscoveryTest : public PeerBench {
 protected:
  // Both addresses are fixed, so each Encode overwrites the packet before it; a message already
  // read is a separate allocation and keeps its values.
  static constexpr uint32_t kStream = 0x5E800000, kData = 0x5E800100;

  void SetUp() override {
    PeerBench::SetUp();
    auto& search = Discovery(base());
    search.active = 1;
    // A default Reply carries this same nonce, so it counts as an answer to the current search
    // unless a test changes one of the two.
    search.nonce = Reply{}.nonce;
    search.count = 0;
  }
  // The reply's bits, cut to `keep` bits when that is smaller.
  uint32_t Encode(const Reply& r, uint32_t keep = ~0u) {
    Call(slots::BitStreamInit, {kStream, kData, 512});
    const auto w = [&](uint32_t v, uint32_t n) { bitstream::Write(base(), kStream, v, n); };
    const auto bytes = [&](const uint8_t* p, size_t n) {
      for (size_t i = 0; i < n; ++i) w(p[i], 8);
    };
    // The order and widths here are the wire format the reader is held to; changing one shifts
    // each field after it.
    w(kDiscoveryReplyClassId, 8);
    bitstream::Write64(base(), kStream, r.nonce, 64);
    w(r.config, 32);
    uint8_t id[8] = {1, 2, 3, 4, 5, 6, 7, 8}, key[16] = {9}, address[kXnAddrSize] = {r.host};
    bytes(id, 8);
    bytes(key, 16);
    bytes(address, kXnAddrSize);
    // These three take 14 bits together, so the name and what follows it do not start on a byte.
    // Their widths limit the values to 63, 1 and 127.
    w(r.setting_a, 6);
    w(r.setting_b, 1);
    w(r.limit, 7);
    w(static_cast<uint32_t>(r.name.size()), 8);
    bytes(reinterpret_cast<const uint8_t*>(r.name.data()), r.name.size());
    uint8_t user[8];
    // The most significant byte goes first, so 0x0009000100020003 starts with 0x00, 0x09.
    for (int i = 0; i < 8; ++i) user[i] = static_cast<uint8_t>(r.user_id >> (56 - 8 * i));
    bytes(user, 8);
    w(r.online, 1);
    w(r.extra, 32);
    const uint32_t bits = static_cast<uint32_t>(bitstream::BitPosition(View<BitStream>(base(), kStream)));
    // The receive side reads against the bytes that arrived.
    auto& s = View<BitStream>(base(), kStream);
    // Capacity counts whole bytes, rounded up: a cut at 11 bits leaves 2 bytes.
    s.capacity = (std::min(bits, keep) + 7) / 8;
    // The stream that wrote the packet now reads it, so its position goes back to the start.
    s.byte_index = 0;
    s.bit_offset = 0;
    if (keep < bits) {
      // Bits past the cut inside the last byte are not there either.
      const uint32_t last = kData + keep / 8;
      // Keeps the low bits of the last byte: a cut at 11 bits leaves 3 of them, mask 7.
      if (keep % 8) WriteU8(last, ReadU8(last) & ((1u << (keep % 8)) - 1));
    }
    return bits;
  }
  uint32_t Read(const Reply& r, uint32_t keep = ~0u) {
    Encode(r, keep);
    const uint32_t m = Alloc(sizeof(DiscoveryReplyMessage));
    // The fill makes a field the reader never wrote recognisable, since it still holds 0xAB.
    std::memset(rex::GuestToHost(base(), m), 0xAB, sizeof(DiscoveryReplyMessage));
    Call(slots::DiscoveryReplyRead, {m, kStream});
    return m;
  }
  DiscoveryReplyMessage& ReplyAt(uint32_t m) { return View<DiscoveryReplyMessage>(base(), m); }
  // The call returns 1 for ignored replies too, so only the count and the entries tell whether a
  // reply was listed.
  void Apply(const Reply& r) { EXPECT_EQ(Call(slots::DiscoveryReplyApply, {Read(r)}).u32(), 1u); }
  uint32_t Count() { return Discovery(base()).count; }
};

TEST_F(DiscoveryTest, AReplyReadsWholeAndTheSameHostIsRefreshedInPlace) {
  const uint32_t m = Read(Reply{});
  const auto& got = ReplyAt(m);
  EXPECT_EQ(got.complete, 1);
  EXPECT_EQ(got.nonce, Reply{}.nonce);
  EXPECT_EQ(got.config, 0x00702016u);
  EXPECT_EQ(got.extra, 0xCAFEF00Du);
  EXPECT_EQ(got.session_id[7], 8);
  EXPECT_EQ(got.setting_a, 45u);
  EXPECT_EQ(got.setting_b, 1);
  EXPECT_EQ(got.player_limit, 8u);
  EXPECT_STREQ(got.host_name, "Host");
  EXPECT_EQ(got.host_user_id, 0x0009000100020003ull);
  EXPECT_EQ(got.host_online, 1);

  Apply(Reply{});
  Reply later;
  later.name = "Renamed";
  later.limit = 4;
  later.online = 0;
  Apply(later);
  Reply other;
  // Session id and key are the same in each encoded reply, so the host address alone makes this a
  // second entry.
  other.host = 2;
  Apply(other);
  ASSERT_EQ(Count(), 2u);
  EXPECT_STREQ(FoundGame(base(), 0).host_name, "Renamed");
  EXPECT_EQ(FoundGame(base(), 0).player_limit, 4u);
  EXPECT_EQ(FoundGame(base(), 0).host_online, 0);
  EXPECT_EQ(FoundGame(base(), 0).extra, 0xCAFEF00Du);
  EXPECT_EQ(FoundGame(base(), 1).host_address[0], 2);
}

TEST_F(DiscoveryTest, RepliesOutsideTheSearchOrForAnotherProbeChangeNothing) {
  struct Case {
    uint8_t active;
    uint64_t nonce;
    const char* what;
  };
  for (const Case& k : {Case{0, Reply{}.nonce, "no search"}, Case{1, Reply{}.nonce + 1, "an older probe"}}) {
    Discovery(base()).active = k.active;
    Reply r;
    r.nonce = k.nonce;
    Apply(r);
    EXPECT_EQ(Count(), 0u) << k.what;
  }
}

TEST_F(DiscoveryTest, TheHundredthHostFillsTheLastEntryAndTheNextIsDropped) {
  // Runs once more than the table holds: hosts 1 to 100 fill entries 0 to 99, and host 101 finds
  // no room.
  for (uint32_t i = 0; i < kFoundGamesMax + 1; ++i) {
    Reply r;
    r.host = static_cast<uint8_t>(i + 1);
    Apply(r);
  }
  EXPECT_EQ(Count(), kFoundGamesMax);
  EXPECT_EQ(FoundGame(base(), 99).host_address[0], 100);
  // A host already listed is still refreshed with the table full.
  Reply again;
  again.host = 50;
  again.name = "Back";
  Apply(again);
  EXPECT_EQ(Count(), kFoundGamesMax);
  EXPECT_STREQ(FoundGame(base(), 49).host_name, "Back");
  EXPECT_EQ(Discovery(base()).active, 1) << "the state behind the table is untouched";
}

TEST_F(DiscoveryTest, NamesOfTwentyBytesFitAndLongerOnesMakeTheReplyIncomplete) {
  Reply r;
  r.name = std::string(20, 'N');
  Apply(r);
  ASSERT_EQ(Count(), 1u);
  // Twenty bytes fill the field and leave no room for a terminator, so the name is compared by
  // length; the zero follows in name_end.
  EXPECT_EQ(std::string(FoundGame(base(), 0).host_name, 20), r.name);
  EXPECT_EQ(FoundGame(base(), 0).name_end, 0);
  EXPECT_EQ(FoundGame(base(), 0).host_user_id, Reply{}.user_id);

  r.name = std::string(21, 'L');
  // A different host, so that listing it by mistake would raise the count instead of refreshing
  // the first entry.
  r.host = 2;
  const uint32_t m = Read(r);
  EXPECT_EQ(ReplyAt(m).complete, 0);
  EXPECT_EQ(static_cast<uint8_t>(ReplyAt(m).host_name[0]), 0xAB) << "nothing of the name is written";
  EXPECT_EQ(ReadU8(m + 160), 0xAB) << "nor past the field";
  EXPECT_EQ(Call(slots::DiscoveryReplyApply, {m}).u32(), 1u);
  EXPECT_EQ(Count(), 1u);
}

TEST_F(DiscoveryTest, APacketCutShortIsNotListed) {
  // Packets end on bytes; the extra word is the last 32 bits.
  const uint32_t bytes = (Encode(Reply{}) + 7) / 8;
  struct Case {
    uint32_t bytes;
    uint8_t complete;
  };
  // The fields add up to 7 bits more than whole bytes, so the last byte has one spare bit and
  // losing any byte cuts into the extra word. One byte holds just the class id.
  for (const Case& k : {Case{bytes, 1}, Case{bytes - 1, 0}, Case{bytes - 4, 0}, Case{bytes - 12, 0}, Case{1, 0},
                        Case{0, 0}}) {
    const uint32_t m = Read(Reply{}, 8 * k.bytes);
    EXPECT_EQ(ReplyAt(m).complete, k.complete) << k.bytes << " of " << bytes;
    Call(slots::DiscoveryReplyApply, {m});
    EXPECT_EQ(Count(), k.complete) << k.bytes;
    // Without this the host would already be listed, and a cut reply would still find a count of
    // 1.
    Discovery(base()).count = 0;
  }
  // Fields read before the cut keep their values, those after it are not written.
  const uint32_t m = Read(Reply{}, 8 * (bytes - 12));
  // Twelve bytes less is 95 bits before the end of the fields. The user id, the online bit and the
  // extra word take the last 97, so the cut falls 2 bits into the user id, just after the name.
  EXPECT_EQ(ReplyAt(m).player_limit, 8u);
  EXPECT_STREQ(ReplyAt(m).host_name, "Host");
  EXPECT_EQ(ReplyAt(m).host_online, 0xAB);
}

TEST_F(DiscoveryTest, TheProbeCarriesTheNonceAndTheConfigWord) {
  const uint32_t probe = Alloc(sizeof(DiscoveryProbeMessage));
  const uint32_t table = Alloc(64);
  // The probe's class id is obtained through the message's operation table, so the table needs
  // this entry before the write.
  WriteU32(table + 4 * kMessageOpClassId, StandIn(slots::DiscoveryProbeClassId));
  InstallFunctionTable();
  View<NetMessage>(base(), probe).class_word = table;
  // Both the top and the bottom bit are set, so losing or swapping a half of the 64 bits would
  // show.
  View<DiscoveryProbeMessage>(base(), probe).nonce = 0x8000000000000001ull;
  View<DiscoveryProbeMessage>(base(), probe).config = 0x00702016;
  Call(slots::BitStreamInit, {kStream, kData, 64});
  Call(slots::DiscoveryProbeWrite, {probe, kStream});
  // 8 bits of class id, 64 of nonce and 32 of config. That is 13 whole bytes, so rewinding the
  // byte index alone is enough to read it back.
  EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), kStream)), 104u);
  View<BitStream>(base(), kStream).byte_index = 0;
  EXPECT_EQ(bitstream::Read(base(), kStream, 8), kDiscoveryProbeClassId);
  EXPECT_EQ(bitstream::Read64(base(), kStream, 64), 0x8000000000000001ull);
  EXPECT_EQ(bitstream::Read(base(), kStream, 32), 0x00702016u);
}

TEST_F(DiscoveryTest, TheReplyNamesTheHostFromItsPlayerOrItsProfile) {
  constexpr uint32_t kKey = 0x5E810000, kId = 0x5E810100, kAddress = 0x5E810200, kPlayer = 0x5E820000;
  WriteU8(kAddress, 0x42);
  WriteU8(kId, 0x17);
  auto& online = DoubleReturning(slots::IsPlayerSlotOnline, 1);
  auto& find = DoubleReturning(slots::FindPlayerSlot, 0x5E830000);
  const uint32_t own = Own();

  struct Case {
    uint32_t player;
    uint32_t primary;
    const char* name;
    uint64_t user;
    uint8_t online;
  };
  WriteString(kPlayer + kNetPlayerNameAt, "Player One");
  rex::Store64(base(), kPlayer + kNetPlayerUserIdAt, 0x77);
  WriteString(kDefaultHostName, "Default");
  // The first case has a player record to take the name and user id from. The second has neither a
  // player nor a primary slot, so the default name is used with user id 0 and offline.
  for (const Case& k : {Case{kPlayer, 0, "Player One", 0x77, 1}, Case{0, 0, "Default", 0, 0}}) {
    Peer(base(), own).first_player = k.player;
    DoubleReturning(slots::PrimaryPlayerSlot, k.primary);
    const uint32_t m = Alloc(sizeof(DiscoveryReplyMessage));
    Call(slots::DiscoveryReplyBuild, {m, 0x0102030405060708ull, kId, kKey, kAddress});
    const auto& r = ReplyAt(m);
    EXPECT_EQ(r.complete, 1);
    EXPECT_EQ(r.nonce, 0x0102030405060708ull);
    EXPECT_EQ(r.session_id[0], 0x17);
    EXPECT_EQ(r.host_address[0], 0x42);
    EXPECT_STREQ(r.host_name, k.name);
    EXPECT_EQ(r.host_user_id, k.user);
    EXPECT_EQ(r.host_online, k.online);
  }
  // The doubled online check would answer 1 each time, so one call in all shows that the case
  // without a player never asked.
  EXPECT_EQ(find.count(), 1u);
  EXPECT_EQ(online.count(), 1u);
}

}  // namespace
}  // namespace tb::test
