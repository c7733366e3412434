// The console network library on host sockets. Every console (guest memory)
// keeps its sockets, registered keys, known peers and last error here; each
// call takes the library's lock, so consoles on several threads do not mix.
#include "consolelib/net_library.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string_view>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_set>

#include "consolelib/net_envelope.h"
#include "consolelib/net_link_keys.h"
#include "consolelib/time_base.h"
#include "rex/cvar.h"
#include "rex/logging.h"

namespace tb::netlib {
namespace {

std::string g_address_text = "127.0.0.1";
int32_t g_port_base = 36000;
rex::cvar::FlagRegistrar g_address_flag{rex::cvar::StringFlag(
    "net_address", "Network", "IPv4 address this console's network sockets use", g_address_text)};
rex::cvar::FlagRegistrar g_port_flag{rex::cvar::Int32Flag(
    "net_port_base", "Network", "Host port of the console's port 0; the game's ports 1000 and 1001 lie above it",
    g_port_base)};
// A diagnostic for impaired links between separate processes, where no
// test can reach in to set a tap.
int32_t g_drop_percent = 0;
int32_t g_drop_seed = 1;
rex::cvar::FlagRegistrar g_drop_flag{rex::cvar::Int32Flag(
    "net_drop_percent", "Network", "Diagnostic: percentage (0 to 100) of outgoing datagrams dropped", g_drop_percent)};
rex::cvar::FlagRegistrar g_drop_seed_flag{rex::cvar::Int32Flag(
    "net_drop_seed", "Network",
    "Diagnostic: seed of the draw that picks the dropped, doubled and held back datagrams", g_drop_seed)};
int32_t g_duplicate_percent = 0;
int32_t g_delay_ms = 0;
rex::cvar::FlagRegistrar g_duplicate_flag{rex::cvar::Int32Flag(
    "net_duplicate_percent", "Network", "Diagnostic: percentage (0 to 100) of outgoing datagrams sent twice",
    g_duplicate_percent)};
rex::cvar::FlagRegistrar g_delay_flag{rex::cvar::Int32Flag(
    "net_delay_ms", "Network",
    "Diagnostic: each outgoing datagram is held back a drawn 0 to this many milliseconds (0 to 1000), so some "
    "arrive after later ones",
    g_delay_ms)};

constexpr uint32_t kFirstHandle = 0x100;
constexpr size_t kMaxDatagram = 1264;
constexpr size_t kHostReceiveBuffer = 65536;
// The host socket's queue: a frame's worth of a match's datagrams with room
// to spare for a flood of junk, which is read and dropped once a frame.
constexpr int kHostReceiveSpace = 4 << 20;
constexpr uint32_t kMaxBuffers = 64;
// Secure sends to a peer whose public key is not known yet wait for its
// greeting, the oldest dropped past this many.
constexpr size_t kMaxHeld = 16;
// The public keys a console keeps, one per address: a flood of trailers
// from spoofed addresses takes no more room than this. Past it a new key
// takes the place of one whose address the game does not keep, the one
// heard longest ago of the lowest standing (key_standing), so a flood of
// made-up keys never crowds out a joiner's key that just proved itself or
// that it offered again.
constexpr size_t kMaxPublicKeys = 256;
// Hellos a console sends in a second of its time to senders whose sealed
// datagrams it cannot open for want of their public key, and only to those
// that once offered one (a search's trailer or a greeting): anyone can seal
// junk from any address, but a console it could answer offered its key
// first. Senders heard for the first time get half of them at most; a sender
// that waited before gets one from the rest, so new addresses leave room for
// a console that asks again.
constexpr uint32_t kHellosPerSecond = 32;
// Hellos a console answers in a second of its time, in all and to any one
// address: a peer needs one answer, and a flood of hellos (anyone who heard
// a search answer can tag one, from any address it claims) draws no more
// than this, most of it to no one address. An address the game keeps (the
// host a joiner joins) is answered outside the budget in all, within its
// own one a second, so a flood of hellos never keeps a joiner from
// answering its host.
constexpr uint32_t kAnswersPerSecond = 32;
constexpr uint32_t kAnswersPerAddress = 1;
// Agreements a console makes in a second of its time at most (one costs
// about 0.1 ms): new public keys from spoofed addresses, each followed by a
// datagram that wants its link key, cost no more than this. One with a key
// that came in answer to this console's hello is not counted here: the
// hellos' budget bounds those, so strangers who answer never spend what the
// other senders need.
constexpr uint32_t kAgreementsPerSecond = 32;
constexpr uint64_t kSecondTicks = 1000000ull * console::kTicksPerPeriod / console::kPeriodMicroseconds;
// A console offers its public key (an answer that asks for none) with its
// sends to an address the game keeps until a datagram from there opens, at
// most this often: a host whose table of keys a flood churned gets the
// joiner's key just before its join request, whatever its hellos' budget.
constexpr uint64_t kOfferTicks = kSecondTicks / 4;
// How long a key stays ahead of plain ones once it came in answer to a
// hello of this console's or opened a datagram.
constexpr uint64_t kVouchTicks = 2 * kSecondTicks;
// Sealed datagrams that came before their sender's public key, or after
// the second's agreements were spent, wait this long at most, one per
// sender, this many in all, and open once they can: a joiner's request is
// not lost to a flood, and needs no resend.
constexpr size_t kMaxWaiting = 64;
constexpr uint64_t kWaitTicks = 2 * kSecondTicks;
constexpr size_t kMaxWaitingBytes = kEnvelopeHeaderSize + kMaxDatagram;
// The hellos of the last seconds, whose answers count as asked for: at most
// the hellos of kVouchTicks.
constexpr size_t kAskedRing = 2 * kHellosPerSecond;
// Senders that had to wait are marked in this many places (an address a
// place, by a salted hash, a newer mark taking the place over), so a sender
// that sends again within kSeenTicks is known for one that keeps asking,
// which a flood of new addresses never is.
constexpr size_t kSeenMarks = 8192;
constexpr uint64_t kSeenTicks = 2 * kSecondTicks;
// The addresses whose public keys a console gave up, marked in this many
// places for this long: a sender that offered a key once may be asked for
// it again, one that never did is not. The mark keeps a print of the key
// and how often it was offered, so the same key offered again stands as it
// did. An address's mark may take any of kMarkWays places (a salted hash
// picks them), the one that showed least giving its place up, and never to
// a newer one that showed less: a flood from a thousand addresses has to
// fill all of a joiner's places to push its mark out.
constexpr size_t kFormerMarks = 8192;
constexpr uint64_t kFormerTicks = 60 * kSecondTicks;
constexpr size_t kMarkWays = 4;
// The addresses this console agreed a link with, marked in this many places
// (kMarkWays to an address, the oldest giving its place up) for
// kFormerTicks: only agreements write them, which the budgets bound, so no
// flood of datagrams makes a stranger it agreed with lately look new, and a
// joiner it never agreed with goes before those.
constexpr size_t kAgreedMarks = 8192;
// The records and replay windows of senders the game does not keep: of
// those it once took (made known or answered) the least recently heard is
// forgotten past kMaxFormerPeers, of those it never took past
// kMaxStrangers, with their keys and links. A flood of senders with valid
// links costs no more memory than this.
constexpr size_t kMaxFormerPeers = 1024;
constexpr size_t kMaxStrangers = 256;
// The game's refused new senders told apart between two of its lines.
constexpr size_t kMaxRefusedSenders = 4096;
// The drops are reported once a minute of the console's time at most.
constexpr uint64_t kDropReportTicks = 60 * kSecondTicks;

struct HostSocket {
  int fd = -1;            // the console's address and port: sends and unicast
  int broadcast_fd = -1;  // the subnet's broadcast address and the same port
  uint32_t protocol = kProtocolUdp;
  bool broadcast_allowed = false;
  bool bound = false;
  uint16_t port = 0;
};

// splitmix64's step: the same state draws the same on every machine.
uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The settings' impairment of a console's sends: a seeded draw drops a
// share, sends a share twice and holds each copy back 0 to delay_ms ms of
// the wall clock; what is held goes out at the console's next send or
// receive once it is due, so later datagrams may pass it.
class SettingsImpairment {
 public:
  struct Shares {
    uint32_t loss = 0, duplicate = 0, delay_ms = 0;
    bool operator==(const Shares&) const = default;
  };
  SettingsImpairment(Shares shares, uint64_t seed) : shares_(shares), state_(seed) {}
  const Shares& shares() const { return shares_; }
  void Send(OutgoingDatagram&& d) {
    if (draw() % 100 < shares_.loss) return;
    const int copies = draw() % 100 < shares_.duplicate ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
      const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(draw() % (shares_.delay_ms + 1));
      held_.emplace(due, i + 1 < copies ? d : std::move(d));
    }
    Flush();
  }
  // What is due; with `all`, everything held.
  void Flush(bool all = false) {
    const auto now = std::chrono::steady_clock::now();
    while (!held_.empty() && (all || held_.begin()->first <= now)) {
      Transmit(held_.begin()->second);
      held_.erase(held_.begin());
    }
  }

 private:
  uint64_t draw() { return splitmix64(state_); }
  Shares shares_;
  uint64_t state_;
  std::multimap<std::chrono::steady_clock::time_point, OutgoingDatagram> held_;
};

// A secure send waiting for the link key.
struct Held {
  int fd = -1;
  uint16_t to_port = 0;  // host port
  KeyId id{};
  std::vector<uint8_t> payload;
};

struct Peer {
  KeyId key{};
  // The address stands under `key`: the game made it known, or a datagram
  // from it opened under that key (so the game can answer it).
  bool keyed = false;
  // The game keeps the address: it made it known or sent it a secure
  // datagram, and has not let it go since. `ever_taken` outlives a let-go.
  bool taken = false;
  bool ever_taken = false;
  // A datagram from it opened under its link key: while the game keeps the
  // address, a new public key for it is refused.
  bool linked = false;
  bool connected = false;
  bool lost = false;        // scripted: lost until a new connect is heard back
  // This console's key went to it in a greeting (kOfferTicks apart at most
  // while nothing from it opened).
  bool offered = false;
  uint64_t offered_at = 0;
  uint64_t last_heard = 0;  // time base ticks
  uint64_t heard_order = 0;  // the console's count of hearings when it was last heard
  std::vector<Held> held;
};

// How a public key came: in a hello (which asks for this console's), in an
// answer, or in a plain datagram's trailer (a search or its answer).
enum class KeyCame : uint8_t { kHello, kAnswer, kTrailer };

struct KnownKey {
  PublicKey key;
  uint64_t heard = 0;      // the console's count of hearings when a datagram last brought or used it
  uint64_t asked_at = 0;   // it came in answer to this console's hello (0: never)
  uint64_t opened_at = 0;  // a datagram opened under its link (0: never)
  // How often the address offered it unchanged, in a search or an answer: a
  // joiner searches and then offers its key with its sends, a flood of
  // made-up keys brings each once. A hello offers nothing: a console sends
  // hellos only while it lacks this console's key, so none seals with them.
  uint8_t offers = 0;
  bool searched = false;  // one of the offers was a search, as a joiner's was
  // A datagram of its sender waits for an agreement: its key stays.
  bool waits = false;
};

// A sealed datagram waiting for its sender's key or an agreement.
struct Waiting {
  bool used = false;
  bool repeater = false;  // its sender had waited before (a seen mark)
  uint64_t asked_at = 0;  // it came without a key and its sender was sent a hello then (0: not)
  int fd = -1;            // the socket it came to
  KeyId id{};
  sockaddr_in from{};
  uint64_t arrived = 0;  // time base ticks
  uint64_t order = 0;    // of arrival: many arrive in one tick
  size_t length = 0;
  std::unique_ptr<uint8_t[]> bytes;  // kMaxWaitingBytes, made with the place
  uint32_t sender() const { return ntohl(from.sin_addr.s_addr); }
};

struct SeenMark {
  uint32_t address = 0;
  uint64_t at = 0;
  // Of a sender that waited: when its waits began (each within kSeenTicks
  // of the one before).
  uint64_t first = 0;
};

struct FormerKey {
  uint32_t address = 0;
  uint8_t offers = 0;
  bool searched = false;
  uint64_t print = 0;  // the key's first eight bytes
  uint64_t at = 0;
};

struct AgreedMark {
  uint32_t address = 0;
  uint64_t at = 0;
};

struct SessionKey {
  ExchangeKey key;
  TagKey tag;  // of greetings
};

// Why a datagram was refused in a way a person should hear of: each is
// logged at once and then at most once a minute.
enum class Refusal { kOtherVersion, kNoTrailer, kKeyRefused, kCount };

struct Console {
  ConsoleConfig config;
  std::map<uint32_t, HostSocket> sockets;
  uint32_t next_handle = kFirstHandle;
  uint32_t last_error = 0;
  std::map<KeyId, SessionKey> keys;
  // Made at the first need, kept for the console's lifetime.
  std::unique_ptr<KeyPair> pair;
  bool pair_failed = false;
  std::map<uint32_t, KnownKey> publics;  // by address
  // The link key of each peer address under each session key, derived at
  // its first use.
  std::map<std::pair<uint32_t, KeyId>, TagKey> links;
  uint64_t agreements_since = 0;  // time base ticks
  uint32_t agreements = 0;
  uint64_t hellos_since = 0;
  uint32_t hellos = 0;
  std::array<SeenMark, kAskedRing> asked{};  // the hellos of the last seconds, by address
  size_t asked_next = 0;
  std::vector<Waiting> waiting;  // kMaxWaiting places at most
  uint64_t waiting_arrivals = 0;
  // Hearings of keys and senders, in order: many come in one tick.
  uint64_t hearings = 0;
  // A key came for a waiting sender, or one with its key waits for an
  // agreement: the waiting datagrams are tried before the sockets are read.
  bool waiting_due = false;
  bool waiting_for_agreement = false;
  std::unique_ptr<std::array<SeenMark, kSeenMarks>> seen;
  std::unique_ptr<std::array<FormerKey, kFormerMarks>> former;
  std::unique_ptr<std::array<AgreedMark, kAgreedMarks>> agreed;
  uint64_t seen_salt = 0;  // of every kind of mark
  bool salted = false;
  uint64_t answers_since = 0;
  uint32_t answers = 0;
  std::map<uint32_t, uint32_t> answered;  // by address, in this second
  std::map<uint32_t, Peer> peers;
  std::map<KeyId, uint64_t> send_counters;
  // The replay window of each sender under each key, kept beyond the peer,
  // so a removed peer's datagrams stay taken, until its sender is forgotten
  // (forget_former).
  std::map<std::pair<uint32_t, KeyId>, ReplayWindow> windows;
  EnvelopeCounts counts;
  std::unordered_set<uint32_t> refused_senders;  // kMaxRefusedSenders at most
  bool more_refused = false;
  EnvelopeCounts reported;
  uint64_t reported_at = 0;
  bool ever_reported = false;
  std::array<uint64_t, static_cast<size_t>(Refusal::kCount)> refused_at{};
  std::array<bool, static_cast<size_t>(Refusal::kCount)> ever_refused{};
  // The receive buffer, made once: nothing is allocated for a datagram
  // before its envelope is checked.
  std::unique_ptr<uint8_t[]> wire;
  SendTap tap;
  // The settings' impairment, taken up at the first send or receive after
  // one of them changes; a test's own tap goes first.
  std::unique_ptr<SettingsImpairment> impairment;
};

std::recursive_mutex g_lock;
std::map<const uint8_t*, Console> g_consoles;

uint32_t derived_broadcast(uint32_t address) {
  return (address >> 24) == 127 ? 0x7FFFFFFF : (address | 0xFF);
}

ConsoleConfig settings_config() {
  ConsoleConfig c;
  in_addr a{};
  if (inet_pton(AF_INET, g_address_text.c_str(), &a) == 1) c.address = ntohl(a.s_addr);
  if (g_port_base > 0 && g_port_base < 65535 - 1001) c.port_base = static_cast<uint16_t>(g_port_base);
  return c;
}

Console& console_of(const uint8_t* base) {
  auto it = g_consoles.find(base);
  if (it == g_consoles.end()) {
    it = g_consoles.emplace(base, Console{}).first;
    it->second.config = settings_config();
  }
  if (it->second.config.broadcast == 0) it->second.config.broadcast = derived_broadcast(it->second.config.address);
  return it->second;
}

uint32_t fail(Console& c, uint32_t code) {
  c.last_error = code;
  return kSocketError;
}

void close_socket(HostSocket& s) {
  if (s.fd >= 0) close(s.fd);
  if (s.broadcast_fd >= 0) close(s.broadcast_fd);
  s.fd = s.broadcast_fd = -1;
}

sockaddr_in host_address(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  return a;
}

uint32_t error_of_errno() { return WsaErrorOf(errno); }

int open_host_socket() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // The kernel caps the size at its own limit; what it grants is enough for
  // a match on the default limits too.
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kHostReceiveSpace, sizeof kHostReceiveSpace);
  return fd;
}

// The receiving side of broadcasts: every console bound to the port gets a
// copy, so each binds the broadcast address with address reuse.
bool ensure_broadcast_fd(const Console& c, HostSocket& s) {
  if (s.broadcast_fd >= 0 || !s.bound || !s.broadcast_allowed || s.protocol != kProtocolUdp) return true;
  const int fd = open_host_socket();
  if (fd < 0) return false;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  const sockaddr_in a = host_address(c.config.broadcast, static_cast<uint16_t>(c.config.port_base + s.port));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return false;
  }
  s.broadcast_fd = fd;
  return true;
}

HostSocket* socket_of(Console& c, uint32_t handle) {
  auto it = c.sockets.find(handle);
  return it == c.sockets.end() ? nullptr : &it->second;
}

KeyId key_id_at(const uint8_t* base, uint32_t address) {
  KeyId id;
  rex::ReadBytes(base, address, id.data(), id.size());
  return id;
}

const TagKey* session_tag(const void* context, const KeyId& id) {
  const auto& keys = static_cast<const Console*>(context)->keys;
  auto it = keys.find(id);
  return it == keys.end() ? nullptr : &it->second.tag;
}

uint64_t now_ticks(const uint8_t* base) { return console::TimeBaseTicks(base); }

uint64_t dropped_total(const EnvelopeCounts& n) {
  return n.malformed + n.other_version + n.no_trailer + n.unknown_key + n.no_link_key + n.key_refused + n.bad_tag +
         n.replayed + n.oversized + n.unknown_sender + n.bad_count + n.no_reader + n.refused_body + n.not_admitted;
}

std::string dotted(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) + "." +
         std::to_string(a & 255);
}

std::string counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What happened since the last report, once the minute since it has passed
// (the first at once): the datagrams dropped by cause, those held for a key
// or an agreement, the hellos left unanswered, and this console's own
// hellos held back past their budget or not sent to senders that never
// offered a key. The line opens with what happened, never with a count of
// nothing.
void report_drops(Console& c, const uint8_t* base) {
  const EnvelopeCounts& n = c.counts;
  const EnvelopeCounts& r = c.reported;
  const uint64_t dropped = dropped_total(n) - dropped_total(r);
  const uint64_t held = n.held - r.held, unanswered = n.answers_held - r.answers_held;
  const uint64_t hellos_held = n.hellos_held - r.hellos_held, unoffered = n.hellos_unoffered - r.hellos_unoffered;
  if (dropped == 0 && held == 0 && unanswered == 0 && hellos_held == 0 && unoffered == 0) return;
  const uint64_t now = now_ticks(base);
  if (c.ever_reported && now - c.reported_at < kDropReportTicks) return;
  std::vector<std::string> parts;
  if (dropped != 0) {
    const std::pair<uint64_t, const char*> causes[] = {
        {n.malformed - r.malformed, "without an envelope"},
        {n.other_version - r.other_version, "of another version"},
        {n.no_trailer - r.no_trailer, "without a key trailer"},
        {n.unknown_key - r.unknown_key, "under an unknown key"},
        {n.no_link_key - r.no_link_key, "before their link key"},
        {n.key_refused - r.key_refused, "offering a public key it refused"},
        {n.bad_tag - r.bad_tag, "with a wrong tag"},
        {n.replayed - r.replayed, "replayed"},
        {n.oversized - r.oversized, "too large"},
        {n.unknown_sender - r.unknown_sender, "from an unknown sender"},
        {n.bad_count - r.bad_count, "with a wrong count"},
        {n.no_reader - r.no_reader, "naming a class it cannot read"},
        {n.refused_body - r.refused_body, "with a body its reader refused"},
        {n.not_admitted - r.not_admitted, "messages other than a join request from a sender not admitted"},
    };
    std::string list;
    for (const auto& [count, cause] : causes)
      if (count != 0) list += (list.empty() ? "" : ", ") + std::to_string(count) + " " + cause;
    parts.push_back("dropped " + counted(dropped, "datagram", "datagrams") + " (" + list + ")");
  }
  if (held != 0)
    parts.push_back("held " + counted(held, "sealed datagram", "sealed datagrams") +
                    " until the sender's key or a link agreement came (" + std::to_string(n.opened_late - r.opened_late) +
                    " opened then)");
  if (unanswered != 0)
    parts.push_back("answered " + counted(n.answered - r.answered, "hello", "hellos") + " and left " +
                    std::to_string(unanswered) + " unanswered past the answers' budget");
  if (hellos_held != 0)
    parts.push_back("sent " + counted(n.hellos - r.hellos, "hello", "hellos") + " asking senders for their keys and held " +
                    std::to_string(hellos_held) + " back past the hellos' budget");
  if (unoffered != 0)
    parts.push_back("sent no hello for " + counted(unoffered, "sealed datagram", "sealed datagrams") +
                    " whose senders never offered a key");
  std::string line;
  for (const std::string& part : parts) line += (line.empty() ? "" : "; ") + part;
  rex::GetLogger("net")->info("Console {} since its last report: {}", dotted(c.config.address), line);
  c.reported = n;
  c.reported_at = now;
  c.ever_reported = true;
}

// The first counter of a key this program sends under: the wall clock's
// microseconds, so a program started again above all it sent before is not
// taken for a replay by peers that keep its old window.
uint64_t first_counter() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000 + static_cast<uint64_t>(t.tv_nsec) / 1000;
}

}  // namespace

uint32_t WsaErrorOf(int host_error) {
  switch (host_error) {
    case EADDRINUSE: return kWsaEAddrInUse;
    case EADDRNOTAVAIL: return kWsaEAddrNotAvail;
    case EACCES: return kWsaEAcces;
    case EMSGSIZE: return kWsaEMsgSize;
    case ENETUNREACH:
    case EHOSTUNREACH: return kWsaEHostUnreach;
    default: return kWsaEInval;
  }
}

void XnAddrOf(uint32_t address, uint8_t out[36]) {
  std::memset(out, 0, 36);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(address >> (24 - 8 * i));
  // A locally administered link address made of the IPv4 one.
  out[10] = 0x02;
  out[11] = 0x00;
  for (int i = 0; i < 4; ++i) out[12 + i] = out[i];
}

void Configure(const uint8_t* base, const ConsoleConfig& config) {
  std::lock_guard lock(g_lock);
  Console& c = console_of(base);
  c.config = config;
  if (c.config.broadcast == 0) c.config.broadcast = derived_broadcast(c.config.address);
}

void Forget(const uint8_t* base) {
  std::lock_guard lock(g_lock);
  auto it = g_consoles.find(base);
  if (it == g_consoles.end()) return;
  for (auto& [handle, s] : it->second.sockets) close_socket(s);
  g_consoles.erase(it);
}

EnvelopeCounts Counts(const uint8_t* base) {
  std::lock_guard lock(g_lock);
  return console_of(base).counts;
}

SenderState SenderStateOf(const uint8_t* base) {
  std::lock_guard lock(g_lock);
  const Console& c = console_of(base);
  SenderState out;
  out.public_keys = c.publics.size();
  out.link_keys = c.links.size();
  out.peer_records = c.peers.size();
  out.replay_windows = c.windows.size();
  for (const Waiting& w : c.waiting) out.waiting += w.used ? 1 : 0;
  return out;
}

void SetSeenSaltForTesting(const uint8_t* base, uint64_t salt) {
  std::lock_guard lock(g_lock);
  Console& c = console_of(base);
  c.seen_salt = salt;
  c.salted = true;
}

void CountDrop(const uint8_t* base, DropCause cause) {
  std::lock_guard lock(g_lock);
  Console& c = console_of(base);
  switch (cause) {
    case DropCause::kOversized: ++c.counts.oversized; break;
    case DropCause::kUnknownSender: ++c.counts.unknown_sender; break;
    case DropCause::kBadCount: ++c.counts.bad_count; break;
    case DropCause::kNoReader: ++c.counts.no_reader; break;
    case DropCause::kRefusedBody: ++c.counts.refused_body; break;
    case DropCause::kNotAdmitted: ++c.counts.not_admitted; break;
  }
  report_drops(c, base);
}

void CountRefusedSender(const uint8_t* base, uint32_t address) {
  std::lock_guard lock(g_lock);
  Console& c = console_of(base);
  if (c.refused_senders.size() < kMaxRefusedSenders) c.refused_senders.insert(address);
  else c.more_refused = c.more_refused || !c.refused_senders.count(address);
}

RefusedSenders TakeRefusedSenders(const uint8_t* base) {
  std::lock_guard lock(g_lock);
  Console& c = console_of(base);
  const RefusedSenders taken{static_cast<uint32_t>(c.refused_senders.size()), c.more_refused};
  c.refused_senders.clear();
  c.more_refused = false;
  return taken;
}

void ScriptConnectLost(const uint8_t* base, uint32_t address) {
  std::lock_guard lock(g_lock);
  auto it = console_of(base).peers.find(address);
  if (it != console_of(base).peers.end() && it->second.keyed) {
    it->second.lost = true;
    it->second.connected = false;
  }
}

void SetSendTap(const uint8_t* base, SendTap tap) {
  std::lock_guard lock(g_lock);
  console_of(base).tap = std::move(tap);
}

bool Transmit(const OutgoingDatagram& d) {
  const sockaddr_in to = host_address(d.to_address, d.to_port);
  // A full host queue drops the datagram, as a busy link would.
  return ::sendto(d.fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0 ||
         errno == EAGAIN;
}

SendTap LossyTap(uint32_t percent, uint64_t seed, std::shared_ptr<uint64_t> dropped) {
  percent = std::min<uint32_t>(percent, 100);
  // splitmix64: the same seed drops the same datagrams on every machine.
  auto state = std::make_shared<uint64_t>(seed);
  return [percent, state, dropped](OutgoingDatagram&& d) {
    if (splitmix64(*state) % 100 < percent) {
      if (dropped) ++*dropped;
      return;
    }
    Transmit(d);
  };
}

bool WaitForDatagram(const uint8_t* base, int milliseconds) {
  std::vector<pollfd> fds;
  {
    std::lock_guard lock(g_lock);
    for (const auto& [handle, s] : console_of(base).sockets)
      for (int fd : {s.fd, s.broadcast_fd})
        if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  }
  return !fds.empty() && ::poll(fds.data(), fds.size(), milliseconds) > 0;
}

namespace {

uint32_t do_socket(Console& c, uint32_t family, uint32_t type, uint32_t protocol) {
  if (family != AF_INET) return fail(c, kWsaEAfNoSupport);
  if (type != SOCK_DGRAM) return fail(c, kWsaEProtoNoSupport);
  if (protocol == 0) protocol = kProtocolUdp;
  if (protocol != kProtocolUdp && protocol != kProtocolVdp) return fail(c, kWsaEProtoNoSupport);
  HostSocket s;
  s.protocol = protocol;
  s.fd = open_host_socket();
  if (s.fd < 0) return fail(c, kWsaEInval);
  const uint32_t handle = c.next_handle++;
  c.sockets[handle] = s;
  return handle;
}

uint32_t do_bind(Console& c, const uint8_t* base, uint32_t handle, uint32_t name, uint32_t length) {
  HostSocket* s = socket_of(c, handle);
  if (!s) return fail(c, kWsaENotSock);
  if (name == 0 || length < 16) return fail(c, kWsaEFault);
  if (s->bound) return fail(c, kWsaEInval);
  const uint16_t port = Load16(base, name + 2);
  const uint32_t address = Load32(base, name + 4);
  if (address != 0 && address != c.config.address) return fail(c, kWsaEAddrNotAvail);
  const uint32_t host_port = uint32_t{c.config.port_base} + port;
  if (port == 0 || host_port > 65535) return fail(c, kWsaEAddrNotAvail);
  const sockaddr_in a = host_address(c.config.address, static_cast<uint16_t>(host_port));
  if (::bind(s->fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    const int error = errno;
    const uint32_t code = error_of_errno();
    rex::GetLogger("net")->warn("Socket {:X} could not bind port {} (host port {}): {}", handle, port, host_port,
                                std::strerror(error));
    return fail(c, code);
  }
  s->bound = true;
  s->port = port;
  rex::GetLogger("net")->debug("Socket {:X} bound to port {} (host port {})", handle, port, host_port);
  if (!ensure_broadcast_fd(c, *s)) return fail(c, error_of_errno());
  return 0;
}

// The game's bytes of one send, gathered from its buffers.
bool gather(const uint8_t* base, uint32_t buffers, uint32_t count, std::vector<uint8_t>& out) {
  if (count > kMaxBuffers || (count > 0 && buffers == 0)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t length = Load32(base, buffers + 8 * i), at = Load32(base, buffers + 8 * i + 4);
    if (length > kMaxDatagram || out.size() + length > kMaxDatagram) return false;
    const size_t old = out.size();
    out.resize(old + length);
    if (length) rex::ReadBytes(base, at, out.data() + old, length);
  }
  return true;
}

// The settings' impairment of this console's sends (null: none), made again
// with the seed whenever one of them changes, and logged then (at the next
// send or receive); what it holds back goes out once due.
SettingsImpairment* settings_impairment(Console& c) {
  const SettingsImpairment::Shares shares{static_cast<uint32_t>(std::clamp(g_drop_percent, 0, 100)),
                                          static_cast<uint32_t>(std::clamp(g_duplicate_percent, 0, 100)),
                                          static_cast<uint32_t>(std::clamp(g_delay_ms, 0, 1000))};
  const SettingsImpairment::Shares current = c.impairment ? c.impairment->shares() : SettingsImpairment::Shares{};
  if (shares != current) {
    if (c.impairment) c.impairment->Flush(true);
    c.impairment = shares == SettingsImpairment::Shares{}
                       ? nullptr
                       : std::make_unique<SettingsImpairment>(shares, static_cast<uint32_t>(g_drop_seed));
    if (shares.duplicate == 0 && shares.delay_ms == 0)
      rex::GetLogger("net")->warn("Console {} drops {} % of its outgoing datagrams (seed {})", dotted(c.config.address),
                                  shares.loss, g_drop_seed);
    else
      rex::GetLogger("net")->warn(
          "Console {} drops {} % of its outgoing datagrams, sends {} % of them twice and holds each back 0 to {} ms "
          "(seed {})",
          dotted(c.config.address), shares.loss, shares.duplicate, shares.delay_ms, g_drop_seed);
  }
  if (c.impairment) c.impairment->Flush();
  return c.impairment.get();
}

uint32_t connect_status(Console& c, const uint8_t* base, uint32_t address) {
  auto it = c.peers.find(address);
  if (it == c.peers.end() || !it->second.keyed) return kConnectIdle;
  if (it->second.lost) return kConnectLost;
  if (!it->second.connected) return kConnectPending;
  return now_ticks(base) - it->second.last_heard > c.config.lost_after_ticks ? kConnectLost : kConnectConnected;
}

// A refusal the log tells of at once and then at most once a minute per
// cause, so a peer of another version is plain to see without a flood of
// lines.
void refuse(Console& c, const uint8_t* base, Refusal why, uint32_t sender, std::string_view text) {
  switch (why) {
    case Refusal::kOtherVersion: ++c.counts.other_version; break;
    case Refusal::kNoTrailer: ++c.counts.no_trailer; break;
    case Refusal::kKeyRefused: ++c.counts.key_refused; break;
    case Refusal::kCount: break;
  }
  const size_t i = static_cast<size_t>(why);
  const uint64_t now = now_ticks(base);
  if (!c.ever_refused[i] || now - c.refused_at[i] >= kDropReportTicks) {
    rex::GetLogger("net")->warn("Console {} refused a datagram from {}: {}", dotted(c.config.address), dotted(sender),
                                text);
    c.ever_refused[i] = true;
    c.refused_at[i] = now;
  }
  report_drops(c, base);
}

// The counts and the debug line of a datagram the envelope or the greeting
// check refused; false for one it took.
bool count_refused(Console& c, const uint8_t* base, EnvelopeVerdict verdict, uint32_t sender) {
  const char* why = nullptr;
  switch (verdict) {
    case EnvelopeVerdict::kAccepted: return false;
    case EnvelopeVerdict::kOtherVersion:
      refuse(c, base, Refusal::kOtherVersion, sender,
             "it speaks another version of this program's secure datagrams; both sides need the same version");
      return true;
    case EnvelopeVerdict::kMalformed: ++c.counts.malformed; why = "no envelope"; break;
    case EnvelopeVerdict::kUnknownKey: ++c.counts.unknown_key; why = "an unknown key"; break;
    case EnvelopeVerdict::kBadTag: ++c.counts.bad_tag; why = "a tag that does not match"; break;
    case EnvelopeVerdict::kReplayed: ++c.counts.replayed; why = "a counter already taken"; break;
  }
  rex::GetLogger("net")->debug("Secure datagram from {} dropped: {}", dotted(sender), why);
  report_drops(c, base);
  return true;
}

KeyPair* own_pair(Console& c) {
  if (!c.pair && !c.pair_failed) {
    c.pair = KeyPair::Make();
    c.pair_failed = !c.pair;
    if (c.pair_failed)
      rex::GetLogger("net")->error("Console {} has no key pair (the crypto library made none): it can agree no link key",
                                   dotted(c.config.address));
  }
  return c.pair.get();
}

// The game keeps the address: it made it known or answered it, and has not
// let it go since.
bool kept_by_game(const Console& c, uint32_t address) {
  const auto peer = c.peers.find(address);
  return peer != c.peers.end() && peer->second.keyed && peer->second.taken;
}

// The salt of the marks' places, drawn at the first need: unknown to
// senders, so no flood can aim at a joiner's place.
uint64_t mark_salt(Console& c, uint64_t now) {
  if (!c.salted) {
    if (getrandom(&c.seen_salt, sizeof c.seen_salt, 0) != static_cast<ssize_t>(sizeof c.seen_salt)) c.seen_salt = now;
    c.salted = true;
  }
  return c.seen_salt;
}

SeenMark& seen_place(Console& c, uint32_t sender, uint64_t now) {
  if (!c.seen) c.seen = std::make_unique<std::array<SeenMark, kSeenMarks>>();
  uint64_t hashed = sender ^ mark_salt(c, now);
  return (*c.seen)[splitmix64(hashed) % kSeenMarks];
}

uint64_t key_print(const PublicKey& key) {
  uint64_t print = 0;
  std::memcpy(&print, key.data(), sizeof print);
  return print;
}

// How much a key's offers showed: 2 offered again unchanged (a joiner's: a
// flood of made-up keys brings each once), 1 offered once, 0 never (it came
// in hellos only).
int offers_shown(uint8_t offers) { return std::min<int>(offers, 2); }

// The kMarkWays places an address's mark of that kind may take, made at
// the first need; each kind walks the salted hash its own way.
template <typename Mark, size_t N>
std::span<Mark, kMarkWays> mark_places(Console& c, std::unique_ptr<std::array<Mark, N>>& marks, uint32_t address,
                                       uint64_t walk, uint64_t now) {
  if (!marks) marks = std::make_unique<std::array<Mark, N>>();
  uint64_t hashed = (address ^ mark_salt(c, now)) + walk;
  return std::span<Mark, kMarkWays>(marks->data() + splitmix64(hashed) % (N / kMarkWays) * kMarkWays, kMarkWays);
}

// The address's own mark among its places while it lasts; null for none.
template <typename Mark>
Mark* own_mark(std::span<Mark, kMarkWays> places, uint32_t address, uint64_t now) {
  for (Mark& m : places)
    if (m.address == address && now - m.at < kFormerTicks) return &m;
  return nullptr;
}

std::span<FormerKey, kMarkWays> former_places(Console& c, uint32_t address, uint64_t now) {
  return mark_places(c, c.former, address, 0x5A17ull, now);
}

// The key an address offered before its key was given up, while its mark
// lasts; null for one never marked.
const FormerKey* former_key(Console& c, uint32_t address, uint64_t now) {
  return c.former ? own_mark(former_places(c, address, now), address, now) : nullptr;
}

std::span<AgreedMark, kMarkWays> agreed_places(Console& c, uint32_t address, uint64_t now) {
  return mark_places(c, c.agreed, address, 0xA63Dull, now);
}

// An agreement with the address, marked.
void mark_agreed(Console& c, uint32_t address, uint64_t now) {
  const auto places = agreed_places(c, address, now);
  AgreedMark* place = own_mark(places, address, now);
  for (AgreedMark& m : places)
    if (place == nullptr || (place->address != address && m.at < place->at)) place = &m;
  *place = {address, now};
}

// When this console last agreed a link with the address, within
// kFormerTicks; 0 for never.
uint64_t agreed_at(Console& c, uint32_t address, uint64_t now) {
  const AgreedMark* m = c.agreed ? own_mark(agreed_places(c, address, now), address, now) : nullptr;
  return m != nullptr ? m->at : 0;
}

// A public key gone, with the links agreed under it; its address keeps a
// mark that it offered one.
void forget_public(Console& c, std::map<uint32_t, KnownKey>::iterator known, uint64_t now) {
  const uint32_t address = known->first;
  // Its own mark, else the place of the one that showed least (the oldest
  // of those), unless that one showed more: a flood of made-up keys does
  // not wipe a joiner's.
  const KnownKey& k = known->second;
  const auto places = former_places(c, address, now);
  FormerKey* place = own_mark(places, address, now);
  auto stands = [now](const FormerKey& m) { return m.address != 0 && now - m.at < kFormerTicks; };
  auto weaker = [&](const FormerKey& a, const FormerKey& b) {
    if (stands(a) != stands(b)) return !stands(a);
    return offers_shown(a.offers) != offers_shown(b.offers) ? offers_shown(a.offers) < offers_shown(b.offers)
                                                            : a.at < b.at;
  };
  if (place == nullptr) {
    for (FormerKey& m : places)
      if (place == nullptr || weaker(m, *place)) place = &m;
    if (stands(*place) && offers_shown(place->offers) > offers_shown(k.offers)) place = nullptr;
  }
  if (place != nullptr) *place = {address, k.offers, k.searched, key_print(k.key), now};
  std::erase_if(c.links, [address](const auto& link) { return link.first.first == address; });
  c.publics.erase(known);
}

// An agreement within the second's budget is to be had now.
bool agreement_free(Console& c, uint64_t now) {
  if (now - c.agreements_since >= kSecondTicks) {
    c.agreements_since = now;
    c.agreements = 0;
  }
  return c.agreements < kAgreementsPerSecond;
}

bool lately(uint64_t at, uint64_t now) { return at != 0 && now - at < kVouchTicks; }

// Whether an agreement with the address is outside the second's budget: the
// game keeps it (only the game's own peers are kept, and their links must
// not wait behind a flood of strangers), or its key came in answer to this
// console's hello lately (which the hellos' budget bounds).
bool agreed_outside_budget(const Console& c, uint32_t address, const KnownKey& key, uint64_t now) {
  return kept_by_game(c, address) || lately(key.asked_at, now);
}

// The key that seals a peer's link under a session key, derived at its
// first use; null while the peer's public key is not known, or while the
// second's agreements are spent.
const TagKey* link_key(Console& c, const uint8_t* base, uint32_t peer, const KeyId& id) {
  if (auto it = c.links.find({peer, id}); it != c.links.end()) return &it->second;
  const auto session = c.keys.find(id);
  const auto known = c.publics.find(peer);
  KeyPair* pair = own_pair(c);
  if (session == c.keys.end() || known == c.publics.end() || pair == nullptr) return nullptr;
  const uint64_t now = now_ticks(base);
  if (!agreed_outside_budget(c, peer, known->second, now)) {
    if (!agreement_free(c, now)) return nullptr;
    ++c.agreements;
  }
  LinkKey link;
  if (!pair->Agree(known->second.key, c.config.address, peer, id, session->second.key, link)) {
    // A key that gives no secret is forgotten, so a greeting can bring a usable one.
    c.publics.erase(known);
    return nullptr;
  }
  mark_agreed(c, peer, now);
  const TagKey& made = c.links.emplace(std::pair{peer, id}, TagKey(link)).first->second;
  OPENSSL_cleanse(link.data(), link.size());
  rex::GetLogger("net")->debug("Console {} agreed a link key with {}", dotted(c.config.address), dotted(peer));
  return &made;
}

// A sender forgotten: its record, replay windows, public key and links.
void forget_sender(Console& c, uint32_t address, uint64_t now) {
  c.peers.erase(address);
  const auto first = c.windows.lower_bound({address, KeyId{}});
  auto last = first;
  while (last != c.windows.end() && last->first.first == address) ++last;
  c.windows.erase(first, last);
  if (auto known = c.publics.find(address); known != c.publics.end()) forget_public(c, known, now);
}

// The senders the game does not keep, in their two bounds (those it once
// took, and strangers): past a bound the least recently heard of it is
// forgotten, never `spare`, the sender just heard.
void forget_former(Console& c, uint32_t spare, uint64_t now) {
  for (const bool once_taken : {false, true}) {
    const size_t bound = once_taken ? kMaxFormerPeers : kMaxStrangers;
    while (true) {
      size_t count = 0;
      auto oldest = c.peers.end();
      for (auto it = c.peers.begin(); it != c.peers.end(); ++it) {
        const Peer& p = it->second;
        if ((p.keyed && p.taken) || !p.held.empty() || p.ever_taken != once_taken) continue;
        ++count;
        if (it->first != spare && (oldest == c.peers.end() || p.heard_order < oldest->second.heard_order)) oldest = it;
      }
      if (count <= bound || oldest == c.peers.end()) break;
      forget_sender(c, oldest->first, now);
    }
  }
}

struct WindowContext {
  Console* console;
  const uint8_t* base;
  uint32_t sender;
};
const TagKey* link_of_sender(const void* context, const KeyId& id) {
  const auto* w = static_cast<const WindowContext*>(context);
  return link_key(*w->console, w->base, w->sender, id);
}
// The sender's window under the key, asked for once a datagram's tag held:
// a sender heard for the first time gets its record, and the bounds of the
// senders the game does not keep are kept. (A replay it refuses is not a
// hearing: only a datagram taken keeps a link alive.)
ReplayWindow* window_for(void* context, const KeyId& id) {
  auto* w = static_cast<WindowContext*>(context);
  Console& c = *w->console;
  const auto [peer, fresh] = c.peers.try_emplace(w->sender);
  if (fresh) {
    peer->second.heard_order = ++c.hearings;
    forget_former(c, w->sender, now_ticks(w->base));
  }
  return &c.windows[{w->sender, id}];
}

// A datagram to the tap, the settings' loss or the wire.
bool emit(Console& c, OutgoingDatagram&& d) {
  if (c.tap) {
    c.tap(std::move(d));
    return true;
  }
  if (SettingsImpairment* impairment = settings_impairment(c)) {
    impairment->Send(std::move(d));
    return true;
  }
  return Transmit(d);
}

uint64_t next_counter(Console& c, const KeyId& id) {
  auto [counter_at, fresh] = c.send_counters.try_emplace(id, 0);
  if (fresh) counter_at->second = first_counter();
  return ++counter_at->second;
}

void greet(Console& c, int fd, uint32_t to, uint16_t host_port, const KeyId& id, GreetingKind kind) {
  KeyPair* pair = own_pair(c);
  const auto session = c.keys.find(id);
  if (pair == nullptr || session == c.keys.end()) return;
  OutgoingDatagram d;
  d.fd = fd;
  d.from_address = c.config.address;
  d.to_address = to;
  d.to_port = host_port;
  d.bytes = SealGreeting(id, session->second.tag, kind, c.config.address, to, pair->public_key());
  emit(c, std::move(d));
}

// Seals and sends what waited for a peer's link key.
void send_held(Console& c, const uint8_t* base, uint32_t address) {
  auto peer = c.peers.find(address);
  if (peer == c.peers.end() || peer->second.held.empty()) return;
  const std::vector<Held> held = std::move(peer->second.held);
  peer->second.held.clear();
  for (const Held& h : held) {
    const TagKey* link = link_key(c, base, address, h.id);
    if (link == nullptr) continue;
    OutgoingDatagram d;
    d.fd = h.fd;
    d.from_address = c.config.address;
    d.to_address = address;
    d.to_port = h.to_port;
    d.bytes = SealEnvelope(h.id, *link, next_counter(c, h.id), c.config.address, address, h.payload);
    emit(c, std::move(d));
  }
}

// How far a key stands from giving its place up: 4 it came in answer to
// this console's hello lately (at most the hellos of kVouchTicks), 3 it
// opened a datagram lately or a datagram of its sender waits for an
// agreement (at most kMaxWaiting), 2 it was offered again unchanged (a
// flood of searches or answers with made-up keys, new each time, churns
// only keys offered once), 1 offered once (a flood of hellos with made-up
// keys churns only keys that came in hellos), 0 it came in hellos only.
int key_standing(const KnownKey& k, uint64_t now) {
  if (lately(k.asked_at, now)) return 4;
  if (lately(k.opened_at, now) || k.waits) return 3;
  return offers_shown(k.offers);
}

// Room for one more public key: of the keys whose addresses the game does
// not keep, the lowest standing heard longest ago gives its place up. False
// when the game keeps them all.
bool make_room(Console& c, uint64_t now) {
  if (c.publics.size() < kMaxPublicKeys) return true;
  auto chosen = c.publics.end();
  int chosen_standing = 0;
  for (auto it = c.publics.begin(); it != c.publics.end(); ++it) {
    const int standing = key_standing(it->second, now);
    if (chosen != c.publics.end() &&
        (standing > chosen_standing || (standing == chosen_standing && it->second.heard >= chosen->second.heard)))
      continue;
    if (kept_by_game(c, it->first)) continue;
    chosen = it;
    chosen_standing = standing;
  }
  if (chosen == c.publics.end()) return false;
  forget_public(c, chosen, now);
  return true;
}

// When this console sent `address` a budgeted hello within `within`; 0 for
// none.
uint64_t asked_within(const Console& c, uint32_t address, uint64_t now, uint64_t within) {
  uint64_t at = 0;
  for (const SeenMark& m : c.asked)
    if (m.address == address && m.at != 0 && now - m.at < within) at = std::max(at, m.at);
  return at;
}
bool asked_lately(const Console& c, uint32_t address, uint64_t now) {
  return asked_within(c, address, now, kVouchTicks) != 0;
}

// Whether a held datagram of that sender waits: the waiting ones are tried
// again.
bool waiting_due_for(Console& c, uint32_t address) {
  bool found = false;
  for (const Waiting& w : c.waiting) found = found || (w.used && w.sender() == address);
  c.waiting_due = c.waiting_due || found;
  return found;
}

// A peer's public key from a trailer or a greeting; false when refused.
// `asked`: it came in answer to a hello this console sent the address.
bool take_public(Console& c, const uint8_t* base, uint32_t address, const PublicKey& key, KeyCame came,
                 bool asked = false) {
  const uint64_t now = now_ticks(base);
  const auto known = c.publics.find(address);
  const int offered = came == KeyCame::kHello ? 0 : 1;
  if (known != c.publics.end() && known->second.key == key) {
    known->second.heard = ++c.hearings;
    if (asked) known->second.asked_at = now;
    known->second.offers = static_cast<uint8_t>(std::min(known->second.offers + offered, 255));
    known->second.searched = known->second.searched || came == KeyCame::kTrailer;
    return true;
  }
  if (known != c.publics.end()) {
    // Whoever can send from a peer's address must not take its link over:
    // while the game keeps the address (retrying it through a silence too),
    // the link keeps the key it agreed.
    const auto peer = c.peers.find(address);
    if (kept_by_game(c, address) && peer->second.linked) {
      refuse(c, base, Refusal::kKeyRefused, address,
             "it offers a new public key for a link this console keeps, which keeps the key it agreed");
      return false;
    }
    if (peer != c.peers.end()) peer->second.linked = false;
    forget_public(c, known, now);
  }
  // The key it offered before, given up to a flood, stands as it did (read
  // before the room is made, whose mark may take the same place).
  const FormerKey* mark = former_key(c, address, now);
  const FormerKey former = mark != nullptr && mark->print == key_print(key) ? *mark : FormerKey{};
  if (!make_room(c, now)) {
    refuse(c, base, Refusal::kKeyRefused, address, "the console keeps no more public keys");
    return false;
  }
  KnownKey& taken = c.publics[address];
  taken = {key, ++c.hearings, asked ? now : 0, 0, static_cast<uint8_t>(std::min(former.offers + offered, 255)),
           former.searched || came == KeyCame::kTrailer, false};
  taken.waits = waiting_due_for(c, address);
  send_held(c, base, address);
  return true;
}

// A greeting that brings this console's key, the peer marked as offered it.
void greet_offering(Console& c, const uint8_t* base, Peer& peer, int fd, uint32_t to, uint16_t host_port,
                    const KeyId& id, GreetingKind kind) {
  peer.offered = true;
  peer.offered_at = now_ticks(base);
  greet(c, fd, to, host_port, id, kind);
}

// This console's key offered to a peer in a greeting of that kind, unless
// it went there within kOfferTicks; false then.
bool offer_key(Console& c, const uint8_t* base, Peer& peer, int fd, uint32_t to, uint16_t host_port, const KeyId& id,
               GreetingKind kind) {
  const uint64_t now = now_ticks(base);
  if (peer.offered && now - peer.offered_at < kOfferTicks) return false;
  greet_offering(c, base, peer, fd, to, host_port, id, kind);
  return true;
}

// A hello to a sender whose sealed datagram wants its key; when it was
// asked (now, or within the last second), 0 for not. An address the game
// keeps is asked outside the budget, kOfferTicks apart; any other only when
// it offered a key before, within the second's budget (`repeater`: it
// waited before), and not again within a second, so a few senders that keep
// sending spend no more of it than one hello each.
uint64_t greet_budgeted(Console& c, const uint8_t* base, int fd, uint32_t to, uint16_t host_port, const KeyId& id,
                        bool repeater) {
  const uint64_t now = now_ticks(base);
  if (kept_by_game(c, to)) {
    Peer& peer = c.peers[to];
    offer_key(c, base, peer, fd, to, host_port, id, GreetingKind::kHello);
    return peer.offered_at;
  }
  if (!former_key(c, to, now)) {
    ++c.counts.hellos_unoffered;
    return 0;
  }
  if (const uint64_t at = asked_within(c, to, now, kSecondTicks)) return at;
  if (now - c.hellos_since >= kSecondTicks) {
    c.hellos_since = now;
    c.hellos = 0;
  }
  if (c.hellos >= (repeater ? kHellosPerSecond : kHellosPerSecond / 2)) {
    ++c.counts.hellos_held;
    return 0;
  }
  ++c.hellos;
  ++c.counts.hellos;
  c.asked[c.asked_next] = {to, now};
  c.asked_next = (c.asked_next + 1) % c.asked.size();
  greet(c, fd, to, host_port, id, GreetingKind::kHello);
  return now;
}

// An answer to a hello within the second's budgets; one past them is
// counted, and told of in the drops' report.
void answer_budgeted(Console& c, const uint8_t* base, int fd, uint32_t to, uint16_t host_port, const KeyId& id) {
  const uint64_t now = now_ticks(base);
  if (now - c.answers_since >= kSecondTicks) {
    c.answers_since = now;
    c.answers = 0;
    c.answered.clear();
  }
  const bool kept = kept_by_game(c, to);
  uint32_t& to_address = c.answered[to];
  if ((!kept && c.answers >= kAnswersPerSecond) || to_address >= kAnswersPerAddress) {
    if (to_address == 0) c.answered.erase(to);
    ++c.counts.answers_held;
    report_drops(c, base);
    return;
  }
  if (!kept) ++c.answers;
  ++to_address;
  ++c.counts.answered;
  greet(c, fd, to, host_port, id, GreetingKind::kAnswer);
}

// A greeting on a secure socket: the sender's public key taken, and a hello
// answered with this console's.
void take_greeting(Console& c, const uint8_t* base, const HostSocket& s, uint32_t sender, uint16_t host_port,
                   std::span<const uint8_t> bytes) {
  const OpenedGreeting greeting = OpenGreeting(bytes, sender, c.config.address, session_tag, &c);
  if (count_refused(c, base, greeting.verdict, sender)) return;
  ++c.counts.greetings;
  // Only an answer answers a hello: anyone can greet from an address this
  // console asked.
  const bool asked = greeting.kind == GreetingKind::kAnswer && asked_lately(c, sender, now_ticks(base));
  const KeyCame came = greeting.kind == GreetingKind::kHello ? KeyCame::kHello : KeyCame::kAnswer;
  if (take_public(c, base, sender, greeting.key, came, asked) && greeting.kind == GreetingKind::kHello)
    answer_budgeted(c, base, s.fd, sender, host_port, greeting.id);
}

// A datagram that opened: its sender stands under the key, heard now.
void take_opened(Console& c, const uint8_t* base, uint32_t sender, const KeyId& id) {
  const uint64_t now = now_ticks(base);
  ++c.counts.accepted;
  Peer& peer = c.peers[sender];
  if (!peer.keyed) {
    peer.key = id;
    peer.keyed = true;
  }
  peer.linked = true;
  // A scripted loss holds until the game connects again.
  if (!peer.lost) peer.connected = true;
  peer.last_heard = now;
  peer.heard_order = ++c.hearings;
  if (auto known = c.publics.find(sender); known != c.publics.end()) {
    known->second.heard = c.hearings;
    known->second.opened_at = now;
  }
}

// Marks a sender that had to wait; true when its mark was still there.
bool mark_waited(Console& c, uint32_t sender, uint64_t now) {
  SeenMark& mark = seen_place(c, sender, now);
  const bool again = mark.address == sender && mark.at != 0 && now - mark.at < kSeenTicks;
  mark = {sender, now, again ? mark.first : now};
  return again;
}

// A waiting datagram's claim on its place and on the next agreements,
// rank first (waiting_rank), then a key that came in a search (a joiner's
// did), then the sender whose last agreement is the oldest (senders that
// claim alike take their turns, and one whose links a flood keeps breaking
// waits behind one never agreed with), then the one that has kept asking
// longest (a console sends its request again and again; a stranger's burst
// from one of many addresses is new each time).
struct Claim {
  int rank = 0;
  bool searched = false;
  uint64_t since_served = 0;  // ticks since its last agreement, all of them for never
  uint64_t asking = 0;        // ticks since its waits began
  auto operator<=>(const Claim&) const = default;
};

// A waiting datagram's rank: 4 its sender was asked for its key (it has
// none yet and was sent a hello within the second, as long as a console
// takes to answer, or its key came in answer to one); else, with its
// sender's key, 3 for a joiner's key (offered again unchanged by an address
// this console never agreed with: a joiner searches and offers its key with
// its sends), 2 for one offered again by an address agreed with before (a
// stranger whose links a flood keeps breaking), 1 for a sender that waited
// before; 0 otherwise, and for any other without a key, which opens only
// once a key comes. At most a second's hellos (half the places) rank 4
// without a key: a sender that never answers keeps no place that way.
// `known` is the sender's key (null for none), `agreed` when this console
// last agreed with it (0 for never).
int waiting_rank(const Waiting& w, const KnownKey* known, uint64_t agreed, uint64_t now) {
  if (known == nullptr) return w.asked_at != 0 && now - w.asked_at < kSecondTicks ? 4 : 0;
  if (lately(known->asked_at, now)) return 4;
  if (known->offers > 1) return agreed == 0 ? 3 : 2;
  return w.repeater ? 1 : 0;
}

Claim claim_of(Console& c, const Waiting& w, uint64_t now) {
  const SeenMark& mark = seen_place(c, w.sender(), now);
  const uint64_t agreed = agreed_at(c, w.sender(), now);
  const auto found = c.publics.find(w.sender());
  const KnownKey* known = found != c.publics.end() ? &found->second : nullptr;
  return {waiting_rank(w, known, agreed, now), known != nullptr && known->searched,
          agreed != 0 ? now - agreed : ~uint64_t{0}, mark.address == w.sender() ? now - mark.first : 0};
}

// A waiting datagram leaves its place; its sender's key stands as any.
void leave_place(Console& c, Waiting& w) {
  w.used = false;
  if (auto known = c.publics.find(w.sender()); known != c.publics.end()) known->second.waits = false;
}

void give_up(Console& c, Waiting& w) {
  leave_place(c, w);
  ++c.counts.no_link_key;
}

void expire_waiting(Console& c, const uint8_t* base) {
  if (c.waiting.empty()) return;
  const uint64_t now = now_ticks(base);
  bool expired = false;
  for (Waiting& w : c.waiting)
    if (w.used && now - w.arrived >= kWaitTicks) {
      give_up(c, w);
      expired = true;
    }
  if (expired) report_drops(c, base);
}

// A sealed datagram that cannot be opened yet, for want of its sender's
// public key or of an agreement this second, waits: the newest one per
// sender; when every place is taken, a newcomer takes the place of the
// lowest ranked that waited longest, unless that one ranks higher.
void hold_sealed(Console& c, const uint8_t* base, const HostSocket& s, const sockaddr_in& from,
                 std::span<const uint8_t> bytes, const KeyId& id) {
  const uint64_t now = now_ticks(base);
  const uint32_t sender = ntohl(from.sin_addr.s_addr);
  Waiting newcomer;
  newcomer.from = from;
  newcomer.repeater = mark_waited(c, sender, now);
  // A sender that knows this console's public key while this console does
  // not know its own (no longer: a joiner's from its search may have given
  // its place up): a hello asks it for its key, if it offered one before.
  if (!c.publics.count(sender))
    newcomer.asked_at = greet_budgeted(c, base, s.fd, sender, ntohs(from.sin_port), id, newcomer.repeater);
  // Longer than any datagram a console seals: no place is given up for it.
  if (bytes.size() > kMaxWaitingBytes) {
    ++c.counts.no_link_key;
    report_drops(c, base);
    return;
  }
  Waiting* place = nullptr;
  for (Waiting& w : c.waiting)
    if (w.used && w.sender() == sender) {
      give_up(c, w);
      newcomer.repeater = newcomer.repeater || w.repeater;
      newcomer.asked_at = std::max(newcomer.asked_at, w.asked_at);
      place = &w;
      break;
    }
  for (size_t i = 0; place == nullptr && i < c.waiting.size(); ++i)
    if (!c.waiting[i].used) place = &c.waiting[i];
  if (place == nullptr && c.waiting.size() < kMaxWaiting) {
    c.waiting.emplace_back().bytes = std::make_unique<uint8_t[]>(kMaxWaitingBytes);
    place = &c.waiting.back();
  }
  if (place == nullptr) {
    Waiting* lowest = nullptr;
    Claim lowest_claim;
    for (Waiting& w : c.waiting) {
      const Claim claim = claim_of(c, w, now);
      if (lowest == nullptr || claim < lowest_claim || (claim == lowest_claim && w.order < lowest->order)) {
        lowest = &w;
        lowest_claim = claim;
      }
    }
    if (lowest_claim <= claim_of(c, newcomer, now)) {
      give_up(c, *lowest);
      place = lowest;
    }
  }
  if (place == nullptr) {
    ++c.counts.no_link_key;
    report_drops(c, base);
    return;
  }
  place->used = true;
  place->repeater = newcomer.repeater;
  place->asked_at = newcomer.asked_at;
  place->fd = s.fd;
  place->from = from;
  place->id = id;
  place->arrived = now;
  place->order = ++c.waiting_arrivals;
  place->length = bytes.size();
  std::memcpy(place->bytes.get(), bytes.data(), bytes.size());
  ++c.counts.held;
  if (auto known = c.publics.find(sender); known != c.publics.end()) {
    known->second.waits = true;
    c.waiting_for_agreement = true;
  }
  report_drops(c, base);
}

// The best ranked waiting datagram of this socket that opens now, copied
// into the receive buffer: tried before the socket is read, so the
// agreements of a new second go to the senders that waited first. False
// when none opens.
bool take_waiting(Console& c, const uint8_t* base, const HostSocket& s, size_t& got, size_t& offset, size_t& length,
                  sockaddr_in& from) {
  if (c.waiting.empty() || !(c.waiting_due || c.waiting_for_agreement)) return false;
  const uint64_t now = now_ticks(base);
  if (!c.waiting_due && !agreement_free(c, now)) return false;
  c.waiting_due = false;
  uint8_t* wire = c.wire.get();
  while (true) {
    const bool free = agreement_free(c, now);
    Waiting* best = nullptr;
    Claim best_claim;
    c.waiting_for_agreement = false;
    for (Waiting& w : c.waiting) {
      const auto known = w.used ? c.publics.find(w.sender()) : c.publics.end();
      if (known == c.publics.end()) continue;
      const bool linked =
          c.links.count({w.sender(), w.id}) || agreed_outside_budget(c, w.sender(), known->second, now);
      if (!linked) c.waiting_for_agreement = true;
      if (w.fd != s.fd || (!free && !linked)) continue;
      const Claim claim = claim_of(c, w, now);
      if (best == nullptr || claim > best_claim || (claim == best_claim && w.order < best->order)) {
        best = &w;
        best_claim = claim;
      }
    }
    if (best == nullptr) return false;
    leave_place(c, *best);
    got = best->length;
    from = best->from;
    std::memcpy(wire, best->bytes.get(), got);
    const uint32_t sender = best->sender();
    WindowContext windows{&c, base, sender};
    const OpenedEnvelope opened = OpenEnvelope(std::span<const uint8_t>(wire, got), sender, c.config.address,
                                               link_of_sender, &windows, window_for, &windows);
    if (opened.verdict == EnvelopeVerdict::kUnknownKey) {
      ++c.counts.no_link_key;
      report_drops(c, base);
      continue;
    }
    if (count_refused(c, base, opened.verdict, sender)) continue;
    ++c.counts.opened_late;
    take_opened(c, base, sender, opened.id);
    offset = kEnvelopeHeaderSize;
    length = opened.payload.size();
    // More may be ready.
    c.waiting_due = true;
    return true;
  }
}

uint32_t do_send(Console& c, uint8_t* base, const PPCContext& ctx) {
  HostSocket* s = socket_of(c, ctx.r3.u32);
  if (!s) return fail(c, kWsaENotSock);
  if (!s->bound) return fail(c, kWsaEInval);
  const uint32_t to = ctx.r8.u32, sent = ctx.r6.u32;
  if (to == 0 || ctx.r9.u32 < 16) return fail(c, kWsaEDestAddrReq);
  std::vector<uint8_t> payload;
  if (!gather(base, ctx.r4.u32, ctx.r5.u32, payload)) return fail(c, kWsaEMsgSize);
  uint32_t address = Load32(base, to + 4);
  const uint16_t port = Load16(base, to + 2);
  const bool broadcast = address == kInAddrBroadcast || address == c.config.broadcast;
  if (broadcast) {
    if (!s->broadcast_allowed || s->protocol != kProtocolUdp) return fail(c, kWsaEAcces);
    address = c.config.broadcast;
  }
  const uint32_t host_port = uint32_t{c.config.port_base} + port;
  if (host_port > 65535) return fail(c, kWsaEAddrNotAvail);
  OutgoingDatagram d;
  d.fd = s->fd;
  d.from_address = c.config.address;
  d.to_address = address;
  d.to_port = static_cast<uint16_t>(host_port);
  if (s->protocol == kProtocolVdp) {
    // A secure send needs the key the peer's address was made under.
    auto peer = c.peers.find(address);
    if (peer == c.peers.end() || !peer->second.keyed) return fail(c, kWsaEHostUnreach);
    // The game answers the address: it keeps it from now on.
    peer->second.taken = peer->second.ever_taken = true;
    const KeyId id = peer->second.key;
    if (!c.keys.count(id) || own_pair(c) == nullptr) return fail(c, kWsaEHostUnreach);
    const TagKey* link = link_key(c, base, address, id);
    if (link == nullptr) {
      // The send waits for the peer's public key, which a hello asks for.
      std::vector<Held>& held = peer->second.held;
      if (held.size() >= kMaxHeld) held.erase(held.begin());
      held.push_back({s->fd, d.to_port, id, std::move(payload)});
      if (sent) Store32(base, sent, static_cast<uint32_t>(held.back().payload.size()));
      greet_offering(c, base, peer->second, s->fd, address, d.to_port, id, GreetingKind::kHello);
      return 0;
    }
    // Until the peer is heard, its console may have given this one's key up
    // to a flood: the key goes just before the send.
    if (!peer->second.linked)
      offer_key(c, base, peer->second, s->fd, address, d.to_port, id, GreetingKind::kAnswer);
    d.bytes = SealEnvelope(id, *link, next_counter(c, id), c.config.address, address, payload);
  } else {
    d.bytes = payload;
    if (KeyPair* pair = own_pair(c)) AppendTrailer(d.bytes, pair->public_key());
  }
  if (!emit(c, std::move(d))) return fail(c, error_of_errno());
  if (sent) Store32(base, sent, static_cast<uint32_t>(payload.size()));
  return 0;
}

// The next datagram a socket holds that the console takes: its own
// broadcasts and datagrams whose envelope fails are passed over (and
// counted). Answers where the game's bytes lie in the console's receive
// buffer, their length as sent, and the sender; false when nothing is
// waiting.
bool next_datagram(Console& c, const uint8_t* base, HostSocket& s, size_t& got, size_t& offset, size_t& length,
                   sockaddr_in& from) {
  if (!c.wire) c.wire = std::make_unique<uint8_t[]>(kHostReceiveBuffer);
  uint8_t* wire = c.wire.get();
  const int fds[2] = {s.fd, s.broadcast_fd};
  expire_waiting(c, base);
  for (int fd : fds) {
    if (fd < 0) continue;
    while (true) {
      // What waited for a key or an agreement goes before what comes new.
      if (fd == s.fd && take_waiting(c, base, s, got, offset, length, from)) return true;
      socklen_t from_length = sizeof from;
      const ssize_t n = ::recvfrom(fd, wire, kHostReceiveBuffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                                   &from_length);
      if (n < 0) break;
      got = std::min(static_cast<size_t>(n), kHostReceiveBuffer);
      const uint32_t sender = ntohl(from.sin_addr.s_addr);
      if (fd == s.broadcast_fd && sender == c.config.address) continue;
      const std::span<const uint8_t> bytes(wire, got);
      if (s.protocol != kProtocolVdp) {
        // The game's bytes go up without the trailer, as the game wrote them.
        PublicKey key;
        size_t game_length = 0;
        const TrailerVerdict trailer = n == static_cast<ssize_t>(got) ? ReadTrailer(bytes, key, game_length)
                                                                      : TrailerVerdict::kMissing;
        if (trailer == TrailerVerdict::kMissing) {
          refuse(c, base, Refusal::kNoTrailer, sender,
                 "it carries no public key trailer, so it is not from this program or from an older version of it");
          continue;
        }
        if (trailer == TrailerVerdict::kOtherVersion) {
          refuse(c, base, Refusal::kOtherVersion, sender,
                 "its key trailer is of another version of this program; both sides need the same version");
          continue;
        }
        take_public(c, base, sender, key, KeyCame::kTrailer);
        offset = 0;
        length = game_length;
        return true;
      }
      if (LooksLikeGreeting(bytes)) {
        take_greeting(c, base, s, sender, ntohs(from.sin_port), bytes);
        continue;
      }
      WindowContext windows{&c, base, sender};
      const OpenedEnvelope opened =
          OpenEnvelope(bytes, sender, c.config.address, link_of_sender, &windows, window_for, &windows);
      if (opened.verdict == EnvelopeVerdict::kUnknownKey && c.keys.count(opened.id)) {
        hold_sealed(c, base, s, from, bytes, opened.id);
        continue;
      }
      // A peer the game keeps that seals under a link this console cannot
      // check holds another key of this console's (it was started again
      // since): a hello brings it the one this console holds now.
      if (opened.verdict == EnvelopeVerdict::kBadTag && kept_by_game(c, sender) && !c.peers[sender].linked)
        offer_key(c, base, c.peers[sender], s.fd, sender, ntohs(from.sin_port), opened.id, GreetingKind::kHello);
      if (count_refused(c, base, opened.verdict, sender)) continue;
      // What it sent before waits no more.
      for (Waiting& w : c.waiting)
        if (w.used && w.sender() == sender) give_up(c, w);
      take_opened(c, base, sender, opened.id);
      offset = kEnvelopeHeaderSize;
      length = opened.payload.size();
      return true;
    }
  }
  return false;
}

uint32_t do_receive(Console& c, uint8_t* base, const PPCContext& ctx) {
  // A console that only listens takes a changed loss up (and logs it) too.
  if (!c.tap) settings_impairment(c);
  // Drops held back by the minute's limit are reported once it has passed.
  report_drops(c, base);
  HostSocket* s = socket_of(c, ctx.r3.u32);
  if (!s) return fail(c, kWsaENotSock);
  if (!s->bound) return fail(c, kWsaEInval);
  const uint32_t buffers = ctx.r4.u32, count = ctx.r5.u32, received = ctx.r6.u32, flags = ctx.r7.u32;
  const uint32_t from = ctx.r8.u32, from_length = ctx.r9.u32;
  if (count > kMaxBuffers || (count > 0 && buffers == 0)) return fail(c, kWsaEFault);
  size_t got = 0, offset = 0, length = 0;
  sockaddr_in sender{};
  if (!next_datagram(c, base, *s, got, offset, length, sender)) return fail(c, kWsaEWouldBlock);
  const uint8_t* wire = c.wire.get();
  // What the wire cut short (MSG_TRUNC) counts as too large too.
  const size_t available = std::min(length, got - std::min(offset, got));
  size_t copied = 0;
  for (uint32_t i = 0; i < count && copied < available; ++i) {
    const uint32_t room = Load32(base, buffers + 8 * i), at = Load32(base, buffers + 8 * i + 4);
    const size_t n = std::min<size_t>(room, available - copied);
    if (n) rex::WriteBytes(base, at, wire + offset + copied, n);
    copied += n;
  }
  if (received) Store32(base, received, static_cast<uint32_t>(copied));
  if (flags) Store32(base, flags, 0);
  if (from) {
    Store16(base, from, AF_INET);
    Store16(base, from + 2, static_cast<uint16_t>(ntohs(sender.sin_port) - c.config.port_base));
    Store32(base, from + 4, ntohl(sender.sin_addr.s_addr));
    for (uint32_t i = 8; i < 16; ++i) Store8(base, from + i, 0);
  }
  if (from_length) Store32(base, from_length, 16);
  if (copied < length) return fail(c, kWsaEMsgSize);
  return 0;
}

}  // namespace
}  // namespace tb::netlib

using namespace tb;
using namespace tb::netlib;

#define TB_NET_CONSOLE                      \
  std::lock_guard net_lock(g_lock); \
  Console& c = console_of(base)

TB_GUEST_FUNCTION(__imp__XNetStartup) { ctx.r3.u64 = 0; }

TB_GUEST_FUNCTION(__imp__WSAStartup) {
  if (ctx.r4.u32) {
    Store16(base, ctx.r4.u32, 0x0202);
    Store16(base, ctx.r4.u32 + 2, 0x0202);
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(__imp__socket) {
  TB_NET_CONSOLE;
  ctx.r3.u64 = do_socket(c, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

TB_GUEST_FUNCTION(__imp__closesocket) {
  TB_NET_CONSOLE;
  HostSocket* s = socket_of(c, ctx.r3.u32);
  if (!s) {
    ctx.r3.u64 = fail(c, kWsaENotSock);
    return;
  }
  rex::GetLogger("net")->debug("Socket {:X} on port {} closed", ctx.r3.u32, s->port);
  close_socket(*s);
  c.sockets.erase(ctx.r3.u32);
  ctx.r3.u64 = 0;
}

// Host sockets never block: the game polls once a frame and takes 10035 for
// an empty socket whatever mode it asked for.
TB_GUEST_FUNCTION(__imp__ioctlsocket) {
  TB_NET_CONSOLE;
  if (!socket_of(c, ctx.r3.u32)) ctx.r3.u64 = fail(c, kWsaENotSock);
  else if (ctx.r4.u32 != kFionbio || ctx.r5.u32 == 0) ctx.r3.u64 = fail(c, kWsaEInval);
  else ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(__imp__setsockopt) {
  TB_NET_CONSOLE;
  HostSocket* s = socket_of(c, ctx.r3.u32);
  if (!s) {
    ctx.r3.u64 = fail(c, kWsaENotSock);
    return;
  }
  if (ctx.r4.u32 == kSolSocket && ctx.r5.u32 == kSoBroadcast) {
    if (ctx.r6.u32 == 0 || ctx.r7.u32 < 4) {
      ctx.r3.u64 = fail(c, kWsaEFault);
      return;
    }
    s->broadcast_allowed = Load32(base, ctx.r6.u32) != 0;
    const int on = s->broadcast_allowed ? 1 : 0;
    ::setsockopt(s->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    if (!ensure_broadcast_fd(c, *s)) {
      ctx.r3.u64 = fail(c, error_of_errno());
      return;
    }
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(__imp__bind) {
  TB_NET_CONSOLE;
  ctx.r3.u64 = do_bind(c, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

TB_GUEST_FUNCTION(__imp__WSASendTo) {
  TB_NET_CONSOLE;
  ctx.r3.u64 = do_send(c, base, ctx);
}

TB_GUEST_FUNCTION(__imp__WSARecvFrom) {
  TB_NET_CONSOLE;
  ctx.r3.u64 = do_receive(c, base, ctx);
}

TB_GUEST_FUNCTION(__imp__WSAGetLastError) {
  TB_NET_CONSOLE;
  ctx.r3.u64 = c.last_error;
}

TB_GUEST_FUNCTION(__imp__XNetRandom) {
  const uint32_t at = ctx.r3.u32, length = ctx.r4.u32;
  std::vector<uint8_t> bytes(length);
  size_t filled = 0;
  while (filled < length) {
    const ssize_t n = getrandom(bytes.data() + filled, length - filled, 0);
    if (n > 0) filled += static_cast<size_t>(n);
    else if (errno != EINTR) break;
  }
  if (length) rex::WriteBytes(base, at, bytes.data(), length);
  ctx.r3.u64 = filled == length ? 0 : kWsaEInval;
}

TB_GUEST_FUNCTION(__imp__XNetCreateKey) {
  const uint32_t id = ctx.r3.u32, key = ctx.r4.u32;
  CallGuest(ctx, base, slots::__imp__XNetRandom, {id, 8});
  if (ctx.r3.u32 == 0) CallGuest(ctx, base, slots::__imp__XNetRandom, {key, 16});
}

TB_GUEST_FUNCTION(__imp__XNetRegisterKey) {
  TB_NET_CONSOLE;
  if (ctx.r3.u32 == 0 || ctx.r4.u32 == 0) {
    ctx.r3.u64 = kWsaEFault;
    return;
  }
  const KeyId id = key_id_at(base, ctx.r3.u32);
  ExchangeKey key;
  rex::ReadBytes(base, ctx.r4.u32, key.data(), key.size());
  ctx.r3.u64 = c.keys.try_emplace(id, SessionKey{key, TagKey(key)}).second ? 0 : kWsaEAlready;
  OPENSSL_cleanse(key.data(), key.size());
}

TB_GUEST_FUNCTION(__imp__XNetUnregisterKey) {
  TB_NET_CONSOLE;
  // The senders' windows under the key stay: were it registered again, its
  // old datagrams would still be taken.
  const KeyId id = ctx.r3.u32 ? key_id_at(base, ctx.r3.u32) : KeyId{};
  ctx.r3.u64 = ctx.r3.u32 && c.keys.erase(id) ? 0 : kWsaEInval;
  std::erase_if(c.links, [&id](const auto& link) { return link.first.second == id; });
}

TB_GUEST_FUNCTION(__imp__XNetXnAddrToInAddr) {
  TB_NET_CONSOLE;
  const uint32_t xnaddr = ctx.r3.u32, id_at = ctx.r4.u32, out = ctx.r5.u32;
  if (xnaddr == 0 || id_at == 0 || out == 0) {
    ctx.r3.u64 = kWsaEFault;
    return;
  }
  const KeyId id = key_id_at(base, id_at);
  const uint32_t address = Load32(base, xnaddr);
  if (!c.keys.count(id) || address == 0 || address == kInAddrBroadcast) {
    ctx.r3.u64 = kWsaEInval;
    return;
  }
  // The address now stands under this key; a session change moves it.
  Peer& peer = c.peers[address];
  peer.key = id;
  peer.keyed = true;
  peer.taken = peer.ever_taken = true;
  // A peer whose public key is not known is greeted at once on the same
  // port of each secure socket, so the link key is ready by the first send.
  if (!c.publics.count(address))
    for (const auto& [handle, s] : c.sockets)
      if (s.protocol == kProtocolVdp && s.bound) {
        greet_offering(c, base, peer, s.fd, address, static_cast<uint16_t>(c.config.port_base + s.port), id,
                       GreetingKind::kHello);
      }
  Store32(base, out, address);
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(__imp__XNetInAddrToXnAddr) {
  TB_NET_CONSOLE;
  const uint32_t address = ctx.r3.u32, out = ctx.r4.u32, id_out = ctx.r5.u32;
  auto peer = c.peers.find(address);
  const bool own = address == c.config.address;
  if (out == 0 || (!own && (peer == c.peers.end() || !peer->second.keyed))) {
    ctx.r3.u64 = out == 0 ? kWsaEFault : kWsaEInval;
    return;
  }
  uint8_t xnaddr[36];
  XnAddrOf(address, xnaddr);
  rex::WriteBytes(base, out, xnaddr, sizeof xnaddr);
  if (id_out) {
    KeyId id{};
    if (!own) id = peer->second.key;
    rex::WriteBytes(base, id_out, id.data(), id.size());
  }
  ctx.r3.u64 = 0;
}

// The peer's address is no longer kept and its link reads idle; its replay
// windows stay with the key, so nothing it sent is taken again. Whether its
// link was ever authenticated stays too: the game's retry makes the address
// known again at once, and the link then keeps the public key it agreed.
TB_GUEST_FUNCTION(__imp__XNetUnregisterInAddr) {
  TB_NET_CONSOLE;
  if (auto peer = c.peers.find(ctx.r3.u32); peer != c.peers.end()) {
    peer->second.keyed = false;
    peer->second.taken = false;
    peer->second.connected = false;
    peer->second.lost = false;
    peer->second.held.clear();
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(__imp__XNetConnect) {
  TB_NET_CONSOLE;
  auto peer = c.peers.find(ctx.r3.u32);
  if (peer == c.peers.end() || !peer->second.keyed) {
    ctx.r3.u64 = kWsaEInval;
    return;
  }
  // A live link stays as it is; a new or lost one waits for the first
  // authenticated datagram from the peer.
  if (connect_status(c, base, ctx.r3.u32) != kConnectConnected) {
    peer->second.connected = false;
    peer->second.lost = false;
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(__imp__XNetGetConnectStatus) {
  TB_NET_CONSOLE;
  ctx.r3.u64 = connect_status(c, base, ctx.r3.u32);
}

TB_GUEST_FUNCTION(__imp__XNetGetTitleXnAddr) {
  TB_NET_CONSOLE;
  uint8_t xnaddr[36];
  XnAddrOf(c.config.address, xnaddr);
  if (ctx.r3.u32) rex::WriteBytes(base, ctx.r3.u32, xnaddr, sizeof xnaddr);
  ctx.r3.u64 = 0x06;  // an Ethernet address, statically configured
}

TB_GUEST_FUNCTION(__imp__XNetInAddrToString) {
  const uint32_t out = ctx.r4.u32, length = ctx.r5.u32;
  const std::string text = dotted(ctx.r3.u32);
  if (out == 0 || length <= text.size()) {
    ctx.r3.u64 = kWsaEFault;
    return;
  }
  rex::WriteBytes(base, out, text.c_str(), text.size() + 1);
  ctx.r3.u64 = 0;
}

