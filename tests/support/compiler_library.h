#pragma once
// The build's shader compiler library, loaded from where the build put it
// (TB_DXCOMPILER_PATH, defined by the programs that use this header), so
// tests and benchmarks compile for real without installing it beside
// themselves.
#include <dlfcn.h>

#include "dxc_api/dxc_api.h"

namespace tb::test {

inline dxc::CreateInstanceProc CompilerLibraryEntry() {
  static const dxc::CreateInstanceProc entry = [] {
    void* library = dlopen(TB_DXCOMPILER_PATH, RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<dxc::CreateInstanceProc>(dlsym(library, "DxcCreateInstance")) : nullptr;
  }();
  return entry;
}

// One compiler object of the library; null when it cannot be loaded.
inline dxc::IDxcCompiler3* NewLibraryCompiler() {
  auto entry = CompilerLibraryEntry();
  void* made = nullptr;
  if (!entry || !dxc::Succeeded(entry(dxc::kClsidCompiler, dxc::kIidCompiler3, &made))) return nullptr;
  return static_cast<dxc::IDxcCompiler3*>(made);
}

}  // namespace tb::test
