// Names that settings files and command lines of earlier builds use: the
// settings that took another name, and those this build has no use for.
// Registered during static initialisation, before any source is read.
#include "tb_app/settings_old_names.h"

#include "rex/cvar.h"

namespace tb::settings {
namespace {

// Builds the table of old setting names and hands it to rex::cvar while the program is still
// initialising. Two small builders fill the entries: one points an old name to its present
// setting, the other gives a reason why a name has no use now. One entry also carries a function
// that turns the old value into the new one, because its meaning is reversed.
rex::cvar::OldName renamed(const char* old_name, const char* name, const char* comment) {
  rex::cvar::OldName old;
  old.old_name = old_name;
  old.name = name;
  old.comment = comment;
  return old;
}

// Leaves the name field unset, since no present setting takes the value over.
rex::cvar::OldName retired(const char* name, const char* quiet_text, const char* why, const char* comment) {
  rex::cvar::OldName old;
  old.old_name = name;
  old.quiet_text = quiet_text;
  old.why = why;
  old.comment = comment;
  return old;
}

// Keeping auto-aim off is tb_autoaim false; "off" asked nothing of it.
std::optional<std::string> autoaim_from_disable(std::string_view text) {
  // The meaning is reversed: a true text for tb_disable_autoaim becomes "false" for tb_autoaim. A
  // false text, or one ReadBoolText cannot read, gives nullopt rather than "true", so it never
  // switches auto-aim on.
  if (rex::cvar::ReadBoolText(text).value_or(false)) return std::string("false");
  return std::nullopt;
}

}  // namespace

// Builds a new list at each call, so a caller may move the entries out of it without affecting the
// next.
std::vector<rex::cvar::OldName> OldSettingNames() {
  std::vector<rex::cvar::OldName> names = {
      renamed("window_width", "tb_window_width", "Window width at start-up"),
      renamed("window_height", "tb_window_height", "Window height at start-up"),
      renamed("resolution_scale", "tb_render_scale", "Render scale of the classic renderer"),
      renamed("swap_post_effect", "gpu_native_fxaa", "Anti-aliasing at swap: none, fxaa or fxaa_extreme"),
      retired("gpu", "auto", "it draws through Vulkan only", ""),
      retired("gpu_plugin", "xenos", "it has no GPU plugin", ""),
      retired("gpu_native", "true", "the native renderer is its only renderer", ""),
      retired("gpu_native_presenter", "true", "frames always go through its own swap chain", ""),
      retired("gpu_native_dred", "true", "it draws through Vulkan only", ""),
      retired("gpu_native_test_remove", "0", "it draws through Vulkan only", ""),
      retired("tb_gpu_throttle_us", "0", "nothing pauses after a frame's submission",
              "Pause after each frame's submission, in microseconds"),
      retired("present_effect", "fsr", "it has no upscaler", "Upscaling of the output: fsr or bilinear"),
      retired("tb_upscaling", "on", "it has no upscaler", ""),
      retired("tb_aim_turn_distance", "0.400000", "precise aim turns the camera as the game does",
              "Crosshair travel in aim-mode before the camera turns [0-1]"),
      retired("tb_fov_extra", "0.000000", "the field of view is the game's own",
              "Degrees added to the normal field of view (0 = original)"),
      retired("rexcrt_heap_size_mb", "64", "it has no guest C run-time heap",
              "Size of the guest C run-time heap in MiB"),
  };
  // Made apart from the list because renamed sets neither translate nor why.
  rex::cvar::OldName autoaim = renamed(
      "tb_disable_autoaim", "tb_autoaim",
      "Keep auto-aim off while mouse-look is on, whatever the game's Auto-Aim option says");
  autoaim.translate = autoaim_from_disable;
  autoaim.why = "its true is tb_autoaim false";
  names.push_back(std::move(autoaim));
  return names;
}

namespace {
// Registers during static initialisation, before the program's entry.
const bool g_registered = [] {
  // The loop keeps the temporary list alive until it ends, so its entries can be moved from. The
  // present settings may not be registered yet at this point, as the order between source files is
  // not fixed; the entries refer to them by name alone.
  for (auto& old : OldSettingNames()) rex::cvar::RegisterOldName(std::move(old));
  return true;
}();
}  // namespace

}  // namespace tb::settings
