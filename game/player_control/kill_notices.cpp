// The kill, death and self-kill counts of the current player with their
// one-line notices, and the on-screen message queue every part of the game
// writes to.
#include <initializer_list>
#include <string>
#include <variant>

#include "tb_pch.h"
#include "game_setup/game_setup.h"
#include "players/present_players.h"
#include "net_records/properties.h"
#include "render_text/text_bank.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"
#include "player_control/player_frame.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/hand_effects.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "player_control/view_steps.h"
#include "players/record_accessors.h"
#include "player_control/kill_notices.h"
#include "rex/logging.h"
#include "active_objects/active_objects.h"
#include "stage_objects/upper_calls.h"
#include "ai_commands/upper_calls.h"

namespace tb {
namespace {

constexpr uint32_t kKillFormat = 0x82003790;   // wide: a text and a count
constexpr uint32_t kDeathFormat = 0x820037A0;  // wide: a text, a count and a text
constexpr uint32_t kKillText = 39130, kFirstDeathText = 39131, kDeathTextA = 39132, kDeathTextB = 39133,
                   kSelfKillText = 39134;
// Counted in 16-bit units, so the buffer in show takes twice as many bytes.
constexpr uint32_t kNoticeUnits = 256;
constexpr uint32_t kMessageUnits = 100;
constexpr int32_t kMessageTicks = 120;
constexpr int32_t kStreakTicks = 120;
constexpr int32_t kNetModeRunning = 4;

// Replicated properties of the player-state object.
constexpr uint32_t kNetKills = 1544, kNetCarrierKills = 1596, kNetDeaths = 1908;

// Wraps the guest address in a type of its own, so the variant can tell a text from a count and
// PrintWide can refuse a mismatch.
struct WideText {
  uint32_t address;
};
using PrintArgument = std::variant<WideText, int32_t>;

// The bounded wide print of the notices: %s (%ls, %S) takes a wide text,
// %d, %i and %u a number, %% is a percent sign. A conversion with no
// argument left, or of another kind, prints nothing, so a format the
// player's files change cannot read past the values given.
void PrintWide(uint8_t* base, uint32_t dst, uint32_t units, uint32_t format,
               std::initializer_list<PrintArgument> args) {
  uint32_t n = 0;
  const auto put = [&](uint16_t unit) {
    // One unit stays reserved for the terminator: a buffer of 256 takes 255 characters and the
    // rest are dropped.
    if (n + 1 < units) Store16(base, dst + 2 * n++, unit);
  };
  const PrintArgument* next = args.begin();
  // The scan of the format is bounded as well as the output, so a format without a terminator
  // still ends. An address of 0 yields an empty string.
  for (uint32_t i = 0; format != 0 && i < 4 * units; ++i) {
    const uint16_t unit = Load16(base, format + 2 * i);
    if (unit == 0) break;
    if (unit != '%') {
      put(unit);
      continue;
    }
    uint16_t conversion = Load16(base, format + 2 * ++i);
    while (conversion == 'l' || conversion == 'h') conversion = Load16(base, format + 2 * ++i);
    // The format ended in the middle of a conversion; stopping here keeps the scan from running
    // past its terminator.
    if (conversion == 0) break;
    if (conversion == '%') {
      put('%');
      continue;
    }
    if (next == args.end()) continue;
    const PrintArgument& a = *next;
    if ((conversion == 's' || conversion == 'S') && std::holds_alternative<WideText>(a)) {
      // An argument is used up only by a conversion of its own kind. If the first argument is a
      // text, "%d %s" prints nothing for %d and the text for %s.
      ++next;
      const uint32_t text = std::get<WideText>(a).address;
      for (uint32_t k = 0; text != 0 && k < units; ++k) {
        const uint16_t c = Load16(base, text + 2 * k);
        if (c == 0) break;
        put(c);
      }
    } else if ((conversion == 'd' || conversion == 'i' || conversion == 'u') && std::holds_alternative<int32_t>(a)) {
      ++next;
      const int32_t v = std::get<int32_t>(a);
      // %u shows the same 32 bits as unsigned, so -1 prints as 4294967295.
      const std::string digits = conversion == 'u' ? std::to_string(static_cast<uint32_t>(v)) : std::to_string(v);
      for (char d : digits) put(static_cast<uint16_t>(d));
    }
  }
  if (units > 0) Store16(base, dst + 2 * n, 0);
}

struct Notices {
  PPCContext& ctx;
  uint8_t* base;
  PlayerRecord& player() const { return CurrentPlayerRecord(base); }
  // The stats address is loaded from guest memory at each call, so the accessor follows a change
  // of that word.
  PlayerStatsRecord& stats() const { return View<PlayerStatsRecord>(base, Load32(base, kMissionStats)); }
  bool several_players() { return static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)) > 1; }
  // A count that belongs to this console: no network multiplayer, or the
  // player is one of ours.
  bool counts_locally() {
    return slots::NetMultiplayerFlagGet.Call(ctx, base) == 0 || slots::CurrentPlayerNetValue.Call(ctx, base) != 0;
  }
  // Sends a value only in a network game in running mode, and only through a state object that is
  // found and local. The property's address is the object's address plus the given offset.
  void replicate(uint32_t property, int32_t value) {
    if (slots::IsNetworkGame.Call(ctx, base) == 0 ||
        static_cast<int32_t>(slots::NetModeGet.Call(ctx, base)) != kNetModeRunning)
      return;
    const uint32_t state = slots::FindNetPlayerStateForCurrentPlayer.Call(ctx, base);
    if (state == 0 || slots::NetObjectIsLocal.Call(ctx, base, state) == 0) return;
    slots::PropertySetInt32.Call(ctx, base, state + property, static_cast<int32_t>(value));
  }
  uint32_t text(uint32_t id) { return slots::TextById.Call(ctx, base, id); }
  void show(uint32_t format, std::initializer_list<PrintArgument> args) {
    // The text lives in this temporary guest frame. That is enough because QueueOnScreenMessage
    // copies it before returning; it keeps at most 100 of the 256 units.
    GuestFrame frame(ctx, 2 * kNoticeUnits);
    PrintWide(base, frame.locals(), kNoticeUnits, format, args);
    slots::ShowOnScreenMessage.Call(ctx, base, frame.locals());
  }
  // The gap since the previous kill, the kill-time history and the best
  // streak of kills within 120 ticks of the newest.
  void kill_times(int32_t now) {
    PlayerRecord& p = player();
    PlayerStatsRecord& s = stats();
    // AnnouncePlayerEvent raises the count before calling, so with a locally counted kill the
    // value 2 is the first that has an earlier kill to measure from.
    if (s.kill_count >= 2) {
      const uint32_t last = static_cast<uint32_t>(p.kill_times[0].get());
      // Subtracting as unsigned keeps the gap defined when the tick counter wraps.
      const int32_t gap = static_cast<int32_t>(static_cast<uint32_t>(now) - last);
      if (s.longest_kill_gap < gap) s.longest_kill_gap = gap;
      if (gap < s.shortest_kill_gap) s.shortest_kill_gap = gap;
    }
    // Shifts from the oldest slot down; the other direction would copy the newest time into all
    // four.
    for (uint32_t k = 3; k > 0; --k) p.kill_times[k] = p.kill_times[k - 1].get();
    p.kill_times[0] = now;
    int32_t streak = 1;
    for (uint32_t k = 1; k < 4; ++k) {
      const int32_t then = p.kill_times[k];
      // Each time is measured against the newest, not its neighbour, and -1 marks an unused slot.
      // At tick 500 with earlier times 450, 390 and 370 the gaps are 50, 110 and 130, so the
      // streak is 3. Four slots make 4 the highest streak.
      if (then == -1 || !(static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then)) < kStreakTicks))
        break;
      streak = static_cast<int32_t>(k) + 1;
    }
    if (streak > s.best_streak) s.best_streak = streak;
  }
};

}  // namespace
}  // namespace tb

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(AnnouncePlayerEvent) {
  Notices n{ctx, base};
  PlayerRecord& p = n.player();
  PlayerStatsRecord& s = n.stats();
  // The stats count is raised only where the kill belongs to this console, while the player's own
  // count below goes up in either case.
  if (n.counts_locally()) s.kill_count = s.kill_count + 1;
  p.kills = p.kills + 1;
  if (n.several_players()) {
    const int32_t now = static_cast<int32_t>(slots::GetFrameStamp.Call(n.ctx, n.base));
    n.show(kKillFormat, {WideText{n.text(kKillText)}, s.kill_count.get()});
    n.kill_times(now);
  }
  // The value sent is the stats count, not the player's own. It goes out without a notice too,
  // since replicate makes its own checks.
  n.replicate(kNetKills, s.kill_count);
}

TB_GUEST_SIGNED_FUNCTION(SelfKillNotice) {
  Notices n{ctx, base};
  PlayerRecord& p = n.player();
  p.self_kills = p.self_kills + 1;
  if (!n.several_players()) return;
  const int32_t now = static_cast<int32_t>(slots::GetFrameStamp.Call(n.ctx, n.base));
  n.show(kKillFormat, {WideText{n.text(kSelfKillText)}, p.self_kills.get()});
  // A self-kill enters the same time history, so it takes part in the streak and in the next gap,
  // though kill_count is left alone.
  n.kill_times(now);
}

TB_GUEST_SIGNED_FUNCTION(DeathCountNotice) {
  Notices n{ctx, base};
  PlayerRecord& p = n.player();
  p.deaths = p.deaths + 1;
  if (n.several_players()) {
    if (p.deaths == 1) {
      // The text itself serves as the format here. With no arguments, a conversion inside it
      // prints nothing.
      n.show(n.text(kFirstDeathText), {});
    } else {
      const uint32_t a = n.text(kDeathTextA);
      const uint32_t b = n.text(kDeathTextB);
      n.show(kDeathFormat, {WideText{a}, p.deaths.get(), WideText{b}});
    }
  }
  n.replicate(kNetDeaths, p.deaths);
}

TB_GUEST_SIGNED_FUNCTION(CarrierKillCount) {
  Notices n{ctx, base};
  PlayerStatsRecord& s = n.stats();
  if (n.counts_locally()) s.carrier_kills = s.carrier_kills + 1;
  n.replicate(kNetCarrierKills, s.carrier_kills);
}

TB_GUEST_SIGNED_FUNCTION(ShowOnScreenMessage, uint32_t text) {
  // Passes the current value of the message word as the font, so the font is settled when the
  // message is queued.
  slots::QueueOnScreenMessage.Call(ctx, base, text, Load32(base, tb::kMessageWord));
}

TB_GUEST_SIGNED_FUNCTION(QueueOnScreenMessage, uint32_t text, uint32_t font) {
  const bool one_player = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)) == 1;
  int32_t slot;
  if (one_player) {
    const int32_t count = static_cast<int32_t>(Load32(base, frame::kMessageCount));
    // With one player the messages form a ring of five. A sixth is dropped, so those still waiting
    // are not overwritten.
    if (count > 4) return;
    // A head or count out of the ring's range must still land in it.
    const int32_t head = static_cast<int32_t>(Load32(base, frame::kMessageHead));
    // The double remainder keeps the slot within 0 to 4 for negative sums too: head 3 with 4
    // waiting gives 7 % 5 = 2, and a sum of -1 gives 4.
    slot = ((head + count) % 5 + 5) % 5;
  } else {
    // Otherwise the player's index picks the slot, so a new message replaces that player's
    // previous one at once.
    slot = static_cast<int32_t>(slots::GetCurrentPlayerIndex.Call(ctx, base));
    if (slot < 0 || slot >= static_cast<int32_t>(frame::kMessageSlots)) {
      rex::GetLogger("player")->warn("On-screen message for player slot {} dropped", slot);
      return;
    }
  }
  const uint32_t dst = frame::kMessageTexts + frame::kMessageSlotBytes * static_cast<uint32_t>(slot);
  uint32_t n = 0;
  // Copies up to 100 units. A text address of 0 leaves n at 0 and stores an empty message.
  for (; text != 0 && n < kMessageUnits; ++n) {
    const uint16_t unit = Load16(base, text + 2 * n);
    if (unit == 0) break;
    Store16(base, dst + 2 * n, unit);
  }
  Store16(base, dst + 2 * n, 0);
  // Unit 100 is cleared as well, giving the slot a fixed end after any length of text; a slot
  // therefore needs room for 101 units.
  Store16(base, dst + 2 * kMessageUnits, 0);
  Store32(base, frame::kMessageFonts + 4 * static_cast<uint32_t>(slot), font);
  if (one_player) {
    // The count goes up after the text and font are in place, and it decides where the next
    // message lands. The head is not moved here.
    Store32(base, frame::kMessageCount, Load32(base, frame::kMessageCount) + 1);
  } else if (const uint32_t player = CurrentPlayerAddress(base); player != 0) {
    // Restarts this player's message time at 120 ticks, also when an earlier message was still
    // running.
    View<PlayerRecord>(base, player).hud_message_ticks = kMessageTicks;
  }
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_announce_player_event{tb::AiCommandsCallsUp().announce_player_event,
                                                      tb::slots::AnnouncePlayerEvent};
const tb::UpperRoutineFill fill_show_on_screen_message{tb::StageObjectsCallsUp().show_on_screen_message,
                                                       tb::slots::ShowOnScreenMessage};
}  // namespace
