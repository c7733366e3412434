/*
 * Checks the HLSL text that the translator makes from small shader blobs. A test describes a
 * shader in a spec, convert turns it into bytes and runs a new translator over them, and the
 * result is searched for exact fragments or, for the two whole shaders, compared at length.
 * Several tests change one spec step by step and convert it again, so later checks depend on the
 * fields set earlier. The last test works on the bytes themselves, cutting and patching a good
 * blob to see that it is refused.
 */
#include <gtest/gtest.h>

#include "shader_translator/shader_translator.h"
#include "support/shader_blob_writer.h"

namespace tb::shader_translator {
namespace {

using namespace test::cf;
using test::Alu;
using test::ShaderBlobSpec;

// A failed conversion is recorded but does not end the test; the caller then gets whatever text
// was made. That record matters to checks for absent text, which an empty result would satisfy.
std::string convert(const ShaderBlobSpec& spec, std::string_view prefix = "") {
  const auto blob = test::WriteShaderBlob(spec);
  ShaderTranslator t;
  EXPECT_TRUE(t.Convert(blob, prefix));
  return t.out;
}

// The match is exact, so tabs, line breaks and the order of neighbouring lines in a fragment are
// part of what is tested.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ShaderTranslatorTest, FloatConstantsForBothBackEnds) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  spec.constants = {{"World", 2, 4, 1}, {"Bones", 2, 200, 4}};
  const std::string vs = convert(spec);
  // Registers are 16 bytes each, so register 4 gives the byte offset 64.
  EXPECT_TRUE(has(vs, "#define World asfloat(g_ConstantBlocks.Load4(g_PushConstants.VertexShaderConstants + 64))\n"));
  // The uploaded registers end with the highest declared one (204).
  EXPECT_TRUE(has(vs, "#define Bones(INDEX) ((uint)(200 + (INDEX)) < 204u ? asfloat(g_ConstantBlocks.Load4("
                      "g_PushConstants.VertexShaderConstants + uint(clamp(200 + (INDEX), 0, 203)) * 16)) : 0.0)\n"));
  // Here the index counts from the array's own start, not from register 0 of the block. The min
  // keeps the subscript inside the four elements even where select drops the value for 0.0.
  EXPECT_TRUE(has(vs, "cbuffer VertexShaderConstants : register(b0, space4)\n{\n"
                      "\tfloat4 World : packoffset(c4);\n"
                      "\tfloat4 Bones[4] : packoffset(c200);\n"
                      "#define Bones(INDEX) select((uint)(INDEX) < 4u, Bones[min((uint)(INDEX), 3u)], 0.0)\n};\n"));

  // A pixel shader's registers end at 224 whatever it declares.
  spec.vertex = false;
  // 200 + 40 is 240, past the end of the registers, so the bound staying at 224 shows that the
  // declared count does not raise it.
  spec.constants = {{"Bones", 2, 200, 40}};
  const std::string ps = convert(spec);
  EXPECT_TRUE(has(ps, "((uint)(200 + (INDEX)) < 224u ? asfloat(g_ConstantBlocks.Load4(g_PushConstants."
                      "PixelShaderConstants + uint(clamp(200 + (INDEX), 0, 223)) * 16)) : 0.0)"));
  EXPECT_TRUE(has(ps, "cbuffer PixelShaderConstants : register(b1, space4)\n"));

  // A single register read with an index gets an indexed form in both back ends.
  Alu relative;
  relative.vector_mask = 0x1;
  relative.reg[0] = 7;
  // Clearing is_register makes operand 0 the constant 7 instead of r7; the relative flags then add
  // a0 to it. Operand 1 keeps its default, which is why r0 appears in the expected sum.
  relative.is_register[0] = false;
  relative.relative = relative.relative_a0 = true;
  ShaderBlobSpec single = test::SingleBlock(false, {relative.Encode()});
  single.constants = {{"Bones", 2, 200, 40}, {"Tint", 2, 7, 1}};
  const std::string indexed = convert(single);
  const size_t spirv_form = indexed.find(
      "#define Tint_Relative(INDEX) ((uint)(7 + (INDEX)) < 224u ? asfloat(g_ConstantBlocks.Load4("
      "g_PushConstants.PixelShaderConstants + uint(clamp(7 + (INDEX), 0, 223)) * 16)) : 0.0)\n");
  const size_t dxil_form = indexed.find("#define Tint_Relative(INDEX) select((uint)(INDEX) < 1u, Tint, 0.0)\n");
  // Both positions must be real before they are compared: npos is the largest size_t, so a missing
  // second form would pass the EXPECT_GT below.
  ASSERT_NE(spirv_form, std::string::npos) << indexed;
  ASSERT_NE(dxil_form, std::string::npos) << indexed;
  EXPECT_LT(spirv_form, indexed.find("#else"));
  EXPECT_GT(dxil_form, indexed.find("#else"));
  // The index handed over is relative to Tint: constant 7 less its first register 7 leaves 0, and
  // the macro adds the 7 back.
  EXPECT_TRUE(has(indexed, "r0.x = Tint_Relative(0 + a0).x + r0.x;\n"));
}

TEST(ShaderTranslatorTest, SamplersAndBooleans) {
  ShaderBlobSpec spec;
  spec.constants = {{"Detail", 3, 17, 1}, {"Fogged", 0, 3, 1}, {"Ints", 1, 0, 1}};
  const std::string ps = convert(spec);
  EXPECT_TRUE(has(ps, "#define Detail_Texture2DDescriptorIndex 17u\n"
                      "#define Detail_Texture3DDescriptorIndex 0u\n"
                      "#define Detail_TextureCubeDescriptorIndex 0u\n"
                      "#define Detail_SamplerDescriptorIndex 17u\n"));
  // Four slots share one register, and each kind of index has four registers of its own. Slot 17
  // is register 4, component y, within its group, so the groups starting at c0, c4, c8 and c12
  // give c4.y, c8.y, c12.y and c16.y.
  EXPECT_TRUE(has(ps, "\tuint Detail_Texture2DDescriptorIndex : packoffset(c4.y);\n"
                      "\tuint Detail_Texture3DDescriptorIndex : packoffset(c8.y);\n"
                      "\tuint Detail_TextureCubeDescriptorIndex : packoffset(c12.y);\n"
                      "\tuint Detail_SamplerDescriptorIndex : packoffset(c16.y);\n"
                      "\tDEFINE_SHARED_CONSTANTS();\n"));
  // Pixel booleans use the bits from 16 up, so boolean 3 is bit 19; the same constant in a vertex
  // shader is bit 3, as checked below.
  EXPECT_TRUE(has(ps, "\t#define Fogged (1 << 19)\n"));
  EXPECT_FALSE(has(ps, "Ints"));
  spec.vertex = true;
  EXPECT_TRUE(has(convert(spec), "\t#define Fogged (1 << 3)\n"));
}

TEST(ShaderTranslatorTest, VertexInputsOutputsAndLocations) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  spec.vertex_elements = {test::VertexElement(3, 0, 1), test::VertexElement(4, 5, 7),
                          test::VertexElement(5, 5, 8), test::VertexElement(6, 11, 0),
                          test::VertexElement(7, 3, 0)};
  spec.outputs = {test::VertexOutput(5, 2), test::VertexOutput(10, 1)};
  const std::string vs = convert(spec);
  EXPECT_TRUE(has(vs, "void main(\n"
                      "\t[[vk::location(15)]] in float4 iPosition1 : POSITION1,\n"
                      "\t[[vk::location(15)]] in float4 iTexCoord7 : TEXCOORD7,\n"
                      "\tin float4 iTexCoord8 : TEXCOORD8,\n"
                      "\tin float4 iFog0 : FOG0,\n"
                      "\t[[vk::location(1)]] in uint4 iNormal0 : NORMAL0,\n"
                      "\tout float4 oPos : SV_Position,\n\tout float4 oTexCoord0 : TEXCOORD0,\n"));
  // The spec names only two outputs, yet all sixteen texture coordinates and both colours are
  // declared and zeroed, whatever the shader writes.
  EXPECT_TRUE(has(vs, "\tout float4 oColor1 : COLOR1)\n{\n"));
  EXPECT_TRUE(has(vs, "\toTexCoord15 = 0.0;\n\toColor0 = 0.0;\n\toColor1 = 0.0;\n\n\tfloat4 r0 = 0.0;\n"));
  EXPECT_FALSE(has(vs, "oPos = 0.0"));

  // Output words name the export registers by their position.
  spec.microcode = {Pair(Exec(2, 1, 1), Op(0))};
  Alu alu;
  alu.exported = true;
  // Destination 1 picks the second entry of spec.outputs, usage 10 with index 1, hence oColor1.
  // The untouched opcode and operands give the sum of r0 with itself.
  alu.vector_dest = 1;
  alu.vector_mask = 0xF;
  spec.microcode.push_back(alu.Encode());
  EXPECT_TRUE(has(convert(spec), "\toColor1.xyzw = r0.xyzw + r0.xyzw;\n"));
}

// Each vertex element's usage and index take the input location the
// pipeline binds them to; an index past those it binds, or a usage it binds
// none of, is declared without one.
TEST(ShaderTranslatorTest, EachVertexElementTakesItsInputLocation) {
  // A location of -1 stands for no attribute. Usage 5 runs in two stretches: index 3 takes 7, but
  // index 4 goes on at 12, because 8 to 11 belong to usages 10, 2 and 1. Location 15 is shared by
  // usage 0 index 1 and usage 5 index 7.
  const struct {
    uint32_t usage, index;
    int location;
  } cases[] = {{0, 0, 0},   {0, 1, 15},  {0, 2, -1},  {3, 0, 1},   {3, 1, -1},  {6, 0, 2},  {6, 1, -1},
               {7, 0, 3},   {7, 1, -1},  {5, 0, 4},   {5, 3, 7},   {5, 4, 12},  {5, 7, 15}, {5, 8, -1},
               {10, 0, 8},  {10, 1, 11}, {10, 2, -1}, {2, 0, 9},   {2, 1, -1},  {1, 0, 10}, {1, 1, -1},
               {11, 0, -1}};
  for (const auto& c : cases) {
    ShaderBlobSpec spec;
    spec.vertex = true;
    spec.vertex_elements = {test::VertexElement(0, c.usage, c.index)};
    // The fragment starts at the parameter list's opening, so "in" directly after the tab proves
    // that no attribute was written.
    const std::string expected =
        c.location < 0 ? "void main(\n\tin " : "void main(\n\t[[vk::location(" + std::to_string(c.location) + ")]] in ";
    EXPECT_TRUE(has(convert(spec), expected)) << c.usage << " " << c.index;
  }
}

TEST(ShaderTranslatorTest, PixelInputsOutputsAndPositionRegister) {
  ShaderBlobSpec spec;
  spec.interpolators = {test::Interpolator(5, 0, 0), test::Interpolator(10, 1, 3)};
  spec.position_register = 2;
  // 0x13 sets bits 0 and 1 for the first two colour targets and bit 4 for depth.
  spec.pixel_outputs = 0x13;
  const std::string ps = convert(spec);
  EXPECT_TRUE(has(ps, "void main(\n\tin float4 iPos : SV_Position,\n\tin float4 iTexCoord0 : TEXCOORD0,\n"));
  EXPECT_TRUE(has(ps, "\tin float4 iColor1 : COLOR1,\n#ifdef __spirv__\n\tin bool iFace : SV_IsFrontFace\n#else\n"
                      "\tin uint iFace : SV_IsFrontFace\n#endif\n,\n\tout float4 oC0 : SV_Target0,\n"
                      "\tout float4 oC1 : SV_Target1,\n\tout float oDepth : SV_Depth)\n{\n"));
  // Registers fed by interpolators come first, then the rest in number order, so r3 precedes r1.
  // The position register holds whole pixel coordinates, with x negated on back faces: a centre at
  // (10.5, 20.5) gives (10, 20) in front and (-10, 20) behind.
  EXPECT_TRUE(has(ps, "\tfloat4 r0 = iTexCoord0;\n\tfloat4 r3 = iColor1;\n\tfloat4 r1 = 0.0;\n"
                      "\tfloat4 r2 = float4((iPos.xy - 0.5) * float2(iFace ? 1.0 : -1.0, 1.0), 0.0, 0.0);\n"
                      "\tfloat4 r4 = 0.0;\n"));
  EXPECT_TRUE(has(ps, "\tfloat4 r31 = 0.0;\n\tint a0 = 0;\n\tint aL = 0;\n\tbool p0 = false;\n\tfloat ps = 0.0;\n"
                      "\tCubeMapData cubeMapData = (CubeMapData)0;\n"));

  // 0xFF means that no register receives the position.
  spec.position_register = 0xFF;
  EXPECT_FALSE(has(convert(spec), "iPos.xy - 0.5"));
}

TEST(ShaderTranslatorTest, LiteralConstants) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  // Six words fill c5 and half of c6, whose other components become zero. The empty literal at 9
  // declares nothing, since the integer registers follow c6 directly in the expected text.
  spec.float_literals = {{5, {0x3F800000, 0, 0, 0xBF800000, 0x40000000, 0x12345678}}, {9, {}}};
  // Each word packs four signed bytes, the lowest one becoming x: 0xC8 is 200, read as 200 - 256 =
  // -56, and 0x7F80FF01 gives 1, -1, -128 and 127.
  spec.int_literals = {{8992 + 4 * 3, {0x000000C8, 0x7F80FF01}}, {8992, {}}};
  const std::string vs = convert(spec);
  EXPECT_TRUE(has(vs, "{\n\tfloat4 c5 = asfloat(uint4(0x3F800000, 0x0, 0x0, 0xBF800000));\n"
                      "\tfloat4 c6 = asfloat(uint4(0x40000000, 0x12345678, 0x0, 0x0));\n"
                      "\tint4 i3 = int4(-56, 0, 0, 0);\n\tint4 i4 = int4(1, -1, -128, 127);\n\n"));

  spec.vertex = false;
  // Pixel literals are numbered from 256, so 258 is c2. The integer literals are cleared because
  // they would come between c2 and the blank line expected after it.
  spec.float_literals = {{256 + 2, {1, 2, 3, 4}}};
  spec.int_literals.clear();
  EXPECT_TRUE(has(convert(spec), "\tfloat4 c2 = asfloat(uint4(0x1, 0x2, 0x3, 0x4));\n\n"));

  ShaderBlobSpec none;
  EXPECT_TRUE(has(convert(none), ")\n{\n\tfloat4 r0 = 0.0;\n"));
}

// What the end sequence and the exports name is declared: a shader without
// colour output gets an opaque colour of its own for the alpha test, and
// outputs without an interpolator are locals.
TEST(ShaderTranslatorTest, OutputsWithoutAParameterAreLocals) {
  ShaderBlobSpec depth_only;
  depth_only.pixel_outputs = 0x10;
  depth_only.microcode = {Pair(Exec(2, 0, 0), Op(0))};
  std::string ps = convert(depth_only);
  EXPECT_TRUE(has(ps, "\tfloat4 oC0 = 1.0;\n")) << ps;
  EXPECT_TRUE(has(ps, "\tout float oDepth : SV_Depth"));
  depth_only.pixel_outputs = 0x1;
  ps = convert(depth_only);
  // The tab before the type tells a local from a parameter, which would have "out" in between.
  EXPECT_FALSE(has(ps, "\tfloat4 oC0")) << ps;

  ShaderBlobSpec vertex;
  vertex.vertex = true;
  vertex.outputs = {test::VertexOutput(5, 0), test::VertexOutput(4, 0), test::VertexOutput(11, 0),
                    test::VertexOutput(11, 0)};
  const std::string vs = convert(vertex);
  EXPECT_TRUE(has(vs, "\tfloat4 oPointSize0 = 0.0;\n"));
  // Equal first and last positions mean that the doubled usage 11 is declared no more than once.
  // Both would also be npos if it were missing, so the next check is needed too.
  EXPECT_EQ(vs.find("\tfloat4 oFog0 = 0.0;\n"), vs.rfind("\tfloat4 oFog0 = 0.0;\n"));
  EXPECT_TRUE(has(vs, "\tfloat4 oFog0 = 0.0;\n"));
  EXPECT_FALSE(has(vs, "\tfloat4 oTexCoord0"));
}

TEST(ShaderTranslatorTest, UnnamedSlotsAreDeclaredAtTheEnd) {
  ShaderBlobSpec spec;
  spec.constants = {{"Named", 3, 0, 1}};
  // The mask 0x7 marks all three instructions as fetches. Their slots 9, 2 and 0 are out of order
  // on purpose: the declarations are expected sorted, after the named one.
  spec.microcode = {Pair(Exec(2, 1, 3, 0x7), Op(0)),
                    test::TextureFetch(1, 0, 0, 9, 1, test::Selectors(0, 1, 2, 3)),
                    test::TextureFetch(1, 0, 0, 2, 1, test::Selectors(0, 1, 2, 3)),
                    test::TextureFetch(1, 0, 0, 0, 1, test::Selectors(0, 1, 2, 3))};
  const std::string ps = convert(spec);
  EXPECT_TRUE(has(ps, "#define Named_SamplerDescriptorIndex 0u\n"
                      "#define s2_Texture2DDescriptorIndex 2u\n"));
  EXPECT_TRUE(has(ps, "#define s9_SamplerDescriptorIndex 9u\n"
                      "\n#else\n"));
  EXPECT_TRUE(has(ps, "\tuint Named_SamplerDescriptorIndex : packoffset(c12.x);\n"
                      "\tuint s2_Texture2DDescriptorIndex : packoffset(c0.z);\n"));
  // Slot 9 is two registers and one component into the sampler group at c12, so c14.y.
  EXPECT_TRUE(has(ps, "\tuint s9_SamplerDescriptorIndex : packoffset(c14.y);\n\tDEFINE_SHARED_CONSTANTS();\n"));
  EXPECT_LT(ps.find("s2_Sampler"), ps.find("s9_Texture2D"));

  spec.microcode.resize(2);
  spec.microcode[0] = Pair(Exec(2, 1, 1, 0x1), Op(0));
  spec.microcode[1] = test::TextureFetch(1, 0, 0, 0, 1, test::Selectors(0, 1, 2, 3));
  // The one fetch left reads slot 0, which Named already covers, so no s0 names may appear.
  EXPECT_FALSE(has(convert(spec), "s0_"));
}

// A whole vertex shader: one named constant, a position element, a texture
// coordinate output, a literal, and a program of two blocks.
TEST(ShaderTranslatorTest, WholeVertexShader) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  spec.constants = {{"Wvp", 2, 0, 4}, {"Skin", 0, 1, 1}};
  spec.vertex_elements = {test::VertexElement(2, 0, 0)};
  spec.outputs = {test::VertexOutput(5, 0)};
  spec.float_literals = {{8, {0x3F000000, 0x3F000000, 0x3F000000, 0x3F800000}}};
  Alu dot;
  dot.vector_opcode = 15;
  // Export 62 is the position, and the mask 0x1 limits the dot product to oPos.x.
  dot.vector_dest = 62;
  dot.exported = true;
  dot.vector_mask = 0x1;
  dot.reg[0] = 0;
  dot.reg[1] = 0;
  dot.is_register[1] = false;
  Alu copy;
  // Opcode 1 multiplies, so despite the variable's name the output is r0.xy times c8.xy.
  copy.vector_opcode = 1;
  copy.vector_dest = 0;
  copy.exported = true;
  copy.vector_mask = 0x3;
  copy.reg[0] = 0;
  copy.reg[1] = 8;
  copy.is_register[1] = false;
  // The first Exec runs slots 2 and 3, the fetch and dot. The second runs slot 4 only when boolean
  // 1 is set, which is the constant Skin and becomes the if around the oTexCoord0 write.
  spec.microcode = {Pair(Exec(1, 2, 2, 0x1), Exec(14, 4, 1, 0, 1, true)),
                    Pair(Op(0), Op(0)),
                    test::VertexFetch(0, test::Selectors(0, 1, 2, 5)), dot.Encode(), copy.Encode()};
  // The whole text is compared, so any change to the generated layout has to be made here as well.
  // Selector 5 in the fetch is what yields r0.w = 1.0, and the half-pixel shift of oPos is added
  // by the translator, not by the microcode.
  EXPECT_EQ(convert(spec, "// common"), R"(// common
#ifdef __spirv__

#define Wvp(INDEX) ((uint)(0 + (INDEX)) < 4u ? asfloat(g_ConstantBlocks.Load4(g_PushConstants.VertexShaderConstants + uint(clamp(0 + (INDEX), 0, 3)) * 16)) : 0.0)

#else

cbuffer VertexShaderConstants : register(b0, space4)
{
	float4 Wvp[4] : packoffset(c0);
#define Wvp(INDEX) select((uint)(INDEX) < 4u, Wvp[min((uint)(INDEX), 3u)], 0.0)
};

cbuffer SharedConstants : register(b2, space4)
{
	DEFINE_SHARED_CONSTANTS();
};

#endif
	#define Skin (1 << 1)

#ifndef __spirv__
[shader("vertex")]
#endif
void main(
	[[vk::location(0)]] in float4 iPosition0 : POSITION0,
	out float4 oPos : SV_Position,
	out float4 oTexCoord0 : TEXCOORD0,
	out float4 oTexCoord1 : TEXCOORD1,
	out float4 oTexCoord2 : TEXCOORD2,
	out float4 oTexCoord3 : TEXCOORD3,
	out float4 oTexCoord4 : TEXCOORD4,
	out float4 oTexCoord5 : TEXCOORD5,
	out float4 oTexCoord6 : TEXCOORD6,
	out float4 oTexCoord7 : TEXCOORD7,
	out float4 oTexCoord8 : TEXCOORD8,
	out float4 oTexCoord9 : TEXCOORD9,
	out float4 oTexCoord10 : TEXCOORD10,
	out float4 oTexCoord11 : TEXCOORD11,
	out float4 oTexCoord12 : TEXCOORD12,
	out float4 oTexCoord13 : TEXCOORD13,
	out float4 oTexCoord14 : TEXCOORD14,
	out float4 oTexCoord15 : TEXCOORD15,
	out float4 oColor0 : COLOR0,
	out float4 oColor1 : COLOR1)
{
	float4 c8 = asfloat(uint4(0x3F000000, 0x3F000000, 0x3F000000, 0x3F800000));

	oTexCoord0 = 0.0;
	oTexCoord1 = 0.0;
	oTexCoord2 = 0.0;
	oTexCoord3 = 0.0;
	oTexCoord4 = 0.0;
	oTexCoord5 = 0.0;
	oTexCoord6 = 0.0;
	oTexCoord7 = 0.0;
	oTexCoord8 = 0.0;
	oTexCoord9 = 0.0;
	oTexCoord10 = 0.0;
	oTexCoord11 = 0.0;
	oTexCoord12 = 0.0;
	oTexCoord13 = 0.0;
	oTexCoord14 = 0.0;
	oTexCoord15 = 0.0;
	oColor0 = 0.0;
	oColor1 = 0.0;

	float4 r0 = 0.0;
	float4 r1 = 0.0;
	float4 r2 = 0.0;
	float4 r3 = 0.0;
	float4 r4 = 0.0;
	float4 r5 = 0.0;
	float4 r6 = 0.0;
	float4 r7 = 0.0;
	float4 r8 = 0.0;
	float4 r9 = 0.0;
	float4 r10 = 0.0;
	float4 r11 = 0.0;
	float4 r12 = 0.0;
	float4 r13 = 0.0;
	float4 r14 = 0.0;
	float4 r15 = 0.0;
	float4 r16 = 0.0;
	float4 r17 = 0.0;
	float4 r18 = 0.0;
	float4 r19 = 0.0;
	float4 r20 = 0.0;
	float4 r21 = 0.0;
	float4 r22 = 0.0;
	float4 r23 = 0.0;
	float4 r24 = 0.0;
	float4 r25 = 0.0;
	float4 r26 = 0.0;
	float4 r27 = 0.0;
	float4 r28 = 0.0;
	float4 r29 = 0.0;
	float4 r30 = 0.0;
	float4 r31 = 0.0;
	int a0 = 0;
	int aL = 0;
	bool p0 = false;
	float ps = 0.0;

	r0.xyz = iPosition0.xyz;
	r0.w = 1.0;
	oPos.x = dot(r0.xyzw, Wvp(0).xyzw);
	if ((g_Booleans & Skin) != 0)
	{
		oTexCoord0.xy = r0.xy * c8.xy;
	}
	oPos.xy += g_HalfPixelOffset * oPos.w;
	return;
})");
}

// A whole pixel shader in the dispatch form: a three-instruction
// example of a backward jump.
TEST(ShaderTranslatorTest, WholePixelShaderWithBackwardJump) {
  ShaderBlobSpec spec;
  spec.interpolators = {test::Interpolator(5, 0, 0)};
  // Condition 130 is 128 + 2, pixel boolean 2, and with the pixel offset of 16 it tests bit 18, or
  // 262144. No constant names it, so the number itself appears in the text.
  spec.microcode = {Pair(Exec(1, 2, 1, 0x1), Jump(0, false, false, true, 130, true)),
                    Pair(Exec(2, 3, 1), Op(0)),
                    test::TextureFetch(1, 1, 0, 0, 1, test::Selectors(0, 1, 2, 3))};
  Alu out;
  out.vector_opcode = 1;
  out.exported = true;
  out.vector_mask = 0xF;
  out.reg[0] = 1;
  out.reg[1] = 0;
  spec.microcode.push_back(out.Encode());
  const std::string ps = convert(spec);
  const size_t body = ps.find("\tCubeMapData cubeMapData = (CubeMapData)0;\n");
  ASSERT_NE(body, std::string::npos);
  // Cases are clause numbers and fall through to the next, so straight execution needs no write to
  // pc. A jump sets pc and uses continue to enter the switch again; a break leaves the switch and
  // reaches the break that ends the loop. The step limit bounds a backward jump whose condition
  // stays true.
  EXPECT_EQ(ps.substr(body), R"(	CubeMapData cubeMapData = (CubeMapData)0;

	uint pc = 0;
	for (uint step = 0; step < 65536u; ++step)
	{
		switch (pc)
		{
		case 0:
			r1.xyzw = tfetch2D(s0_Texture2DDescriptorIndex, s0_SamplerDescriptorIndex, r0.xy, float2(0, 0)).xyzw;
		case 1:
			if ((g_Booleans & 262144) != 0)
			{
				pc = 0;
				continue;
			}
		case 2:
			oC0.xyzw = r1.xyzw * r0.xyzw;
			[branch] if (g_SpecConstants() & SPEC_CONSTANT_ALPHA_TEST)			{				clip(oC0.w - g_AlphaThreshold);
			}			break;
		case 3:
			break;
		}
		break;
	}
})");
  EXPECT_TRUE(has(ps, "\tfloat4 r0 = iTexCoord0;\n\tfloat4 r1 = 0.0;\n"));
}

TEST(ShaderTranslatorTest, BlobsThatPointOutsideThemselvesFail) {
  ShaderBlobSpec spec;
  spec.vertex = true;
  spec.constants = {{"Wvp", 2, 0, 4}};
  spec.vertex_elements = {test::VertexElement(2, 0, 0)};
  spec.float_literals = {{8, {1, 2, 3, 4}}};
  spec.microcode = {Pair(Exec(2, 1, 1), Op(0)), test::VertexFetch(0, test::Selectors(0, 1, 2, 3))};
  const auto blob = test::WriteShaderBlob(spec);
  {
    ShaderTranslator t;
    // The untouched blob has to convert first, or the refusals below would prove nothing about the
    // damage done to it.
    EXPECT_TRUE(t.Convert(blob, ""));
  }
  // Every shorter prefix of the blob is refused without reading past it.
  for (size_t size = 0; size < blob.size(); ++size) {
    ShaderTranslator t;
    const std::vector<uint8_t> cut(blob.begin(), blob.begin() + size);
    EXPECT_FALSE(t.Convert(cut, "")) << size;
  }
  // Writes one 32-bit word, highest byte first, into a fresh copy, so each call tests a single
  // damaged field. The offset must leave room for four bytes.
  const auto patched = [&](size_t at, uint32_t value) {
    auto copy = blob;
    copy[at] = uint8_t(value >> 24), copy[at + 1] = uint8_t(value >> 16);
    copy[at + 2] = uint8_t(value >> 8), copy[at + 3] = uint8_t(value);
    ShaderTranslator t;
    return t.Convert(copy, "");
  };
  const uint32_t table = 36;
  // Offsets this close to 2^32 wrap when a size is added in 32 bits: 0xFFFFFFF0 + 0x20 comes out
  // as 0x10, which would look like a place inside the blob.
  EXPECT_FALSE(patched(16, 0xFFFFFFF0));         // constant table
  EXPECT_FALSE(patched(table + 16, 0x10000000));  // entry count
  EXPECT_FALSE(patched(table + 24, 0x7FFFFFFF));  // name offset
  EXPECT_FALSE(patched(20, 0xFFFFFF00));         // literal block
  // The blob's size is the first offset past its end, the smallest value that must be refused
  // here.
  EXPECT_FALSE(patched(24, uint32_t(blob.size())));  // shader info
  EXPECT_FALSE(patched(4, 0xFFFFFFFF));          // header size
  // An entry count past the blob is refused before room is made for it.
  {
    auto copy = blob;
    // The bytes spell 0x000003E8, a count of 1000 where the spec declared one constant. The patch
    // is written out because patched returns only the result, while this check also needs the
    // translator's constants.
    copy[table + 16] = 0, copy[table + 17] = 0, copy[table + 18] = 0x03, copy[table + 19] = 0xE8;
    ShaderTranslator t;
    EXPECT_FALSE(t.Convert(copy, ""));
    EXPECT_TRUE(t.constants.empty());
  }
}

}  // namespace
}  // namespace tb::shader_translator
