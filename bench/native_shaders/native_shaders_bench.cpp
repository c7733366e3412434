// Shader translation on synthetic shaders: the translator alone; translate
// plus compile with the build's compiler library, per shader over the test
// shaders (median and slowest against the 16.7 ms of a frame); a cache hit
// as the renderer takes it (read, checksum, SPIR-V check); and whole jobs
// (translate, adapt, compile, write the cache files) through a pool of one
// worker and of every worker the machine allows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "rex/logging.h"
#include "shader_translator/shader_translator.h"
#include "support/compilable_shaders.h"
#include "support/compiler_library.h"
#include "support/shader_blob_writer.h"
#include "tb_native_gpu/draw/shader_lookup.h"
#include "tb_native_shaders/pool.h"
#include "tb_native_shaders/shader_common.h"
#include "tb_native_shaders/translate_shader.h"

namespace {

using namespace tb::test::cf;
namespace fs = std::filesystem;

// Builds eight blobs, vertex shaders at even variants and pixel shaders at odd ones. The variant
// also shifts the opcodes and the size of Bones (48 to 55), so no two blobs are the same.
std::vector<std::vector<uint8_t>> shader_set() {
  std::vector<std::vector<uint8_t>> set;
  for (int variant = 0; variant < 8; ++variant) {
    tb::test::ShaderBlobSpec spec;
    spec.vertex = variant % 2 == 0;
    spec.constants = {{"Wvp", 2, 0, 4}, {"Bones", 2, 8, uint16_t(48 + variant)}, {"Diffuse", 3, 0, 1}};
    if (spec.vertex) {
      spec.vertex_elements = {tb::test::VertexElement(3, 0, 0), tb::test::VertexElement(4, 3, 0)};
      spec.outputs = {tb::test::VertexOutput(5, 0), tb::test::VertexOutput(10, 0)};
    } else {
      spec.interpolators = {tb::test::Interpolator(5, 0, 0), tb::test::Interpolator(10, 0, 1)};
    }
    // Three control-flow pairs fill slots 0 to 2, and the 20 instructions pushed below fill slots
    // 3 to 22. The four Exec ranges cover these exactly: 3 to 8, 9 to 14, 15 to 20, and 21 to 22.
    // A change to the instruction count must change the ranges too.
    spec.microcode = {Pair(Exec(1, 3, 6, spec.vertex ? 0x3 : 0x1), Exec(1, 9, 6)),
                      Pair(Jump(5, false, false, false, 3, false), Exec(1, 15, 6)),
                      Pair(Exec(2, 21, 2), Op(0))};
    for (int i = 0; i < 20; ++i) {
      tb::test::Alu alu;
      // The remainders keep the opcodes within 0 to 16 and 0 to 21 while the variant shifts the
      // mix: i = 4 in variant 3 gives 23 % 17 = 6 and 15 % 22 = 15.
      alu.vector_opcode = uint32_t(i * 5 + variant) % 17;
      alu.scalar_opcode = uint32_t(i * 3 + variant) % 22;
      alu.vector_dest = uint32_t(i % 8);
      alu.vector_mask = 0xF;
      alu.scalar_dest = uint32_t(i % 5);
      alu.scalar_mask = 0x1;
      // Operand 1 is a constant, not a register (see is_register below): numbers 8 to 27, inside
      // Bones, which starts at 8.
      alu.reg[0] = uint32_t(i % 6), alu.reg[1] = uint32_t(8 + i), alu.reg[2] = 2;
      alu.is_register[1] = false;
      alu.swizzle[0] = uint32_t(i * 37) & 0xFF;
      spec.microcode.push_back(alu.Encode());
    }
    // Fetches replace the first arithmetic instructions, in step with the first Exec's last
    // argument: 0x3 for the two fetches of a vertex shader, 0x1 for the single one of a pixel
    // shader.
    if (spec.vertex) spec.microcode[3] = tb::test::VertexFetch(1, tb::test::Selectors(0, 1, 2, 5));
    else spec.microcode[3] = tb::test::TextureFetch(1, 2, 0, 0, 1, tb::test::Selectors(0, 1, 2, 3));
    if (spec.vertex) spec.microcode[4] = tb::test::VertexFetch(2, tb::test::Selectors(0, 1, 2, 3));
    // The last slot, 22, becomes the export, so the final Exec range ends with the shader's
    // output.
    tb::test::Alu out;
    out.exported = true, out.vector_dest = spec.vertex ? 62 : 0, out.vector_mask = 0xF;
    spec.microcode[spec.microcode.size() - 1] = out.Encode();
    set.push_back(tb::test::WriteShaderBlob(spec));
  }
  return set;
}

void BM_TranslateMicrocode(benchmark::State& state) {
  const auto set = shader_set();
  size_t i = 0;
  for (auto _ : state) {
    // A new translator for each shader keeps one shader's output out of the next; building it is
    // part of the measured time.
    tb::shader_translator::ShaderTranslator translator;
    benchmark::DoNotOptimize(translator.Convert(set[i++ % set.size()], tb::native_shaders::ShaderCommonHeader()));
    benchmark::DoNotOptimize(translator.out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TranslateMicrocode);

// Gives an empty handle when no compiler can be had, which callers test for. BM_PoolJobs hands
// over the function itself, not a compiler, so the pool makes its own.
tb::native_shaders::Compiler library_compiler() {
  return tb::native_shaders::Compiler(tb::test::NewLibraryCompiler());
}

// The real-compile tests' shaders and the synthetic set above.
std::vector<std::vector<uint8_t>> test_shaders() {
  std::vector<std::vector<uint8_t>> out;
  // These go in ahead of the synthetic set because BM_CacheHit picks its shader by position,
  // element 1.
  for (const auto& [name, spec] : tb::test::CompilableShaders()) out.push_back(tb::test::WriteShaderBlob(spec));
  for (auto& blob : shader_set()) out.push_back(std::move(blob));
  return out;
}

// Sorts its own copy, so the caller's order is kept. An even count averages the middle two: {4, 1,
// 3, 2} gives (2 + 3) / 2 = 2.5. An empty list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One pass over the test shaders per iteration; the counters give the
// median and the slowest shader of the last pass, in milliseconds.
void BM_TranslateAndCompile(benchmark::State& state) {
  const auto set = test_shaders();
  auto compiler = library_compiler();
  if (!compiler) {
    state.SkipWithError("no compiler library");
    return;
  }
  std::vector<double> per_shader;
  for (auto _ : state) {
    per_shader.clear();
    const auto pass_start = std::chrono::steady_clock::now();
    for (const auto& blob : set) {
      const auto start = std::chrono::steady_clock::now();
      tb::shader_translator::ShaderTranslator translator;
      translator.Convert(blob, tb::native_shaders::ShaderCommonHeader());
      // The low bit of the blob's fourth byte tells a vertex shader from a pixel shader, and so
      // picks the profile to compile for.
      const bool vertex = blob[3] & 1;
      // The text is moved out, so the translator must not be read after this.
      const std::string hlsl = tb::native_shaders::AdaptForNativeRenderer(std::move(translator.out), true);
      std::vector<uint8_t> bytes;
      std::string message;
      if (!tb::native_shaders::compile_hlsl(compiler.get(), hlsl, vertex ? L"vs_6_0" : L"ps_6_0", bytes, message,
                                            true, vertex)) {
        state.SkipWithError(("a test shader did not compile: " + message.substr(0, 200)).c_str());
        return;
      }
      per_shader.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Manual time is given in seconds, for the whole pass, while per_shader holds milliseconds for
    // one shader each.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - pass_start).count());
  }
  state.counters["median_ms"] = median(per_shader);
  state.counters["slowest_ms"] = per_shader.empty() ? 0.0 : *std::max_element(per_shader.begin(), per_shader.end());
  state.counters["frame_ms"] = 16.7;
  state.counters["shaders"] = double(set.size());
}
BENCHMARK(BM_TranslateAndCompile)->UseManualTime()->Unit(benchmark::kMillisecond);

// A shader the cache already holds: read, checksum compared, SPIR-V checked.
void BM_CacheHit(benchmark::State& state) {
  auto compiler = library_compiler();
  // The process id keeps two runs at the same time from removing each other's files.
  const fs::path folder = fs::temp_directory_path() / ("tb-bench-hit-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const auto blob = test_shaders()[1];  // the pixel shader of every operation, the largest
  // The compiler is tested first, so TranslateShader is not called with a null one. Key 1 has to
  // match the key in CacheFileName below, which finds the file written here.
  if (!compiler || !tb::native_shaders::TranslateShader(1, true, blob, compiler.get(), folder)) {
    state.SkipWithError("no compiled shader");
    fs::remove_all(folder);
    return;
  }
  const fs::path file = folder / tb::native_shaders::CacheFileName(1, false, "final.spv");
  {
    // The checksum is taken from the file's bytes as they lie on disk, once and outside the timed
    // loop, for CheckCachedShader to compare with.
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    tb::native::WriteShaderChecksum(file, bytes);
  }
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    if (tb::native::CheckCachedShader(file, bytes, true) != tb::native::ShaderFileCheck::kSound)
      state.SkipWithError("the cached shader was refused");
    benchmark::DoNotOptimize(bytes.data());
  }
  fs::remove_all(folder);
  state.counters["frame_ms"] = 16.7;
}
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond);

// Whole jobs through a fresh pool per iteration; the argument is the worker
// count (0 = as many as this machine gets).
void BM_PoolJobs(benchmark::State& state) {
  const auto set = test_shaders();
  const fs::path folder = fs::temp_directory_path() / ("tb-bench-shaders-" + std::to_string(::getpid()));
  // hardware_concurrency may return 0 when the count is unknown; WorkerCount gets that value as it
  // is.
  const unsigned workers =
      state.range(0) ? unsigned(state.range(0)) : tb::native_shaders::WorkerCount(std::thread::hardware_concurrency());
  constexpr int kJobs = 64;
  tb::native_shaders::set_spirv_output(true);  // what the renderer's Vulkan back end asks for
  // Keeps messages below warning level out of the timed jobs.
  rex::GetLogger("krnl")->set_level(spdlog::level::warn);
  // Keys go on rising from one iteration to the next, 1 to 64 and then 65 to 128, so no job
  // repeats an earlier key.
  uint64_t next_key = 1;
  for (auto _ : state) {
    // Clearing the folder, starting the pool and ending it all fall inside the measured time.
    fs::remove_all(folder);
    fs::create_directories(folder);
    tb::native_shaders::TranslationPool pool({folder, workers, library_compiler, nullptr});
    const uint64_t first = next_key;
    // All jobs are queued before the first wait, so several workers can run at once. A blob may
    // come up again, but under a new key it is a job of its own.
    for (int j = 0; j < kJobs; ++j) pool.Submit(next_key++, set[size_t(j) % set.size()]);
    for (uint64_t key = first; key < next_key; ++key)
      if (!pool.WaitFor(key)) state.SkipWithError("a job failed");
  }
  fs::remove_all(folder);
  state.SetItemsProcessed(state.iterations() * kJobs);
  state.counters["workers"] = workers;
}
// Real time, because the work runs on the pool's threads and this thread's processor time would
// leave it out.
BENCHMARK(BM_PoolJobs)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
