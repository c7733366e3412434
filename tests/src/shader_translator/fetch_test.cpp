/*
 * Checks the HLSL written for texture and vertex fetch instructions. The tests encode a fetch into
 * words, pass it straight to the translator's emit method and compare the text appended to out.
 * Texture fetches take their resource names from sampler_names by slot, vertex fetches their input
 * names from vertex_elements, and both have fallbacks for slots without an entry. Both turn
 * destination selectors into a swizzle plus separate lines for constants.
 */
#include <gtest/gtest.h>

#include "shader_translator/shader_translator.h"
#include "support/shader_blob_writer.h"

namespace tb::shader_translator {
namespace {

using test::Selectors;

// Selectors 0 to 3 pick a fetched component, 4 and 5 write the constants 0.0 and 1.0, and 6 and 7
// leave the destination component alone. Constants get lines of their own after the fetch. When
// nothing is picked, both swizzles come out empty, text that the structural compiler refuses.
TEST(ShaderFetchTest, TextureFetches) {
  // Offsets are five-bit signed counts of half texels: 0x1F is -1 and gives -0.5, 0x10 is -16 and
  // gives -8, 0x1D is -3 and gives -1.5. The source swizzle holds absolute two-bit fields from the
  // low end, so 0x1B starts with 3 and 2 and reads wz.
  struct Case {
    const char* what;
    test::Words words;
    const char* expected;
  } cases[] = {
      {"2D without offset", test::TextureFetch(1, 2, 0, 0, 1, Selectors(0, 1, 2, 3)),
       "r2.xyzw = tfetch2D(Diffuse_Texture2DDescriptorIndex, Diffuse_SamplerDescriptorIndex, r0.xy, "
       "float2(0, 0)).xyzw;\n"},
      {"swizzled selectors", test::TextureFetch(1, 2, 0, 0, 1, Selectors(1, 0, 3, 2)),
       "r2.xyzw = tfetch2D(Diffuse_Texture2DDescriptorIndex, Diffuse_SamplerDescriptorIndex, r0.xy, "
       "float2(0, 0)).yxwz;\n"},
      {"half-texel offsets", test::TextureFetch(1, 1, 3, 0, 1, Selectors(0, 7, 7, 7), 0x1B, 0x1F, 0x10),
       "r1.x = tfetch2D(Diffuse_Texture2DDescriptorIndex, Diffuse_SamplerDescriptorIndex, r3.wz, "
       "float2(-0.5, -8)).x;\n"},
      {"offset of one", test::TextureFetch(1, 1, 3, 0, 1, Selectors(0, 7, 7, 7), 0xE4, 1, 0x1D),
       "r1.x = tfetch2D(Diffuse_Texture2DDescriptorIndex, Diffuse_SamplerDescriptorIndex, r3.xy, "
       "float2(0.5, -1.5)).x;\n"},
      {"cube", test::TextureFetch(1, 4, 0, 0, 3, Selectors(0, 1, 2, 7)),
       "r4.xyz = tfetchCube(Diffuse_TextureCubeDescriptorIndex, Diffuse_SamplerDescriptorIndex, "
       "r0.xyz, cubeMapData).xyz;\n"},
      {"3D", test::TextureFetch(1, 4, 0, 0, 2, Selectors(0, 1, 2, 3)),
       "r4.xyzw = tfetch3D(Diffuse_Texture3DDescriptorIndex, Diffuse_SamplerDescriptorIndex, "
       "r0.xyz).xyzw;\n"},
      {"1D names what nothing declares", test::TextureFetch(1, 4, 0, 0, 0, Selectors(0, 7, 7, 7)),
       "r4.x = tfetch1D(Diffuse_Texture1DDescriptorIndex, Diffuse_SamplerDescriptorIndex, r0.x).x;\n"},
      {"weights", test::TextureFetch(19, 4, 0, 0, 1, Selectors(0, 1, 7, 7)),
       "r4.xy = getWeights2D(Diffuse_Texture2DDescriptorIndex, Diffuse_SamplerDescriptorIndex, r0.xy, "
       "float2(0, 0)).xy;\n"},
      {"constant components", test::TextureFetch(1, 5, 0, 0, 1, Selectors(0, 4, 5, 6)),
       "r5.x = tfetch2D(Diffuse_Texture2DDescriptorIndex, Diffuse_SamplerDescriptorIndex, r0.xy, "
       "float2(0, 0)).x;\nr5.y = 0.0;\nr5.z = 1.0;\n"},
      {"all unwritten", test::TextureFetch(1, 5, 0, 0, 1, Selectors(6, 7, 6, 7)),
       "r5. = tfetch2D(Diffuse_Texture2DDescriptorIndex, Diffuse_SamplerDescriptorIndex, r0.xy, "
       "float2(0, 0)).;\n"},
  };
  for (const auto& c : cases) {
    ShaderTranslator t;
    // Every case fetches from slot 0, so with this name set none may be recorded as unnamed.
    t.sampler_names[0] = "Diffuse";
    t.EmitTextureFetch(c.words.data());
    EXPECT_EQ(t.out, c.expected) << c.what;
    EXPECT_TRUE(t.unnamed_slots.empty()) << c.what;
  }
}

TEST(ShaderFetchTest, UnnamedSlotsAndOtherOpcodes) {
  ShaderTranslator t;
  // Slot 15 is the last one a draw has. Without a sampler name it is called s15 and recorded in
  // unnamed_slots.
  auto fetch = test::TextureFetch(1, 0, 0, 15, 1, Selectors(0, 1, 2, 3));
  t.EmitTextureFetch(fetch.data());
  EXPECT_EQ(t.out,
            "r0.xyzw = tfetch2D(s15_Texture2DDescriptorIndex, s15_SamplerDescriptorIndex, r0.xy, "
            "float2(0, 0)).xyzw;\n");
  EXPECT_EQ(t.unnamed_slots, std::set<uint32_t>{15});

  // Past the draw's sixteen slots a fetch reads as an empty slot: white, or
  // weights of 0; nothing names the slot.
  const struct {
    uint32_t opcode, slot;
    const char* expected;
  } past[] = {{1, 16, "r0.xyw = float4(1.0, 1.0, 1.0, 1.0).xyw;\nr0.z = 0.0;\n"},
              {19, 31, "r0.xyw = float4(0.0, 0.0, 0.0, 0.0).xyw;\nr0.z = 0.0;\n"}};
  for (const auto& c : past) {
    ShaderTranslator beyond;
    // Selector 4 in third place shows that constants are still written on their own for an empty
    // slot: the fetch part covers xyw and z is set to 0.0.
    auto words = test::TextureFetch(c.opcode, 0, 0, c.slot, 1, Selectors(0, 1, 4, 3));
    beyond.EmitTextureFetch(words.data());
    EXPECT_EQ(beyond.out, c.expected) << c.slot;
    EXPECT_TRUE(beyond.unnamed_slots.empty()) << c.slot;
  }

  // These opcodes write nothing at all. Slot 20 is past the sixteen, so the test also shows that
  // they do not get the empty-slot text.
  for (uint32_t opcode : {16u, 17u, 18u, 24u, 25u, 26u, 2u}) {
    ShaderTranslator other;
    auto words = test::TextureFetch(opcode, 0, 0, 20, 1, Selectors(0, 1, 2, 3));
    words[1] |= 1u << 31;  // predicated: still no empty if block
    other.EmitTextureFetch(words.data());
    EXPECT_EQ(other.out, "") << opcode;
    EXPECT_TRUE(other.unnamed_slots.empty());
  }
}

TEST(ShaderFetchTest, VertexFetchesReadTheirElements) {
  ShaderTranslator t;
  t.vertex_elements[4] = test::VertexElement(4, 3, 0);   // NORMAL0
  t.vertex_elements[5] = test::VertexElement(5, 5, 3);   // TEXCOORD3
  t.vertex_elements[6] = test::VertexElement(6, 0, 0);   // POSITION0
  t.vertex_elements[7] = test::VertexElement(7, 10, 1);  // COLOR1

  // The element's usage decides how the input is read: normals are unpacked, texture coordinates
  // go through the swap mask with their index, 3 here, and position and colour are read directly.
  // Slot 9 has no element and gets a name made from its number.
  const struct {
    uint32_t slot;
    test::Words words;
    const char* expected;
  } cases[] = {
      {4, test::VertexFetch(1, Selectors(0, 1, 2, 5)),
       "r1.xyz = tfetchR11G11B10(iNormal0).xyz;\nr1.w = 1.0;\n"},
      {5, test::VertexFetch(2, Selectors(1, 0, 7, 7)),
       "r2.xy = tfetchTexcoord(g_SwappedTexcoords, iTexCoord3, 3).yx;\n"},
      {6, test::VertexFetch(0, Selectors(0, 1, 2, 3)), "r0.xyzw = iPosition0.xyzw;\n"},
      {7, test::VertexFetch(3, Selectors(3, 2, 1, 0)), "r3.xyzw = iColor1.wzyx;\n"},
      {9, test::VertexFetch(3, Selectors(0, 7, 7, 7)), "r3.x = iUndeclaredElement9.x;\n"},
  };
  for (const auto& c : cases) {
    // The translator is shared by the cases and appends to out, so the text must be cleared before
    // each fetch.
    t.out.clear();
    t.EmitVertexFetch(c.words.data(), c.slot);
    EXPECT_EQ(t.out, c.expected) << c.slot;
  }

  auto predicated = test::VertexFetch(0, Selectors(0, 1, 2, 3));
  // Bit 31 of word 1 makes the fetch predicated. The condition is bit 31 of word 2, still 0 here,
  // so the body runs when p0 is false.
  predicated[1] |= 1u << 31;
  t.out.clear();
  t.EmitVertexFetch(predicated.data(), 6);
  EXPECT_EQ(t.out, "if (!p0)\n{\n\tr0.xyzw = iPosition0.xyzw;\n}\n");
  // Setting the condition bit turns the test round to p0.
  predicated[2] |= 1u << 31;
  t.out.clear();
  t.EmitVertexFetch(predicated.data(), 6);
  EXPECT_EQ(t.out, "if (p0)\n{\n\tr0.xyzw = iPosition0.xyzw;\n}\n");
}

}  // namespace
}  // namespace tb::shader_translator
