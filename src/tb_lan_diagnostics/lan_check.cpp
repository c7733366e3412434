/*
 * Builds the start-up LAN report as a list of text lines and writes it to the log. The two steps
 * are separate: LanCheckLines turns a NetworkSource into lines without logging, so a test can
 * check the wording with a source of its own, and RunLanCheck logs them. During static
 * initialisation StartLanCheck is stored in Services().start_lan_check, and the check runs once
 * that hook is called.
 */
#include "tb_lan_diagnostics/lan_check.h"

#include <system_error>
#include <thread>

#include "rex/logging.h"
#include "tb_app/app_services.h"

namespace tb {
namespace {

constexpr const char* kCategory = "core";

// This system keeps no network categories: every adapter shows none.
constexpr const char* kNoProfile = "no network profile";

void log_networks(const NetworkSource& source, std::vector<LanCheckLine>& out) {
  const InterfaceList list = source.interfaces ? source.interfaces() : InterfaceList{};
  if (list.error != 0) {
    out.push_back({true, "[lan-check] could not list this PC's networks (error " +
                             std::to_string(static_cast<unsigned>(list.error)) + ")"});
    // Stops here so that a failed listing is not also reported as "no connected network".
    return;
  }
  const auto gateways = ParseRouteGateways(source.route_table ? source.route_table() : std::string());
  unsigned counted = 0;
  // Addresses are not filtered as ListLocalIPv4Addresses does it: a 169.254.x.x address is shown
  // here and its interface counts as a network.
  for (const auto& i : list.interfaces) {
    if (!i.up || i.loopback) continue;
    std::string addresses;
    for (const auto& a : i.addresses) {
      if (!addresses.empty()) addresses += ", ";
      addresses += FormatIPv4(a.address) + "/" + std::to_string(a.prefix);
    }
    // An interface that is up without an IPv4 address gets no line and is not counted, so a PC
    // with only such interfaces gets the warning below.
    if (addresses.empty()) continue;
    const auto g = gateways.find(i.name);
    const std::string gateway = g == gateways.end() ? "none" : FormatIPv4(g->second);
    out.push_back({false, "[lan-check] network '" + i.name + "' (" + i.name + "): " + addresses + ", gateway " +
                              gateway + ", " + kNoProfile});
    ++counted;
  }
  if (counted == 0) out.push_back({true, "[lan-check] no connected network with an IPv4 address"});
}

// No per-program firewall policy can be read on this system.
void log_firewall(std::vector<LanCheckLine>& out) {
  out.push_back({false, "[lan-check] firewall rules are not read on this system; one may still block the game's LAN traffic"});
}

}  // namespace

void AppendProfileName(int32_t mask, std::string& text, int32_t bit, std::string_view name) {
  if ((mask & bit) == 0) return;
  if (!text.empty()) text += "+";
  text += name;
}

std::string ProfileTypesText(int32_t mask) {
  // Tested first because kProfileAll holds all three named bits and would otherwise read
  // "Private+Public+Domain". A mask of 6 gives "Private+Public"; a mask of 8 has no named bit and
  // gives "none".
  if (mask == kProfileAll) return "all networks";
  std::string text;
  AppendProfileName(mask, text, kProfilePrivate, "Private");
  AppendProfileName(mask, text, kProfilePublic, "Public");
  AppendProfileName(mask, text, kProfileDomain, "Domain");
  return text.empty() ? "none" : text;
}

std::vector<LanCheckLine> LanCheckLines(const NetworkSource& source) {
  std::vector<LanCheckLine> out;
  log_networks(source, out);
  log_firewall(out);
  return out;
}

void RunLanCheck(const NetworkSource& source) {
  rex::RegisterLogCategory(kCategory);
  for (const auto& line : LanCheckLines(source)) {
    spdlog::logger* log = rex::GetLoggerRaw(kCategory);
    if (log == nullptr) continue;
    if (line.warning) {
      log->warn("{}", line.text);
    } else {
      log->info("{}", line.text);
    }
  }
}

void StartLanCheck() {
  try {
    // The lambda captures nothing and makes its source inside the thread, so the detached thread
    // holds no reference to the caller's locals.
    std::thread([] { RunLanCheck(SystemNetworkSource()); }).detach();
  } catch (const std::system_error& e) {
    rex::GetLogger(kCategory)->warn("[lan-check] the check could not start ({}); start-up goes on", e.what());
  }
}

namespace {
// The initialiser is run for its side effect, filling the hook; the bool only gives it a variable
// to initialise.
const bool g_filled = [] {
  Services().start_lan_check = StartLanCheck;
  return true;
}();
}  // namespace

}  // namespace tb
