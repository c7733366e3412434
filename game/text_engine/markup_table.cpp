// The table of inline tags: names (UTF-16, letters A..Z matched without
// case) with their handlers, the sixteen built-in registrations, the lookup
// and the call of a tag's handler for one tag record of a layout.
#include "consolelib/crt.h"
#include "text_engine/text_engine.h"

namespace {

using namespace tb;

// Keeps the tag table in guest memory and calls the handlers found through it. RegisterTextTag
// fills the table, RegisterBuiltinMarkupCommands feeds it the built-in set, and FindMarkupCommand
// turns a name into a handler address. RunMarkupCommand does not search: it uses the handler
// address already stored in the tag record.
uint32_t entry_address(uint32_t i) { return kTextTags + sizeof(TextTagEntry) * i; }

// The built-in tags in registration order: name text, handler.
struct Builtin {
  uint32_t name;
  const rex::GuestFunctionSlot* handler;
};

}  // namespace

// Answers the handler that was replaced, or 0 both for a new entry and for a full table, so 0 does
// not tell those two apart.
TB_GUEST_SIGNED_FUNCTION(RegisterTextTag, uint32_t name, uint32_t handler) {
  const uint32_t count = Load32(base, kTextTagCount);
  for (uint32_t i = 0; i < count && i < kTextTagCapacity; ++i) {
    if (crt::WideCompareNoCase(base, name, entry_address(i)) == 0) {
      auto& e = View<TextTagEntry>(base, entry_address(i));
      const uint32_t old = e.handler;
      e.handler = handler;
      return old;
    }
  }
  if (count >= kTextTagCapacity) {
    return 0;
  }
  auto& e = View<TextTagEntry>(base, entry_address(count));
  uint32_t k = 0;
  for (; k < kTagNameKept; ++k) {
    const uint16_t c = Load16(base, name + 2 * k);
    if (c == 0) break;
    e.name[k] = c;
  }
  // Clears the rest of the 32 units, so nothing from earlier contents trails a short name.
  for (; k < 32; ++k) e.name[k] = 0;
  Store32(base, kTextTagCount, count + 1);
  e.handler = handler;
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(RegisterBuiltinMarkupCommands) {
  const Builtin builtins[16] = {
      {0x82066098, &slots::MarkupCmdScale},       {0x82066088, &slots::TextTagScaleX},
      {0x82066078, &slots::TextTagScaleY},        {0x8206606C, &slots::TextTagSize},
      {0x82066058, &slots::TextTagAlign},         {0x82066048, &slots::TextTagColour},
      {0x82066038, &slots::TextTagShadow},        {0x82066028, &slots::MarkupCmdSpacingCount},
      {0x82066010, &slots::TextTagLineSpacing},   {0x82065FFC, &slots::TextTagIntPair},
      {0x82065FE8, &slots::TextTagSmallCaps},     {0x82065FD8, &slots::MarkupCmdSmallCapsOn},
      {0x82065FC8, &slots::TextTagSmallCapsOff},  {0x82065FB4, &slots::MarkupCmdCharacter},
      {0x82065FA0, &slots::TextTagInsertA},       {0x82065F88, &slots::TextTagInsertB},
  };
  // Going through RegisterTextTag means a name already in the table gets its handler replaced
  // instead of a second entry.
  for (const Builtin& b : builtins)
    slots::RegisterTextTag.Call(ctx, base, b.name, b.handler->guest_address());
}

TB_GUEST_SIGNED_FUNCTION(FindMarkupCommand, uint32_t name) {
  for (uint32_t i = 0; i < Load32(base, kTextTagCount) && i < kTextTagCapacity; ++i) {
    if (CallGuest(ctx, base, slots::CrtWcsicmp, {name, entry_address(i)}) == 0) {
      return View<TextTagEntry>(base, entry_address(i)).handler;
    }
  }
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(RunMarkupCommand, uint32_t block_word, uint32_t tag_record, uint32_t out1_address, uint32_t out2_address, uint32_t out3_address,
                         uint8_t drawing_flag) {
  // block_word is the address of a word holding the block. DrawTextLayout passes the layout
  // itself, which relies on the block being its first word.
  const uint32_t block = Load32(base, block_word), record = tag_record;
  const uint32_t out1 = out1_address, out2 = out2_address, out3 = out3_address;
  const uint32_t drawing = drawing_flag != 0 ? 1 : 0;
  const auto& tag = View<TextTagRecord>(base, record);
  const uint32_t handler = tag.handler;
  // Without a handler the three results are not written and keep what the caller had there.
  if (handler == 0) return;
  uint32_t n = tag.argument_length;
  // The frame's 128 bytes hold 64 units including the terminator: 63 units end at byte 126 and the
  // zero fills the last two.
  if (n >= 64) n = kTagArgumentKept;
  const uint32_t argument = tag.argument;
  GuestFrame frame(ctx, 128);
  const uint32_t copy = frame.locals();
  CallGuest(ctx, base, slots::CrtWcsncpy, {copy, argument, n});
  // wcsncpy adds no terminator when the source has n or more units, as with a value cut out of
  // running text. For n = 0 this makes the empty string.
  Store16(base, copy + 2 * n, 0);
  CallGuestAddress(ctx, base, handler, {block, copy, out1, out2, out3, drawing});
}
