#include "tb_native_menu/custom_texts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "consolelib/system_heap.h"
#include "game_hooks/game_hooks.h"
#include "game_menus/menu_hooks.h"

namespace tb::menu {
namespace {

constexpr uint32_t kBlockAlignment = 32;

struct TextState {
  std::mutex allocation;  // TextById may run on several game threads
  std::atomic<uint32_t> block{0};
  std::atomic<uint32_t> table{0};
  std::atomic<bool> pc_texts_added{false};
  std::array<std::string, kCustomTextCount> mirror;  // the last text of each entry
  GuestAllocator allocate;
  std::function<void(uint8_t*, uint32_t)> release;
};
TextState& state() {
  static TextState* s = new TextState;  // guest threads may still ask at exit
  return *s;
}

uint32_t heap_allocate(uint8_t* base, uint32_t size, uint32_t alignment) {
  return sysheap::Allocate(base, sysheap::DefaultHeap(base), 0, size, alignment);
}
void heap_release(uint8_t* base, uint32_t block) { sysheap::Free(base, sysheap::DefaultHeap(base), 0, block); }

}  // namespace

bool EnsureCustomTextBlock(uint8_t* base) {
  auto& s = state();
  if (s.block.load(std::memory_order_acquire) != 0) return true;
  std::lock_guard lock(s.allocation);
  if (s.block.load() != 0) return true;
  auto allocate = s.allocate ? s.allocate : GuestAllocator(heap_allocate);
  const uint32_t block = allocate(base, kCustomTextBlockBytes, kBlockAlignment);
  if (block == 0) return false;
  const uint32_t table = allocate(base, kCustomTextTableBytes, kBlockAlignment);
  if (table == 0) {
    // A block kept without its table would be answered uncleared: give it back.
    if (s.release) {
      s.release(base, block);
    } else {
      heap_release(base, block);
    }
    return false;
  }
  std::memset(base + block, 0, kCustomTextBlockBytes);
  std::memset(base + table, 0, kCustomTextTableBytes);
  s.table.store(table);
  s.block.store(block, std::memory_order_release);
  return true;
}

bool EnsureCustomText(uint8_t* base, uint32_t id, std::string_view text) {
  if (!EnsureCustomTextBlock(base)) return false;
  SetCustomText(base, id, text);
  return true;
}

void SetCustomText(uint8_t* base, uint32_t id, std::string_view text) {
  auto& s = state();
  const uint32_t block = s.block.load(std::memory_order_acquire);
  if (block == 0 || id < kFirstCustomText || id >= kFirstCustomText + kCustomTextCount) return;
  const uint32_t n = id - kFirstCustomText;
  std::string& mirror = s.mirror[n];
  if (mirror == text) return;
  mirror.assign(text);
  const uint32_t entry = block + kCustomTextEntryBytes * n;
  const uint32_t units = std::min<uint32_t>(static_cast<uint32_t>(text.size()), kCustomTextMaxUnits);
  for (uint32_t i = 0; i < units; ++i) Store16(base, entry + 2 * i, static_cast<uint8_t>(text[i]));
  Store16(base, entry + 2 * units, 0);
}

uint32_t CustomTextBlock() { return state().block.load(std::memory_order_acquire); }
uint32_t CustomTextTable() { return state().table.load(std::memory_order_acquire); }

void AddPcMenuTexts(uint8_t* base) {
  if (!EnsureCustomTextBlock(base)) return;
  auto& s = state();
  if (s.pc_texts_added.exchange(true)) return;
  SetCustomText(base, 61440, "Gamepad Settings");
  SetCustomText(base, 61441, "Keyboard & Mouse");
  SetCustomText(base, 61442, "Video Settings");
  SetCustomText(base, 61443, "Online Settings");
  SetCustomText(base, 61446, "Check for Updates");
  SetCustomText(base, 61447, "Gamepad Look");
  // Ids below 61440 are the game's own texts.
  constexpr uint32_t kItems[] = {40277, 61441, 61440, 61447, 61442, 61443, 40276, 61446, 40295, 40294};
  const uint32_t table = CustomTextTable();
  for (uint32_t i = 0; i < std::size(kItems); ++i) Store32(base, table + 4 * i, kItems[i]);
  // The longer list fits the screen from a higher top with tighter rows.
  StoreF32(base, kOptionsMenuTop, 112.0f);
  StoreF32(base, kOptionsMenuRowHeight, 19.5f);
}

void SetCustomTextAllocatorForTesting(GuestAllocator allocate, std::function<void(uint8_t*, uint32_t)> release) {
  auto& s = state();
  s.allocate = std::move(allocate);
  s.release = std::move(release);
}

void ResetCustomTextsForTesting() {
  auto& s = state();
  s.block = 0;
  s.table = 0;
  s.pc_texts_added = false;
  for (auto& m : s.mirror) m.clear();
  s.allocate = {};
  s.release = {};
}

}  // namespace tb::menu

// r3 the text id; r4's low byte tells the lookup whether r3 is now the text.
TB_GUEST_FUNCTION(CustomTextLookupHook) {
  uint32_t id = ctx.r3.u32;
  if (id == tb::menu::kScreenLayoutGameText && tb::menu::EnsureCustomText(base, tb::menu::kScreenLayoutText, "Screen Layout:")) {
    id = tb::menu::kScreenLayoutText;
    ctx.r3.u64 = id;
  }
  const uint32_t block = tb::menu::CustomTextBlock();
  if (block != 0 && id >= tb::menu::kFirstCustomText && id < tb::menu::kFirstCustomText + tb::menu::kCustomTextCount) {
    ctx.r3.u64 = block + tb::menu::kCustomTextEntryBytes * (id - tb::menu::kFirstCustomText);
    ctx.r4.u64 = 1;
    return;
  }
  ctx.r4.u64 = 0;
}

// r26: the options screen's item list.
TB_GUEST_FUNCTION(PcMenuTextTableHook) {
  tb::menu::AddPcMenuTexts(base);
  if (const uint32_t table = tb::menu::CustomTextTable()) ctx.r26.u64 = table;
}

// r11 = the list's end: ten entries for the port's list, the game's own
// five for any other list (the port's end would read past it).
TB_GUEST_FUNCTION(PcMenuItemListEndHook) {
  const uint32_t table = tb::menu::CustomTextTable();
  const uint32_t entries = table != 0 && ctx.r26.u32 == table ? 10 : 5;
  ctx.r11.u64 = ctx.r26.u32 + 4 * entries;
}
