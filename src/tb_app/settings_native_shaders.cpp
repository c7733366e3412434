// Shader translation's settings, registered during static initialisation and
// unregistered at exit.
#include "tb_app/settings_native_shaders.h"

#include "tb_app/settings_definition.h"

namespace tb::settings {
namespace {

// Stores the two switches of shader translation and registers them under their names; the
// accessors and the entries share these variables, so a change by name shows through the accessor
// at once.
bool g_gpu_native_translate = true;
bool g_gpu_native_keep_hlsl = false;

}  // namespace

bool& gpu_native_translate() { return g_gpu_native_translate; }
bool& gpu_native_keep_hlsl() { return g_gpu_native_keep_hlsl; }

void RegisterNativeShaderSettings() {
  static SettingGroup group = [] {
    SettingGroup g;
    g.Add(BoolEntry("gpu_native_translate", "GPU",
                    "Native renderer: translate the game's shaders on this PC when they are first "
                    "created (cached in native_shaders)",
                    g_gpu_native_translate));
    g.Add(BoolEntry("gpu_native_keep_hlsl", "GPU",
                    "Native renderer test: also save each translated shader's HLSL in the shader cache",
                    g_gpu_native_keep_hlsl));
    return g;
  }();
  (void)group;
}

namespace {
// The initialiser exists for its call: the comma expression runs the registration and then yields
// true. An earlier call from elsewhere would make this one do nothing.
const bool g_registered = (RegisterNativeShaderSettings(), true);
}  // namespace

}  // namespace tb::settings
