#pragma once
// A few game textures shown with pictures read from disk: recognised by
// shape and by the hash of their level-0 bytes, decoded from PNG once a run.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "tb_native_gpu/textures/texture_convert.h"

namespace tb::native_gpu {

struct ReplacementRow {
  const char* name;
  uint32_t width;
  uint32_t height;
  uint32_t mip_max_level;
  uint64_t hash;
};
extern const ReplacementRow kReplacementRows[4];

// Byte count of level 0 that identifies a replacement candidate.
uint64_t ReplacementHashBytes(const GuestTextureFetchConstant& fetch);

// Decoded pictures by name. A name is loaded at most once; a picture that is
// missing, broken or of the wrong size stays empty for the rest of the run.
class ReplacementImages {
 public:
  // Copies the picture's RGBA pixels to `pixels`; false when it is unusable.
  bool Pixels(const std::string& name, uint32_t width, uint32_t height,
              const std::filesystem::path& program_folder, std::vector<uint8_t>& pixels);

 private:
  struct NameHash {
    size_t operator()(const std::string& name) const;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, std::vector<uint8_t>, NameHash> images_;
};
ReplacementImages& ProcessReplacementImages();

// True when `out` was filled from a replacement picture.
bool PrepareReplacement(const uint8_t* base, const GuestTextureFetchConstant& fetch,
                        uint32_t data_address, const ConversionContext& ctx,
                        PreparedTexture& out);

}  // namespace tb::native_gpu
