// Input: 88 bytes of a progress block (slot +792..+879), 4 bytes of the first
// option word (+664), 2 volume bytes, then operations of four bytes each: an
// operation byte and three argument bytes (signed, so numbers outside the
// ranges come through). Every reader must answer within its range and every
// writer must keep to the slot's block.
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/profile_progress.h"
#include "game_menus/game_menus.h"
#include "game_menus/modifiers.h"
#include "game_menus/option_setters.h"
#include "game_menus/player_options.h"
#include "game_menus/present_players.h"
#include "local_players/local_players.h"
#include "rex/function_table.h"

namespace {

using namespace tb;

constexpr uint32_t kSlot = 0x3D000000, kSlotBytes = 0x2000;
constexpr uint32_t kStackTop = 0x7FF00000;

void answer_slot(rex::PPCContext& c, uint8_t*) { c.r3.u64 = kSlot; }
void answer_zero(rex::PPCContext& c, uint8_t*) { c.r3.u64 = 0; }
void volume_a(rex::PPCContext& c, uint8_t* b) { c.r3.u64 = Load8(b, c.r3.u32 + 660); }
void volume_b(rex::PPCContext& c, uint8_t* b) { c.r3.u64 = Load8(b, c.r3.u32 + 661); }
void set_volume_a(rex::PPCContext& c, uint8_t* b) { Store8(b, c.r3.u32 + 660, static_cast<uint8_t>(c.r4.u32)); }
void set_volume_b(rex::PPCContext& c, uint8_t* b) { Store8(b, c.r3.u32 + 661, static_cast<uint8_t>(c.r4.u32)); }

struct State {
  uint8_t* base = nullptr;
  rex::PPCContext ctx{};
  std::vector<rex::GuestFunctionPair> table;
};
State* g = nullptr;

// The local players' slot routines that the progress code reaches by address.
void install() {
  const rex::GuestFunctionPair extra[] = {
      {0x821838B0, reinterpret_cast<uint64_t>(&answer_slot)},   // FindPlayerSlot
      {0x82183908, reinterpret_cast<uint64_t>(&answer_slot)},   // PlayerSlotByPlayer
      {0x82183FC8, reinterpret_cast<uint64_t>(&answer_zero)},   // MarkPlayerSettingsChanged
      {0x82185AB0, reinterpret_cast<uint64_t>(&answer_zero)},   // SavePlayerSettingsIfChanged
      {0x82183D48, reinterpret_cast<uint64_t>(&volume_a)},      {0x82183D40, reinterpret_cast<uint64_t>(&volume_b)},
      {0x82184E48, reinterpret_cast<uint64_t>(&set_volume_a)},  {0x82184E18, reinterpret_cast<uint64_t>(&set_volume_b)},
  };
  g->table = rex::BuildFunctionTable(extra);
  rex::SetFunctionTable(g->table.data());
  rex::FillIndirectTable(g->base, g->table.data());
  rex::SetDouble(slots::PrimaryPlayerSlot, answer_slot);
  rex::SetDouble(slots::IsModifierActiveForCurrentPlayer, answer_zero);
  rex::SetDouble(slots::TestPlayerOptionBit, [](rex::PPCContext& c, uint8_t* b) {
    c.r3.u64 = c.r4.u32 < 32 ? (Load32(b, c.r3.u32 + 664) >> c.r4.u32) & 1 : 0;
  });
  rex::SetDouble(slots::SetPlayerOptionBit, [](rex::PPCContext& c, uint8_t* b) {
    if (c.r4.u32 >= 32) return;
    const uint32_t w = Load32(b, c.r3.u32 + 664), bit = 1u << c.r4.u32;
    Store32(b, c.r3.u32 + 664, c.r5.u32 ? w | bit : w & ~bit);
  });
}

uint32_t call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  g->ctx.r1.u64 = kStackTop - 0x100;
  return CallGuest(g->ctx, g->base, slot, args);
}

uint32_t arg(const uint8_t* p) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p))); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 88 + 4 + 2;
  if (size < kHead) return 0;
  if (!g) {
    g = new State;
    g->base = fuzz::GuestMemoryForRun();
    install();
  }
  uint8_t* base = g->base;
  std::memset(base + kSlot, 0, kSlotBytes);
  std::memcpy(base + kSlot + 792, data, 88);
  std::memcpy(base + kSlot + 664, data + 88, 4);
  std::memcpy(base + kSlot + 660, data + 92, 2);
  for (size_t at = kHead; at + 4 <= size; at += 4) {
    const uint32_t a = arg(data + at + 1), b = arg(data + at + 2), c = arg(data + at + 3);
    switch (data[at] % 12) {
      case 0: if (call(slots::StageRecordFor, {kSlot, a, b}) > 1023) __builtin_trap(); break;
      case 1: call(slots::StoreStageTime, {kSlot, a, b, c * 37}); break;
      case 2: call(slots::RecordStageCompletion, {kSlot, a, b, c * 11}); break;
      case 3: { const uint32_t s = call(slots::StageCompletionState, {kSlot, a, b}); if (s == 2 || s > 3) __builtin_trap(); break; }
      case 4: call(slots::UnlockModifier, {kSlot, a}); break;
      case 5: if (call(slots::IsModifierAvailable, {kSlot, a}) > 1) __builtin_trap(); break;
      case 6: call(slots::SetSlotControlLayout, {kSlot, a}); if (call(slots::SlotControlLayout, {kSlot}) > 7) __builtin_trap(); break;
      case 7: call(slots::ProfileCompletionScore, {kSlot}); break;
      case 8: call(slots::SetPlayerOptionBit8, {0, a}); break;
      case 9: if (call(slots::GetPlayerOptionByIndex, {0, a}) > 2) __builtin_trap(); break;
      case 10: call(slots::SetPrimaryOption11, {a}); call(slots::SetPrimaryOption13, {b}); break;
      default: call(slots::SetPrimaryVolumeA, {a << 8}); if (call(slots::GetPrimaryVolumeB, {}) > 65280) __builtin_trap(); break;
    }
  }
  // Writers keep to the slot's option word, volumes and progress block.
  for (uint32_t i = 0; i < kSlotBytes; ++i) {
    const bool ours = (i >= 660 && i < 668) || (i >= 792 && i < 880);
    if (!ours && Load8(base, kSlot + i) != 0) __builtin_trap();
  }
  return 0;
}
