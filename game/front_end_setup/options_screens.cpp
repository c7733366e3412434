// The options side of the front end: the options menu (33), the controls
// screen (34) with the controller diagram, the options page (35) and the
// four-page screen (36).
#include <cmath>

#include "front_end_setup/later_screens.h"
#include "front_end_setup/screen_controls.h"
#include "front_end_setup/menu_calls.h"
#include "players/profile_progress.h"
#include "game_menus/settings_page_hooks.h"
#include "players/net_players.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "game_pads/pads.h"
#include "players/player_slots.h"
#include "players/player_options.h"
#include "render_immediate/render_immediate.h"
#include "game_state.h"

using namespace tb;
using namespace tb::menu;

namespace {

// Updates the options menu, the controls, options and four-page screens, and draws the controller
// diagram. The updates share one shape: while select is not held the pointer sets the highlight
// words, and a press then acts on the stored words, so moving the pointer with select held does
// not change the row. On the options menu and page, hooks can replace a row number or take over
// the input before the built-in choice runs. The diagram measures each label before drawing it, so
// that the next one can be stacked beneath.
constexpr uint32_t kOptionSound = 18;
constexpr uint32_t kItemScreens[3] = {36, 34, 35};
constexpr uint32_t kItemLines[5] = {11247, 11252, 11257, 11266, 11239};
constexpr uint32_t kShowcaseStage = 54;

// One fused multiply-add rounded to single precision, as the rows' edges.
float edge(float i, float h, float top) { return static_cast<float>(std::fma(i, h, top)); }




// Any nonzero answer counts as on and is set to 0; only 0 is set to 1.
void toggle(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& get, const rex::GuestFunctionSlot& set,
            uint32_t player) {
  const uint32_t on = CallGuest(ctx, base, get, {player});
  CallGuest(ctx, base, set, {player, on == 0 ? 1u : 0u});
}

// The 16-bit level of a slider fraction: toward zero, saturating, not-a-number
// the most negative value.
uint32_t level_of(float v) {
  // Casting a float outside the 64-bit range is undefined in C++, so the ends are tested first.
  // Only the low 16 bits are kept: not-a-number and huge negatives give 0, huge positives give
  // 0xFFFF, and -1.5 becomes -1, which is 0xFFFF as well.
  int64_t n;
  if (std::isnan(v)) n = INT64_MIN;
  else if (v >= 9.2233720368547758e18f) n = INT64_MAX;
  else if (v <= -9.2233720368547758e18f) n = INT64_MIN;
  else n = static_cast<int64_t>(v);
  return static_cast<uint32_t>(n) & 0xFFFF;
}

float slider_fraction(const uint8_t* base) {
  // Not clamped: left of the slider the fraction is negative, and it goes on growing past the
  // right end.
  const float d = static_cast<float>(LoadF32(base, kFrontEndCursorX) - ImageFloat(base, kSliderLeft));
  return static_cast<float>(d / ImageFloat(base, kSliderWidth));
}

// A label's steps on its text object: place, mode, wrap, the colour when it
// is drawn, scale.
[[gnu::noinline]] void label_steps(TextChain& chain, float x, float y, uint32_t mode, float wrap, const uint32_t* colour,
                                   float scale) {
  chain.Step(slots::TextSetPosition, {x, y});
  chain.Step(slots::TextSetDrawMode, {}, mode);
  chain.Step(slots::TextSetWrapWidth, {wrap});
  if (colour != nullptr) chain.Step(slots::TextSetColour, {}, *colour);
  chain.Step(slots::TextSetScale, {scale});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(OptionsMenuEnter) {
  EnsureMenuModel(ctx, base);
  Store32(base, kOptionsMenuHighlight, static_cast<uint32_t>(-1));
  StoreF32(base, kFrontEndCursorX, static_cast<float>(ImageFloat(base, kOptionsMenuX) - ImageFloat(base, kConstB84)));
  StoreF32(base, kFrontEndCursorY, static_cast<float>(ImageFloat(base, kOptionsMenuTop) + ImageFloat(base, kConstB88)));
}

TB_GUEST_SIGNED_FUNCTION(OptionsMenuUpdate) {
  if (!screen::Held(ctx, base, kSelectButtons)) {
    for (uint32_t w : {kBackHighlight, kPointerOnPrompt2, kPointerOnPrompt1}) Store32(base, w, 0);
    if (screen::InBackRegion(base)) {
      Store32(base, kBackHighlight, 1);
    } else {
      // The hook is given the built-in 4, and its answer stays as the highlight when the loop
      // below finds no row.
      const uint32_t count = screen::ThroughHook(ctx, base, slots::UpdateMenuItemsHook, 4).first;
      Store32(base, kOptionsMenuHighlight, count);
      const float y = LoadF32(base, kFrontEndCursorY);
      // The loop has no bound of its own. Row i is taken when the pointer is no lower than i + 1
      // row heights under the top; otherwise the limit hook, given the next row's number, has to
      // answer zero in its low byte to end the search.
      for (uint32_t i = 0;; ++i) {
        if (y <= edge(static_cast<float>(i + 1), ImageFloat(base, kOptionsMenuRowHeight), ImageFloat(base, kOptionsMenuTop))) {
          Store32(base, kOptionsMenuHighlight, i);
          break;
        }
        if ((screen::ThroughHook(ctx, base, slots::PointerItemLimitHook, i + 1).second & 0xFF) == 0) break;
      }
    }
  }
  const bool selected = screen::Pressed(ctx, base, kSelectButtons);
  bool back = screen::Pressed(ctx, base, kBackButton);
  if (!back && selected) {
    if (Load32(base, kBackHighlight) != 0) {
      back = true;
    } else {
      // The hook turns the highlighted row into an item: 0 to 2 open screens 36, 34 and 35, 3 sets
      // up the jump to screen 12, 4 goes back, and anything higher does nothing.
      const uint32_t item = screen::ThroughHook(ctx, base, slots::OptionsItemChosenHook, Load32(base, kOptionsMenuHighlight)).first;
      if (item == 4) {
        back = true;
      } else if (item <= 3) {
        if (item < 3) {
          Store32(base, kRequestedScreen, kItemScreens[item]);
        } else {
          Store32(base, kQ88AltFlag, 1);
          Store32(base, kJumpScreen, 12);
          Store32(base, kSelectedStage, kShowcaseStage);
          Store32(base, kAchievementsRoll, 1);
        }
        Sound(ctx, base, kMenuSound, kItemLines[item]);
      }
    }
  }
  if (back) {
    screen::GoBack(base, 7);
    Sound(ctx, base, kMenuSound, kItemLines[4]);
  }
  screen::ModelSwitches(ctx, base, {0, 1, 3, 2, 12, 22});
  if (!back) slots::MenuStickInput.Call(ctx, base, 0u);
}

TB_GUEST_SIGNED_FUNCTION(ControlsScreenUpdate) {
  if (!screen::Held(ctx, base, kSelectButtons)) {
    Store32(base, kBackHighlight, 0);
    if (screen::InBackRegion(base)) {
      Store32(base, kBackHighlight, 1);
    } else {
      Store32(base, kControlsHighlight, 4);
      const float y = LoadF32(base, kFrontEndCursorY);
      for (uint32_t i = 0; i <= 4; ++i)
        if (y <= edge(static_cast<float>(i + 1), ImageFloat(base, kControlsRowHeight), ImageFloat(base, kControlsMenuTop))) {
          Store32(base, kControlsHighlight, i);
          break;
        }
    }
  }
  const bool selected = screen::Pressed(ctx, base, kSelectButtons);
  if (screen::Pressed(ctx, base, kBackButton) || (selected && Load32(base, kBackHighlight) != 0)) {
    screen::GoBack(base, 7);
    Sound(ctx, base, kMenuSound, 11417);
  } else if (selected) {
    const uint32_t player = slots::NetPlayerNumberForUser.Call(ctx, base, screen::MenuPad(base));
    uint32_t line = 0;
    switch (LoadS32(base, kControlsHighlight)) {
      case 0: {
        const uint32_t slot = slots::PlayerSlotByPlayer.Call(ctx, base, player);
        if (slot != 0) {
          // A player without a slot changes nothing, though the sound still plays. The mask steps
          // the layout through 0, 1, 2 and 3 and back to 0.
          const uint32_t layout = slots::SlotControlLayout.Call(ctx, base, slot);
          slots::SetSlotControlLayout.Call(ctx, base, slot, static_cast<int32_t>((layout + 1) & 3));
        }
        line = 11427;
        break;
      }
      case 1:
        toggle(ctx, base, slots::GetPlayerOptionBit3, slots::SetPlayerOptionBit3, player);
        line = 11447;
        break;
      case 2:
        toggle(ctx, base, slots::GetPlayerOptionBit4, slots::SetPlayerOptionBit4, player);
        line = 11432;
        break;
      case 3:
        toggle(ctx, base, slots::GetPlayerOptionBit5, slots::SetPlayerOptionBit5, player);
        line = 11437;
        break;
      case 4:
        toggle(ctx, base, slots::GetPlayerOptionBit7, slots::SetPlayerOptionBit7, player);
        line = 11442;
        break;
      default:
        break;
    }
    if (line != 0) Sound(ctx, base, kOptionSound, line);
  }
  screen::ModelSwitches(ctx, base, {0, 42});
  slots::MenuStickInput.Call(ctx, base, 0u);
}

// Takes its arguments straight from the guest registers and stack: layout and form in r3 and r4,
// origin and the two scales in f1 to f4, colours in r8 to r10. They have to be read before the
// first drawing call, because image() itself overwrites f1 to f7.
TB_GUEST_FUNCTION(DrawControlLayoutDiagram) {
  const uint32_t layout = ctx.r3.u32, second_form = ctx.r4.u32;
  const float x0 = static_cast<float>(ctx.f1.f64), y0 = static_cast<float>(ctx.f2.f64);
  const float s = static_cast<float>(ctx.f3.f64), t = static_cast<float>(ctx.f4.f64);
  const uint32_t body = ctx.r8.u32, sticks = ctx.r9.u32, overlays = ctx.r10.u32;
  const uint32_t font = StackArgument(base, ctx, 9), label_colour = StackArgument(base, ctx, 11);
  const float one = ImageFloat(base, kConstAD8), zero = ImageFloat(base, kConstA80);

  auto texture = [&](uint32_t record) {
    return slots::PickAlternateOrDefault.Call(ctx, base, kFrontEndTextureTable + 16 * record);
  };
  auto at = [&](uint32_t position) {
    return std::pair<float, float>{edge(s, ImageFloat(base, position), x0), edge(s, ImageFloat(base, position + 4), y0)};
  };
  auto image = [&](uint32_t record, uint32_t colour, std::pair<float, float> p) {
    const uint32_t tex = texture(record);
    const double f[7] = {p.first, p.second, s, zero, zero, one, one};
    for (unsigned i = 0; i < 7; ++i) ctx.fpr(1 + i).f64 = f[i];
    CallGuest(ctx, base, slots::DrawImageQuadAt, {tex, colour, 0, 0, 0, 1, 2});
  };
  image(8, body, {x0, y0});
  image(9, sticks, at(kStickPositionA));
  image(9, sticks, at(kStickPositionB));
  // The layout decides where the two overlays go: 0 puts both at B, 1 puts record 10 at A and the
  // other at B, 2 puts both at A, and 3 puts record 10 at B and the other at A.
  image(10, overlays, at(layout == 1 || layout == 2 ? kStickPositionA : kStickPositionB));
  image(second_form != 0 ? 11 : 12, overlays, at(layout == 2 || layout == 3 ? kStickPositionA : kStickPositionB));

  const int32_t count_word = LoadS32(base, kControlLabelCount);
  const uint32_t count = count_word <= 0 ? 0 : static_cast<uint32_t>(count_word);
  const float no_position = ImageFloat(base, kConst3F0C);
  const float icon_w = ImageFloat(base, kDiagramIconWidth), icon_h = ImageFloat(base, kDiagramIconHeight);
  float px = zero, py = zero;
  for (uint32_t e = 0; e < count; ++e) {
    const auto& entry = View<ControlLabel>(base, kControlLabelTable + 28 * e);
    const uint32_t text = slots::TextById.Call(ctx, base, entry.text_id.get());
    const float ex = entry.x;
    // A label whose x equals the marker value has no place of its own and keeps px and py, which
    // the label before it left just beneath itself.
    if (!(ex == no_position)) {
      px = edge(s, ex, x0);
      py = edge(s, entry.y, y0);
    }
    const float wrap = edge(s, entry.wrap, x0);
    const uint32_t mode = entry.mode;
    int32_t h;
    {
      GuestFrame words(ctx, 16);
      const uint32_t width_out = words.locals(), height_out = words.locals() + 4;
      Store32(base, width_out, 0);
      Store32(base, height_out, 0);
      {
        TextChain chain(ctx, base);
        // The first pass sets the text up with the same place, mode, wrap and scale but no colour,
        // to get its height. The out words lie in a guest frame because they are passed as guest
        // addresses, so the height must be read before that frame ends.
        chain.CreateSized(font, text, width_out, height_out, ImageFloat(base, kImageMinusOne));
        label_steps(chain, px, py, mode, wrap, nullptr, t);
      }
      h = LoadS32(base, height_out);
    }
    float tx = px, ty = py;
    const int32_t icon = entry.icon;
    // A negative icon means none. An icon moves only this label's text to the right; px stays, so
    // a following label without a place starts at the old left edge.
    if (icon >= 0) {
      {
        const uint32_t tex = texture(static_cast<uint32_t>(icon) & 0x0FFFFFFF);
        slots::DrawTexturedQuadCore.Call(ctx, base, tex, one, one, one, one, px, py, static_cast<float>(px + icon_w),
                                         static_cast<float>(py + icon_h), zero, zero, one, one, 0u, 0u, 0u, 1u, 2u);
      }
      tx = static_cast<float>(px + icon_w);
      // A taller icon sets the line height, and the text moves down by the spare height times
      // kImageHalf: with an icon 24 high and text 16, the spare is 8 and h becomes 24. Taller text
      // keeps its own height.
      if (icon_h > static_cast<float>(h)) {
        ty = static_cast<float>((icon_h - static_cast<float>(h)) * ImageFloat(base, kImageHalf) + py);
        h = Truncate(icon_h);
      }
    }
    {
      TextChain chain(ctx, base);
      chain.Create(font, text);
      label_steps(chain, tx, ty, mode, wrap, &label_colour, t);
    }
    py = static_cast<float>(py + static_cast<float>(h));
  }
}

TB_GUEST_SIGNED_FUNCTION(OptionsScreenUpdate) {
  // The hook answers in r3 here, so the hit test keeps the held answer read
  // before it.
  const bool held_now = screen::Held(ctx, base, kSelectButtons);
  // A nonzero low byte means the hook has handled the input, so the page's own is skipped; the
  // model switches and stick input at the end still run.
  const bool page_took_frame = (screen::ThroughHook(ctx, base, slots::SettingsPageInputHook, 1).second & 0xFF) != 0;
  if (!page_took_frame) {
    if (!held_now) {
      Store32(base, kBackHighlight, 0);
      if (screen::InBackRegion(base)) {
        Store32(base, kBackHighlight, 1);
      } else {
        const float y = LoadF32(base, kFrontEndCursorY);
        const float top = ImageFloat(base, kOptionRowsTop), h = ImageFloat(base, kOptionRowHeight);
        // Row 7 catches a pointer below every edge. Row 0 has a bottom edge of its own; from row 2
        // on the edge lies i heights under the top, so i = 3 is row 2 and i = 8 is row 7.
        uint32_t row = 7;
        if (y < ImageFloat(base, kOptionRow0Bottom)) {
          row = 0;
        } else if (y < edge(h, ImageFloat(base, kImageTwo), top)) {
          row = 1;
        } else {
          for (uint32_t i = 3; i <= 8; ++i)
            if (y <= edge(h, static_cast<float>(i), top)) {
              row = i - 1;
              break;
            }
        }
        Store32(base, kOptionsRow, row);
      }
    }
    const bool press = screen::Pressed(ctx, base, kSelectButtons);
    const int32_t row = LoadS32(base, kOptionsRow);
    if (screen::Pressed(ctx, base, kBackButton) || (press && Load32(base, kBackHighlight) != 0)) {
      screen::GoBack(base, 7);
      Sound(ctx, base, kMenuSound, 11762);
    } else if (screen::Held(ctx, base, kSelectButtons) && (row == 0 || row == 1)) {
      // The slider follows the pointer for as long as select is held, not just on the press. The
      // clamp has to precede level_of, which keeps 16 bits only: a slightly negative level would
      // come out near the maximum.
      float v = slider_fraction(base);
      const float hi = ImageFloat(base, kConstAD8), lo = ImageFloat(base, kConstA80);
      if (v > hi) v = hi;
      else if (v < lo) v = lo;
      const uint32_t level = level_of(static_cast<float>(v * ImageFloat(base, kVolumeScale)));
      if (row == 0) {
        slots::SetPrimaryVolumeB.Call(ctx, base, level);
        // The level is read back after the set, so the music volume follows what the getter
        // reports and not the raw slider level.
        slots::SetMusicVolume.Call(ctx, base, slots::GetPrimaryVolumeB.Call(ctx, base));
      } else {
        slots::SetPrimaryVolumeA.Call(ctx, base, level);
        slots::SetSoundEffectsVolume.Call(ctx, base, slots::GetPrimaryVolumeA.Call(ctx, base));
      }
      if (press) Sound(ctx, base, kMenuSound, 11786);
    } else if (press) {
      const uint32_t player = slots::NetPlayerNumberForUser.Call(ctx, base, screen::MenuPad(base));
      // The hook can map the pressed row to another; an answer above 7 changes no setting here and
      // plays no sound.
      const uint32_t game_row = screen::ThroughHook(ctx, base, slots::ExtraRowsInputHook, static_cast<uint32_t>(row)).first;
      if (game_row <= 7) {
        const uint32_t unclamped = level_of(static_cast<float>(slider_fraction(base) * ImageFloat(base, kConst3F1C)));
        switch (game_row) {
          case 0: slots::SetPrimaryVolumeB.Call(ctx, base, unclamped); break;
          case 1: slots::SetPrimaryVolumeA.Call(ctx, base, unclamped); break;
          case 2: toggle(ctx, base, slots::GetPlayerOptionBit6, slots::SetPlayerOptionBit6, player); break;
          case 3: toggle(ctx, base, slots::GetPlayerOptionBit8, slots::SetPlayerOptionBit8, player); break;
          case 4: toggle(ctx, base, slots::GetPlayerOptionBit9, slots::SetPlayerOptionBit9, player); break;
          case 5: toggle(ctx, base, slots::GetPlayerOptionBit18, slots::SetPlayerOptionBit18, player); break;
          case 6:
            slots::SetPrimaryOption11.Call(ctx, base, (slots::GetPrimaryOption11.Call(ctx, base) + 1) % 3);
            break;
          default:
            slots::SetPrimaryOption13.Call(ctx, base, (slots::GetPrimaryOption13.Call(ctx, base) + 1) % 3);
            break;
        }
        // The sound lines lie five apart: row 2 plays 11807 and row 7 plays 11832.
        Sound(ctx, base, kOptionSound, 11797 + 5 * game_row);
      }
    }
  }
  screen::ModelSwitches(ctx, base, {0, 1, 3});
  slots::MenuStickInput.Call(ctx, base, 0u);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen36Update) {
  if (!screen::Held(ctx, base, kSelectButtons)) {
    for (uint32_t w : {kBackHighlight, kPointerOnPrompt2, kPointerOnPrompt1}) Store32(base, w, 0);
    // Page 3 lights prompt 1, which leaves the screen; the other pages light prompt 2, which turns
    // to the next page. A press acts on the prompt lit by the last hit test.
    if (screen::InBackRegion(base)) Store32(base, kBackHighlight, 1);
    else Store32(base, LoadS32(base, kScreen36Page) == 3 ? kPointerOnPrompt1 : kPointerOnPrompt2, 1);
  }
  const bool press = screen::Pressed(ctx, base, kSelectButtons), back = screen::Pressed(ctx, base, kBackButton);
  if (back || (press && Load32(base, kBackHighlight) != 0)) {
    // Back turns one page at a time, and only page 0 leaves the screen.
    const int32_t page = LoadS32(base, kScreen36Page);
    if (page == 0) screen::GoBack(base, 7);
    else Store32(base, kScreen36Page, static_cast<uint32_t>(page - 1));
    Sound(ctx, base, kMenuSound, 11999);
  } else if (press) {
    if (Load32(base, kPointerOnPrompt2) != 0) {
      Store32(base, kScreen36Page, Load32(base, kScreen36Page) + 1);
      Sound(ctx, base, kMenuSound, 12005);
    } else if (Load32(base, kPointerOnPrompt1) != 0) {
      screen::GoBack(base, 7);
      Sound(ctx, base, kMenuSound, 12011);
    }
  }
  screen::ModelSwitches(ctx, base, {0, 1, 3, 6, 12, 22});
  slots::MenuStickInput.Call(ctx, base, 0u);
}
