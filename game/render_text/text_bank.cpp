// Texts by id: the port's own texts first, then the game's 45 text banks,
// each loaded once and searched by bisection over its sorted records.
#include "consolelib/crt.h"
#include "render_text/text_bank.h"
#include "render_text/port_hooks.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "rex/logging.h"

using namespace tb;

namespace {

constexpr uint32_t kNameBufferBytes = 200;
constexpr uint32_t kBankContentWord = 20;  // resource +20: the bank's contents B
constexpr uint32_t kTableOffsetWord = 20;  // B +20: offset of the string table
constexpr uint32_t kRecordCountWord = 4;   // H +4: records searched
// The handle size the network layer's constant routine answers.
constexpr uint32_t kHandleBytes = sizeof(TextBankHandle);

uint32_t bank_word(const uint8_t* base, uint32_t table, int32_t bank) { return Load32(base, table + 4 * bank); }

bool custom_hook_installed() {
  const auto& hook = slots::CustomTextLookupHook;
  return hook.resolved() != nullptr || hook.has_double();
}

}  // namespace

// The port's hook answers in two registers: r3 the text or the id it may
// have turned, r4's low byte whether r3 is the text.
TB_GUEST_SIGNED_FUNCTION(TextById, uint32_t id) {
  if (custom_hook_installed()) {
    ctx.r3.u64 = id;
    TB_CALL(CustomTextLookupHook);
    if ((ctx.r4.u32 & 0xFF) != 0) return ctx.r3.u32;
    id = ctx.r3.u32;
  }
  const int32_t bank = static_cast<int32_t>(id) >> 10;
  // Only banks 0..44 are ever loaded; any other id (negative, or past the
  // tables from 47104 on) answers the not-loaded text, not a word past them.
  if (bank < 0 || bank >= kTextBankCount) {
    return kTextNotLoaded;
  }
  const uint32_t resource = bank_word(base, kTextBankResources, bank);
  const uint32_t handle = bank_word(base, kTextBankHandles, bank);
  if (resource == 0 || handle == 0) {
    return kTextNotLoaded;
  }
  GuestFrame frame(ctx, 16);
  const uint32_t out = frame.locals();
  Store32(base, out, 0);
  slots::StringTableFind.Call(ctx, base, resource, handle, id, out);
  return Load32(base, out);
}

TB_GUEST_SIGNED_FUNCTION(StringTableFind, uint32_t, uint32_t table, uint32_t id, uint32_t out) {
  const uint32_t text = slots::StringTableLookup.Call(ctx, base, table, id);
  Store32(base, out, text);
  return Load16(base, text) != 0 ? static_cast<int64_t>(id) : -1;
}

TB_GUEST_SIGNED_FUNCTION(StringTableLookup, uint32_t handle_address, uint32_t id) {
  const uint32_t miss = Load32(base, kTextMissWord);
  if (handle_address == 0) {
    return miss;
  }
  const auto& handle = View<TextBankHandle>(base, handle_address);
  if (handle.blocked != 0) {
    return miss;
  }
  const uint32_t count = Load32(base, handle.header + kRecordCountWord);
  const uint32_t found =
      CallGuest(ctx, base, slots::CrtBsearch, {id, handle.records, count, kTextRecordSize, slots::TextIdCompare.guest_address()});
  return found == 0 ? miss : handle.strings + 2 * Load32(base, found + 2);
}

TB_GUEST_SIGNED_FUNCTION(TextIdCompare, uint32_t id, uint32_t entry) {
  return static_cast<int32_t>(id & 0xFFFF) - static_cast<int32_t>(Load16(base, entry));
}

TB_GUEST_SIGNED_FUNCTION(TextBankBind, uint32_t resource, uint32_t handle_address) {
  auto& handle = View<TextBankHandle>(base, handle_address);
  handle = TextBankHandle{};
  const uint32_t contents = Load32(base, resource + kBankContentWord);
  const uint32_t header = contents + Load32(base, contents + kTableOffsetWord);
  const uint32_t n = Load32(base, header + kRecordCountWord);
  handle.header = header;
  handle.records = header + 8;
  handle.blocked = 0;
  handle.unused = 0;
  handle.strings = header + 8 + kTextRecordSize * (n + 1);
}

TB_GUEST_SIGNED_FUNCTION(LoadTextBank, int32_t bank) {
  if (bank < 0 || bank >= kTextBankCount) {
    rex::GetLogger("game")->error("TBTEXT text bank {} asked for; banks 0 to 44 exist", bank);
    return;
  }
  const uint32_t resource_word = kTextBankResources + 4 * bank;
  if (Load32(base, resource_word) != 0) return;
  GuestFrame frame(ctx, kNameBufferBytes + 16, 12);
  const uint32_t name = frame.locals();
  const uint32_t found_word = name + kNameBufferBytes;
  SetArguments(ctx, {name, kNameBufferBytes, kTextBankNameFormat, kTextBankNamePrefix,
                     Load32(base, kTextBankNames + 4 * bank)});
  TB_CALL(CrtSnprintf);
  slots::FindNamedResource.Call(ctx, base, name, found_word, resource_word);
  const uint32_t resource = Load32(base, resource_word);
  if (resource == 0) return;
  const uint32_t handle = slots::PoolAllocRaw.Call(ctx, base, kHandleBytes, static_cast<uint32_t>(0));
  if (handle == 0) {
    // Without a handle the bank answers the not-loaded text, as one whose
    // resource is missing; a later call tries again.
    Store32(base, resource_word, 0);
    rex::GetLogger("game")->error("TBTEXT no room in pool 0 for the handle of text bank {}", bank);
    return;
  }
  Store32(base, kTextBankHandles + 4 * bank, handle);
  slots::TextBankBind.Call(ctx, base, resource, handle);
}

TB_GUEST_SIGNED_FUNCTION(LoadAllTextBanks) {
  for (int32_t bank = 0; bank < kTextBankCount; ++bank) slots::LoadTextBank.Call(ctx, base, bank);
}

namespace {

// Stages 9..54 and the bank of their mission texts; 0 marks a stage number
// with no bank.
constexpr uint8_t kStageBanks[46] = {
    30, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  34, 0, 35, 8,  2,  36, 13, 29, 5, 25, 12, 26,
    10, 11, 3,  28, 31, 18, 14, 7,  0,  9,  0,  32, 0,  17, 4,  0,  1,  0,  23, 0, 0,  0,  20};
constexpr int32_t kFirstBankStage = 9;

}  // namespace

// A stage without a bank is a caller's fault; the port logs it and answers
// bank 0 instead of stopping the game as the console's assertion does.
TB_GUEST_SIGNED_FUNCTION(TextBankForStage, int32_t stage) {
  const int32_t i = stage - kFirstBankStage;
  if (i >= 0 && i < static_cast<int32_t>(sizeof kStageBanks) && kStageBanks[i] != 0) return static_cast<int32_t>(kStageBanks[i]);
  SetArguments(ctx, {kTextBankStageFormat, static_cast<uint32_t>(stage)});
  TB_CALL(CrtDebugPrint);
  rex::GetLogger("game")->error("TBTEXT stage {} has no mission text bank", stage);
  return 0;
}
