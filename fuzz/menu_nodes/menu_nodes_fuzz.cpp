// Input: a 16-bit node count, up to 32 node words (each 0 or a node of the
// kind in its low byte), then portrait calls of four bytes each: a
// character, its row's portrait byte, an enlargement and a clip byte. The
// switches must write state words only for nodes inside the table, and a
// portrait only read records of the table it picked.
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "active_objects/active_objects.h"
#include "character_models/character_models.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_widgets.h"
#include "game_audio/game_audio.h"
#include "front_end_lobby/front_end_lobby.h"
#include "game_hooks/game_hooks.h"
#include "render_device/render_device.h"
#include "render_draw/front_end_entries.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "rex/function_table.h"

namespace {

using namespace tb;

constexpr uint32_t kModel = 0x3D000000, kHeader = 0x3D000100, kTable = 0x3D000200;
constexpr uint32_t kNodes = 0x3D001000, kStates = 0x3D010000, kStateBytes = 0x400;
constexpr uint32_t kVertices = 0x3D020000, kDrawState = 0x3D030000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint32_t kMaxNodes = 32;

uint32_t g_table_entries = 0;
uint32_t g_last_record = 0;

struct State {
  uint8_t* base = nullptr;
  rex::PPCContext ctx{};
  std::vector<rex::GuestFunctionPair> table;
};
State* g = nullptr;

void node_state(rex::PPCContext& c, uint8_t*) {
  const uint32_t index = (c.r4.u32 - kNodes) / 16;
  // Only nodes the table lists may be asked for.
  if (c.r4.u32 < kNodes || index >= g_table_entries) __builtin_trap();
  c.r3.u64 = kStates + 4 * index;
}
void nothing(rex::PPCContext&, uint8_t*) {}
void pick(rex::PPCContext& c, uint8_t*) {
  g_last_record = c.r3.u32;
  c.r3.u64 = 0;
}
void draw_state(rex::PPCContext& c, uint8_t*) { c.r3.u64 = kDrawState; }
void batch_begin(rex::PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32, kVertices); }
void taken(rex::PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 & 1; }

void install() {
  g->table = rex::BuildFunctionTable();
  rex::SetFunctionTable(g->table.data());
  rex::FillIndirectTable(g->base, g->table.data());
  rex::SetDouble(slots::ModelNodeState, node_state);
  rex::SetDouble(slots::PickAlternateOrDefault, pick);
  rex::SetDouble(slots::ApplyTextureAndShaders, nothing);
  rex::SetDouble(slots::ImmediateDrawStateAddress, draw_state);
  rex::SetDouble(slots::ImmediateBatchBegin, batch_begin);
  rex::SetDouble(slots::ImmediateBatchEnd, nothing);
  rex::SetDouble(slots::PortraitTableHook, nothing);
  // Any declared routine serves as the portrait's taken test.
  rex::SetDouble(slots::ApplyPrimaryPlayerSettings, taken);
}

void call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  g->ctx.r1.u64 = kStackTop - 0x100;
  CallGuest(g->ctx, g->base, slot, args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  if (!g) {
    g = new State;
    g->base = fuzz::GuestMemoryForRun();
    install();
  }
  uint8_t* base = g->base;
  std::memset(base + kModel, 0, 0x2000);
  std::memset(base + kStates, 0, kStateBytes);
  const int16_t count = static_cast<int16_t>(data[0] << 8 | data[1]);
  size_t at = 2;
  Store32(base, kModel + 8, kHeader);
  Store32(base, kHeader + 8, kTable);
  Store16(base, kHeader + 12, static_cast<uint16_t>(count));
  // Entries past the count hold nodes too: a switch that reads past the
  // count finds them and its state request traps.
  for (uint32_t i = 0; i < kMaxNodes; ++i) {
    const uint8_t kind = at < size ? data[at++] : 0;
    Store32(base, kTable + 4 * i, kind == 0 ? 0 : kNodes + 16 * i);
    Store8(base, kNodes + 16 * i + 1, kind);
  }
  g_table_entries = count > 0 ? std::min<uint32_t>(static_cast<uint32_t>(count), kMaxNodes) : 0;
  if (count > static_cast<int16_t>(kMaxNodes)) return 0;  // the table holds 32 words here
  call(slots::ResetModelNodesOfKind18, {kModel});
  call(slots::SetModelNodesOfKind18, {kModel});

  for (; at + 4 <= size; at += 4) {
    const uint32_t character = data[at], record = data[at + 1], e = data[at + 2] & 15, clip = data[at + 3];
    if (character < kCharacterRows) Store8(base, kCharacterTable + 12 * character + 3, static_cast<uint8_t>(record));
    g_last_record = 0;
    call(slots::DrawCharacterPortrait, {clip, 440 - clip, 220, 165, character, e, slots::ApplyPrimaryPlayerSettings.guest_address()});
    if (g_last_record != 0 && (g_last_record < kPortraitTable || g_last_record >= kPortraitTable + 16 * kPortraitRecords))
      __builtin_trap();
  }
  return 0;
}
