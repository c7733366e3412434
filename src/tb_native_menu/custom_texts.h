#pragma once
// The port's own texts inside the game's menus: ids 61440..61695 answered
// from a block of guest memory in the game's text format (UTF-16BE, 128
// bytes an entry), ahead of the game's text banks.
#include <cstdint>
#include <functional>
#include <string_view>

#include "front_end_menus/options_draws.h"  // kOptionsMenuItems
#include "front_end_setup/later_screens.h"  // kOptionsMenuTop, kOptionsMenuRowHeight

namespace tb::menu {

inline constexpr uint32_t kFirstCustomText = 61440;
inline constexpr uint32_t kCustomTextCount = 256;
inline constexpr uint32_t kCustomTextEntryBytes = 128;
inline constexpr uint32_t kCustomTextBlockBytes = kCustomTextCount * kCustomTextEntryBytes;
inline constexpr uint32_t kCustomTextTableBytes = 64;
inline constexpr uint32_t kCustomTextMaxUnits = 63;

// The game's "Screen Layout" id, answered by the port's own text.
inline constexpr uint32_t kScreenLayoutGameText = 40335;
inline constexpr uint32_t kScreenLayoutText = 61639;

// The options screen (front-end screen 33): its 5-word item list and the
// list's top y and item spacing.
using options::kOptionsMenuItems;

// Allocates the block and its item table on first use; false when guest
// memory has no room (nothing is kept then).
bool EnsureCustomTextBlock(uint8_t* base);
// EnsureCustomTextBlock, then SetCustomText.
bool EnsureCustomText(uint8_t* base, uint32_t id, std::string_view text);
// Writes one entry (up to 63 characters) unless it already holds the text;
// ids outside the range and a missing block change nothing.
void SetCustomText(uint8_t* base, uint32_t id, std::string_view text);
// Guest address of the block / item table; 0 until allocated.
uint32_t CustomTextBlock();
uint32_t CustomTextTable();

// The PC entries of the options screen and their list, once a run.
void AddPcMenuTexts(uint8_t* base);

// Tests: a guest allocator in place of the system heap (0 = no room), and
// everything back to the start of a run.
using GuestAllocator = std::function<uint32_t(uint8_t* base, uint32_t size, uint32_t alignment)>;
void SetCustomTextAllocatorForTesting(GuestAllocator allocate, std::function<void(uint8_t*, uint32_t)> release);
void ResetCustomTextsForTesting();

}  // namespace tb::menu
