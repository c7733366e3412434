// Departures of other consoles' players from a network game, told on the
// screen: the lobby's countdown and the match go on without them, and a
// player who is not told sees a name vanish from the lobby or a player stop.
#include "tb_native_menu/player_departures.h"

#include <algorithm>
#include <vector>

#include "front_end_lobby/net_walk.h"
#include "front_end_lobby/network_front.h"
#include "net_records/peer_table.h"
#include "net_transport/net_objects.h"
#include "net_transport/net_transport.h"
#include "players/present_players.h"
#include "render_text/render_text.h"
#include "rex/logging.h"
#include "tb_hooks/host_tick.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/lobby_ready.h"

namespace tb::menu {
namespace {

struct Seen {
  uint32_t object;
  std::string name;
  bool host;
};

std::vector<Seen> g_seen;
std::string g_recent;
uint64_t g_recent_at = 0;

// The name as the network player holds it (bounded and printable by its copy).
std::string player_name(const uint8_t* base, uint32_t object) {
  std::string name;
  for (uint32_t i = 0; i < 15; ++i) {
    const uint8_t c = Load8(base, object + kNetPlayerName + i);
    if (c == 0) break;
    name += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return name.empty() ? "A player" : name;
}

// Each network player of another console.
template <typename F>
void each_other(PPCContext& ctx, uint8_t* base, F&& visit) {
  netfront::EachNetPlayer(ctx, base, netfront::kWalkLimit, [&](uint32_t, uint32_t o) {
    if (slots::NetObjectIsLocal.Call(ctx, base, o) == 0) visit(o);
  });
}

std::vector<Seen> others(PPCContext& ctx, uint8_t* base) {
  const uint32_t host = netfront::LobbyHostObject(ctx, base);
  std::vector<Seen> now;
  each_other(ctx, base, [&](uint32_t o) { now.push_back({o, player_name(base, o), o == host}); });
  return now;
}

const bool g_hooked = [] {
  hooks::AppendStep(hooks::TickSteps().lobby, [](rex::PPCContext& ctx, uint8_t* base) { NoteDepartures(ctx, base); });
  return true;
}();

}  // namespace

std::string NoteDepartures(PPCContext& ctx, uint8_t* base) {
  if (static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) != netfront::kSessionMode) {
    g_seen.clear();
    return {};
  }
  std::vector<Seen> now = others(ctx, base);
  std::vector<const Seen*> gone;
  bool host_gone = false;
  for (const Seen& s : g_seen) {
    const bool kept = std::any_of(now.begin(), now.end(), [&](const Seen& n) { return n.object == s.object; });
    if (kept) continue;
    host_gone = host_gone || s.host;
    gone.push_back(&s);
  }
  std::string names;
  // With the host gone the session ends under this console: the game tells that.
  if (!host_gone)
    for (const Seen* s : gone) names += (names.empty() ? "" : ", ") + s->name;
  // A host stays one while it is seen: a migration names the next host before
  // the old one's player goes, and the game's host-lost text tells of that.
  for (Seen& n : now)
    n.host = n.host || std::any_of(g_seen.begin(), g_seen.end(), [&](const Seen& s) { return s.object == n.object && s.host; });
  g_seen = std::move(now);
  if (names.empty()) return {};
  g_recent = names;
  g_recent_at = LobbyTickMs();
  PostNetNotice(ctx, base, names + " left the game");
  return names;
}

uint32_t OtherConsolesPlayers(PPCContext& ctx, uint8_t* base) {
  uint32_t n = 0;
  each_other(ctx, base, [&](uint32_t) { ++n; });
  return n;
}

std::string RecentDepartures() {
  return !g_recent.empty() && LobbyTickMs() - g_recent_at < kRecentDepartureMs ? g_recent : std::string();
}

void PostNetNotice(PPCContext& ctx, uint8_t* base, const std::string& text) {
  rex::GetLogger("net")->info("TBLINK the screen tells: {}", text);
  if (!EnsureCustomText(base, kNetNoticeText, text)) return;
  slots::PostTimedMessage.Call(ctx, base, kNetNoticeText, static_cast<uint8_t>(0), 1u, ImageFloat(base, kConst30B4));
}

void ResetDeparturesForTesting() {
  g_seen.clear();
  g_recent.clear();
  g_recent_at = 0;
}

}  // namespace tb::menu
