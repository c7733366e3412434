/*
 * Keeps one atomic flag that any thread may set or read, and derives the compiled file's extension
 * from it.
 */
#include "tb_native_shaders/output_kind.h"

#include <atomic>

namespace tb::native_shaders {
namespace {
std::atomic<bool> g_spirv{false};
}  // namespace

void set_spirv_output(bool spirv) { g_spirv.store(spirv); }
bool SpirvOutput() { return g_spirv.load(); }
std::wstring shader_output_extension() { return SpirvOutput() ? L"final.spv" : L"final.dxil"; }

}  // namespace tb::native_shaders
