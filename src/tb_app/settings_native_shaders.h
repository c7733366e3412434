#pragma once
// The settings of shader translation (category "GPU"). The pool reads them
// at each submission and each job, so a change takes effect then.
namespace tb::settings {

void RegisterNativeShaderSettings();

bool& gpu_native_translate();
bool& gpu_native_keep_hlsl();

}  // namespace tb::settings
