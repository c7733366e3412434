// What the app object asks of shader translation, filled during static
// start-up: the output kind chosen by the pre-setup step.
#include "tb_app/app_services.h"
#include "tb_native_shaders/output_kind.h"

namespace tb::native_shaders {
namespace {
const bool g_filled = (Services().set_spirv_output = &set_spirv_output, true);
}  // namespace
}  // namespace tb::native_shaders
