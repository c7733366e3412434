/*
 * Fills in the first player's profile in guest memory at intervals, writing only what is still
 * missing. UnlockAllTick gives each empty completion field its highest value, then sets the mode
 * and cheat bits. The profile is marked as changed only if one of these steps altered it.
 */
#include "tb_hooks/unlock_all.h"

#include "rex/logging.h"
#include "tb_app/settings_hooks.h"
#include "tb_hooks/game_words.h"

namespace tb::hooks {
namespace {

constexpr int32_t kPeriod = 60;
constexpr uint32_t kFieldMask = 0x3FF;
constexpr uint32_t kModeByte = 792, kCheatsA = 798, kCheatsB = 799, kCheatsC = 800;

int32_t g_countdown = 0;

// Field 1 starts at bit 10, so it is read from the 16-bit word at byte 1 and shifted by 4. A field
// starts at bit 6 of its byte at the latest, so ten bits always fit the word.
uint32_t word_of(uint32_t slot, uint32_t field) { return slot + kCompletionFields + field * 10 / 8; }
uint32_t shift_of(uint32_t field) { return 6 - (field * 10) % 8; }

bool set_bits(uint8_t* base, uint32_t address, uint8_t bits) {
  const uint8_t v = Load8(base, address);
  if ((v & bits) == bits) return false;
  Store8(base, address, v | bits);
  return true;
}

}  // namespace

uint32_t CompletionField(const uint8_t* base, uint32_t slot, uint32_t field) {
  return (Load16(base, word_of(slot, field)) >> shift_of(field)) & kFieldMask;
}

void SetCompletionField(uint8_t* base, uint32_t slot, uint32_t field, uint32_t value) {
  const uint32_t a = word_of(slot, field), shift = shift_of(field);
  const uint32_t word = (Load16(base, a) & ~(kFieldMask << shift)) | ((value & kFieldMask) << shift);
  Store16(base, a, static_cast<uint16_t>(word));
}

void UnlockAllTick(uint8_t* base) {
  if (!settings::tb_unlock_all()) return;
  if (--g_countdown > 0) return;
  g_countdown = kPeriod;
  const uint32_t slot = FirstPlayerSlot(base);
  if (slot == 0 || Load8(base, slot + kSlotInUse) == 0) return;
  bool changed = false;
  for (uint32_t f = 0; f < kCompletionFieldCount; ++f) {
    if (CompletionField(base, slot, f) != 0) continue;
    SetCompletionField(base, slot, f, kFieldMask);
    changed = true;
  }
  // Each call must run even when changed is already true, which || would prevent.
  changed |= set_bits(base, slot + kModeByte, 0x01);
  changed |= set_bits(base, slot + kCheatsA, 0xFF);
  changed |= set_bits(base, slot + kCheatsB, 0xFF);
  // A cleared cheat bit of this byte is set and marked again on its own.
  changed |= set_bits(base, slot + kCheatsC, 0x0F);
  if (!changed) return;
  Store8(base, slot + kProfileChanged, 1);
  rex::GetLogger("krnl")->info("TBUNLOCK profile {:08X}: all missions, Q88 mode and cheats unlocked", slot);
}

void ResetUnlockAllForTesting() { g_countdown = 0; }

}  // namespace tb::hooks
