// The stuck-character log: AI list changes and characters that stand still
// in a go-to action, read from guest memory once a second.
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "game_state.h"
#include "rex/memory.h"
#include "tb_hooks/diagnostics_env.h"
#include "tb_hooks/frame_statistics.h"
#include "tb_hooks/watchdog.h"

namespace tb::diag {
namespace {

constexpr uint32_t kStageTableStart = 0x82857E00;
constexpr uint32_t kStageTableEnd = 0x828587FC;
constexpr uint32_t kFrontEndStage = 90;
constexpr uint32_t kWalkLimit = 2000;
// Log lines allowed per 60 working passes, shared by list changes and standstill reports.
constexpr uint32_t kLineBudget = 60;

// What the last look at a character found; `still` counts looks in a row without movement,
// `reports` the lines logged for that standstill.
struct NpcTrack {
  float x = 0, y = 0, z = 0;
  uint32_t still = 0;
  uint32_t ai_list = 0;
  uint32_t reports = 0;
};

struct NpcLogState {
  uint32_t passes = 0;
  bool flag = false;
  uint32_t stage = 0;
  bool stage_known = false;
  uint32_t ai_table = 0;
  uint32_t budget = 0;
  uint32_t minute = 0;
  std::unordered_map<uint32_t, NpcTrack> tracks;
};
NpcLogState g_npc;

bool in_image(uint32_t a) { return a >= 0x82000000 && a <= 0x831FFFFF; }
bool in_heap(uint32_t a) { return a >= 0x40000000 && a <= 0x4FFFFFFF; }

// Reads after the range tests alone: the whole guest space is mapped, so
// an address in range that holds nothing reads as zeros.
uint32_t word(uint32_t address) {
  uint8_t* base = Env().guest_base ? Env().guest_base() : nullptr;
  return base ? rex::Load32(base, address) : 0;
}
float float_word(uint32_t address) {
  const uint32_t bits = word(address);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
// Guest words are big-endian, so the lowest address holds the top byte: for an address ending in 1
// the shift is 8 * (3 - 1) = 16, the second byte from the top.
uint8_t byte_at(uint32_t address) { return uint8_t(word(address & ~3u) >> (8 * (3 - (address & 3)))); }

bool npc_flag_on() {
  const auto& get = Env().get_flag;
  const auto text = get ? get("npc_path_log") : std::nullopt;
  return text && (*text == "1" || *text == "yes" || *text == "true");
}

// A stage number alone may turn up in other fields, so a match counts only if the words 4 and 24
// bytes on are also pointers in their expected ranges. 0 switches the log off for the stage.
uint32_t find_ai_table(uint32_t stage) {
  if (stage == kFrontEndStage) return 0;
  for (uint32_t a = kStageTableStart; a <= kStageTableEnd; a += 4) {
    if (word(a) != stage) continue;
    const uint32_t next = word(a + 4), setup = word(a + 24);
    if (next >= 0x82000000 && next <= 0x8200FFFF && setup >= 0x82C00000 && setup <= 0x82E7FFFF) return word(setup + 20);
  }
  return 0;
}

// Takes the entry with the highest address not above `list`, so the table need not be sorted and a
// pointer into a list's middle still finds it: with entries at 0x1000 and 0x1400, 0x1200 gives the
// first one's id. -1 when none fits.
int32_t list_id(uint32_t table, uint32_t list) {
  uint32_t best = 0;
  int32_t id = -1;
  for (uint32_t i = 0; i < 512; ++i) {
    const uint32_t address = word(table + 8 * i);
    if (address == 0) break;
    if (address <= list && address >= best) {
      best = address;
      id = int32_t(word(table + 8 * i + 4));
    }
  }
  return id;
}

void look_at(NpcLogState& s, uint32_t record) {
  const uint32_t c = word(record + 8);
  // The character must point back at this record; a link that holds in one direction only is
  // skipped.
  if (!in_heap(c) || word(c + 24) != record) return;
  const int16_t id = int16_t(word(c) >> 16);
  const uint8_t action = byte_at(c + 7);
  const uint32_t ai_list = word(c + 260);
  const uint16_t step = uint16_t(word(c + 264) >> 16);
  const float x = float_word(record + 12), y = float_word(record + 16), z = float_word(record + 20);
  // A first look creates a zeroed track, and its ai_list of 0 keeps that look from being logged as
  // a change.
  NpcTrack& t = s.tracks[c];
  if (ai_list != t.ai_list) {
    if (t.ai_list != 0 && s.budget < kLineBudget) {
      ++s.budget;
      if (auto* log = KernelLog())
        log->info("tb npc: chr {} now on AI list {:04X} (action {}, at {:.0f},{:.0f},{:.0f})", id,
                  uint32_t(list_id(s.ai_table, ai_list)), action, x, y, z);
    }
    // Stored even when the budget is spent, so a change that went unlogged is not reported later.
    t.ai_list = ai_list;
  }
  // Measured against the previous look, not the start of the standstill: a drift of 0.5 + 0 + 1.0
  // = 1.5 per look still counts as standing.
  const bool moved = std::fabs(x - t.x) + std::fabs(y - t.y) + std::fabs(z - t.z) > 2.0f;
  t.x = x;
  t.y = y;
  t.z = z;
  if (moved || (action != 13 && action != 15)) {
    t.still = 0;
    t.reports = 0;
    return;
  }
  ++t.still;
  // One line at 15 looks and a second at 60, then silence until the character moves or changes to
  // another action. With the budget spent, `reports` stays as it is and the line comes once there
  // is room again.
  if (t.still >= 15 && ((t.reports == 0 && s.budget <= kLineBudget - 1) ||
                        (t.reports == 1 && t.still >= 60 && s.budget < kLineBudget))) {
    ++t.reports;
    ++s.budget;
    const uint8_t command = in_image(ai_list + step) ? byte_at(ai_list + step) : 0;
    if (auto* log = KernelLog())
      log->info("tb npc stuck: chr {} has not moved for {} s at {:.0f},{:.0f},{:.0f}; action {}, AI list {:04X} step {} "
                "(command {:02X})",
                id, t.still, x, y, z, action, uint32_t(list_id(s.ai_table, ai_list)), step, command);
  }
}

}  // namespace

void tb_log_npc_paths() {
  NpcLogState& s = g_npc;
  const uint32_t n = s.passes++;
  // The flag is read on every 16th call and the work done on every fourth, so a changed setting
  // takes up to 16 calls to show.
  if (n % 16 == 0) s.flag = npc_flag_on();
  if ((n + 1) % 4 != 0 || !s.flag) return;

  const uint32_t stage = word(game_main::kCurrentStage);
  // Tracks are keyed by guest address, which another stage may use for other characters, so they
  // go with the stage. stage_known makes the first pass count as a change even on stage 0.
  if (!s.stage_known || stage != s.stage) {
    s.stage_known = true;
    s.stage = stage;
    s.tracks.clear();
    s.ai_table = find_ai_table(stage);
    if (s.ai_table != 0) {
      if (auto* log = KernelLog()) log->info("tb npc: stage {}, AI list table {:08X}", stage, s.ai_table);
    }
  }
  if (s.ai_table == 0) return;
  // Counts working passes, and the budget is renewed after 60 of them; a stage change does not
  // renew it.
  if (++s.minute >= 60) s.minute = s.budget = 0;

  const uint32_t player = word(kPlayerRecords);
  if (player == 0) return;
  // The player's own record serves as the way into the list and may sit anywhere in it, hence the
  // walk to one end first. Each walk has its own limit, so a looped chain cannot hold the game.
  uint32_t e = word(player + 428);
  if (!in_image(e)) return;
  // Forward to the list's last record in range, then back over it all.
  for (uint32_t i = 0; i < kWalkLimit; ++i) {
    const uint32_t next = word(e + 44);
    if (!in_image(next)) break;
    e = next;
  }
  for (uint32_t i = 0; i < kWalkLimit && in_image(e); ++i) {
    if (byte_at(e) == 3) look_at(s, e);
    e = word(e + 40);
  }
}

void ResetNpcLogForTesting() { g_npc = {}; }

}  // namespace tb::diag
