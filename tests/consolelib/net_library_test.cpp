#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <numeric>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include "consolelib/net_envelope.h"
#include "consolelib/net_library.h"
#include "consolelib/net_link_keys.h"
#include "consolelib/time_base.h"
#include "rex/cvar.h"
#include "support/guest_bench.h"
#include "support/peer_network.h"

namespace tb::test {
namespace {

constexpr uint32_t kScratch = 0x50000000;  // where a console keeps the calls' records
constexpr uint16_t kVdpPort = 1000;
constexpr uint16_t kBroadcastPort = 1001;

struct Received {
  std::vector<uint8_t> bytes;
  uint32_t from = 0;
  uint16_t port = 0;
};

// The game's side of the library on one console: sockets, keys and
// datagrams through the imports, with the records in guest memory.
class Console {
 public:
  explicit Console(PeerMachine& m) : m_(m) {}

  uint32_t Socket(uint32_t protocol, uint16_t port, bool broadcast = false) {
    const uint32_t s = m_.Call(slots::__imp__socket, {2, 2, protocol}).u32();
    rex::Store32(m_.base(), kScratch, 1);
    m_.Call(slots::__imp__ioctlsocket, {s, netlib::kFionbio, kScratch});
    if (broadcast) m_.Call(slots::__imp__setsockopt, {s, netlib::kSolSocket, netlib::kSoBroadcast, kScratch, 4});
    PutAddress(kScratch + 16, 0, port);
    bind_result_ = m_.Call(slots::__imp__bind, {s, kScratch + 16, 16}).u32();
    return s;
  }
  uint32_t bind_result() const { return bind_result_; }
  uint32_t Close(uint32_t s) { return m_.Call(slots::__imp__closesocket, {s}).u32(); }

  // The session key: made here, or taken from the console that made it.
  void MakeKey() { m_.Call(slots::__imp__XNetCreateKey, {kKeyId, kKey}); }
  void TakeKey(const Console& from) {
    std::vector<uint8_t> bytes(24);
    rex::ReadBytes(from.m_.base(), kKeyId, bytes.data(), 24);
    rex::WriteBytes(m_.base(), kKeyId, bytes.data(), 24);
  }
  uint32_t RegisterKey() { return m_.Call(slots::__imp__XNetRegisterKey, {kKeyId, kKey}).u32(); }
  // The peer's secure address made known under the session key.
  uint32_t Know(uint32_t address) {
    uint8_t xnaddr[36];
    netlib::XnAddrOf(address, xnaddr);
    rex::WriteBytes(m_.base(), kScratch + 64, xnaddr, 36);
    return m_.Call(slots::__imp__XNetXnAddrToInAddr, {kScratch + 64, kKeyId, kScratch + 128}).u32();
  }

  uint32_t Send(uint32_t s, uint32_t to, uint16_t port, const std::vector<uint8_t>& bytes) {
    rex::WriteBytes(m_.base(), kScratch + 0x1000, bytes.data(), bytes.size());
    rex::Store32(m_.base(), kScratch + 0x200, static_cast<uint32_t>(bytes.size()));
    rex::Store32(m_.base(), kScratch + 0x204, kScratch + 0x1000);
    PutAddress(kScratch + 0x210, to, port);
    return m_.Call(slots::__imp__WSASendTo, {s, kScratch + 0x200, 1, kScratch + 0x220, 0, kScratch + 0x210, 16, 0}).u32();
  }

  // One datagram, or none with the library's error in `error`.
  std::optional<Received> Receive(uint32_t s, uint32_t room = 1024) {
    rex::Store32(m_.base(), kScratch + 0x300, room);
    rex::Store32(m_.base(), kScratch + 0x304, kScratch + 0x2000);
    rex::Store32(m_.base(), kScratch + 0x31C, 0);
    const uint32_t r = m_.Call(slots::__imp__WSARecvFrom, {s, kScratch + 0x300, 1, kScratch + 0x318, kScratch + 0x31C,
                                                           kScratch + 0x320, kScratch + 0x330, 0})
                           .u32();
    error = r == 0 ? 0 : LastError();
    if (r != 0 && error != netlib::kWsaEMsgSize) return std::nullopt;
    Received got;
    got.bytes.resize(rex::Load32(m_.base(), kScratch + 0x318));
    rex::ReadBytes(m_.base(), kScratch + 0x2000, got.bytes.data(), got.bytes.size());
    got.port = rex::Load16(m_.base(), kScratch + 0x322);
    got.from = rex::Load32(m_.base(), kScratch + 0x324);
    return got;
  }
  // One datagram scattered over buffers of these sizes (each its own place):
  // the bytes each buffer took of the `total` the call reported.
  std::vector<std::vector<uint8_t>> ReceiveScattered(uint32_t s, const std::vector<uint32_t>& rooms, uint32_t& total) {
    uint32_t at = kScratch + 0x2000;
    for (size_t i = 0; i < rooms.size(); ++i) {
      rex::Store32(m_.base(), kScratch + 0x400 + 8 * static_cast<uint32_t>(i), rooms[i]);
      rex::Store32(m_.base(), kScratch + 0x404 + 8 * static_cast<uint32_t>(i), at);
      at += 0x100;
    }
    m_.Call(slots::__imp__WSARecvFrom, {s, kScratch + 0x400, static_cast<uint32_t>(rooms.size()), kScratch + 0x318,
                                        kScratch + 0x31C, 0, 0, 0});
    total = rex::Load32(m_.base(), kScratch + 0x318);
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < rooms.size(); ++i) {
      out.emplace_back(rooms[i]);
      rex::ReadBytes(m_.base(), kScratch + 0x2000 + 0x100 * static_cast<uint32_t>(i), out.back().data(), rooms[i]);
    }
    return out;
  }
  std::vector<Received> ReceiveAll(uint32_t s) {
    std::vector<Received> out;
    while (auto r = Receive(s)) out.push_back(*r);
    return out;
  }
  uint32_t LastError() { return m_.Call(slots::__imp__WSAGetLastError).u32(); }
  uint32_t Status(uint32_t address) { return m_.Call(slots::__imp__XNetGetConnectStatus, {address}).u32(); }

  uint32_t error = 0;

 private:
  static constexpr uint32_t kKeyId = kScratch + 0x100;  // 8 bytes, the key's 16 behind it
  static constexpr uint32_t kKey = kKeyId + 8;

  void PutAddress(uint32_t at, uint32_t address, uint16_t port) {
    rex::Store16(m_.base(), at, 2);
    rex::Store16(m_.base(), at + 2, port);
    rex::Store32(m_.base(), at + 4, address);
    for (uint32_t i = 8; i < 16; ++i) rex::Store8(m_.base(), at + i, 0);
  }

  PeerMachine& m_;
  uint32_t bind_result_ = 0;
};

uint64_t ticks_of(uint64_t us) { return us * console::kTicksPerPeriod / console::kPeriodMicroseconds; }

std::vector<uint8_t> Numbered(uint32_t n) { return {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 0x5A}; }
uint32_t NumberOf(const Received& r) { return uint32_t{r.bytes[0]} << 8 | r.bytes[1]; }

// The datagrams of `sent` in the secure envelope (not the greetings).
std::vector<netlib::OutgoingDatagram> Sealed(const std::vector<netlib::OutgoingDatagram>& sent) {
  std::vector<netlib::OutgoingDatagram> out;
  for (const netlib::OutgoingDatagram& d : sent)
    if (d.bytes.size() >= 4 && d.bytes[0] == 'T' && d.bytes[1] == 'B' && d.bytes[2] == 'V') out.push_back(d);
  return out;
}

// Someone who heard a search answer, so holds the session key, and sends to
// a console's secure port from whatever address it claims, with a key pair
// of its own for every address.
class Stranger {
 public:
  Stranger(uint32_t to, uint16_t to_port, const netlib::KeyId& id, const netlib::ExchangeKey& key)
      : to_(to), port_(to_port), id_(id), key_(key), tag_(key), pair_(netlib::KeyPair::Make()) {}
  bool ok() const { return pair_ && spoof_.ok(); }
  const netlib::PublicKey& key() const { return pair_->public_key(); }
  // A greeting from `from` with the stranger's public key, or with `key`.
  bool Greet(uint32_t from, netlib::GreetingKind kind, const netlib::PublicKey* key = nullptr) {
    return Send(from, netlib::SealGreeting(id_, tag_, kind, from, to_, key ? *key : pair_->public_key()));
  }
  // Sealed under the link key the console, whose public key is `theirs`,
  // derives for `from` with the stranger's key.
  bool Seal(uint32_t from, const netlib::PublicKey& theirs, uint64_t counter, const std::vector<uint8_t>& bytes) {
    netlib::LinkKey link{};
    return pair_->Agree(theirs, from, to_, id_, key_, link) &&
           Send(from, netlib::SealEnvelope(id_, netlib::TagKey(link), counter, from, to_, bytes));
  }
  // Sealed under a link key of no key the console heard.
  bool SealUnknown(uint32_t from, const netlib::ExchangeKey& link, const std::vector<uint8_t>& bytes) {
    return Send(from, netlib::SealEnvelope(id_, link, 1, from, to_, bytes));
  }
  bool Send(uint32_t from, const std::vector<uint8_t>& bytes) { return spoof_.Send(from, to_, port_, bytes); }

 private:
  uint32_t to_;
  uint16_t port_;
  netlib::KeyId id_;
  netlib::ExchangeKey key_;
  netlib::TagKey tag_;
  std::unique_ptr<netlib::KeyPair> pair_;
  // The consoles read on the test's own thread right after a send.
  SpoofedSender spoof_{SpoofedSender::kWaitForDelivery};
};

// Consoles with the session key, each knowing every other's address and
// holding a link key with it, and a VDP socket each.
// Settings a test changes, given back their values when it ends, however it
// ends.
class SettingsKept {
 public:
  explicit SettingsKept(std::vector<std::string> names) : names_(std::move(names)) {
    for (const std::string& n : names_) saved_.push_back(rex::cvar::GetFlagByName(n).value_or(""));
  }
  ~SettingsKept() {
    for (size_t i = 0; i < names_.size(); ++i) rex::cvar::SetFlagByName(names_[i], saved_[i]);
  }

 private:
  std::vector<std::string> names_, saved_;
};

class NetLibraryTest : public ::testing::Test {
 protected:
  // With `agree` false the hellos of Start wait, unanswered, in the sockets;
  // with `know` false no console makes another's address known.
  void Start(int consoles, uint32_t seed = 1, bool agree = true, bool know = true) {
    consoles_.clear();
    sockets_.clear();
    network_.reset();  // its sockets closed before the next network binds the same ports
    network_ = std::make_unique<PeerNetwork>(consoles, seed);
    ASSERT_TRUE(network_->ok());
    for (int i = 0; i < consoles; ++i) consoles_.emplace_back(network_->console(i));
    consoles_[0].MakeKey();
    for (int i = 0; i < consoles; ++i) {
      if (i) consoles_[i].TakeKey(consoles_[0]);
      ASSERT_EQ(consoles_[i].RegisterKey(), 0u);
      netlib::SetSeenSaltForTesting(B(i), 0);
      sockets_.push_back(consoles_[i].Socket(netlib::kProtocolVdp, kVdpPort));
      ASSERT_EQ(consoles_[i].bind_result(), 0u);
      for (int j = 0; j < consoles && know; ++j)
        if (j != i) {
          ASSERT_EQ(consoles_[i].Know(network_->address(j)), 0u);
        }
    }
    // The hellos the later consoles sent on knowing the earlier ones are
    // answered: every pair has agreed its link key, and nothing of it
    // reached the game.
    for (int round = 0; round < (agree ? 2 : 0); ++round)
      network_->Step([&](int i) { EXPECT_TRUE(C(i).ReceiveAll(S(i)).empty()); });
  }
  // One console whose clock the test sets, at its tenth second: the time.
  uint64_t StartOneAtItsTenthSecond() {
    Start(1);
    const uint64_t now = 10 * ticks_of(1000000);
    console::ScriptTimeBase(B(0), now);
    return now;
  }
  Console& C(int i) { return consoles_[static_cast<size_t>(i)]; }
  uint32_t S(int i) { return sockets_[static_cast<size_t>(i)]; }
  uint8_t* B(int i) { return network_->console(i).base(); }
  // The session key as console 0 made it, which the game's search answers
  // carry in the clear.
  netlib::KeyId SessionId() {
    netlib::KeyId id;
    rex::ReadBytes(B(0), kScratch + 0x100, id.data(), id.size());
    return id;
  }
  netlib::ExchangeKey SessionKey() {
    netlib::ExchangeKey key;
    rex::ReadBytes(B(0), kScratch + 0x108, key.data(), key.size());
    return key;
  }
  // A stranger to console 0's secure socket.
  std::unique_ptr<Stranger> StrangerTo0() {
    return std::make_unique<Stranger>(network_->address(0), static_cast<uint16_t>(network_->port_base() + kVdpPort),
                                      SessionId(), SessionKey());
  }
  // Console 0's key, from its answer to a stranger's hello from `from`.
  netlib::PublicKey KeyFromAnAnswer(Stranger& stranger, uint32_t from) {
    EXPECT_TRUE(stranger.Greet(from, netlib::GreetingKind::kHello));
    EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty());
    return PublicKeyOf(0);
  }
  // The numbers console i's secure socket holds, in arrival order.
  std::vector<uint32_t> Numbers(int i) {
    std::vector<uint32_t> out;
    for (const Received& r : C(i).ReceiveAll(S(i))) out.push_back(NumberOf(r));
    return out;
  }
  // Console i's public key, from the last greeting or key trailer it sent.
  netlib::PublicKey PublicKeyOf(int i) {
    netlib::PublicKey key{};
    for (const netlib::OutgoingDatagram& d : network_->sent(i)) {
      size_t length = 0;
      if (netlib::LooksLikeGreeting(d.bytes)) std::copy_n(d.bytes.begin() + netlib::kEnvelopeHeaderSize, 32, key.begin());
      else netlib::ReadTrailer(d.bytes, key, length);
    }
    return key;
  }

  // Console 0 sends `n` numbered datagrams to console 1, one a frame, and the
  // frames run on until nothing is held back; the numbers console 1 took, in
  // arrival order.
  std::vector<uint32_t> Run(uint32_t n) {
    std::vector<uint32_t> got;
    for (uint32_t f = 0; f < n + 8; ++f) {
      network_->Step([&](int i) {
        if (i == 0 && f < n) {
          EXPECT_EQ(C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(f)), 0u);
        }
        if (i == 1)
          for (const Received& r : C(1).ReceiveAll(S(1))) got.push_back(NumberOf(r));
      });
    }
    return got;
  }

  std::unique_ptr<PeerNetwork> network_;
  std::vector<Console> consoles_;
  std::vector<uint32_t> sockets_;
};

TEST_F(NetLibraryTest, CleanLinkDeliversEveryDatagramInOrderFromTheSendersAddress) {
  Start(2);
  EXPECT_EQ(Run(30), [] {
    std::vector<uint32_t> all;
    for (uint32_t i = 0; i < 30; ++i) all.push_back(i);
    return all;
  }());
  C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(7));
  const auto r = C(1).Receive(S(1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->from, network_->address(0));
  EXPECT_EQ(r->port, kVdpPort);
  EXPECT_EQ(netlib::Counts(network_->console(1).base()).accepted, 31u);
}

// A port another program holds for every address (as a socket that sent
// unbound holds its ephemeral one) is in use for the console's address too;
// the port beside it binds.
TEST_F(NetLibraryTest, APortHeldForEveryAddressIsInUse) {
  network_ = std::make_unique<PeerNetwork>(1, 1);
  ASSERT_TRUE(network_->ok());
  const int held = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(held, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(static_cast<uint16_t>(network_->port_base() + kVdpPort));
  ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  Console console(network_->console(0));
  console.Socket(netlib::kProtocolVdp, kVdpPort);
  EXPECT_EQ(console.bind_result(), netlib::kSocketError);
  EXPECT_EQ(console.LastError(), netlib::kWsaEAddrInUse);
  console.Socket(netlib::kProtocolUdp, kBroadcastPort);
  EXPECT_EQ(console.bind_result(), 0u);
  ::close(held);
}

TEST_F(NetLibraryTest, ImpairedLinksLoseHoldOrDuplicateButNeverDeliverTwice) {
  struct Case {
    const char* name;
    LinkImpairment link;
  };
  LinkImpairment loss, duplicate, reorder, delay, cut;
  loss.loss = 0.3;
  duplicate.duplicate = 0.5;
  reorder.reorder = 0.5;
  delay.delay_frames = 3;
  cut.cut = true;
  for (const Case& c : {Case{"loss", loss}, Case{"duplicate", duplicate}, Case{"reorder", reorder},
                        Case{"delay", delay}, Case{"cut", cut}}) {
    SCOPED_TRACE(c.name);
    Start(2, 7);
    network_->Impair(0, 1, c.link);
    const std::vector<uint32_t> got = Run(40);
    std::vector<uint32_t> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a datagram arrived twice";
    const auto counts = netlib::Counts(network_->console(1).base());
    if (c.link.cut) {
      EXPECT_TRUE(got.empty());
    }
    if (c.link.loss > 0) {
      EXPECT_LT(got.size(), 40u);
      EXPECT_GT(got.size(), 10u);
    }
    if (c.link.duplicate > 0) {
      EXPECT_EQ(got.size(), 40u);
      EXPECT_GT(counts.replayed, 5u);  // each second copy is refused as a replay
    }
    if (c.link.reorder > 0) {
      EXPECT_EQ(got.size(), 40u);  // late ones still fit the replay window
      EXPECT_FALSE(std::is_sorted(got.begin(), got.end()));
    }
    if (c.link.delay_frames > 0) {
      EXPECT_EQ(got.size(), 40u);
      EXPECT_EQ(got, sorted);
    }
  }
}

// The lossy tap drops its share of the datagrams, the same ones for the same
// seed, and passes the rest on untouched.
TEST_F(NetLibraryTest, LossyTapDropsItsShareSeededAndDeliversTheRest) {
  struct Case {
    uint32_t percent;
    uint64_t seed;
    uint32_t least, most;  // datagrams of 200 that arrive
  };
  std::map<uint64_t, std::vector<uint32_t>> by_seed;
  for (const Case& c : {Case{0, 1, 200, 200}, Case{100, 1, 0, 0}, Case{10, 1, 165, 195}, Case{10, 1, 165, 195},
                        Case{10, 2, 165, 195}, Case{150, 1, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.percent << " % seed " << c.seed);
    Start(2);
    auto dropped = std::make_shared<uint64_t>(0);
    netlib::SetSendTap(network_->console(0).base(), netlib::LossyTap(c.percent, c.seed, dropped));
    const std::vector<uint32_t> got = Run(200);
    EXPECT_GE(got.size(), c.least);
    EXPECT_LE(got.size(), c.most);
    EXPECT_EQ(got.size() + *dropped, 200u) << "every datagram is either dropped or delivered";
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    if (c.percent == 10) {
      auto [it, first] = by_seed.emplace(c.seed, got);
      if (!first) {
        EXPECT_EQ(got, it->second) << "the same seed drops the same datagrams";
      }
    }
  }
  EXPECT_NE(by_seed.at(1), by_seed.at(2));
  // splitmix64 from the seed, one draw a datagram.
  std::vector<uint32_t> lost;
  for (uint32_t i = 0, k = 0; i < 200; ++i)
    if (k < by_seed.at(1).size() && by_seed.at(1)[k] == i) ++k;
    else lost.push_back(i);
  EXPECT_EQ(lost, (std::vector<uint32_t>{26, 60, 63, 67, 72, 76, 124, 137, 145, 173, 174, 187, 196}));
}

// The settings' loss takes hold at the next send after a change, on a
// console without a tap of its own, and ends when set back to 0.
TEST_F(NetLibraryTest, DropSettingImpairsSendsFromTheNextSendOn) {
  Start(2);
  const SettingsKept kept({"net_drop_percent", "net_drop_seed"});
  rex::cvar::SetFlagByName("net_drop_seed", "5");
  const uint32_t sender = C(0).Socket(netlib::kProtocolUdp, kBroadcastPort);
  const uint32_t receiver = C(1).Socket(netlib::kProtocolUdp, kBroadcastPort);
  ASSERT_EQ(C(1).bind_result(), 0u);
  auto delivered = [&](const char* percent) {
    rex::cvar::SetFlagByName("net_drop_percent", percent);
    for (uint32_t i = 0; i < 20; ++i) {
      EXPECT_EQ(C(0).Send(sender, network_->address(1), kBroadcastPort, Numbered(i)), 0u) << "a drop reads as sent";
    }
    netlib::WaitForDatagram(network_->console(1).base(), 200);
    std::vector<uint32_t> got;
    for (const Received& r : C(1).ReceiveAll(receiver)) got.push_back(NumberOf(r));
    return got;
  };
  // The network's own taps stand aside for this.
  netlib::SetSendTap(network_->console(0).base(), nullptr);
  EXPECT_EQ(delivered("100").size(), 0u);
  EXPECT_EQ(delivered("0").size(), 20u);
  // splitmix64 from the seed, three draws for each datagram kept (its loss,
  // doubling and delay): a seed drops the same datagrams in every build.
  EXPECT_EQ(delivered("50"), (std::vector<uint32_t>{2, 6, 7, 10, 11, 12, 13, 14, 17, 18, 19}));
  // A console with a tap of its own keeps it.
  netlib::SetSendTap(network_->console(0).base(), [](netlib::OutgoingDatagram&& d) { netlib::Transmit(d); });
  EXPECT_EQ(delivered("100").size(), 20u);
}

TEST_F(NetLibraryTest, FourConsolesReachEachOtherAndOneBroadcastReachesTheOtherThree) {
  Start(4);
  std::vector<uint32_t> broadcast(4);
  for (int i = 0; i < 4; ++i) broadcast[static_cast<size_t>(i)] = C(i).Socket(netlib::kProtocolUdp, kBroadcastPort, true);
  network_->Step([&](int i) {
    for (int j = 0; j < 4; ++j)
      if (j != i) {
        EXPECT_EQ(C(i).Send(S(i), network_->address(j), kVdpPort, Numbered(static_cast<uint32_t>(10 * i + j))), 0u);
      }
  });
  EXPECT_EQ(C(2).Send(broadcast[2], netlib::kInAddrBroadcast, kBroadcastPort, {0x03, 0x42}), 0u);
  for (int i = 0; i < 4; ++i) {
    std::vector<uint32_t> got;
    for (const Received& r : C(i).ReceiveAll(S(i))) got.push_back(NumberOf(r));
    std::sort(got.begin(), got.end());
    std::vector<uint32_t> expected;
    for (int j = 0; j < 4; ++j)
      if (j != i) expected.push_back(static_cast<uint32_t>(10 * j + i));
    EXPECT_EQ(got, expected) << "console " << i;
    const auto heard = C(i).ReceiveAll(broadcast[static_cast<size_t>(i)]);
    if (i == 2) {
      EXPECT_TRUE(heard.empty()) << "a console does not hear its own broadcast";
    } else {
      ASSERT_EQ(heard.size(), 1u) << "console " << i;
      EXPECT_EQ(heard[0].from, network_->address(2));
      EXPECT_EQ(heard[0].bytes, (std::vector<uint8_t>{0x03, 0x42}));
    }
  }
}

TEST_F(NetLibraryTest, ForgedAlteredReplayedAndForeignKeyDatagramsAreDroppedAndCounted) {
  Start(2);
  console::ScriptTimeBase(network_->console(1).base(), 1000);
  C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(1));
  ASSERT_TRUE(C(1).Receive(S(1)));
  const netlib::OutgoingDatagram genuine = network_->sent(0).back();
  auto wire = [&](std::vector<uint8_t> bytes) {
    netlib::OutgoingDatagram d = genuine;
    d.bytes = std::move(bytes);
    ASSERT_TRUE(netlib::Transmit(d));
  };
  wire({0x00, 0x07, 0x16, 0x03});  // the game's bytes with no envelope
  std::vector<uint8_t> altered = genuine.bytes;
  ASSERT_GT(altered.size(), netlib::kEnvelopeHeaderSize);
  altered[netlib::kEnvelopeHeaderSize] ^= 1;  // the game's first byte
  wire(altered);
  wire(genuine.bytes);  // the same datagram again
  netlib::KeyId foreign{1, 2, 3, 4, 5, 6, 7, 8};
  netlib::ExchangeKey foreign_key{};
  wire(netlib::SealEnvelope(foreign, foreign_key, 99, network_->address(0), network_->address(1), Numbered(2)));
  EXPECT_FALSE(C(1).Receive(S(1)));
  EXPECT_EQ(C(1).error, netlib::kWsaEWouldBlock);
  const auto counts = netlib::Counts(network_->console(1).base());
  EXPECT_EQ(counts.malformed, 1u);
  EXPECT_EQ(counts.bad_tag, 1u);
  EXPECT_EQ(counts.replayed, 1u);
  EXPECT_EQ(counts.unknown_key, 1u);
  EXPECT_EQ(counts.accepted, 1u);
  // The first drop was reported at once; the others a minute on, by cause.
  uint8_t* receiver = network_->console(1).base();
  const uint64_t minute = 60ull * 1000000 * console::kTicksPerPeriod / console::kPeriodMicroseconds;
  LogCapture log;
  console::ScriptTimeBase(receiver, 1000 + minute);
  EXPECT_FALSE(C(1).Receive(S(1)));
  EXPECT_TRUE(log.Contains("dropped 3 datagrams (1 under an unknown key, 1 with a wrong tag, 1 replayed)"));
  console::ReleaseTimeBase(receiver);
}

// A listener on the network has the session key (the game's search answers
// carry it in the clear) and every datagram. The sender's own game bytes,
// sealed with that key from the sender's address above its counter, are
// refused; the sender's console gets the same bytes through under the link
// key.
TEST_F(NetLibraryTest, ListenerWithTheSessionKeyCannotSealADatagramTheReceiverTakes) {
  Start(2);
  C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(1));
  ASSERT_TRUE(C(1).Receive(S(1)));
  const netlib::OutgoingDatagram genuine = Sealed(network_->sent(0)).back();
  uint64_t counter = 0;
  for (size_t i = 12; i < 20; ++i) counter = counter << 8 | genuine.bytes[i];
  const std::vector<uint8_t> game(genuine.bytes.begin() + netlib::kEnvelopeHeaderSize, genuine.bytes.end());
  netlib::OutgoingDatagram forged = genuine;
  forged.bytes =
      netlib::SealEnvelope(SessionId(), SessionKey(), counter + 1, network_->address(0), network_->address(1), game);
  ASSERT_TRUE(netlib::Transmit(forged));
  EXPECT_FALSE(C(1).Receive(S(1)));
  EXPECT_EQ(netlib::Counts(B(1)).bad_tag, 1u);
  C(0).Send(S(0), network_->address(1), kVdpPort, game);
  const auto got = C(1).Receive(S(1));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes, game);
  EXPECT_EQ(netlib::Counts(B(1)).accepted, 2u);
}

// Sends to a peer whose public key is not known yet wait for its answer to
// the hello, the newest 16 of them, and go out in order once it comes; the
// game sees nothing of the greetings.
TEST_F(NetLibraryTest, SendsBeforeTheLinkKeyWaitForTheAnswerToTheHello) {
  Start(2, 1, false);
  for (uint32_t n = 0; n < 17; ++n) EXPECT_EQ(C(1).Send(S(1), network_->address(0), kVdpPort, Numbered(n)), 0u);
  EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty()) << "hellos only";
  EXPECT_TRUE(C(1).ReceiveAll(S(1)).empty()) << "answers only";
  std::vector<uint32_t> got;
  for (const Received& r : C(0).ReceiveAll(S(0))) got.push_back(NumberOf(r));
  std::vector<uint32_t> newest(16);
  std::iota(newest.begin(), newest.end(), 1u);
  EXPECT_EQ(got, newest);
  EXPECT_EQ(netlib::Counts(B(0)).greetings, 18u) << "the hello of Start's Know and one a send";
  EXPECT_EQ(netlib::Counts(B(0)).accepted, 16u);
  // From then on a send goes out at once.
  C(1).Send(S(1), network_->address(0), kVdpPort, Numbered(99));
  const auto next = C(0).Receive(S(0));
  ASSERT_TRUE(next);
  EXPECT_EQ(NumberOf(*next), 99u);
}

// A public key stands for its address while this console keeps the link
// under it: a hello with another key from that address (anyone with the
// session key can send one) is refused with a log line and the link keeps
// its key, while the link is live and also through a silence past the
// library's limit that the game's upkeep retries (the address made known
// anew). Once the game lets the address go a new key is taken, as a console
// started again brings one, and what is sealed under the old link key fails.
TEST_F(NetLibraryTest, ANewPublicKeyIsRefusedWhileTheConsoleKeepsTheLinkAndTakenOnceItLetsItGo) {
  Start(2);
  uint8_t* receiver = B(1);
  const uint32_t sender = network_->address(0);
  console::ScriptTimeBase(receiver, 1000);
  C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(1));
  ASSERT_TRUE(C(1).Receive(S(1)));
  const auto other = netlib::KeyPair::Make();
  ASSERT_TRUE(other);
  const netlib::OutgoingDatagram genuine = Sealed(network_->sent(0)).back();
  auto hello = [&] {
    netlib::OutgoingDatagram d = genuine;
    d.bytes = netlib::SealGreeting(SessionId(), netlib::TagKey(SessionKey()), netlib::GreetingKind::kHello, sender,
                                   network_->address(1), other->public_key());
    ASSERT_TRUE(netlib::Transmit(d));
    EXPECT_TRUE(C(1).ReceiveAll(S(1)).empty());
  };
  const netlib::ConsoleConfig defaults;
  struct Case {
    const char* name;
    uint64_t silent_ticks;
    bool retried;  // the address let go and made known again, as the upkeep's retry does
  };
  uint32_t number = 2;
  LogCapture log;
  for (const Case& k : {Case{"a live link", 0, false}, Case{"a silent link", defaults.lost_after_ticks + 1, false},
                        Case{"a silent link retried", defaults.lost_after_ticks + 1, true}}) {
    SCOPED_TRACE(k.name);
    console::ScriptTimeBase(receiver, 1000 + k.silent_ticks);
    if (k.retried) {
      network_->console(1).Call(slots::__imp__XNetUnregisterInAddr, {sender});
      ASSERT_EQ(C(1).Know(sender), 0u);
    }
    const uint64_t refused = netlib::Counts(receiver).key_refused;
    hello();
    EXPECT_EQ(netlib::Counts(receiver).key_refused, refused + 1);
    C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(number++));
    ASSERT_TRUE(C(1).Receive(S(1))) << "the link keeps its key";
  }
  EXPECT_TRUE(log.Contains("offers a new public key for a link this console keeps"));
  network_->console(1).Call(slots::__imp__XNetUnregisterInAddr, {sender});
  const uint64_t refused = netlib::Counts(receiver).key_refused;
  hello();
  EXPECT_EQ(netlib::Counts(receiver).key_refused, refused) << "taken once the address is let go";
  C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(number));
  EXPECT_FALSE(C(1).Receive(S(1)));
  EXPECT_EQ(netlib::Counts(receiver).bad_tag, 1u);
  console::ReleaseTimeBase(receiver);
}

// New links cost a console at most 32 key agreements a second of its time:
// of 33 senders whose public keys came with their hellos, the 33rd's first
// datagram waits out that second and opens once the next one begins, not
// sent again.
TEST_F(NetLibraryTest, AConsoleAgreesAtMost32LinkKeysASecond) {
  Start(1);
  uint8_t* host = B(0);
  const uint32_t host_address = network_->address(0);
  const uint16_t host_port = static_cast<uint16_t>(network_->port_base() + kVdpPort);
  const uint64_t second = 1000000ull * console::kTicksPerPeriod / console::kPeriodMicroseconds;
  const uint64_t start = 2 * second;
  console::ScriptTimeBase(host, start);
  struct Sender {
    std::unique_ptr<netlib::KeyPair> pair;
    int fd;
    uint32_t address;
  };
  std::vector<Sender> senders;
  auto to_host = [&](const Sender& from, std::vector<uint8_t> bytes) {
    netlib::OutgoingDatagram d;
    d.fd = from.fd;
    d.from_address = from.address;
    d.to_address = host_address;
    d.to_port = host_port;
    d.bytes = std::move(bytes);
    ASSERT_TRUE(netlib::Transmit(d));
  };
  for (uint32_t i = 0; i < 33; ++i) {
    Sender from{netlib::KeyPair::Make(), ::socket(AF_INET, SOCK_DGRAM, 0), host_address + 1 + i};
    ASSERT_TRUE(from.pair);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(from.address);
    ASSERT_EQ(::bind(from.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    to_host(from, netlib::SealGreeting(SessionId(), netlib::TagKey(SessionKey()), netlib::GreetingKind::kHello,
                                       from.address, host_address, from.pair->public_key()));
    senders.push_back(std::move(from));
  }
  EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty());
  ASSERT_EQ(netlib::Counts(host).greetings, 33u);
  const netlib::OutgoingDatagram answer = network_->sent(0).back();
  netlib::PublicKey host_key;
  std::copy_n(answer.bytes.begin() + netlib::kEnvelopeHeaderSize, host_key.size(), host_key.begin());
  auto sealed = [&](const Sender& from, uint64_t counter) {
    netlib::LinkKey link{};
    EXPECT_TRUE(from.pair->Agree(host_key, from.address, host_address, SessionId(), SessionKey(), link));
    return netlib::SealEnvelope(SessionId(), netlib::TagKey(link), counter, from.address, host_address,
                                Numbered(static_cast<uint32_t>(counter)));
  };
  for (const Sender& from : senders) to_host(from, sealed(from, 1));
  EXPECT_EQ(C(0).ReceiveAll(S(0)).size(), 32u);
  EXPECT_EQ(netlib::Counts(host).held, 1u);
  console::ScriptTimeBase(host, start + second - 1);
  EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty()) << "the same second";
  console::ScriptTimeBase(host, start + second);
  const auto late = C(0).ReceiveAll(S(0));
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].from, senders.back().address);
  EXPECT_EQ(NumberOf(late[0]), 1u) << "the datagram that waited";
  EXPECT_EQ(netlib::Counts(host).opened_late, 1u);
  EXPECT_EQ(netlib::Counts(host).no_link_key, 0u) << "nothing was lost";
  for (const Sender& from : senders) ::close(from.fd);
  console::ReleaseTimeBase(host);
}

// Anyone who heard a search answer can tag a hello, from whatever address
// it claims. A flood from one address draws one answer a second, one from
// many addresses at most 32 a second in all, and the drops' report counts
// the hellos answered and those left unanswered.
TEST_F(NetLibraryTest, HellosAreAnsweredWithinTheSecondsBudgets) {
  Start(1);
  uint8_t* host = B(0);
  const uint32_t host_address = network_->address(0);
  const uint16_t host_port = static_cast<uint16_t>(network_->port_base() + kVdpPort);
  const auto pair = netlib::KeyPair::Make();
  ASSERT_TRUE(pair);
  std::map<uint32_t, int> fds;
  auto hellos = [&](uint32_t from, int n) {
    if (!fds.count(from)) {
      fds[from] = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(from);
      ASSERT_EQ(::bind(fds[from], reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    netlib::OutgoingDatagram d;
    d.fd = fds[from];
    d.from_address = from;
    d.to_address = host_address;
    d.to_port = host_port;
    d.bytes = netlib::SealGreeting(SessionId(), netlib::TagKey(SessionKey()), netlib::GreetingKind::kHello, from,
                                   host_address, pair->public_key());
    for (int k = 0; k < n; ++k) ASSERT_TRUE(netlib::Transmit(d));
  };
  // The host's answers since the last call, by address.
  size_t seen = network_->sent(0).size();
  auto answers = [&] {
    EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty());
    std::map<uint32_t, int> out;
    const auto& sent = network_->sent(0);
    for (; seen < sent.size(); ++seen)
      if (netlib::LooksLikeGreeting(sent[seen].bytes)) ++out[sent[seen].to_address];
    return out;
  };
  auto reports = [](const LogCapture& log) {
    std::vector<std::string> out;
    for (const std::string& line : log.lines())
      if (line.find("since its last report") != std::string::npos) out.push_back(line);
    return out;
  };
  const uint32_t spoofed = host_address + 1;
  const uint64_t second = ticks_of(1000000);
  LogCapture log;
  console::ScriptTimeBase(host, 1000);
  hellos(spoofed, 100);
  EXPECT_EQ(answers(), (std::map<uint32_t, int>{{spoofed, 1}})) << "one address, one answer";
  for (uint32_t i = 0; i < 40; ++i) hellos(spoofed + 1 + i, 2);
  const auto many = answers();
  EXPECT_EQ(many.size(), 31u) << "32 answers in the second in all";
  for (const auto& [to, n] : many) EXPECT_EQ(n, 1) << to;
  ASSERT_EQ(reports(log).size(), 1u) << "the first left unanswered is told of at once";
  EXPECT_NE(reports(log)[0].find(" since its last report: answered 1 hello and left 1 unanswered past the answers' "
                                 "budget"),
            std::string::npos)
      << "what happened, and no count of nothing dropped: " << reports(log)[0];
  console::ScriptTimeBase(host, second - 1);
  hellos(spoofed, 1);
  EXPECT_TRUE(answers().empty()) << "still the same second";
  console::ScriptTimeBase(host, second);
  hellos(spoofed, 1);
  EXPECT_EQ(answers(), (std::map<uint32_t, int>{{spoofed, 1}})) << "the next second";
  console::ScriptTimeBase(host, 1000 + 60 * second);
  EXPECT_FALSE(C(0).Receive(S(0)));
  ASSERT_EQ(reports(log).size(), 2u) << "a minute after the first";
  EXPECT_NE(reports(log)[1].find(" since its last report: answered 32 hellos and left 148 unanswered past the "
                                 "answers' budget"),
            std::string::npos)
      << reports(log)[1];
  EXPECT_EQ(netlib::Counts(host).answered, 33u);
  EXPECT_EQ(netlib::Counts(host).answers_held, 149u);
  for (const auto& [address, fd] : fds) ::close(fd);
  console::ReleaseTimeBase(host);
}

// A joiner answers the host it joins however many strangers' hellos spent
// the second's answers: the game keeps the host's address, which is
// answered outside the budget in all, though within its own one a second.
TEST_F(NetLibraryTest, AnAddressTheGameKeepsIsAnsweredPastTheSecondsAnswers) {
  Start(2, 1, false, false);
  uint8_t* joiner = B(1);
  const uint64_t second = ticks_of(1000000);
  console::ScriptTimeBase(joiner, 10 * second);
  const uint32_t host = network_->address(0), joiner_address = network_->address(1);
  ASSERT_EQ(C(1).Know(host), 0u);
  Stranger stranger(joiner_address, static_cast<uint16_t>(network_->port_base() + kVdpPort), SessionId(),
                    SessionKey());
  ASSERT_TRUE(stranger.ok());
  for (uint32_t i = 0; i < 40; ++i) ASSERT_TRUE(stranger.Greet(0x7F630000 + i, netlib::GreetingKind::kHello));
  EXPECT_TRUE(C(1).ReceiveAll(S(1)).empty());
  ASSERT_EQ(netlib::Counts(joiner).answered, 32u) << "the second's answers are spent";
  size_t seen = 0;
  auto answers_to_host = [&] {
    int n = 0;
    for (const auto& sent = network_->sent(1); seen < sent.size(); ++seen)
      n += sent[seen].to_address == host && netlib::LooksLikeGreeting(sent[seen].bytes) &&
           sent[seen].bytes[12] == static_cast<uint8_t>(netlib::GreetingKind::kAnswer);
    return n;
  };
  answers_to_host();
  ASSERT_EQ(C(0).Know(joiner_address), 0u) << "the host's hello";
  EXPECT_TRUE(C(1).ReceiveAll(S(1)).empty());
  EXPECT_EQ(answers_to_host(), 1) << "answered past the budget";
  ASSERT_TRUE(stranger.Greet(host, netlib::GreetingKind::kHello)) << "one more from the host's address";
  EXPECT_TRUE(C(1).ReceiveAll(S(1)).empty());
  EXPECT_EQ(answers_to_host(), 0) << "one a second to an address";
  console::ReleaseTimeBase(joiner);
}

// A console keeps the public keys of 256 addresses. Past that, a new key
// takes the place of one whose address the game does not keep: the one
// heard longest ago, but a key that came in answer to this console's hello
// or opened a datagram in the last two seconds only after all others. A
// sender whose key went and who seals a datagram under it is asked for its
// key with a hello; the datagram waits and opens once the key comes. Only
// when the game keeps every address is a new key refused.
TEST_F(NetLibraryTest, APublicKeyPastTheTablesRoomTakesThePlaceOfTheOldestThatDidNotProveItself) {
  Start(1);
  uint8_t* console = B(0);
  const uint32_t own = network_->address(0);
  const uint64_t second = ticks_of(1000000);
  uint64_t now = 1000;
  console::ScriptTimeBase(console, now);
  const uint32_t plain = C(0).Socket(netlib::kProtocolUdp, kBroadcastPort);
  ASSERT_EQ(C(0).bind_result(), 0u);
  ASSERT_EQ(C(0).Send(plain, own + 1, kBroadcastPort, {0x03}), 0u);
  netlib::PublicKey own_key;
  size_t length = 0;
  ASSERT_EQ(netlib::ReadTrailer(network_->sent(0).back().bytes, own_key, length), netlib::TrailerVerdict::kTaken);
  SpoofedSender spoof(SpoofedSender::kWaitForDelivery);
  ASSERT_TRUE(spoof.ok());
  auto send = [&](uint32_t from, uint16_t port, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(spoof.Send(from, own, static_cast<uint16_t>(network_->port_base() + port), bytes));
  };
  // Each newer address below the one before, so the oldest key is not the
  // first of the table's order.
  uint32_t next_address = own + 0x1000;
  auto probe = [&](uint32_t from, const netlib::PublicKey& key) {
    std::vector<uint8_t> bytes{0x03, 0x42};
    netlib::AppendTrailer(bytes, key);
    send(from, kBroadcastPort, bytes);
    EXPECT_EQ(C(0).ReceiveAll(plain).size(), 1u) << "the game hears every probe";
  };
  // Probes from `n` new addresses that make no link.
  auto strangers = [&](int n) {
    for (int i = 0; i < n; ++i) {
      netlib::PublicKey key{};
      const uint32_t from = next_address--;
      std::memcpy(key.data(), &from, sizeof from);
      key[31] = 1;
      probe(from, key);
    }
  };
  struct Sealer {
    uint32_t address;
    std::unique_ptr<netlib::KeyPair> pair;
  };
  uint64_t counter = 0;
  auto seal = [&](const Sealer& from) {
    netlib::LinkKey link{};
    EXPECT_TRUE(from.pair->Agree(own_key, from.address, own, SessionId(), SessionKey(), link));
    send(from.address, kVdpPort,
         netlib::SealEnvelope(SessionId(), netlib::TagKey(link), ++counter, from.address, own, Numbered(1)));
    return C(0).ReceiveAll(S(0)).size();
  };
  const Sealer first{next_address--, netlib::KeyPair::Make()};
  probe(first.address, first.pair->public_key());
  strangers(255);
  const Sealer last{next_address--, netlib::KeyPair::Make()};
  probe(last.address, last.pair->public_key());
  EXPECT_EQ(netlib::Counts(console).key_refused, 0u);
  EXPECT_EQ(netlib::SenderStateOf(console).public_keys, 256u);
  EXPECT_EQ(seal(last), 1u) << "the newest key is kept";
  EXPECT_EQ(seal(first), 0u) << "the oldest key went";
  EXPECT_EQ(netlib::Counts(console).held, 1u) << "its datagram waits";
  const netlib::OutgoingDatagram asked = network_->sent(0).back();
  EXPECT_EQ(asked.to_address, first.address);
  EXPECT_TRUE(netlib::LooksLikeGreeting(asked.bytes)) << "a hello asks for the key";
  send(first.address, kVdpPort,
       netlib::SealGreeting(SessionId(), netlib::TagKey(SessionKey()), netlib::GreetingKind::kAnswer, first.address,
                            own, first.pair->public_key()));
  EXPECT_EQ(C(0).ReceiveAll(S(0)).size(), 1u) << "answered, the datagram that waited opens";
  EXPECT_EQ(netlib::Counts(console).opened_late, 1u);

  // The key asked for and the one that opened a datagram outlast a flood of
  // new keys for two seconds from then, and go after it.
  now += 2 * second - 1;
  console::ScriptTimeBase(console, now);
  strangers(300);
  EXPECT_EQ(seal(first), 1u) << "asked for";
  EXPECT_EQ(seal(last), 1u) << "opened a datagram";
  now += 2 * second;
  console::ScriptTimeBase(console, now);
  strangers(300);
  const uint64_t held = netlib::Counts(console).held;
  EXPECT_EQ(seal(last), 0u) << "not heard for two seconds";
  EXPECT_EQ(netlib::Counts(console).held, held + 1);

  // 256 addresses the game keeps: a 257th key is refused, and theirs stay.
  Start(1);
  console = B(0);
  const uint32_t plain2 = C(0).Socket(netlib::kProtocolUdp, kBroadcastPort);
  ASSERT_EQ(C(0).bind_result(), 0u);
  for (uint32_t i = 0; i < 257; ++i) {
    if (i < 256) {
      ASSERT_EQ(C(0).Know(own + 1 + i), 0u);
    }
    netlib::PublicKey key{};
    key[0] = static_cast<uint8_t>(i), key[1] = static_cast<uint8_t>(i >> 8), key[2] = 1;
    std::vector<uint8_t> bytes{0x03, 0x42};
    netlib::AppendTrailer(bytes, key);
    send(own + 1 + i, kBroadcastPort, bytes);
    C(0).ReceiveAll(plain2);
    EXPECT_EQ(netlib::Counts(console).key_refused, i < 256 ? 0u : 1u) << "sender " << i;
  }
  console::ReleaseTimeBase(console);
}

// The kinds of datagram a stranger who heard a search answer can send to a
// console's ports, from any address it claims.
enum class Stray : uint8_t {
  kHello,    // a hello with a key of no pair, new each time
  kAnswer,   // an answer nobody asked for, likewise
  kProbe,    // a search: a plain datagram with such a key trailer
  kKeyless,  // sealed under a link key no console can agree
  kSealed,   // a hello with the stranger's own key, then a datagram sealed under the link it agrees
  kJunk,     // bytes in no envelope
  kOffered,  // as a joiner does: an answer with the stranger's own key, then a datagram sealed under its link
};
constexpr Stray kStrays[] = {Stray::kHello, Stray::kAnswer, Stray::kProbe, Stray::kKeyless, Stray::kSealed, Stray::kJunk};
const char* stray_name(Stray s) {
  static const char* const names[] = {"Hello", "Answer", "Probe", "Keyless", "Sealed", "Junk", "Offered"};
  return names[static_cast<size_t>(s)];
}

enum class End : uint8_t { kHost, kJoiner };
// `rate` datagrams a second of the console's time from `addresses` of one
// pool, taken in turn (a pool of 65,536 sends from a new address each time).
struct Flood {
  End at;
  Stray kind;
  uint32_t rate;
  uint32_t addresses;
};
struct FloodRow {
  std::string name;
  std::vector<Flood> floods;
  bool heavy = false;  // thinned out of the sanitizers' build
  uint64_t lead_us = 1250000;  // of the floods before the joiner's first request
};
void PrintTo(const FloodRow& row, std::ostream* out) { *out << row.name; }

// The link key of two ends as each derives it, from their shared secret:
// HKDF-SHA-256 salted with the session key over the label, the key id, the
// lower address, the higher one and their public keys in that order.
netlib::LinkKey LinkByHand(std::span<const uint8_t> secret, const netlib::ExchangeKey& session, const netlib::KeyId& id,
                           uint32_t a, const netlib::PublicKey& key_a, uint32_t b, const netlib::PublicKey& key_b) {
  if (b < a) {
    std::swap(a, b);
    return LinkByHand(secret, session, id, a, key_b, b, key_a);
  }
  std::vector<uint8_t> info = {'T', 'B', ' ', 'l', 'i', 'n', 'k', ' ', 'k', 'e', 'y'};
  info.insert(info.end(), id.begin(), id.end());
  for (uint32_t address : {a, b})
    for (int shift : {24, 16, 8, 0}) info.push_back(static_cast<uint8_t>(address >> shift));
  info.insert(info.end(), key_a.begin(), key_a.end());
  info.insert(info.end(), key_b.begin(), key_b.end());
  netlib::LinkKey out{};
  size_t length = out.size();
  EVP_PKEY_CTX* kdf = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  const bool ok = kdf && EVP_PKEY_derive_init(kdf) > 0 && EVP_PKEY_CTX_set_hkdf_md(kdf, EVP_sha256()) > 0 &&
                  EVP_PKEY_CTX_set1_hkdf_salt(kdf, session.data(), static_cast<int>(session.size())) > 0 &&
                  EVP_PKEY_CTX_set1_hkdf_key(kdf, secret.data(), static_cast<int>(secret.size())) > 0 &&
                  EVP_PKEY_CTX_add1_hkdf_info(kdf, info.data(), static_cast<int>(info.size())) > 0 &&
                  EVP_PKEY_derive(kdf, out.data(), &length) > 0;
  EVP_PKEY_CTX_free(kdf);
  EXPECT_TRUE(ok);
  return out;
}

// The X25519 secret of a fresh key pair with `theirs`, and the pair's
// public key.
bool SharedSecret(const netlib::PublicKey& theirs, netlib::PublicKey& ours, std::array<uint8_t, 32>& secret) {
  EVP_PKEY* own = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
  EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, theirs.data(), theirs.size());
  EVP_PKEY_CTX* dh = own ? EVP_PKEY_CTX_new(own, nullptr) : nullptr;
  size_t length = ours.size(), secret_length = secret.size();
  const bool ok = own && peer && dh && EVP_PKEY_get_raw_public_key(own, ours.data(), &length) > 0 &&
                  EVP_PKEY_derive_init(dh) > 0 && EVP_PKEY_derive_set_peer(dh, peer) > 0 &&
                  EVP_PKEY_derive(dh, secret.data(), &secret_length) > 0;
  EVP_PKEY_CTX_free(dh);
  EVP_PKEY_free(peer);
  EVP_PKEY_free(own);
  return ok;
}

// One flood of a row at one console: each frame sends its share of the
// second's datagrams, without waiting for each to arrive.
class StrayFlood {
 public:
  StrayFlood(const Flood& flood, uint32_t to, uint16_t port_base, const netlib::PublicKey& to_key,
             const netlib::KeyId& id, const netlib::ExchangeKey& session, std::vector<uint32_t> spare)
      : flood_(flood), to_(to), port_base_(port_base), to_key_(to_key), id_(id), session_(session), tag_(session),
        spare_(std::move(spare)), random_(static_cast<uint32_t>(flood.kind) * 7919u + flood.rate) {
    if (flood.kind == Stray::kSealed || flood.kind == Stray::kOffered) ok_ = SharedSecret(to_key_, own_key_, secret_);
  }
  bool ok() const { return ok_ && spoof_.ok(); }

  bool Frame() {
    due_ += flood_.rate;
    uint32_t n = static_cast<uint32_t>(due_ / 60);
    due_ %= 60;
    if (flood_.kind == Stray::kSealed || flood_.kind == Stray::kOffered) n /= 2;  // a greeting and a datagram each
    for (uint32_t i = 0; i < n; ++i)
      if (!One(NextAddress())) return false;
    return true;
  }

 private:
  static constexpr uint32_t kPool = 0x7FC80000;

  uint32_t NextAddress() {
    uint32_t a = 0;
    do a = kPool + next_++ % flood_.addresses;
    while (std::find(spare_.begin(), spare_.end(), a) != spare_.end());
    return a;
  }
  netlib::PublicKey RandomKey() {
    netlib::PublicKey key;
    for (uint8_t& b : key) b = static_cast<uint8_t>(random_());
    return key;
  }
  bool Secure(uint32_t from, const std::vector<uint8_t>& bytes) {
    return spoof_.Send(from, to_, static_cast<uint16_t>(port_base_ + kVdpPort), bytes);
  }
  bool One(uint32_t from) {
    switch (flood_.kind) {
      case Stray::kHello:
      case Stray::kAnswer: {
        const auto kind = flood_.kind == Stray::kHello ? netlib::GreetingKind::kHello : netlib::GreetingKind::kAnswer;
        return Secure(from, netlib::SealGreeting(id_, tag_, kind, from, to_, RandomKey()));
      }
      case Stray::kProbe: {
        std::vector<uint8_t> bytes{0x03, 0x42};
        netlib::AppendTrailer(bytes, RandomKey());
        return spoof_.Send(from, to_, static_cast<uint16_t>(port_base_ + kBroadcastPort), bytes);
      }
      case Stray::kKeyless: {
        netlib::ExchangeKey junk;
        for (uint8_t& b : junk) b = static_cast<uint8_t>(random_());
        return Secure(from, netlib::SealEnvelope(id_, junk, ++counter_, from, to_, Numbered(1)));
      }
      case Stray::kSealed:
      case Stray::kOffered: {
        const netlib::LinkKey link = LinkByHand(secret_, session_, id_, from, own_key_, to_, to_key_);
        const auto kind = flood_.kind == Stray::kSealed ? netlib::GreetingKind::kHello : netlib::GreetingKind::kAnswer;
        return Secure(from, netlib::SealGreeting(id_, tag_, kind, from, to_, own_key_)) &&
               Secure(from, netlib::SealEnvelope(id_, netlib::TagKey(link), ++counter_, from, to_, Numbered(1)));
      }
      case Stray::kJunk: {
        std::vector<uint8_t> bytes(40);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random_());
        return Secure(from, bytes);
      }
    }
    return false;
  }

  Flood flood_;
  uint32_t to_;
  uint16_t port_base_;
  netlib::PublicKey to_key_, own_key_{};
  std::array<uint8_t, 32> secret_{};
  netlib::KeyId id_;
  netlib::ExchangeKey session_;
  netlib::TagKey tag_;
  std::vector<uint32_t> spare_;  // the consoles' own addresses
  std::mt19937 random_;
  bool ok_ = true;
  uint64_t due_ = 0, counter_ = 0;
  uint32_t next_ = 0;
  SpoofedSender spoof_;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Strangers who heard the search answer flood the host, the joiner or both
// with every kind of datagram they can make, alone, in pairs and all
// together, at up to 20,000 a second of the consoles' time from 1 to 65,536
// addresses, from 1.25 s (or 10 s) before the joiner's first join request on. The
// joiner, whose key the host took from its search, sends its request every
// 300 ms; the host's game answers it and refuses every other sender (it
// lets its address go). The joiner hears the answer within its ten
// seconds, and what either console keeps per sender stays within its
// bounds. The time from the first request to the answer is printed.
class FloodTableTest : public NetLibraryTest, public testing::WithParamInterface<FloodRow> {};

TEST_P(FloodTableTest, TheJoinerGetsInWithinItsTenSeconds) {
  const FloodRow& row = GetParam();
  if (row.heavy && kSanitized) GTEST_SKIP() << "a heavy row, thinned out of the sanitizers' build";
  Start(2, 1, false, false);
  uint8_t* host = B(0);
  uint8_t* joiner = B(1);
  const uint32_t host_address = network_->address(0), joiner_address = network_->address(1);
  constexpr uint64_t kFrameUs = 16667;
  uint64_t now_us = 1000000;
  auto tick = [&] {
    for (uint8_t* b : {host, joiner}) console::ScriptTimeBase(b, ticks_of(now_us));
  };
  tick();
  // The search and its answer: each end takes the other's key from the trailer.
  const uint32_t host_plain = C(0).Socket(netlib::kProtocolUdp, kBroadcastPort);
  const uint32_t joiner_plain = C(1).Socket(netlib::kProtocolUdp, kBroadcastPort);
  ASSERT_EQ(C(1).Send(joiner_plain, host_address, kBroadcastPort, {0x03}), 0u);
  ASSERT_EQ(C(0).ReceiveAll(host_plain).size(), 1u);
  ASSERT_EQ(C(0).Send(host_plain, joiner_address, kBroadcastPort, {0x04}), 0u);
  ASSERT_EQ(C(1).ReceiveAll(joiner_plain).size(), 1u);
  ASSERT_EQ(C(1).Know(host_address), 0u);

  std::vector<std::unique_ptr<StrayFlood>> floods;
  for (const Flood& f : row.floods) {
    const int at = f.at == End::kHost ? 0 : 1;
    floods.push_back(std::make_unique<StrayFlood>(f, network_->address(at), network_->port_base(), PublicKeyOf(at),
                                                  SessionId(), SessionKey(),
                                                  std::vector<uint32_t>{host_address, joiner_address}));
    ASSERT_TRUE(floods.back()->ok());
  }
  constexpr uint64_t kResendUs = 300000, kLimitUs = 10000000;
  const uint64_t first_request = now_us + row.lead_us;
  uint64_t next_request = first_request, answered_at = 0;
  uint32_t requests = 0;
  while (answered_at == 0 && now_us < first_request + kLimitUs) {
    now_us += kFrameUs;
    tick();
    for (const auto& f : floods) ASSERT_TRUE(f->Frame());
    for (const Received& r : C(0).ReceiveAll(S(0))) {
      if (r.from == joiner_address) {
        ASSERT_EQ(C(0).Send(S(0), joiner_address, kVdpPort, Numbered(1000)), 0u) << "the host answers";
      } else {
        network_->console(0).Call(slots::__imp__XNetUnregisterInAddr, {r.from});
      }
    }
    C(0).ReceiveAll(host_plain);
    C(1).ReceiveAll(joiner_plain);
    for (const Received& r : C(1).ReceiveAll(S(1)))
      if (r.from == host_address && NumberOf(r) == 1000) answered_at = now_us;
    if (now_us >= next_request && answered_at == 0) {
      ASSERT_EQ(C(1).Send(S(1), host_address, kVdpPort, Numbered(requests++)), 0u);
      next_request += kResendUs;
    }
  }
  ASSERT_NE(answered_at, 0u) << "no answer within ten seconds of the first request";
  const double seconds = static_cast<double>(answered_at - first_request) / 1e6;
  std::printf("[ FLOOD    ] %s: joined %.2f s after its first request (%u requests)\n", row.name.c_str(), seconds,
              requests);
  RecordProperty("join_seconds", std::to_string(seconds));
  for (uint8_t* b : {host, joiner}) {
    const netlib::SenderState state = netlib::SenderStateOf(b);
    EXPECT_LE(state.public_keys, 256u);
    EXPECT_LE(state.waiting, 64u);
    EXPECT_LE(state.peer_records, 256u + 1024u + 2u);
    console::ReleaseTimeBase(b);
  }
}

// Every kind alone at the host from 1, 200 and 65,536 addresses, and at the
// joiner; every pair at the host from 200 and 65,536, at the joiner and at
// both from 200; all of them at the host, at the joiner and at both from
// each pool; floods from new addresses beside others from 200, 300, 1,000
// and 65,536, and all of them together; strangers that do what a joiner
// does; and the floods testers found: hellos from new addresses with sealed
// junk from 200, and hellos at both ends.
std::vector<FloodRow> FloodRows() {
  std::vector<FloodRow> rows{{"NoFlood", {}}};
  const uint32_t pools[] = {1, 200, 65536};
  auto pool_name = [](uint32_t n) { return "From" + std::to_string(n); };
  for (Stray k : kStrays)
    for (uint32_t pool : pools) rows.push_back({std::string("Host") + stray_name(k) + "20000" + pool_name(pool),
                                                {{End::kHost, k, 20000, pool}}});
  for (Stray k : kStrays)
    rows.push_back({std::string("Joiner") + stray_name(k) + "20000From65536", {{End::kJoiner, k, 20000, 65536}}});
  for (size_t i = 0; i < std::size(kStrays); ++i)
    for (size_t j = i + 1; j < std::size(kStrays); ++j) {
      const std::string pair = std::string(stray_name(kStrays[i])) + stray_name(kStrays[j]) + "20000";
      for (uint32_t pool : {200u, 65536u})
        rows.push_back({"Host" + pair + pool_name(pool),
                        {{End::kHost, kStrays[i], 10000, pool}, {End::kHost, kStrays[j], 10000, pool}}, pool != 200});
      rows.push_back({"Joiner" + pair + "From200",
                      {{End::kJoiner, kStrays[i], 10000, 200}, {End::kJoiner, kStrays[j], 10000, 200}}});
      rows.push_back({"Both" + pair + "From200",
                      {{End::kHost, kStrays[i], 10000, 200}, {End::kHost, kStrays[j], 10000, 200},
                       {End::kJoiner, kStrays[i], 10000, 200}, {End::kJoiner, kStrays[j], 10000, 200}},
                      true});
    }
  for (uint32_t pool : pools)
    for (const char* where : {"Host", "Joiner", "Both"}) {
      FloodRow row{std::string(where) + "All20000" + pool_name(pool), {}, std::string(where) == "Both"};
      for (End at : {End::kHost, End::kJoiner}) {
        if ((at == End::kHost && std::string(where) == "Joiner") || (at == End::kJoiner && std::string(where) == "Host"))
          continue;
        for (Stray k : kStrays) row.floods.push_back({at, k, 20000 / 6, pool});
      }
      rows.push_back(row);
    }
  rows.push_back({"Hellos1000NewKeyless5000From200",
                  {{End::kHost, Stray::kHello, 1000, 65536}, {End::kHost, Stray::kKeyless, 5000, 200}}});
  rows.push_back({"Hellos300NewKeyless5000From200",
                  {{End::kHost, Stray::kHello, 300, 65536}, {End::kHost, Stray::kKeyless, 5000, 200}}});
  for (Stray churn : {Stray::kHello, Stray::kAnswer, Stray::kProbe})
    for (Stray spender : {Stray::kKeyless, Stray::kSealed})
      for (uint32_t pool : {200u, 300u, 1000u, 65536u})
        rows.push_back({std::string("Host") + stray_name(churn) + "15000New" + stray_name(spender) + "5000" +
                            pool_name(pool),
                        {{End::kHost, churn, 15000, 65536}, {End::kHost, spender, 5000, pool}},
                        pool > 300 && !(churn == Stray::kProbe && spender == Stray::kSealed)});
  // Every kind at once: the churning ones from new addresses, the others
  // from a few hundred or a thousand, and the same after ten seconds of it.
  for (const auto& [pool, lead_us] : {std::pair{300u, 1250000ull}, std::pair{1000u, 1250000ull},
                                      std::pair{1000u, 10000000ull}}) {
    FloodRow row{"HostAllNewBeside" + pool_name(pool) + (lead_us > 1250000 ? "After10s" : ""), {}, pool > 300};
    row.lead_us = lead_us;
    for (Stray churn : {Stray::kHello, Stray::kAnswer, Stray::kProbe}) row.floods.push_back({End::kHost, churn, 4000, 65536});
    row.floods.push_back({End::kHost, Stray::kSealed, 4000, pool});
    row.floods.push_back({End::kHost, Stray::kKeyless, 2000, pool});
    row.floods.push_back({End::kHost, Stray::kJunk, 2000, pool});
    rows.push_back(row);
  }
  // Strangers that do what a joiner does, from a thousand addresses: the
  // joiner's search tells it from them. Beside searches from new addresses,
  // which make the host forget it, nothing does, and they delay the join by
  // a second per 32 of them (the limit the README names). Heavy: under the
  // sanitizers on a loaded machine it once went ten seconds unanswered.
  rows.push_back({"HostOffered5000From1000", {{End::kHost, Stray::kOffered, 5000, 1000}}, true});
  rows.push_back({"HostProbe15000NewOffered5000From200",
                  {{End::kHost, Stray::kProbe, 15000, 65536}, {End::kHost, Stray::kOffered, 5000, 200}}});
  rows.push_back({"Hellos5000AtHost10000AtJoiner",
                  {{End::kHost, Stray::kHello, 5000, 65536}, {End::kJoiner, Stray::kHello, 10000, 65536}}});
  return rows;
}
INSTANTIATE_TEST_SUITE_P(Floods, FloodTableTest, testing::ValuesIn(FloodRows()),
                         [](const testing::TestParamInfo<FloodRow>& i) { return i.param.name; });

// Hellos to senders whose sealed datagrams want their keys go only to those
// that offered one before (the host gave it up to a flood of made-up keys):
// 32 a second of the console's time, at most 16 of them to senders heard
// for the first time, so a sender that had to wait in the last two seconds
// is asked even when a flood of new addresses spent the newcomers' share,
// and none asked again within a second. The minute's report tells how many
// went, how many the budget held back and how many senders never offered a
// key.
TEST_F(NetLibraryTest, HellosGoToSendersThatOfferedAKey32ASecondAndHalfOfThemToNewcomers) {
  Start(1);
  uint8_t* host = B(0);
  const uint64_t second = ticks_of(1000000);
  const uint64_t start = 10 * second;
  console::ScriptTimeBase(host, start);
  const auto stranger = StrangerTo0();
  ASSERT_TRUE(stranger->ok());
  const uint32_t waited = 0x7F610001, waited_longer = 0x7F610002, never = 0x7F613000;
  std::vector<uint32_t> offered{waited, waited_longer};
  for (uint32_t block : {0x7F611000u, 0x7F612000u, 0x7F614000u})
    for (uint32_t i = 0; i < 20; ++i) offered.push_back(block + i);
  auto made_up = [&](uint32_t from) {
    netlib::PublicKey key{};
    std::memcpy(key.data(), &from, sizeof from);
    key[31] = 0x5A;
    ASSERT_TRUE(stranger->Greet(from, netlib::GreetingKind::kHello, &key));
  };
  for (uint32_t from : offered) made_up(from);
  for (uint32_t i = 0; i < 256; ++i) made_up(0x7F620000 + i);
  EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty());
  ASSERT_EQ(netlib::SenderStateOf(host).public_keys, 256u) << "the offered keys given up";
  LogCapture log;
  auto sealed = [&](uint32_t from) { ASSERT_TRUE(stranger->SealUnknown(from, {1, 2, 3}, Numbered(1))); };
  size_t seen = network_->sent(0).size();
  auto hellos = [&] {
    EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty());
    int n = 0;
    for (const auto& sent = network_->sent(0); seen < sent.size(); ++seen)
      n += netlib::LooksLikeGreeting(sent[seen].bytes) && sent[seen].bytes[12] == 1;
    return n;
  };
  sealed(never);
  EXPECT_EQ(hellos(), 0) << "it never offered a key";
  EXPECT_EQ(netlib::Counts(host).hellos_unoffered, 1u);
  sealed(waited);
  sealed(waited_longer);
  EXPECT_EQ(hellos(), 2);
  for (uint32_t i = 0; i < 20; ++i) sealed(0x7F611000 + i);
  EXPECT_EQ(hellos(), 14) << "16 for newcomers in the second";
  for (uint32_t i = 0; i < 20; ++i) sealed(0x7F611000 + i);
  EXPECT_EQ(hellos(), 6) << "those asked already are not asked again within the second";
  for (uint32_t i = 0; i < 20; ++i) sealed(0x7F612000 + i);
  EXPECT_EQ(hellos(), 0) << "the newcomers' share is spent";
  for (uint32_t i = 0; i < 20; ++i) sealed(0x7F612000 + i);
  EXPECT_EQ(hellos(), 10) << "the rest of the 32 for senders that waited before";
  // A new second: the newcomers' share spent again, then the two that
  // waited at its start, two seconds less a tick and two seconds ago.
  console::ScriptTimeBase(host, start + 2 * second - 1);
  for (uint32_t i = 0; i < 20; ++i) sealed(0x7F614000 + i);
  EXPECT_EQ(hellos(), 16);
  sealed(waited);
  EXPECT_EQ(hellos(), 1) << "waited within two seconds";
  console::ScriptTimeBase(host, start + 2 * second);
  sealed(waited_longer);
  EXPECT_EQ(hellos(), 0) << "two seconds ago is a newcomer again";
  const netlib::EnvelopeCounts n = netlib::Counts(host);
  EXPECT_EQ(n.hellos, 49u);
  EXPECT_EQ(n.hellos_held, 41u);
  console::ScriptTimeBase(host, start + 61 * second);
  EXPECT_FALSE(C(0).Receive(S(0)));
  EXPECT_TRUE(log.Contains("sent 49 hellos asking senders for their keys and held 41 back past the hellos' budget"));
  EXPECT_TRUE(log.Contains("sent no hello for 1 sealed datagram whose senders never offered a key"));
  console::ReleaseTimeBase(host);
}

// Strangers with valid links from new addresses (a hello, then a datagram
// sealed under the link key the host derives for the address), 32 a second
// of the host's time: the game refuses each and lets it go, answering one in
// ten first (those it took once). What the host keeps per sender stays
// within its bounds: 256 public keys and links, 256 strangers and 1,024
// senders it once took, besides the ones it keeps. A peer it keeps is never
// forgotten, and the datagrams of a peer it removed stay refused while
// fewer than 1,024 others it took came since.
TEST_F(NetLibraryTest, WhatTheHostKeepsPerSenderStaysBoundedUnderAFloodOfValidLinks) {
  Start(3);
  uint8_t* host = B(0);
  const uint32_t host_address = network_->address(0);
  const uint64_t second = ticks_of(1000000);
  uint64_t now = 2 * second;
  console::ScriptTimeBase(host, now);
  // Console 1 sends, then the host removes it: its datagrams must stay taken.
  for (uint32_t n = 0; n < 10; ++n) ASSERT_EQ(C(1).Send(S(1), host_address, kVdpPort, Numbered(n)), 0u);
  netlib::WaitForDatagram(host, 200);
  ASSERT_EQ(C(0).ReceiveAll(S(0)).size(), 10u);
  const std::vector<netlib::OutgoingDatagram> removed = Sealed(network_->sent(1));
  network_->console(0).Call(slots::__imp__XNetUnregisterInAddr, {network_->address(1)});
  const netlib::PublicKey host_key = PublicKeyOf(0);
  const auto stranger = StrangerTo0();
  ASSERT_TRUE(stranger->ok());
  uint32_t next_address = 0x7F500000;
  netlib::SenderState most;
  auto strangers = [&](uint32_t n, uint32_t answered_every) {
    for (uint32_t i = 0; i < n; ++i) {
      if (i % 32 == 0) console::ScriptTimeBase(host, now += second);
      const uint32_t from = next_address++;
      ASSERT_TRUE(stranger->Greet(from, netlib::GreetingKind::kHello));
      ASSERT_TRUE(stranger->Seal(from, host_key, 1, Numbered(i)));
      const auto got = C(0).ReceiveAll(S(0));
      ASSERT_EQ(got.size(), 1u) << "stranger " << i;
      if (i % answered_every == 0) {
        ASSERT_EQ(C(0).Send(S(0), from, kVdpPort, Numbered(1)), 0u);
      }
      network_->console(0).Call(slots::__imp__XNetUnregisterInAddr, {from});
      const netlib::SenderState state = netlib::SenderStateOf(host);
      most.public_keys = std::max(most.public_keys, state.public_keys);
      most.link_keys = std::max(most.link_keys, state.link_keys);
      most.peer_records = std::max(most.peer_records, state.peer_records);
      most.replay_windows = std::max(most.replay_windows, state.replay_windows);
    }
  };
  strangers(2000, 10);
  if (HasFatalFailure()) return;
  // Its greeting first, so the host holds its key again, then what it sent.
  for (const netlib::OutgoingDatagram& d : network_->sent(1))
    if (netlib::LooksLikeGreeting(d.bytes) && d.to_address == host_address) {
      ASSERT_TRUE(netlib::Transmit(d));
    }
  for (const netlib::OutgoingDatagram& d : removed) ASSERT_TRUE(netlib::Transmit(d));
  EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty());
  EXPECT_EQ(netlib::Counts(host).replayed, removed.size()) << "the removed peer's datagrams stay taken";
  strangers(1500, 1);
  if (HasFatalFailure()) return;
  std::printf("[ BOUND    ] after 3,500 strangers the host kept at most %zu public keys, %zu link keys, %zu sender "
              "records and %zu replay windows\n",
              most.public_keys, most.link_keys, most.peer_records, most.replay_windows);
  EXPECT_LE(most.public_keys, 256u);
  EXPECT_LE(most.link_keys, 256u);
  // The kept peer (console 2), 256 strangers and 1,024 the game once took,
  // with the one just heard beyond a full bound.
  EXPECT_LE(most.peer_records, 1u + 256u + 1024u + 1u);
  EXPECT_LE(most.replay_windows, most.peer_records);
  EXPECT_GE(most.peer_records, 1u + 256u + 1024u) << "both bounds were reached";
  C(2).Send(S(2), host_address, kVdpPort, Numbered(7));
  netlib::WaitForDatagram(host, 200);
  const auto kept = C(0).ReceiveAll(S(0));
  ASSERT_EQ(kept.size(), 1u) << "the peer the host keeps is never forgotten";
  EXPECT_EQ(NumberOf(kept[0]), 7u);
  console::ReleaseTimeBase(host);
}

// A sealed datagram that cannot be opened yet waits, the newest one per
// sender, for two seconds of the console's time: for its sender's key, or
// for the next second's agreements. A sender whose key the console gave up
// is asked for it by a hello, and the link of the key that comes in answer
// is agreed at once, past the spent budget; the next second's agreements go
// to one that waited before, then by arrival. When every place is taken a
// newcomer takes the place of the lowest ranked that waited longest, never
// of one ranked higher.
TEST_F(NetLibraryTest, ASealedDatagramWaitsForItsKeyOrAnAgreementRankedByWhatItsSenderShowed) {
  uint64_t now = StartOneAtItsTenthSecond();
  uint8_t* host = B(0);
  const uint64_t second = ticks_of(1000000);
  const auto stranger = StrangerTo0();
  ASSERT_TRUE(stranger->ok());
  auto greeting = [&](uint32_t from, netlib::GreetingKind kind) { ASSERT_TRUE(stranger->Greet(from, kind)); };
  const netlib::PublicKey host_key = KeyFromAnAnswer(*stranger, 0x7F600000);
  std::map<uint32_t, uint64_t> counters;
  auto sealed = [&](uint32_t from, uint32_t number) {
    ASSERT_TRUE(stranger->Seal(from, host_key, ++counters[from], Numbered(number)));
  };
  auto numbers = [&] { return Numbers(0); };
  auto waiting = [&] { return netlib::SenderStateOf(host).waiting; };

  // Before its key: two datagrams, the newer waits; the key comes in answer.
  const uint32_t early = 0x7F600010;
  LogCapture log;
  sealed(early, 1);
  sealed(early, 2);
  EXPECT_TRUE(numbers().empty());
  EXPECT_EQ(waiting(), 1u) << "one per sender";
  EXPECT_EQ(netlib::Counts(host).no_link_key, 1u) << "the older given up";
  greeting(early, netlib::GreetingKind::kAnswer);
  EXPECT_EQ(numbers(), std::vector<uint32_t>{2}) << "opens once the key came, not sent again";

  // Two seconds and no longer.
  const uint32_t late = 0x7F600020;
  sealed(late, 3);
  EXPECT_TRUE(numbers().empty());
  console::ScriptTimeBase(host, now + 2 * second - 1);
  EXPECT_TRUE(numbers().empty());
  EXPECT_EQ(waiting(), 1u);
  console::ScriptTimeBase(host, now += 2 * second);
  EXPECT_TRUE(numbers().empty());
  EXPECT_EQ(waiting(), 0u) << "given up";
  greeting(late, netlib::GreetingKind::kAnswer);
  EXPECT_TRUE(numbers().empty());

  // The next second's agreements: 32 senders spend this one's, then two
  // with their keys wait, a newcomer and one that sent twice; a third, whose
  // key the host gave up to 256 made-up ones, is asked for it by a hello,
  // and its answer's link is agreed outside the spent budget.
  console::ScriptTimeBase(host, now += second);
  const uint32_t newcomer = 0x7F602001, again = 0x7F602002, asked = 0x7F602003;
  greeting(asked, netlib::GreetingKind::kHello);
  for (uint32_t i = 0; i < 256; ++i) {
    netlib::PublicKey made_up{};
    made_up[0] = static_cast<uint8_t>(i), made_up[1] = 0x5A;
    ASSERT_TRUE(stranger->Greet(0x7F607000 + i, netlib::GreetingKind::kHello, &made_up));
  }
  for (uint32_t i = 0; i < 32; ++i) {
    greeting(0x7F601000 + i, netlib::GreetingKind::kHello);
    sealed(0x7F601000 + i, 100);
  }
  EXPECT_EQ(numbers().size(), 32u);
  greeting(newcomer, netlib::GreetingKind::kHello);
  sealed(newcomer, 11);
  greeting(again, netlib::GreetingKind::kHello);
  sealed(again, 12);
  sealed(again, 13);
  EXPECT_TRUE(numbers().empty()) << "this second's agreements are spent";
  const uint64_t hellos = netlib::Counts(host).hellos;
  sealed(asked, 14);
  EXPECT_TRUE(numbers().empty());
  EXPECT_EQ(netlib::Counts(host).hellos, hellos + 1) << "a hello asks for the key it gave up";
  greeting(asked, netlib::GreetingKind::kAnswer);
  EXPECT_EQ(numbers(), std::vector<uint32_t>{14}) << "agreed outside the budget";
  console::ScriptTimeBase(host, now += second);
  EXPECT_EQ(numbers(), (std::vector<uint32_t>{13, 11}));

  // Every place taken by newcomers: a sender that waited before keeps its
  // place against 64 more, and goes first in the next second.
  console::ScriptTimeBase(host, now += second);
  for (uint32_t i = 0; i < 32; ++i) {
    greeting(0x7F603000 + i, netlib::GreetingKind::kHello);
    sealed(0x7F603000 + i, 100);
  }
  EXPECT_EQ(numbers().size(), 32u);
  const uint32_t keeps = 0x7F604000;
  greeting(keeps, netlib::GreetingKind::kHello);
  sealed(keeps, 20);
  for (uint32_t i = 0; i < 64; ++i) {
    greeting(0x7F605000 + i, netlib::GreetingKind::kHello);
    sealed(0x7F605000 + i, 200);
  }
  EXPECT_TRUE(numbers().empty());
  sealed(keeps, 21);
  for (uint32_t i = 0; i < 64; ++i) {
    greeting(0x7F606000 + i, netlib::GreetingKind::kHello);
    sealed(0x7F606000 + i, 300 + i);
  }
  EXPECT_TRUE(numbers().empty());
  EXPECT_EQ(waiting(), 64u);
  console::ScriptTimeBase(host, now += second);
  // The last newcomer took the place of the first of its own: 301 to 363
  // wait behind the sender that waited before.
  const std::vector<uint32_t> opened = numbers();
  ASSERT_EQ(opened.size(), 32u);
  EXPECT_EQ(opened[0], 21u);
  for (size_t i = 1; i < opened.size(); ++i) EXPECT_TRUE(opened[i] > 300 && opened[i] < 364) << opened[i];
  // Those given up are reported under their cause once the minute is up,
  // and the next report counts from that one: the 32 still waiting were
  // given up after it.
  const uint64_t given_up = netlib::Counts(host).no_link_key;
  console::ScriptTimeBase(host, now += 60 * second);
  EXPECT_TRUE(numbers().empty());
  EXPECT_TRUE(log.Contains("(" + std::to_string(given_up) + " before their link key)")) << given_up;
  // Those held are told too, one datagram as one, many as many.
  EXPECT_TRUE(log.Contains(": held 1 sealed datagram until the sender's key or a link agreement came (0 opened then);"));
  // The second report counts both from the first (1 held, 0 opened).
  const netlib::EnvelopeCounts counts = netlib::Counts(host);
  EXPECT_TRUE(log.Contains("; held " + std::to_string(counts.held - 1) +
                           " sealed datagrams until the sender's key or a link agreement came (" +
                           std::to_string(counts.opened_late) + " opened then);"))
      << counts.held << " " << counts.opened_late;
  const uint64_t since = netlib::Counts(host).no_link_key - given_up;
  EXPECT_EQ(since, 32u);
  console::ScriptTimeBase(host, now += 60 * second);
  EXPECT_TRUE(numbers().empty());
  EXPECT_TRUE(log.Contains("(" + std::to_string(since) + " before their link key)")) << since;
  console::ReleaseTimeBase(host);
}

// Until a datagram from a peer the game keeps opens, a console's key goes
// just before its sends to it, in an answer that asks for none, at most
// every 250 ms of its time: a host that gave a joiner's key up to a flood
// has it again when the join request comes.
TEST_F(NetLibraryTest, AConsoleOffersItsKeyWithItsSendsUntilThePeerIsHeard) {
  Start(2);
  uint8_t* joiner = B(1);
  const uint32_t host = network_->address(0);
  const uint64_t start = ticks_of(10000000);
  size_t seen = network_->sent(1).size();
  auto offers = [&](uint64_t at_ms) {
    console::ScriptTimeBase(joiner, start + ticks_of(at_ms * 1000));
    EXPECT_EQ(C(1).Send(S(1), host, kVdpPort, Numbered(static_cast<uint32_t>(at_ms))), 0u);
    int n = 0;
    for (const auto& sent = network_->sent(1); seen < sent.size(); ++seen)
      n += netlib::LooksLikeGreeting(sent[seen].bytes) &&
           sent[seen].bytes[12] == static_cast<uint8_t>(netlib::GreetingKind::kAnswer);
    return n;
  };
  EXPECT_EQ(offers(0), 1);
  EXPECT_EQ(offers(249), 0);
  EXPECT_EQ(offers(250), 1);
  const uint64_t greetings = netlib::Counts(B(0)).greetings;
  EXPECT_EQ(C(0).ReceiveAll(S(0)).size(), 3u);
  EXPECT_EQ(netlib::Counts(B(0)).greetings, greetings + 2) << "the host took both offers";
  EXPECT_EQ(C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(1)), 0u);
  ASSERT_EQ(C(1).ReceiveAll(S(1)).size(), 1u);
  EXPECT_EQ(offers(600), 0) << "the host is heard";
  console::ReleaseTimeBase(joiner);
}

// A console started again, with a new key pair, at a peer's address, while
// the peer still seals under the link it agreed with the old one: the new
// console takes the peer's key from the offer that comes with its sends,
// finds the tag wrong and answers with a hello that brings its new key, so
// the peer's next datagram opens.
TEST_F(NetLibraryTest, AConsoleStartedAgainBringsItsNewKeyToAPeerThatSealsUnderTheOld) {
  Start(2);
  uint8_t* again = B(1);
  netlib::Forget(again);
  netlib::ConsoleConfig config;
  config.address = network_->address(1);
  config.port_base = network_->port_base();
  netlib::Configure(again, config);
  ASSERT_EQ(C(1).RegisterKey(), 0u);
  ASSERT_EQ(C(1).Know(network_->address(0)), 0u) << "before its socket is bound, so no hello goes";
  const uint32_t socket = C(1).Socket(netlib::kProtocolVdp, kVdpPort);
  ASSERT_EQ(C(1).bind_result(), 0u);
  for (uint8_t* b : {B(0), again}) console::ScriptTimeBase(b, 1000);
  ASSERT_EQ(C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(1)), 0u);
  EXPECT_TRUE(C(1).ReceiveAll(socket).empty());
  EXPECT_EQ(netlib::Counts(again).bad_tag, 1u);
  EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty()) << "the hello, answered";
  EXPECT_TRUE(C(1).ReceiveAll(socket).empty()) << "the answer";
  ASSERT_EQ(C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(2)), 0u);
  const auto opened = C(1).ReceiveAll(socket);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(NumberOf(opened[0]), 2u);
  for (uint8_t* b : {B(0), again}) console::ReleaseTimeBase(b);
}

// A greeting counts as the answer to this console's hello only when it is
// an answer from an address the console sent one: a sender that never
// offered a key is sent none, so an answer after its sealed datagram is
// taken as any, and so is a hello from an address that was asked. Only a
// key that came in answer gets its link agreed past the spent budget.
TEST_F(NetLibraryTest, OnlyAnAnswerToTheConsolesHelloIsTakenAsAskedFor) {
  Start(1);
  uint8_t* host = B(0);
  console::ScriptTimeBase(host, 10 * ticks_of(1000000));
  const auto stranger = StrangerTo0();
  ASSERT_TRUE(stranger->ok());
  const uint32_t never = 0x7F640001, hello_back = 0x7F640002, answered = 0x7F640003, answered_first = 0x7F640004;
  // The ones that offered keys, which 256 made-up ones push out; the host's
  // key from its answers.
  for (uint32_t from : {hello_back, answered, answered_first})
    ASSERT_TRUE(stranger->Greet(from, netlib::GreetingKind::kHello));
  for (uint32_t i = 0; i < 256; ++i) {
    netlib::PublicKey made_up{};
    made_up[0] = static_cast<uint8_t>(i), made_up[1] = 0xA5;
    ASSERT_TRUE(stranger->Greet(0x7F641000 + i, netlib::GreetingKind::kHello, &made_up));
  }
  EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty());
  const netlib::PublicKey host_key = PublicKeyOf(0);
  uint64_t counter = 0;
  for (uint32_t i = 0; i < 32; ++i) {
    ASSERT_TRUE(stranger->Greet(0x7F642000 + i, netlib::GreetingKind::kHello));
    ASSERT_TRUE(stranger->Seal(0x7F642000 + i, host_key, ++counter, Numbered(100)));
  }
  ASSERT_EQ(C(0).ReceiveAll(S(0)).size(), 32u) << "the second's agreements spent";
  struct Case {
    const char* name;
    uint32_t from;
    netlib::GreetingKind kind;
    int hellos;
    size_t opened;
  };
  for (const Case& k : {Case{"never offered a key, then an answer", never, netlib::GreetingKind::kAnswer, 0, 0},
                        Case{"asked, then a hello", hello_back, netlib::GreetingKind::kHello, 1, 0},
                        Case{"asked, then an answer", answered, netlib::GreetingKind::kAnswer, 1, 1}}) {
    SCOPED_TRACE(k.name);
    const uint64_t hellos = netlib::Counts(host).hellos;
    ASSERT_TRUE(stranger->Seal(k.from, host_key, ++counter, Numbered(7)));
    EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty());
    EXPECT_EQ(netlib::Counts(host).hellos, hellos + k.hellos);
    ASSERT_TRUE(stranger->Greet(k.from, k.kind));
    EXPECT_EQ(C(0).ReceiveAll(S(0)).size(), k.opened);
  }
  // The answer's key is agreed past the budget also when its first sealed
  // datagram comes later: the hello was asked for by one too large to wait.
  const uint64_t hellos = netlib::Counts(host).hellos;
  ASSERT_TRUE(stranger->Seal(answered_first, host_key, ++counter, std::vector<uint8_t>(2000, 0x5A)));
  EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty());
  ASSERT_EQ(netlib::Counts(host).hellos, hellos + 1);
  ASSERT_TRUE(stranger->Greet(answered_first, netlib::GreetingKind::kAnswer));
  EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty());
  console::ScriptTimeBase(host, 10 * ticks_of(1000000) + 1);
  ASSERT_TRUE(stranger->Seal(answered_first, host_key, ++counter, Numbered(8)));
  EXPECT_EQ(C(0).ReceiveAll(S(0)).size(), 1u) << "a tick after the answer, within the same second";
  console::ReleaseTimeBase(host);
}

// Made-up keys, new with each datagram, push out only each other and keys
// that showed less: hellos with them push out keys that came in hellos
// only (a hello offers nothing), searches or answers with them also keys
// offered once (in a search or an answer), and none pushes out a key offered
// twice unchanged.
TEST_F(NetLibraryTest, AFloodOfMadeUpKeysPushesOutOnlyKeysThatShowedLess) {
  struct Case {
    const char* flood;
    netlib::GreetingKind kind;  // of the flood's greetings, or a search's trailer for kAnswer with `searches`
    bool searches;
    bool searched_stays, answered_once_stays, answered_twice_stays, hello_twice_stays;
  };
  const Case cases[] = {
      {"hellos", netlib::GreetingKind::kHello, false, true, true, true, false},
      {"answers", netlib::GreetingKind::kAnswer, false, false, false, true, false},
      {"searches", netlib::GreetingKind::kAnswer, true, false, false, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flood);
    Start(1);
    uint8_t* console = B(0);
    console::ScriptTimeBase(console, 10 * ticks_of(1000000));
    const uint32_t own = network_->address(0);
    const uint32_t plain = C(0).Socket(netlib::kProtocolUdp, kBroadcastPort);
    ASSERT_EQ(C(0).bind_result(), 0u);
    const auto stranger = StrangerTo0();
    ASSERT_TRUE(stranger->ok());
    const netlib::PublicKey own_key = KeyFromAnAnswer(*stranger, 0x7F650000);
    SpoofedSender spoof(SpoofedSender::kWaitForDelivery);
    ASSERT_TRUE(spoof.ok());
    const uint16_t plain_port = static_cast<uint16_t>(network_->port_base() + kBroadcastPort);
    auto search = [&](uint32_t from, const netlib::PublicKey& key) {
      std::vector<uint8_t> probe{0x03, 0x42};
      netlib::AppendTrailer(probe, key);
      ASSERT_TRUE(spoof.Send(from, own, plain_port, probe));
      EXPECT_EQ(C(0).ReceiveAll(plain).size(), 1u);
    };
    const uint32_t searched = 0x7F650001, answered_once = 0x7F650002, answered_twice = 0x7F650003,
                   hello_twice = 0x7F650004;
    search(searched, stranger->key());
    for (uint32_t from : {answered_once, answered_twice, answered_twice})
      ASSERT_TRUE(stranger->Greet(from, netlib::GreetingKind::kAnswer));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(stranger->Greet(hello_twice, netlib::GreetingKind::kHello));
    EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty());
    for (uint32_t i = 0; i < 300; ++i) {
      netlib::PublicKey made_up{};
      made_up[0] = static_cast<uint8_t>(i), made_up[1] = static_cast<uint8_t>(i >> 8), made_up[2] = 0x3C;
      if (k.searches) search(0x7F651000 + i, made_up);
      else ASSERT_TRUE(stranger->Greet(0x7F651000 + i, k.kind, &made_up));
    }
    EXPECT_TRUE(C(0).ReceiveAll(S(0)).empty());
    uint64_t counter = 0;
    for (const auto& [from, stays] : {std::pair{searched, k.searched_stays}, std::pair{answered_once, k.answered_once_stays},
                                      std::pair{answered_twice, k.answered_twice_stays},
                                      std::pair{hello_twice, k.hello_twice_stays}}) {
      ASSERT_TRUE(stranger->Seal(from, own_key, ++counter, Numbered(1)));
      EXPECT_EQ(C(0).ReceiveAll(S(0)).size(), stays ? 1u : 0u) << std::hex << from;
    }
    console::ReleaseTimeBase(console);
  }
}

// Waiting senders that claim alike take their turns at the next second's
// agreements: one never agreed with goes before one whose link was agreed
// already (so senders whose links a flood keeps breaking wait behind a
// joiner), and of two never agreed with, the one that has kept asking
// longer goes first, though the other's datagram came first.
TEST_F(NetLibraryTest, WaitingSendersThatClaimAlikeTakeTheirTurns) {
  uint64_t now = StartOneAtItsTenthSecond();
  uint8_t* host = B(0);
  const uint64_t second = ticks_of(1000000);
  const auto stranger = StrangerTo0(), other_pair = StrangerTo0();
  ASSERT_TRUE(stranger->ok() && other_pair->ok());
  const netlib::PublicKey host_key = KeyFromAnAnswer(*stranger, 0x7F660000);
  uint64_t counter = 0;
  auto sealed = [&](Stranger& by, uint32_t from, uint32_t number) {
    ASSERT_TRUE(by.Seal(from, host_key, ++counter, Numbered(number)));
  };
  auto numbers = [&] { return Numbers(0); };
  // What is left of the second's agreements.
  auto spend = [&](uint32_t block, uint32_t left) {
    for (uint32_t i = 0; i < left; ++i) {
      ASSERT_TRUE(stranger->Greet(block + i, netlib::GreetingKind::kHello));
      sealed(*stranger, block + i, 100);
    }
    ASSERT_EQ(numbers().size(), left);
  };
  // `agreed` had its link agreed; a new key of its own breaks it.
  const uint32_t agreed = 0x7F660001, fresh = 0x7F660002;
  ASSERT_TRUE(stranger->Greet(agreed, netlib::GreetingKind::kHello));
  sealed(*stranger, agreed, 1);
  ASSERT_EQ(numbers(), std::vector<uint32_t>{1});
  spend(0x7F661000, 31);
  ASSERT_TRUE(other_pair->Greet(agreed, netlib::GreetingKind::kHello));
  ASSERT_TRUE(stranger->Greet(fresh, netlib::GreetingKind::kHello));
  sealed(*other_pair, agreed, 2);
  sealed(*stranger, fresh, 3);
  sealed(*other_pair, agreed, 4);
  sealed(*stranger, fresh, 5);
  EXPECT_TRUE(numbers().empty());
  console::ScriptTimeBase(host, now += second);
  EXPECT_EQ(numbers(), (std::vector<uint32_t>{5, 4}));

  console::ScriptTimeBase(host, now += second);
  spend(0x7F662000, 32);
  const uint32_t longer = 0x7F660003, later = 0x7F660004;
  for (uint32_t from : {longer, later}) ASSERT_TRUE(stranger->Greet(from, netlib::GreetingKind::kHello));
  sealed(*stranger, longer, 6);
  EXPECT_TRUE(numbers().empty());
  console::ScriptTimeBase(host, now + second / 2);
  sealed(*stranger, later, 7);
  sealed(*stranger, later, 8);
  EXPECT_TRUE(numbers().empty());
  console::ScriptTimeBase(host, now + second * 6 / 10);
  sealed(*stranger, longer, 9);
  EXPECT_TRUE(numbers().empty());
  console::ScriptTimeBase(host, now += second);
  EXPECT_EQ(numbers(), (std::vector<uint32_t>{9, 8}));
  console::ReleaseTimeBase(host);
}

// The next second's agreements go to the waiting senders by what their
// keys showed, though they came in the other order: a key that came in a
// search and again since from an address never agreed with (a joiner's),
// then one that came twice in answers from such an address (a joiner whose
// search the host forgot), then the new key of an address agreed with
// before, though it came in a search and again too (a stranger whose link a
// flood broke), then a sender that waited before, then one whose key came
// in hellos only, however often (a hello offers nothing).
TEST_F(NetLibraryTest, TheNextSecondsAgreementsGoFirstToTheSendersWhoseKeysShowedMost) {
  uint64_t now = StartOneAtItsTenthSecond();
  uint8_t* host = B(0);
  const uint64_t second = ticks_of(1000000);
  const uint32_t plain = C(0).Socket(netlib::kProtocolUdp, kBroadcastPort);
  ASSERT_EQ(C(0).bind_result(), 0u);
  const auto stranger = StrangerTo0(), renewed = StrangerTo0();
  ASSERT_TRUE(stranger->ok() && renewed->ok());
  const netlib::PublicKey host_key = KeyFromAnAnswer(*stranger, 0x7F670000);
  SpoofedSender spoof(SpoofedSender::kWaitForDelivery);
  ASSERT_TRUE(spoof.ok());
  std::map<uint32_t, uint64_t> counters;
  auto sealed = [&](Stranger& by, uint32_t from, uint32_t number) {
    ASSERT_TRUE(by.Seal(from, host_key, ++counters[from], Numbered(number)));
  };
  auto search = [&](Stranger& by, uint32_t from) {
    std::vector<uint8_t> probe{0x03, 0x42};
    netlib::AppendTrailer(probe, by.key());
    ASSERT_TRUE(spoof.Send(from, network_->address(0), static_cast<uint16_t>(network_->port_base() + kBroadcastPort),
                           probe));
    EXPECT_EQ(C(0).ReceiveAll(plain).size(), 1u);
  };
  auto answer = [&](Stranger& by, uint32_t from) { ASSERT_TRUE(by.Greet(from, netlib::GreetingKind::kAnswer)); };
  const uint32_t searcher = 0x7F670001, joiner = 0x7F670002, agreed = 0x7F670003, repeater = 0x7F670004,
                 hellos = 0x7F670005;
  answer(*stranger, agreed);
  sealed(*stranger, agreed, 90);
  ASSERT_EQ(Numbers(0), std::vector<uint32_t>{90});
  console::ScriptTimeBase(host, now += second);
  for (uint32_t i = 0; i < 32; ++i) {
    ASSERT_TRUE(stranger->Greet(0x7F671000 + i, netlib::GreetingKind::kHello));
    sealed(*stranger, 0x7F671000 + i, 100);
  }
  ASSERT_EQ(Numbers(0).size(), 32u) << "the second's agreements spent";

  for (int i = 0; i < 3; ++i) ASSERT_TRUE(stranger->Greet(hellos, netlib::GreetingKind::kHello));
  sealed(*stranger, hellos, 5);
  ASSERT_TRUE(stranger->Greet(repeater, netlib::GreetingKind::kHello));
  sealed(*stranger, repeater, 40);
  sealed(*stranger, repeater, 4);
  search(*renewed, agreed);
  answer(*renewed, agreed);
  sealed(*renewed, agreed, 3);
  answer(*stranger, joiner);
  answer(*stranger, joiner);
  sealed(*stranger, joiner, 2);
  search(*stranger, searcher);
  answer(*stranger, searcher);
  sealed(*stranger, searcher, 1);
  EXPECT_TRUE(Numbers(0).empty());
  console::ScriptTimeBase(host, now += second);
  EXPECT_EQ(Numbers(0), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  console::ReleaseTimeBase(host);
}

// What comes from another program or another version of this one is
// refused with a log line that says so, and never reaches the game: a plain
// datagram without the key trailer, with a trailer of another version or cut
// short, and a secure datagram or greeting of another version.
TEST_F(NetLibraryTest, AMissingOrForeignTrailerAndAnotherVersionAreRefusedWithALogLine) {
  Start(2);
  const uint32_t plain_from = C(0).Socket(netlib::kProtocolUdp, kBroadcastPort);
  const uint32_t plain_to = C(1).Socket(netlib::kProtocolUdp, kBroadcastPort);
  const std::vector<uint8_t> game = {0x03, 0x42};
  ASSERT_EQ(C(0).Send(plain_from, network_->address(1), kBroadcastPort, game), 0u);
  const auto taken = C(1).Receive(plain_to);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->bytes, game) << "the game's bytes without the trailer";
  const netlib::OutgoingDatagram plain = network_->sent(0).back();
  ASSERT_EQ(plain.bytes.size(), game.size() + netlib::kTrailerSize);
  C(0).Send(S(0), network_->address(1), kVdpPort, game);
  ASSERT_TRUE(C(1).Receive(S(1)));
  const netlib::OutgoingDatagram secure = Sealed(network_->sent(0)).back();
  netlib::OutgoingDatagram greeting = secure;
  for (const netlib::OutgoingDatagram& d : network_->sent(0))
    if (netlib::LooksLikeGreeting(d.bytes)) greeting = d;
  ASSERT_NE(greeting.bytes, secure.bytes);
  auto versioned = [](std::vector<uint8_t> bytes, size_t at) {
    bytes[at] = '1';
    return bytes;
  };
  struct Case {
    const char* name;
    const netlib::OutgoingDatagram* as;
    std::vector<uint8_t> bytes;
    const char* logged;
    uint64_t netlib::EnvelopeCounts::*count;
  };
  const std::vector<Case> cases = {
      {"no trailer", &plain, game, "carries no public key trailer", &netlib::EnvelopeCounts::no_trailer},
      {"trailer cut short", &plain, std::vector<uint8_t>(plain.bytes.begin(), plain.bytes.end() - 1),
       "carries no public key trailer", &netlib::EnvelopeCounts::no_trailer},
      {"trailer of version 1", &plain, versioned(plain.bytes, plain.bytes.size() - 1),
       "key trailer is of another version", &netlib::EnvelopeCounts::other_version},
      {"envelope of version 1", &secure, versioned(secure.bytes, 3), "another version of this program's secure",
       &netlib::EnvelopeCounts::other_version},
      {"greeting of version 1", &greeting, versioned(greeting.bytes, 3), "another version of this program's secure",
       &netlib::EnvelopeCounts::other_version},
  };
  const uint64_t minute = 60ull * 1000000 * console::kTicksPerPeriod / console::kPeriodMicroseconds;
  uint64_t now = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A minute apart, so each refusal's line is due.
    console::ScriptTimeBase(B(1), now += minute);
    const uint64_t before = netlib::Counts(B(1)).*c.count;
    LogCapture log;
    netlib::OutgoingDatagram d = *c.as;
    d.bytes = c.bytes;
    ASSERT_TRUE(netlib::Transmit(d));
    EXPECT_FALSE(C(1).Receive(c.as == &plain ? plain_to : S(1)));
    EXPECT_EQ(netlib::Counts(B(1)).*c.count, before + 1);
    EXPECT_TRUE(log.Contains("refused a datagram from 127.")) << "the sender named";
    EXPECT_TRUE(log.Contains(c.logged));
  }
  console::ReleaseTimeBase(B(1));
}

// Both ends of a link derive the same key; another peer, key id, session key
// or address gives another, and a public key of small order gives none.
TEST(NetLinkKeys, BothEndsAgreeAndEveryIdentityChangesTheKey) {
  const auto a = netlib::KeyPair::Make(), b = netlib::KeyPair::Make(), c = netlib::KeyPair::Make();
  ASSERT_TRUE(a && b && c);
  const netlib::KeyId id{1, 2, 3, 4, 5, 6, 7, 8};
  netlib::ExchangeKey session{};
  session[0] = 1;
  netlib::LinkKey ab{}, ba{};
  ASSERT_TRUE(a->Agree(b->public_key(), 0x7F000001, 0x7F000002, id, session, ab));
  ASSERT_TRUE(b->Agree(a->public_key(), 0x7F000002, 0x7F000001, id, session, ba));
  EXPECT_EQ(ab, ba);
  netlib::ExchangeKey other_session = session;
  other_session[15] = 1;
  struct Case {
    const char* name;
    const netlib::KeyPair* peer;
    uint32_t peer_address;
    netlib::KeyId id;
    netlib::ExchangeKey session;
  };
  for (const Case& k : {Case{"another peer", c.get(), 0x7F000002, id, session},
                        Case{"another address", b.get(), 0x7F000003, id, session},
                        Case{"another key id", b.get(), 0x7F000002, {1, 2, 3, 4, 5, 6, 7, 9}, session},
                        Case{"another session key", b.get(), 0x7F000002, id, other_session}}) {
    netlib::LinkKey other{};
    ASSERT_TRUE(a->Agree(k.peer->public_key(), 0x7F000001, k.peer_address, k.id, k.session, other)) << k.name;
    EXPECT_NE(other, ab) << k.name;
  }
  netlib::LinkKey none{};
  EXPECT_FALSE(a->Agree(netlib::PublicKey{}, 0x7F000001, 0x7F000002, id, session, none)) << "the point of order 1";
}

// The key the envelope tests' lookup knows, under the id its context points
// at; the library takes the lookup as a plain function, so the key is a word
// each test sets.
const netlib::TagKey* g_known_key = nullptr;
const netlib::TagKey* KnownKeyOf(const void* context, const netlib::KeyId& asked) {
  return asked == *static_cast<const netlib::KeyId*>(context) ? g_known_key : nullptr;
}

// A greeting is taken only whole, of a kind it knows, with its reserved bytes
// zero and under a session key the console holds; each fault is told apart.
TEST(NetLinkKeys, AGreetingIsOpenedOnlyWholeOfItsKindAndUnderAKnownKey) {
  using V = netlib::EnvelopeVerdict;
  const netlib::KeyId id = {1, 2, 3, 4, 5, 6, 7, 8}, other_id = {1, 2, 3, 4, 5, 6, 7, 9};
  netlib::ExchangeKey session;
  session.fill(0x44);
  const netlib::TagKey tag_key(session);
  g_known_key = &tag_key;
  const auto lookup = KnownKeyOf;
  constexpr uint32_t kFrom = 0x7F000001, kTo = 0x7F000002;
  netlib::PublicKey key;
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0x80 + i);
  const auto hello = netlib::SealGreeting(id, tag_key, netlib::GreetingKind::kHello, kFrom, kTo, key);
  ASSERT_EQ(hello.size(), netlib::kGreetingSize);
  auto open = [&](const std::vector<uint8_t>& d, const netlib::KeyId& held = {1, 2, 3, 4, 5, 6, 7, 8}) {
    return netlib::OpenGreeting(d, kFrom, kTo, lookup, &held);
  };
  const auto taken = open(hello);
  EXPECT_EQ(taken.verdict, V::kAccepted);
  EXPECT_EQ(taken.kind, netlib::GreetingKind::kHello);
  EXPECT_EQ(taken.id, id);
  EXPECT_EQ(taken.key, key);
  const auto answer = open(netlib::SealGreeting(id, tag_key, netlib::GreetingKind::kAnswer, kFrom, kTo, key));
  EXPECT_EQ(answer.verdict, V::kAccepted);
  EXPECT_EQ(answer.kind, netlib::GreetingKind::kAnswer);
  // Of no kind, or with a reserved byte set (the first and the last of them).
  for (const auto& [at, value] : {std::pair<size_t, uint8_t>{12, 0}, {12, 3}, {13, 1}, {19, 1}}) {
    auto d = hello;
    d[at] = value;
    EXPECT_EQ(open(d).verdict, V::kMalformed) << at << " " << int(value);
  }
  auto shorter = hello;
  shorter.pop_back();
  EXPECT_EQ(open(shorter).verdict, V::kMalformed);
  auto longer = hello;
  longer.push_back(0);
  EXPECT_EQ(open(longer).verdict, V::kMalformed);
  // A key id the console does not hold: told, with the id it names.
  const auto unknown = open(hello, other_id);
  EXPECT_EQ(unknown.verdict, V::kUnknownKey);
  EXPECT_EQ(unknown.id, id);
  auto forged = hello;
  forged[20] ^= 1;
  EXPECT_EQ(open(forged).verdict, V::kBadTag);
  auto altered_key = hello;
  altered_key.back() ^= 1;
  EXPECT_EQ(open(altered_key).verdict, V::kBadTag);
  auto other_version = hello;
  other_version[3] ^= 1;
  EXPECT_EQ(open(other_version).verdict, V::kOtherVersion);
}

// The tag is HMAC-SHA-256 over the header, both addresses and the payload,
// as every peer computes it (a known answer: a payload that runs into the
// hash's second block).
// The link key as the other end works it out by hand: HKDF-SHA-256 of the
// X25519 secret, salted with the session key, over the label, the key id,
// the lower address, the higher one and the public keys in that order.
TEST(NetLinkKeys, TheLinkKeyIsTheDocumentedDerivation) {
  const auto own = netlib::KeyPair::Make();
  ASSERT_TRUE(own);
  EVP_PKEY* peer = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
  ASSERT_TRUE(peer);
  netlib::PublicKey peer_public{};
  size_t length = peer_public.size();
  ASSERT_GT(EVP_PKEY_get_raw_public_key(peer, peer_public.data(), &length), 0);
  const netlib::KeyId id{9, 8, 7, 6, 5, 4, 3, 2};
  netlib::ExchangeKey session{};
  for (size_t i = 0; i < session.size(); ++i) session[i] = static_cast<uint8_t>(0xA0 + i);
  // The own address is the higher one: the peer's address and key come first.
  const uint32_t own_address = 0x7F000009, peer_address = 0x7F000002;
  netlib::LinkKey agreed{};
  ASSERT_TRUE(own->Agree(peer_public, own_address, peer_address, id, session, agreed));

  EVP_PKEY* own_key = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, own->public_key().data(), 32);
  EVP_PKEY_CTX* dh = EVP_PKEY_CTX_new(peer, nullptr);
  std::array<uint8_t, 32> secret{};
  length = secret.size();
  ASSERT_TRUE(own_key && dh && EVP_PKEY_derive_init(dh) > 0 && EVP_PKEY_derive_set_peer(dh, own_key) > 0 &&
              EVP_PKEY_derive(dh, secret.data(), &length) > 0);
  EXPECT_EQ(agreed, LinkByHand(secret, session, id, own_address, own->public_key(), peer_address, peer_public));
  EVP_PKEY_CTX_free(dh);
  EVP_PKEY_free(own_key);
  EVP_PKEY_free(peer);
}

TEST(NetEnvelope, TagIsTheKeyedHashOfHeaderAddressesAndPayload) {
  netlib::ExchangeKey key;
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
  const std::vector<uint8_t> payload(70, 0x5A);
  const auto sealed = netlib::SealEnvelope({1, 2, 3, 4, 5, 6, 7, 8}, key, 0x0102030405060708, 0x7F000001, 0x7F000002, payload);
  ASSERT_EQ(sealed.size(), netlib::kEnvelopeHeaderSize + payload.size());
  const std::vector<uint8_t> tag(sealed.begin() + 20, sealed.begin() + 52);
  const std::vector<uint8_t> expected = {0x8c, 0x27, 0xc1, 0x9d, 0x64, 0x2e, 0x8b, 0xdc, 0x51, 0xbe, 0x9d,
                                         0x0d, 0xba, 0x1a, 0x8a, 0xf4, 0xfe, 0x59, 0x09, 0xae, 0x59, 0xb2,
                                         0xe5, 0x9f, 0xb6, 0xc0, 0xb7, 0xff, 0xc3, 0x81, 0xb8, 0x6a};
  EXPECT_EQ(tag, expected);
}

// A key counts up to a hash block: bytes past its first 64 change no tag,
// the 64th does.
TEST(NetEnvelope, AKeyCountsUpToItsFirstHashBlock) {
  std::vector<uint8_t> key(4096);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i + 1);
  const std::vector<uint8_t> header(20, 0x11), payload(5, 0x22);
  auto tag = [&](size_t n) {
    return netlib::TagKey(std::span<const uint8_t>(key).first(n)).Tag(header.data(), 1, 2, payload);
  };
  EXPECT_EQ(tag(4096), tag(64));
  EXPECT_EQ(tag(65), tag(64));
  EXPECT_NE(tag(64), tag(63));
}

// The window takes each counter once: none is 0, none older than the 64
// up to the highest taken, and a jump forward keeps the marks still inside.
TEST(NetEnvelope, TheReplayWindowTakesEachCounterOnceWithinItsSixtyFour) {
  struct Case {
    const char* name;
    std::vector<uint64_t> taken;
    uint64_t counter;
    bool accepted;
  };
  const Case cases[] = {
      {"0, never a counter", {}, 0, false},
      {"the first", {}, 1, true},
      {"the same again", {1}, 1, false},
      {"a later one", {5}, 6, true},
      {"the oldest inside", {100}, 37, true},
      {"one past the oldest", {100}, 36, false},
      {"inside, taken before", {40, 100}, 40, false},
      {"inside, not taken", {41, 100}, 40, true},
      {"a jump of 63 keeps the highest's mark", {99, 100, 163}, 100, false},
      {"a jump of 63 frees what was never taken", {100, 163}, 101, true},
      {"a jump of 64 leaves no old mark", {99, 100, 164}, 163, true},
      {"a jump of 65 leaves no old mark", {99, 100, 165}, 164, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    netlib::ReplayWindow window;
    for (uint64_t t : c.taken) ASSERT_TRUE(window.Accept(t)) << t;
    EXPECT_EQ(window.WouldAccept(c.counter), c.accepted);
    EXPECT_EQ(window.Accept(c.counter), c.accepted);
    EXPECT_FALSE(window.Accept(c.counter)) << "taken once at most";
  }
}

// A datagram's verdict, each check on both sides: the header's room, the
// magic and its version byte, the key, the tag's first and last byte and the
// counter, which only a datagram whose tag holds takes.
TEST(NetEnvelope, OpenTellsEachFaultApartAndTakesTheCounterLast) {
  using V = netlib::EnvelopeVerdict;
  const netlib::KeyId id = {1, 2, 3, 4, 5, 6, 7, 8}, other_id = {1, 2, 3, 4, 5, 6, 7, 9};
  netlib::ExchangeKey key;
  key.fill(0x33);
  const netlib::TagKey tag_key(key);
  g_known_key = &tag_key;
  const auto lookup = KnownKeyOf;
  const auto window_of = [](void* context, const netlib::KeyId&) { return static_cast<netlib::ReplayWindow*>(context); };
  constexpr uint32_t kFrom = 0x7F000001, kTo = 0x7F000002;
  const auto empty = netlib::SealEnvelope(id, key, 7, kFrom, kTo, {});
  ASSERT_EQ(empty.size(), netlib::kEnvelopeHeaderSize);
  const std::vector<uint8_t> game = {9, 8, 7};
  const auto sealed = netlib::SealEnvelope(id, key, 7, kFrom, kTo, game);
  auto changed = [](std::vector<uint8_t> bytes, size_t at, uint8_t to) {
    bytes[at] = to;
    return bytes;
  };
  auto cut = [](const std::vector<uint8_t>& bytes, size_t n) { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + n); };
  struct Case {
    const char* name;
    std::vector<uint8_t> datagram;
    uint32_t receiver;
    V verdict;
  };
  const Case cases[] = {
      {"no game bytes", empty, kTo, V::kAccepted},
      {"game bytes", sealed, kTo, V::kAccepted},
      {"a byte short of the header", cut(empty, netlib::kEnvelopeHeaderSize - 1), kTo, V::kMalformed},
      {"another version", changed(sealed, 3, '3'), kTo, V::kOtherVersion},
      {"another version's magic alone", cut(changed(sealed, 3, '3'), 4), kTo, V::kOtherVersion},
      {"three bytes of the magic", cut(sealed, 3), kTo, V::kMalformed},
      {"another magic", changed(sealed, 2, 'W'), kTo, V::kMalformed},
      {"another magic's first byte", changed(sealed, 0, 'U'), kTo, V::kMalformed},
      {"an unknown key", changed(sealed, 11, 9), kTo, V::kUnknownKey},
      {"the tag's first byte", changed(sealed, 20, sealed[20] ^ 1), kTo, V::kBadTag},
      {"the tag's last byte", changed(sealed, 51, sealed[51] ^ 1), kTo, V::kBadTag},
      {"the counter's last byte", changed(sealed, 19, 8), kTo, V::kBadTag},
      {"the game's last byte", changed(sealed, sealed.size() - 1, 6), kTo, V::kBadTag},
      {"another receiver", sealed, kTo + 1, V::kBadTag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    netlib::ReplayWindow window;
    const auto opened = netlib::OpenEnvelope(c.datagram, kFrom, c.receiver, lookup, &id, window_of, &window);
    EXPECT_EQ(opened.verdict, c.verdict);
    // A datagram refused before its tag held leaves its counter to the
    // genuine one.
    if (c.verdict != V::kAccepted) {
      EXPECT_EQ(netlib::OpenEnvelope(sealed, kFrom, kTo, lookup, &id, window_of, &window).verdict, V::kAccepted);
    }
  }
  const auto opened = netlib::OpenEnvelope(sealed, kFrom, kTo, lookup, &id, nullptr, nullptr);
  EXPECT_EQ(opened.id, id);
  EXPECT_EQ(opened.counter, 7u);
  EXPECT_EQ(std::vector<uint8_t>(opened.payload.begin(), opened.payload.end()), game);
  const auto unknown = netlib::OpenEnvelope(sealed, kFrom, kTo, lookup, &other_id, nullptr, nullptr);
  EXPECT_EQ(unknown.verdict, V::kUnknownKey);
  EXPECT_EQ(unknown.id, id) << "the id it names, for the count";
  // Without a window every copy is taken; with one, the first only.
  EXPECT_EQ(netlib::OpenEnvelope(sealed, kFrom, kTo, lookup, &id, nullptr, nullptr).verdict, V::kAccepted);
  netlib::ReplayWindow window;
  EXPECT_EQ(netlib::OpenEnvelope(sealed, kFrom, kTo, lookup, &id, window_of, &window).verdict, V::kAccepted);
  EXPECT_EQ(netlib::OpenEnvelope(sealed, kFrom, kTo, lookup, &id, window_of, &window).verdict, V::kReplayed);
}

// A sender's window outlives its address: the datagrams a console took are
// refused when sent again a second later, a minute later and after the
// sender was removed (its address forgotten) and made known again, while
// its new ones are taken.
TEST_F(NetLibraryTest, ReplaysLaterAndAfterTheSendersRemovalAreRefused) {
  Start(2);
  uint8_t* receiver = network_->console(1).base();
  console::ScriptTimeBase(receiver, 1000);
  ASSERT_EQ(Run(10).size(), 10u);
  const std::vector<netlib::OutgoingDatagram> old = Sealed(network_->sent(0));
  struct Case {
    const char* name;
    uint64_t later_us;
    bool removed;
  };
  uint64_t now_us = 0;
  uint64_t replayed = netlib::Counts(receiver).replayed;
  for (const Case& c : {Case{"a second later", 1000000, false}, Case{"a minute later", 60000000, false},
                        Case{"after the removal", 0, true}}) {
    SCOPED_TRACE(c.name);
    now_us += c.later_us;
    console::ScriptTimeBase(receiver, 1000 + ticks_of(now_us));
    if (c.removed) {
      network_->console(1).Call(slots::__imp__XNetUnregisterInAddr, {network_->address(0)});
      ASSERT_EQ(C(1).Know(network_->address(0)), 0u);
    }
    for (const netlib::OutgoingDatagram& d : old) ASSERT_TRUE(netlib::Transmit(d));
    netlib::WaitForDatagram(receiver, 200);
    EXPECT_TRUE(C(1).ReceiveAll(S(1)).empty());
    EXPECT_EQ(netlib::Counts(receiver).replayed, replayed + old.size());
    replayed = netlib::Counts(receiver).replayed;
  }
  C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(11));
  netlib::WaitForDatagram(receiver, 200);
  const auto fresh = C(1).ReceiveAll(S(1));
  ASSERT_EQ(fresh.size(), 1u) << "a new datagram of the sender is taken";
  EXPECT_EQ(NumberOf(fresh[0]), 11u);
  console::ReleaseTimeBase(receiver);
}

// Drops are reported at the default level: the first at once, the ones
// after it once a minute of the console's time has passed, even when the
// minute ends with nothing more dropped.
TEST_F(NetLibraryTest, DropsAreReportedByCauseAtMostOnceAMinute) {
  Start(2);
  uint8_t* receiver = network_->console(1).base();
  C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(1));
  ASSERT_TRUE(C(1).Receive(S(1)));
  const netlib::OutgoingDatagram genuine = network_->sent(0).back();
  auto junk = [&](int n) {
    for (int k = 0; k < n; ++k) {
      netlib::OutgoingDatagram d = genuine;
      d.bytes = {0x00, 0x07, static_cast<uint8_t>(k)};
      ASSERT_TRUE(netlib::Transmit(d));
    }
    netlib::WaitForDatagram(receiver, 200);
    C(1).ReceiveAll(S(1));
  };
  auto reports = [](const LogCapture& log) {
    std::vector<std::string> out;
    for (const std::string& line : log.lines())
      if (line.starts_with("info|net|") && line.find("since its last report") != std::string::npos) out.push_back(line);
    return out;
  };
  const uint64_t minute = 60ull * 1000000 * console::kTicksPerPeriod / console::kPeriodMicroseconds;
  LogCapture log;
  console::ScriptTimeBase(receiver, 1000);
  junk(1);
  ASSERT_EQ(reports(log).size(), 1u);
  EXPECT_NE(reports(log)[0].find(" since its last report: dropped 1 datagram (1 without an envelope)"),
            std::string::npos)
      << reports(log)[0];
  const uint32_t a = network_->address(1);
  const std::string own = std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                          std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
  EXPECT_NE(reports(log)[0].find("Console " + own + " since"), std::string::npos)
      << "the report names the console's own address: " << reports(log)[0];
  console::ScriptTimeBase(receiver, 1000 + minute - 1);
  junk(5);
  EXPECT_EQ(reports(log).size(), 1u) << "within the minute";
  console::ScriptTimeBase(receiver, 1000 + minute);
  EXPECT_FALSE(C(1).Receive(S(1)));
  ASSERT_EQ(reports(log).size(), 2u) << "the minute is up";
  EXPECT_NE(reports(log)[1].find(" since its last report: dropped 5 datagrams (5 without an envelope)"),
            std::string::npos)
      << reports(log)[1];
  console::ScriptTimeBase(receiver, 1000 + 3 * minute);
  EXPECT_FALSE(C(1).Receive(S(1)));
  EXPECT_EQ(reports(log).size(), 2u) << "nothing new dropped, nothing reported";
  // A drop the game's receive side counts is reported when it is counted,
  // under its own cause.
  const std::pair<netlib::DropCause, const char*> game_drops[] = {
      {netlib::DropCause::kOversized, "too large"},
      {netlib::DropCause::kUnknownSender, "from an unknown sender"},
      {netlib::DropCause::kBadCount, "with a wrong count"},
      {netlib::DropCause::kNoReader, "naming a class it cannot read"},
      {netlib::DropCause::kRefusedBody, "with a body its reader refused"},
      {netlib::DropCause::kNotAdmitted, "messages other than a join request from a sender not admitted"},
  };
  uint64_t at = 1000 + 3 * minute;
  size_t reported = 2;
  for (const auto& [cause, text] : game_drops) {
    at += minute;
    console::ScriptTimeBase(receiver, at);
    netlib::CountDrop(receiver, cause);
    ASSERT_EQ(reports(log).size(), ++reported) << text;
    EXPECT_NE(reports(log).back().find(std::string("dropped 1 datagram (1 ") + text + ")"), std::string::npos)
        << reports(log).back();
  }
  console::ReleaseTimeBase(receiver);
}

// A datagram sealed for one console and sent on to another does not pass:
// the tag covers both addresses.
TEST_F(NetLibraryTest, DatagramRelayedToAThirdConsoleIsRefused) {
  Start(3);
  C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(1));
  netlib::OutgoingDatagram relayed = network_->sent(0).back();
  relayed.to_address = network_->address(2);
  ASSERT_TRUE(netlib::Transmit(relayed));
  EXPECT_FALSE(C(2).Receive(S(2)));
  EXPECT_EQ(netlib::Counts(network_->console(2).base()).bad_tag, 1u);
}

// Started with its standard input closed, the program's first socket is
// descriptor 0, which reads like any other.
TEST_F(NetLibraryTest, ASocketOnDescriptorZeroReceives) {
  Start(2);
  const int input = dup(0);
  ASSERT_GE(input, 0);
  ASSERT_EQ(close(0), 0);
  const uint32_t s = C(1).Socket(netlib::kProtocolVdp, kVdpPort + 1);
  const int probe = dup(input);  // the lowest free descriptor: not 0 once the socket took it
  ASSERT_EQ(C(1).bind_result(), 0u);
  ASSERT_EQ(C(0).Send(S(0), network_->address(1), kVdpPort + 1, Numbered(9)), 0u);
  const auto got = C(1).Receive(s);
  EXPECT_EQ(C(1).Close(s), 0u);
  close(probe);
  // The lowest free descriptor again: 0 once closing the socket freed it.
  const int reopened = dup(input);
  EXPECT_EQ(reopened, 0) << "the socket's descriptor left open";
  if (reopened > 0) {
    dup2(reopened, 0);
    close(reopened);
  }
  close(input);
  EXPECT_NE(probe, 0) << "the socket took descriptor 0";
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(NumberOf(*got), 9u);
}

TEST_F(NetLibraryTest, EmptySocketWouldBlockAndAShortBufferTakesThePartThatFits) {
  Start(2);
  EXPECT_FALSE(C(1).Receive(S(1)));
  EXPECT_EQ(C(1).error, netlib::kWsaEWouldBlock);
  std::vector<uint8_t> big(100);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
  C(0).Send(S(0), network_->address(1), kVdpPort, big);
  const auto cut = C(1).Receive(S(1), 40);
  ASSERT_TRUE(cut);
  EXPECT_EQ(C(1).error, netlib::kWsaEMsgSize);
  EXPECT_EQ(cut->bytes, std::vector<uint8_t>(big.begin(), big.begin() + 40));
  EXPECT_FALSE(C(1).Receive(S(1)));  // the rest is gone with it
  EXPECT_EQ(C(1).error, netlib::kWsaEWouldBlock);
}

TEST_F(NetLibraryTest, ADatagramFillsTheBuffersInTurnEachUpToItsOwnSize) {
  Start(2);
  std::vector<uint8_t> sent(10);
  std::iota(sent.begin(), sent.end(), uint8_t{1});
  C(0).Send(S(0), network_->address(1), kVdpPort, sent);
  ASSERT_TRUE(netlib::WaitForDatagram(network_->console(1).base(), 5000));
  uint32_t total = 0;
  const auto parts = C(1).ReceiveScattered(S(1), {3, 4, 20}, total);
  EXPECT_EQ(total, 10u);
  EXPECT_EQ(parts[0], (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(parts[1], (std::vector<uint8_t>{4, 5, 6, 7}));
  EXPECT_EQ(std::vector<uint8_t>(parts[2].begin(), parts[2].begin() + 3), (std::vector<uint8_t>{8, 9, 10}));
}

// A console that only listens logs a changed loss setting at its next
// receive too; one with a tap of its own sends through that tap and logs none.
// The other two impairments of the settings: every datagram sent twice, and
// each held back 0 to 200 ms, which brings them out of order; the held ones
// go out at the sender's later calls once due.
TEST_F(NetLibraryTest, DuplicateAndDelaySettingsDoubleAndReorderSends) {
  Start(2);
  const SettingsKept kept({"net_drop_seed", "net_duplicate_percent", "net_delay_ms"});
  rex::cvar::SetFlagByName("net_drop_seed", "5");
  const uint32_t sender = C(0).Socket(netlib::kProtocolUdp, kBroadcastPort);
  const uint32_t receiver = C(1).Socket(netlib::kProtocolUdp, kBroadcastPort);
  ASSERT_EQ(C(1).bind_result(), 0u);
  netlib::SetSendTap(network_->console(0).base(), nullptr);
  auto numbers = [&](uint32_t expected) {
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(C(0).Send(sender, network_->address(1), kBroadcastPort, Numbered(i)), 0u);
    std::vector<uint32_t> got;
    for (int round = 0; round < 200 && got.size() < expected; ++round) {
      C(0).Receive(S(0));
      netlib::WaitForDatagram(network_->console(1).base(), 20);
      for (const Received& r : C(1).ReceiveAll(receiver)) got.push_back(NumberOf(r));
    }
    return got;
  };
  rex::cvar::SetFlagByName("net_duplicate_percent", "100");
  std::vector<uint32_t> twice = numbers(40);
  std::sort(twice.begin(), twice.end());
  std::vector<uint32_t> expected;
  for (uint32_t i = 0; i < 20; ++i) expected.insert(expected.end(), {i, i});
  EXPECT_EQ(twice, expected);
  rex::cvar::SetFlagByName("net_duplicate_percent", "0");
  rex::cvar::SetFlagByName("net_delay_ms", "200");
  const std::vector<uint32_t> late = numbers(20);
  std::vector<uint32_t> sorted = late;
  std::sort(sorted.begin(), sorted.end());
  std::vector<uint32_t> once(20);
  std::iota(once.begin(), once.end(), 0u);
  EXPECT_EQ(sorted, once);
  EXPECT_NE(late, sorted) << "held back by different times, they come out of order";
}

TEST_F(NetLibraryTest, AListenerWithoutATapLogsAChangedDropSettingAtItsReceive) {
  Start(2);
  const SettingsKept kept({"net_drop_percent", "net_drop_seed"});
  auto dotted = [](uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
  };
  netlib::SetSendTap(network_->console(1).base(), nullptr);
  LogCapture log;
  rex::cvar::SetFlagByName("net_drop_seed", "5");
  rex::cvar::SetFlagByName("net_drop_percent", "37");
  EXPECT_FALSE(C(0).Receive(S(0)));
  EXPECT_FALSE(C(1).Receive(S(1)));
  EXPECT_FALSE(log.Contains("Console " + dotted(network_->address(0)) + " drops")) << "console 0 has a tap";
  EXPECT_TRUE(log.Contains("Console " + dotted(network_->address(1)) + " drops 37 % of its outgoing datagrams (seed 5)"));
}

TEST_F(NetLibraryTest, SecureSendToAnAddressWithoutAKeyIsUnreachable) {
  Start(2);
  EXPECT_EQ(C(0).Send(S(0), 0x7F7F7F7F, kVdpPort, {1}), netlib::kSocketError);
  EXPECT_EQ(C(0).LastError(), netlib::kWsaEHostUnreach);
  // An address let go keeps its key's record but no longer stands under it.
  ASSERT_EQ(C(0).Send(S(0), network_->address(1), kVdpPort, {1}), 0u);
  network_->console(0).Call(slots::__imp__XNetUnregisterInAddr, {network_->address(1)});
  EXPECT_EQ(C(0).Send(S(0), network_->address(1), kVdpPort, {1}), netlib::kSocketError);
  EXPECT_EQ(C(0).LastError(), netlib::kWsaEHostUnreach);
}

// A send's or a bind's host error as the game reads it: the game counts an
// unreachable peer apart from other failed sends, whether the network or the
// host is out of reach.
TEST(NetLibraryErrors, HostErrorsReadAsTheirWinsockCodes) {
  const std::pair<int, uint32_t> rows[] = {
      {EADDRINUSE, netlib::kWsaEAddrInUse}, {EADDRNOTAVAIL, netlib::kWsaEAddrNotAvail},
      {EACCES, netlib::kWsaEAcces},         {EMSGSIZE, netlib::kWsaEMsgSize},
      {ENETUNREACH, netlib::kWsaEHostUnreach}, {EHOSTUNREACH, netlib::kWsaEHostUnreach},
      {EBADF, netlib::kWsaEInval},          {0, netlib::kWsaEInval},
  };
  for (const auto& [host_error, code] : rows) EXPECT_EQ(netlib::WsaErrorOf(host_error), code) << host_error;
}

// Each call's refusals of what it cannot serve, with the code the game reads,
// a case on each side of every bound.
TEST_F(NetLibraryTest, CallsRefuseArgumentsTheyCannotServe) {
  Start(1);
  PeerMachine& m = network_->console(0);
  uint8_t* base = m.base();
  constexpr uint32_t kAt = kScratch + 0x8000;  // records of the calls
  constexpr uint32_t kBytes = kAt + 0x1000;    // a datagram's bytes
  // 0 for a call that worked, else the code it left.
  auto code = [&](uint32_t r) { return r == netlib::kSocketError ? C(0).LastError() : 0u; };
  auto put_address = [&](uint32_t at, uint32_t address, uint32_t port) {
    rex::Store16(base, at, 2);
    rex::Store16(base, at + 2, static_cast<uint16_t>(port));
    rex::Store32(base, at + 4, address);
    for (uint32_t i = 8; i < 16; ++i) rex::Store8(base, at + i, 0x5A);
  };
  auto socket = [&](uint32_t family, uint32_t type, uint32_t protocol) {
    return m.Call(slots::__imp__socket, {family, type, protocol}).u32();
  };

  struct SocketCase {
    uint32_t family, type, protocol, error;
  };
  for (const SocketCase& k : {SocketCase{2, 2, 17, 0}, SocketCase{2, 2, 0, 0}, SocketCase{2, 2, 254, 0},
                              SocketCase{1, 2, 17, netlib::kWsaEAfNoSupport}, SocketCase{3, 2, 17, netlib::kWsaEAfNoSupport},
                              SocketCase{2, 1, 17, netlib::kWsaEProtoNoSupport},
                              SocketCase{2, 3, 17, netlib::kWsaEProtoNoSupport},
                              SocketCase{2, 2, 16, netlib::kWsaEProtoNoSupport},
                              SocketCase{2, 2, 253, netlib::kWsaEProtoNoSupport}}) {
    const uint32_t s = socket(k.family, k.type, k.protocol);
    EXPECT_EQ(code(s), k.error) << k.family << " " << k.type << " " << k.protocol;
    if (k.error == 0) {
      EXPECT_EQ(m.Call(slots::__imp__closesocket, {s}).u32(), 0u);
    }
  }

  // Bind: the record's room, the console's own address and a port whose
  // host port fits (ports 1002 and 1003 are below the next process's base).
  const uint32_t own = network_->address(0);
  const uint32_t last_port = 65535u - network_->port_base();
  struct BindCase {
    uint32_t name, length, address, port, error;
  };
  for (const BindCase& k : {BindCase{0, 16, 0, 1002, netlib::kWsaEFault}, BindCase{kAt, 15, 0, 1002, netlib::kWsaEFault},
                            BindCase{kAt, 16, own + 1, 1002, netlib::kWsaEAddrNotAvail},
                            BindCase{kAt, 16, own - 1, 1002, netlib::kWsaEAddrNotAvail},
                            BindCase{kAt, 16, 0, 0, netlib::kWsaEAddrNotAvail},
                            BindCase{kAt, 16, 0, last_port + 1, netlib::kWsaEAddrNotAvail},
                            BindCase{kAt, 16, 0, 1002, 0}, BindCase{kAt, 16, own, 1003, 0}}) {
    const uint32_t s = socket(2, 2, 17);
    put_address(kAt, k.address, k.port);
    EXPECT_EQ(code(m.Call(slots::__imp__bind, {s, k.name, k.length}).u32()), k.error)
        << k.name << " " << k.length << " " << k.address << " " << k.port;
    m.Call(slots::__imp__closesocket, {s});
  }

  const uint32_t s = socket(2, 2, 17);
  // Unbound, a socket neither sends nor receives.
  rex::Store32(base, kAt + 0x20, 4);
  rex::Store32(base, kAt + 0x24, kBytes);
  auto send = [&](uint32_t buffers, uint32_t count, uint32_t to, uint32_t to_length) {
    return code(m.Call(slots::__imp__WSASendTo, {s, buffers, count, kAt + 0x40, 0, to, to_length, 0}).u32());
  };
  auto receive = [&](uint32_t buffers, uint32_t count) {
    return code(m.Call(slots::__imp__WSARecvFrom, {s, buffers, count, kAt + 0x40, 0, 0, 0, 0}).u32());
  };
  put_address(kAt + 0x30, own, kBroadcastPort);
  EXPECT_EQ(send(kAt + 0x20, 1, kAt + 0x30, 16), netlib::kWsaEInval);
  EXPECT_EQ(receive(kAt + 0x20, 1), netlib::kWsaEInval);
  put_address(kAt, 0, kBroadcastPort);
  ASSERT_EQ(code(m.Call(slots::__imp__bind, {s, kAt, 16}).u32()), 0u);
  EXPECT_EQ(code(m.Call(slots::__imp__bind, {s, kAt, 16}).u32()), netlib::kWsaEInval) << "bound twice";

  // The socket's mode and its broadcast option.
  rex::Store32(base, kAt + 0x10, 1);
  struct OptionCase {
    uint32_t level, option, value, length, error;
  };
  for (const OptionCase& k : {OptionCase{netlib::kSolSocket, netlib::kSoBroadcast, kAt + 0x10, 4, 0},
                              OptionCase{netlib::kSolSocket, netlib::kSoBroadcast, kAt + 0x10, 3, netlib::kWsaEFault},
                              OptionCase{netlib::kSolSocket, netlib::kSoBroadcast, 0, 4, netlib::kWsaEFault},
                              OptionCase{netlib::kSolSocket, 0x4, 0, 0, 0}, OptionCase{6, netlib::kSoBroadcast, 0, 0, 0}})
    EXPECT_EQ(code(m.Call(slots::__imp__setsockopt, {s, k.level, k.option, k.value, k.length}).u32()), k.error)
        << k.level << " " << k.option << " " << k.length;
  EXPECT_EQ(code(m.Call(slots::__imp__ioctlsocket, {s, netlib::kFionbio, kAt + 0x10}).u32()), 0u);
  EXPECT_EQ(code(m.Call(slots::__imp__ioctlsocket, {s, netlib::kFionbio, 0}).u32()), netlib::kWsaEInval);
  EXPECT_EQ(code(m.Call(slots::__imp__ioctlsocket, {s, netlib::kFionbio + 1, kAt + 0x10}).u32()), netlib::kWsaEInval);

  // Sends: the destination's record, its port's room, the buffers' count and
  // the datagram's size.
  EXPECT_EQ(send(kAt + 0x20, 1, 0, 16), netlib::kWsaEDestAddrReq);
  EXPECT_EQ(send(kAt + 0x20, 1, kAt + 0x30, 15), netlib::kWsaEDestAddrReq);
  EXPECT_EQ(send(kAt + 0x20, 1, kAt + 0x30, 16), 0u);
  put_address(kAt + 0x50, own, last_port + 1);
  EXPECT_EQ(send(kAt + 0x20, 1, kAt + 0x50, 16), netlib::kWsaEAddrNotAvail);
  put_address(kAt + 0x50, own, last_port);
  EXPECT_EQ(send(kAt + 0x20, 1, kAt + 0x50, 16), 0u);
  EXPECT_EQ(send(0, 1, kAt + 0x30, 16), netlib::kWsaEMsgSize);
  EXPECT_EQ(send(0, 0, kAt + 0x30, 16), 0u) << "an empty datagram";
  // 64 buffers of 19 bytes and one of 48 make the largest datagram.
  for (uint32_t i = 0; i < 65; ++i) {
    rex::Store32(base, kAt + 0x100 + 8 * i, 19);
    rex::Store32(base, kAt + 0x104 + 8 * i, kBytes);
  }
  EXPECT_EQ(send(kAt + 0x100, 64, kAt + 0x30, 16), 0u);
  EXPECT_EQ(send(kAt + 0x100, 65, kAt + 0x30, 16), netlib::kWsaEMsgSize) << "past the buffers' count";
  rex::Store32(base, kAt + 0x100, 1264);
  EXPECT_EQ(send(kAt + 0x100, 1, kAt + 0x30, 16), 0u);
  rex::Store32(base, kAt + 0x100, 1265);
  EXPECT_EQ(send(kAt + 0x100, 1, kAt + 0x30, 16), netlib::kWsaEMsgSize);
  rex::Store32(base, kAt + 0x100, 1264 - 19 + 1);
  EXPECT_EQ(send(kAt + 0x100, 2, kAt + 0x30, 16), netlib::kWsaEMsgSize) << "past the size over two buffers";
  rex::Store32(base, kAt + 0x100, 1264 - 19);
  EXPECT_EQ(send(kAt + 0x100, 2, kAt + 0x30, 16), 0u);

  // Receives: the buffers' count.
  while (receive(kAt + 0x20, 1) != netlib::kWsaEWouldBlock) {
  }
  EXPECT_EQ(receive(kAt + 0x100, 64), netlib::kWsaEWouldBlock);
  EXPECT_EQ(receive(kAt + 0x100, 65), netlib::kWsaEFault);
  EXPECT_EQ(receive(0, 1), netlib::kWsaEFault);
  EXPECT_EQ(receive(0, 0), netlib::kWsaEWouldBlock);

  // A closed socket is no socket to any call.
  EXPECT_EQ(m.Call(slots::__imp__closesocket, {s}).u32(), 0u);
  EXPECT_EQ(code(m.Call(slots::__imp__closesocket, {s}).u32()), netlib::kWsaENotSock);
  EXPECT_EQ(code(m.Call(slots::__imp__bind, {s, kAt, 16}).u32()), netlib::kWsaENotSock);
  EXPECT_EQ(code(m.Call(slots::__imp__ioctlsocket, {s, netlib::kFionbio, kAt + 0x10}).u32()), netlib::kWsaENotSock);
  EXPECT_EQ(code(m.Call(slots::__imp__setsockopt, {s, 6, 1, 0, 0}).u32()), netlib::kWsaENotSock);
  EXPECT_EQ(send(kAt + 0x20, 1, kAt + 0x30, 16), netlib::kWsaENotSock);
  EXPECT_EQ(receive(kAt + 0x20, 1), netlib::kWsaENotSock);

  // The key calls: a record that is missing is a fault, and nothing is read
  // from or written to guest address 0 in its place.
  constexpr uint32_t kId = kAt + 0x600, kKeyBytes = kAt + 0x610, kXn = kAt + 0x640, kOut = kAt + 0x680;
  for (uint32_t i = 0; i < 0x40; ++i) rex::Store8(base, i, static_cast<uint8_t>(0xA0 + i));
  for (uint32_t i = 0; i < 0x30; ++i) rex::Store8(base, kId + i, static_cast<uint8_t>(i + 1));
  std::vector<uint8_t> low(0x40);
  rex::ReadBytes(base, 0, low.data(), low.size());
  auto call = [&](const rex::GuestFunctionSlot& slot, std::initializer_list<uint64_t> args) {
    return m.Call(slot, args).u32();
  };
  EXPECT_EQ(call(slots::__imp__XNetRegisterKey, {0, kKeyBytes}), netlib::kWsaEFault);
  EXPECT_EQ(call(slots::__imp__XNetRegisterKey, {kId, 0}), netlib::kWsaEFault);
  // Neither call registered a key read from address 0.
  rex::Store32(base, kXn, own + 7);
  rex::Store32(base, kOut, 0xC0FFEE00);
  EXPECT_EQ(call(slots::__imp__XNetXnAddrToInAddr, {kXn, 0, kOut}), netlib::kWsaEFault);
  EXPECT_EQ(call(slots::__imp__XNetXnAddrToInAddr, {0, kId, kOut}), netlib::kWsaEFault);
  EXPECT_EQ(call(slots::__imp__XNetXnAddrToInAddr, {kXn, kId, 0}), netlib::kWsaEFault);
  EXPECT_EQ(call(slots::__imp__XNetXnAddrToInAddr, {kXn, kId, kOut}), netlib::kWsaEInval) << "no key registered";
  EXPECT_EQ(rex::Load32(base, kOut), 0xC0FFEE00u);
  ASSERT_EQ(call(slots::__imp__XNetRegisterKey, {kId, kKeyBytes}), 0u);
  EXPECT_EQ(call(slots::__imp__XNetRegisterKey, {kId, kKeyBytes}), netlib::kWsaEAlready);
  EXPECT_EQ(call(slots::__imp__XNetXnAddrToInAddr, {kXn, kId, 0}), netlib::kWsaEFault);
  EXPECT_EQ(call(slots::__imp__XNetXnAddrToInAddr, {kXn, kId, kOut}), 0u);
  EXPECT_EQ(rex::Load32(base, kOut), own + 7);
  // Its own address needs no key, but still a record to write to.
  EXPECT_EQ(call(slots::__imp__XNetInAddrToXnAddr, {own, 0, kOut}), netlib::kWsaEFault);
  EXPECT_EQ(call(slots::__imp__XNetInAddrToXnAddr, {own, kOut, 0}), 0u);
  std::vector<uint8_t> low_after(0x40);
  rex::ReadBytes(base, 0, low_after.data(), low_after.size());
  EXPECT_EQ(low_after, low) << "a call read or wrote guest address 0";
  EXPECT_EQ(call(slots::__imp__XNetUnregisterKey, {kId}), 0u);
}

// A console whose key pair the crypto library cannot make says so once and
// does not try again; its plain datagrams still go out.
TEST_F(NetLibraryTest, AConsoleWithoutAKeyPairSaysSoOnce) {
  network_ = std::make_unique<PeerNetwork>(2, 1);
  ASSERT_TRUE(network_->ok());
  for (int i = 0; i < 2; ++i) consoles_.emplace_back(network_->console(i));
  const uint32_t plain = C(0).Socket(netlib::kProtocolUdp, kBroadcastPort);
  // No provider answers the default query, so no key is made; the program
  // sets no query of its own, and none is put back at the end.
  struct NoProvider {
    NoProvider() { EXPECT_EQ(EVP_set_default_properties(nullptr, "provider=none"), 1); }
    ~NoProvider() { EVP_set_default_properties(nullptr, ""); }
  };
  tb::test::LogCapture log;
  {
    NoProvider none;
    for (uint8_t n = 0; n < 3; ++n) EXPECT_EQ(C(0).Send(plain, network_->address(1), kBroadcastPort, {n}), 0u);
  }
  EXPECT_EQ(C(0).Send(plain, network_->address(1), kBroadcastPort, {3}), 0u);
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("has no key pair") != std::string::npos; }),
            1);
}

// A host learns a joiner's address from its first datagram: it can answer
// it and hand its secure address on without having made it known.
TEST_F(NetLibraryTest, AHostAnswersAJoinerItOnlyHeardFrom) {
  network_ = std::make_unique<PeerNetwork>(2, 1);
  ASSERT_TRUE(network_->ok());
  for (int i = 0; i < 2; ++i) consoles_.emplace_back(network_->console(i));
  C(0).MakeKey();
  C(1).TakeKey(C(0));
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(C(i).RegisterKey(), 0u);
    sockets_.push_back(C(i).Socket(netlib::kProtocolVdp, kVdpPort));
  }
  ASSERT_EQ(C(1).Know(network_->address(0)), 0u);  // only the joiner knows the host
  for (int round = 0; round < 2; ++round) network_->Step([&](int i) { EXPECT_TRUE(C(i).ReceiveAll(S(i)).empty()); });
  ASSERT_EQ(C(1).Send(S(1), network_->address(0), kVdpPort, Numbered(1)), 0u);
  const auto heard = C(0).Receive(S(0));
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->from, network_->address(1));

  EXPECT_EQ(network_->console(0).Call(slots::__imp__XNetInAddrToXnAddr,
                                      {network_->address(1), kScratch + 0x400, kScratch + 0x440}).u32(), 0u);
  netlib::KeyId id;
  rex::ReadBytes(B(0), kScratch + 0x440, id.data(), id.size());
  EXPECT_EQ(id, SessionId());
  ASSERT_EQ(C(0).Send(S(0), network_->address(1), kVdpPort, Numbered(2)), 0u);
  const auto answer = C(1).Receive(S(1));
  ASSERT_TRUE(answer);
  EXPECT_EQ(NumberOf(*answer), 2u);
}

TEST_F(NetLibraryTest, BroadcastNeedsTheSocketOption) {
  Start(1);
  const uint32_t plain = C(0).Socket(netlib::kProtocolUdp, kBroadcastPort);
  EXPECT_EQ(C(0).Send(plain, netlib::kInAddrBroadcast, kBroadcastPort, {3}), netlib::kSocketError);
  EXPECT_EQ(C(0).LastError(), netlib::kWsaEAcces);
}

// A send the host refuses fails with the host's error and counts no bytes
// sent: a socket bound to a loopback address reaches no address outside it
// (EINVAL, or ENETUNREACH on a host without a route).
TEST_F(NetLibraryTest, ASendTheHostRefusesFailsAndCountsNothingSent) {
  Start(1);
  netlib::SetSendTap(network_->console(0).base(), nullptr);
  const uint32_t plain = C(0).Socket(netlib::kProtocolUdp, kBroadcastPort);
  ASSERT_EQ(C(0).bind_result(), 0u);
  rex::Store32(B(0), kScratch + 0x220, 0xA5A5A5A5);
  EXPECT_EQ(C(0).Send(plain, 0xC6336401, kBroadcastPort, {3}), netlib::kSocketError);
  const uint32_t error = C(0).LastError();
  EXPECT_TRUE(error == netlib::kWsaEInval || error == netlib::kWsaEHostUnreach) << error;
  EXPECT_EQ(rex::Load32(B(0), kScratch + 0x220), 0xA5A5A5A5u);
}

TEST_F(NetLibraryTest, ConnectStatusFollowsWhatTheConsoleHears) {
  Start(2);
  PeerMachine& m = network_->console(0);
  const uint32_t peer = network_->address(1);
  auto hear = [&] {
    C(1).Send(S(1), network_->address(0), kVdpPort, {1});
    ASSERT_TRUE(C(0).Receive(S(0)));
  };
  console::ScriptTimeBase(m.base(), 1000);
  EXPECT_EQ(C(0).Status(0x7F7F7F7F), netlib::kConnectIdle);
  EXPECT_EQ(m.Call(slots::__imp__XNetConnect, {0x7F7F7F7F}).u32(), netlib::kWsaEInval);
  EXPECT_EQ(C(0).Status(peer), netlib::kConnectPending);
  // A connect alone connects nothing: the first authenticated datagram does.
  EXPECT_EQ(m.Call(slots::__imp__XNetConnect, {peer}).u32(), 0u);
  EXPECT_EQ(C(0).Status(peer), netlib::kConnectPending);
  hear();
  EXPECT_EQ(C(0).Status(peer), netlib::kConnectConnected);
  // A connect on a live link leaves it connected.
  EXPECT_EQ(m.Call(slots::__imp__XNetConnect, {peer}).u32(), 0u);
  EXPECT_EQ(C(0).Status(peer), netlib::kConnectConnected);
  // Silence: connected up to the limit, lost one tick past it.
  const netlib::ConsoleConfig defaults;
  console::ScriptTimeBase(m.base(), 1000 + defaults.lost_after_ticks);
  EXPECT_EQ(C(0).Status(peer), netlib::kConnectConnected);
  console::ScriptTimeBase(m.base(), 1000 + defaults.lost_after_ticks + 1);
  EXPECT_EQ(C(0).Status(peer), netlib::kConnectLost);
  // What it sent before, sent again by someone else, is no sign of life.
  ASSERT_TRUE(netlib::Transmit(Sealed(network_->sent(1)).back()));
  netlib::WaitForDatagram(m.base(), 200);
  EXPECT_FALSE(C(0).Receive(S(0)));
  EXPECT_EQ(C(0).Status(peer), netlib::kConnectLost) << "a replay is refused and keeps no link alive";
  hear();
  EXPECT_EQ(C(0).Status(peer), netlib::kConnectConnected);
  // A scripted loss holds while datagrams still arrive, until a new connect
  // is answered.
  netlib::ScriptConnectLost(m.base(), peer);
  hear();
  EXPECT_EQ(C(0).Status(peer), netlib::kConnectLost);
  EXPECT_EQ(m.Call(slots::__imp__XNetConnect, {peer}).u32(), 0u);
  EXPECT_EQ(C(0).Status(peer), netlib::kConnectPending);
  hear();
  EXPECT_EQ(C(0).Status(peer), netlib::kConnectConnected);
  m.Call(slots::__imp__XNetUnregisterInAddr, {peer});
  EXPECT_EQ(C(0).Status(peer), netlib::kConnectIdle);
  console::ReleaseTimeBase(m.base());
}

TEST_F(NetLibraryTest, AddressTextNeedsRoomForItsEnd) {
  Start(1);
  PeerMachine& m = network_->console(0);
  struct Case {
    uint32_t room;
    uint32_t result;
  };
  // "127.0.0.12" is 10 characters and its end.
  for (const Case& c : {Case{10, netlib::kWsaEFault}, Case{11, 0u}}) {
    rex::Store8(m.base(), kScratch + 10, 0x55);
    rex::Store8(m.base(), kScratch + 11, 0x55);
    EXPECT_EQ(m.Call(slots::__imp__XNetInAddrToString, {0x7F00000C, kScratch, c.room}).u32(), c.result) << c.room;
    if (c.result == 0) {
      char text[11] = {};
      rex::ReadBytes(m.base(), kScratch, text, 11);
      EXPECT_STREQ(text, "127.0.0.12");
      EXPECT_EQ(rex::Load8(m.base(), kScratch + 11), 0x55) << "written past its end";
    }
  }
  EXPECT_EQ(m.Call(slots::__imp__XNetInAddrToString, {0x7F00000C, 0, 64}).u32(), netlib::kWsaEFault);
}

// The title's secure address, byte by byte over a patterned record: the
// IPv4 address, no online address, the link address 02 00 and the IPv4 one,
// the rest zero, and nothing written past its 36 bytes.
TEST_F(NetLibraryTest, TheTitlesSecureAddressIsLaidOutByteByByte) {
  Start(1);
  PeerMachine& m = network_->console(0);
  for (uint32_t i = 0; i < 40; ++i) rex::Store8(m.base(), kScratch + i, 0xA5);
  EXPECT_EQ(m.Call(slots::__imp__XNetGetTitleXnAddr, {kScratch}).u32(), 0x06u);
  const uint32_t a = network_->address(0);
  std::vector<uint8_t> want(36, 0);
  for (int i = 0; i < 4; ++i) want[i] = want[12 + i] = static_cast<uint8_t>(a >> (24 - 8 * i));
  want[10] = 0x02;
  std::vector<uint8_t> got(36);
  rex::ReadBytes(m.base(), kScratch, got.data(), got.size());
  EXPECT_EQ(got, want);
  for (uint32_t i = 36; i < 40; ++i) EXPECT_EQ(rex::Load8(m.base(), kScratch + i), 0xA5) << "written past it at " << i;
}

TEST_F(NetLibraryTest, RandomBytesAndNewKeysDiffer) {
  Start(1);
  PeerMachine& m = network_->console(0);
  EXPECT_EQ(m.Call(slots::__imp__XNetRandom, {kScratch, 32}).u32(), 0u);
  EXPECT_EQ(m.Call(slots::__imp__XNetRandom, {kScratch + 32, 32}).u32(), 0u);
  std::vector<uint8_t> a(32), b(32);
  rex::ReadBytes(m.base(), kScratch, a.data(), 32);
  rex::ReadBytes(m.base(), kScratch + 32, b.data(), 32);
  EXPECT_NE(a, b);
  // Two new keys: each id and each 16-byte key is random, so they differ.
  for (uint32_t at : {kScratch + 0x400, kScratch + 0x420}) m.Call(slots::__imp__XNetCreateKey, {at, at + 8});
  std::vector<uint8_t> first(24), second(24);
  rex::ReadBytes(m.base(), kScratch + 0x400, first.data(), 24);
  rex::ReadBytes(m.base(), kScratch + 0x420, second.data(), 24);
  EXPECT_FALSE(std::equal(first.begin(), first.begin() + 8, second.begin()));
  EXPECT_FALSE(std::equal(first.begin() + 8, first.end(), second.begin() + 8));
}

TEST_F(NetLibraryTest, SecondKeyRegistrationAndUnknownUnregistrationAreRefused) {
  Start(1);
  EXPECT_EQ(C(0).RegisterKey(), netlib::kWsaEAlready);
  EXPECT_EQ(network_->console(0).Call(slots::__imp__XNetUnregisterKey, {kScratch + 0x400}).u32(), netlib::kWsaEInval);
}

// One console here, one in a process of its own that echoes what it hears;
// also when this program runs as one shard of a sharded run.
class NetLibraryProcessTest : public NetLibraryTest, public testing::WithParamInterface<bool> {};

TEST_P(NetLibraryProcessTest, RunSpansTwoProcesses) {
  struct Shard {
    explicit Shard(bool on) : on_(on) {
      if (!on_) return;
      setenv("GTEST_TOTAL_SHARDS", "3", 1);
      setenv("GTEST_SHARD_INDEX", "2", 1);
    }
    ~Shard() {
      if (!on_) return;
      unsetenv("GTEST_TOTAL_SHARDS");
      unsetenv("GTEST_SHARD_INDEX");
    }
    bool on_;
  };
  Start(2);
  std::vector<uint8_t> key(24);
  rex::ReadBytes(network_->console(0).base(), kScratch + 0x100, key.data(), key.size());
  std::string key_text;
  for (uint8_t b : key) key_text += "0123456789abcdef"[b >> 4], key_text += "0123456789abcdef"[b & 15];
  // Console 1's place and key go to the other process; this one closes its
  // console 1 so the other can bind that address.
  const uint32_t peer = network_->address(1);
  consoles_.pop_back();
  netlib::Forget(network_->console(1).base());
  pid_t child = -1;
  {
    const Shard shard(GetParam());
    child = SpawnPeerProcess("NetLibraryPeerProcess.Echo",
                             {{"TB_PEER_ECHO", key_text},
                              {"TB_PEER_ADDRESS", std::to_string(peer)},
                              {"TB_PEER_PARTNER", std::to_string(network_->address(0))},
                              {"TB_PEER_PORT_BASE", std::to_string(network_->port_base())}});
  }
  ASSERT_GT(child, 0);
  std::vector<uint32_t> echoed;
  for (int round = 0; round < 500 && echoed.size() < 5; ++round) {
    if (round % 2 == 0) C(0).Send(S(0), peer, kVdpPort, Numbered(static_cast<uint32_t>(round / 2)));
    netlib::WaitForDatagram(network_->console(0).base(), 10);
    for (const Received& r : C(0).ReceiveAll(S(0))) echoed.push_back(NumberOf(r));
  }
  EXPECT_GE(echoed.size(), 5u);
  EXPECT_EQ(WaitPeerProcess(child), 0);
}
INSTANTIATE_TEST_SUITE_P(AloneAndSharded, NetLibraryProcessTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Sharded" : "Alone"; });

TEST(NetLibraryPeerProcess, Echo) {
  const char* key_text = std::getenv("TB_PEER_ECHO");
  if (!key_text) GTEST_SKIP() << "run by NetLibraryProcessTest.RunSpansTwoProcesses";
  PeerMachine m;
  ASSERT_TRUE(m.ok());
  netlib::ConsoleConfig config;
  config.address = static_cast<uint32_t>(std::strtoul(std::getenv("TB_PEER_ADDRESS"), nullptr, 10));
  config.port_base = static_cast<uint16_t>(std::strtoul(std::getenv("TB_PEER_PORT_BASE"), nullptr, 10));
  const uint32_t partner = static_cast<uint32_t>(std::strtoul(std::getenv("TB_PEER_PARTNER"), nullptr, 10));
  netlib::Configure(m.base(), config);
  for (uint32_t i = 0; i < 24; ++i)
    rex::Store8(m.base(), kScratch + 0x100 + i, static_cast<uint8_t>(std::stoi(std::string(key_text + 2 * i, 2), nullptr, 16)));
  Console c(m);
  ASSERT_EQ(c.RegisterKey(), 0u);
  ASSERT_EQ(c.Know(partner), 0u);
  const uint32_t s = c.Socket(netlib::kProtocolVdp, kVdpPort);
  ASSERT_EQ(c.bind_result(), 0u);
  // Five echoes, or two seconds of silence.
  int echoed = 0;
  for (int quiet = 0; echoed < 5 && quiet < 200;) {
    if (!netlib::WaitForDatagram(m.base(), 10)) {
      ++quiet;
      continue;
    }
    for (const Received& r : c.ReceiveAll(s)) {
      EXPECT_EQ(c.Send(s, r.from, kVdpPort, r.bytes), 0u);
      ++echoed;
    }
  }
  netlib::Forget(m.base());
  EXPECT_EQ(echoed, 5);
}

}  // namespace
}  // namespace tb::test
