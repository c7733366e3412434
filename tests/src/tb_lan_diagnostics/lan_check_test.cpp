#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tb_app/app_services.h"
#include "tb_lan_diagnostics/lan_check.h"
#include "tb_lan_diagnostics/local_addresses.h"
#include "support/guest_bench.h"

namespace {

using tb::InterfaceList;
using tb::NetworkInterface;

constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

// The kernel's route table as it prints it on a little-endian machine.
constexpr const char* kRoutes =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
    "eth0\t00000000\t0201A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n";

tb::NetworkSource Source(std::vector<NetworkInterface> interfaces, std::string routes = kRoutes, int error = 0) {
  return {[=] { return InterfaceList{error, interfaces}; }, [=] { return routes; }};
}

NetworkInterface Up(std::string name, std::vector<tb::InterfaceAddress> addresses) {
  return {std::move(name), true, false, std::move(addresses)};
}

std::vector<std::string> Texts(const std::vector<tb::LanCheckLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back((l.warning ? "W " : "I ") + l.text);
  return out;
}

// A text that ends right where a page no one may read begins: a read past
// its end faults.
class PageEnd {
 public:
  explicit PageEnd(std::string_view text) {
    page_ = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* pages = ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED || text.size() > page_) return;
    base_ = static_cast<char*>(pages);
    ::mprotect(base_ + page_, page_, PROT_NONE);
    char* start = base_ + page_ - text.size();
    std::memcpy(start, text.data(), text.size());
    view_ = {start, text.size()};
  }
  ~PageEnd() {
    if (base_ != nullptr) ::munmap(base_, 2 * page_);
  }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;
  std::string_view view() const { return view_; }

 private:
  size_t page_ = 0;
  char* base_ = nullptr;
  std::string_view view_;
};

const std::string kFirewall =
    "I [lan-check] firewall rules are not read on this system; one may still block the game's LAN traffic";

TEST(LocalAddresses, KeepsUsableAddressesOfUpInterfacesInOrder) {
  NetworkInterface loopback{"lo", true, true, {{Ip(127, 0, 0, 1), 8}}};
  NetworkInterface unplugged{"eth1", false, false, {{Ip(10, 0, 0, 5), 8}}};
  auto source = Source({loopback, unplugged, Up("wlan0", {{Ip(169, 254, 3, 4), 16}, {0, 0}}),
                        Up("eth0", {{Ip(192, 168, 1, 20), 24}, {Ip(10, 0, 0, 7), 8}})});
  const auto list = tb::ListLocalIPv4Addresses(source);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].address, Ip(192, 168, 1, 20));
  EXPECT_EQ(list[0].name, "eth0");
  EXPECT_EQ(list[1].address, Ip(10, 0, 0, 7));
  EXPECT_TRUE(tb::ListLocalIPv4Addresses(Source({loopback})).empty());
  // A loopback address is left out on any interface; its neighbours are not.
  const auto beside = tb::ListLocalIPv4Addresses(
      Source({Up("eth2", {{Ip(126, 255, 255, 255), 8}, {Ip(127, 5, 0, 1), 8}, {Ip(128, 0, 0, 1), 8}})}));
  ASSERT_EQ(beside.size(), 2u);
  EXPECT_EQ(beside[0].address, Ip(126, 255, 255, 255));
  EXPECT_EQ(beside[1].address, Ip(128, 0, 0, 1));
  EXPECT_TRUE(tb::ListLocalIPv4Addresses(Source({Up("eth0", {{Ip(10, 0, 0, 5), 8}})}, kRoutes, 5)).empty());
  EXPECT_TRUE(tb::ListLocalIPv4Addresses(tb::NetworkSource{}).empty()) << "a source that lists nothing";
}

TEST(LocalAddresses, FormatsAndMeasuresMasks) {
  EXPECT_EQ(tb::FormatIPv4(0), "0.0.0.0");
  EXPECT_EQ(tb::FormatIPv4(0xFFFFFFFF), "255.255.255.255");
  EXPECT_EQ(tb::FormatIPv4(0x0A000005), "10.0.0.5");
  EXPECT_EQ(tb::PrefixLength(0xFFFFFF00), 24u);
  EXPECT_EQ(tb::PrefixLength(0xFFFFFFFF), 32u);
  EXPECT_EQ(tb::PrefixLength(0), 0u);
}

TEST(LocalAddresses, RouteTableGivesTheFirstGatewayOfEachInterface) {
  const auto g = tb::ParseRouteGateways(kRoutes);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g.at("eth0"), Ip(192, 168, 1, 1));
  // Short, non-hex and gateway-less lines are passed over.
  EXPECT_TRUE(tb::ParseRouteGateways("Iface\n\nwlan0 00000000 ZZ 0003\nx\t0\t0101A8C0\t0001\n").empty());
  EXPECT_TRUE(tb::ParseRouteGateways("").empty());
  // A word that stops before its field's end is no word, though its digits
  // read; a line of three fields has no flags.
  EXPECT_TRUE(tb::ParseRouteGateways("Iface\n"
                                     "eth7\t00000000\t0101A8CZ\t0003\n"
                                     "eth8\t00000000\t0101A8C0\t3Z\n"
                                     "eth9\t00000000\t0101A8C0\n")
                  .empty());
  // A line may end in blanks, or in its fourth field right at the line's
  // end, with or without a newline after it.
  const auto ends = tb::ParseRouteGateways(
      "Iface\tDestination\tGateway\tFlags\n"
      "eth1\t00000000\t0301A8C0\t0003\t\r\n"
      "eth2\t00000000\t0401A8C0\t0003\n"
      "eth3\t00000000\t0501A8C0\t0003");
  EXPECT_EQ(ends, (std::map<std::string, uint32_t>{
                      {"eth1", Ip(192, 168, 1, 3)}, {"eth2", Ip(192, 168, 1, 4)}, {"eth3", Ip(192, 168, 1, 5)}}));
  // A field is a word of at most eight digits: a ninth is no route's, even
  // a leading zero.
  EXPECT_EQ(tb::ParseRouteGateways("Iface\tDestination\tGateway\tFlags\n"
                                   "eth4\t00000000\t0601A8C0\t00000003\n"
                                   "eth5\t00000000\t00701A8C0\t0003\n"
                                   "eth6\t00000000\t0801A8C0\t000000003\n"),
            (std::map<std::string, uint32_t>{{"eth4", Ip(192, 168, 1, 6)}}));
  // The first line is the column names, whatever it reads as.
  EXPECT_TRUE(tb::ParseRouteGateways("eth0\t00000000\t0101A8C0\t0003\n").empty());
  // A field may be one character long; a line of three fields after a route
  // is still no route.
  EXPECT_EQ(tb::ParseRouteGateways("Iface\tDestination\tGateway\tFlags\n"
                                   "e\t0\t0901A8C0\t3\n"
                                   "eth0\t00000000\t0101A8C0\t0003\n"
                                   "eth1\t00000000\t0201A8C0\n"),
            (std::map<std::string, uint32_t>{{"e", Ip(192, 168, 1, 9)}, {"eth0", Ip(192, 168, 1, 1)}}));
  // Nothing past the text is read: here the next byte cannot be, after a
  // last line that ends in a blank or in its last field.
  for (const char* last : {"eth3\t00000000\t0501A8C0\t0003\t", "eth3\t00000000\t0501A8C0\t0003"}) {
    const PageEnd text(std::string("Iface\n") + last);
    EXPECT_EQ(tb::ParseRouteGateways(text.view()), (std::map<std::string, uint32_t>{{"eth3", Ip(192, 168, 1, 5)}}))
        << last;
  }
}

TEST(LanCheck, NetworkLinesNameAddressesGatewayAndProfile) {
  auto lines = Texts(tb::LanCheckLines(Source({Up("eth0", {{Ip(192, 168, 1, 20), 24}}),
                                               Up("wlan0", {{Ip(169, 254, 3, 4), 16}, {Ip(10, 1, 2, 3), 8}})})));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "I [lan-check] network 'eth0' (eth0): 192.168.1.20/24, gateway 192.168.1.1, no network profile",
                       "I [lan-check] network 'wlan0' (wlan0): 169.254.3.4/16, 10.1.2.3/8, gateway none, no network "
                       "profile",
                       kFirewall}));
}

TEST(LanCheck, NoUsableAdapterAndUnreadableListWarnOnce) {
  NetworkInterface empty = Up("eth0", {});
  NetworkInterface down{"eth1", false, false, {{Ip(10, 0, 0, 5), 8}}};
  EXPECT_EQ(Texts(tb::LanCheckLines(Source({empty, down}))),
            (std::vector<std::string>{"W [lan-check] no connected network with an IPv4 address", kFirewall}));
  EXPECT_EQ(Texts(tb::LanCheckLines(Source({}, kRoutes, 13))),
            (std::vector<std::string>{"W [lan-check] could not list this PC's networks (error 13)", kFirewall}));
  EXPECT_EQ(Texts(tb::LanCheckLines(tb::NetworkSource{})),
            (std::vector<std::string>{"W [lan-check] no connected network with an IPv4 address", kFirewall}))
      << "a source that lists nothing";
}

// The check's lines reach the log at their own levels.
TEST(LanCheck, WarningsAreLoggedAsWarnings) {
  tb::test::LogCapture log;
  tb::RunLanCheck(Source({Up("eth0", {})}));
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.starts_with("warning|") && l.ends_with("no connected network with an IPv4 address");
                          }),
            1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("info|") && l.find("firewall") != l.npos; }),
            1);
}

TEST(LanCheck, TheAppStartsItThroughItsServices) { EXPECT_TRUE(tb::Services().start_lan_check); }

TEST(LanCheck, ProfileTexts) {
  EXPECT_EQ(tb::ProfileTypesText(6), "Private+Public");
  EXPECT_EQ(tb::ProfileTypesText(5), "Public+Domain");
  EXPECT_EQ(tb::ProfileTypesText(0x7FFFFFFF), "all networks");
  EXPECT_EQ(tb::ProfileTypesText(0x7FFFFFFE), "Private+Public");
  EXPECT_EQ(tb::ProfileTypesText(8), "none");
}

TEST(LanCheck, TheSystemSourceReadsThisMachine) {
  // The machine's own interfaces: whatever they are, the list keeps its rules.
  for (const auto& a : tb::ListLocalIPv4Addresses()) {
    EXPECT_NE(a.address >> 24, 127u);
    EXPECT_NE(a.address >> 16, 0xA9FEu);
    EXPECT_FALSE(a.name.empty());
  }
  // Every machine lists its loopback interface, 127.0.0.1/8 on it.
  const tb::InterfaceList list = tb::SystemNetworkSource().interfaces();
  EXPECT_EQ(list.error, 0);
  bool loopback_address = false;
  std::set<std::string> names;
  for (const auto& i : list.interfaces) EXPECT_TRUE(names.insert(i.name).second) << i.name << " listed twice";
  for (const auto& i : list.interfaces)
    for (const auto& a : i.addresses)
      if (a.address == 0x7F000001u && a.prefix == 8) {
        loopback_address = true;
        EXPECT_TRUE(i.loopback) << i.name;
        EXPECT_TRUE(i.up) << i.name;
        // Its other kinds of address (the link's, IPv6) are no IPv4 ones.
        for (const auto& other : i.addresses) EXPECT_EQ(other.address >> 24, 127u) << i.name;
      }
  EXPECT_TRUE(loopback_address);
}

// A system that cannot list its networks (here: no descriptor is left for the
// query's socket) gives its cause, not an empty list that looks like no network.
TEST(LanCheck, TheSystemSourceGivesTheCauseWhenTheListCannotBeRead) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit none{};
    ::getrlimit(RLIMIT_NOFILE, &none);
    none.rlim_cur = 0;
    if (::setrlimit(RLIMIT_NOFILE, &none) != 0) ::_exit(100);
    const tb::InterfaceList list = tb::SystemNetworkSource().interfaces();
    ::_exit(list.interfaces.empty() ? std::min(list.error, 99) : 101);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EMFILE);
}

// The menu reads the list each time it shows the LAN page: every read hands
// back what the system gave it (the child has one thread, so the heap
// moves only with these reads).
TEST(LanCheck, TheSystemSourceKeepsNothingOfARead) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr int kReads = 100;
    tb::SystemNetworkSource().interfaces();
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < kReads; ++i) tb::SystemNetworkSource().interfaces();
    const size_t after = mallinfo2().uordblks;
    ::_exit(after < before + kReads * 64 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
