#include "tb_native_shaders/shader_common.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>

namespace tb::native_shaders {
namespace {

size_t count(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ShaderCommonTest, GuardPassagesAndNamesTheGeneratedCodeUses) {
  const std::string_view header = ShaderCommonHeader();
  EXPECT_EQ(header.substr(0, 66), "#ifndef SHADER_COMMON_H_INCLUDED\n#define SHADER_COMMON_H_INCLUDED\n");
  EXPECT_EQ(header.substr(header.size() - 7), "#endif\n");
  // The two passages the translation step rewrites appear exactly once.
  EXPECT_EQ(count(header, "[[vk::constant_id(0)]] const uint g_SpecConstants = 0;\n\n#define g_SpecConstants() "
                          "g_SpecConstants"),
            1u);
  EXPECT_EQ(count(header, "float g_AlphaThreshold : packoffset(c17.x);"), 1u);
  EXPECT_EQ(count(header, "oPos.xy += g_HalfPixelOffset * oPos.w;"), 0u);
  for (const char* name :
       {"#define FLT_MIN asfloat(0xff7fffff)", "#define FLT_MAX asfloat(0x7f7fffff)",
        "#define SPEC_CONSTANT_ALPHA_TEST        (1 << 1)", "g_Booleans", "g_SwappedTexcoords",
        "g_HalfPixelOffset", "g_PushConstants", "uint SharedConstants;",
        // The renderer binds the constant blocks at set 3, binding 0.
        "[[vk::binding(0, 3)]] ByteAddressBuffer g_ConstantBlocks;", "#define DEFINE_SHARED_CONSTANTS() \\",
        "uint g_SpecConstants();", "struct CubeMapData", "float4 tfetch2D(", "float4 tfetch3D(",
        "float4 tfetchCube(", "float2 getWeights2D(", "float4 tfetchR11G11B10(uint4 value)",
        "float4 tfetchTexcoord(uint swappedTexcoords, float4 value, uint semanticIndex)",
        "float4 cube(float4 value, inout CubeMapData cubeMapData)", "float4 dst(float4 src0, float4 src1)",
        "float4 max4(float4 src0)", "float4 tfetch2DBicubic(", "float computeMipLevel(float2 pixelCoord)",
        "[[vk::binding(0, 0)]] Texture2D<float4> g_Texture2DDescriptorHeap[16];",
        "[[vk::binding(1, 0)]] SamplerState g_SamplerDescriptorHeap[16];",
        "TextureCube<float4> g_TextureCubeDescriptorHeap[g_TextureHeapSize] : register(t0, space2);"})
    EXPECT_GE(count(header, name), 1u) << name;
  // The extra specialisation bits stay behind a symbol nothing defines.
  const size_t guarded = header.find("#ifdef BRELLWICK_VUZIZU\n#define SPEC_CONSTANT_BICUBIC_GI_FILTER");
  EXPECT_NE(guarded, std::string_view::npos);
  EXPECT_LT(guarded, header.find("#if !defined(__cplusplus) || defined(__INTELLISENSE__)"));
}

// The header's body of "float NAME(float a) { return EXPR; }", evaluated for
// one `a`: numbers, `a`, + - * / and brackets, which is all the weights use.
class WeightExpression {
 public:
  WeightExpression(std::string_view header, std::string_view name, double a) : a_(a) {
    const std::string start = "float " + std::string(name) + "(float a) { return ";
    const size_t at = header.find(start);
    if (at == std::string_view::npos) return;
    text_ = header.substr(at + start.size());
    text_ = text_.substr(0, text_.find("; }"));
  }
  bool Evaluate(double& value) {
    if (text_.empty()) return false;
    value = sum();
    skip();
    return ok_ && at_ == text_.size();
  }

 private:
  void skip() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  bool take(char c) {
    skip();
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  double sum() {
    double v = product();
    for (;;) {
      if (take('+')) v += product();
      else if (take('-')) v -= product();
      else return v;
    }
  }
  double product() {
    double v = factor();
    for (;;) {
      if (take('*')) v *= factor();
      else if (take('/')) v /= factor();
      else return v;
    }
  }
  double factor() {
    if (take('-')) return -factor();
    if (take('(')) {
      const double v = sum();
      ok_ = ok_ && take(')');
      return v;
    }
    if (take('a')) return a_;
    const std::string rest(text_.substr(at_));
    char* end = nullptr;
    const double v = std::strtod(rest.c_str(), &end);
    ok_ = ok_ && end != rest.c_str();
    at_ += size_t(end - rest.c_str());
    return v;
  }
  std::string_view text_;
  size_t at_ = 0;
  double a_;
  bool ok_ = true;
};

// Bicubic filtering weighs four texels by the uniform cubic B-spline basis.
TEST(ShaderCommonTest, BicubicWeightsAreTheCubicBSplineBasis) {
  const std::string_view header = ShaderCommonHeader();
  for (double a : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const double b = 1.0 - a;
    const std::pair<const char*, double> expected[] = {
        {"w0", b * b * b / 6.0},
        {"w1", (3 * a * a * a - 6 * a * a + 4) / 6.0},
        {"w2", (-3 * a * a * a + 3 * a * a + 3 * a + 1) / 6.0},
        {"w3", a * a * a / 6.0},
    };
    double total = 0;
    for (auto [name, weight] : expected) {
      double value = 0;
      ASSERT_TRUE(WeightExpression(header, name, a).Evaluate(value)) << name;
      EXPECT_NEAR(value, weight, 1e-12) << name << " at " << a;
      total += value;
    }
    EXPECT_NEAR(total, 1.0, 1e-12) << a;
  }
}

// Each of the four bicubic taps sits at its x weight's offset across and its
// y weight's offset down, and is weighed by those same two weights.
TEST(ShaderCommonTest, BicubicTapsPairEachOffsetWithItsOwnWeight) {
  const std::string header(ShaderCommonHeader());
  const size_t body = header.find("float4 tfetch2DBicubic(");
  ASSERT_NE(body, std::string::npos);
  const std::string text = header.substr(body, header.find("\n}", body) - body);
  const std::regex row(R"(g(\d)\(fy\) \* \(([^;]*?)\)\)( \+|;))");
  const std::regex tap(R"(g(\d)x \* tex\.Sample\(samplerState, float2\(px \+ h(\d)x, py \+ h(\d)y\) / dimensions)");
  std::set<std::string> taps;
  for (std::sregex_iterator r(text.begin(), text.end(), row), end; r != end; ++r) {
    const std::string y_weight = (*r)[1], inner = (*r)[2];
    for (std::sregex_iterator t(inner.begin(), inner.end(), tap); t != end; ++t) {
      EXPECT_EQ((*t)[1], (*t)[2]) << "x offset of " << (*t)[0];
      EXPECT_EQ((*t)[3], y_weight) << "y offset of " << (*t)[0];
      taps.insert(std::string((*t)[1]) + std::string((*t)[3]));
    }
  }
  EXPECT_EQ(taps, (std::set<std::string>{"00", "01", "10", "11"}));
}

// Helpers whose results follow from the instruction they stand for.
TEST(ShaderCommonTest, HelperBodiesGiveTheInstructionsResults) {
  const std::string_view header = ShaderCommonHeader();
  for (const char* body : {
           // The texture's width goes to x, its height to y.
           "uint2 getTexture2DDimensions(Texture2D<float4> tex)\n{\n    uint2 dimensions;\n"
           "    tex.GetDimensions(dimensions.x, dimensions.y);\n    return dimensions;\n}",
           // max4: the largest of all four components.
           "float4 max4(float4 src0)\n{\n    return max(max(src0.x, src0.y), max(src0.z, src0.w));\n}",
           // dst: x is always one.
           "float4 dst(float4 src0, float4 src1)\n{\n    return float4(1.0, src0.y * src1.y, src0.z, src1.w);\n}",
           // Semantic index n swaps its coordinates when bit n is set.
           "float4 tfetchTexcoord(uint swappedTexcoords, float4 value, uint semanticIndex)\n{\n"
           "    if ((swappedTexcoords >> semanticIndex) & 1)\n        return value.yxwz;\n    return value;\n}",
           // The signed-normal unpack only where the renderer sets its bit; else the raw bits.
           "float4 tfetchR11G11B10(uint4 value)\n{\n    if (g_SpecConstants() & SPEC_CONSTANT_R11G11B10_NORMAL)\n    {\n"
           "        return float4(\n"
           "            (value.x & 0x400 ? -1.0 : 0.0) + ((value.x & 0x3FF) / 1024.0),\n"
           "            (value.x & 0x200000 ? -1.0 : 0.0) + (((value.x >> 11) & 0x3FF) / 1024.0),\n"
           "            (value.x & 0x80000000 ? -1.0 : 0.0) + (((value.x >> 22) & 0x1FF) / 512.0),\n"
           "            0.0);\n    }\n    else\n    {\n        return asfloat(value);\n    }\n}",
       })
    EXPECT_EQ(count(header, body), 1u) << body;
}

}  // namespace
}  // namespace tb::native_shaders
