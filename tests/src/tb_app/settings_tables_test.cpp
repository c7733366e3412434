/*
 * Checks the settings registry against a hand-written table, then follows values into it from
 * direct calls, the command line, the environment and a settings file. The registry works in text:
 * a value set by name is parsed into typed storage, which the tb::settings accessors hand out by
 * reference, and reading by name formats that storage back to text. Registry and storage outlive a
 * single test, so a test that changes a setting must put it back, through the fixture's TearDown
 * or by hand. The later tests drive the parse and format callbacks on variables of their own, and
 * the last one walks the true/false settings of the whole registry.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rex/cvar.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "tb_app/app_tb_app.h"
#include "tb_app/settings_definition.h"
#include "tb_app/settings_hooks.h"
#include "tb_app/settings_menu.h"

namespace {

using rex::cvar::FlagType;
// Short names for the table's second column, which is compared with the type the registry reports.
constexpr auto B = FlagType::Bool;
constexpr auto I = FlagType::Int32;
constexpr auto D = FlagType::Double;
constexpr auto S = FlagType::String;

// One expected registration. The order of the fields matters, since the table fills them by
// position, and so does the order of the rows, which must be the order of registration.
struct Row {
  const char* name;
  FlagType type;
  // The default as the registry writes it, not as a person would: a Double has six decimals, so
  // 0.12 must stand here as "0.120000", and a Bool is "true" or "false".
  const char* default_value;
  // An absent bound is not the same as a bound of 0: tb_pad_deadzone has a minimum of 0, while
  // tb_window_width has no minimum at all, and the comparison tells the two apart.
  std::optional<double> min, max;
  const char* category;
  const char* description;
  // Empty when the setting has no fixed list of texts. The initializer lets a row leave this
  // column out, as the rows without such a list do.
  std::vector<std::string> allowed = {};
};
// Keeps the min and max columns short in rows without a range.
constexpr std::nullopt_t no = std::nullopt;

// The hooks' group (62) then the menus' group (15), in registration order.
const Row kExpected[] = {
    {"tb_match_display_refresh", B, "true", no, no, "Video",
     "Run the game clock at a ~60 Hz display's exact refresh rate (off: always 60 Hz)"},
    {"npc_path_log", B, "false", no, no, "Diagnostics",
     "Log characters that get stuck and the AI scripts they run (for bug reports)"},
    {"tb_debug_menu", B, "false", no, no, "Input",
     "Enable the hidden debug menu (toggled in-game with tb_debug_menu_key)"},
    {"tb_debug_menu_key", S, "F9", no, no, "Input",
     "Key that toggles the hidden debug menu when tb_debug_menu is on"},
    {"tb_invert_x", B, "false", no, no, "Input", "Invert mouse X (horizontal) look"},
    {"tb_invert_y", B, "false", no, no, "Input", "Invert mouse Y (vertical) look"},
    {"tb_menu_sensitivity", D, "1.000000", 0.05, 20, "Input", "Mouse sensitivity in menus"},
    {"tb_gun_sway", B, "true", no, no, "Input", "Gun sway as the camera turns"},
    {"tb_mouse_sens", D, "1.000000", 0.05, 20, "Input", "Mouse look sensitivity"},
    {"tb_window_width", I, "1280", no, no, "Video", "Window width in windowed mode"},
    {"tb_window_height", I, "720", no, no, "Video", "Window height in windowed mode"},
    {"tb_aim_sens", D, "0.800000", 0.1, 2, "Input",
     "Mouse sensitivity multiplier while holding precise aim"},
    {"tb_aim_zoom_scaling", B, "true", no, no, "Input",
     "While precise aim zooms in (sniper, zooming guns), slow the mouse in step with the zoom so "
     "aiming feels the same at every zoom level"},
    {"tb_mouselook_enable", B, "true", no, no, "Input",
     "Mouse look (works alongside the controller; captures the cursor in-game)"},
    {"tb_view_bob", B, "true", no, no, "Video",
     "Camera bob while walking (off = the camera stays level and steady)"},
    {"tb_pad_modern_look", B, "false", no, no, "Input",
     "Controller: the look stick turns the camera directly and linearly (no acceleration, no "
     "spring back, own deadzone)"},
    {"tb_pad_look_sens", D, "1.000000", 0.1, 4, "Input",
     "Controller look speed with modern stick look (1 = 210 degrees a second at full tilt)"},
    {"tb_pad_look_sens_y", D, "0.700000", 0.1, 2, "Input",
     "Controller look up/down speed, as a share of the left/right speed"},
    {"tb_pad_aim_sens", D, "0.500000", 0.1, 2, "Input",
     "Controller look speed while holding precise aim (share of the look speed)"},
    {"tb_pad_deadzone", D, "0.120000", 0, 0.6, "Input",
     "Controller look stick inner deadzone (share of full tilt)"},
    {"tb_pad_outer_deadzone", D, "0.050000", 0, 0.4, "Input",
     "Controller look stick outer deadzone: this much short of full tilt already counts as full "
     "speed"},
    {"tb_pad_look_curve", D, "1.000000", 1, 3, "Input",
     "Controller look response: 1 = linear, higher = finer near the centre"},
    {"tb_debug_pad_look", B, "false", no, no, "Debug",
     "Test-only: log the look stick values the camera routine gets"},
    {"tb_unlock_all", B, "false", no, no, "Game",
     "Mark every mission, difficulty, Q88 mode and cheat as completed"},
    {"tb_autoaim", B, "false", no, no, "Input", "Auto-aim (the game's Auto-Aim option)"},
    {"tb_fix_jungle_plants", B, "true", no, no, "Video",
     "Jungle: draw the plants the game left untextured with a leaf texture"},
    {"tb_jungle_plant_texture", S, "128x512", no, no, "Debug",
     "Jungle: size (WxH) of the level texture used on the untextured plants"},
    {"tb_egypt_stone_textures", B, "true", no, no, "Video",
     "Egyptian: remastered textures on the stone doors and panels with remastered graphics"},
    {"tb_screen_ratio", S, "auto", no, no, "Video",
     "Screen ratio: auto (follow the window's shape), 4:3, 16:9 or 21:9", {"auto", "4:3", "16:9", "21:9"}},
    {"tb_debug_input_file", S, "", no, no, "Debug",
     "Test-only: text file of pad presses to play back (empty = off)"},
    {"tb_debug_pads", I, "1", 1, 4, "Debug",
     "Test-only: pads the input pipe drives (2-4 adds pads for users 2-4, words P2: .. P4:)"},
    {"tb_debug_state_frames", I, "0", 0, 3600, "Debug",
     "Test-only: log the player's, door's, guard's and stage's state every N frames (0 = off)"},
    {"tb_debug_step_file", S, "", no, no, "Debug",
     "Test-only: steps (\"name: expression\" lines) to meet in order on the state lines (empty = off)"},
    {"tb_debug_step_pictures", S, "", no, no, "Debug",
     "Test-only: folder for the picture of each step met, as <name>.png (empty = none)"},
    {"tb_debug_fixed_step", B, "false", no, no, "Debug",
     "Test-only: every game pass advances one tick, however long the frame took (the game's fixed step)"},
    {"tb_debug_frame_floor_ms", I, "0", 0, 2000, "Debug",
     "Test-only: every frame lasts at least this many milliseconds, as on a slow machine (0 = off)"},
    {"tb_debug_no_picture", B, "false", no, no, "Debug",
     "Test-only: run the game without drawing anything (no shader compiler is needed)"},
    {"tb_sniper_wheel_polls", I, "6", no, no, "Input",
     "Sniper rifle: polls of zoom per mouse wheel notch while aiming"},
    {"tb_body_seconds", I, "10", no, no, "Game", "Seconds a dead guard stays before fading"},
    {"tb_body_free_slots", I, "5", no, no, "Debug",
     "Free guard slots kept by fading the oldest body"},
    {"tb_keyboard_enable", B, "true", no, no, "Input", "Map keyboard keys to controller buttons"},
    {"tb_debug_dump_image", B, "false", no, no, "Debug",
     "Write the loaded guest image to tb_guest_image.bin once (research aid)"},
    {"tb_key_mv_up", S, "W", no, no, "Input/Keybinds", "Move forward (left stick up)"},
    {"tb_key_mv_down", S, "S", no, no, "Input/Keybinds", "Move back (left stick down)"},
    {"tb_key_mv_left", S, "A", no, no, "Input/Keybinds", "Move left (left stick left)"},
    {"tb_key_mv_right", S, "D", no, no, "Input/Keybinds", "Move right (left stick right)"},
    {"tb_key_a", S, "E", no, no, "Input/Keybinds", "Activate (A button)"},
    {"tb_key_b", S, "Q", no, no, "Input/Keybinds", "Cycle gadgets (B button)"},
    {"tb_key_x", S, "R", no, no, "Input/Keybinds", "Reload (X button)"},
    {"tb_key_y", S, "WheelUp,WheelDown", no, no, "Input/Keybinds", "Cycle weapons (Y button)"},
    {"tb_key_lt", S, "LMB", no, no, "Input/Keybinds", "Left trigger"},
    {"tb_key_rt", S, "RMB", no, no, "Input/Keybinds", "Right trigger"},
    {"tb_key_lb", S, "RMB", no, no, "Input/Keybinds", "Precise aim (left shoulder)"},
    {"tb_key_rb", S, "F", no, no, "Input/Keybinds", "Toggle graphics (right shoulder)"},
    {"tb_key_l3", S, "Control", no, no, "Input/Keybinds", "Crouch (left stick press)"},
    {"tb_key_r3", S, "", no, no, "Input/Keybinds", "Right stick press"},
    {"tb_key_dup", S, "Up", no, no, "Input/Keybinds", "D-pad up"},
    {"tb_key_ddown", S, "Down", no, no, "Input/Keybinds", "D-pad down"},
    {"tb_key_dleft", S, "Left", no, no, "Input/Keybinds", "D-pad left"},
    {"tb_key_dright", S, "Right", no, no, "Input/Keybinds", "D-pad right"},
    {"tb_key_start", S, "Return,Escape", no, no, "Input/Keybinds", "Start button"},
    {"tb_key_back", S, "Tab", no, no, "Input/Keybinds", "Back button"},
    {"tb_key_look_up", S, "", no, no, "Input/Keybinds", "Look up (right stick up)"},
    {"tb_key_look_down", S, "", no, no, "Input/Keybinds", "Look down (right stick down)"},
    {"tb_key_look_left", S, "", no, no, "Input/Keybinds", "Look left (right stick left)"},
    {"tb_key_look_right", S, "", no, no, "Input/Keybinds", "Look right (right stick right)"},
    {"tb_keymap_version", I, "0", no, no, "Input/Keybinds", "Key layout version (internal)"},
    {"postfx_enabled", B, "false", no, no, "PostFX", "Enable the post-processing filter"},
    {"postfx_brightness", D, "0.000000", -1, 1, "PostFX",
     "Brightness offset (-1 dark .. +1 bright)"},
    {"postfx_tint_r", D, "1.000000", 0, 1, "PostFX", "Tint colour red (0..1)"},
    {"postfx_tint_g", D, "1.000000", 0, 1, "PostFX", "Tint colour green (0..1)"},
    {"postfx_tint_b", D, "1.000000", 0, 1, "PostFX", "Tint colour blue (0..1)"},
    {"postfx_tint", D, "0.000000", 0, 1, "PostFX", "Tint strength (0..1)"},
    {"postfx_vignette", D, "0.000000", 0, 1, "PostFX", "Vignette strength (0..1)"},
    {"postfx_scanlines", D, "0.000000", 0, 1, "PostFX", "Scanline strength (0..1)"},
    {"postfx_contrast", D, "1.000000", 0, 2, "PostFX", "Contrast (1=none)"},
    {"postfx_saturation", D, "1.000000", 0, 2, "PostFX", "Saturation (1=none)"},
    {"postfx_vibrance", D, "0.000000", -1, 1, "PostFX", "Vibrance (-1..1)"},
    {"postfx_temperature", D, "0.000000", -1, 1, "PostFX", "Temperature, warm/cool (-1..1)"},
    {"postfx_gamma", D, "1.000000", 0.3, 3, "PostFX", "Gamma (1=none)"},
    {"tb_backdrop_window_aspect", D, "0.000000", no, no, "Transient",
     "Window width:height, for placing the menu desk picture"},
    {"tb_show_fps", B, "false", no, no, "Video",
     "Show the game's frame rate in the top-left corner"},
};

// Tells the table's settings from others in the same registry, such as anisotropic_override. The
// comparison is by content and exact in letter case, and a setting added to the program but not to
// the table is passed over here.
bool expected_name(const std::string& name) {
  for (const auto& row : kExpected)
    if (name == row.name) return true;
  return false;
}

// Puts every setting of the port back to its default after a test.
class PortSettingsTest : public ::testing::Test {
 protected:
  // Without this, a value set in one test would still be in force in the next, and the table test,
  // which expects storage at its defaults, would depend on the order the tests run in.
  void TearDown() override {
    // The default goes back in as text through the same checks as any other value, so a setting's
    // default must be one its own rules accept: "auto" is in tb_screen_ratio's list, and an empty
    // tb_key_r3 is a valid choice.
    for (const auto& info : rex::cvar::ListFlags())
      if (expected_name(info.name)) rex::cvar::SetFlagByName(info.name, info.default_value);
  }
};

// Filters the registry's list by name without sorting it, so entry i must match row i. Two
// settings registered in swapped order fail even if their contents are right.
TEST_F(PortSettingsTest, EverySettingIsRegisteredAsTheTablesGiveThemInOrder) {
  std::vector<rex::cvar::FlagInfo> registered;
  for (auto& info : rex::cvar::ListFlags())
    if (expected_name(info.name)) registered.push_back(info);
  // Has to stop the test, not just report: the loop below uses one index for both lists, and with
  // unequal counts it would compare unrelated rows or run past the table's end.
  ASSERT_EQ(registered.size(), std::size(kExpected));
  for (size_t i = 0; i < registered.size(); ++i) {
    const Row& row = kExpected[i];
    const auto& info = registered[i];
    // Names the row in a failure, since the checks below would otherwise show two values without
    // saying which setting they belong to.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(info.name, row.name);
    EXPECT_EQ(info.type, row.type);
    EXPECT_EQ(info.default_value, row.default_value);
    EXPECT_EQ(info.value, row.default_value) << "storage starts at the default";
    EXPECT_EQ(info.min, row.min);
    EXPECT_EQ(info.max, row.max);
    EXPECT_EQ(info.category, row.category);
    EXPECT_EQ(info.description, row.description);
    // Not a column of the table because the expected value is the same for every row: a change
    // takes effect without a restart.
    EXPECT_EQ(info.lifecycle, rex::cvar::Lifecycle::kHotReload);
    EXPECT_EQ(info.allowed, row.allowed);
    // Run-time state is never the player's to set.
    EXPECT_EQ(info.internal, std::string(row.category) == "Transient");
  }
}

// Changes values from both sides, by name and through the accessor, to show that both work on the
// same storage. The ASSERT lines are the changes that a following check builds on.
TEST_F(PortSettingsTest, AccessorsReachTheStorageThatTheRegistryChanges) {
  EXPECT_EQ(tb::settings::tb_key_y(), "WheelUp,WheelDown");
  // An Int32 reads the number at the start of the text and ignores what follows, so "1920x" is
  // accepted as 1920. A text with no number at its start is refused and the earlier 1920 stays.
  ASSERT_TRUE(rex::cvar::SetFlagByName("tb_window_width", "1920x"));
  EXPECT_EQ(tb::settings::tb_window_width(), 1920);
  EXPECT_FALSE(rex::cvar::SetFlagByName("tb_window_width", "wide"));
  EXPECT_EQ(tb::settings::tb_window_width(), 1920);
  // The accessor returns a reference, so this assignment goes straight to storage without the
  // registry's parsing or range check. Reading by name formats the storage as it is now, which
  // gives "3.000000".
  tb::settings::tb_mouse_sens() = 3.0;
  EXPECT_EQ(rex::cvar::GetFlagByName("tb_mouse_sens"), "3.000000");
  // The spaces around the key names are kept in the stored text; the registry does not tidy a
  // binding it accepts.
  ASSERT_TRUE(rex::cvar::SetFlagByName("tb_key_back", " Tab , Escape"));
  EXPECT_EQ(tb::settings::tb_key_back(), " Tab , Escape");
  // This key is a plain string setting in the Input category, and takes an empty text where
  // tb_key_start refuses one.
  ASSERT_TRUE(rex::cvar::SetFlagByName("tb_debug_menu_key", ""));
  EXPECT_EQ(tb::settings::tb_debug_menu_key(), "");
  // A text outside the allowed list is refused, not replaced by a near one, unlike a number
  // outside its range, which is brought to the nearest end.
  EXPECT_FALSE(rex::cvar::SetFlagByName("tb_screen_ratio", "5:4"));
  ASSERT_TRUE(rex::cvar::SetFlagByName("tb_screen_ratio", "21:9"));
  EXPECT_EQ(tb::settings::tb_screen_ratio(), "21:9");
  // The row for tb_body_seconds has no range, so a negative number reaches storage unchanged.
  ASSERT_TRUE(rex::cvar::SetFlagByName("tb_body_seconds", "-3"));
  EXPECT_EQ(tb::settings::tb_body_seconds(), -3);
  // The text read back is formatted from the number and need not equal the text given: "0.12"
  // comes back as "0.120000".
  ASSERT_TRUE(rex::cvar::SetFlagByName("tb_pad_deadzone", "0.12"));
  EXPECT_EQ(rex::cvar::GetFlagByName("tb_pad_deadzone"), "0.120000");
  ASSERT_TRUE(rex::cvar::SetFlagByName("postfx_enabled", "on"));
  EXPECT_TRUE(tb::settings::postfx_enabled());
  EXPECT_FALSE(rex::cvar::SetFlagByName("postfx_enabled", "maybe"));
  EXPECT_TRUE(tb::settings::postfx_enabled());
  ASSERT_TRUE(rex::cvar::SetFlagByName("tb_show_fps", "1"));
  EXPECT_EQ(rex::cvar::GetFlagByName("tb_show_fps"), "true");
  // An empty text is no number and is refused. The 0.0 read next is the default still in force, so
  // it is the refusal above that shows the text was not taken as zero.
  EXPECT_FALSE(rex::cvar::SetFlagByName("postfx_brightness", ""));
  EXPECT_EQ(tb::settings::postfx_brightness(), 0.0);
}

// Setting a number outside its range succeeds with a changed value: 9 pads become 4 in a range of
// 1 to 4, and a gamma of 0.1 becomes 0.3 in a range of 0.3 to 3. A caller can't learn from the
// result that the value was moved.
TEST_F(PortSettingsTest, TheRegistryKeepsRangedValuesInsideTheirRange) {
  ASSERT_TRUE(rex::cvar::SetFlagByName("tb_debug_pads", "9"));
  EXPECT_EQ(tb::settings::tb_debug_pads(), 4);
  ASSERT_TRUE(rex::cvar::SetFlagByName("postfx_gamma", "0.1"));
  EXPECT_EQ(tb::settings::postfx_gamma(), 0.3);
}

// Texture filtering starts at 4x (3), its default, and takes -1 (the game's
// own) to 5 (16x); the registry brings a number past either end to it.
TEST(FilteringSetting, StartsAtItsDefaultAndTakesMinusOneToFive) {
  const auto info = rex::cvar::GetFlagInfo("anisotropic_override");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->type, rex::cvar::FlagType::Int32);
  EXPECT_EQ(info->default_value, "3");
  EXPECT_EQ(info->value, "3") << "storage starts at the default";
  EXPECT_EQ(tb::AnisotropicOverride(), 3);
  // Bounds are held as doubles even for an Int32 setting.
  EXPECT_EQ(info->min, -1.0);
  EXPECT_EQ(info->max, 5.0);
  // The text parser is stricter than the registry: a number outside -1 to 5 gives no value instead
  // of the nearest end, and "3x" is refused although an Int32 setting would read the 3. Leading
  // zeros do no harm, so "0005" is 5.
  const std::pair<const char*, std::optional<int>> texts[] = {
      {"-1", -1}, {"0", 0}, {"5", 5}, {"0005", 5}, {"-2", std::nullopt}, {"6", std::nullopt},
      {"100", std::nullopt}, {"1000", std::nullopt}, {"-", std::nullopt}, {"", std::nullopt}, {"3x", std::nullopt}};
  for (const auto& [text, value] : texts) EXPECT_EQ(tb::ParseAnisotropicText(text), value) << text;
  // The same numbers by way of the registry: 6 is accepted and becomes 5, and -2 becomes -1.
  for (const auto& [text, value] : {std::pair{"5", 5}, {"6", 5}, {"0", 0}, {"-1", -1}, {"-2", -1}}) {
    ASSERT_TRUE(rex::cvar::SetFlagByName("anisotropic_override", text)) << text;
    EXPECT_EQ(tb::AnisotropicOverride(), value) << text;
  }
  // Put back by hand, because this test has no fixture and the name is not in the table that
  // TearDown goes by.
  ASSERT_TRUE(rex::cvar::SetFlagByName("anisotropic_override", "3"));
}

// The file holds one Double, one Int32, one String and one Bool, so each value type is read from
// its TOML form. The number 2.5 comes back by name as "2.500000", the same as if it had been set
// as text.
TEST_F(PortSettingsTest, TheSettingsFileReachesTheSettingsByName) {
  tb::test::ScratchFolder folder;
  const auto file = folder.Write("tb.toml",
                                 "tb_mouse_sens = 2.5\ntb_keymap_version = 2\n"
                                 "tb_key_a = \"F\"\ntb_autoaim = true\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_EQ(rex::cvar::GetFlagByName("tb_mouse_sens"), "2.500000");
  EXPECT_EQ(tb::settings::tb_keymap_version(), 2);
  EXPECT_EQ(tb::settings::tb_key_a(), "F");
  EXPECT_TRUE(tb::settings::tb_autoaim());
}

// A key binding takes only names the mapping knows; a text with another, or
// an option without a name where the default has keys, leaves the control
// its keys and says which value, which setting and where the names are
// listed. The file's empty binding is the options page's unbinding, but
// Start, which the menus open on, keeps a key from every source.
TEST_F(PortSettingsTest, KeyBindingsRefuseNamesTheGameDoesNotKnow) {
  // The warnings are compared with these texts, so a change of wording in the program has to be
  // made here too. Start has its own text because it gives a reason why the empty binding is
  // refused.
  const std::string takes = "is not one key name or several separated by commas (--help lists the names)";
  const std::string start_takes =
      "is not one key name or several separated by commas; Start keeps a key, since the menus open on it (--help "
      "lists the names)";
  const struct {
    const char* option;
    const char* setting;
    const char* value;    // in force afterwards
    std::string warning;  // empty: none
  } cases[] = {
      {"--tb_key_a=Banana", "tb_key_a", "E", "Command line: tb_key_a \"Banana\" " + takes + "; E is used"},
      {"--tb_key_a=E,Banana", "tb_key_a", "E", "Command line: tb_key_a \"E,Banana\" " + takes + "; E is used"},
      {"--tb_key_start=", "tb_key_start", "Return,Escape",
       "Command line: tb_key_start \"\" " + start_takes + "; Return,Escape is used"},
      {"--tb_key_start= , ", "tb_key_start", "Return,Escape",
       "Command line: tb_key_start \" , \" " + start_takes + "; Return,Escape is used"},
      {"--tb_key_y=wheeldown, F", "tb_key_y", "wheeldown, F", ""},
      {"--tb_key_x=space", "tb_key_x", "space", ""},
      {"--tb_key_r3=", "tb_key_r3", "", ""},  // none by default, so none is a choice
      {"--tb_key_r3=Nope", "tb_key_r3", "",
       "Command line: tb_key_r3 \"Nope\" is not key names separated by commas, or none (--help lists the names); "
       "\"\" is used"},
  };
  // Runs each option as a command line of its own. The log capture is made anew inside the loop,
  // so a warning from an earlier case can't satisfy or spoil a later one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    tb::test::LogCapture log;
    const char* argv[] = {"game", c.option};
    rex::cvar::Init(2, argv);
    EXPECT_EQ(rex::cvar::GetFlagByName(c.setting), c.value);
    // A case without a warning must log no core warning whatever, not merely lack the binding
    // text.
    if (c.warning.empty())
      EXPECT_FALSE(log.Contains("warning|core|")) << ::testing::PrintToString(log.lines());
    else
      EXPECT_TRUE(log.Contains("warning|core|" + c.warning)) << ::testing::PrintToString(log.lines());
    // The next case may use the same setting and expects a refused text to leave the default in
    // force, so the default goes back after each one.
    rex::cvar::SetFlagByName(c.setting, rex::cvar::GetFlagInfo(c.setting)->default_value);
  }
  // Cleared between the sources, so that what the command line left pending plays no part in the
  // environment and file steps that follow.
  rex::cvar::testing::ClearPendingValues();

  tb::test::LogCapture log;
  ::setenv("REX_TB_KEY_B", "", 1);
  // The variable's name is the setting's in capitals after REX_. From the environment an empty
  // text is refused for tb_key_b, whose default has a key, so Q stays.
  rex::cvar::ApplyEnvironment();
  ::unsetenv("REX_TB_KEY_B");
  EXPECT_EQ(tb::settings::tb_key_b(), "Q");
  EXPECT_TRUE(log.Contains("warning|core|Environment variable REX_TB_KEY_B: tb_key_b \"\" " + takes + "; Q is used"));
  rex::cvar::testing::ClearPendingValues();
  tb::test::ScratchFolder folder;
  // The empty tb_key_b that the environment could not set is accepted from the file, where it
  // means unbound. The empty tb_key_start is refused there as well.
  const auto file = folder.Write("tb.toml", "tb_key_start = \"\"\ntb_key_a = \"Banana\"\ntb_key_b = \"\"\n");
  // Refused values do not fail the load: it reports success, warns about the two bad bindings and
  // still applies the third.
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_EQ(tb::settings::tb_key_start(), "Return,Escape");
  EXPECT_EQ(tb::settings::tb_key_a(), "E");
  EXPECT_EQ(tb::settings::tb_key_b(), "");
  EXPECT_TRUE(log.Contains("warning|core|Settings file " + file.string() + ": tb_key_a \"Banana\" " + takes));
  EXPECT_TRUE(log.Contains("warning|core|Settings file " + file.string() + ": tb_key_start \"\" " + start_takes +
                           "; Return,Escape is used"));
  // Setting by name follows the file's rule, not the command line's: empty is accepted for an
  // ordinary control and refused for Start, and an unknown key name is refused for both.
  EXPECT_TRUE(rex::cvar::SetFlagByName("tb_key_a", "")) << "the options page unbinds";
  EXPECT_FALSE(rex::cvar::SetFlagByName("tb_key_a", "Banana"));
  EXPECT_FALSE(rex::cvar::SetFlagByName("tb_key_start", "")) << "but not Start";
  EXPECT_TRUE(rex::cvar::SetFlagByName("tb_key_start", "Space"));
  rex::cvar::SetFlagByName("tb_key_start", "Return,Escape");
  rex::cvar::SetFlagByName("tb_key_b", "Q");
}

// The callbacks themselves, on storage of the test's own.
TEST(SettingCallbacks, BoolTakesItsSpellingsAndRefusesTheRest) {
  bool value = false;
  // The entry is never registered. It is tied to the local variable, so parse and format are
  // tested without the registry's own checks.
  auto entry = tb::settings::BoolEntry("x", "Test", "", value);
  for (const char* text : {"1", "yes", "true", "True", "ON"}) {
    // Starts from the opposite value, so a parse that reported success without storing anything
    // would be caught.
    value = false;
    EXPECT_TRUE(entry.parse(text));
    EXPECT_EQ(entry.format(), "true") << text;
  }
  for (const char* text : {"0", "no", "false", "OFF", "No"}) {
    value = true;
    EXPECT_TRUE(entry.parse(text));
    EXPECT_EQ(entry.format(), "false") << text;
  }
  // The whole text must be one of the words: "yes " with a trailing space is refused, though an
  // Int32 ignores what follows its number. The value is false from the loop above, so a change to
  // true would show.
  for (const char* text : {"2", "", "maybe", "yes "}) {
    EXPECT_FALSE(entry.parse(text)) << text;
    EXPECT_FALSE(value) << "a refused text leaves the value";
  }
}

TEST(SettingCallbacks, Int32RefusesAndKeepsItsValue) {
  int32_t value = 10;
  auto entry = tb::settings::Int32Entry("x", "Test", "", value);
  // The default is taken from what storage holds when the entry is made, so the variable must have
  // its starting value before this call.
  EXPECT_EQ(entry.default_value, "10");
  EXPECT_TRUE(entry.parse("12abc"));
  EXPECT_EQ(value, 12);
  // 2147483648 is one past the largest int32_t and is refused, neither wrapped nor cut to the
  // limit. A plus sign or a leading space is refused too, although trailing characters are not.
  for (const char* text : {"-", "", "2147483648", "ten", "+1", " 1"}) {
    EXPECT_FALSE(entry.parse(text)) << text;
    EXPECT_EQ(value, 12);
  }
  // The lowest int32_t is still in range and must survive both parsing and formatting.
  EXPECT_TRUE(entry.parse("-2147483648"));
  EXPECT_EQ(entry.format(), "-2147483648");
}

// Unlike an Int32, a Double must use up the whole text, so "1.5x" is refused and 0.4 stays.
TEST(SettingCallbacks, DoubleNeverClampsAndRefusesLeftovers) {
  double value = 0.4;
  auto entry = tb::settings::DoubleEntry("x", "Test", "", value);
  EXPECT_EQ(entry.default_value, "0.400000");
  EXPECT_FALSE(entry.parse("1.5x"));
  EXPECT_FALSE(entry.parse(""));
  EXPECT_EQ(value, 0.4);
  EXPECT_TRUE(entry.parse("0.25"));
  EXPECT_EQ(entry.format(), "0.250000");
  EXPECT_TRUE(entry.parse("100"));  // the callback leaves bounds to the registry
  EXPECT_EQ(value, 100.0);
  EXPECT_TRUE(entry.parse("0.01"));
  EXPECT_EQ(value, 0.01);
}

// StringEntry is given a function that returns its storage, where the other entries here get the
// variable itself. The string is static so that the returned reference stays valid between calls.
std::string& test_text() {
  static std::string value = "start";
  return value;
}

TEST(SettingCallbacks, StringKeepsEveryCharacter) {
  auto entry = tb::settings::StringEntry("x", "Test", "", test_text);
  EXPECT_EQ(entry.default_value, "start");
  // Spaces at both ends are part of the value, and an empty text is accepted; checks on key names
  // or allowed lists are not the callback's work.
  EXPECT_TRUE(entry.parse("  spaced  "));
  EXPECT_EQ(entry.format(), "  spaced  ");
  EXPECT_TRUE(entry.parse(""));
  EXPECT_EQ(test_text(), "");
  entry.notify("anything");  // does nothing
}

// A switch the program registers itself: its words, its table's texts and
// its storage, which starts the default and follows the registry.
TEST(SettingCallbacks, AProgramSwitchIsRegisteredWithItsTextsAndStorage) {
  // Runs with both starting values, and passes the internal flag as the opposite of the start, so
  // a mix-up of the two would show in either pass.
  for (bool start : {true, false}) {
    SCOPED_TRACE(start);
    bool storage = start;
    // The registry works on the local variable through this pointer, and takes its present value
    // as the default.
    tb::RegisterBoolSetting("t_program_switch", "Transient", "What it does", &storage, !start);
    const auto info = rex::cvar::GetFlagInfo("t_program_switch");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, rex::cvar::FlagType::Bool);
    EXPECT_EQ(info->category, "Transient");
    EXPECT_EQ(info->description, "What it does");
    EXPECT_EQ(info->default_value, start ? "true" : "false");
    EXPECT_EQ(info->value, start ? "true" : "false");
    EXPECT_EQ(info->internal, !start);
    EXPECT_EQ(info->lifecycle, rex::cvar::Lifecycle::kHotReload);
    // Picks the word that reverses the starting value, "off" for true and "YES" for false, so
    // storage has to change for the next check to pass.
    EXPECT_TRUE(rex::cvar::SetFlagByName("t_program_switch", start ? "off" : "YES"));
    EXPECT_EQ(storage, !start);
    EXPECT_EQ(rex::cvar::GetFlagByName("t_program_switch"), start ? "false" : "true");
    EXPECT_FALSE(rex::cvar::SetFlagByName("t_program_switch", "maybe"));
    EXPECT_EQ(storage, !start) << "a refused text leaves the value";
    // Has to come before the pass ends: the storage is a local of the loop body, and the next pass
    // registers the same name again.
    rex::cvar::UnregisterFlag("t_program_switch");
  }
}

TEST(SettingCallbacks, AGroupUnregistersItsSettings) {
  // Declared outside the block so that they outlive the group, whose entries refer to them.
  bool a = false, b = true;
  {
    tb::settings::SettingGroup group;
    group.Add(tb::settings::BoolEntry("t_group_a", "Test", "", a));
    group.Add(tb::settings::BoolEntry("t_group_b", "Test", "", b)).range(0, 1);
    EXPECT_EQ(rex::cvar::GetFlagByName("t_group_b"), "true");
    // A refused registration leaves storage working and nothing to unregister.
    group.Add(tb::settings::BoolEntry("t_group_a", "Test", "", b));
    // The count includes the entry whose registration was refused for its repeated name, so it is
    // the number of entries added, not of names registered.
    EXPECT_EQ(group.size(), 3u);
  }
  // Tests whether the name is known at all, not its value: a setting that still existed and was
  // off would return the text "false", which counts as present.
  EXPECT_FALSE(rex::cvar::GetFlagByName("t_group_a"));
  EXPECT_FALSE(rex::cvar::GetFlagByName("t_group_b"));
}

}  // namespace

namespace {

// Every true|false setting of the program takes yes|no, on|off and 1|0 in
// any letter case, as --help and the README say, and keeps its value for
// another text.
TEST(TrueFalseSettings, EveryOneTakesTheWordsOfASwitch) {
  // The values alternate, so from the second word on, each has to change the setting to pass. The
  // last word leaves it true, which the check after the refused "maybe" relies on.
  const std::pair<const char*, const char*> words[] = {{"off", "false"}, {"YES", "true"}, {"no", "false"},
                                                       {"On", "true"},   {"0", "false"},  {"1", "true"}};
  size_t checked = 0;
  for (const auto& info : rex::cvar::ListFlags()) {
    // Internal settings are passed over because they hold run-time state that is not the player's
    // to set.
    if (info.type != FlagType::Bool || info.internal) continue;
    ++checked;
    for (const auto& [text, value] : words) {
      EXPECT_TRUE(rex::cvar::SetFlagByName(info.name, text)) << info.name << " " << text;
      EXPECT_EQ(rex::cvar::GetFlagByName(info.name), value) << info.name << " " << text;
    }
    EXPECT_FALSE(rex::cvar::SetFlagByName(info.name, "maybe")) << info.name;
    EXPECT_EQ(rex::cvar::GetFlagByName(info.name), "true") << info.name;
    // Goes back to the value the setting had when the list was read, which need not be its
    // default. This test has no fixture to do it.
    rex::cvar::SetFlagByName(info.name, info.value);
  }
  // Keeps the test from passing on an empty or nearly empty registry, where the loop would have
  // checked little or nothing.
  EXPECT_GT(checked, 40u) << "the program's switches are registered";
}

}  // namespace
