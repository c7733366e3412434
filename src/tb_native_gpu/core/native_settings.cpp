// The gpu_native settings group. Registered during static initialisation in
// table order; the renderer's state (native_state.cpp's definition lives in
// this file too) is created after them, so at exit its teardown runs before
// any setting is unregistered.
#include "tb_native_gpu/core/native_settings.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "rex/cvar.h"
#include "tb_app/settings_definition.h"
#include "tb_native_gpu/core/native_state.h"

namespace tb::native {
namespace cfg {
// The initial values here double as defaults: text_entry and atomic_flag read them out of the
// storage while g_group is being built. These definitions must therefore stay above g_group, since
// dynamic initialisation within one source file runs from top to bottom, and destruction in
// reverse.
LockedText skip_ps{""};
LockedText hide{""};
LockedText api{"auto"};
LockedText adapter{""};
bool presenter = true;
bool debug_layer = false;
int32_t trace_frame = 0;
bool dump_textures = false;
bool half_pixel = true;
bool all_mips = false;
int32_t msaa = 0;
bool log_creation = false;
bool bc_textures = true;
bool depth_copy = true;
bool depth_copy_intel = false;
bool skip_resolves = false;
int32_t profile_frame = 0;
double long_frame_ms = 25.0;
bool rdc_capture = false;
double lod_bias = 0.5;
LockedText fxaa{"none"};
bool warm_modes = true;
bool warm_shaders = true;
bool stage_textures = true;
bool async_textures = true;
bool pace = true;
int32_t pace_margin_us = 2000;
int32_t frame_stats = 0;
int32_t debug_clear = 0;
int32_t capture_frame = 0;
LockedText capture_file{"frame.png"};
std::atomic<bool> vsync{true};
}  // namespace cfg

namespace {

constexpr const char* kCategory = "GPU";

// The entry keeps a reference to the storage, not a copy, so the storage must outlive the
// registered entry; the cfg variables do, being static. Setting the text writes straight into the
// storage, and reading it back asks the storage again, so a change made directly in code shows up
// as the setting's value too.
rex::cvar::FlagEntry text_entry(std::string name, std::string description, LockedText& storage) {
  rex::cvar::FlagEntry entry;
  entry.name = std::move(name);
  entry.type = rex::cvar::FlagType::String;
  entry.category = kCategory;
  entry.description = std::move(description);
  // Accepts whatever text it is given. A setting with a fixed choice of values states them
  // separately, in the entry's allowed list, which group_entries fills after this function
  // returns.
  entry.parse = [&storage](std::string_view text) {
    storage.Set(text);
    return true;
  };
  entry.format = [&storage] { return storage.Get(); };
  entry.notify = [](std::string_view) {};
  entry.lifecycle = rex::cvar::Lifecycle::kHotReload;
  // Taken once, when the entry is built, so it must run before anything changes the storage. For
  // gpu_native_api it yields "auto".
  entry.default_value = storage.Get();
  return entry;
}

// The overloads pick the kind of entry from the variable's type, so the table can use one name
// throughout. A non-const reference does not convert between types: a variable of a type without
// an overload fails to compile instead of being registered as the wrong kind.
rex::cvar::FlagEntry flag(const char* name, const char* description, bool& storage) {
  return settings::BoolEntry(name, kCategory, description, storage);
}
rex::cvar::FlagEntry flag(const char* name, const char* description, int32_t& storage) {
  return settings::Int32Entry(name, kCategory, description, storage);
}
rex::cvar::FlagEntry flag(const char* name, const char* description, double& storage) {
  return settings::DoubleEntry(name, kCategory, description, storage);
}
rex::cvar::FlagEntry flag(const char* name, const char* description, LockedText& storage) {
  return text_entry(name, description, storage);
}

// A switch the renderer reads from another thread: the texts of
// rex::cvar::ReadBoolText; another text is refused and leaves the value.
rex::cvar::FlagEntry atomic_flag(const char* name, const char* description, std::atomic<bool>& storage) {
  rex::cvar::FlagEntry entry;
  entry.name = name;
  entry.type = rex::cvar::FlagType::Bool;
  entry.category = kCategory;
  entry.description = description;
  // The value is stored only when the text could be read, and the result tells the caller whether
  // it was.
  entry.parse = [&storage](std::string_view text) {
    const auto value = rex::cvar::ReadBoolText(text);
    if (value) storage.store(*value);
    return value.has_value();
  };
  entry.format = [&storage] { return std::string(storage.load() ? "true" : "false"); };
  entry.notify = [](std::string_view) {};
  entry.lifecycle = rex::cvar::Lifecycle::kHotReload;
  // Written with the same two words as format, so the default and an unchanged value compare equal
  // as text.
  entry.default_value = storage.load() ? "true" : "false";
  return entry;
}

// The table's order is the registration order, the order NativeSettingNames returns, and,
// reversed, the order in which the settings are unregistered. Each row ties a public name to its
// cfg variable; to add a setting, define the variable above and push its row here.
std::vector<rex::cvar::FlagEntry> group_entries() {
  using namespace cfg;
  std::vector<rex::cvar::FlagEntry> e;
  e.push_back(flag("gpu_native_skip_ps", "Native renderer test: skip draws whose pixel shader has this cache hash (16 hex digits)", skip_ps));
  e.push_back(flag("gpu_native_hide", "Native renderer test: hide draws a-b of each frame, or triangles d:a-b of draw d", hide));
  e.push_back(flag("gpu_native_api", "Native renderer API: auto or vulkan (both Vulkan, the only one this build has)", api));
  // back() is the row pushed just before, so this line has to stay directly under it; a row
  // inserted between them would receive the list instead.
  e.back().allowed = {"auto", "vulkan"};
  e.push_back(flag("gpu_native_adapter", "Native renderer on Vulkan: part of the graphics card's name to use (empty = the default)", adapter));
  e.push_back(flag("gpu_native_debug_layer", "Native renderer test: enable the Vulkan validation layer and log its messages", debug_layer));
  e.push_back(flag("gpu_native_trace_frame", "Native renderer test: log every draw, clear, resolve and target change of this frame (0 = off)", trace_frame));
  e.push_back(flag("gpu_native_dump_textures", "Native renderer test: save every decoded texture as a BMP in native_textures (game content: keep local)", dump_textures));
  e.push_back(flag("gpu_native_half_pixel", "Native renderer: shift geometry half a pixel to match the console's pixel centres", half_pixel));
  e.push_back(flag("gpu_native_all_mips", "Native renderer test: build a full mip chain for every texture", all_mips));
  e.push_back(flag("gpu_native_msaa", "Native renderer: scene MSAA samples, 1 (off, the lightest), 2, 4 (as the console) or 0 (the default: 4, or 1 with FXAA on a device that draws on the CPU); the Video page's Anti-Aliasing row, applied at once", msaa));
  e.push_back(flag("gpu_native_log_creation", "Native renderer test: log every pipeline and texture created", log_creation));
  e.push_back(flag("gpu_native_bc_textures", "Native renderer: keep DXT textures compressed (BC1-3) with the game's own mips", bc_textures));
  e.push_back(flag("gpu_native_depth_copy", "Native renderer: copy the scene depth for depth resolves (off: the last clear value)", depth_copy));
  e.push_back(flag("gpu_native_depth_copy_intel", "Native renderer: copy the scene depth on Intel integrated graphics too (it hung an HD 620)", depth_copy_intel));
  e.push_back(flag("gpu_native_skip_resolves", "Native renderer test: ignore resolves (wrong picture; for timing only)", skip_resolves));
  e.push_back(flag("gpu_native_profile_frame", "Native renderer test: GPU-time every draw, clear and resolve of this frame and log the costliest", profile_frame));
  e.push_back(flag("gpu_native_long_frame_ms", "Native renderer test: with gpu_native_frame_stats, log frames longer than this", long_frame_ms));
  e.push_back(flag("gpu_native_rdc_capture", "Test: capture the next frame with a frame capture tool whose library is loaded", rdc_capture));
  e.push_back(flag("gpu_native_lod_bias", "Native renderer: added to every texture's mip LOD bias (0.5 = classic's sharpness; 0 = sharper)", lod_bias));
  e.push_back(flag("gpu_native_fxaa", "Native renderer: FXAA on top of the MSAA: none, fxaa or fxaa_extreme (the Video page's FXAA row)", fxaa));
  // As with gpu_native_api, this belongs to the row right above. The default "none" is among the
  // values, so the initial state is a valid choice.
  e.back().allowed = {"none", "fxaa", "fxaa_extreme"};
  e.push_back(flag("gpu_native_warm_modes", "Native renderer: draw two hidden frames in the other graphics mode as a level starts, so the first switch (F / RB) doesn't stutter", warm_modes));
  e.push_back(flag("gpu_native_warm_shaders", "Native renderer: translate a level's shaders while it loads, not at their first draw", warm_shaders));
  e.push_back(flag("gpu_native_stage_textures", "Native renderer: start the texture cache afresh on each new stage (level or front end)", stage_textures));
  e.push_back(flag("gpu_native_async_textures", "Native renderer: prepare new textures past ~1 ms a frame on a worker thread (in level)", async_textures));
  e.push_back(flag("gpu_native_pace", "Native renderer: present each frame at a fixed moment after the frame's usual arrival", pace));
  e.push_back(flag("gpu_native_pace_margin_us", "Native renderer: how long after a frame's usual arrival it is presented (paced presents)", pace_margin_us));
  e.push_back(flag("gpu_native_frame_stats", "Log guest frame times (Swap to Swap) every this many frames (0 = off)", frame_stats));
  e.push_back(flag("gpu_native_capture_frame", "Native renderer test: write the picture this frame shows (counted from 1) as a PNG (0 = off)", capture_frame));
  e.push_back(flag("gpu_native_capture_file", "Native renderer test: the PNG file gpu_native_capture_frame writes", capture_file));
  e.push_back(flag("gpu_native_debug_clear", "Native renderer test: clear to this 0xRRGGBB instead of the game's colour (0 = off)", debug_clear));
  // Registered through atomic_flag by name, because std::atomic<bool> matches none of the flag
  // overloads. Being the last row, it is the first to be unregistered.
  e.push_back(atomic_flag("vsync", "Enable vertical sync: each frame waits for the display's refresh (false: it is shown at once, which may tear); applied at once", vsync));
  return e;
}

// Owns the registrations for the whole run. The destructor empties the vector from the back by
// hand, because the order in which a vector destroys its own elements is not one to rely on.
struct Group {
  Group() {
    // Each registrar is allocated on its own, so it keeps its address while the vector grows. The
    // entries are moved out of the temporary table, which lives until the loop ends.
    for (auto& entry : group_entries()) registrars.push_back(std::make_unique<rex::cvar::FlagRegistrar>(std::move(entry)));
  }
  ~Group() {
    while (!registrars.empty()) registrars.pop_back();  // last registered first
  }
  std::vector<std::unique_ptr<rex::cvar::FlagRegistrar>> registrars;
};

// Order matters: the settings first, then the renderer's state, whose
// destruction (the teardown) therefore runs while every setting still exists.
Group g_group;
NativeRendererState g_state;

}  // namespace

// Returns the names in table order, from gpu_native_skip_ps to vsync. It reads g_group, so it
// gives the full list only after this file's static initialisation.
std::vector<std::string> NativeSettingNames() {
  std::vector<std::string> names;
  for (const auto& registrar : g_group.registrars) names.push_back(registrar->name());
  return names;
}

// The order of static initialisation between source files is not fixed, so static initialisers
// elsewhere must not call this: g_state may not be constructed yet. The same holds for static
// destructors at exit.
NativeRendererState& State() { return g_state; }

// This setting is not one of the group above, so it is looked up by name and read as text on each
// call. A missing or empty setting gives 5000. Otherwise atoll reads the leading number: "1500"
// gives 1500, and text that starts with no number gives 0.
int64_t PacingOffsetUs() {
  auto text = rex::cvar::GetFlagByName("present_pacing_offset_us");
  if (!text || text->empty()) return 5000;
  return std::atoll(text->c_str());
}

// The setting counts frames from 1 and frame_number from 0, so a setting of 1 matches frame_number
// 0 and 120 matches 119. The setting is copied once so both tests see the same value, and 0 or a
// negative number is ruled out before the cast to unsigned, which would turn -1 into a huge frame
// number.
bool IsTracedFrame(uint64_t frame_number) {
  int32_t wanted = cfg::trace_frame;
  return wanted >= 1 && frame_number + 1 == uint64_t(wanted);
}

// Both values the gpu_native_api row allows give true. The comparison is exact, so "Vulkan" or an
// empty text gives false.
bool NativeApiIsVulkan(std::string_view api) { return api == "vulkan" || api == "auto"; }

}  // namespace tb::native
