#pragma once
// The shader compiler binding: the library is loaded once per process at run
// time, by its full path beside the program, and reached through its
// instance-creating entry point. One compile turns HLSL into DXIL or SPIR-V.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dxc_api/dxc_api.h"

namespace tb::native_shaders {

// The library's file beside the program.
inline constexpr const char* kCompilerLibraryName = "libdxcompiler.so";

// Loads the library and finds its entry point; null when either fails.
dxc::CreateInstanceProc load_dxc();
// The process's entry point, loaded on first use and never retried; a test
// entry, when set, answers instead.
dxc::CreateInstanceProc CompilerEntry();
void SetCompilerEntryForTesting(dxc::CreateInstanceProc entry);

// One compiler object; null when the library is missing or refuses.
struct CompilerRelease {
  void operator()(dxc::IDxcCompiler3* compiler) const { compiler->Release(); }
};
using Compiler = std::unique_ptr<dxc::IDxcCompiler3, CompilerRelease>;
Compiler CreateCompiler();

// The argument list of one compile, in order.
std::vector<std::wstring> CompileArguments(std::wstring_view profile, bool spirv, bool vertex);

// True when the compile succeeded and gave bytes. `message` gets the
// compiler's errors, or its warnings on success.
bool compile_hlsl(dxc::IDxcCompiler3* compiler, std::string_view hlsl, std::wstring_view profile,
                  std::vector<uint8_t>& compiled, std::string& message, bool spirv, bool vertex);
// With a compiler of its own, the current output kind and not as a vertex
// shader (the renderer's compute shaders).
bool dxc_compile(std::string_view hlsl, std::wstring_view profile, std::vector<uint8_t>& compiled,
                 std::string& message);

}  // namespace tb::native_shaders
