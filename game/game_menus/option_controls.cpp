// The controls and options pages' widgets: one option changed by left,
// right or select, the control layout row, the level slider and the sound
// volume bar.
#include <algorithm>

#include "active_objects/active_objects.h"
#include "game_menus/in_game_menu_port_hooks.h"
#include "game_menus/upper_calls.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_page_draws.h"
#include "game_menus/menu_pad.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "players/profile_progress.h"
#include "players/player_slots.h"
#include "players/player_options.h"
#include "render_immediate/render_immediate.h"
#include "render_text/text_chain.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::menu_calls;

namespace {

// Turns pad input into changed option values and draws two of the widgets. ChangeOptionByIndex
// reads one action, works out the next value and stores it as option bits, while
// ControlLayoutSelector handles and draws its row in one call. VolumeSliderPage places the volume
// in a word of its guest frame, lets AdjustMenuLevel change that word, writes it back and draws
// the bar from it. Horizontal steps on the option and layout rows clear kMenuStickReadyH, the word
// they share with the menu stick.
constexpr uint32_t kOptionBitOfIndex[] = {3, 4, 5, 6, 7, 8, 9, 18};
constexpr uint32_t kOptionIndexCount = 10;
constexpr uint32_t kLayoutRecordSize = 20;
constexpr int32_t kLayoutsOffered = 4;
constexpr int32_t kLevelTop = 32767, kLevelButtonStep = 1024;
constexpr int32_t kStickDeadZone = 20, kStickFull = 80, kStickSpan = 60;
constexpr uint32_t kEmptyBarColour = 0x204020E0;

enum class Action { kNone, kLeft, kRight, kSelect };

// The new value of an option, or -1 for no change.
int32_t changed_value(Action a, int32_t v, bool three_valued) {
  switch (a) {
    // Left and right stop at the ends, while select wraps: 0, 1, 2, 0 with three values and 0, 1,
    // 0 with two. Values outside 0..2 give -1 for every action.
    case Action::kLeft: return v == 1 ? 0 : v == 2 ? 1 : -1;
    case Action::kRight: return v == 0 ? 1 : (v == 1 && three_valued) ? 2 : -1;
    case Action::kSelect: return v == 0 ? 1 : v == 1 ? (three_valued ? 2 : 0) : v == 2 ? 0 : -1;
    default: return -1;
  }
}

void set_primary_bit(PPCContext& ctx, uint8_t* base, uint32_t bit, bool on) {
  // A slot of 0 means there is no primary player, and the bit is then left unset.
  const uint32_t slot = slots::PrimaryPlayerSlot.Call(ctx, base);
  if (slot != 0) slots::SetPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(bit), on ? 1u : 0u);
}

void box(PPCContext& ctx, uint8_t* base, uint32_t colour, float x0, float y0, float x1, float y1) {
  slots::DrawBox.Call(ctx, base, colour, x0, y0, x1, y1, 0u, 0u);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ChangeOptionByIndex, uint32_t player, uint32_t requested) {
  uint32_t index;
  {
    GuestFrame frame(ctx, 16);
    // The hook gets the address of the index, not its value, so the index is read back after the
    // call. An answer of 1 ends the step with nothing changed.
    Store32(base, frame.locals(), requested);
    if (CallGuest(ctx, base, slots::OptionsCentreDotHook, {player, frame.locals()}) == 1) return;
    index = Load32(base, frame.locals());
  }
  const uint32_t pad = slots::UserIndexForPlayer.Call(ctx, base, player);
  Action action = Action::kNone;
  // Left is tested before right and right before select, so a call makes one change even when
  // several inputs are down.
  if (slots::PadButtonPressed.Call(ctx, base, pad, menu_pad::kLeft) != 0 ||
      slots::MenuStickLeft.Call(ctx, base) != 0) {
    action = Action::kLeft;
  } else if (slots::PadButtonPressed.Call(ctx, base, pad, menu_pad::kRight) != 0 ||
             slots::MenuStickRight.Call(ctx, base) != 0) {
    action = Action::kRight;
  } else if (slots::PadButtonPressed.Call(ctx, base, pad, menu_pad::kSelect) != 0) {
    action = Action::kSelect;
  }
  if (action == Action::kNone) return;
  const int32_t v = static_cast<int32_t>(slots::GetPlayerOptionByIndex.Call(ctx, base, player, index));
  const bool three_valued = Load16(base, kOptionThirdValueFlags + 8 * index) != 0;
  const int32_t next = changed_value(action, v, three_valued);
  // At an end of the range the stick word and the sound are left alone, since nothing changed.
  if (next < 0) return;
  if (index < 8) {
    const uint32_t slot = slots::PlayerSlotByPlayer.Call(ctx, base, player);
    // Indexes 0..7 are single bits found through the table, for example index 7 is bit 18. Only
    // the value 1 sets the bit.
    if (slot != 0) slots::SetPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(kOptionBitOfIndex[index]),
                                                  next == 1 ? 1u : 0u);
  } else if (index == 8) {
    // Three values kept in two bits of the primary slot: 1 sets bit 10, 2 sets bit 11 and 0 clears
    // both. Writing both bits each time keeps them from being set together.
    set_primary_bit(ctx, base, 11, next == 2);
    set_primary_bit(ctx, base, 10, next == 1);
  } else if (index == 9) {
    // Here value 1 is bit 13 and value 2 is bit 12, so the pairing differs from index 8.
    set_primary_bit(ctx, base, 13, next == 1);
    set_primary_bit(ctx, base, 12, next == 2);
  }
  static_assert(kOptionIndexCount == 10);
  Store32(base, kMenuStickReadyH, 0);
  Sound(ctx, base, kMenuOptionSound, kInGameMenuSourceName, 4219);
}

TB_GUEST_SIGNED_FUNCTION(AdjustMenuLevel, uint32_t word) {
  // The level is held as a signed 32-bit number while it changes, so a step below 0 reaches the
  // clamp as a negative value instead of wrapping round.
  int32_t v = Load16(base, word);
  const int32_t s = ToS32(Axis(ctx, base, slots::PadAxis0));
  if (Held(ctx, base, menu_pad::kRaise)) {
    v += kLevelButtonStep;
  } else if (Held(ctx, base, menu_pad::kLower)) {
    v -= kLevelButtonStep;
  }
  int32_t d = 0;
  // Beyond 80 the push counts as 60, and between 20 and 80 the dead zone is subtracted. The two
  // meet at 80, where 80 - 20 = 60, so the speed does not jump.
  if (s > kStickFull) {
    d = kStickSpan;
  } else if (s < -kStickFull) {
    d = -kStickSpan;
  } else if (s > kStickDeadZone) {
    d = s - kStickDeadZone;
  } else if (s < -kStickDeadZone) {
    d = s + kStickDeadZone;
  }
  // A stick at 50 gives d = 30 and a step of 30 * 2048 / 80 = 768; a full push gives 1536 for each
  // call.
  v += d * 2048 / kStickFull;
  v = std::clamp(v, 0, kLevelTop);
  Store16(base, word, static_cast<uint16_t>(v));
}

TB_GUEST_SIGNED_FUNCTION(ControlLayoutSelector, int32_t y) {
  const uint32_t me = slots::GetCurrentPlayerIndex.Call(ctx, base);
  int32_t layout = static_cast<int32_t>(slots::GetPlayerControlLayout.Call(ctx, base, me));
  // Only the focused row reads the pad; the names are drawn in either case.
  const bool focused = Load32(base, kInGameMenuFocus) == 0;
  if (focused) {
    if (Left(ctx, base)) {
      // Left and right stop at the first and last layout, while select goes from 3 back to 0.
      layout = std::max(layout - 1, 0);
      Store32(base, kMenuStickReadyH, 0);
      Sound(ctx, base, kMenuOptionSound, kInGameMenuSourceName, 3391);
    } else if (Right(ctx, base)) {
      layout = std::min(layout + 1, kLayoutsOffered - 1);
      Store32(base, kMenuStickReadyH, 0);
      Sound(ctx, base, kMenuOptionSound, kInGameMenuSourceName, 3399);
    } else if (Pressed(ctx, base, menu_pad::kSelect)) {
      layout = (layout + 1) % kLayoutsOffered;
      Sound(ctx, base, kMenuOptionSound, kInGameMenuSourceName, 3404);
    }
    // Stored on every focused call, changed or not.
    slots::SetPlayerControlLayout.Call(ctx, base, me, static_cast<uint32_t>(layout));
  }
  const uint32_t font = Load32(base, kMessageWord);
  for (int32_t i = 0; i < kLayoutsOffered; ++i) {
    const uint32_t colour = i != layout ? Load32(base, kMenuTextColourDim)
                            : focused   ? Load32(base, kMenuTextColourHigh)
                                        : Load32(base, kMenuTextColour);
    const uint32_t name =
        slots::TextById.Call(ctx, base, Load16(base, kControlLayoutTable + kLayoutRecordSize * i));
    int32_t w = 0;
    {
      GuestFrame sizes(ctx, 16);
      Store32(base, sizes.locals(), 0);
      {
        // The measuring chain has a scope of its own, and the width it leaves in the first frame
        // word is read after that scope closes.
        TextChain measure(ctx, base);
        measure.CreateSized(font, name, sizes.locals(), sizes.locals() + 4, ImageFloat(base, kImageMinusOne));
      }
      w = static_cast<int32_t>(Load32(base, sizes.locals()));
    }
    // The table holds centre positions, so half the width is taken off: centre 300 and width 90
    // start the text at 255.
    const int32_t x = static_cast<int32_t>(Load32(base, kLayoutNameCentres + 4 * i)) - w / 2;
    TextChain chain(ctx, base);
    chain.Create(font, name);
    chain.Step(slots::TextSetPosition, {static_cast<float>(x), static_cast<float>(y)});
    chain.Step(slots::TextSetColour, {}, colour);
  }
}

TB_GUEST_SIGNED_FUNCTION(VolumeSliderPage) {
  const uint32_t slot = slots::PrimaryPlayerSlot.Call(ctx, base);
  GuestFrame frame(ctx, 16);
  const uint32_t level_word = frame.locals();
  // The stored volume is one byte and the slider works on 16 bits: 64 becomes 16384. Writing back
  // drops the low byte, so one button step gives 17408 and stores 68.
  Store16(base, level_word, static_cast<uint16_t>(MenusCallsUp().volume_a_read.Call(ctx, base, slot) << 8));
  if (Load32(base, kOptionsPageRow) == 1) slots::AdjustMenuLevel.Call(ctx, base, level_word);
  const uint32_t level = Load16(base, level_word);
  const float frac = ImageFloat(base, kStickFloatFactor) * static_cast<float>(level);
  MenusCallsUp().volume_a_write.Call(ctx, base, slot, level >> 8);
  // Read back after the write, so the sound effects get the stored volume and not the finer slider
  // level.
  const uint32_t b = MenusCallsUp().volume_a_read.Call(ctx, base, slot);
  slots::SetSoundEffectsVolume.Call(ctx, base, b << 8);
  const float left = ImageFloat(base, kVolumeSliderLeft), width = ImageFloat(base, kVolumeSliderWidth);
  const float top = ImageFloat(base, kSliderTop), height = ImageFloat(base, kSliderHeight);
  // Each colour part is a scale times the fraction plus an offset, cut to its low byte so that it
  // cannot spill into its neighbours when the colour word is put together.
  const uint32_t c1 = static_cast<uint32_t>(
      ToS32(std::fmaf(frac, ImageFloat(base, kSliderRedScale), ImageFloat(base, kInGameOptionsLabelX)))) & 0xFFu;
  const uint32_t c2 = static_cast<uint32_t>(
      ToS32(std::fmaf(frac, ImageFloat(base, 0x82003DA0), ImageFloat(base, kViewFadeWidthScale)))) & 0xFFu;
  const float filled = left + width * frac;
  box(ctx, base, (c1 << 24) | (c2 << 16) | (c1 << 8) | 0xE0u, left, top, filled, top + height);
  const float rest = width * (ImageFloat(base, kConstAD8) - frac);
  // The empty part begins where the filled part ends, so the two boxes meet without a gap.
  box(ctx, base, kEmptyBarColour, filled, top, filled + rest, top + height);
}
