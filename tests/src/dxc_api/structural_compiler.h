#pragma once
// A stand-in for the shader compiler library where none is installed. It
// does not generate code: it checks the HLSL text's structure (balanced
// brackets outside comments, one entry point "main", no statement with an
// empty right-hand side or an empty swizzle, every texture helper it calls
// defined in the text) and the profile, and answers either the errors or a
// small object: a 4-byte tag ("DXIL" or the SPIR-V magic number) followed by
// the 64-bit FNV-1a hash of the source and the arguments, so equal inputs
// give equal objects.
#include "dxc_api/dxc_api.h"

namespace tb::dxc {

// DxcCreateInstance's shape; answers the compiler class only.
HRESULT StructuralCreateInstance(const Guid& clsid, const Guid& iid, void** out);

}  // namespace tb::dxc
