/*
 * Turns one shader blob into HLSL, adapts that text to the native renderer, compiles it and stores
 * the results in the cache folder. TranslateShader drives the steps; AdaptForNativeRenderer edits
 * the text by exact string search, and ConstantBufferBytes reads the constant buffer's size back
 * out of it. The compiled file is written last, because its presence is what tells the pool that a
 * shader needs no further work. Nothing here is shared between calls, so workers can run it side
 * by side, each with its own compiler.
 */
#include "tb_native_shaders/translate_shader.h"

#include <algorithm>
#include <chrono>

#include "rex/logging.h"
#include "shader_translator/shader_translator.h"
#include "tb_app/settings_native_shaders.h"
#include "tb_native_shaders/dxc_compiler.h"
#include "tb_native_shaders/shader_cache.h"
#include "tb_native_shaders/shader_common.h"

namespace tb::native_shaders {
namespace {

constexpr std::string_view kPixelInputMarker = "in float4 iPos : SV_Position";
constexpr std::string_view kCentroidInputs[] = {"\tin float4 iTexCoord", "\tin float4 iColor"};
constexpr std::string_view kCentroidPrefix = "\tin centroid float4 ";
constexpr std::string_view kHalfPixelLine = "oPos.xy += g_HalfPixelOffset * oPos.w;";
constexpr std::string_view kNativePositionLine =
    "oPos.xy = oPos.xy * g_NativePosScale + g_NativePosOffset * oPos.w;";
constexpr std::string_view kSpirvSpecialisation =
    "[[vk::constant_id(0)]] const uint g_SpecConstants = 0;\n\n#define g_SpecConstants() g_SpecConstants";
// Loads the bits from the shared block at run time in place of a specialisation constant. Offsets
// 276, 288 and 296 are c17.y, c18.x and c18.z of the DXIL layout below (17 * 16 + 4 = 276), so the
// two have to change together.
constexpr std::string_view kSpirvNativeDefines =
    "#define g_NativeSpecConstants g_ConstantBlocks.Load(g_PushConstants.SharedConstants + 276)\n"
    "#define g_NativePosScale asfloat(g_ConstantBlocks.Load2(g_PushConstants.SharedConstants + 288))\n"
    "#define g_NativePosOffset asfloat(g_ConstantBlocks.Load2(g_PushConstants.SharedConstants + 296))\n"
    "#define g_SpecConstants() g_NativeSpecConstants";
constexpr std::string_view kDxilAlphaThreshold = "float g_AlphaThreshold : packoffset(c17.x);";
// This text lands inside the DEFINE_SHARED_CONSTANTS macro, so each line except the last needs its
// trailing backslash; without one the macro would end early.
constexpr std::string_view kDxilNativeShared =
    "float g_AlphaThreshold : packoffset(c17.x); \\\n"
    "    uint g_NativeSpecConstants : packoffset(c17.y); \\\n"
    "    float2 g_NativePosScale : packoffset(c18.x); \\\n"
    "    float2 g_NativePosOffset : packoffset(c18.z);";
constexpr std::string_view kDxilSpecialisation = "\nuint g_SpecConstants() { return g_NativeSpecConstants; }\n";

// Does nothing when the passage is absent, so a changed spelling in the header text goes unnoticed
// here.
void replace_first(std::string& text, std::string_view what, std::string_view with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits from `at`; saturates instead of overflowing.
uint64_t digits(std::string_view line, size_t& at) {
  uint64_t value = 0;
  // The cap of 2^40 leaves room for the next multiplication by ten in 64 bits, so a digit run of
  // any length cannot wrap round to a small number.
  for (; at < line.size() && is_digit(line[at]); ++at)
    value = std::min<uint64_t>(value * 10 + uint64_t(line[at] - '0'), 1ull << 40);
  return value;
}

// One constant-register declaration at the start of a line,
// "type name[count] : packoffset(cN", as the pattern
// ^\s*\w+\s+\w+(?:\[(\d+)\])?\s*:\s*packoffset\(c(\d+) finds it. Matched by
// hand: the line holds a name from the shader blob, and a backtracking
// engine's recursion grows with the line.
bool match_declaration(std::string_view line, uint64_t& first, uint64_t& count) {
  size_t at = 0;
  const auto skip = [&](auto&& predicate) {
    const size_t from = at;
    while (at < line.size() && predicate(line[at])) ++at;
    return at - from;
  };
  skip(is_space);
  if (!skip(is_word) || !skip(is_space) || !skip(is_word)) return false;
  count = 1;
  if (at < line.size() && line[at] == '[') {
    size_t inner = at + 1;
    const size_t digits_from = inner;
    const uint64_t n = digits(line, inner);
    if (inner == digits_from || inner >= line.size() || line[inner] != ']') return false;
    count = n;
    at = inner + 1;
  }
  skip(is_space);
  if (at >= line.size() || line[at] != ':') return false;
  ++at;
  skip(is_space);
  constexpr std::string_view kPackoffset = "packoffset(c";
  if (line.substr(at, kPackoffset.size()) != kPackoffset) return false;
  at += kPackoffset.size();
  const size_t digits_from = at;
  first = digits(line, at);
  return at > digits_from;
}

}  // namespace

std::string AdaptForNativeRenderer(std::string hlsl, bool spirv) {
  // The position input marks a pixel shader. Its texture coordinate and colour inputs become
  // centroid, so that with multisampling they are not interpolated at a point outside the
  // triangle.
  if (hlsl.find(kPixelInputMarker) != std::string::npos) {
    for (std::string_view input : kCentroidInputs) {
      // Takes what follows the last space, so "\tin float4 iTexCoord" becomes "\tin centroid
      // float4 iTexCoord". The index after the name is not part of the match and stays in place.
      const std::string_view name = input.substr(input.rfind(' ') + 1);
      std::string replacement = std::string(kCentroidPrefix) + std::string(name);
      for (size_t at = hlsl.find(input); at != std::string::npos; at = hlsl.find(input, at)) {
        hlsl.replace(at, input.size(), replacement);
        at += replacement.size();
      }
    }
  }
  if (spirv) {
    replace_first(hlsl, kSpirvSpecialisation, kSpirvNativeDefines);
    replace_first(hlsl, kHalfPixelLine, kNativePositionLine);
  } else {
    replace_first(hlsl, kDxilAlphaThreshold, kDxilNativeShared);
    replace_first(hlsl, kHalfPixelLine, kNativePositionLine);
    // The header only declares this function. Its body goes at the very end because it reads a
    // field that exists only once the generated code has expanded the shared constants macro.
    hlsl.append(kDxilSpecialisation);
  }
  return hlsl;
}

// Finds the highest register in use, not the sum of the fields, so gaps count too: a three-element
// array at c10 ends at 13 and gives 13 * 16 = 208 bytes. No buffer, or one without matching
// declarations, gives 0.
uint32_t ConstantBufferBytes(std::string_view hlsl, bool vertex) {
  const size_t buffer = hlsl.find(vertex ? "cbuffer VertexShaderConstants" : "cbuffer PixelShaderConstants");
  if (buffer == std::string_view::npos) return 0;
  const size_t open = hlsl.find('{', buffer);
  const size_t close = hlsl.find('}', buffer);
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return 0;
  uint64_t highest = 0;
  for (size_t start = open + 1; start < close;) {
    // The search returns npos when no line break follows; the minimum then ends the line at the
    // closing brace.
    size_t end = std::min(hlsl.find('\n', start), close);
    uint64_t first = 0;
    uint64_t count = 0;
    if (match_declaration(hlsl.substr(start, end - start), first, count))
      highest = std::max(highest, first + count);
    start = end + 1;
  }
  return uint32_t(16 * highest);
}

bool TranslateShader(uint64_t key, bool spirv, std::span<const uint8_t> blob, dxc::IDxcCompiler3* compiler,
                     const std::filesystem::path& cache_folder) {
  if (blob.size() < 36 || std::find(std::begin(kSkippedShaderKeys), std::end(kSkippedShaderKeys), key) !=
                              std::end(kSkippedShaderKeys))
    return false;
  // Submit reads the same bit to build the file name it looks for, so the two must agree or a
  // finished shader would not be found in the cache.
  const bool vertex = blob[3] & 1;
  const char* kind = vertex ? "vs" : "ps";
  const auto started = std::chrono::steady_clock::now();
  auto log = rex::GetLogger("krnl");

  std::string hlsl;
  // An exception leaving a worker thread would end the process, so anything thrown here becomes a
  // failed job.
  try {
    shader_translator::ShaderTranslator translator;
    const bool converted = translator.Convert(blob, ShaderCommonHeader());
    if (converted) hlsl = AdaptForNativeRenderer(std::move(translator.out), spirv);
    if (!converted) {
      log->warn("TBNATIVE shader {:016X}: translation failed", key);
      return false;
    }
  } catch (...) {
    log->warn("TBNATIVE shader {:016X}: translation failed", key);
    return false;
  }

  try {
    // Written before the compile, so the text of a shader that fails to compile is kept as well.
    // The result is ignored: losing this copy does not fail the job.
    if (settings::gpu_native_keep_hlsl())
      WriteCacheFile(cache_folder / CacheFileName(key, vertex, "hlsl"), hlsl);

    std::vector<uint8_t> compiled;
    std::string message;
    if (!compile_hlsl(compiler, hlsl, vertex ? L"vs_6_0" : L"ps_6_0", compiled, message, spirv, vertex)) {
      log->warn("TBNATIVE shader {:016X}: compile failed: {}", key, message.substr(0, 400));
      return false;
    }
    // The size goes first, so that a compiled file from this function always has its size file
    // written before it. The other order could leave a compiled shader without one, and the pool
    // would not translate it again.
    if (!WriteCacheFile(cache_folder / CacheFileName(key, vertex, "cbsize"),
                        std::to_string(ConstantBufferBytes(hlsl, vertex))))
      return false;
    if (!WriteCacheFile(cache_folder / CacheFileName(key, vertex, spirv ? "final.spv" : "final.dxil"),
                        std::string_view(reinterpret_cast<const char*>(compiled.data()), compiled.size())))
      return false;
  } catch (...) {
    // Out of memory: the job fails, nothing more is written.
    return false;
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  log->info("TBNATIVE shader {:016X} ({}) translated in {:.0f} ms", key, kind, ms);
  return true;
}

}  // namespace tb::native_shaders
