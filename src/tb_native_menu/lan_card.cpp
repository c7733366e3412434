// The LAN join list's refresh entry and its recheck of the listed hosts
// (screen 30), and the player card's name (screen 37) with pointer support
// and typing, as hooks inside the game's screens.
#include "tb_native_menu/lan_card.h"

#include <algorithm>

#include "front_end_lobby/network_front.h"
#include "net_transport/system_link.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "front_end_setup/screen_controls.h"
#include "lobby_control/lobby_hooks.h"
#include "front_end_setup/screen_hooks.h"
#include "image_constants.h"
#include "rex/logging.h"
#include "tb_hooks/input_flags.h"
#include "tb_hooks/input_script.h"
#include "tb_input/input_source.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/key_rebind.h"
#include "tb_native_menu/page_hooks.h"
#include "tb_native_menu/settings_pages.h"
#include "net_session/system_link_discovery.h"

namespace tb::menu {

// The order is the one the arrows step through. The list must fill all kPlayerNameCount places: a
// shorter one would leave null pointers, which CycleName compares with a string.
const std::array<const char*, kPlayerNameCount> kPlayerNameList = {
    "Alpha",   "Bravo",   "Charlie", "Delta",   "Echo",    "Foxtrot", "Golf",    "Hotel",    "India",   "Juliett",
    "Kilo",    "Lima",    "Mike",    "November", "Oscar",  "Papa",    "Quebec",  "Romeo",    "Sierra",  "Tango",
    "Uniform", "Victor",  "Whiskey", "Xray",    "Yankee",  "Zulu",    "Amber",   "Ash",      "Birch",   "Blaze",
    "Cedar",   "Cinder",  "Cobalt",  "Copper",  "Coral",   "Crow",    "Dusk",    "Ember",    "Falcon",  "Fern",
    "Flint",   "Frost",   "Garnet",  "Gale",    "Granite", "Hawk",    "Hazel",   "Heron",    "Indigo",  "Iron",
    "Jade",    "Juniper", "Kestrel", "Lark",    "Maple",   "Marble",  "Moss",    "Nova",     "Onyx",    "Orca",
    "Pike",    "Quartz",  "Raven",   "Reed",    "Rook",    "Rust",    "Sable",   "Slate",    "Sparrow", "Storm",
    "Swift",   "Thorn",   "Topaz",   "Umber",   "Vale",    "Willow",  "Wren"};

namespace {

constexpr uint32_t kRefreshText = 61444, kLeftArrowText = 61637, kRightArrowText = 61638;
constexpr uint32_t kListState = 2;
constexpr uint32_t kAccept = 0xA000, kBack = 0x4000, kRight = 0x0101, kLeft = 0x0202;
constexpr uint32_t kBoxColour = 0x32, kTextColour = 0xFF;
constexpr float kListX = 50.0f;
const char* const kNameSetting = "tb_username";

// The width last measured by LanRefreshDrawHook, kept for PointerOnRefreshHook, which doesn't
// measure. 60 stands in until the first draw.
int32_t g_refresh_width = 60;
// tb_card_update sets the typing, hover and editable state and the draw hook reads it. The name
// and arrow sizes go the other way: measured while drawing, then used for the next pointer test.
bool g_card_typing = false;
int32_t g_card_cooldown = 0;
bool g_card_name_hover = false;
// -1 is the left arrow, 1 the right, 0 neither. The value is passed to CycleName as the step.
int32_t g_card_arrow_hover = 0;
bool g_card_editable = false;
int32_t g_card_name_width = 100, g_card_name_height = 16, g_card_arrow_width = 10;

auto log() { return rex::GetLogger("krnl"); }
uint32_t font(const uint8_t* base) { return Load32(base, kMainFontWord); }
float inset(const uint8_t* base) { return ImageFloat(base, kImageTwo); }
float cursor_x(const uint8_t* base) { return LoadF32(base, kFrontEndCursorX); }
float cursor_y(const uint8_t* base) { return LoadF32(base, kFrontEndCursorY); }
bool list_state(const uint8_t* base) { return Load32(base, kLanJoinState) == kListState; }

int32_t found_games(PPCContext& ctx, uint8_t* base) {
  return static_cast<int32_t>(slots::FoundGamesCount.Call(ctx, base));
}

// The text is written before it is measured, so the custom text block must already exist; both
// callers check for it.
int32_t measure_refresh(PPCContext& ctx, uint8_t* base, int32_t* height = nullptr) {
  SetCustomText(base, kRefreshText, "Refresh");
  const auto [w, h] = MeasureMenuText(ctx, base, font(base), CustomTextAddress(kRefreshText));
  if (height) *height = h;
  return w;
}

// The zone reaches past the text on all sides. With width 60 and y 175 it covers x 44 to 120 and y
// from 169 up to, but not including, 193.
bool on_refresh(const uint8_t* base, int32_t width, int32_t y) {
  const float x = cursor_x(base), py = cursor_y(base);
  return x >= 44.0f && x <= static_cast<float>(width + 60) && py >= static_cast<float>(y - 6) &&
         py < static_cast<float>(y + 18);
}

bool any_key_held() {
  for (int k = 1; k <= 254; ++k)
    if (input::Input().KeyDown(k)) return true;
  return false;
}

// Draws a box behind a text of size w by h at x, y, shifted up and left by the inset and 4 wider
// and higher than the text.
void box(PPCContext& ctx, uint8_t* base, float x, float y, int32_t w, int32_t h) {
  const float i = inset(base);
  DrawMenuBox(ctx, base, kBoxColour, x - i, y - i, x - i + static_cast<float>(w) + 4.0f,
              y - i + static_cast<float>(h) + 4.0f);
}

uint32_t card_record(const uint8_t* base) {
  const uint32_t object = Load32(base, kPlayerCardObject);
  return object != 0 ? Load32(base, object + netfront::kObjectRecord) : 0;
}

// The arrow keeps at least 105 from the name's start, so short names don't pull it in: width 60
// gives x0 + 105, width 100 gives x0 + 108.
int32_t right_arrow_x(int32_t x0) { return x0 + std::max(g_card_name_width + 8, 105); }

// The card's input while it is not typing; true when it used the frame.
bool card_pointer(PPCContext& ctx, uint8_t* base) {
  // Cleared on each pass, so an early return below leaves no stale highlight for the draw hook.
  g_card_name_hover = false;
  g_card_arrow_hover = 0;
  const uint32_t record = card_record(base);
  if (record == 0) {
    g_card_editable = false;
    return false;
  }
  g_card_editable = Load8(base, record + netfront::kRecordLocal) != 0;
  const int32_t row = LoadS32(base, netfront::kCardRow);
  // Without a local player's record, during an edit or on these rows, the pointer is ignored and
  // the game handles the input.
  if (!g_card_editable || Edit().setting != nullptr || row == 4 || row == 6 || row == 7) return false;
  const int32_t x0 = LoadS32(base, netfront::kCardNameX), y0 = LoadS32(base, netfront::kCardNameY);
  const float x = cursor_x(base), y = cursor_y(base);
  if (y < static_cast<float>(y0 - 6) || y > static_cast<float>(y0 + g_card_name_height + 4)) return false;
  const int32_t a = g_card_arrow_width, r = right_arrow_x(x0);
  // With x0 200, name width 100 and arrow width 10, the left arrow takes x from 178 to below 198,
  // the name 198 to 302, and the right arrow above 306 to 322.
  const bool on_left = x >= static_cast<float>(x0 - 12 - a) && x < static_cast<float>(x0 - 2);
  if (on_left) {
    g_card_arrow_hover = -1;
  } else if (x > static_cast<float>(r - 2) && x <= static_cast<float>(r + a + 4)) {
    g_card_arrow_hover = 1;
  } else {
    g_card_name_hover = x >= static_cast<float>(x0 - 2) && x <= static_cast<float>(x0 + g_card_name_width + 2);
    if (!g_card_name_hover) return false;
  }
  // Back is left for the game even with the pointer on the name.
  if (screen::Pressed(ctx, base, kBack)) return false;
  int32_t step = 0;
  // Left and right step the name from anywhere in the zone; accept steps it just on an arrow,
  // since on the name it starts typing.
  if (screen::Pressed(ctx, base, kRight)) step = 1;
  else if (screen::Pressed(ctx, base, kLeft)) step = -1;
  else if (g_card_arrow_hover != 0 && screen::Pressed(ctx, base, kAccept)) step = g_card_arrow_hover;
  if (step != 0) {
    Sound(ctx, base, kMenuSound, 0);
    CycleName(step);
    return true;
  }
  if (g_card_name_hover && screen::Pressed(ctx, base, kAccept)) {
    Sound(ctx, base, kMenuSound, 0);
    Row row;
    row.kind = RowKind::kTextEntry;
    row.label = "Player Name:";
    row.setting = kNameSetting;
    row.max_length = kTypedNameLength;
    BeginRowEdit(row);
    g_card_typing = true;
    log()->info("TBNAME typing a new name on the player card");
    return true;
  }
  // Hovering alone also uses the frame. The row becomes -1, which is none of the rows excluded
  // above, so the next pass still reaches the pointer test.
  Store32(base, netfront::kCardRow, static_cast<uint32_t>(-1));
  slots::MenuStickInput.Call(ctx, base, 0u);
  return true;
}

}  // namespace

// No games gives 175, one gives 144, three give 184; from nine on it stays at 304.
int32_t RefreshEntryY(int32_t found) { return found < 1 ? 175 : 124 + 20 * std::min(found, 9); }

void CycleName(int32_t step) {
  const std::string name = SettingText(kNameSetting);
  // A typed name isn't in the list. Starting from -1 going forward makes the next one "Alpha";
  // starting from 0 going back wraps to "Wren".
  int32_t i = step > 0 ? -1 : 0;
  for (uint32_t k = 0; k < kPlayerNameCount; ++k)
    if (name == kPlayerNameList[k]) i = static_cast<int32_t>(k);
  const int32_t n = static_cast<int32_t>(kPlayerNameCount);
  // C++ keeps the sign of a remainder, so n is added before the second one: index 0 stepped by -1
  // gives -1, then 76.
  const char* picked = kPlayerNameList[static_cast<uint32_t>(((i + step) % n + n) % n)];
  ApplyMenuSetting(kNameSetting, picked);
  log()->info("TBNAME picked '{}' from the name list", picked);
}

// Does nothing unless a text edit is running. The setting is applied before EndRowEdit because
// that clears the pointer. On the player card the next update sees the edit gone and starts the
// cooldown.
void CommitTypedText(std::string_view text) {
  EditState& edit = Edit();
  if (edit.setting == nullptr || !edit.is_text) return;
  std::string kept;
  for (char c : text) {
    if (static_cast<int32_t>(kept.size()) >= edit.max_length) break;
    // The unsigned cast keeps bytes from 0x80 up, which would be negative where char is signed;
    // control characters are dropped without using up length.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) kept.push_back(c);
  }
  edit.text = kept;
  ApplyMenuSetting(edit.setting, edit.text);
  EndRowEdit();
}

bool CardTyping() { return g_card_typing; }
int32_t CardCooldown() { return g_card_cooldown; }

void ResetLanCardForTesting() {
  g_refresh_width = 60;
  g_card_typing = false;
  g_card_cooldown = 0;
  g_card_name_hover = false;
  g_card_arrow_hover = 0;
  g_card_editable = false;
  g_card_name_width = 100;
  g_card_name_height = 16;
  g_card_arrow_width = 10;
}

namespace {
// Runs during static initialisation to register the script's text hook; the bool exists just to
// trigger it.
const bool g_hooked = [] {
  hooks::ScriptHooks().commit_text = [](const std::string& text) { CommitTypedText(text); };
  return true;
}();
}  // namespace

}  // namespace tb::menu

using namespace tb;
using namespace tb::menu;

// The block has to exist before the text is measured. The box is drawn first so that the text lies
// on top of it.
TB_GUEST_FUNCTION(LanRefreshDrawHook) {
  if (!list_state(base) || !EnsureCustomTextBlock(base)) return;
  int32_t h = 0;
  const int32_t w = measure_refresh(ctx, base, &h);
  g_refresh_width = w;
  const int32_t y = RefreshEntryY(found_games(ctx, base));
  if (on_refresh(base, w, y)) box(ctx, base, kListX, static_cast<float>(y), w, h);
  DrawMenuText(ctx, base, font(base), CustomTextAddress(kRefreshText), kListX, static_cast<float>(y), kTextColour);
}

// Returns 1 in r3 when the pointer is on the entry. The fixed band 169 to 193 is the one
// on_refresh gives for y 175, where the entry stands when no game is found.
TB_GUEST_FUNCTION(PointerOnRefreshHook) {
  const float x = cursor_x(base), y = cursor_y(base);
  ctx.r3.u64 = list_state(base) && x >= 44.0f && x <= static_cast<float>(g_refresh_width + 60) && y >= 169.0f &&
                       y < 193.0f
                   ? 1
                   : 0;
}

// Returns 1 in r3 when the refresh entry used the frame's input, else 0. The recheck comes before
// the games are counted, so the entry is tested where the rechecked list puts it.
TB_GUEST_FUNCTION(tb_lan_refresh_update) {
  // The list keeps to the games still hosted while it shows.
  if (list_state(base)) slots::FoundGamesRecheck.Call(ctx, base);
  ctx.r3.u64 = 0;
  // This just looks for the text block and doesn't create it; without one there is no entry to
  // click.
  if (CustomTextBlock() == 0 || !list_state(base)) return;
  const int32_t w = measure_refresh(ctx, base);
  if (!on_refresh(base, w, RefreshEntryY(found_games(ctx, base)))) {
    ctx.r3.u64 = 0;
    return;
  }
  if (screen::Pressed(ctx, base, kBack)) {
    ctx.r3.u64 = 0;
    return;
  }
  if (screen::Pressed(ctx, base, kAccept)) {
    Sound(ctx, base, kMenuSound, 0);
    // Leaving the list state also turns off this entry's drawing and input until the state is 2
    // again.
    Store32(base, kLanJoinState, 0);
    log()->info("TBLAN join screen: refresh");
  } else {
    // With the pointer on the entry and nothing pressed, the list's highlight is set to -1 and the
    // frame still counts as used.
    slots::MenuStickInput.Call(ctx, base, 0u);
    Store32(base, kLanJoinHighlight, static_cast<uint32_t>(-1));
  }
  ctx.r3.u64 = 1;
}

// Goes through three phases: typing, cooldown, then normal pointer input. r3 stays 1 through the
// first two, so the card's frame counts as used until the mapping is back.
TB_GUEST_FUNCTION(tb_card_update) {
  ctx.r3.u64 = 1;
  if (g_card_typing) {
    KeyRebindStep();
    if (Edit().setting != nullptr) return;
    g_card_typing = false;
    g_card_cooldown = kCardCooldownFrames;
    // EndRowEdit has just resumed the mapping, so it is suspended again for the cooldown.
    hooks::SuspendKeyMapping(true);
    return;
  }
  if (g_card_cooldown > 0) {
    // From 20, the next 19 calls return here and the 20th goes on to the key test. A key still
    // held then puts the count back to 1, which repeats the test on the next call.
    if (--g_card_cooldown > 0) return;
    // The key that ended typing must not reach the game.
    if (any_key_held()) {
      g_card_cooldown = 1;
      return;
    }
    hooks::SuspendKeyMapping(false);
  }
  ctx.r3.u64 = card_pointer(ctx, base) ? 1 : 0;
}

// r3 points to the name as zero-terminated 16-bit characters. While typing, the edit's text
// replaces it there, so whatever reads the buffer afterwards gets the typed text.
TB_GUEST_FUNCTION(PlayerCardNameDrawHook) {
  const uint32_t buffer = ctx.r3.u32;
  if (!g_card_editable) return;
  const int32_t x0 = LoadS32(base, netfront::kCardNameX), y0 = LoadS32(base, netfront::kCardNameY);
  if (g_card_typing) {
    // The underscore serves as the cursor. At most 15 characters, the underscore and the
    // terminator are written, 17 units in all.
    const std::string shown = Edit().text.substr(0, kTypedNameLength) + "_";
    // Going through uint8_t stops a negative char from spreading its sign into the upper byte.
    for (size_t i = 0; i < shown.size(); ++i) Store16(base, buffer + 2 * static_cast<uint32_t>(i), static_cast<uint8_t>(shown[i]));
    Store16(base, buffer + 2 * static_cast<uint32_t>(shown.size()), 0);
  }
  const auto [w, h] = MeasureMenuText(ctx, base, font(base), buffer);
  // A measurement of 0, as for an empty name, keeps the last size, so the pointer zone never
  // collapses.
  if (w > 0) g_card_name_width = w;
  if (h > 0) g_card_name_height = h;
  if (g_card_name_hover || g_card_typing)
    box(ctx, base, static_cast<float>(x0), static_cast<float>(y0), g_card_name_width, g_card_name_height);
  // The arrows are hidden while typing, when card_pointer isn't run and they couldn't be clicked.
  if (g_card_typing || !EnsureCustomTextBlock(base)) return;
  SetCustomText(base, kLeftArrowText, "<");
  SetCustomText(base, kRightArrowText, ">");
  const int32_t a = MeasureMenuText(ctx, base, font(base), CustomTextAddress(kLeftArrowText)).first;
  if (a > 0) g_card_arrow_width = a;
  // With x0 200 and arrow width 10 the left arrow is drawn at 182, inside its pointer zone of 178
  // to 198. The right one shares right_arrow_x with card_pointer, so drawing and hit test move
  // together.
  const int32_t left = x0 - 8 - g_card_arrow_width, right = right_arrow_x(x0);
  if (g_card_arrow_hover != 0)
    box(ctx, base, static_cast<float>(g_card_arrow_hover < 0 ? left : right), static_cast<float>(y0), g_card_arrow_width,
        g_card_name_height);
  DrawMenuText(ctx, base, font(base), CustomTextAddress(kLeftArrowText), static_cast<float>(left), static_cast<float>(y0),
               kTextColour);
  DrawMenuText(ctx, base, font(base), CustomTextAddress(kRightArrowText), static_cast<float>(right),
               static_cast<float>(y0), kTextColour);
}
