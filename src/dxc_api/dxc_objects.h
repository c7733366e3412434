#pragma once
// Plain objects behind the compiler interface: byte and text blobs and a
// compile result. The structural stand-in compiler and the tests' fakes
// build their answers from these. Each starts with one reference.
#include <string>
#include <vector>

#include "dxc_api/dxc_api.h"

namespace tb::dxc {

IDxcBlob* NewBlob(std::vector<uint8_t> bytes);
IDxcBlobUtf8* NewUtf8Blob(std::string text);
// A result with the given status, object bytes (no object output when
// empty) and error text (no error output when empty).
IDxcResult* NewResult(HRESULT status, std::vector<uint8_t> object, std::string errors);

}  // namespace tb::dxc
