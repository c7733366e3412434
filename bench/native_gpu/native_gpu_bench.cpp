// The per-draw costs of the native renderer's bookkeeping on the null back
// end: a pool allocation and release cycle, and a shader lookup that hits
// its record.
#include <benchmark/benchmark.h>

#include "rex/memory.h"
#include "rex/render/null.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/draw/shader_lookup.h"
#include "tb_native_gpu/draw/shader_table.h"
#include "tb_native_gpu/frame/renderer_start.h"

namespace {

using namespace tb::native;

// Holds the process-wide host callbacks and renderer state on the null back end for the life of
// one benchmark. Its callbacks capture this, so the object must stay where it was built.
struct NullRenderer {
  NullRenderer() {
    saved = Host();
    // The object's own address serves as a non-null window handle; it is no Window and must not be
    // dereferenced.
    Host().game_window = [this] { return reinterpret_cast<rex::ui::Window*>(this); };
    Host().sdl_window = [] { return nullptr; };
    Host().create_vulkan = [this] { return rex::render::CreateNullInterface(recorder); };
    State().Reset();
    EnsureDevice(State());
  }
  ~NullRenderer() {
    // The state goes first, while the recorder its interface was created with still exists:
    // members are destroyed after this body.
    State().Reset();
    Host() = saved;
  }
  NativeHost saved;
  rex::render::NullRecorder recorder;
};

void BM_PoolAllocRelease(benchmark::State& bench) {
  NullRenderer renderer;
  auto& s = State();
  uint64_t bytes = uint64_t(bench.range(0));
  for (auto _ : bench) {
    PoolAllocation a;
    PoolAlloc(s, a, s.upload->vertex_pool, bytes);
    benchmark::DoNotOptimize(a.offset);
    PoolRelease(s, s.upload->vertex_pool, a);
    // The release is three frames old when the retired list is looked at.
    s.frame_number += 3;
    RecycleRetiredAllocations(s);
  }
}
BENCHMARK(BM_PoolAllocRelease)->Arg(200)->Arg(64 << 10);

void BM_HostShaderHit(benchmark::State& bench) {
  NullRenderer renderer;
  auto& s = State();
  for (uint32_t object = 0x1000; object < 0x1000 + 4096 * 16; object += 16)
    s.shaders->records[object].shader = s.device->CreateShader(std::vector<uint8_t>(4, 1), "main",
                                                             rex::render::ShaderFormat::kSpirv);
  uint32_t object = 0x1000;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(HostShader(s, nullptr, object, 0));
    // Wraps from 0x10FF0 to 0x1000, so each look-up meets one of the 4,096 records filled above.
    object = object + 16 < 0x1000 + 4096 * 16 ? object + 16 : 0x1000;
  }
}
BENCHMARK(BM_HostShaderHit);

}  // namespace
