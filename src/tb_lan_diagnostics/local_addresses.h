#pragma once
// The PC's IPv4 addresses that other PCs on the LAN could use, and the
// interfaces and gateways they come from. The system is read through a
// source that tests fill.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

struct LocalIPv4Address {
  uint32_t address = 0;  // host byte order
  std::string name;      // the interface's name
};

struct InterfaceAddress {
  uint32_t address = 0;  // host byte order
  uint32_t prefix = 0;   // bits of the netmask
};

// One network interface as the system lists it, addresses in its order.
struct NetworkInterface {
  std::string name;
  bool up = false;  // administratively up and with a carrier
  bool loopback = false;
  std::vector<InterfaceAddress> addresses;
};

struct InterfaceList {
  int error = 0;  // 0, or the system's error number
  std::vector<NetworkInterface> interfaces;
};

struct NetworkSource {
  std::function<InterfaceList()> interfaces;
  std::function<std::string()> route_table;  // the text of the kernel's IPv4 route table
};

// getifaddrs and /proc/net/route.
NetworkSource SystemNetworkSource();

// Dotted decimal, most significant byte first.
std::string FormatIPv4(uint32_t address);

// Leading one bits of a netmask in host byte order.
uint32_t PrefixLength(uint32_t netmask);

// The first gateway of each interface in the route table's text, in host
// byte order. Lines that do not read as routes are passed over.
std::map<std::string, uint32_t> ParseRouteGateways(std::string_view text);

// Addresses of interfaces that are up and not loopback, without 0.0.0.0,
// 169.254.0.0/16 and 127.0.0.0/8; in the system's order. Never fails: an
// unreadable system gives none.
std::vector<LocalIPv4Address> ListLocalIPv4Addresses(const NetworkSource& source);
std::vector<LocalIPv4Address> ListLocalIPv4Addresses();

}  // namespace tb
