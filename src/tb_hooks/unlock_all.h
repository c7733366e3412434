#pragma once
// With tb_unlock_all on, player slot 0's profile is kept fully completed:
// every empty completion field filled, the Q88 mode and every cheat set.
#include <cstdint>

namespace tb::hooks {

inline constexpr uint32_t kCompletionFields = 802;  // 60 fields of 10 bits, packed from the top bit
inline constexpr uint32_t kCompletionFieldCount = 60;
inline constexpr uint32_t kProfileChanged = 1600;

// The 10-bit field at bit offset `bit` of the packed completion fields.
uint32_t CompletionField(const uint8_t* base, uint32_t slot, uint32_t field);
void SetCompletionField(uint8_t* base, uint32_t slot, uint32_t field, uint32_t value);

// Runs on the first call and on every 60th after it while the setting is on.
void UnlockAllTick(uint8_t* base);

void ResetUnlockAllForTesting();

}  // namespace tb::hooks
