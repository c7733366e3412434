#pragma once
// What the renderer chooses by its device: the scene's size and sample
// count, the depth copy, the adapter by name. The device itself is made with
// everything else the renderer records with (frame/renderer_start.h).
#include <cstdint>
#include <string>
#include <vector>

#include "tb_native_gpu/core/native_state.h"

namespace tb::native {

// Scene size for a render scale (clamped to 1..3), halves away from zero.
struct SceneSize {
  uint32_t width, height;
  double scale;
};
SceneSize SceneSizeFor(double render_scale);

// The device reports itself as a CPU: mesa's software driver, which waits for
// all its work in flight at a barrier or a query read back, and whose frame
// settings differ for that.
bool DrawsOnTheCpu(const NativeRendererState& s);

// 4, 2 or 1: the most samples up to `requested` that both mask bits allow
// (bit n: 1 << n samples).
uint32_t ChooseSampleCount(int32_t requested, uint32_t colour_counts, uint32_t depth_counts);
// The scene's samples for the setting (0: the device's default) and the
// device's formats.
uint32_t ChooseSampleCount(const NativeRendererState& s);
// Samples asked for when gpu_native_msaa is 0: four, as the console draws,
// or one on a device that draws on the CPU, where more samples take a frame
// past its 16.7 ms; there the output pass's FXAA smooths the edges instead.
int32_t DefaultSampleRequest(rex::render::DeviceType type);
bool FxaaInPlaceOfSamples(const NativeRendererState& s);
// Why the scene has the samples it has, for the log: the setting, or the
// default, one sample on a device that draws on the CPU (`one_for_the_cpu`),
// where only the presenter route's output pass (`output_pass`) smooths the
// edges with FXAA instead.
std::string SampleCountReason(int32_t setting, bool one_for_the_cpu, bool output_pass);
std::string SampleCountReason(const NativeRendererState& s, bool output_pass);

// The effective depth-copy flag for a device; logs the Intel integrated case.
bool ChooseDepthCopy(const rex::render::DeviceDescription& device);

// The device name handed to device creation: the first of `names` that holds
// `wanted` (both lower-cased) by its full name, else `wanted` itself.
std::string MatchDeviceName(const std::string& wanted, const std::vector<std::string>& names);

}  // namespace tb::native
