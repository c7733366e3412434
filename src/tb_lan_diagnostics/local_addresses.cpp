/*
 * Reads the system's interfaces and route table and turns them into host-order addresses, prefixes
 * and gateways. SystemNetworkSource bundles the two readers, and the parsing and filtering
 * functions work on what a source returns, so they run the same on test data. Failures travel as
 * data: an error number in InterfaceList, or an empty route text.
 */
#include "tb_lan_diagnostics/local_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

namespace tb {
namespace {

constexpr uint32_t kRouteGatewayFlag = 0x2;  // RTF_GATEWAY

InterfaceList read_interfaces() {
  InterfaceList list;
  ifaddrs* head = nullptr;
  if (getifaddrs(&head) != 0) {
    // errno is copied at once, before another library call can change it. There is no list to free
    // on this path.
    list.error = errno;
    return list;
  }
  for (const ifaddrs* a = head; a != nullptr; a = a->ifa_next) {
    if (a->ifa_name == nullptr) continue;
    NetworkInterface* entry = nullptr;
    // getifaddrs gives a node per address, so one interface can come up several times. Nodes are
    // merged by name in first-seen order. The pointer is looked up afresh for each node because
    // push_back may move the vector's elements.
    for (auto& i : list.interfaces)
      if (i.name == a->ifa_name) entry = &i;
    if (entry == nullptr) {
      list.interfaces.push_back({a->ifa_name, false, false, {}});
      entry = &list.interfaces.back();
    }
    entry->up = (a->ifa_flags & IFF_UP) != 0 && (a->ifa_flags & IFF_RUNNING) != 0;
    entry->loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
    // Skipped only after the flags are stored, so an interface without IPv4 is still listed, with
    // no addresses.
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    uint32_t mask = 0;
    if (a->ifa_netmask != nullptr && a->ifa_netmask->sa_family == AF_INET)
      mask = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr);
    entry->addresses.push_back({ntohl(in->sin_addr.s_addr), PrefixLength(mask)});
  }
  freeifaddrs(head);
  return list;
}

// A file that cannot be opened gives empty text, which ParseRouteGateways turns into an empty map.
std::string read_route_table() {
  std::ifstream in("/proc/net/route");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Eight hex digits are the most that fit 32 bits, and the whole field must be consumed: "0x1F" is
// refused because parsing stops at the x.
bool hex_field(std::string_view field, uint32_t& value) {
  if (field.empty() || field.size() > 8) return false;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
  return ec == std::errc() && end == field.data() + field.size();
}

bool listed(uint32_t address) {
  return address != 0 && (address >> 16) != 0xA9FEu && (address >> 24) != 0x7Fu;
}

}  // namespace

NetworkSource SystemNetworkSource() { return {read_interfaces, read_route_table}; }

std::string FormatIPv4(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
         "." + std::to_string(a & 0xFF);
}

// Counting stops at the first zero bit: 0xFFFFFF00 gives 24, and 0xFF00FF00 gives 8. The n < 32
// test comes first so the shift never reaches the word's width.
uint32_t PrefixLength(uint32_t netmask) {
  uint32_t n = 0;
  while (n < 32 && (netmask & (0x80000000u >> n)) != 0) ++n;
  return n;
}

std::map<std::string, uint32_t> ParseRouteGateways(std::string_view text) {
  std::map<std::string, uint32_t> gateways;
  bool header = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still parsed; the emptied text then ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (header) {  // the column names
      header = false;
      continue;
    }
    std::vector<std::string_view> fields;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      const size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      if (i > start) fields.push_back(line.substr(start, i - start));
    }
    uint32_t gateway = 0, flags = 0;
    if (fields.size() < 4 || !hex_field(fields[2], gateway) || !hex_field(fields[3], flags)) continue;
    // On a little-endian machine the field "0101A8C0" becomes 0xC0A80101 through ntohl, that is
    // 192.168.1.1. emplace leaves an existing entry alone, so an interface's first gateway route
    // wins.
    if ((flags & kRouteGatewayFlag) == 0 || gateway == 0) continue;
    // The kernel prints the address's bytes as a native word.
    gateways.emplace(std::string(fields[0]), ntohl(gateway));
  }
  return gateways;
}

std::vector<LocalIPv4Address> ListLocalIPv4Addresses(const NetworkSource& source) {
  std::vector<LocalIPv4Address> out;
  // Calling an empty std::function would throw, so a source without an interface reader gives an
  // empty list instead.
  if (!source.interfaces) return out;
  const InterfaceList list = source.interfaces();
  if (list.error != 0) return out;
  for (const auto& i : list.interfaces) {
    if (!i.up || i.loopback) continue;
    for (const auto& a : i.addresses)
      if (listed(a.address)) out.push_back({a.address, i.name});
  }
  return out;
}

std::vector<LocalIPv4Address> ListLocalIPv4Addresses() { return ListLocalIPv4Addresses(SystemNetworkSource()); }

}  // namespace tb
