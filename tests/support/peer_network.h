#pragma once
// Consoles of one network game on real sockets: each a PeerMachine (its own
// guest memory) with an address of its own on loopback, sharing a port base.
// The network steps them frame by frame; every datagram a console sends
// passes a per-link impairment (loss, duplication, reordering, delay, a cut
// link) before it goes on the wire. SpawnPeerProcess runs a console in a
// process of its own: this test program again, on one test.
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "consolelib/net_library.h"
#include "support/peer_link.h"

namespace tb::test {

// An address block and port base of this process's own, so parallel test
// programs do not hear each other.
struct NetworkPlace {
  uint32_t first_address;  // host order; consoles take first, first + 1 ...
  uint16_t port_base;
};
NetworkPlace ProcessNetworkPlace();

struct LinkImpairment {
  double loss = 0;       // share of datagrams dropped
  double duplicate = 0;  // share sent twice
  double reorder = 0;    // share held back one to three frames while later ones pass
  uint32_t delay_frames = 0;
  bool cut = false;
};

class PeerNetwork {
 public:
  explicit PeerNetwork(int consoles, uint32_t seed = 1) : PeerNetwork(consoles, seed, ProcessNetworkPlace()) {}
  // Consoles in `elsewhere` run in another process at their address in
  // `place`: this one neither configures nor steps them.
  PeerNetwork(int consoles, uint32_t seed, NetworkPlace place, std::set<int> elsewhere = {});
  ~PeerNetwork();
  PeerNetwork(const PeerNetwork&) = delete;
  PeerNetwork& operator=(const PeerNetwork&) = delete;

  bool ok() const;
  bool here(int i) const { return elsewhere_.count(i) == 0; }
  NetworkPlace place() const { return place_; }
  int size() const { return static_cast<int>(machines_.size()); }
  PeerMachine& console(int i) { return *machines_[static_cast<size_t>(i)]; }
  uint32_t address(int i) const { return place_.first_address + static_cast<uint32_t>(i); }
  uint16_t port_base() const { return place_.port_base; }
  uint32_t frame() const { return frame_; }

  void Impair(int from, int to, const LinkImpairment& impairment);
  // The next frame: held datagrams that are due go on the wire, then
  // `frame` runs for each console in order.
  void Step(const std::function<void(int console)>& frame);
  // Every datagram a console handed to the network, as it went on the wire.
  const std::vector<netlib::OutgoingDatagram>& sent(int from) const { return sent_.at(from); }

 private:
  struct Held {
    uint32_t due;
    netlib::OutgoingDatagram datagram;
  };
  void Tap(int from, netlib::OutgoingDatagram&& d);
  int ConsoleAt(uint32_t address) const;

  NetworkPlace place_;
  std::set<int> elsewhere_;
  std::vector<std::unique_ptr<PeerMachine>> machines_;
  std::map<std::pair<int, int>, LinkImpairment> links_;
  std::map<int, std::vector<netlib::OutgoingDatagram>> sent_;
  std::deque<Held> held_;
  std::mt19937 random_;
  uint32_t frame_ = 0;
};

// Datagrams from addresses of the sender's choosing on loopback, as a
// stranger who spoofs them would send: one socket names each datagram's
// source, so a flood from thousands of addresses binds no socket each.
//
// Loopback hands a datagram to the receiving socket in the kernel's network
// work, which a busy machine defers past the send. A test that reads the
// receiving socket on its own thread right after sending asks for
// `kWaitForDelivery`: each send then returns once the datagram is in the
// receiver's queue (or dropped there), read off /proc/net/udp. Not for a
// socket that another thread reads meanwhile.
class SpoofedSender {
 public:
  enum Delivery { kNoWait, kWaitForDelivery };
  explicit SpoofedSender(Delivery delivery = kNoWait);
  ~SpoofedSender();
  SpoofedSender(const SpoofedSender&) = delete;
  SpoofedSender& operator=(const SpoofedSender&) = delete;
  bool ok() const { return fd_ >= 0; }
  // `to_port` is a host port.
  bool Send(uint32_t from, uint32_t to, uint16_t to_port, const std::vector<uint8_t>& bytes);

 private:
  int fd_ = -1;
  Delivery delivery_;
};

// Starts this test program again with only `test` selected and the given
// environment added (without this run's shard and report settings, so a
// sharded run's child still runs its test); returns the process, or -1.
pid_t SpawnPeerProcess(const std::string& test, const std::vector<std::pair<std::string, std::string>>& env);
// The process's exit status, -1 when it did not exit by itself. The process
// bounds its own run.
int WaitPeerProcess(pid_t process);
// Kills the process outright (SIGKILL) and reaps it; true when it was still
// running, so the kill is what ended it.
bool KillPeerProcess(pid_t process);

}  // namespace tb::test
