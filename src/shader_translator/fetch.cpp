// Fetch instructions: vertex fetches read main's input parameters, texture
// fetches call the common header's samplers with the fetch slot's texture
// and sampler indices.
#include "shader_translator/shader_translator.h"
#include "shader_translator/usage_table.h"

namespace tb::shader_translator {
namespace {

// Both tables are indexed by the two-bit dimension field of the fetch's third word. The name goes
// into the called function and the texture index it is given, the count sets how many coordinate
// letters follow the source register.
constexpr const char* kDimensionNames[4] = {"1D", "2D", "3D", "Cube"};
constexpr int kDimensionComponents[4] = {1, 2, 3, 3};

// Two's complement in five bits: 0x0F stays 15, 0x10 becomes -16 and 0x1F becomes -1.
int signed5(uint32_t field) { return (field & 0x10) ? int(field) - 32 : int(field); }

// Fetch slots a draw gives textures (the header's arrays of the draw's
// textures and samplers); past them a fetch reads as an empty slot does:
// white, and weights of 0.
constexpr uint32_t kDrawFetchSlots = 16;

}  // namespace

// Leaves a block open and the indent one deeper, so each path out of an emitter that called this
// has to reach ClosePredicated.
void ShaderTranslator::OpenPredicated(bool when_set) {
  Tabs();
  Append("if ({}p0)\n", when_set ? "" : "!");
  Tabs();
  out.append("{\n");
  ++indent;
}

void ShaderTranslator::ClosePredicated() {
  --indent;
  Tabs();
  out.append("}\n");
}

// Reads four three-bit selectors, one per destination component; values from 4 up name no source
// component and are skipped. Emitters call it twice with the same selectors, so the write mask and
// the source swizzle have equal length. If only component 0 has a selector below 4, and it is 2,
// the mask is the letter of component 0 and the swizzle the letter of component 2.
void ShaderTranslator::AppendDestSwizzle(uint32_t selectors, bool source_letters) {
  for (int i = 0; i < 4; ++i) {
    const uint32_t selector = (selectors >> (3 * i)) & 7;
    if (selector < 4) out.push_back(kComponent[source_letters ? selector : i]);
  }
}

// Handles selectors AppendDestSwizzle skipped: 4 writes 0.0 and 5 writes 1.0, each as its own
// assignment. Selectors 6 and 7 match neither method, so those components keep their old value.
void ShaderTranslator::EmitConstantComponents(uint32_t reg, uint32_t selectors) {
  for (int i = 0; i < 4; ++i) {
    const uint32_t selector = (selectors >> (3 * i)) & 7;
    if (selector != 4 && selector != 5) continue;
    Tabs();
    Append("r{}.{} = {};\n", reg, kComponent[i], selector == 5 ? "1.0" : "0.0");
  }
}

void ShaderTranslator::EmitVertexFetch(const uint32_t* w, uint32_t slot) {
  const bool predicated = (w[1] >> 31) & 1;
  if (predicated) OpenPredicated((w[2] >> 31) & 1);
  const uint32_t dest = (w[0] >> 12) & 0x3F;
  const uint32_t selectors = w[1] & 0xFFF;
  Tabs();
  Append("r{}.", dest);
  AppendDestSwizzle(selectors, false);
  out.append(" = ");
  // The key is the instruction's own slot in the microcode, which EmitParameters took from the low
  // 12 bits of each element word.
  if (auto it = vertex_elements.find(slot); it != vertex_elements.end()) {
    // The same bit fields as in EmitParameters, so the name built here is that of the declared
    // parameter.
    const uint32_t usage = (it->second >> 12) & 15;
    const uint32_t index = (it->second >> 16) & 15;
    const char* stem = UsageOf(usage).stem;
    if (usage == kUsageNormal || usage == kUsageTangent || usage == kUsageBinormal)
      Append("tfetchR11G11B10(i{}{})", stem, index);
    else if (usage == kUsageTexCoord)
      Append("tfetchTexcoord(g_SwappedTexcoords, i{}{}, {})", stem, index, index);
    else
      Append("i{}{}", stem, index);
  } else {
    // No element declared for this fetch: a name nothing declares, so the
    // compile reports the shader instead of reading a wrong input.
    Append("iUndeclaredElement{}", slot);
  }
  out.push_back('.');
  AppendDestSwizzle(selectors, true);
  out.append(";\n");
  EmitConstantComponents(dest, selectors);
  if (predicated) ClosePredicated();
}

void ShaderTranslator::EmitTextureFetch(const uint32_t* w) {
  const uint32_t opcode = w[0] & 0x1F;
  // Other opcodes produce no text. Returning before OpenPredicated means no brace is left open.
  if (opcode != 1 && opcode != 19) return;
  const bool predicated = (w[1] >> 31) & 1;
  if (predicated) OpenPredicated((w[2] >> 31) & 1);
  const uint32_t source = (w[0] >> 5) & 0x3F;
  const uint32_t dest = (w[0] >> 12) & 0x3F;
  const uint32_t slot = (w[0] >> 20) & 0x1F;
  const uint32_t selectors = w[1] & 0xFFF;
  const uint32_t dimension = (w[2] >> 14) & 3;
  const char* dimension_name = kDimensionNames[dimension];

  // The slot field has five bits, so 16 to 31 can occur. This path returns early and therefore
  // writes its own constant components and closes its own predicate block.
  if (slot >= kDrawFetchSlots) {
    Tabs();
    Append("r{}.", dest);
    AppendDestSwizzle(selectors, false);
    Append(" = float4({0}, {0}, {0}, {0}).", opcode == 19 ? "0.0" : "1.0");
    AppendDestSwizzle(selectors, true);
    out.append(";\n");
    EmitConstantComponents(dest, selectors);
    if (predicated) ClosePredicated();
    return;
  }
  std::string name;
  if (auto it = sampler_names.find(slot); it != sampler_names.end()) {
    name = it->second;
  } else {
    // Recording the slot makes EmitLateDeclarations declare the indices under this same name, such
    // as s5 for slot 5.
    name = fmt::format("s{}", slot);
    unnamed_slots.insert(slot);
  }
  Tabs();
  Append("r{}.", dest);
  AppendDestSwizzle(selectors, false);
  Append(" = {}{}({}_Texture{}DescriptorIndex, {}_SamplerDescriptorIndex, r{}.",
         opcode == 19 ? "getWeights" : "tfetch", dimension_name, name, dimension_name, name, source);
  // Each coordinate letter comes from two bits, starting at bit 26; three coordinates use the word
  // up to bit 31.
  for (int j = 0; j < kDimensionComponents[dimension]; ++j)
    out.push_back(kComponent[(w[0] >> (26 + 2 * j)) & 3]);
  if (dimension == 3) {
    out.append(", cubeMapData");
  } else if (dimension == 1) {
    // Offsets are stored in halves: a field of 3 gives 1.5 and 0x1F gives -0.5.
    Append(", float2({}, {})", signed5((w[2] >> 16) & 0x1F) * 0.5, signed5((w[2] >> 21) & 0x1F) * 0.5);
  }
  out.append(").");
  AppendDestSwizzle(selectors, true);
  out.append(";\n");
  EmitConstantComponents(dest, selectors);
  if (predicated) ClosePredicated();
}

}  // namespace tb::shader_translator
