#pragma once
// The vertex fetch layout of a vertex shader: which fetch slots, offsets,
// formats and strides its fetch instructions read, taken from the shader's
// gathered blob and, when known, from the live microcode the game may have
// rewritten since.
#include <cstdint>
#include <map>
#include <vector>

#include "tb_native_gpu/draw/vertex_decode.h"

namespace tb::native {

struct FetchLayout {
  std::vector<VertexElement> elements;
  std::map<uint32_t, uint32_t> strides;  // fetch slot -> bytes
};

// Rebuilds `layout` (cleared first) from a vertex shader blob; `live` is the
// guest address of the live microcode or 0. Reads outside the blob or guest
// memory end the walk with what was found so far.
void BuildFetchLayout(const std::vector<uint8_t>& blob, const uint8_t* base, uint32_t live, FetchLayout* layout);

}  // namespace tb::native
