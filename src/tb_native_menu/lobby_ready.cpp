// The online lobby's ready handshake and countdown, as hooks inside the
// game's lobby screens: the game's own start-flag and music properties
// carry the state between the machines, so nothing of the port's own goes
// over the network.
#include "tb_native_menu/lobby_ready.h"

#include <ctime>

#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/match_setup.h"
#include "front_end_lobby/network_front.h"
#include "lobby_control/lobby_cycle.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "front_end_setup/screen_controls.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "lobby_control/lobby_hooks.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "lobby_control/lobby_control.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "render_draw/render_draw.h"
#include "render_text/text_chain.h"
#include "rex/logging.h"
#include "tb_hooks/host_tick.h"
#include "tb_hooks/input_script.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/page_hooks.h"
#include "tb_native_menu/player_departures.h"
#include "tb_native_menu/prompt_text.h"

namespace tb::menu {
namespace {

constexpr uint32_t kPromptText = 61632, kOwnStateText = 61633, kReadyText = 61634, kHostText = 61635;
constexpr uint32_t kNotReadyText = 61636, kSplitNoteText = 61640;
constexpr uint32_t kLobbyScreen = 31, kCardScreen = 37;
constexpr uint32_t kAccept = 0xA000, kStart = 0x1000;
constexpr uint32_t kHostColour = 0x5A4A2AFF, kReadyColour = 0x2E7D32FF, kNotReadyColour = 0xC83232FF;
constexpr uint32_t kSplitNoteColour = 0x3A3020FF;
constexpr uint32_t kGameWaitingText = 40255;
constexpr int32_t kMusicPickLimit = 999;
constexpr float kBoxLeft = 383.0f, kBoxTop = 42.0f, kBoxBottom = 128.0f;
constexpr float kTagGap = 4.0f;  // between a tag and its card's name area

bool g_local_ready = false;
uint64_t g_countdown_start = 0, g_client_countdown_start = 0;
// Whether other consoles' players were there when the host's countdown began: a
// start that had some and has none left is called off rather than played alone.
bool g_start_had_others = false;
// The host's countdown is over and its start waits for the others to follow
// it into the match: nothing can call it back now but their leaving.
bool g_start_pending = false;
bool g_music_reset_pending = false;
std::function<uint64_t()> g_clock;

auto log() { return rex::GetLogger("krnl"); }

uint32_t start_flag_byte(uint32_t object) {
  return NetPlayerProperty(object, netfront::kStartFlagIndex) + kPropertyValueAt + 8;
}
uint32_t music_property(uint32_t object) { return NetPlayerProperty(object, netfront::kMusicIndex); }
uint32_t music_word(uint32_t object) { return music_property(object) + kPropertyValueAt + 8; }

bool is_host(PPCContext& ctx, uint8_t* base) { return slots::NetSessionActiveGet.Call(ctx, base) != 0; }
bool online(PPCContext& ctx, uint8_t* base) { return static_cast<uint32_t>(slots::NetModeGet.Call(ctx,
                                                                                                  base)) == netfront::kSessionMode; }
bool enough_players(PPCContext& ctx, uint8_t* base) {
  return slots::EnoughPlayersForGameType.Call(ctx, base) != 0;
}

// The host player's start flag is up (there is a host player).
bool host_started(const uint8_t* base, uint32_t host) {
  return host != 0 && Load8(base, start_flag_byte(host)) != 0;
}
bool in_box(const uint8_t* base) {
  const float x = LoadF32(base, kFrontEndCursorX), y = LoadF32(base, kFrontEndCursorY);
  return x >= kBoxLeft && y >= kBoxTop && y <= kBoxBottom;
}
void set_music(PPCContext& ctx, uint8_t* base, uint32_t host, int32_t value) {
  if (host != 0) slots::PropertySetInt32.Call(ctx, base, music_property(host), value);
}
void start_flags(PPCContext& ctx, uint8_t* base, uint32_t value) {
  slots::PlayersStartFlagSetAll.Call(ctx, base, value);
}
// A countdown stamp is never 0, which stands for none.
uint64_t stamp() {
  const uint64_t now = LobbyTickMs();
  return now != 0 ? now : 1;
}
int32_t seconds_since(uint64_t since) {
  const uint64_t elapsed = LobbyTickMs() - since;
  return elapsed <= kCountdownMs - 1 ? static_cast<int32_t>((kCountdownMs + 999 - elapsed) / 1000) : 1;
}

uint32_t music_list_length(const uint8_t* base) {
  uint32_t n = 0;
  while (n < kMusicListLimit && Load16(base, kRandomMusicList + 2 * n) != 0) ++n;
  return n;
}

void flip_ready() {
  g_local_ready = !g_local_ready;
}

// Why a start stops when players left: their names, else `otherwise`.
std::string left_or(const char* otherwise) {
  const std::string left = RecentDepartures();
  return left.empty() ? otherwise : left + " left";
}

void supervise(PPCContext& ctx, uint8_t* base) {
  const uint64_t elapsed = LobbyTickMs() - g_countdown_start;
  NoteDepartures(ctx, base);
  if (!enough_players(ctx, base)) {
    CancelCountdown(ctx, base, left_or("not enough players").c_str());
  } else if (NotReadyCount(ctx, base) > 0) {
    CancelCountdown(ctx, base, "a player is no longer ready");
  } else if (g_music_reset_pending && elapsed >= kMusicWithdrawMs) {
    set_music(ctx, base, netfront::LobbyHostObject(ctx, base), 0);
    g_music_reset_pending = false;
  } else if (elapsed >= kCountdownMs) {
    g_countdown_start = 0;
    g_start_pending = true;
    log()->info("TBLOBBY countdown over: starting the match");
  }
}

// A client counts from the moment it sees the host's start flag. The flag
// gone under a ready client's count means the host called the start off; a
// lost host (no host player) is the game's to tell.
void follow_host_countdown(PPCContext& ctx, uint8_t* base) {
  const uint32_t host = netfront::LobbyHostObject(ctx, base);
  if (host_started(base, host)) {
    if (g_client_countdown_start == 0) {
      g_client_countdown_start = stamp();
      log()->info("TBLOBBY the host's countdown started");
    }
    return;
  }
  if (g_client_countdown_start != 0 && host != 0 && g_local_ready) {
    log()->info("TBLOBBY countdown cancelled by the host");
    PostNetNotice(ctx, base, "Match start cancelled by the host");
  }
  g_client_countdown_start = 0;
}

void lobby_label(PPCContext& ctx, uint8_t* base, uint32_t id, float x, float y, uint32_t colour, float size) {
  TextChain chain(ctx, base);
  chain.Create(Load32(base, kMainFontWord), CustomTextAddress(id));
  chain.Step(slots::TextSetPosition, {x, y});
  chain.Step(slots::TextSetColour, {}, colour);
  chain.Step(slots::TextSetScale, {size});
  chain.Step(slots::TextSetWrapWidth, {400.0});
}

// A player's tag in the names' font and size on its name's line, ending a
// gap left of the card's name area, so it reads as the names do and the
// name it tags starts after it. A font too wide for the room before the
// area draws it smaller, so it never reaches the card before nor the edge.
void card_tag(PPCContext& ctx, uint8_t* base, uint32_t card, uint32_t id, uint32_t colour) {
  const auto area = PlayerCardNameArea(base, card);
  if (!area) return;
  const uint32_t font = Load32(base, menu::kFontB), text = CustomTextAddress(id);
  GuestFrame frame(ctx, 16);
  const uint32_t size = frame.locals();
  Store32(base, size, 0);
  Store32(base, size + 4, 0);
  {
    TextChain measure(ctx, base);
    measure.CreateSized(font, text, size, size + 4, ImageFloat(base, menu::kTextSize));
  }
  const float width = static_cast<float>(LoadS32(base, size)), height = static_cast<float>(LoadS32(base, size + 4));
  const float room = area->room - 2 * kTagGap;
  const bool fits = width <= room;
  TextChain chain(ctx, base);
  chain.Create(font, text);
  chain.Step(slots::TextSetPosition, {area->left - kTagGap - (fits ? width : room), area->y});
  chain.Step(slots::TextSetColour, {}, colour);
  if (!fits && room > 0) chain.Step(slots::TextSetScale, {height * room / width});
}

}  // namespace

uint64_t LobbyTickMs() {
  if (g_clock) return g_clock();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}
void SetLobbyClockForTesting(std::function<uint64_t()> clock) { g_clock = std::move(clock); }

void ResetLobbyReadyState(int32_t screen) {
  if (screen == static_cast<int32_t>(kLobbyScreen) || screen == static_cast<int32_t>(kCardScreen)) return;
  g_local_ready = false;
  g_countdown_start = 0;
  g_client_countdown_start = 0;
  g_start_pending = false;
}

void LobbyScreenStep(PPCContext& ctx, uint8_t* base, int32_t screen) {
  const bool lobby = screen == static_cast<int32_t>(kLobbyScreen) || screen == static_cast<int32_t>(kCardScreen);
  // The host's countdown stops on every console when the host leaves the
  // lobby: its start flags cleared, or the game would start the match from
  // the set-up page once the countdown no longer held it.
  if (g_countdown_start != 0 && !lobby) CancelCountdown(ctx, base, "the host left the lobby");
  // A client follows the host's count whether or not it draws.
  if (lobby && online(ctx, base) && !is_host(ctx, base)) follow_host_countdown(ctx, base);
  ResetLobbyReadyState(screen);
}

bool StartPending(PPCContext& ctx, uint8_t* base) {
  if (g_start_pending && !host_started(base, netfront::LobbyHostObject(ctx, base))) g_start_pending = false;
  return g_start_pending;
}

bool LocalReady() { return g_local_ready; }
uint64_t CountdownStart() { return g_countdown_start; }

void ToggleClientReady(PPCContext& ctx, uint8_t* base) {
  flip_ready();
  Sound(ctx, base, kMenuSound, 0);
  log()->info("TBLOBBY this player is {}", g_local_ready ? "ready" : "not ready");
}

void TestToggleReady() {
  flip_ready();
  log()->info("TBLOBBY this player is {} (test)", g_local_ready ? "ready" : "not ready");
}

uint32_t NotReadyCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t host = netfront::LobbyHostObject(ctx, base);
  const bool hosting = is_host(ctx, base);
  uint32_t n = 0;
  for (uint32_t slot = 0; slot < 4; ++slot) {
    const uint32_t o = slots::FindNetPlayerStateForPlayer.Call(ctx, base, slot);
    if (o == 0 || o == host) continue;
    if (hosting) {
      const uint32_t record = Load32(base, o + netfront::kObjectRecord);
      if (record != 0 && Load8(base, record + netfront::kRecordLocal) != 0) continue;
    }
    if (Load8(base, start_flag_byte(o)) == 0) ++n;
  }
  return n;
}

void CancelCountdown(PPCContext& ctx, uint8_t* base, const char* reason) {
  log()->info("TBLOBBY countdown cancelled ({})", reason);
  g_countdown_start = 0;
  g_start_pending = false;
  start_flags(ctx, base, 0);
  if (g_music_reset_pending) set_music(ctx, base, netfront::LobbyHostObject(ctx, base), 0);
  g_music_reset_pending = false;
  PostNetNotice(ctx, base, std::string("Match start cancelled: ") + reason);
}

int32_t CountdownSeconds(PPCContext& ctx, uint8_t* base) {
  const uint32_t host = netfront::LobbyHostObject(ctx, base);
  if (is_host(ctx, base)) {
    if (g_countdown_start != 0) return seconds_since(g_countdown_start);
    if (host_started(base, host)) return 1;
    SetMatchMusicChoice(-1);
    return 0;
  }
  follow_host_countdown(ctx, base);
  if (g_client_countdown_start == 0) {
    SetMatchMusicChoice(-1);
    return 0;
  }
  // A peer's pick is taken only as a track number the list can hold.
  const int32_t m = static_cast<int32_t>(Load32(base, music_word(host)));
  if (m >= 1 && m <= kMusicPickLimit && m != MatchMusicChoice() + 1) {
    SetMatchMusicChoice(m - 1);
    log()->info("TBLOBBY the host picked music track {}", m - 1);
  }
  return seconds_since(g_client_countdown_start);
}

std::string LobbyPromptText(PPCContext& ctx, uint8_t* base, int32_t seconds) {
  if (seconds > 0) return "Starting match in " + std::to_string(seconds);
  if (!is_host(ctx, base)) {
    if (!g_local_ready) return "Waiting for you to ready up";
    return NotReadyCount(ctx, base) > 0 ? "Ready - waiting for the others" : "Ready - waiting for the host to start";
  }
  const uint32_t n = NotReadyCount(ctx, base);
  if (n == 0) return {};
  return "Waiting for " + std::to_string(n) + (n == 1 ? " player" : " players") + " to get ready";
}

void ResetLobbyReadyForTesting() {
  g_local_ready = false;
  g_countdown_start = 0;
  g_client_countdown_start = 0;
  g_start_had_others = false;
  g_start_pending = false;
  g_music_reset_pending = false;
  g_clock = nullptr;
  SetMatchMusicChoice(-1);
  SetPromptShowsReadyState(false);
}

namespace {
const bool g_hooked = [] {
  hooks::AppendStep(hooks::TickSteps().lobby, [](rex::PPCContext& ctx, uint8_t* base) {
    LobbyScreenStep(ctx, base, static_cast<int32_t>(Load32(base, draw::kCurrentScreen)));
  });
  hooks::ScriptHooks().toggle_ready = TestToggleReady;
  return true;
}();
}  // namespace

}  // namespace tb::menu

using namespace tb;
using namespace tb::menu;

TB_GUEST_FUNCTION(ClientReadyFlagHook) { ctx.r3.u64 = g_local_ready ? 1 : 0; }

TB_GUEST_FUNCTION(tb_lobby_host_start) {
  const uint32_t mask_word = ctx.r3.u32;
  if (g_countdown_start != 0) supervise(ctx, base);
  // A start under way takes the host's input: no way back to the set-up page
  // (from where the match would start all the same) and no second countdown.
  if (StartPending(ctx, base)) {
    ctx.r3.u64 = 1;
    return;
  }
  if (in_box(base) || screen::Pressed(ctx, base, kStart)) {
    Store32(base, mask_word, Load32(base, mask_word) | kStart);
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(tb_lobby_start_request) {
  if (g_countdown_start == 0 && !StartPending(ctx, base)) {
    const uint32_t n = NotReadyCount(ctx, base);
    if (n > 0) {
      log()->info("TBLOBBY START: {} player(s) not ready", n);
    } else {
      const uint32_t count = music_list_length(base);
      const int32_t index = count > 0 ? static_cast<int32_t>(LobbyTickMs() % count) : -1;
      SetMatchMusicChoice(index);
      g_countdown_start = stamp();
      g_start_had_others = OtherConsolesPlayers(ctx, base) != 0;
      start_flags(ctx, base, 1);
      if (index >= 0) {
        set_music(ctx, base, netfront::LobbyHostObject(ctx, base), index + 1);
        g_music_reset_pending = true;
      }
      log()->info("TBLOBBY countdown started (music track {})", index);
    }
  }
  ctx.r3.u64 = 1;
}

TB_GUEST_FUNCTION(ReadyButtonHook) {
  if (in_box(base)) {
    Store32(base, kPointerOnPrompt1, 1);
    if (screen::Pressed(ctx, base, kAccept | kStart)) ToggleClientReady(ctx, base);
    ctx.r3.u64 = 1;
    return;
  }
  if (screen::Pressed(ctx, base, kStart)) {
    ToggleClientReady(ctx, base);
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(LobbyPromptHook) {
  const uint32_t word = ctx.r3.u32;
  if (Load32(base, word) == slots::TextById.Call(ctx, base, kGameWaitingText)) return;
  const std::string text = LobbyPromptText(ctx, base, CountdownSeconds(ctx, base));
  if (text.empty() || !EnsureCustomText(base, kPromptText, text)) return;
  Store32(base, word, CustomTextAddress(kPromptText));
}

TB_GUEST_FUNCTION(LobbyCardTextsHook) {
  if (!online(ctx, base) || !EnsureCustomTextBlock(base)) return;
  if (!is_host(ctx, base) && enough_players(ctx, base)) {
    SetCustomText(base, kOwnStateText, g_local_ready ? "READY" : "NOT READY");
    SetPromptShowsReadyState(true);
    TB_CALL(DrawPromptFirst);
    SetPromptShowsReadyState(false);
  }
  SetCustomText(base, kReadyText, "READY");
  SetCustomText(base, kHostText, "HOST");
  SetCustomText(base, kNotReadyText, "NOT READY");
  SetCustomText(base, kSplitNoteText, "Split requires 2 local players.");
  const uint32_t host = netfront::LobbyHostObject(ctx, base);
  for (uint32_t slot = 0; slot < 4; ++slot) {
    const uint32_t o = slots::FindNetPlayerStateForPlayer.Call(ctx, base, slot);
    if (o == 0) continue;
    const bool ready = Load8(base, start_flag_byte(o)) != 0;
    const uint32_t id = o == host ? kHostText : ready ? kReadyText : kNotReadyText;
    const uint32_t colour = o == host ? kHostColour : ready ? kReadyColour : kNotReadyColour;
    card_tag(ctx, base, slot, id, colour);
  }
  lobby_label(ctx, base, kSplitNoteText, 50.0f, 310.0f, kSplitNoteColour, 10.0f);
}

TB_GUEST_FUNCTION(CountdownJustStartedHook) {
  ctx.r3.u64 = g_countdown_start != 0 && LobbyTickMs() - g_countdown_start < kCountdownMs ? 1 : 0;
}

// A player who leaves in the countdown's last moments, or whose console is
// lost in it, is removed once the countdown is over and the host waits for
// the others to follow it into the match; with nobody else left the host
// would play a network match alone.
TB_GUEST_FUNCTION(StartCalledOffHook) {
  bool off = g_start_had_others && is_host(ctx, base);
  if (off) {
    NoteDepartures(ctx, base);
    off = OtherConsolesPlayers(ctx, base) == 0;
  }
  if (off) {
    g_start_had_others = false;
    CancelCountdown(ctx, base, left_or("every other player left").c_str());
  }
  ctx.r3.u64 = off ? 1 : 0;
}
