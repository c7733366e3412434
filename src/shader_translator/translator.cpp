// The shader's skeleton: declarations of its constants for both back ends,
// the entry point's parameters, literal constants and the register file;
// the program itself is control_flow.cpp's.
#include <algorithm>

#include "shader_translator/shader_translator.h"
#include "shader_translator/usage_table.h"

namespace tb::shader_translator {
namespace {

// The order fixes the constant buffer layout: entry k starts at row 4 * k, so for slots 0 to 15
// the views take rows 0 to 11 and the samplers follow from row 12.
constexpr const char* kViewNames[3] = {"2D", "3D", "Cube"};

// The SPIR-V form's indices are constants (a device need not index texture
// arrays by a value the shader reads): the draw pushes its textures and
// samplers at their fetch slots, and volumes and cubes, which the renderer
// gives no draw, read the texture table's fallback.
std::string spirv_indices(std::string_view name, uint32_t n) {
  return fmt::format("#define {0}_Texture2DDescriptorIndex {1}u\n#define {0}_Texture3DDescriptorIndex 0u\n"
                     "#define {0}_TextureCubeDescriptorIndex 0u\n#define {0}_SamplerDescriptorIndex {1}u\n",
                     name, n);
}

// Interpolators every vertex shader writes and every pixel shader reads.
struct Interpolator {
  uint32_t usage;
  uint32_t index;
};
// Values 0 to 15 give texture coordinates 0 to 15, and 16 and 17 give colours 0 and 1. Both stages
// declare their parameters by walking this sequence, which keeps the vertex outputs and pixel
// inputs in the same order.
constexpr Interpolator interpolator(int i) {
  return i < 16 ? Interpolator{kUsageTexCoord, uint32_t(i)} : Interpolator{kUsageColor, uint32_t(i - 16)};
}
constexpr int kInterpolatorCount = 18;

// Vulkan input locations of vertex elements; -1 = none.
int vertex_location(uint32_t usage, uint32_t index) {
  // Usage 5 is split over two ranges: index 2 gets location 6, index 5 gets 13. With -1
  // EmitParameters writes no location attribute.
  switch (usage) {
    case 0: return index == 0 ? 0 : index == 1 ? 15 : -1;
    case 3: return index == 0 ? 1 : -1;
    case 6: return index == 0 ? 2 : -1;
    case 7: return index == 0 ? 3 : -1;
    case 5: return index < 4 ? int(4 + index) : index < 8 ? int(12 + index - 4) : -1;
    case 10: return index == 0 ? 8 : index == 1 ? 11 : -1;
    case 2: return index == 0 ? 9 : -1;
    case 1: return index == 0 ? 10 : -1;
    default: return -1;
  }
}

}  // namespace

uint8_t BlobView::U8(uint64_t offset) {
  // The failure flag is never cleared by a later read, so callers can make several reads and test
  // ok() once, as long as they don't act on the values before that.
  if (!Contains(offset, 1)) return Fail(), 0;
  return bytes_[offset];
}

uint16_t BlobView::U16(uint64_t offset) {
  if (!Contains(offset, 2)) return Fail(), 0;
  return uint16_t(bytes_[offset] << 8 | bytes_[offset + 1]);
}

uint32_t BlobView::U32(uint64_t offset) {
  if (!Contains(offset, 4)) return Fail(), 0;
  // The casts come before the shifts because a byte promotes to int, where a top byte of 0x80 or
  // more would not fit after a shift by 24. Bytes 12 34 56 78 in hex give 0x12345678.
  return uint32_t(bytes_[offset]) << 24 | uint32_t(bytes_[offset + 1]) << 16 |
         uint32_t(bytes_[offset + 2]) << 8 | bytes_[offset + 3];
}

std::string BlobView::CString(uint64_t offset) {
  // An offset equal to the blob's size passes this test, but then no bytes are left, the search
  // finds no terminator and the view fails below.
  if (!Contains(offset, 0)) return Fail(), std::string();
  const auto* start = reinterpret_cast<const char*>(bytes_.data() + offset);
  const size_t left = bytes_.size() - offset;
  const size_t length = std::string_view(start, left).find('\0');
  if (length == std::string_view::npos) return Fail(), std::string();
  return std::string(start, length);
}

// The order of the steps matters: the declarations fill the constant and sampler lookups, the
// parameters fill the vertex elements and the prologue the output names, and the program's
// emitters read them. The text is also written in this order, from global declarations to the body
// of main.
bool ShaderTranslator::Convert(std::span<const uint8_t> bytes, std::string_view prefix) {
  BlobView blob(bytes);
  out.append(prefix);
  out.push_back('\n');
  // A clear lowest bit in byte 3 marks a pixel shader. The stage has to be known before anything
  // else is emitted, since every later step branches on it.
  is_pixel = (blob.U8(3) & 1) == 0;
  const uint32_t header_size = blob.U32(4);
  const uint32_t table_offset = blob.U32(16);
  const uint32_t literal_offset = blob.U32(20);
  const uint32_t info = blob.U32(24);
  if (!blob.ok()) return false;

  if (!EmitDeclarations(blob, table_offset)) return false;
  if (!EmitParameters(blob, info)) return false;
  // EmitParameters leaves the list open after its last parameter; this closes it and opens the
  // body that EmitProgram ends.
  out.append(")\n{\n");
  // An offset of 0 means the shader has no literals. The header size is passed along because
  // literal data is addressed from the end of the header, like the microcode.
  if (literal_offset != 0 && !EmitLiterals(blob, literal_offset, header_size)) return false;
  if (!EmitPrologue(blob, info)) return false;

  // Summed in 64 bits so two large 32-bit values cannot wrap round to a small offset that would
  // pass the bounds checks.
  const uint64_t microcode = uint64_t(header_size) + blob.U32(info);
  const uint32_t microcode_size = blob.U32(uint64_t(info) + 4);
  if (!blob.ok() || !EmitProgram(blob, microcode, microcode_size)) return false;
  // Has to come last: only the finished program tells which names are missing, and inserting text
  // earlier would shift the recorded positions.
  EmitLateDeclarations();
  return true;
}

bool ShaderTranslator::EmitDeclarations(BlobView& blob, uint32_t table_offset) {
  // The entry list and the names are both addressed from this base, four bytes past the table's
  // offset, not from the start of the blob.
  const uint64_t table_base = uint64_t(table_offset) + 4;
  const uint32_t entry_count = blob.U32(uint64_t(table_offset) + 16);
  const uint64_t entries = table_base + blob.U32(uint64_t(table_offset) + 20);
  // Checked before the vector is sized, so a huge count fails here instead of causing an
  // allocation beyond what the blob could describe.
  if (!blob.ok() || !blob.Contains(entries, uint64_t(entry_count) * 20)) return false;
  std::vector<ConstantEntry>& table = constants;
  // The vector gets its full size at once and must not be resized afterwards: float_constants and
  // relative_singles keep pointers to its elements.
  table.assign(entry_count, {});
  for (uint32_t i = 0; i < entry_count; ++i) {
    const uint64_t at = entries + 20ull * i;
    table[i].name = blob.CString(table_base + blob.U32(at));
    table[i].register_set = blob.U16(at + 4);
    table[i].register_index = blob.U16(at + 6);
    table[i].register_count = blob.U16(at + 8);
    if (!blob.ok()) return false;
  }
  const char* kind = is_pixel ? "Pixel" : "Vertex";

  // Registers the renderer uploads for this stage: up to the end of the
  // highest declared constant. Relative reads outside them read zeros.
  uint32_t uploaded = 0;
  // An entry at register 10 with a count of 4 raises the limit to 14. Entries of other register
  // sets don't count.
  for (const auto& e : table)
    if (e.register_set == 2) uploaded = std::max<uint32_t>(uploaded, uint32_t(e.register_index) + e.register_count);
  // The cap depends on the stage; the index macros compare against this value, so it also bounds
  // what they can load.
  uploaded = std::min<uint32_t>(uploaded, is_pixel ? 224 : 256);
  uploaded_registers_ = uploaded;

  out.append("#ifdef __spirv__\n\n");
  for (const auto& e : table) {
    if (e.register_set == 2) {
      // A count of 0 or 1 gives a plain name without an index, matching how FormatOperand writes
      // such an entry.
      if (e.register_count < 2) {
        // A register is 16 bytes, so register 10 is loaded from byte 160 of the stage's block.
        Append("#define {} asfloat(g_ConstantBlocks.Load4(g_PushConstants.{}ShaderConstants + {}))\n", e.name, kind,
               16 * e.register_index);
      } else {
        // Clamped at both ends, so no index reaches outside the uploaded block.
        Append("#define {0}(INDEX) ((uint)({1} + (INDEX)) < {2}u ? asfloat(g_ConstantBlocks.Load4(g_PushConstants."
               "{3}ShaderConstants + uint(clamp({1} + (INDEX), 0, {4})) * 16)) : 0.0)\n",
               e.name, e.register_index, uploaded, kind, std::max<int>(int(uploaded) - 1, 0));
      }
      // Each register of an entry maps back to the entry, so an operand in the middle of an array
      // finds its name. Where entries overlap, the later one wins. Numbers from 256 up are dropped
      // because an operand's constant field has eight bits.
      for (uint32_t m = 0; m < e.register_count && e.register_index + m < 256; ++m)
        float_constants[e.register_index + m] = &e;
    } else if (e.register_set == 3) {
      const uint32_t n = e.register_index;
      out.append(spirv_indices(e.name, n));
      // Lets EmitTextureFetch use the declared name; slots missing here get a generated one.
      sampler_names[n] = e.name;
    }
  }
  // Taken just before the #else, so macros inserted later still fall inside the SPIR-V branch.
  spirv_insert_at_ = out.size();
  out.append("\n#else\n\n");

  Append("cbuffer {}ShaderConstants : register(b{}, space4)\n{{\n", kind, is_pixel ? 1 : 0);
  for (const auto& e : table) {
    if (e.register_set != 2) continue;
    Append("\tfloat4 {}", e.name);
    if (e.register_count > 1) Append("[{}]", e.register_count);
    Append(" : packoffset(c{});\n", e.register_index);
    // The macro has the same name as the array. The preprocessor doesn't expand a macro again
    // inside its own expansion, so the inner name still means the array. With 4 registers, index
    // -1 turns into a huge unsigned value, fails the comparison and yields 0.0, while min keeps
    // the array access itself at 3.
    if (e.register_count > 1) {
      // Only the array's own registers can be named here; a negative index
      // reads zeros as one past its end does.
      Append("#define {0}(INDEX) select((uint)(INDEX) < {1}u, {0}[min((uint)(INDEX), {2}u)], 0.0)\n", e.name,
             e.register_count, e.register_count - 1);
    }
  }
  out.append("};\n\n");
  out.append("cbuffer SharedConstants : register(b2, space4)\n{\n");
  for (const auto& e : table) {
    if (e.register_set != 3) continue;
    const uint32_t n = e.register_index;
    // Four slots share a row, one component each: slot 5 has its 2D index in the second component
    // of c1, 3D in c5, cube in c9, and its sampler in c13.
    for (int k = 0; k < 3; ++k)
      Append("\tuint {}_Texture{}DescriptorIndex : packoffset(c{}.{});\n", e.name, kViewNames[k],
             n / 4 + 4 * k, kComponent[n % 4]);
    Append("\tuint {}_SamplerDescriptorIndex : packoffset(c{}.{});\n", e.name, n / 4 + 12,
           kComponent[n % 4]);
  }
  // Lies inside the still open SharedConstants buffer, so indices added later become members of
  // it.
  dxil_insert_at_ = out.size();
  out.append("\tDEFINE_SHARED_CONSTANTS();\n};\n\n#endif\n");

  for (const auto& e : table) {
    if (e.register_set != 0) continue;
    // Each boolean is one bit of a shared word, and pixel shaders start at bit 16: index 3 gives 1
    // << 19 there and 1 << 3 in a vertex shader.
    Append("\t#define {} (1 << {})\n", e.name, (is_pixel ? 16 : 0) + e.register_index);
    bool_constants[e.register_index] = e.name;
  }
  out.append("\n");
  return true;
}

// Writes the signature without its closing parenthesis. Vertex inputs end with a comma because
// oPos always follows them; the optional pixel outputs start with one because any of them may be
// absent.
bool ShaderTranslator::EmitParameters(BlobView& blob, uint32_t info) {
  Append("#ifndef __spirv__\n[shader(\"{}\")]\n#endif\nvoid main(\n", is_pixel ? "pixel" : "vertex");
  if (is_pixel) {
    out.append("\tin float4 iPos : SV_Position,\n");
    for (int i = 0; i < kInterpolatorCount; ++i) {
      const auto [usage, index] = interpolator(i);
      Append("\tin float4 i{0}{1} : {2}{1},\n", UsageOf(usage).stem, index, UsageOf(usage).semantic);
    }
    out.append(
        "#ifdef __spirv__\n\tin bool iFace : SV_IsFrontFace\n#else\n\tin uint iFace : "
        "SV_IsFrontFace\n#endif\n");
    const uint32_t outputs = blob.U32(uint64_t(info) + 28);
    // Kept for EmitPrologue, which needs to know whether oC0 exists as a parameter.
    pixel_outputs_ = outputs;
    static constexpr const char* kOutputs[5] = {
        ",\n\tout float4 oC0 : SV_Target0", ",\n\tout float4 oC1 : SV_Target1",
        ",\n\tout float4 oC2 : SV_Target2", ",\n\tout float4 oC3 : SV_Target3",
        ",\n\tout float oDepth : SV_Depth"};
    // Bits 0 to 3 stand for the colour targets and bit 4 for depth: a mask of 0x11 declares oC0
    // and oDepth.
    for (int bit = 0; bit < 5; ++bit)
      if (outputs & (1u << bit)) out.append(kOutputs[bit]);
    return blob.ok();
  }
  // The element list follows a run of words whose length is stored at info + 24; the words
  // themselves are skipped here.
  const uint64_t list = uint64_t(info) + 36 + 4ull * blob.U32(uint64_t(info) + 24);
  const uint32_t count = blob.U32(uint64_t(info) + 28);
  // The whole list is tested up front, so the loop runs only for a count the blob can hold.
  if (!blob.ok() || !blob.Contains(list, 4ull * count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t word = blob.U32(list + 4ull * i);
    const uint32_t usage = (word >> 12) & 15;
    const uint32_t index = (word >> 16) & 15;
    out.push_back('\t');
    if (int location = vertex_location(usage, index); location >= 0)
      Append("[[vk::location({})]] ", location);
    const Usage& u = UsageOf(usage);
    Append("in {0} i{1}{2} : {3}{2},\n", u.input_type, u.stem, index, u.semantic);
    // The low 12 bits are the slot of the fetch instruction that reads this element.
    // EmitVertexFetch looks the word up by that slot; if two words share one, the later replaces
    // the earlier.
    vertex_elements[word & 0xFFF] = word;
  }
  out.append("\tout float4 oPos : SV_Position");
  for (int i = 0; i < kInterpolatorCount; ++i) {
    const auto [usage, index] = interpolator(i);
    Append(",\n\tout float4 o{0}{1} : {2}{1}", UsageOf(usage).stem, index, UsageOf(usage).semantic);
  }
  return blob.ok();
}

// Walks two lists, each ended by a zero word: float literals, whose values lie elsewhere in the
// blob, then integer literals stored in place. They become locals named c and i plus a number, the
// names FormatOperand and the loop code refer to.
bool ShaderTranslator::EmitLiterals(BlobView& blob, uint32_t literal_offset, uint32_t code) {
  uint64_t at = uint64_t(literal_offset) + 20;
  for (;; at += 8) {
    const uint32_t head = blob.U32(at);
    if (!blob.ok()) return false;
    if (head == 0) break;
    const uint32_t data = blob.U32(at + 4);
    if (!blob.ok()) return false;
    const uint32_t first = head >> 16;
    const uint32_t words = head & 0xFFFF;
    // Rounded up to whole registers: 6 words make 2 registers, and the bounds check below covers
    // the padded size of 32 bytes.
    const uint32_t registers = (words + 3) / 4;
    const uint64_t values = uint64_t(code) + data;
    if (!blob.Contains(values, 16ull * registers)) return false;
    for (uint32_t k = 0; k < registers; ++k) {
      const uint64_t v = values + 16ull * k;
      // Pixel float literals are numbered from 256, while operands carry only eight bits: 508
      // becomes c252, the name an operand asks for. Signed 64-bit arithmetic keeps the subtraction
      // from wrapping.
      const int64_t number = (is_pixel ? int64_t(first) - 256 : int64_t(first)) + k;
      Append("\tfloat4 c{} = asfloat(uint4(0x{:X}, 0x{:X}, 0x{:X}, 0x{:X}));\n", number, blob.U32(v),
             blob.U32(v + 4), blob.U32(v + 8), blob.U32(v + 12));
    }
  }
  // Steps over the zero word that ended the first list.
  for (at += 4;;) {
    const uint32_t head = blob.U32(at);
    if (!blob.ok()) return false;
    if (head == 0) break;
    const uint32_t address = head >> 16;
    const uint32_t count = head & 0xFFFF;
    if (!blob.Contains(at + 4, 4ull * count)) return false;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t value = blob.U32(at + 4 + 4ull * k);
      // Addresses advance by 4 per register from 8992, so 8996 gives i1, and a second value in the
      // same group gives i2.
      const int64_t number = (int64_t(address) - 8992) / 4 + k;
      // Each register is packed in one word as four signed bytes, lowest byte first: 0x000100FF
      // becomes int4(-1, 0, 1, 0).
      Append("\tint4 i{} = int4({}, {}, {}, {});\n", number, int8_t(value), int8_t(value >> 8),
             int8_t(value >> 16), int8_t(value >> 24));
    }
    // Moves past the head and its values, for example 16 bytes when the count is 2.
    at += 8 + 4ull * count;
  }
  out.append("\n");
  return true;
}

// Declares the locals the emitted program works on. Registers loaded from interpolators come first
// and are noted in initialised, so the loop over all 32 doesn't declare them again.
bool ShaderTranslator::EmitPrologue(BlobView& blob, uint32_t info) {
  // A five-bit count, at most 31. It counts interpolators read by a pixel shader or outputs
  // written by a vertex shader.
  const uint32_t n = (blob.U32(uint64_t(info) + 20) >> 5) & 31;
  if (!blob.ok()) return false;
  bool initialised[32] = {};
  if (is_pixel) {
    if (!blob.Contains(uint64_t(info) + 32, 4ull * n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t word = blob.U32(uint64_t(info) + 32 + 4 * i);
      // Four bits, so the register is at most 15 and stays inside initialised.
      const uint32_t reg = (word >> 8) & 15;
      Append("\tfloat4 r{} = i{}{};\n", reg, UsageOf((word >> 4) & 15).stem, word & 15);
      initialised[reg] = true;
    }
  } else {
    // The same arithmetic as in EmitParameters finds the vertex elements; the output list begins
    // right after them.
    const uint64_t list = uint64_t(info) + 36 + 4ull * blob.U32(uint64_t(info) + 24);
    const uint64_t outputs = list + 4ull * blob.U32(uint64_t(info) + 28);
    if (!blob.ok() || !blob.Contains(outputs, 4ull * n)) return false;
    std::set<std::string> interpolator_names;
    for (int i = 0; i < kInterpolatorCount; ++i) {
      const auto [usage, index] = interpolator(i);
      interpolator_names.insert(fmt::format("o{}{}", UsageOf(usage).stem, index));
      // Every interpolator is an out parameter, so it needs a value even if the program never
      // writes it.
      Append("\to{}{} = 0.0;\n", UsageOf(usage).stem, index);
    }
    // Outputs without an interpolator (point size, fog and the like) go
    // nowhere the pixel shader reads; they are locals the exports can write.
    std::set<std::string> locals;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t word = blob.U32(outputs + 4 * i);
      std::string name = fmt::format("o{}{}", UsageOf((word >> 4) & 15).stem, word & 15);
      // Interpolators are already parameters, and a repeated name is inserted only once, so
      // neither is declared a second time as a local.
      if (!interpolator_names.count(name) && locals.insert(name).second) Append("\tfloat4 {} = 0.0;\n", name);
      // Keyed by the position in the list. The name is moved away here, so this has to stay after
      // the declaration above.
      output_names[i] = std::move(name);
    }
    out.append("\n");
  }
  // A vertex shader gets 32, which the loop below never reaches, so none of its registers receives
  // a position. The same holds for a pixel shader whose byte is 32 or more.
  const uint32_t position_register = is_pixel ? blob.U8(uint64_t(info) + 14) : 32;
  if (!blob.ok()) return false;
  for (uint32_t r = 0; r < 32; ++r) {
    if (initialised[r]) continue;
    Append("\tfloat4 r{} = ", r);
    // SV_Position gives pixel centres, so 0.5 is taken off and 10.5 becomes 10. The sign of the
    // first component carries the facing: negative for a back face.
    if (r == position_register)
      out.append("float4((iPos.xy - 0.5) * float2(iFace ? 1.0 : -1.0, 1.0), 0.0, 0.0);\n");
    else
      out.append("0.0;\n");
  }
  // A shader without colour output still runs the alpha test of its end
  // sequence: it reads an opaque colour of its own.
  if (is_pixel && !(pixel_outputs_ & 1)) out.append("\tfloat4 oC0 = 1.0;\n");
  // State the emitted instructions share: FormatOperand adds a0 or aL to relative indices, p0
  // guards predicated blocks, and aL follows the count of the innermost loop.
  out.append("\tint a0 = 0;\n\tint aL = 0;\n\tbool p0 = false;\n\tfloat ps = 0.0;\n");
  // Passed to cube fetches by EmitTextureFetch. It is declared in the pixel stage only.
  if (is_pixel) out.append("\tCubeMapData cubeMapData = (CubeMapData)0;\n");
  return true;
}

// Builds one text per back end and inserts each at the position EmitDeclarations recorded, so the
// additions stand ahead of main, which uses them.
void ShaderTranslator::EmitLateDeclarations() {
  if (unnamed_slots.empty() && relative_singles.empty()) return;
  std::string spirv;
  std::string dxil;
  auto to_spirv = std::back_inserter(spirv);
  auto to_dxil = std::back_inserter(dxil);
  const char* kind = is_pixel ? "Pixel" : "Vertex";
  // The SPIR-V form adds the register's own number to the index and can reach any uploaded
  // register: for an entry at 10, an index of 2 loads register 12.
  for (const ConstantEntry* e : relative_singles) {
    fmt::format_to(to_spirv,
                   "#define {0}_Relative(INDEX) ((uint)({1} + (INDEX)) < {2}u ? asfloat(g_ConstantBlocks.Load4("
                   "g_PushConstants.{3}ShaderConstants + uint(clamp({1} + (INDEX), 0, {4})) * 16)) : 0.0)\n",
                   e->name, e->register_index, uploaded_registers_, kind,
                   std::max<int>(int(uploaded_registers_) - 1, 0));
    // As an array here: only its own register, zeros elsewhere.
    fmt::format_to(to_dxil, "#define {0}_Relative(INDEX) select((uint)(INDEX) < 1u, {0}, 0.0)\n", e->name);
  }
  for (uint32_t n : unnamed_slots) {
    // The name has to match the one EmitTextureFetch wrote for an unnamed slot.
    spirv += spirv_indices(fmt::format("s{}", n), n);
    // The same row and component formula as for named samplers in EmitDeclarations; the two have
    // to change together.
    for (int k = 0; k < 3; ++k)
      fmt::format_to(to_dxil, "\tuint s{}_Texture{}DescriptorIndex : packoffset(c{}.{});\n", n,
                     kViewNames[k], n / 4 + 4 * k, kComponent[n % 4]);
    fmt::format_to(to_dxil, "\tuint s{}_SamplerDescriptorIndex : packoffset(c{}.{});\n", n, n / 4 + 12,
                   kComponent[n % 4]);
  }
  // The later position first, so the earlier one still holds.
  out.insert(dxil_insert_at_, dxil);
  out.insert(spirv_insert_at_, spirv);
}

}  // namespace tb::shader_translator
