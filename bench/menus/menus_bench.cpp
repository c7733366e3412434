// The menus module's per-frame queries against the 16.7 ms frame: the
// button-code check over 80 coded modifier records with a full press ring,
// texts by id from a bank of 1024 records, and the stage-list's completion
// states of 20 stages at four difficulties; and the item queries of one frame
// on a 200-entry item list.
#include <benchmark/benchmark.h>

#include <vector>

#include "players/profile_progress.h"
#include "game/game_menus/text_bank_builder.h"
#include "game_menus/game_menus.h"
#include "game_menus/modifier_codes.h"
#include "game_menus/modifiers.h"
#include "stage_objects/item_list_pages.h"
#include "stage_objects/player_items.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "players/player_record.h"
#include "render_front/render_front.h"
#include "rex/function_table.h"
#include "rex/thread.h"
#include "stage_objects/setup_records.h"

namespace {

using namespace tb;

constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kRecord = 0x3A000000, kCodes = 0x3A100000, kBank = 0x3A200000, kHandle = 0x3A300000;
constexpr uint32_t kSlot = 0x3A400000;
constexpr uint32_t kItems = 0x3A500000, kItemTexts = 0x3A600000, kThings = 0x3A700000, kPair = 0x3A800000;
constexpr uint32_t kListEntries = 200;

void answer_zero(PPCContext& c, uint8_t*) { c.r3.u64 = 0; }
void answer_slot(PPCContext& c, uint8_t*) { c.r3.u64 = kSlot; }

struct Menus {
  rex::GuestMemory memory;
  std::vector<rex::GuestFunctionPair> table;
  PPCContext ctx{};

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    // One player with a full ring that matches no code until the last press.
    Store32(base, kPlayerRecords, kRecord);
    Store32(base, kCurrentPlayerWord, kRecord);
    for (uint32_t i = 0; i < kPressRingSlots; ++i) Store32(base, kRecord + kPlayerPressRing + 4 * i, 0x100u << (i % 4));
    Store8(base, kRecord + kPlayerPressCount, kPressRingSlots);
    for (uint32_t id = 1; id <= 80; ++id) {
      const uint32_t e = kModifierRecords + 16 * id, code = kCodes + 32 * id;
      Store8(base, e, static_cast<uint8_t>(id));
      Store8(base, e + 1, 5 + id % 4);
      Store32(base, e + 4, code);
      Store32(base, e + 12, 0x02);
      for (uint32_t k = 0; k < 8; ++k) Store16(base, code + 2 * k, static_cast<uint16_t>(0x100u << ((k + id) % 4)));
    }
    // Bank 2 with 1024 texts.
    std::vector<std::pair<uint16_t, std::u16string>> texts;
    for (uint32_t i = 0; i < 1024; ++i) texts.push_back({static_cast<uint16_t>(2048 + i), u"text"});
    const auto bytes = test::TextBankFile(kBank, texts);
    rex::WriteBytes(base, kBank, bytes.data(), bytes.size());
    Store32(base, kTextBankResources + 8, kBank);
    Store32(base, kTextBankHandles + 8, kHandle);
    const rex::GuestFunctionPair extra[] = {
        {0x821838B0, reinterpret_cast<uint64_t>(&answer_slot)},  // FindPlayerSlot
        {0x82183FC8, reinterpret_cast<uint64_t>(&answer_zero)},  // MarkPlayerSettingsChanged
        {0x82185AB0, reinterpret_cast<uint64_t>(&answer_zero)},  // SavePlayerSettingsIfChanged
    };
    table = rex::BuildFunctionTable(extra);
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(base, table.data());
    rex::SetDouble(slots::GameWordE704, answer_zero);
    rex::SetDouble(slots::ApplyModifier, answer_zero);
    rex::SetDouble(slots::RevertModifier, answer_zero);
    rex::SetDouble(slots::ReadStagesOpenAtDifficulty0, answer_zero);
    rex::SetDouble(slots::ReadStagesOpenAtAllDifficulties, answer_zero);
    rex::SetDouble(slots::ItemHasFlag, answer_zero);
    BuildItemList(base);
    ctx.r1.u64 = kStackTop;
    slots::TextBankBind.Call(ctx, base, kBank, kHandle);
    for (uint32_t s = 0; s < 12; ++s) slots::RecordStageCompletion.Call(ctx, base, kSlot, s, static_cast<uint32_t>(1),
                                                                        60 + s);
    return true;
  }
  // The all-items state and 200 entries in list order: items 33.., a pair
  // after every fourth, and every tenth a picked-up object named by a record.
  static void BuildItemList(uint8_t* base) {
    Store32(base, kRecord + 4756, 1);
    for (uint32_t i = 0; i < kListEntries; ++i) {
      const uint32_t e = kItems + 20 * i;
      const uint32_t kind = i % 10 == 9 ? 2 : i % 5 == 4 ? 3 : 1;
      Store32(base, e, kind);
      Store32(base, e + 4, kind == 2 ? kThings + 16 * i : 33 + i);
      Store32(base, e + 8, kind == 3 ? 34 + i : 0);
      Store32(base, e + 12, kItems + 20 * ((i + 1) % kListEntries));
      Store32(base, e + 16, kItems + 20 * ((i + kListEntries - 1) % kListEntries));
      if (kind == 2) {
        const uint32_t thing = kThings + 16 * i, record = kItemTexts + 64 * i;
        Store8(base, thing, 1);
        Store32(base, thing + 8, thing + 8);  // its own key
        Store32(base, record + 8, 300 + i);
        Store32(base, record + 20, 2048 + i);
        Store32(base, record + 36, thing + 8);
        Store32(base, record + 32, Load32(base, kRecord + 4764));
        Store32(base, kRecord + 4764, record);
      }
    }
    Store32(base, kRecord + 4744, kItems);
  }
  uint32_t Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
    ctx.r1.u64 = kStackTop;
    return CallGuest(ctx, memory.base(), slot, args);
  }
};

Menus& menus() {
  static Menus* m = [] {
    auto* made = new Menus;
    if (!made->Open()) std::abort();
    return made;
  }();
  return *m;
}

void BM_ModifierCodeCheck80(benchmark::State& state) {
  Menus& m = menus();
  for (auto _ : state) {
    Store8(m.memory.base(), kRecord + kPlayerPressCount, kPressRingSlots);
    m.Call(slots::MatchModifierButtonCodes, {});
  }
}
BENCHMARK(BM_ModifierCodeCheck80);

void BM_TextById(benchmark::State& state) {
  Menus& m = menus();
  uint32_t id = 2048;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.Call(slots::TextById, {id}));
    id = 2048 + (id * 7 + 13) % 1024;
  }
}
BENCHMARK(BM_TextById);

void BM_StageListStates(benchmark::State& state) {
  Menus& m = menus();
  for (auto _ : state)
    for (uint32_t s = 0; s < 20; ++s)
      for (uint32_t d = 0; d < 4; ++d) benchmark::DoNotOptimize(m.Call(slots::StageCompletionState, {kSlot, s, d}));
}
BENCHMARK(BM_StageListStates);

// The worst frame: the items page lists every position (its count asked again
// after each row), the selected item's view asks its texts and values, the
// HUD names hand 0's item, the hand changes item and the pad asks the next.
void BM_ItemQueriesPerFrame200(benchmark::State& state) {
  Menus& m = menus();
  const rex::GuestFunctionSlot* const values[] = {
      &slots::ItemListFloatConst, &slots::InventoryItemFloatAt44, &slots::ItemListFloatAt48,
      &slots::ItemListFloatAt52,  &slots::ItemListFloatAt20,      &slots::InventoryItemFloatAt24,
      &slots::ItemListFloatAt28,  &slots::InventoryItemFloatAt32, &slots::ItemListFloatAt36};
  Store32(m.memory.base(), kRecord + 4760, 150);
  for (auto _ : state) {
    for (uint32_t i = 0; i < m.Call(slots::CountInventoryEntries, {}); ++i)
      benchmark::DoNotOptimize(m.Call(slots::InventoryEntryText, {i}));
    const uint32_t s = m.Call(slots::GetItemListSelection, {});
    benchmark::DoNotOptimize(m.Call(slots::ItemCodeAtListIndex, {s}));
    for (const auto* v : values) m.Call(*v, {s});
    m.Call(slots::ItemListTextAt16, {s});
    m.Call(slots::InventoryNameTextAt, {s});
    const uint32_t key = 33 + 198;
    m.Call(slots::InventoryEntryText, {m.Call(slots::InventoryPositionOfKey, {key})});
    m.Call(slots::SyncItemListSelection, {});
    Store32(m.memory.base(), kPair, key);
    Store32(m.memory.base(), kPair + 4, 0);
    m.Call(slots::ScanPlayerItemList, {kPair, kPair + 4, 0, 1});
  }
  state.counters["positions"] = m.Call(slots::CountInventoryEntries, {});
}
BENCHMARK(BM_ItemQueriesPerFrame200)->Unit(benchmark::kMicrosecond);

}  // namespace
