#pragma once
// The game's shaders as the host knows them: the container of each shader
// object, the host shader made for each container, and the containers whose
// headers are to be rewritten before a warm-up submits them. The entry
// points fill it; the draws' shader stage and the frame's warm-up read it.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rex/render/render.h"

namespace tb::native {

struct ShaderRecord {
  std::unique_ptr<rex::render::Shader> shader;
  std::vector<uint8_t> blob;  // vertex shaders only
  uint32_t constant_buffer_size = 0;
  uint64_t key = 0;
  bool missing = false;
};

struct PendingReheader {
  uint32_t kind = 0;  // 1 vertex, 0 pixel
  uint64_t hash = 0;  // 0: not hashed yet
  uint64_t frame = 0;
};

struct ShaderTable {
  std::unordered_map<uint32_t, uint32_t> objects;  // object -> container
  // object -> its container and code as they were when it was made: the
  // memory a compiled shader was made from is released right after.
  std::unordered_map<uint32_t, std::vector<uint8_t>> made_from;
  std::unordered_map<uint32_t, ShaderRecord> records;
  std::vector<std::pair<uint32_t, PendingReheader>> reheaders;  // in the order recorded
};

}  // namespace tb::native
