/*
 * Loads the DirectX shader compiler library and runs HLSL through it, giving DXIL or SPIR-V bytes
 * plus the compiler's messages. CompilerEntry supplies the creation function, CreateCompiler wraps
 * one compiler object so that its reference is released, and compile_hlsl runs a single compile
 * with the arguments from CompileArguments. Shared state is limited to the entry point and its
 * test override, so each caller owns the compiler object it uses.
 */
#include "tb_native_shaders/dxc_compiler.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "rex/filesystem.h"
#include "tb_native_shaders/output_kind.h"

namespace tb::native_shaders {
namespace {

std::atomic<dxc::CreateInstanceProc> g_test_entry{nullptr};

// Releases an interface pointer at the end of a scope.
template <typename T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
};

}  // namespace

dxc::CreateInstanceProc load_dxc() {
  // By full path: a library of that name elsewhere on the search path is
  // never picked up.
  const auto path = rex::filesystem::GetExecutableFolder() / kCompilerLibraryName;
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // glibc treats a null handle as "search every loaded library", so dlsym must not be reached
  // after a failed load. The handle is never closed, which keeps the returned function pointer
  // valid.
  if (!library) return nullptr;
  return reinterpret_cast<dxc::CreateInstanceProc>(dlsym(library, "DxcCreateInstance"));
}

dxc::CreateInstanceProc CompilerEntry() {
  if (auto entry = g_test_entry.load()) return entry;
  // The local static is initialised once even when several threads arrive together, and a null
  // from a failed load is kept too. The test entry is looked at first, so while one is set this
  // line does not load the library.
  static const dxc::CreateInstanceProc entry = load_dxc();
  return entry;
}

void SetCompilerEntryForTesting(dxc::CreateInstanceProc entry) { g_test_entry.store(entry); }

Compiler CreateCompiler() {
  auto entry = CompilerEntry();
  if (!entry) return nullptr;
  void* made = nullptr;
  if (!dxc::Succeeded(entry(dxc::kClsidCompiler, dxc::kIidCompiler3, &made))) return nullptr;
  return Compiler(static_cast<dxc::IDxcCompiler3*>(made));
}

std::vector<std::wstring> CompileArguments(std::wstring_view profile, bool spirv, bool vertex) {
  std::vector<std::wstring> arguments = {L"-T", std::wstring(profile), L"-HV", L"2021",
                                         L"-all-resources-bound", L"-Wno-ignored-attributes",
                                         L"-Qstrip_debug"};
  if (!spirv) {
    arguments.push_back(L"-Qstrip_reflect");
    return arguments;
  }
  arguments.insert(arguments.end(), {L"-spirv", L"-fvk-use-dx-layout", L"-fspv-target-env=vulkan1.2"});
  // Vulkan's clip space has y pointing the other way from Direct3D's, so position is flipped in
  // the vertex stage; pixel and compute compiles must not get this flag.
  if (vertex) arguments.push_back(L"-fvk-invert-y");
  return arguments;
}

// Two results are checked: `hr` says whether the compile call itself ran, `status` whether the
// HLSL was accepted. `compiled` should come in empty because the return value tests it for bytes,
// and `message` keeps its old text when the compiler reports nothing.
bool compile_hlsl(dxc::IDxcCompiler3* compiler, std::string_view hlsl, std::wstring_view profile,
                  std::vector<uint8_t>& compiled, std::string& message, bool spirv, bool vertex) {
  if (!compiler) {
    message = "dxcompiler.dll could not be loaded";
    return false;
  }
  const auto arguments = CompileArguments(profile, spirv, vertex);
  std::vector<const wchar_t*> pointers;
  // These pointers refer into `arguments`, which therefore has to stay alive and unchanged until
  // Compile returns.
  for (const auto& a : arguments) pointers.push_back(a.c_str());
  const dxc::DxcBuffer source{hlsl.data(), hlsl.size(), dxc::kCodePageUtf8};

  Held<dxc::IDxcResult> result;
  void* made = nullptr;
  const dxc::HRESULT hr = compiler->Compile(&source, pointers.data(), uint32_t(pointers.size()), nullptr,
                                            dxc::kIidResult, &made);
  // Taken over before `hr` is tested, so a result handed out along with a failure is still
  // released.
  result.p = static_cast<dxc::IDxcResult*>(made);
  if (!dxc::Succeeded(hr) || !result.p) {
    message = "DXC Compile failed";
    return false;
  }
  dxc::HRESULT status = dxc::kFail;
  if (!dxc::Succeeded(result.p->GetStatus(&status))) status = dxc::kFail;

  Held<dxc::IDxcBlobUtf8> errors;
  void* error_blob = nullptr;
  if (dxc::Succeeded(result.p->GetOutput(dxc::kOutErrors, dxc::kIidBlobUtf8, &error_blob, nullptr)))
    errors.p = static_cast<dxc::IDxcBlobUtf8*>(error_blob);
  // Read before the status decides the outcome, so warnings reach the caller on success as well.
  if (errors.p && errors.p->GetStringLength() > 0)
    message.assign(errors.p->GetStringPointer(), errors.p->GetStringLength());

  if (dxc::Succeeded(status)) {
    Held<dxc::IDxcBlob> object;
    void* object_blob = nullptr;
    if (dxc::Succeeded(result.p->GetOutput(dxc::kOutObject, dxc::kIidBlob, &object_blob, nullptr)))
      object.p = static_cast<dxc::IDxcBlob*>(object_blob);
    if (object.p) {
      const auto* bytes = static_cast<const uint8_t*>(object.p->GetBufferPointer());
      compiled.assign(bytes, bytes + object.p->GetBufferSize());
    }
  }
  return dxc::Succeeded(status) && !compiled.empty();
}

bool dxc_compile(std::string_view hlsl, std::wstring_view profile, std::vector<uint8_t>& compiled,
                 std::string& message) {
  Compiler compiler = CreateCompiler();
  return compile_hlsl(compiler.get(), hlsl, profile, compiled, message, SpirvOutput(), false);
}

}  // namespace tb::native_shaders
