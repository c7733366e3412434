// The hooks' settings, registered first of all and in this order; the
// registrars unregister in the reverse order at exit.
#include "tb_app/settings_hooks.h"

#include "rex/ui/keybinds.h"
#include "tb_app/settings_definition.h"

namespace tb::settings {
namespace {

// Holds the storage of one group of settings, hands out references to it, and registers the
// entries by which rex::cvar reaches that storage by name. Numbers and booleans have constant
// initialisers, so they hold their values before any dynamic initialisation runs; texts are
// function statics built on first call. RegisterHookSettings goes through the list once, and the
// entry builders take each default text from the storage at that moment, so a value changed
// earlier would become the default. The accessors return plain references, so a write through one
// passes by the ranges and validators of the entry.
bool g_tb_match_display_refresh = true;
bool g_npc_path_log = false;
bool g_tb_debug_menu = false;
bool g_tb_invert_x = false;
bool g_tb_invert_y = false;
double g_tb_menu_sensitivity = 1.0;
bool g_tb_gun_sway = true;
double g_tb_mouse_sens = 1.0;
int32_t g_tb_window_width = 1280;
int32_t g_tb_window_height = 720;
double g_tb_aim_sens = 0.8;
bool g_tb_aim_zoom_scaling = true;
bool g_tb_mouselook_enable = true;
bool g_tb_view_bob = true;
bool g_tb_pad_modern_look = false;
double g_tb_pad_look_sens = 1.0;
double g_tb_pad_look_sens_y = 0.7;
double g_tb_pad_aim_sens = 0.5;
double g_tb_pad_deadzone = 0.12;
double g_tb_pad_outer_deadzone = 0.05;
double g_tb_pad_look_curve = 1.0;
bool g_tb_debug_pad_look = false;
bool g_tb_unlock_all = false;
bool g_tb_autoaim = false;
bool g_tb_fix_jungle_plants = true;
bool g_tb_egypt_stone_textures = true;
int32_t g_tb_debug_pads = 1;
int32_t g_tb_debug_state_frames = 0;
int32_t g_tb_sniper_wheel_polls = 6;
int32_t g_tb_body_seconds = 10;
int32_t g_tb_body_free_slots = 5;
bool g_tb_keyboard_enable = true;
bool g_tb_debug_dump_image = false;
bool g_tb_debug_fixed_step = false;
int32_t g_tb_debug_frame_floor_ms = 0;
bool g_tb_debug_no_picture = false;
int32_t g_tb_keymap_version = 0;

}  // namespace

bool& tb_match_display_refresh() { return g_tb_match_display_refresh; }
bool& npc_path_log() { return g_npc_path_log; }
bool& tb_debug_menu() { return g_tb_debug_menu; }
// The text settings are function statics because a std::string may need construction at run time,
// while registration can start from another file's static initialisation through
// RegisterMenuSettings. The first call builds the string, whichever file comes first. As
// StringEntry takes the default from it while the group is still being built, the string is also
// destroyed after the group at exit.
std::string& tb_debug_menu_key() {
  static std::string value = "F9";
  return value;
}
bool& tb_invert_x() { return g_tb_invert_x; }
bool& tb_invert_y() { return g_tb_invert_y; }
double& tb_menu_sensitivity() { return g_tb_menu_sensitivity; }
bool& tb_gun_sway() { return g_tb_gun_sway; }
double& tb_mouse_sens() { return g_tb_mouse_sens; }
int32_t& tb_window_width() { return g_tb_window_width; }
int32_t& tb_window_height() { return g_tb_window_height; }
double& tb_aim_sens() { return g_tb_aim_sens; }
bool& tb_aim_zoom_scaling() { return g_tb_aim_zoom_scaling; }
bool& tb_mouselook_enable() { return g_tb_mouselook_enable; }
bool& tb_view_bob() { return g_tb_view_bob; }
bool& tb_pad_modern_look() { return g_tb_pad_modern_look; }
double& tb_pad_look_sens() { return g_tb_pad_look_sens; }
double& tb_pad_look_sens_y() { return g_tb_pad_look_sens_y; }
double& tb_pad_aim_sens() { return g_tb_pad_aim_sens; }
double& tb_pad_deadzone() { return g_tb_pad_deadzone; }
double& tb_pad_outer_deadzone() { return g_tb_pad_outer_deadzone; }
double& tb_pad_look_curve() { return g_tb_pad_look_curve; }
bool& tb_debug_pad_look() { return g_tb_debug_pad_look; }
bool& tb_unlock_all() { return g_tb_unlock_all; }
bool& tb_autoaim() { return g_tb_autoaim; }
bool& tb_fix_jungle_plants() { return g_tb_fix_jungle_plants; }
// Written width first, so the default means 128 wide by 512 high. It is kept as plain text, and
// whoever reads the setting has to take the two numbers out of it.
std::string& tb_jungle_plant_texture() {
  static std::string value = "128x512";
  return value;
}
bool& tb_egypt_stone_textures() { return g_tb_egypt_stone_textures; }
std::string& tb_screen_ratio() {
  static std::string value = "auto";
  return value;
}
std::string& tb_debug_input_file() {
  static std::string value = "";
  return value;
}
int32_t& tb_debug_pads() { return g_tb_debug_pads; }
int32_t& tb_debug_state_frames() { return g_tb_debug_state_frames; }
std::string& tb_debug_step_file() {
  static std::string value = "";
  return value;
}
std::string& tb_debug_step_pictures() {
  static std::string value = "";
  return value;
}
bool& tb_debug_fixed_step() { return g_tb_debug_fixed_step; }
int32_t& tb_debug_frame_floor_ms() { return g_tb_debug_frame_floor_ms; }
bool& tb_debug_no_picture() { return g_tb_debug_no_picture; }
int32_t& tb_sniper_wheel_polls() { return g_tb_sniper_wheel_polls; }
int32_t& tb_body_seconds() { return g_tb_body_seconds; }
int32_t& tb_body_free_slots() { return g_tb_body_free_slots; }
bool& tb_keyboard_enable() { return g_tb_keyboard_enable; }
bool& tb_debug_dump_image() { return g_tb_debug_dump_image; }
std::string& tb_key_mv_up() {
  static std::string value = "W";
  return value;
}
std::string& tb_key_mv_down() {
  static std::string value = "S";
  return value;
}
std::string& tb_key_mv_left() {
  static std::string value = "A";
  return value;
}
std::string& tb_key_mv_right() {
  static std::string value = "D";
  return value;
}
std::string& tb_key_a() {
  static std::string value = "E";
  return value;
}
std::string& tb_key_b() {
  static std::string value = "Q";
  return value;
}
std::string& tb_key_x() {
  static std::string value = "R";
  return value;
}
// Two names in one text: SplitKeyNames takes them apart, so WheelUp and WheelDown both count for
// this one control.
std::string& tb_key_y() {
  static std::string value = "WheelUp,WheelDown";
  return value;
}
std::string& tb_key_lt() {
  static std::string value = "LMB";
  return value;
}
std::string& tb_key_rt() {
  static std::string value = "RMB";
  return value;
}
// RMB is also the default of tb_key_rt, so one button serves two controls. The checks in key_entry
// look at one binding at a time and do not refuse a key used twice.
std::string& tb_key_lb() {
  static std::string value = "RMB";
  return value;
}
std::string& tb_key_rb() {
  static std::string value = "F";
  return value;
}
std::string& tb_key_l3() {
  static std::string value = "Control";
  return value;
}
std::string& tb_key_r3() {
  static std::string value = "";
  return value;
}
std::string& tb_key_dup() {
  static std::string value = "Up";
  return value;
}
std::string& tb_key_ddown() {
  static std::string value = "Down";
  return value;
}
std::string& tb_key_dleft() {
  static std::string value = "Left";
  return value;
}
std::string& tb_key_dright() {
  static std::string value = "Right";
  return value;
}
// Has to name at least one known key, because key_entry gives this setting a stricter validator.
// Cutting the list down to Return alone is accepted; removing both names is refused.
std::string& tb_key_start() {
  static std::string value = "Return,Escape";
  return value;
}
std::string& tb_key_back() {
  static std::string value = "Tab";
  return value;
}
std::string& tb_key_look_up() {
  static std::string value = "";
  return value;
}
std::string& tb_key_look_down() {
  static std::string value = "";
  return value;
}
std::string& tb_key_look_left() {
  static std::string value = "";
  return value;
}
std::string& tb_key_look_right() {
  static std::string value = "";
  return value;
}
int32_t& tb_keymap_version() { return g_tb_keymap_version; }

namespace {

// A key binding takes only names the key mapping knows, so a typo leaves the
// control its keys. A binding with keys by default keeps them over an empty
// option (a value left out); the settings file's empty binding is the
// options page's unbinding and stands, except Start's: the title screen and
// the menus open on it, and a game without it could not be left or set again.
rex::cvar::FlagEntry key_entry(std::string name, std::string description, std::string& (*accessor)()) {
  // Name and description are moved into the entry, so the code below looks at entry.name and no
  // longer at name. StringEntry has already filled default_value from the accessor's string, which
  // the choice of branch depends on.
  auto entry = StringEntry(std::move(name), "Input/Keybinds", std::move(description), accessor);
  // The common check of the whole list of names. The Start branch below replaces it; the other two
  // branches keep it.
  entry.validate = [](std::string_view text) { return rex::ui::KnownKeyNames(text); };
  // Found by its registered name: if tb_key_start were renamed without changing this text, Start
  // would fall into the last branch, where the settings file may leave it without a key.
  if (entry.name == "tb_key_start") {
    entry.validate = [](std::string_view text) {
      // Both halves are needed. The first refuses names the key mapping does not know, the second
      // refuses a text that names no key at all, whatever source it comes from. "Return" passes
      // both.
      return rex::ui::KnownKeyNames(text) && !rex::ui::SplitKeyNames(text).empty();
    };
    // This wording only describes the rule; the validator enforces it, so the two have to be
    // changed together.
    entry.takes = "one key name or several separated by commas; Start keeps a key, since the menus open on it "
                  "(--help lists the names)";
  } else if (rex::ui::SplitKeyNames(entry.default_value).empty()) {
    // The binding starts without keys, so an empty option has nothing to take away and no
    // validate_option is set.
    entry.takes = "key names separated by commas, or none (--help lists the names)";
  } else {
    // Added beside validate rather than in its place, since it concerns options alone. For
    // tb_key_a, whose default is E, an option naming no key is refused and E stays, while the same
    // text in the settings file is judged by validate.
    entry.validate_option = [](std::string_view text) { return !rex::ui::SplitKeyNames(text).empty(); };
    entry.takes = "one key name or several separated by commas (--help lists the names)";
  }
  return entry;
}

}  // namespace

// The function static makes the lambda run at the first call only, even if threads call together.
// That call comes from g_registered below or from RegisterMenuSettings, whichever is initialised
// first. The static also keeps the registrars alive until exit; an ordinary local group would
// unregister the settings on return. Nothing in the list may call this function again, since
// re-entering the initialiser of a static is undefined behaviour.
void RegisterHookSettings() {
  static SettingGroup group = [] {
    SettingGroup g;
    // Add returns the registrar, so limits such as range and allowed are chained to its result,
    // after the entry was built with its default. Name and storage are paired by hand: the
    // compiler checks the type alone, so a wrong reference of the same type would let one name
    // change another setting.
    g.Add(
        BoolEntry("tb_match_display_refresh", "Video",
                  "Run the game clock at a ~60 Hz display's exact refresh rate (off: always 60 Hz)",
                  g_tb_match_display_refresh));
    g.Add(BoolEntry("npc_path_log", "Diagnostics",
                    "Log characters that get stuck and the AI scripts they run (for bug reports)",
                    g_npc_path_log));
    g.Add(BoolEntry("tb_debug_menu", "Input",
                    "Enable the hidden debug menu (toggled in-game with tb_debug_menu_key)",
                    g_tb_debug_menu));
    // Text settings pass the accessor itself, without calling it, where the other types pass the
    // variable. The string is then built when it is first asked for.
    g.Add(StringEntry("tb_debug_menu_key", "Input",
                      "Key that toggles the hidden debug menu when tb_debug_menu is on",
                      tb_debug_menu_key));
    g.Add(BoolEntry("tb_invert_x", "Input", "Invert mouse X (horizontal) look", g_tb_invert_x));
    g.Add(BoolEntry("tb_invert_y", "Input", "Invert mouse Y (vertical) look", g_tb_invert_y));
    g.Add(DoubleEntry("tb_menu_sensitivity", "Input", "Mouse sensitivity in menus",
                      g_tb_menu_sensitivity))
        .range(0.05, 20);
    g.Add(BoolEntry("tb_gun_sway", "Input", "Gun sway as the camera turns", g_tb_gun_sway));
    // The limits lie evenly around the default of 1.0: 0.05 is a twentieth of it and 20 is twenty
    // times it. Zero and negative values are out of range; turning the direction round is the job
    // of tb_invert_x and tb_invert_y.
    g.Add(DoubleEntry("tb_mouse_sens", "Input", "Mouse look sensitivity", g_tb_mouse_sens))
        .range(0.05, 20);
    g.Add(
        Int32Entry("tb_window_width", "Video", "Window width in windowed mode", g_tb_window_width));
    g.Add(Int32Entry("tb_window_height", "Video", "Window height in windowed mode",
                     g_tb_window_height));
    // A factor on the mouse sensitivity, not a sensitivity of its own: with tb_mouse_sens at 1.0
    // the default gives 0.8, with 2.0 it gives 1.6. Values above 1 make aiming faster than free
    // look.
    g.Add(DoubleEntry("tb_aim_sens", "Input",
                      "Mouse sensitivity multiplier while holding precise aim", g_tb_aim_sens))
        .range(0.1, 2);
    g.Add(BoolEntry("tb_aim_zoom_scaling", "Input",
                    "While precise aim zooms in (sniper, zooming guns), slow the mouse in step "
                    "with the zoom so aiming feels the same at every zoom level",
                    g_tb_aim_zoom_scaling));
    g.Add(BoolEntry("tb_mouselook_enable", "Input",
                    "Mouse look (works alongside the controller; captures the cursor in-game)",
                    g_tb_mouselook_enable));
    g.Add(BoolEntry("tb_view_bob", "Video",
                    "Camera bob while walking (off = the camera stays level and steady)",
                    g_tb_view_bob));
    g.Add(BoolEntry("tb_pad_modern_look", "Input",
                    "Controller: the look stick turns the camera directly and linearly (no "
                    "acceleration, no spring back, own deadzone)",
                    g_tb_pad_modern_look));
    // On the description's scale the limits 0.1 and 4 stand for 21 and 840 degrees a second at
    // full tilt. The next two settings are shares of this speed, so a change here shifts what they
    // amount to as well.
    g
        .Add(DoubleEntry(
            "tb_pad_look_sens", "Input",
            "Controller look speed with modern stick look (1 = 210 degrees a second at full tilt)",
            g_tb_pad_look_sens))
        .range(0.1, 4);
    // With the defaults, up and down run at 210 x 0.7 = 147 degrees a second. Above 1 the vertical
    // look becomes the faster one.
    g.Add(DoubleEntry("tb_pad_look_sens_y", "Input",
                      "Controller look up/down speed, as a share of the left/right speed",
                      g_tb_pad_look_sens_y))
        .range(0.1, 2);
    // The default halves the look speed, from 210 to 105 degrees a second sideways when
    // tb_pad_look_sens is 1.
    g.Add(DoubleEntry("tb_pad_aim_sens", "Input",
                      "Controller look speed while holding precise aim (share of the look speed)",
                      g_tb_pad_aim_sens))
        .range(0.1, 2);
    g.Add(DoubleEntry("tb_pad_deadzone", "Input",
                      "Controller look stick inner deadzone (share of full tilt)",
                      g_tb_pad_deadzone))
        .range(0, 0.6);
    // Measured from the far end of the travel, where tb_pad_deadzone is measured from the centre.
    // With 0.12 there and 0.05 here, the speed varies between 12% and 95% of full tilt. The two
    // upper limits, 0.6 and 0.4, add up to exactly 1, so raising either would let the zones
    // overlap.
    g.Add(DoubleEntry("tb_pad_outer_deadzone", "Input",
                      "Controller look stick outer deadzone: this much short of full tilt already "
                      "counts as full speed",
                      g_tb_pad_outer_deadzone))
        .range(0, 0.4);
    // The range begins at the linear response, so the setting can make the centre finer but not
    // coarser than linear.
    g.Add(DoubleEntry("tb_pad_look_curve", "Input",
                      "Controller look response: 1 = linear, higher = finer near the centre",
                      g_tb_pad_look_curve))
        .range(1, 3);
    g.Add(BoolEntry("tb_debug_pad_look", "Debug",
                    "Test-only: log the look stick values the camera routine gets",
                    g_tb_debug_pad_look));
    g.Add(BoolEntry("tb_unlock_all", "Game",
                    "Mark every mission, difficulty, Q88 mode and cheat as completed",
                    g_tb_unlock_all));
    g.Add(BoolEntry("tb_autoaim", "Input", "Auto-aim (the game's Auto-Aim option)", g_tb_autoaim));
    g.Add(BoolEntry("tb_fix_jungle_plants", "Video",
                    "Jungle: draw the plants the game left untextured with a leaf texture",
                    g_tb_fix_jungle_plants));
    g.Add(StringEntry("tb_jungle_plant_texture", "Debug",
                      "Jungle: size (WxH) of the level texture used on the untextured plants",
                      tb_jungle_plant_texture));
    g.Add(BoolEntry(
        "tb_egypt_stone_textures", "Video",
        "Egyptian: remastered textures on the stone doors and panels with remastered graphics",
        g_tb_egypt_stone_textures));
    // The default "auto" from tb_screen_ratio has to stay in the allowed list, and a new ratio has
    // to be added both there and in the description.
    g.Add(StringEntry("tb_screen_ratio", "Video",
                      "Screen ratio: auto (follow the window's shape), 4:3, 16:9 or 21:9",
                      tb_screen_ratio))
        .allowed({"auto", "4:3", "16:9", "21:9"});
    g.Add(StringEntry("tb_debug_input_file", "Debug",
                      "Test-only: text file of pad presses to play back (empty = off)",
                      tb_debug_input_file));
    // The range begins at 1, not 0, because the first pad is the default. With 3, users 2 and 3
    // get pads too, driven by the words P2: and P3:.
    g
        .Add(Int32Entry(
            "tb_debug_pads", "Debug",
            "Test-only: pads the input pipe drives (2-4 adds pads for users 2-4, words P2: .. P4:)",
            g_tb_debug_pads))
        .range(1, 4);
    // 0 has to stay in range, being both the default and the value for off. At 60 frames a second
    // the upper limit of 3600 means one log a minute.
    g.Add(Int32Entry("tb_debug_state_frames", "Debug",
                     "Test-only: log the player's, door's, guard's and stage's state every N frames (0 = off)",
                     g_tb_debug_state_frames))
        .range(0, 3600);
    g.Add(StringEntry("tb_debug_step_file", "Debug",
                      "Test-only: steps (\"name: expression\" lines) to meet in order on the state lines (empty = off)",
                      tb_debug_step_file));
    // Goes with tb_debug_step_file: the text before a step's colon names its picture, so a step
    // called door ends up as door.png in this folder.
    g.Add(StringEntry("tb_debug_step_pictures", "Debug",
                      "Test-only: folder for the picture of each step met, as <name>.png (empty = none)",
                      tb_debug_step_pictures));
    g.Add(BoolEntry("tb_debug_fixed_step", "Debug",
                    "Test-only: every game pass advances one tick, however long the frame took (the game's fixed step)",
                    g_tb_debug_fixed_step));
    // Separate from tb_debug_fixed_step: with both set, frames take longer in real time while a
    // game pass still advances one tick. The upper limit of 2000 means one frame in two seconds.
    g.Add(Int32Entry("tb_debug_frame_floor_ms", "Debug",
                     "Test-only: every frame lasts at least this many milliseconds, as on a slow machine (0 = off)",
                     g_tb_debug_frame_floor_ms))
        .range(0, 2000);
    // The end-to-end runs' way to start without the shader compiler.
    g.Add(BoolEntry("tb_debug_no_picture", "Debug",
                    "Test-only: run the game without drawing anything (no shader compiler is needed)",
                    g_tb_debug_no_picture));
    g.Add(Int32Entry("tb_sniper_wheel_polls", "Input",
                     "Sniper rifle: polls of zoom per mouse wheel notch while aiming",
                     g_tb_sniper_wheel_polls));
    g.Add(Int32Entry("tb_body_seconds", "Game", "Seconds a dead guard stays before fading",
                     g_tb_body_seconds));
    // Counts free slots, not bodies. When fewer than this many are free, the oldest body can fade
    // before its tb_body_seconds are over.
    g.Add(Int32Entry("tb_body_free_slots", "Debug",
                     "Free guard slots kept by fading the oldest body", g_tb_body_free_slots));
    // Turns the mapping on or off as a whole. The bindings below are registered either way and
    // keep their texts while it is off.
    g.Add(BoolEntry("tb_keyboard_enable", "Input", "Map keyboard keys to controller buttons",
                    g_tb_keyboard_enable));
    g.Add(BoolEntry("tb_debug_dump_image", "Debug",
                    "Write the loaded guest image to tb_guest_image.bin once (research aid)",
                    g_tb_debug_dump_image));
    // From here on key_entry supplies the category and the checks. The accessor has to belong to
    // the name beside it, since its string gives the default and so also decides whether an empty
    // option is refused.
    g.Add(key_entry("tb_key_mv_up", "Move forward (left stick up)",
                      tb_key_mv_up));
    g.Add(key_entry("tb_key_mv_down", "Move back (left stick down)",
                      tb_key_mv_down));
    g.Add(key_entry("tb_key_mv_left", "Move left (left stick left)",
                      tb_key_mv_left));
    g.Add(key_entry("tb_key_mv_right", "Move right (left stick right)",
                      tb_key_mv_right));
    g.Add(key_entry("tb_key_a", "Activate (A button)", tb_key_a));
    g.Add(key_entry("tb_key_b", "Cycle gadgets (B button)", tb_key_b));
    g.Add(key_entry("tb_key_x", "Reload (X button)", tb_key_x));
    g.Add(key_entry("tb_key_y", "Cycle weapons (Y button)", tb_key_y));
    g.Add(key_entry("tb_key_lt", "Left trigger", tb_key_lt));
    g.Add(key_entry("tb_key_rt", "Right trigger", tb_key_rt));
    g.Add(key_entry("tb_key_lb", "Precise aim (left shoulder)", tb_key_lb));
    g.Add(
        key_entry("tb_key_rb", "Toggle graphics (right shoulder)", tb_key_rb));
    g.Add(key_entry("tb_key_l3", "Crouch (left stick press)", tb_key_l3));
    g.Add(key_entry("tb_key_r3", "Right stick press", tb_key_r3));
    g.Add(key_entry("tb_key_dup", "D-pad up", tb_key_dup));
    g.Add(key_entry("tb_key_ddown", "D-pad down", tb_key_ddown));
    g.Add(key_entry("tb_key_dleft", "D-pad left", tb_key_dleft));
    g.Add(key_entry("tb_key_dright", "D-pad right", tb_key_dright));
    g.Add(key_entry("tb_key_start", "Start button", tb_key_start));
    g.Add(key_entry("tb_key_back", "Back button", tb_key_back));
    g.Add(key_entry("tb_key_look_up", "Look up (right stick up)",
                      tb_key_look_up));
    g.Add(key_entry("tb_key_look_down", "Look down (right stick down)",
                      tb_key_look_down));
    g.Add(key_entry("tb_key_look_left", "Look left (right stick left)",
                      tb_key_look_left));
    g.Add(key_entry("tb_key_look_right", "Look right (right stick right)",
                      tb_key_look_right));
    // Holds a number, so it goes through Int32Entry, with the category written out to match the
    // one in key_entry.
    g.Add(Int32Entry("tb_keymap_version", "Input/Keybinds", "Key layout version (internal)",
                     g_tb_keymap_version));
    // The registrars are held by unique_ptr, so they keep their addresses when the group is handed
    // to the static. If g is moved from, its list is left empty and its destructor has nothing to
    // unregister.
    return g;
  }();
  (void)group;
}

namespace {
// Registers during static initialisation, before the program's entry.
const bool g_registered = (RegisterHookSettings(), true);
}  // namespace

}  // namespace tb::settings
