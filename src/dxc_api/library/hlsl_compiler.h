#pragma once
// The compiler library's own compiler: HLSL text to SPIR-V through glslang's
// HLSL front end, behind the interface the program calls (dxc_api.h). It
// reads the argument list the program passes (profile, SPIR-V output and its
// target, the vertex shader's flipped y), defines __spirv__ for the text and
// checks what it produces with the SPIR-V validator. DXIL cannot be made
// here: a compile without "-spirv" fails with an error saying so.
#include <cstdint>
#include <string>
#include <vector>

#include "dxc_api/dxc_api.h"

namespace tb::dxc {

// DxcCreateInstance's shape; answers the compiler class only.
HRESULT HlslCreateInstance(const Guid& clsid, const Guid& iid, void** out);

// One compile by argument list; false with `errors` set on failure. The
// errors of a successful compile are its warnings.
bool CompileHlsl(std::string_view source, const std::vector<std::wstring>& arguments, std::vector<uint8_t>& spirv,
                 std::string& errors);

}  // namespace tb::dxc
