#pragma once
// Writes AI command lists for tests as readable commands. Every command is
// checked against the interpreter's length table, so a case that names the
// wrong operands fails where it is written rather than as a strange run.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tb::test {

// One operand of a command: a byte, a 16-, 24- or 32-bit big-endian value.
struct AiOperand {
  uint32_t value;
  uint8_t width;
};
inline AiOperand B(uint32_t v) { return {v, 1}; }
inline AiOperand W(uint32_t v) { return {v, 2}; }
inline AiOperand T(uint32_t v) { return {v, 3}; }
inline AiOperand D(uint32_t v) { return {v, 4}; }

class AiList {
 public:
  // Any command: its byte and operands, checked against its table length.
  AiList& Cmd(uint8_t byte, std::initializer_list<AiOperand> operands = {});
  // Bytes as they are, for crafted lists.
  AiList& Raw(std::initializer_list<uint8_t> bytes);

  AiList& Label(uint8_t label) { return Cmd(0x02, {B(label)}); }
  AiList& Goto(uint8_t label) { return Cmd(0x00, {B(label)}); }
  AiList& GotoFirst(uint8_t label) { return Cmd(0x01, {B(label)}); }
  AiList& Yield() { return Cmd(0x03); }
  AiList& End() { return Cmd(0x04); }
  AiList& Text(const std::string& text);
  AiList& SetList(uint8_t character, uint16_t list_id) { return Cmd(0x05, {B(character), W(list_id)}); }
  AiList& SetReturnList(uint16_t list_id) { return Cmd(0x06, {W(list_id)}); }
  AiList& GoToReturnList() { return Cmd(0x07); }
  AiList& Animation(uint16_t animation, uint16_t start, uint16_t end, uint8_t options, uint8_t wait) {
    return Cmd(0x0A, {W(animation), W(start), W(end), B(options), B(wait)});
  }

  // Offset the next command will have.
  uint32_t here() const { return static_cast<uint32_t>(bytes_.size()); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace tb::test
