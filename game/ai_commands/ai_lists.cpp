// Command lengths, the label scan, list lookup by id and by pointer, and the
// stage path table.
#include <array>

#include "ai_commands/ai_commands.h"
#include "ai_commands/ai_lists.h"
#include "rex/logging.h"
#include "stage_objects/setup_records.h"
#include "characters/characters.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// Bytes per command, the command byte included; 0xAD (0) is measured by its
// text; 0xFD..0xFF are not commands and count one byte.
constexpr std::array<uint8_t, 256> kLengths = {
    2, 2, 2, 1, 1, 4, 3, 1, 1, 1, 9, 2, 1, 1, 2, 2,   // 0_
    2, 2, 2, 2, 6, 6, 6, 6, 4, 4, 2, 5, 3, 1, 3, 3,   // 1_
    2, 1, 1, 2, 4, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 2,   // 2_
    3, 3, 2, 1, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,   // 3_
    3, 2, 2, 2, 4, 2, 2, 3, 3, 3, 3, 4, 4, 7, 7, 5,   // 4_
    5, 4, 6, 6, 5, 4, 3, 3, 4, 3, 3, 3, 3, 3, 2, 2,   // 5_
    2, 2, 2, 2, 3, 4, 2, 2, 4, 3, 3, 3, 4, 3, 3, 3,   // 6_
    3, 3, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 4, 4, 3, 3,   // 7_
    3, 2, 2, 2, 3, 2, 2, 2, 2, 3, 2, 3, 2, 2, 2, 3,   // 8_
    3, 2, 2, 2, 2, 2, 3, 3, 3, 4, 5, 5, 6, 5, 5, 6,   // 9_
    6, 6, 7, 6, 6, 7, 6, 6, 7, 2, 3, 3, 4, 0, 1, 1,   // A_
    1, 1, 2, 5, 5, 1, 1, 3, 1, 1, 2, 4, 4, 12, 11, 9,  // B_
    8, 5, 3, 3, 4, 5, 6, 6, 6, 2, 5, 2, 5, 5, 2, 2,   // C_
    4, 2, 1, 1, 3, 6, 4, 2, 1, 5, 1, 1, 2, 1, 1, 2,   // D_
    3, 3, 4, 2, 2, 3, 5, 2, 2, 1, 1, 2, 1, 1, 13, 1,  // E_
    2, 2, 3, 2, 4, 2, 1, 3, 3, 1, 1, 1, 2, 1, 1, 1,   // F_
};

// Walks a {list, id} table ended by a list word of 0.
uint32_t find_by_id(const uint8_t* base, uint32_t table, int32_t id) {
  for (uint32_t entry = table; Load32(base, entry) != 0; entry += 8) {
    const auto& e = View<AiListEntry>(base, entry);
    if (e.id == id) return e.list;
  }
  return 0;
}

bool find_by_list(const uint8_t* base, uint32_t table, uint32_t list, int32_t& id) {
  if (table == 0) return false;
  for (uint32_t entry = table; Load32(base, entry) != 0; entry += 8) {
    if (Load32(base, entry) == list) {
      id = View<AiListEntry>(base, entry).id;
      return true;
    }
  }
  return false;
}

}  // namespace

uint8_t tb::AiCommandTableLength(uint8_t byte) { return kLengths[byte]; }

TB_GUEST_FUNCTION(AiCommandLength) {
  const uint32_t at = ctx.r3.u32 + ctx.r4.u32;
  const uint8_t byte = Load8(base, at);
  if (byte >= kAiCommandCount) {
    rex::GetLogger("game")->debug("AI: byte {:#04x} at {:#010x} is not a command; skipped", byte, at);
    ctx.r3.u64 = 1;
    return;
  }
  if (byte != kAiText) {
    ctx.r3.u64 = kLengths[byte];
    return;
  }
  // The text runs to its zero; an unended text is cut at the longest list
  // an offset can reach, so every reader stops there.
  uint32_t n = 1;
  while (n < kAiListSpan && Load8(base, at + n) != 0) ++n;
  ctx.r3.u64 = n < kAiListSpan ? n + 1 : kAiListSpan;
}

TB_GUEST_SIGNED_FUNCTION(AiGotoLabel, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const uint32_t list = arg1, label = arg3 & 0xFF;
  uint32_t position = arg2;
  while (position <= kAiListSpan && AiCountScanStep()) {
    const uint8_t byte = Load8(base, list + position);
    if (byte == kAiLabel && Load8(base, list + position + 1) == label) {
      return position;
    }
    if (byte == kAiEnd) break;
    position += CallGuest(ctx, base, slots::AiCommandLength, {list, position});
  }
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), 0);
  const int32_t id = static_cast<int32_t>(static_cast<uint32_t>(slots::AiListIdByPointer.Call(ctx, base, list,
                                                                                              frame.locals())));
  rex::GetLogger("game")->debug("AI: label {} not found in {} list {}; continuing at the list's start", label,
                                Load32(base, frame.locals()) != 0 ? "built-in" : "stage", id);
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(AiListIdByPointer, uint32_t list, uint32_t flag_out) {
  int32_t id = -1;
  if (find_by_list(base, Load32(base, kStageAiListsWord), list, id)) {
    Store32(base, flag_out, 0);
  } else if (find_by_list(base, kBuiltinAiLists, list, id)) {
    Store32(base, flag_out, 1);
  }
  return id;
}

TB_GUEST_SIGNED_FUNCTION(FindAiList, uint32_t arg1) {
  const int32_t id = static_cast<int32_t>(arg1);
  uint32_t table = kBuiltinAiLists;
  if (id > kLastBuiltinListId) table = Load32(base, kStageAiListsWord);
  return table != 0 ? find_by_id(base, table, id) : 0;
}

TB_GUEST_SIGNED_FUNCTION(FindStagePath, uint32_t arg1) {
  const uint8_t path = static_cast<uint8_t>(arg1);
  const uint32_t table = Load32(base, kStagePathsWord);
  uint32_t result = 0;
  if (table == 0) return result;
  for (uint32_t entry = table; Load32(base, entry) != 0; entry += 8) {
    if (View<CharacterRoute>(base, entry).number == path) {
      return entry;
    }
  }
  return result;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_find_ai_list{tb::StageObjectsCallsUp().find_ai_list, tb::slots::FindAiList};
}  // namespace
