/*
 * Appends commands to one growing byte buffer, operands high byte first, and reports a length
 * mismatch as a test failure without stopping the list.
 */
#include "support/ai_list_assembler.h"

#include <gtest/gtest.h>

#include "ai_commands/ai_commands.h"

namespace tb::test {

AiList& AiList::Cmd(uint8_t byte, std::initializer_list<AiOperand> operands) {
  uint32_t length = 1;
  bytes_.push_back(byte);
  for (const AiOperand& op : operands) {
    // The highest byte goes first: value 0x1234 of width 2 shifts by 8, then 0, giving 12 34.
    for (int shift = 8 * (op.width - 1); shift >= 0; shift -= 8) bytes_.push_back(uint8_t(op.value >> shift));
    length += op.width;
  }
  if (byte >= kAiCommandCount || byte == kAiText || AiCommandTableLength(byte) != length) {
    ADD_FAILURE() << "command 0x" << std::hex << int(byte) << " written with " << std::dec << length
                  << " bytes; its table length is " << int(AiCommandTableLength(byte));
  }
  return *this;
}

AiList& AiList::Raw(std::initializer_list<uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes);
  return *this;
}

// Text varies in length, so it skips Cmd's check and ends at a zero byte.
AiList& AiList::Text(const std::string& text) {
  bytes_.push_back(kAiText);
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  bytes_.push_back(0);
  return *this;
}

}  // namespace tb::test
