/*
 * Controls how long dead characters lie before they fade. CorpseLinger counts a body's guest timer
 * up towards zero and notes when it last saw the body; CorpseSlotsTick uses those notes to fade
 * one body early when too few character slots are free. The tick also scans the stage's AI lists
 * for characters that scripts wait for, and CorpseLinger lets those go at once. Both share
 * g_bodies, which is keyed by guest record address, so old entries are checked against the slot
 * before use.
 */
#include "tb_hooks/bodies.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ai_commands/ai_commands.h"
#include "game_hooks/game_hooks.h"
#include "rex/logging.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/hook_settings.h"

namespace tb::hooks {
namespace {

constexpr uint8_t kWaitForCharacter = 0x31;
constexpr uint8_t kListEnd = 0x04;
constexpr uint32_t kMaxLists = 512;
constexpr uint32_t kMaxCommands = 100000;
constexpr uint32_t kMaxMarkedId = 239;
constexpr uint32_t kTimerWord = 44;  // negative while dying, -1 right after death
constexpr uint32_t kInUseWord = 28;
constexpr int32_t kFadeNowTicks = 180;
constexpr int32_t kSeenWithinTicks = 4;

struct Bodies {
  std::array<uint8_t, 256> script_waits{};
  // The table address of the last scan, valid or not; a new scan starts when it changes.
  uint32_t scanned_table = 0;
  uint32_t tick = 0;
  std::unordered_map<uint32_t, uint32_t> dying;        // character -> tick last seen
  std::vector<std::pair<uint32_t, int32_t>> fading;    // character, ticks left
};
Bodies g_bodies;

// Also turns down 0, so null pointers need no test of their own.
bool guest_record_address(uint32_t a) { return a >= 0x40000000u && a <= 0x9EFFFFFFu; }

auto log() { return rex::GetLogger("krnl"); }

// Walks one list; true when it ended normally.
uint32_t walk_list(const uint8_t* base, uint32_t list) {
  // Counts ids marked for the first time, so an id that several lists wait for adds one; this is
  // what the function returns.
  uint32_t marked = 0;
  uint32_t at = list;
  for (uint32_t n = 0; n < kMaxCommands; ++n) {
    const uint8_t command = Load8(base, at);
    if (command == kListEnd) break;
    // Without a known length the next command can't be found, so the walk ends; ids marked so far
    // stay.
    if (command >= kAiCommandCount) {
      log()->warn("TBBODIES unknown AI command {:02X} at {:08X}", command, at);
      break;
    }
    if (command == kAiText) {
      // Text has no fixed length: the command byte, the characters and a zero. For "ab" k stops at
      // 3 and the walk moves on 4 bytes; with no zero within 255 bytes it moves on 257.
      uint32_t k = 1;
      while (k <= 255 && Load8(base, at + k) != 0) ++k;
      at += k <= 255 ? k + 1 : 257;
      continue;
    }
    if (command == kWaitForCharacter) {
      const uint8_t id = Load8(base, at + 1);
      if (id <= kMaxMarkedId && g_bodies.script_waits[id] == 0) {
        g_bodies.script_waits[id] = 1;
        ++marked;
      }
    }
    // At least one byte, so that a table length of 0 can't hold the walk in place.
    at += std::max<uint32_t>(1, AiCommandTableLength(command));
  }
  return marked;
}

void scan_scripted_chrs(const uint8_t* base) {
  const uint32_t header = Load32(base, kSetupHeaderWord);
  const uint32_t table = guest_record_address(header) ? Load32(base, header + 20) : 0;
  if (table == g_bodies.scanned_table) return;
  // Stored and cleared before the address check, so a missing table also drops the previous
  // stage's marks.
  g_bodies.scanned_table = table;
  g_bodies.script_waits.fill(0);
  if (!guest_record_address(table)) return;
  uint32_t lists = 0, marked = 0;
  for (; lists < kMaxLists; ++lists) {
    const uint32_t list = Load32(base, table + 8 * lists);
    if (!guest_record_address(list)) break;
    marked += walk_list(base, list);
  }
  log()->info("TBBODIES stage {}: {} AI lists, {} characters fade at once", LoadS32(base, kCurrentStage), lists,
              marked);
}

int32_t timer(const uint8_t* base, uint32_t chr) { return LoadS32(base, chr + kTimerWord); }
bool in_use(const uint8_t* base, uint32_t chr) { return Load32(base, chr + kInUseWord) != 0; }

}  // namespace

// Fades at most one body per call, and counts bodies already on their way out so that one shortage
// doesn't clear several.
void CorpseSlotsTick(uint8_t* base) {
  scan_scripted_chrs(base);
  const uint32_t records = Load32(base, kChrSlotsWord);
  const int32_t count = LoadS32(base, kChrSlotCountWord);
  if (!guest_record_address(records) || count < 1 || count > 200) {
    g_bodies.fading.clear();
    return;
  }
  ++g_bodies.tick;
  int32_t free = 0;
  for (int32_t i = 0; i < count; ++i)
    if (!in_use(base, records + kCharacterRecordSize * static_cast<uint32_t>(i))) ++free;

  uint32_t candidate = 0;
  int32_t candidate_timer = 0;
  for (auto it = g_bodies.dying.begin(); it != g_bodies.dying.end();) {
    const uint32_t chr = it->first;
    // Drops bodies CorpseLinger hasn't seen for more than 4 ticks, whose slot is free or whose
    // countdown is over; the address may belong to another character by then.
    const bool stays = g_bodies.tick - it->second <= static_cast<uint32_t>(kSeenWithinTicks) && in_use(base, chr) &&
                       timer(base, chr) <= -2;
    if (!stays) {
      it = g_bodies.dying.erase(it);
      continue;
    }
    // Timers are negative, so the largest has the least time left: of -900 and -60, the body at
    // -60 goes.
    if (candidate == 0 || timer(base, chr) > candidate_timer) {
      candidate = chr;
      candidate_timer = timer(base, chr);
    }
    ++it;
  }
  int32_t pending = 0;
  std::erase_if(g_bodies.fading, [&](auto& f) {
    // A slot that is free again is already in the free count and must not be counted as pending
    // too.
    if (!in_use(base, f.first)) return true;
    const bool stays = f.second-- > 1;
    if (stays) ++pending;
    return !stays;
  });
  if (candidate != 0 && free + pending < Settings().body_free_slots) {
    log()->info("TBBODIES {} guard slots free: chr {} fades now", free + pending,
                static_cast<int16_t>(Load16(base, candidate)));
    // A timer of 0 makes CorpseLinger return false from now on, which ends the lingering.
    Store32(base, candidate + kTimerWord, 0);
    g_bodies.fading.emplace_back(candidate, kFadeNowTicks);
    g_bodies.dying.erase(candidate);
  }
}

// True while the body is to stay. A timer of -1 means a fresh death; -2 and below is the countdown
// set here.
bool CorpseLinger(uint8_t* base, uint32_t chr) {
  const int32_t w = timer(base, chr);
  if (w >= 0) return false;
  const int16_t id = static_cast<int16_t>(Load16(base, chr));
  // The range check keeps negative ids and those above 255 out of the array.
  if (id >= 0 && id < 256 && g_bodies.script_waits[id] != 0) {
    if (w == -1) log()->info("TBBODIES chr {} died: a script waits for it, fades at once", id);
    return false;
  }
  if (w == -1) {
    const int32_t setting = Settings().body_seconds;
    const int32_t seconds = std::clamp(setting, 0, 600);
    log()->info("TBBODIES chr {} died: lies {} s", id, seconds);
    if (setting <= 0) return false;
    // 30 seconds give -1802. The extra 2 keeps even the shortest countdown clear of -1, which
    // would read as a new death.
    Store32(base, chr + kTimerWord, static_cast<uint32_t>(-(seconds * 60) - 2));
  } else {
    const int32_t step = std::max(1, LoadS32(base, kFrameStep));
    const int64_t next = int64_t{w} + step;
    // For the same reason a step that would reach -1 or more goes straight to 0.
    Store32(base, chr + kTimerWord, next < -1 ? static_cast<uint32_t>(next) : 0u);
  }
  g_bodies.dying[chr] = g_bodies.tick;
  return true;
}

void ResetBodiesForTesting() { g_bodies = {}; }

}  // namespace tb::hooks

TB_GUEST_FUNCTION(tb_corpse_linger) {
  ctx.r3.u64 = tb::hooks::CorpseLinger(base, ctx.r3.u32) ? 1 : 0;
}
