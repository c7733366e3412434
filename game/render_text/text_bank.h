#pragma once
// The text banks and the text lookup by id.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// A text id's bank is the id >> 10; banks 0..44 exist, the tables keep 46.
inline constexpr int32_t kTextBankCount = 45;
inline constexpr uint32_t kTextBankTableWords = 46;
inline constexpr uint32_t kTextBankResources = 0x83062CE8;  // 46 words, 0 = not loaded
inline constexpr uint32_t kTextBankHandles = 0x83062DA0;    // 46 words
inline constexpr uint32_t kTextBankNames = 0x82C8A9F0;      // image: one name pointer per bank
inline constexpr uint32_t kTextBankNameFormat = 0x8200749C;
inline constexpr uint32_t kTextBankNamePrefix = 0x820074C8;
inline constexpr uint32_t kTextNotLoaded = 0x820074D0;      // image text
inline constexpr uint32_t kTextMissWord = 0x82F0C940;       // word: address of the miss text
inline constexpr uint32_t kTextBankStageFormat = 0x8200746C;
inline constexpr uint32_t kTextRecordSize = 6;

// A bank's string table as the lookup sees it (20 bytes from pool 0).
struct TextBankHandle {
  be<uint32_t> header;   // +0 H
  be<uint32_t> records;  // +4 H + 8: sorted 6-byte records (u16 id, u32 offset in units)
  be<uint32_t> strings;  // +8 H + 8 + 6 (N + 1)
  be<uint32_t> blocked;  // +12 non-zero: every lookup answers the miss text
  be<uint32_t> unused;   // +16
};
static_assert(sizeof(TextBankHandle) == 20);

}  // namespace tb

TB_DECLARE_GUEST_SIGNED(LoadAllTextBanks, 0x82136B48, void())

// (text id) -> the text's address.
TB_DECLARE_GUEST_SIGNED(TextById, 0x82136AD8, uint32_t(uint32_t))

// (stage) -> its text bank; (bank): loaded.
TB_DECLARE_GUEST_SIGNED(TextBankForStage, 0x82136728, int32_t(int32_t))
TB_DECLARE_GUEST_SIGNED(LoadTextBank, 0x82136A40, void(int32_t))

// (resource word, handle, id, out word) -> id, or -1 for an empty text.
TB_DECLARE_GUEST_SIGNED(StringTableFind, 0x823B2A10, uint64_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (handle or 0, id) -> the text, or the miss text.
TB_DECLARE_GUEST_SIGNED(StringTableLookup, 0x8240BBA0, uint32_t(uint32_t, uint32_t))
// (bank resource word, handle): the handle bound to the bank's table.
TB_DECLARE_GUEST_SIGNED(TextBankBind, 0x823B29B8, void(uint32_t, uint32_t))  // also known as StringTableInit
// (key, record) -> (key & 0xFFFF) - the record's id.
TB_DECLARE_GUEST_SIGNED(TextIdCompare, 0x8240BAB8, int32_t(uint32_t, uint32_t))  // also known as CompareTextRecordId
