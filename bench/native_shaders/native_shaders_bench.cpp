// Shader translation throughput on a set of synthetic shaders: the
// translator alone, and whole jobs (translate, adapt, compile with the
// structural stand-in, write the cache files) through a pool of one worker
// and of every worker the machine allows.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "dxc_api/structural_compiler.h"
#include "rex/logging.h"
#include "shader_translator/shader_translator.h"
#include "support/shader_blob_writer.h"
#include "tb_native_shaders/pool.h"
#include "tb_native_shaders/shader_common.h"

namespace {

using namespace tb::test::cf;
namespace fs = std::filesystem;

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
    spec.microcode = {Pair(Exec(1, 3, 6, spec.vertex ? 0x3 : 0x1), Exec(1, 9, 6)),
                      Pair(Jump(5, false, false, false, 3, false), Exec(1, 15, 6)),
                      Pair(Exec(2, 21, 2), Op(0))};
    for (int i = 0; i < 20; ++i) {
      tb::test::Alu alu;
      alu.vector_opcode = uint32_t(i * 5 + variant) % 17;
      alu.scalar_opcode = uint32_t(i * 3 + variant) % 22;
      alu.vector_dest = uint32_t(i % 8);
      alu.vector_mask = 0xF;
      alu.scalar_dest = uint32_t(i % 5);
      alu.scalar_mask = 0x1;
      alu.reg[0] = uint32_t(i % 6), alu.reg[1] = uint32_t(8 + i), alu.reg[2] = 2;
      alu.is_register[1] = false;
      alu.swizzle[0] = uint32_t(i * 37) & 0xFF;
      spec.microcode.push_back(alu.Encode());
    }
    if (spec.vertex) spec.microcode[3] = tb::test::VertexFetch(1, tb::test::Selectors(0, 1, 2, 5));
    else spec.microcode[3] = tb::test::TextureFetch(1, 2, 0, 0, 1, tb::test::Selectors(0, 1, 2, 3));
    if (spec.vertex) spec.microcode[4] = tb::test::VertexFetch(2, tb::test::Selectors(0, 1, 2, 3));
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
    tb::shader_translator::ShaderTranslator translator;
    benchmark::DoNotOptimize(translator.Convert(set[i++ % set.size()], tb::native_shaders::ShaderCommonHeader()));
    benchmark::DoNotOptimize(translator.out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TranslateMicrocode);

tb::native_shaders::Compiler structural_compiler() {
  void* made = nullptr;
  tb::dxc::StructuralCreateInstance(tb::dxc::kClsidCompiler, tb::dxc::kIidCompiler3, &made);
  return tb::native_shaders::Compiler(static_cast<tb::dxc::IDxcCompiler3*>(made));
}

// Whole jobs through a fresh pool per iteration; the argument is the worker
// count (0 = as many as this machine gets).
void BM_PoolJobs(benchmark::State& state) {
  const auto set = shader_set();
  const fs::path folder = fs::temp_directory_path() / ("tb-bench-shaders-" + std::to_string(::getpid()));
  const unsigned workers =
      state.range(0) ? unsigned(state.range(0)) : tb::native_shaders::WorkerCount(std::thread::hardware_concurrency());
  constexpr int kJobs = 64;
  rex::GetLogger("krnl")->set_level(spdlog::level::warn);
  uint64_t next_key = 1;
  for (auto _ : state) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    tb::native_shaders::TranslationPool pool({folder, workers, structural_compiler, nullptr});
    const uint64_t first = next_key;
    for (int j = 0; j < kJobs; ++j) pool.Submit(next_key++, set[size_t(j) % set.size()]);
    for (uint64_t key = first; key < next_key; ++key)
      if (!pool.WaitFor(key)) state.SkipWithError("a job failed");
  }
  fs::remove_all(folder);
  state.SetItemsProcessed(state.iterations() * kJobs);
  state.counters["workers"] = workers;
}
BENCHMARK(BM_PoolJobs)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
