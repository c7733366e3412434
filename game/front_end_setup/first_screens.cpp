// The screens before the main menu (the title model and texts, the two fixed
// texts, the resources screen, the second model screen, screen 6) and the
// main menu's entry and item test.
#include <cmath>

#include "consolelib/crt.h"
#include "player_control/menu_text_draws.h"
#include "consolelib/title_picture.h"
#include "consolelib/user_services.h"
#include "character_models/animated_model.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "front_end_setup/front_end_lobby_calls.h"
#include "game_menus/front_end_lobby_calls.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "front_end_setup/modifier_selection.h"
#include "render_text/text_bank.h"
#include "front_end_setup/port_hooks.h"
#include "game_pools/pools.h"
#include "render_draw/front_end_textures.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "player_control/player_control.h"

using namespace tb;
using namespace tb::menu;

namespace {

// Enter handlers prepare what the draw handlers then use on every frame. Screens 1 and 5 leave
// their model record in kFirstScreenModel, so their enter must run before their draw, which gives
// the model a new block of part matrices each time. Screen 6 and the main menu instead share the
// menu model, the music restart word and the cleared modifier selection. The texts are found by id
// and placed either at fixed positions or around a projected point of the menu.
constexpr uint32_t kTitleAsset = 319, kSecondModelAsset = 277;
constexpr uint32_t kMenuMusic = 23;
constexpr uint32_t kResourcesSound = 258, kResourcesSoundLine = 3904;
constexpr uint32_t kScreen05Text = 40343, kScreen05DrawnText = 40163;
constexpr uint32_t kChoiceHeading = 39959, kChoiceFirst = 39960, kChoiceSecond = 39961;
constexpr uint32_t kStageLineText = 39962, kFixedTextA = 39963, kFixedTextB = 39964;
// Compared with a row's progress word, not with its index in the table.
constexpr int32_t kStageLineRow = 34;
constexpr uint32_t kLineUnits = 20;  // the stage line's buffer, in 16-bit characters
// The alpha is the low byte, so lit text is opaque white and plain text opaque black.
constexpr uint32_t kLitColour = static_cast<uint32_t>(-1), kTextColour = 255;

void clear_modifier_selection(uint8_t* base) {
  // The bytes are indexed by id and ids start at 1, so the bound is inclusive and byte 0 is left
  // as it is.
  for (uint32_t id = 1; id <= kModifierIds; ++id) Store8(base, kModifierSelection + id, 0);
  Store32(base, kModifierSwitch, 0);
  Store32(base, kFlaggedModifierSelected, 0);
}

void start_menu_music(PPCContext& ctx, uint8_t* base) {
  // FrontEndScreen01Enter sets this word after stopping the music. Clearing it once the cue has
  // started keeps the tune running when the player moves between screen 6 and the main menu.
  if (Load32(base, kMenuMusicRestart) == 0) return;
  slots::PlayMusicCue.Call(ctx, base, 0u, static_cast<int32_t>(kMenuMusic));
  Store32(base, kMenuMusicRestart, 0);
}

// A model record of the asset, prepared, at scale 1.
uint32_t first_screen_model(PPCContext& ctx, uint8_t* base, uint32_t asset) {
  // The load comes first because the calls below take the asset's header.
  slots::AssetLoadOnce.Call(ctx, base, static_cast<int32_t>(asset));
  slots::ModelPrepareStates.Call(ctx, base, AssetHeader(base, asset));
  const uint32_t model = slots::AllocModelRecord.Call(ctx, base, AssetHeader(base, asset));
  Store32(base, kFirstScreenModel, model);
  slots::StoreFloatAt20.Call(ctx, base, model, ImageFloat(base, kConstAD8));
  return model;
}

// Only x varies between the callers. The vector is built in a guest frame because the routine
// takes its address.
void set_root(PPCContext& ctx, uint8_t* base, uint32_t model, float x) {
  GuestFrame frame(ctx, 16);
  const float k0 = ImageFloat(base, kConstA80);
  StoreF32(base, frame.locals(), x);
  StoreF32(base, frame.locals() + 4, k0);
  StoreF32(base, frame.locals() + 8, k0);
  slots::ModelSetRootPosition.Call(ctx, base, model, frame.locals());
}

// The part count is the halfword at +14 of the model's header, and each part takes a 64-byte
// matrix, so 10 parts ask for 640 bytes. The block is attached to the model but not filled here.
uint32_t part_matrices(PPCContext& ctx, uint8_t* base, uint32_t model) {
  const uint32_t parts = Load16(base, View<AnimatedModel>(base, model).header + 14);
  const uint32_t block = slots::CurrentPoolAlloc.Call(ctx, base, parts * 64);
  View<AnimatedModel>(base, model).part_matrices = block;
  return block;
}

void draw_model(PPCContext& ctx, uint8_t* base, uint32_t model) {
  slots::ModelRefreshSelectors.Call(ctx, base, model);
  slots::DrawModel.Call(ctx, base, model, 0u, 255u, 1u, 0u, 0u, 0u);
}

// Wide string routines of the stage line, each bounded by the buffer.
void wide_copy(PPCContext& ctx, uint8_t* base, uint32_t dst, uint32_t src) {
  CallGuest(ctx, base, slots::CrtWcsncpy, {dst, src, kLineUnits});
  // wcsncpy writes no terminator when the source fills the count, so the last unit is forced to
  // zero and at most 19 characters remain.
  Store16(base, dst + 2 * (kLineUnits - 1), 0);
}
void wide_append(uint8_t* base, uint32_t dst, uint32_t src) {
  // Finds the end of the text already there, stopping at unit 19. With 15 characters in the
  // buffer, 4 more fit and the rest of the source is dropped.
  uint32_t n = 0;
  while (n < kLineUnits - 1 && Load16(base, dst + 2 * n) != 0) ++n;
  for (uint32_t i = 0; n < kLineUnits - 1; ++i, ++n) {
    // A null source reads as an immediate terminator, so a row without a label adds nothing.
    const uint16_t c = src != 0 ? Load16(base, src + 2 * i) : 0;
    Store16(base, dst + 2 * n, c);
    if (c == 0) return;
  }
  // Reached only when the buffer is full; the shorter case has copied its terminator in the loop.
  Store16(base, dst + 2 * n, 0);
}

// The integer of floor(v), as the game rounds it through single precision.
int32_t floor_int(float v) { return Truncate(static_cast<float>(crt::Floor(v))); }

struct Anchor {
  int32_t x, y;
};
Anchor anchor(PPCContext& ctx, uint8_t* base) {
  GuestFrame frame(ctx, 16);
  slots::ViewPointToScreen.Call(ctx, base, kMenuPointTable, frame.locals());
  // Floor and not plain truncation, so that points left of or above the origin round the same way
  // as the others: -0.5 gives -1, not 0.
  return {floor_int(LoadF32(base, frame.locals())), floor_int(LoadF32(base, frame.locals() + 4))};
}

void text_at(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y, uint32_t text, uint32_t colour) {
  const uint32_t width = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const uint32_t height = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  TextBlock(ctx, base, x, y, text, Load32(base, kFontA), Load32(base, kStyleA), colour, width, height);
}

// The pair is height first, then width; the callers that centre a line take the second value.
std::pair<int32_t, int32_t> measure_a(PPCContext& ctx, uint8_t* base, uint32_t text) {
  return Measure(ctx, base, text, Load32(base, kFontA), Load32(base, kStyleA), ImageFloat(base, kTextSize));
}

void choice(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y, uint32_t text, bool lit) {
  // The bar goes down before the text so that the text lies on top. It reaches one pixel past the
  // text to the left and top and three to the right.
  if (lit) {
    const auto [h, w] = measure_a(ctx, base, text);
    slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(x - 1), static_cast<int32_t>(y - 1),
                                 static_cast<int32_t>(x + w + 3), static_cast<int32_t>(y + h), kBarColour);
  }
  text_at(ctx, base, x, y, text, lit ? kLitColour : kTextColour);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen01Enter) {
  // The stop and the restart word belong together: the next menu entered through start_menu_music
  // finds the word set and plays the cue again.
  slots::StopMusicSlot.Call(ctx, base, 0u);
  Store32(base, kMenuMusicRestart, 1);
  Store32(base, kScreenTicks, 0);
  const uint32_t model = first_screen_model(ctx, base, kTitleAsset);
  set_root(ctx, base, model, ImageFloat(base, kConstA80));
  TB_CALL(ApplyPrimaryPlayerSettings);
  GuestFrame frame(ctx, 16);
  // Cleared first, so the word passed on below is defined even if the call stores nothing.
  Store32(base, frame.locals(), 0);
  slots::GetTextureResource.Call(ctx, base, Load32(base, kTitlePictureRecord), frame.locals());
  CallGuest(ctx, base, slots::SystemTitlePictureTake, {Load32(base, frame.locals()), 0});
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen01Draw) {
  const uint32_t model = Load32(base, kFirstScreenModel);
  // Must precede the draw, as the model needs its matrix block for this frame.
  part_matrices(ctx, base, model);
  draw_model(ctx, base, model);
  for (uint32_t i = 0; i < kTitleTextRows; ++i) {
    const auto& row = View<TitleTextRow>(base, kTitleTextTable + 20 * i);
    const uint32_t text = slots::TextById.Call(ctx, base, row.text_id.get());
    slots::DrawTitleScreenText.Call(ctx, base, static_cast<int32_t>(row.words[0].get()),
                                    static_cast<int32_t>(row.words[1].get()), static_cast<int32_t>(row.words[2].get()),
                                    static_cast<int32_t>(row.words[3].get()), text, Load32(base, kFontA), Load32(base, kStyleA));
  }
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen02Draw) {
  // A non-zero result from the hook replaces the whole drawing of this screen.
  if (CallGuest(ctx, base, slots::Screen02DrawHook, {}) != 0) return;
  constexpr uint32_t kBuffer = 512;
  GuestFrame frame(ctx, 2 * kBuffer);
  const uint32_t a = frame.locals(), b = a + kBuffer;
  // The copies below are 108 and 70 bytes of 16-bit text in 512-byte halves, so the zero fill ends
  // both strings whether or not the copied bytes include a terminator.
  rex::FillBytes(base, a, 0, 2 * kBuffer);
  crt::Memcpy(base, a, kScreen02TextA, 108);
  crt::Memcpy(base, b, kScreen02TextB, 70);
  const uint32_t font = Load32(base, kFontA), style = Load32(base, kStyleA);
  slots::DrawTitleScreenText.Call(ctx, base, 20, 120, 0, 0, a, font, style);
  slots::DrawTitleScreenText.Call(ctx, base, 20, 150, 0, 0, b, font, style);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen03Enter) {
  Store32(base, kScreenTicks, 0);
  TB_CALL(OpenFrontEndResources);
  Sound(ctx, base, kResourcesSound, kResourcesSoundLine);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen05Enter) {
  // The screen's update adds each frame step to this word and leaves above 180, so ticks carried
  // over from an earlier screen could end this one at once.
  Store32(base, kScreenTicks, 0);
  const uint32_t model = first_screen_model(ctx, base, kSecondModelAsset);
  set_root(ctx, base, model, ImageFloat(base, kSearchRiseLow));
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen05Draw) {
  const float k0 = ImageFloat(base, kConstA80), k2 = ImageFloat(base, kConstAD8);
  GuestFrame frame(ctx, 96);
  // The matrix takes the first 64 bytes, and the four words after it hold the first handle, the
  // width, the height and the second handle.
  const uint32_t m = frame.locals(), words = m + 64;
  // Three triples for f1 to f9: the first carries the camera's z, and the third has its 1 in the
  // middle component.
  const float look[9] = {k0, k0, ImageFloat(base, kScreen05CameraZ), k0, k0, k0, k0, k2, k0};
  for (unsigned i = 0; i < 9; ++i) ctx.fpr(1 + i).f64 = look[i];
  CallGuest(ctx, base, slots::MatrixLookAt, {m});
  const uint32_t model = Load32(base, kFirstScreenModel);
  const uint32_t parts = slots::CurrentPoolAlloc.Call(ctx, base,
                                                      Load16(base, View<AnimatedModel>(base, model).header + 14) * 64u);
  // The scaling must come before the copy, since the copy is what the model is given. Only the
  // first matrix of the block is written here.
  slots::MatrixScale3x3.Call(ctx, base, ImageFloat(base, kConst3C6C), m);
  slots::MatrixCopy.Call(ctx, base, m, parts);
  View<AnimatedModel>(base, model).part_matrices = parts;
  draw_model(ctx, base, model);

  // Centred by the width of the text the game names, while the port's text
  // is the one drawn.
  const uint32_t handle = words, width = words + 4, height = words + 8, handle2 = words + 12;
  Store32(base, width, 0);
  Store32(base, height, 0);
  const uint32_t named = slots::TextById.Call(ctx, base, kScreen05Text);
  slots::TextCreateSized.Call(ctx, base, handle, Load32(base, kFontA), named, width, height, ImageFloat(base, kTextSize));
  // This text object was made only to measure it, and it is released before the handle is used
  // again for the drawn text.
  slots::ObjectRelease.Call(ctx, base, handle);
  // Whole pixels: a width of 101 moves the text 50 to the left of kScreen05TextX.
  const int32_t half = LoadS32(base, width) / 2;
  // The hook receives the named id and returns the one to draw, of which the low 16 bits count.
  const uint32_t id = CallGuest(ctx, base, slots::Screen05TextIdHook, {kScreen05Text}) & 0xFFFF;
  const uint32_t text = slots::TextById.Call(ctx, base, id);
  const uint32_t filled = slots::TextCreate.Call(ctx, base, handle, Load32(base, kFontA), text);
  slots::TextSetPosition.Call(ctx, base, handle2, filled, static_cast<float>(LoadS32(base, kScreen05TextX) - half), static_cast<float>(LoadS32(base, kScreen05TextY)));
  // Creating and positioning the text each filled a handle, so both are released.
  slots::ObjectRelease.Call(ctx, base, handle2);
  slots::ObjectRelease.Call(ctx, base, handle);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen06Enter) {
  // While this word is zero, the time-out of screen 5 leads to screen 25 and not to the main menu.
  Store32(base, kFirstScreensWord, 0);
  // A point kept from an earlier visit stays; only a negative one is replaced by the first.
  if (LoadS32(base, kScreen06CursorPoint) < 0) Store32(base, kScreen06CursorPoint, 0);
  Store32(base, kMenuConfirmed, 0);
  Store32(base, kMenuBackChosen, 0);
  // A negative mode means no question is open: the draw then shows the stage lines and the cursor.
  // Mode 0 shows the box with the two choices, of which the next store preselects the first.
  Store32(base, kScreen06Mode, static_cast<uint32_t>(-1));
  Store32(base, kScreen06Choice, 1);
  EnsureMenuModel(ctx, base);
  start_menu_music(ctx, base);
  Store32(base, kScreenTicks, 0);
  clear_modifier_selection(base);
}

// The destination can stand in either of two words, so both are compared with screen 1. On the way
// to other screens the model stays for EnsureMenuModel to find.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen06Leave) {
  // Only the way back to the title screen gives the menu model up.
  if (LoadS32(base, kJumpScreen) == 1 || LoadS32(base, kRequestedScreen) == 1) ReleaseMenuModel(ctx, base);
}

// Mode 0 draws a heading and two choices around the anchor, and other modes draw the difficulty
// and stage lines there. The two fixed texts at the bottom follow in every mode.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen06Draw) {
  const int32_t mode = LoadS32(base, kScreen06Mode);
  GuestFrame frame(ctx, 2 * kLineUnits + 16);
  const uint32_t line = frame.locals();
  if (mode == 0) {
    Anchor a = anchor(ctx, base);
    slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(a.x - 49), static_cast<int32_t>(a.y + 25),
                                 static_cast<int32_t>(a.x + 50), static_cast<int32_t>(a.y + 67), kBarColour);
    a = anchor(ctx, base);
    text_at(ctx, base, a.x - 47, a.y + 30, slots::TextById.Call(ctx, base, kChoiceHeading), kTextColour);
    const bool first = Load32(base, kScreen06Choice) != 0;
    a = anchor(ctx, base);
    choice(ctx, base, a.x - 47, a.y + 50, slots::TextById.Call(ctx, base, kChoiceFirst), first);
    a = anchor(ctx, base);
    // The variant moves the second choice 24 pixels to the right: with the anchor at 320 it starts
    // at 342 instead of 318.
    const int32_t second_x = Load32(base, kVariantMode) == 0 ? a.x - 2 : a.x + 22;
    choice(ctx, base, second_x, a.y + 50, slots::TextById.Call(ctx, base, kChoiceSecond), !first);
  } else {
    const uint32_t difficulty = slots::DifficultyNameText.Call(ctx, base, 0u);
    // Without a name text the whole difficulty line is left out, while the stage line keeps its
    // place.
    if (difficulty != 0) {
      wide_copy(ctx, base, line, difficulty);
      wide_append(base, line, kPickupClosingText);
      // Measured after the last append so that the centring covers the full line: width 100 at
      // anchor 320 starts at 320 - 50 - 1 = 269.
      const int32_t w = measure_a(ctx, base, line).second;
      const Anchor a = anchor(ctx, base);
      text_at(ctx, base, a.x - w / 2 - 1, a.y + 21, line, kTextColour);
    }
    // The same buffer serves the second line, so the difficulty line has to be drawn before this
    // copy overwrites it.
    wide_copy(ctx, base, line, slots::TextById.Call(ctx, base, kStageLineText));
    uint32_t i = 0;
    bool found = false;
    for (; i < kStageRowCount && StageRowAt(base, i).name_id != 0; ++i)
      if (StageRowAt(base, i).progress == kStageLineRow) {
        found = true;
        break;
      }
    if (found) {
      // Walks back from the found row itself to the nearest one with a non-zero word16 and puts
      // that row's label before the name. The test comes before the decrement, so for i = 2 the
      // body sees 2, 1 and 0 and the unsigned counter never wraps inside it.
      for (uint32_t j = i + 1; j-- > 0;)
        if (StageRowAt(base, j).word16 != 0) {
          wide_append(base, line, StageRowAt(base, j).label);
          wide_append(base, line, kStageLineSeparator);
          break;
        }
    }
    // A table without the row ends its search at the first row not in use,
    // which is the name the line shows then.
    if (i < kStageRowCount) wide_append(base, line, StageRowAt(base, i).label);
    // All pieces of the line share 19 characters, so this last one is the first to be lost when
    // the labels are long.
    wide_append(base, line, kPickupClosingText);
    const int32_t w = measure_a(ctx, base, line).second;
    const Anchor a = anchor(ctx, base);
    text_at(ctx, base, a.x - w / 2 - 1, a.y + 45, line, kTextColour);
  }
  const uint32_t fixed_a = slots::TextById.Call(ctx, base, kFixedTextA);
  // Both fixed texts are centred on row 285 by their own height: a height of 20 starts at 275.
  auto [ha, wa] = measure_a(ctx, base, fixed_a);
  text_at(ctx, base, 247, 285 - ha / 2, fixed_a, kLitColour);
  // The left edge is fixed but the right one depends on the text's width, so it is kept for each
  // text: a width of 80 gives 327.
  StoreF32(base, kScreen06TextEndA, static_cast<float>(247 + wa));
  const uint32_t fixed_b = slots::TextById.Call(ctx, base, kFixedTextB);
  auto [hb, wb] = measure_a(ctx, base, fixed_b);
  text_at(ctx, base, 357, 285 - hb / 2, fixed_b, kLitColour);
  StoreF32(base, kScreen06TextEndB, static_cast<float>(357 + wb));
  // Drawn last so that it lies over the texts, and left out while the choice box is open.
  if (mode < 0) TB_CALL(DrawMenuCursor);
}

// Shares its steps with the entry of screen 6. Coming from there, the music call does nothing, as
// the restart word is already clear, and modifiers picked since then are dropped.
TB_GUEST_SIGNED_FUNCTION(MainMenuEnter) {
  Store32(base, kFrontEndMode, static_cast<uint32_t>(-1));
  Store32(base, kMenuConfirmed, 0);
  Store32(base, kMenuBackChosen, 0);
  EnsureMenuModel(ctx, base);
  start_menu_music(ctx, base);
  clear_modifier_selection(base);
}

TB_GUEST_FUNCTION(MainMenuItemEnabled) {
  // Copied out first because r3 also carries the result. Item 4 needs user 0 signed in, item 1
  // needs an available modifier, item 3 is always off, and any other number, even one outside the
  // menu, counts as enabled.
  const uint32_t item = ctx.r3.u32;
  if (item == 4) ctx.r3.u64 = CallGuest(ctx, base, slots::__imp__XamUserGetSigninState, {0}) != 0 ? 1 : 0;
  else if (item == 1) ctx.r3.u64 = Load32(base, kAnyModifierAvailable) != 0 ? 1 : 0;
  else ctx.r3.u64 = item == 3 ? 0 : 1;
}
