// The PC settings pages inside the game's options screens: the options
// menu's longer item list, the page drawn in place of the game's options
// page and its pointer, pad and keyboard input, and the port's extra rows of
// the game's own options page.
#include "front_end_menus/front_end_state.h"
#include "front_end_menus/options_draws.h"
#include "tb_native_menu/page_hooks.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "front_end_setup/later_screens.h"
#include "front_end_setup/menu_calls.h"
#include "front_end_setup/screen_controls.h"
#include "game_menus/settings_page_hooks.h"
#include "players/net_players.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "players/player_options.h"
#include "game_audio/game_audio.h"
#include "render_text/text_bank.h"
#include "render_immediate/render_immediate.h"
#include "render_text/text_chain.h"
#include "rex/cvar.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/display_rows.h"
#include "tb_native_menu/host_callbacks.h"
#include "tb_native_menu/key_rebind.h"
#include "tb_native_menu/menu_settings.h"
#include "tb_native_menu/page_services.h"
#include "tb_native_menu/settings_pages.h"
#include "tb_hooks/menu_keys.h"
#include "tb_hooks/pad_bits.h"
#include "image_constants.h"

namespace tb::menu {
namespace {

constexpr float kLabelX = 70.0f, kValueX = 245.0f, kSliderValueX = 315.0f, kFirstRowY = 88.0f;
constexpr float kRowBandOffset = 13.0f;  // a row's pointer band is centred below its text's top
constexpr float kTrackWidth = 60.0f;
constexpr float kLeftArrowX = 227.0f, kRightArrowX = 357.0f;
constexpr float kColumnGap = 10.0f;  // least room between a label and its value
// Values end as far in from the page's right edge (the menu plane's 440) as
// the labels start from its left, clear of the screen's prompts.
constexpr float kPageRight = 440.0f - kLabelX;
constexpr uint32_t kFirstRowText = 61456;
constexpr uint32_t kLeftArrowText = 61576, kRightArrowText = 61577;
constexpr uint32_t kCrosshairText = 61578, kRunSetupText = 61579, kCameraBobText = 61580;
// Row texts end where the controls page's texts begin.
constexpr size_t kMaxPageRows = (61540 - kFirstRowText) / 2;
constexpr uint32_t kTextColour = 0x000000FF, kBoxColour = 0x00000032;
constexpr uint32_t kTrackColour = 0x0000003C, kFillColour = 0x000000C8;
constexpr uint32_t kAccept = 0xA000, kBack = 0x4000, kRight = 0x0101, kLeft = 0x0202, kUp = 0x0808, kDown = 0x0404;
// The arrows put the cursor beside the labels, as the screen's start does.
constexpr float kBesideLabels = 24.0f;
// A volume row's step on the left and right arrows, in the byte the profile
// keeps (the level's high byte): a sixteenth of the full level, 0x8000,
// which is the profile's default.
constexpr int32_t kVolumeStep = 8, kVolumeTop = 128;
constexpr uint32_t kGameItemNone = 4;

// The game's options page: its row records, their layout and its off and on
// texts.
using options::kOptionsTexts;  // 16 bytes: label, three value ids
using fe::kOptionsLabelX;
constexpr uint32_t kOffText = kOptionsTexts + 32 + 4, kOnText = kOptionsTexts + 32 + 8;
constexpr float kPackedPitch = 0.85714287f;  // rows from 2 on at 6/7 of the game's pitch

PageInputState g_input;
std::optional<bool> g_launcher_present;

uint32_t custom_text(uint32_t id) { return CustomTextAddress(id); }

uint32_t font(const uint8_t* base) { return Load32(base, kMainFontWord); }

void draw_text(PPCContext& ctx, uint8_t* base, uint32_t text, float x, float y) {
  DrawMenuText(ctx, base, font(base), text, x, y, kTextColour);
}

std::pair<int32_t, int32_t> measure(PPCContext& ctx, uint8_t* base, uint32_t text) {
  return MeasureMenuText(ctx, base, font(base), text);
}

void box(PPCContext& ctx, uint8_t* base, uint32_t colour, float x0, float y0, float x1, float y1) {
  DrawMenuBox(ctx, base, colour, x0, y0, x1, y1);
}

void highlight(PPCContext& ctx, uint8_t* base, uint32_t text, float x, float y) {
  const float inset = ImageFloat(base, kImageTwo);
  const auto [w, h] = measure(ctx, base, text);
  box(ctx, base, kBoxColour, x - inset, y - inset, x - inset + static_cast<float>(w) + 4.0f,
      y - inset + static_cast<float>(h) + 4.0f);
}

void play_menu_sound(PPCContext& ctx, uint8_t* base) { Sound(ctx, base, kMenuSound, 0); }

// Exactly what the game's own back step from the options screen writes.
void leave_pages(uint8_t* base) { screen::GoBack(base, 7); }

bool is_name_row(const Row& row) { return row.setting != nullptr && std::strcmp(row.setting, "tb_username") == 0; }

// A binding's keys in the text `id`, as many of them as fit in `room`
// followed by "..." when all do not (a single key stays as it is).
void fit_keys(PPCContext& ctx, uint8_t* base, uint32_t id, const std::string& keys, float room) {
  size_t cut = keys.size();
  while (static_cast<float>(measure(ctx, base, custom_text(id)).first) > room) {
    cut = keys.rfind(", ", cut - 1);
    if (cut == std::string::npos) break;
    SetCustomText(base, id, keys.substr(0, cut) + ", ...");
  }
}

void draw_page(PPCContext& ctx, uint8_t* base, int32_t page) {
  if (!EnsureCustomTextBlock(base)) return;
  const RowList rows = BuildPage(page);
  g_input.row_spacing = RowSpacing(rows.size());
  const float inset = ImageFloat(base, kImageTwo);
  SetCustomText(base, kLeftArrowText, "<");
  SetCustomText(base, kRightArrowText, ">");
  const size_t n = std::min(rows.size(), kMaxPageRows);
  // Values stand in one column, moved right when a label would reach it.
  float value_x = kValueX;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t label = kFirstRowText + 2 * static_cast<uint32_t>(i), value = label + 1;
    SetCustomText(base, label, rows[i].label);
    const std::string text = RowValueText(rows[i]);
    SetCustomText(base, value, text);
    if (text.empty() && rows[i].kind != RowKind::kSlider) continue;
    value_x = std::max(value_x, kLabelX + static_cast<float>(measure(ctx, base, custom_text(label)).first) + kColumnGap);
  }
  for (size_t i = 0; i < n; ++i)
    if (rows[i].kind == RowKind::kKeyBinding && !EditingSetting(rows[i].setting))
      fit_keys(ctx, base, kFirstRowText + 2 * static_cast<uint32_t>(i) + 1, RowValueText(rows[i]), kPageRight - value_x);
  g_input.value_x = value_x;
  const float shift = value_x - kValueX;
  for (size_t i = 0; i < n; ++i) {
    const Row& row = rows[i];
    const float y = kFirstRowY + static_cast<float>(i) * g_input.row_spacing;
    const uint32_t label = kFirstRowText + 2 * static_cast<uint32_t>(i), value = label + 1;
    const bool selected = static_cast<int32_t>(i) == g_input.selected_row;
    if (selected && row.kind != RowKind::kInfo) highlight(ctx, base, custom_text(label), kLabelX, y);
    draw_text(ctx, base, custom_text(label), kLabelX, y);
    if (is_name_row(row) && !(Edit().is_text && EditingSetting(row.setting))) {
      if (selected && g_input.arrow_hover != 0) {
        const float x = (g_input.arrow_hover < 0 ? kLeftArrowX : kRightArrowX) + shift;
        box(ctx, base, kBoxColour, x - inset, y - inset, x - inset + 14.0f, y - inset + 20.0f);
      }
      draw_text(ctx, base, custom_text(kLeftArrowText), kLeftArrowX + shift, y);
      draw_text(ctx, base, custom_text(kRightArrowText), kRightArrowX + shift, y);
    }
    if (row.kind == RowKind::kSlider) {
      box(ctx, base, kTrackColour, value_x, y + 2.0f, value_x + kTrackWidth, y + 14.0f);
      box(ctx, base, kFillColour, value_x, y + 2.0f, value_x + kTrackWidth * SliderFraction(row), y + 14.0f);
      draw_text(ctx, base, custom_text(value), kSliderValueX + shift, y);
    } else {
      draw_text(ctx, base, custom_text(value), value_x, y);
    }
  }
}

int32_t row_under_pointer(const uint8_t* base, size_t rows, float spacing) {
  const float y = LoadF32(base, kFrontEndCursorY);
  for (size_t i = 0; i < rows; ++i) {
    const float top = kFirstRowY + kRowBandOffset - spacing / 2.0f + static_cast<float>(i) * spacing;
    if (top <= y && y < top + spacing) return static_cast<int32_t>(i);
  }
  return -1;
}

void back(PPCContext& ctx, uint8_t* base, int32_t page) {
  play_menu_sound(ctx, base);
  switch (page) {
    case kUpdatesPage:
      if (auto& f = PageHost().leave_update_page) f();
      LeaveSettingsPages() = false;
      leave_pages(base);
      break;
    case kPostProcessingPage: CurrentSettingsPage() = kDisplayPage; break;
    case kMovementKeysPage:
    case kButtonKeysPage: CurrentSettingsPage() = kMousePage; break;
    case kDisplayPage:
      RestartIfRenderScaleChanged();
      leave_pages(base);
      break;
    case kLanPlayPage:
      RestartIfLanAddressChanged();
      leave_pages(base);
      break;
    default: leave_pages(base); break;
  }
}

// Up and down as the row steps take them.
uint16_t arrows(PPCContext& ctx, uint8_t* base) {
  uint16_t pressed = 0;
  if (screen::Pressed(ctx, base, kUp)) pressed |= hooks::kPadUpButton;
  if (screen::Pressed(ctx, base, kDown)) pressed |= hooks::kPadDownButton;
  return pressed;
}

// The arrows step a page's rows at the middles of their pointer bands; an
// information row is never chosen, so they pass it.
void step_page_rows(PPCContext& ctx, uint8_t* base, const RowList& rows) {
  std::vector<float> centres;
  for (size_t i = 0; i < std::min(rows.size(), kMaxPageRows); ++i)
    if (rows[i].kind != RowKind::kInfo)
      centres.push_back(kFirstRowY + kRowBandOffset + static_cast<float>(i) * g_input.row_spacing);
  hooks::StepMenuRow(base, arrows(ctx, base), centres, kLabelX - kBesideLabels);
}

void page_input(PPCContext& ctx, uint8_t* base, int32_t page) {
  KeyRebindStep();
  const RowList rows = BuildPage(page);
  g_input.row_spacing = RowSpacing(rows.size());
  if (Edit().setting != nullptr) return;
  if (g_input.dragged_row < 0) step_page_rows(ctx, base, rows);
  const int32_t selected = row_under_pointer(base, rows.size(), g_input.row_spacing);
  g_input.selected_row = selected;
  // The pointer's x where the value column stands at 245: the arrows and the
  // sliders' bars move with the column.
  const float ax = LoadF32(base, kFrontEndCursorX) - (g_input.value_x - kValueX);

  if (g_input.dragged_row >= 0) {
    const size_t r = static_cast<size_t>(g_input.dragged_row);
    if (screen::Held(ctx, base, kAccept) && r < rows.size() && rows[r].kind == RowKind::kSlider) {
      // Written alone while dragged: the file is saved once, on release.
      rex::cvar::SetFlagByName(rows[r].setting, SliderDragText(rows[r], ax));
      return;
    }
    g_input.dragged_row = -1;
    CallSaveSettings();
  }
  if (screen::Pressed(ctx, base, kBack)) {
    back(ctx, base, page);
    return;
  }
  g_input.arrow_hover = 0;
  if (selected >= 0) {
    const Row& row = rows[static_cast<size_t>(selected)];
    if (is_name_row(row)) {
      g_input.arrow_hover = (ax >= 223.0f && ax < 242.0f) ? -1 : (ax >= 353.0f && ax <= 373.0f) ? 1 : 0;
      int32_t step = 0;
      if (screen::Pressed(ctx, base, kRight)) step = 1;
      else if (screen::Pressed(ctx, base, kLeft)) step = -1;
      else if (g_input.arrow_hover != 0 && screen::Pressed(ctx, base, kAccept)) step = g_input.arrow_hover;
      if (step != 0) {
        play_menu_sound(ctx, base);
        if (auto& f = PageHost().cycle_name) f(step);
        return;
      }
    }
    if (row.kind == RowKind::kSlider && row.setting != nullptr) {
      const int direction = screen::Pressed(ctx, base, kLeft) ? -1 : screen::Pressed(ctx, base, kRight) ? 1 : 0;
      if (direction != 0) {
        const std::string value = SliderStepText(row, direction);
        play_menu_sound(ctx, base);
        ApplyMenuSetting(row.setting, value);
      }
    }
    if (row.kind == RowKind::kSlider) {
      // A drag takes the pointer's x as the value, so it starts only on the
      // bar: E with the pointer where the arrows put it, beside the labels,
      // or a click on the label leaves the value as it is.
      if (screen::Pressed(ctx, base, kAccept) && ax >= kValueX && ax <= kValueX + kTrackWidth) {
        play_menu_sound(ctx, base);
        g_input.dragged_row = selected;
      }
    } else if (row.kind != RowKind::kInfo && screen::Pressed(ctx, base, kAccept)) {
      play_menu_sound(ctx, base);
      ActivateRow(row);
    }
  }
  if (LeaveSettingsPages()) {
    LeaveSettingsPages() = false;
    leave_pages(base);
  }
}

uint32_t extra_rows_end() { return LauncherPresent() ? 9 : 8; }

float extra_row_y(const uint8_t* base, uint32_t i) {
  const float pitch = LoadF32(base, kOptionRowHeight);
  return static_cast<float>((2.0f + static_cast<float>(i - 2) * kPackedPitch) * pitch + LoadF32(base, kOptionRowsTop));
}

// The game's value of its option row u for the menu player.
uint32_t game_option_value(PPCContext& ctx, uint8_t* base, uint32_t u) {
  if (u == 6) return slots::GetPrimaryOption11.Call(ctx, base);
  const rex::GuestFunctionSlot* getters[] = {&slots::GetPlayerOptionBit6, &slots::GetPlayerOptionBit8,
                                            &slots::GetPlayerOptionBit9, &slots::GetPlayerOptionBit18};
  const uint32_t player = slots::NetPlayerNumberForUser.Call(ctx, base, screen::MenuPad(base));
  return CallGuest(ctx, base, *getters[u - 2], {player});
}

// The game's own page takes its rows from the pointer's height: the arrows
// put the pointer on the volume rows' bands (the first ends where the
// second begins, the second two row steps below the row base; the first is
// taken as tall as the second) and on the port's rows from 2 on; left and
// right step the volume row the game has highlighted, as the game's own
// drag sets it. That drag sets the volume to the pointer's x while accept is
// held, from wherever it went down: beside the labels, where the arrows put
// the pointer, it would be nothing. A press that goes down on a volume row
// off its bar is kept from the page (true: the page's input skips the
// frame) until it is let go.
bool game_page_input(PPCContext& ctx, uint8_t* base) {
  const float second = LoadF32(base, kOptionRow0Bottom);
  const float second_end = LoadF32(base, kOptionRowsTop) + 2.0f * LoadF32(base, kOptionRowHeight);
  const float half = (second_end - second) / 2.0f;
  std::vector<float> centres = {second - half, second + half};
  for (uint32_t i = 2; i <= extra_rows_end(); ++i) centres.push_back(extra_row_y(base, i) + kRowBandOffset);
  hooks::StepMenuRow(base, arrows(ctx, base), centres, LoadF32(base, kOptionsLabelX) - kBesideLabels);

  const int32_t row = LoadS32(base, kOptionsRow);
  const bool volume_row = (row == 0 || row == 1) && Load32(base, kBackHighlight) == 0;
  if (!screen::Held(ctx, base, kAccept)) {
    g_input.held_off_bar = false;
  } else if (volume_row && screen::Pressed(ctx, base, kAccept)) {
    const float x = LoadF32(base, kFrontEndCursorX), left = ImageFloat(base, kSliderLeft);
    g_input.held_off_bar = !(x >= left && x <= left + ImageFloat(base, kSliderWidth));
  }
  if (g_input.held_off_bar) return true;
  if (!volume_row || screen::Held(ctx, base, kAccept)) return false;
  const int32_t direction = screen::Pressed(ctx, base, kLeft) ? -1 : screen::Pressed(ctx, base, kRight) ? 1 : 0;
  if (direction == 0) return false;
  const bool music = row == 0;
  const int32_t now = static_cast<int32_t>((music ? slots::GetPrimaryVolumeB : slots::GetPrimaryVolumeA).Call(ctx, base) >> 8);
  const auto level = static_cast<uint32_t>(std::clamp(now + direction * kVolumeStep, 0, kVolumeTop)) << 8;
  if (music) {
    slots::SetPrimaryVolumeB.Call(ctx, base, level);
    slots::SetMusicVolume.Call(ctx, base, slots::GetPrimaryVolumeB.Call(ctx, base));
  } else {
    slots::SetPrimaryVolumeA.Call(ctx, base, level);
    slots::SetSoundEffectsVolume.Call(ctx, base, slots::GetPrimaryVolumeA.Call(ctx, base));
  }
  play_menu_sound(ctx, base);
  return false;
}

}  // namespace

PageInputState& PageInput() { return g_input; }

uint32_t CustomTextAddress(uint32_t id) { return CustomTextBlock() + kCustomTextEntryBytes * (id - kFirstCustomText); }

void DrawMenuText(PPCContext& ctx, uint8_t* base, uint32_t font, uint32_t text, float x, float y, uint32_t colour) {
  TextChain chain(ctx, base);
  chain.Create(font, text);
  chain.Step(slots::TextSetPosition, {x, y});
  chain.Step(slots::TextSetColour, {}, colour);
}

std::pair<int32_t, int32_t> MeasureMenuText(PPCContext& ctx, uint8_t* base, uint32_t font, uint32_t text) {
  GuestFrame words(ctx, 16);
  const uint32_t width = words.locals(), height = words.locals() + 4;
  Store32(base, width, 0);
  Store32(base, height, 0);
  {
    TextChain chain(ctx, base);
    chain.CreateSized(font, text, width, height, ImageFloat(base, kImageMinusOne));
  }
  return {LoadS32(base, width), LoadS32(base, height)};
}

void DrawMenuBox(PPCContext& ctx, uint8_t* base, uint32_t colour, float x0, float y0, float x1, float y1) {
  slots::DrawBox.Call(ctx, base, colour, x0, y0, x1, y1, 0u, 0u);
}

bool LauncherPresent() {
  if (!g_launcher_present) {
    auto& f = PageHost().launcher_path;
    g_launcher_present = f && !f().empty();
  }
  return *g_launcher_present;
}

int32_t ExtraRowUnderPointer(const uint8_t* base) {
  const float y = LoadF32(base, kFrontEndCursorY);
  const float p = kPackedPitch * LoadF32(base, kOptionRowHeight);
  for (uint32_t i = 2; i <= extra_rows_end(); ++i) {
    const float row_y = extra_row_y(base, i);
    if (row_y + 13.0f - p / 2.0f <= y && y < row_y + 13.0f + p / 2.0f) return static_cast<int32_t>(i);
  }
  return -1;
}

void ResetPageHooksForTesting() {
  g_input = PageInputState{};
  g_launcher_present.reset();
}

}  // namespace tb::menu

using namespace tb;
using namespace tb::menu;

TB_GUEST_FUNCTION(UpdateMenuItemsHook) {
  AddPcMenuTexts(base);
  Store32(base, ctx.r3.u32, 9);
}

TB_GUEST_FUNCTION(PointerItemLimitHook) { ctx.r3.u64 = Load32(base, ctx.r3.u32) < 10 ? 1 : 0; }

TB_GUEST_FUNCTION(OptionsItemChosenHook) {
  const uint32_t word = ctx.r3.u32;
  struct Choice {
    int32_t page;  // -1: unchanged
    uint32_t game_item;
  };
  static constexpr Choice kChoices[9] = {{-1, 0},          {kMousePage, 2},   {-1, 1},
                                         {kControllerPage, 2}, {kDisplayPage, 2}, {kLanPlayPage, 2},
                                         {kNoPage, 2},      {kUpdatesPage, 2}, {-1, 3}};
  const uint32_t item = Load32(base, word);
  const Choice c = item < 9 ? kChoices[item] : Choice{-1, kGameItemNone};
  if (c.page >= 0) CurrentSettingsPage() = c.page;
  if (item == 7) {
    if (auto& f = PageHost().start_update_check) f();
  }
  PageInput().selected_row = -1;
  PageInput().dragged_row = -1;
  Store32(base, word, c.game_item);
}

TB_GUEST_FUNCTION(SettingsPageDrawHook) {
  const int32_t page = CurrentSettingsPage();
  if (page != kNoPage) draw_page(ctx, base, page);
  ctx.r3.u64 = page != kNoPage ? 1 : 0;
}

TB_GUEST_FUNCTION(SettingsPageInputHook) {
  const int32_t page = CurrentSettingsPage();
  bool took = page != kNoPage;
  if (took) page_input(ctx, base, page);
  else took = game_page_input(ctx, base);
  ctx.r3.u64 = took ? 1 : 0;
}

TB_GUEST_FUNCTION(ExtraRowsDrawHook) {
  if (!EnsureCustomTextBlock(base)) return;
  SetCustomText(base, kCrosshairText, "Show Crosshair:");
  SetCustomText(base, kRunSetupText, "Run Setup Again");
  SetCustomText(base, kCameraBobText, "Camera Bob:");
  const int32_t pointer = ExtraRowUnderPointer(base);
  if (pointer >= 8) Store32(base, kOptionsRow, static_cast<uint32_t>(pointer));
  const float label_x = LoadF32(base, kOptionsLabelX), value_x = LoadF32(base, kOptionValueX);
  for (uint32_t i = 2; i <= extra_rows_end(); ++i) {
    const float y = extra_row_y(base, i);
    const uint32_t u = i == 8 ? 6 : i - 1;  // the game's record of rows 3..6 and 8
    uint32_t label = 0;
    if (i == 2) label = custom_text(kCrosshairText);
    else if (i == 7) label = custom_text(kCameraBobText);
    else if (i == 9) label = custom_text(kRunSetupText);
    else label = slots::TextById.Call(ctx, base, Load32(base, kOptionsTexts + 16 * u));
    if (static_cast<int32_t>(i) == pointer) highlight(ctx, base, label, label_x, y);
    draw_text(ctx, base, label, label_x, y);
    if (i == 9) continue;
    uint32_t value_id = 0;
    if (i == 2) {
      value_id = Load32(base, CenterDotFlag() ? kOnText : kOffText);
    } else if (i == 7) {
      value_id = Load32(base, SettingIsTrue("tb_view_bob") ? kOnText : kOffText);
    } else {
      const uint32_t v = std::min(game_option_value(ctx, base, u), 2u);  // unsigned: a negative value reads 2
      value_id = Load32(base, kOptionsTexts + 16 * u + 4 + 4 * v);
    }
    draw_text(ctx, base, slots::TextById.Call(ctx, base, value_id), value_x, y);
  }
}

TB_GUEST_FUNCTION(ExtraRowsInputHook) {
  const uint32_t word = ctx.r3.u32;
  const int32_t game_row = LoadS32(base, word);
  const int32_t pointer = ExtraRowUnderPointer(base);
  const int32_t row = pointer >= 0 ? pointer : (game_row == 0 || game_row == 1 ? game_row : -1);
  int32_t answer = row;
  switch (row) {
    case 2:
      ApplyMenuSetting("tb_center_dot", CenterDotFlag() ? "false" : "true");
      play_menu_sound(ctx, base);
      answer = -1;
      break;
    case 7:
      ApplyMenuSetting("tb_view_bob", SettingIsTrue("tb_view_bob") ? "false" : "true");
      play_menu_sound(ctx, base);
      answer = -1;
      break;
    case 9:
      CallSaveSettings();
      if (auto& f = PageHost().run_setup_again) f();
      answer = -1;
      break;
    case 8: answer = 6; break;
    case 3: case 4: case 5: case 6: answer = row - 1; break;
    default: break;
  }
  Store32(base, word, static_cast<uint32_t>(answer));
}
