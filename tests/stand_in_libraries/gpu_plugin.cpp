// The GPU plugin the loader's tests load from beside their program: a
// graphics system for the back end "vulkan", none for any other.
#include <cstring>

#include "rex/system/graphics_system.h"

namespace {

class StandInSystem : public rex::system::IGraphicsSystem {
 public:
  rex::X_STATUS Setup(rex::ui::WindowedAppContext*) override { return rex::X_STATUS_SUCCESS; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) rex::system::IGraphicsSystem* rex_gpu_plugin_create(
    const char* backend) {
  return std::strcmp(backend, "vulkan") == 0 ? new StandInSystem : nullptr;
}
