#pragma once
// The console GPU's shader microcode to one HLSL text that builds for both
// back ends (the SPIR-V and DXIL declarations differ only inside
// "#ifdef __spirv__" blocks). A pure text generator: one object serves one
// call of Convert; the caller moves `out` away afterwards.
//
// The blob is the shader container header followed by the microcode, as the
// native renderer gathers it from guest memory. Every offset and count in it
// is checked against the blob's length: a blob that points outside itself
// fails the conversion instead of being read past its end.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

namespace tb::shader_translator {

// One entry of the container's constant table.
struct ConstantEntry {
  std::string name;
  uint16_t register_set = 0;  // 0 boolean, 2 float4, 3 sampler
  uint16_t register_index = 0;
  uint16_t register_count = 0;
};

// Big-endian reads that never leave the blob; a read outside it answers 0
// and marks the view failed.
class BlobView {
 public:
  explicit BlobView(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint8_t U8(uint64_t offset);
  uint16_t U16(uint64_t offset);
  uint32_t U32(uint64_t offset);
  // A zero-terminated name; a name without its terminator fails the view.
  std::string CString(uint64_t offset);
  bool Contains(uint64_t offset, uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }

 private:
  std::span<const uint8_t> bytes_;
  bool ok_ = true;
};

class ShaderTranslator {
 public:
  ShaderTranslator() = default;
  ShaderTranslator(const ShaderTranslator&) = delete;
  ShaderTranslator& operator=(const ShaderTranslator&) = delete;

  // Appends the shader's HLSL (prefix first) to `out`. False when the blob's
  // offsets, counts or lists reach outside it; `out` is then incomplete.
  bool Convert(std::span<const uint8_t> blob, std::string_view prefix);

  std::string out;
  uint32_t indent = 0;

  // Instruction emitters, also driven directly by tests. Each takes the
  // three words of one instruction as numbers.
  void EmitAlu(const uint32_t* words);
  void EmitVertexFetch(const uint32_t* words, uint32_t slot);
  void EmitTextureFetch(const uint32_t* words);
  std::string FormatOperand(const uint32_t* words, int kind) const;

  // Lookups filled by Convert before the program is walked.
  bool is_pixel = false;
  std::unordered_map<uint32_t, uint32_t> vertex_elements;
  std::unordered_map<uint32_t, std::string> output_names;
  // Float registers an operand can name (0..255) covered by a named float4
  // constant; the entries live in `constants`.
  std::unordered_map<uint32_t, const ConstantEntry*> float_constants;
  std::vector<ConstantEntry> constants;
  std::unordered_map<uint32_t, std::string> bool_constants;
  std::unordered_map<uint32_t, std::string> sampler_names;
  std::set<uint32_t> unnamed_slots;
  // Single-register constants an operand read relatively; they get an
  // indexed form at the end of the conversion.
  mutable std::set<const ConstantEntry*> relative_singles;
  std::unordered_map<uint32_t, uint32_t> jump_targets;

 private:
  template <typename... Args>
  void Append(fmt::format_string<Args...> format, Args&&... args) {
    fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
  }
  void Tabs() { out.append(indent, '\t'); }

  bool EmitDeclarations(BlobView& blob, uint32_t table_offset);
  bool EmitParameters(BlobView& blob, uint32_t info);
  bool EmitLiterals(BlobView& blob, uint32_t literal_offset, uint32_t code);
  bool EmitPrologue(BlobView& blob, uint32_t info);
  bool EmitProgram(BlobView& blob, uint64_t microcode, uint32_t microcode_size);
  // The declarations the program turned out to need: texture slots the
  // table does not name, indexed forms of single registers.
  void EmitLateDeclarations();

  // Control flow.
  std::string BoolCondition(uint32_t address, const char* comparison) const;
  void EmitEndOfShader(bool structured);

  // Braces an instruction guarded by p0 (when_set: run while p0 holds).
  void OpenPredicated(bool when_set);
  void ClosePredicated();

  // Destination helpers shared by the fetch emitters.
  void AppendDestSwizzle(uint32_t selectors, bool source_letters);
  void EmitConstantComponents(uint32_t reg, uint32_t selectors);

  size_t spirv_insert_at_ = 0;
  size_t dxil_insert_at_ = 0;
  uint32_t uploaded_registers_ = 0;
  uint32_t pixel_outputs_ = 0;
};

}  // namespace tb::shader_translator
