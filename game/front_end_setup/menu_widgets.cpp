// The menu widgets: the cursor and its sticks, the model's switch nodes, the
// back prompt, help and title texts, the highlight placement and the small
// set-up routines the screens share.
#include <cmath>

#include "character_models/node_tree.h"
#include "player_control/menu_text_draws.h"
#include "core_matrix/matrix.h"
#include "core_vector/scalar.h"
#include "front_end_setup/upper_calls.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "players/profile_progress.h"
#include "stage_words/stage_words.h"
#include "render_text/text_bank.h"
#include "front_end_setup/port_hooks.h"
#include "game_pads/pads.h"
#include "players/player_slots.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_transport.h"
#include "player_support/player_support.h"
#include "render_draw/render_draw.h"
#include "render_immediate/render_immediate.h"
#include "game_state.h"
#include "player_control/player_control.h"
#include "stage_objects/objectives.h"

using namespace tb;
using namespace tb::menu;

namespace {

// Moves and draws the menu cursor, draws prompts and texts, and answers small yes-or-no questions
// for the set-up screens. The cursor position in kFrontEndCursorX and kFrontEndCursorY ties much
// of it together: stick input and menu-point placement write it, while the cursor drawing and the
// prompt hit tests read it. Other routines switch model nodes, fill in player defaults, place the
// highlight or check objectives, unlocks and the lobby delay. State lives in guest memory, and
// much of the work is handed to guest routines whose arguments are set up here.
constexpr uint32_t kKindSwitch = 18;
constexpr uint32_t kShownSwitches[] = {8, 15}, kHiddenSwitches[] = {9, 10, 11, 16, 17, 18};
constexpr int32_t kSwitchTableEntries = 19;  // the last entry SetModelNodesOfKind18 writes, plus one
constexpr uint32_t kBackPromptTextId = 39942;
// The ObjectiveStatus result that StageObjectivesAllComplete accepts as done.
constexpr uint32_t kSelectedObjective = 1;
constexpr uint32_t kLobbyDelay = 5000;

// Reads a guest float register. DrawMenuCursor uses it for register 1 right after a call, since
// the next guest call may overwrite that value.
float f(PPCContext& ctx, unsigned n) { return static_cast<float>(ctx.fpr(n).f64); }

// The run-time state word of node `node` of the model's table.
uint32_t node_state(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t node) {
  return slots::ModelNodeState.Call(ctx, base, model, node);
}

float axis(PPCContext& ctx, uint8_t* base, const PadAxisSlot& slot) {
  return static_cast<float>(slot.Call(ctx, base, Load32(base, kMenuPadWord)));
}

// Menu id -> profile unlock bit, -1 for ids tied to no unlock bit.
int32_t unlock_bit(uint32_t id) {
  static constexpr int8_t kBits[35] = {-1, -1, 1,  19, -1, -1, -1, -1, -1, -1, 10, 15, 2,  -1, 7,  0, -1, -1,
                                       -1, -1, 13, 17, -1, 6,  5,  -1, 9,  12, 11, 4,  3,  16, 8, 14, 18};
  return id < 35 ? kBits[id] : -1;
}

}  // namespace

// Zeroes the state word of each node whose kind is 18. Empty entries are skipped before their kind
// is read, and the state is found by the node's index in the table, not by its address.
TB_GUEST_SIGNED_FUNCTION(ResetModelNodesOfKind18, uint32_t model) {
  const NodeTable t = Nodes(base, model);
  for (int32_t i = 0; i < t.count; ++i) {
    const uint32_t node = Load32(base, t.address + 4 * static_cast<uint32_t>(i));
    if (node == 0 || model_tree::Kind(base, node) != kKindSwitch) continue;
    Store32(base, node_state(ctx, base, model, node), 0);
  }
}

// Writes states by fixed entry number, unlike the reset above, which searches by kind. Entries in
// neither list keep their state.
TB_GUEST_SIGNED_FUNCTION(SetModelNodesOfKind18, uint32_t model) {
  // The entries are fixed: a model with a shorter table has none of them.
  if (Nodes(base, model).count < kSwitchTableEntries) return;
  for (uint32_t e : kShownSwitches) SetNodeState(ctx, base, model, e, 1);
  for (uint32_t e : kHiddenSwitches) SetNodeState(ctx, base, model, e, 0);
}

// Turns both sticks into a cursor step: pick the stronger axis, apply a dead zone, curve the
// response, scale by speed and frame step, then clamp. scale is the guest address of a two-float
// factor, or 0 for the default vertical speed. An open debug menu leaves the cursor untouched.
TB_GUEST_SIGNED_FUNCTION(MenuStickInput, uint32_t scale) {
  if (SetupScreensCallsUp().debug_menu_is_open.Call(ctx, base) != 0) return;
  float x = axis(ctx, base, slots::PadAxis0), y = -axis(ctx, base, slots::PadAxis1);
  const float a = axis(ctx, base, slots::PadAxis4), b = -axis(ctx, base, slots::PadAxis5);
  // The choice is made per axis, so x can come from one stick and y from the other. On a tie the
  // first pair wins.
  if (std::fabs(a) > std::fabs(x)) x = a;
  if (std::fabs(b) > std::fabs(y)) y = b;
  const float k0 = ImageFloat(base, kConstA80), k1 = ImageFloat(base, kConstB84), k2 = ImageFloat(base, kConstAD8);
  auto length = [&](float px, float py) {
    return slots::FloatSqrt.Call(ctx, base, std::fmaf(py, py, px * px));
  };
  const float m = length(x, y);
  // The dead zone works on the length of the tilt, not on each axis, so the direction does not
  // matter.
  if (m < k1) {
    x = y = k0;
  } else {
    const int32_t outer = LoadS32(base, kStickOuterRadius);
    const float w = static_cast<float>(outer);
    if (m < w) {
      // Pulls lengths inside the outer radius down by an amount that shrinks to 0 at that radius,
      // so there is no jump where the unscaled range begins. Multiplying x and y by the same s
      // keeps the direction.
      float t = (w - m) * k1;
      t = t / static_cast<float>(outer - 20);
      t = m - t;
      const float s = t * (k2 / m);
      x = x * s;
      y = y * s;
    }
  }
  const float m2 = length(x, y);
  // Makes the new length kReversal times the square of the old one, so doubling the tilt
  // quadruples the speed and small tilts stay precise. The test keeps a centred stick away from
  // the division by m2.
  if (m2 > k0) {
    const float s = (ImageFloat(base, kReversal) * (m2 * m2)) / m2;
    x = x * s;
    y = y * s;
  }
  float dx = x * ImageFloat(base, kCursorSpeed), dy = y * ImageFloat(base, kCursorSpeed);
  // A caller's factor replaces kCursorSpeedY rather than adding to it, so such a caller must
  // include any vertical correction itself.
  if (scale != 0) {
    const auto& factor = View<Vec2>(base, scale);
    dx = factor.x * dx;
    dy = factor.y * dy;
  } else {
    dy = ImageFloat(base, kCursorSpeedY) * dy;
  }
  const float k4 = ImageFloat(base, kCursorStepScale), step = ImageFloat(base, kFrameStepFloat);
  if (dx != k0) StoreF32(base, kFrontEndCursorX, std::fmaf(dx * k4, step, LoadF32(base, kFrontEndCursorX)));
  // Runs even when the axis did not move, so a position written elsewhere is also brought within
  // limits.
  TB_CALL(ClampMenuCursorX);
  if (dy != k0) StoreF32(base, kFrontEndCursorY, std::fmaf(dy * k4, step, LoadF32(base, kFrontEndCursorY)));
  TB_CALL(ClampMenuCursorY);
}

TB_GUEST_SIGNED_FUNCTION(DrawMenuCursor) {
  // The float result arrives in register 1, so each size must be taken before the next call.
  slots::CurrentPlayerFloat4424.Call(ctx, base);
  const float sw = ImageFloat(base, kConst3724) * f(ctx, 1);
  slots::CurrentPlayerFloat4428.Call(ctx, base);
  const float sh = ImageFloat(base, kImpulseDecay) * f(ctx, 1);
  // The 16 bytes of locals hold two vectors, position at p and size at p + 8; the frame also
  // leaves room for arguments up to the thirteenth.
  GuestFrame frame(ctx, 16, 13);
  const uint32_t p = frame.locals(), s = p + 8;
  auto& at = View<Vec2>(base, p);
  at.x = LoadF32(base, kFrontEndCursorX);
  at.y = LoadF32(base, kFrontEndCursorY);
  auto& size = View<Vec2>(base, s);
  size.x = sw;
  size.y = sh;
  // Eight arguments go in the call's list and the ninth to thirteenth on the stack. The last two
  // parameters let the pad indicator pass its own words where the cursor passes zeros.
  auto quad = [&](uint32_t record, uint32_t r9, uint32_t r10) {
    const uint32_t words[5] = {255, 255, 255, 220, 2};
    for (unsigned i = 0; i < 5; ++i) SetStackArgument(base, ctx, 9 + i, words[i]);
    CallGuest(ctx, base, slots::DrawTextureRecordQuad,
              {record, p, s, Load32(base, record + 8), Load32(base, record + 12), 0, r9, r10});
  };
  quad(kAimSprite, 0, 0);
  const int32_t timer = LoadS32(base, kPadIndicatorTimer);
  const int32_t period = LoadS32(base, kPadIndicatorPeriod);
  // A period of 0 would divide by zero: it shows no indicator.
  if (timer <= 0 || period == 0) return;
  // Shows the indicator only in the later part of each period, which makes it blink as the timer
  // changes. With a period of 60 it is drawn for remainders 31 to 59. The low two bits of the pad
  // word are passed on separately, so pad 3 sends 1 and 2.
  const int32_t r = timer % period, h = period / 2;
  if (r > h) {
    const uint32_t pad = Load32(base, kMenuPadWord);
    quad(kPadIndicatorTexture, pad & 1, pad & 2);
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawPromptThird) {
  const uint32_t text = slots::TextById.Call(ctx, base, kBackPromptTextId);
  Store32(base, kBackPromptText, text);
  const auto [a, b] = Measure(ctx, base, text, Load32(base, kFontB), Load32(base, kStyleB), ImageFloat(base, kTextSize));
  // a is the text's height and b its width, and x is really the vertical position, passed second
  // to TextBlock. For a = 20 and b = 50 the text goes to 249, 399 and the bar covers 380 to 399 by
  // 241 to 307, whose middle is the same 274 the text is centred on.
  const int32_t ha = a / 2, hb = b / 2, x = 409 - ha;
  if (Load32(base, kBackHighlight) != 0)
    slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(x - a + 1), 241, static_cast<int32_t>(x), 307,
                                 kBarColour);
  // The flag is set just for this text and cleared straight after, so later text draws do not
  // inherit it. The bar comes earlier so that the text lies over it.
  slots::SetTextDrawFlag.Call(ctx, base, 1u);
  const uint32_t height = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  const uint32_t width = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  TextBlock(ctx, base, 274 - hb, x, text, Load32(base, kFontB), Load32(base, kStyleB), 255, height, width);
  slots::SetTextDrawFlag.Call(ctx, base, 0u);
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, kBackPromptPicture);
  const float k0 = ImageFloat(base, kConstA80), k2 = ImageFloat(base, kConstAD8);
  const float floats[10] = {k2, k2, k2, k2, ImageFloat(base, kBackPromptPictureParams),
                            ImageFloat(base, kBackPromptPictureParams + 4), ImageFloat(base, kBackPromptPictureParams + 8),
                            k0, k0, k2};
  for (unsigned i = 0; i < 10; ++i) ctx.fpr(1 + i).f64 = floats[i];
  // The eleventh float keeps what the caller left; the two words follow it.
  GuestFrame frame(ctx, 0, 14);
  // The texture takes the first argument place and the eleven floats the next eleven, which puts
  // these words at 13 and 14.
  SetStackArgument(base, ctx, 13, 1);
  SetStackArgument(base, ctx, 14, 2);
  CallGuest(ctx, base, slots::DrawImageQuad, {texture});
}

// Picks one of two text routines by kVariantMode. The variant one takes an extra packed colour
// after colour_word, so the arguments behind it shift by one place. The size is cut to a whole
// number for both.
TB_GUEST_SIGNED_FUNCTION(DrawMenuHelpText, uint32_t x_word, uint32_t y_word, uint32_t text, uint32_t font, uint32_t style,
                         uint32_t colour_word, uint32_t clip_width, uint32_t clip_height, uint32_t y_offset,
                         uint32_t spare, float text_size) {
  const uint32_t size = static_cast<uint32_t>(Truncate(text_size));
  const uint32_t r[8] = {x_word, y_word, text, font, style, colour_word, clip_width, clip_height};
  if (Load32(base, kVariantMode) == 0) {
    slots::DrawMenuTextBlock.Call(ctx, base, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], y_offset, spare, size);
    return;
  }
  // Packs red first and alpha last: bytes 16, 32, 48 with alpha 255 give 0x102030FF.
  const uint32_t colour = static_cast<uint32_t>(Load8(base, kHelpTextRgb)) << 24 |
                          static_cast<uint32_t>(Load8(base, kHelpTextRgb + 1)) << 16 |
                          static_cast<uint32_t>(Load8(base, kHelpTextRgb + 2)) << 8 | Load8(base, kHelpTextAlpha);
  slots::DrawMenuTextLines.Call(ctx, base, r[0], r[1], r[2], r[3], r[4], r[5], colour, r[6], r[7], y_offset, spare, size);
}

// Projects row k of the 12-byte point table to the screen and puts the cursor there with a small
// offset. It sets the position outright and does not clamp it.
TB_GUEST_SIGNED_FUNCTION(PlaceCursorOnMenuPoint, uint32_t k) {
  GuestFrame frame(ctx, 16);
  slots::ViewPointToScreen.Call(ctx, base, kMenuPointTable + 12 * k, frame.locals());
  StoreF32(base, kFrontEndCursorX, LoadF32(base, frame.locals()) - ImageFloat(base, kConstAD8));
  StoreF32(base, kFrontEndCursorY, LoadF32(base, frame.locals() + 4) + ImageFloat(base, kConstB84));
}

TB_GUEST_SIGNED_FUNCTION(DrawTitleScreenText, int32_t x, int32_t y, int32_t ax, int32_t ay, uint32_t text,
                         uint32_t font, uint32_t style) {
  const auto [a, b] = Measure(ctx, base, text, Load32(base, kFontA), Load32(base, kStyleA), ImageFloat(base, kTextSize));
  const int32_t width = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const int32_t height = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  // ax and ay count half-sizes: 0 starts the text at the point, 1 centres it and 2 ends it there.
  // A text 100 wide at x = 300 starts at 300, 250 or 200. Measure gives height first, hence b goes
  // with x and a with y.
  TextBlock(ctx, base, x - ax * b / 2, y - ay * a / 2, text, font, style, static_cast<uint32_t>(-1),
            static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

TB_GUEST_SIGNED_FUNCTION(NextSetupRow) {
  // Game type 2 has four rows, the others seven. The modulo also brings an index left over from
  // the longer list back in range: 5 under type 2 moves to 2.
  const int32_t rows = LoadS32(base, kGameTypeIndex) == 2 ? 4 : 7;
  Store32(base, kSetupRowIndex, static_cast<uint32_t>((LoadS32(base, kSetupRowIndex) + 1) % rows));
}

// Fills in defaults only where a value is still -1, so earlier choices survive a change of count.
// Player 2 would get character 2 and value row 5. Players at or beyond n are left as they are, and
// n of 0 stores just the count.
TB_GUEST_SIGNED_FUNCTION(SetFrontEndPlayerCount, int32_t n) {
  Store32(base, kFrontEndPlayerCount, static_cast<uint32_t>(n));
  for (int32_t p = 0; p < n; ++p) {
    const uint32_t at = 4 * static_cast<uint32_t>(p);
    if (LoadS32(base, kPlayerCharacter + at) == -1) Store32(base, kPlayerCharacter + at, static_cast<uint32_t>(p));
    if (LoadS32(base, kPlayerValueRow + at) == -1) Store32(base, kPlayerValueRow + at, 5);
  }
}

// Quitting or a dead player gives 0 at once. Otherwise each of the ten entries must be done,
// except those that are empty or meant for a higher difficulty; a stage with no applicable entry
// therefore counts as complete.
TB_GUEST_SIGNED_FUNCTION(StageObjectivesAllComplete) {
  if (Load32(base, kQuitToFrontEnd) != 0 || Load32(base, kPlayerDiedFlag) != 0) return 0;
  for (uint32_t i = 0; i < 10; ++i) {
    const uint32_t table = Load32(base, kStageObjectives);
    if (Load16(base, table + 8 + 4 * i) == 0) continue;
    // An entry is two halfwords, the second being the lowest difficulty it applies to. It is read
    // as signed, so 0xFFFF means -1 and excludes no difficulty from 0 up.
    const int32_t lowest = static_cast<int16_t>(Load16(base, table + 10 + 4 * i));
    if (static_cast<int32_t>(slots::CurrentDifficulty.Call(ctx, base)) < lowest) continue;
    if (static_cast<uint32_t>(slots::ObjectiveStatus.Call(ctx, base, static_cast<int32_t>(i))) != kSelectedObjective)
      return 0;
  }
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(ModifierListEntry, uint32_t id) {
  const uint32_t slot = slots::PrimaryPlayerSlot.Call(ctx, base);
  // The subtraction is unsigned, so id 0 wraps to a huge value and is refused along with ids above
  // 80.
  if (id - 1 > 79) return 0;
  const int32_t bit = unlock_bit(id);
  if (bit >= 0) return slots::IsModifierAvailable.Call(ctx, base, slot, static_cast<uint32_t>(bit));
  // These three ids have -1 in the bit table and depend on a finished stage instead. Any other id
  // without a bit gives 0.
  if (id == 17) return slots::FinishedStage17.Call(ctx, base, slot);
  if (id == 18) return slots::FinishedStage18.Call(ctx, base, slot);
  if (id == 19) return slots::FinishedStage19.Call(ctx, base, slot);
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(CursorOnBackRegion) {
  return static_cast<uint32_t>(LoadF32(base, kFrontEndCursorX) > ImageFloat(base, kPromptRegionLeft) &&
                               LoadF32(base, kFrontEndCursorY) > ImageFloat(base, kBackRegionTop));
}

// The upper limit is inclusive while CursorOnBackRegion starts strictly beyond it, so a cursor
// exactly on the shared edge belongs to this prompt and the two never overlap.
TB_GUEST_SIGNED_FUNCTION(CursorOnSecondPrompt) {
  const float y = LoadF32(base, kFrontEndCursorY);
  return static_cast<uint32_t>(LoadF32(base, kFrontEndCursorX) > ImageFloat(base, kPromptRegionLeft) &&
                               ImageFloat(base, kSecondPromptTop) < y && y <= ImageFloat(base, kBackRegionTop));
}

// Places the highlight just past the visible items. Item 6 is always left out, and item 1 when no
// modifier is available: with n = 7 and none available 5 remain, so a line height of 30 and a list
// top of 100 give y = 256.
TB_GUEST_SIGNED_FUNCTION(LayoutMenuItems, int32_t n) {
  int32_t visible = n;
  for (int32_t i = 0; i < n; ++i)
    if ((i == 1 && Load32(base, kAnyModifierAvailable) == 0) || i == 6) --visible;
  StoreF32(base, kMenuHighlightX, static_cast<float>(LoadS32(base, kMenuListX) - 24));
  StoreF32(base, kMenuHighlightY,
           static_cast<float>(visible * LoadS32(base, kMenuLineHeight) + LoadS32(base, kMenuListY) + 6));
}

// Tests each axis alone against the threshold MenuStickInput applies to the combined length. A
// diagonal tilt at 0.8 of it on both axes gives 0 here, although its length is about 1.13 times
// the threshold. A negative pad means none and gives 0.
TB_GUEST_SIGNED_FUNCTION(MenuStickSample, int32_t pad) {
  if (pad < 0) return 0;
  const float dead = ImageFloat(base, kConstB84);
  for (const PadAxisSlot* s : {&slots::PadAxis0, &slots::PadAxis1, &slots::PadAxis4, &slots::PadAxis5})
    if (std::fabs(static_cast<float>(s->Call(ctx, base, static_cast<uint32_t>(pad)))) > dead) return 1;
  return 0;
}

// Screens 8 to 14, 16 to 18 and 22 refuse; any other number, such as 15 or a negative one, allows
// it.
TB_GUEST_SIGNED_FUNCTION(ScreenAllowsPadTakeover, int32_t s) {
  const bool held = (s >= 8 && s <= 14) || (s >= 16 && s <= 18) || s == 22;
  return held ? 0 : 1;
}

TB_GUEST_SIGNED_FUNCTION(LobbyEntryDelayPassed) {
  if (slots::NetSessionActiveGet.Call(ctx, base) == 0) {
    return 1;
  }
  // Unsigned subtraction stays right when the clock wraps: entering at 0xFFFFFF00 and asking at
  // 0x1000 gives 4352, still short of 5000. Exactly 5000 counts as passed, and without an active
  // session there is no wait.
  const uint32_t elapsed = slots::NetTimeCachedGet.Call(ctx, base) - Load32(base, kLobbyEnterTime);
  return elapsed >= kLobbyDelay ? 1 : 0;
}
