#include "support/peer_network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

extern char** environ;

namespace tb::test {

namespace {

// The lowest port of the kernel's ephemeral range: a socket that sends
// unbound takes its port from there for every address, and while it holds
// it a console's bind to that port fails.
uint32_t ephemeral_ports_start() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  uint32_t low = 0;
  return range >> low && low > 4000 ? low : 32768;
}

}  // namespace

NetworkPlace ProcessNetworkPlace() {
  const uint32_t pid = static_cast<uint32_t>(getpid());
  NetworkPlace p;
  p.first_address = 0x7F000000u | ((pid & 0xFFFF) << 8) | 0x10;
  // Broadcasts reach every process on the port, so each takes a base of its
  // own; a console binds base + 1000 and base + 1001 only, all below the
  // ephemeral range.
  constexpr uint32_t kFirstBase = 2000, kBaseStep = 4, kHighestPort = 1001;
  const uint32_t bases = (ephemeral_ports_start() - kHighestPort - kFirstBase) / kBaseStep;
  p.port_base = static_cast<uint16_t>(kFirstBase + (pid % bases) * kBaseStep);
  return p;
}

PeerNetwork::PeerNetwork(int consoles, uint32_t seed, NetworkPlace place, std::set<int> elsewhere)
    : place_(place), elsewhere_(std::move(elsewhere)), random_(seed) {
  for (int i = 0; i < consoles; ++i) {
    machines_.push_back(std::make_unique<PeerMachine>());
    if (!here(i) || !machines_.back()->ok()) continue;
    netlib::ConsoleConfig config;
    config.address = address(i);
    config.port_base = place_.port_base;
    netlib::Configure(console(i).base(), config);
    netlib::SetSendTap(console(i).base(), [this, i](netlib::OutgoingDatagram&& d) { Tap(i, std::move(d)); });
    sent_[i];
  }
}

PeerNetwork::~PeerNetwork() {
  for (int i = 0; i < size(); ++i)
    if (here(i) && machines_[static_cast<size_t>(i)]->ok()) netlib::Forget(console(i).base());
}

bool PeerNetwork::ok() const {
  for (int i = 0; i < size(); ++i)
    if (here(i) && !machines_[static_cast<size_t>(i)]->ok()) return false;
  return true;
}

void PeerNetwork::Impair(int from, int to, const LinkImpairment& impairment) { links_[{from, to}] = impairment; }

int PeerNetwork::ConsoleAt(uint32_t a) const {
  const uint32_t i = a - place_.first_address;
  return i < machines_.size() ? static_cast<int>(i) : -1;
}

void PeerNetwork::Tap(int from, netlib::OutgoingDatagram&& d) {
  sent_[from].push_back(d);
  const int to = ConsoleAt(d.to_address);
  const auto link = links_.find({from, to});
  if (link == links_.end()) {
    netlib::Transmit(d);
    return;
  }
  const LinkImpairment& l = link->second;
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  if (l.cut || chance(random_) < l.loss) return;
  const int copies = chance(random_) < l.duplicate ? 2 : 1;
  uint32_t delay = l.delay_frames;
  if (chance(random_) < l.reorder) delay += 1 + random_() % 3;
  for (int c = 0; c < copies; ++c) {
    if (delay == 0) netlib::Transmit(d);
    else held_.push_back({frame_ + delay, d});
  }
}

void PeerNetwork::Step(const std::function<void(int console)>& frame) {
  ++frame_;
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->due <= frame_) {
      netlib::Transmit(it->datagram);
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = 0; i < size(); ++i)
    if (here(i)) frame(i);
}

namespace {

// The receive queue's bytes and the drops of the UDP socket bound to
// `address` (or to any address) and `port`, as /proc/net/udp lists them.
std::optional<std::pair<uint64_t, uint64_t>> udp_receive_queue(uint32_t address, uint16_t port) {
  std::ifstream table("/proc/net/udp");
  if (!table) return std::nullopt;
  // The table prints each address's bytes as they lie in memory, read as a
  // number of this machine.
  const uint32_t in_memory = htonl(address);
  std::optional<std::pair<uint64_t, uint64_t>> any;
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    unsigned local = 0, local_port = 0, remote = 0, remote_port = 0, state = 0;
    unsigned long tx = 0, rx = 0, drops = 0;
    char pointer[32] = {};
    unsigned timer = 0, uid = 0, retransmits = 0, references = 0;
    unsigned long when = 0, timeout = 0, inode = 0;
    if (std::sscanf(line.c_str(), " %*u: %X:%X %X:%X %X %lX:%lX %X:%lX %X %u %lu %lu %u %31s %lu", &local, &local_port,
                    &remote, &remote_port, &state, &tx, &rx, &timer, &when, &retransmits, &uid, &timeout, &inode,
                    &references, pointer, &drops) != 16)
      continue;
    if (local_port != port) continue;
    if (local == in_memory) return std::make_pair(uint64_t{rx}, uint64_t{drops});
    if (local == 0) any = std::make_pair(uint64_t{rx}, uint64_t{drops});
  }
  return any;
}

}  // namespace

SpoofedSender::SpoofedSender(Delivery delivery)
    : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), delivery_(delivery) {
  // Bound to one address, so its port is not held for every address (each
  // datagram names its own source).
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

SpoofedSender::~SpoofedSender() {
  if (fd_ >= 0) ::close(fd_);
}

bool SpoofedSender::Send(uint32_t from, uint32_t to, uint16_t to_port, const std::vector<uint8_t>& bytes) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(to_port);
  a.sin_addr.s_addr = htonl(to);
  iovec data{const_cast<uint8_t*>(bytes.data()), bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr m{};
  m.msg_name = &a;
  m.msg_namelen = sizeof a;
  m.msg_iov = &data;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&m);
  c->cmsg_level = IPPROTO_IP;
  c->cmsg_type = IP_PKTINFO;
  c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo source{};
  source.ipi_spec_dst.s_addr = htonl(from);
  std::memcpy(CMSG_DATA(c), &source, sizeof source);
  const auto before = delivery_ == kWaitForDelivery ? udp_receive_queue(to, to_port) : std::nullopt;
  if (::sendmsg(fd_, &m, 0) != static_cast<ssize_t>(bytes.size())) return false;
  // Until the receiver's queue grew or dropped it; the bound only ends a
  // wait for a socket that is gone.
  for (int i = 0; before && i < 100000 && udp_receive_queue(to, to_port) == before; ++i) std::this_thread::yield();
  return true;
}

pid_t SpawnPeerProcess(const std::string& test, const std::vector<std::pair<std::string, std::string>>& env) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  self[n] = 0;
  // The child runs its one test whatever shard of a run this process is, and
  // writes no report over this process's.
  auto inherited = [](std::string_view e) {
    for (std::string_view name : {"GTEST_SHARD_INDEX=", "GTEST_TOTAL_SHARDS=", "GTEST_SHARD_STATUS_FILE=", "GTEST_OUTPUT="})
      if (e.starts_with(name)) return false;
    return true;
  };
  std::vector<std::string> strings;
  for (char** e = environ; *e; ++e)
    if (inherited(*e)) strings.emplace_back(*e);
  for (const auto& [k, v] : env) strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=" + test;
  char* argv[] = {self, filter.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

int WaitPeerProcess(pid_t process) {
  int status = 0;
  if (waitpid(process, &status, 0) != process) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool KillPeerProcess(pid_t process) {
  if (kill(process, SIGKILL) != 0) return false;
  int status = 0;
  if (waitpid(process, &status, 0) != process) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace tb::test
