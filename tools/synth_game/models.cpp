// The synthetic stage's model files: every model the stage and the front end
// load, and the stage's objects, as resource packages of the game data.
#include <fstream>

#include "guest_image.h"
#include "support/synthetic_models.h"
#include "support/synthetic_stage.h"

namespace tb::synth {

test::ModelPackageNames PackageNames() {
  test::ModelPackageNames names;
  names.magic = kPackageMagicText;
  names.signature = kPackageSignatureText;
  names.main_allocator = kDefaultAllocator;
  names.physical_allocator = kPhysicalAllocator;
  names.mesh_type = kTypeNames[2];
  names.tree_type = kTypeNames[5];
  names.texture_type = kTypeNames[1];
  return names;
}

bool WriteModelFiles(const std::filesystem::path& out) {
  for (const auto& file : test::SyntheticModelFiles(PackageNames(), test::kSyntheticStage)) {
    if (file.bytes.empty()) return false;
    std::ofstream stream(out / file.name, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    if (!stream) return false;
  }
  return true;
}

}  // namespace tb::synth
