// The one-line message naming what the player has taken, and the unit word of
// an ammunition line, from the text bank.
#include "render_text/text_bank.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/text16.h"
#include "stage_objects/setup_records.h"
#include "players/item_tables.h"
#include "stage_objects/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;

namespace tb {
namespace {

// 16-bit texts of the image whose addresses are not known yet.
constexpr uint32_t kBaseText = kUnplacedBase + 0x10010;     // start of a line without a lead-in
// Opens the line when kVariantMode is zero, but follows the item's name when it is nonzero.
constexpr uint16_t kTextLeadIn = 0xA400;
constexpr uint16_t kTextGeneralName = 0xA43B;
constexpr uint16_t kLineFeed = 0x000A;

uint32_t text(PPCContext& ctx, uint8_t* base, uint16_t id) { return slots::TextById.Call(ctx, base, id); }

// Writes the terminator first, so the append starts from an empty string. A size of zero or less
// leaves the buffer untouched.
void copy_text(uint8_t* base, uint32_t buffer, int32_t size, uint32_t source) {
  if (size <= 0) return;
  Store16(base, buffer, 0);
  AppendText16(base, buffer, size, source);
}

bool is_ammunition_item(int32_t code) {
  switch (code) {
    case 3: case 26: case 27: case 28: case 29: case 33: case 34: case 47: case 48: case 61: case 86: case 87:
    case 88:
      return true;
    default:
      return false;
  }
}

uint16_t item_name(int32_t code) {
  if (code == 2) return 0xA420;
  // Codes 4 to 17 map to consecutive texts, 4 to 0xA421 and 17 to 0xA42E. Later codes don't follow
  // that order and need the switch.
  if (code >= 4 && code <= 17) return static_cast<uint16_t>(code + 0xA41D);
  switch (code) {
    case 18: return 0xA431;
    case 19: return 0xA432;
    case 20: return 0xA436;
    case 21: return 0xA437;
    case 22: return 0xA433;
    case 24: return 0xA42F;
    case 25: return 0xA430;
    case 35: return 0xA434;
    case 36: return 0xA435;
    case 81: return 0xA438;
    case 82: return 0xA439;
    case 83: return 0xA43A;
    default: return kTextGeneralName;
  }
}

// The unit word for `amount` of an ammunition type, 0 none.
uint16_t unit_word(int32_t type, int32_t amount) {
  // One of an item can have its own word: type 15 gives 0xA403 for 1 and 0xA401 for 2 or 0. Types
  // 24 to 28 have no word.
  const bool one = amount == 1;
  if (type == 1 || type == 2 || type == 3 || type == 23) return 0xA401;
  if ((type >= 4 && type <= 14) || (type >= 17 && type <= 21)) return one ? 0xA402 : 0xA401;
  if (type == 15 || type == 16) return one ? 0xA403 : 0xA401;
  if (type == 22 || type == 29) return one ? 0xA404 : 0xA401;
  return 0;
}

}  // namespace
}  // namespace tb

// The setup test chooses the lead-in at the start when kVariantMode is zero, and the closing part
// at the end otherwise.
TB_GUEST_SIGNED_FUNCTION(FormatObjectMessage, uint32_t buffer, int32_t size, int32_t code) {
  const bool closes = Load32(base, kVariantMode) != 0;
  bool closing = false;
  if (!closes) {
    const bool lead_in = StageObjectsCallsUp().game_setup_value_is_three_or_one.Call(ctx, base) == 1;
    copy_text(base, buffer, size, lead_in ? text(ctx, base, kTextLeadIn) : kBaseText);
  } else {
    copy_text(base, buffer, size, kBaseText);
    closing = StageObjectsCallsUp().game_setup_value_is_three_or_one.Call(ctx, base) == 1;
  }
  // Ammunition returns here, so neither an item name nor the closing part is added by this
  // function.
  if (is_ammunition_item(code)) {
    const uint32_t type = slots::ItemAmmoType.Call(ctx, base, static_cast<int32_t>(code));
    slots::FormatAmmoMessage.Call(ctx, base, buffer, static_cast<int32_t>(size), type, 1u);
    return;
  }
  AppendText16(base, buffer, size, text(ctx, base, item_name(code)));
  // The size check also protects the unsigned cast below, where a negative size would become huge.
  if (!closing || size <= 0) return;
  const uint32_t length = Text16Length(base, buffer, static_cast<uint32_t>(size));
  // Drops one trailing line feed so the next text continues on the same line. With a length of 6
  // the last character is at byte offset 10; the length test stops the index wrapping on an empty
  // text.
  if (length > 0 && Load16(base, buffer + 2 * (length - 1)) == kLineFeed) Store16(base, buffer + 2 * (length - 1), 0);
  AppendText16(base, buffer, size, text(ctx, base, kTextLeadIn));
  if (Load16(base, kObjectClosingText) == 0)
    NoteUnplacedZero(kObjectClosingText, "kObjectClosingText, kBaseText",
                     "the objects' messages keep no lead text of their own and no closing text");
  AppendText16(base, buffer, size, kObjectClosingText);
}

TB_GUEST_SIGNED_FUNCTION(AppendAmmoUnitText, uint32_t buffer, int32_t size, int32_t type, int32_t amount) {
  // An id of 0 means no unit word, and the buffer then stays as it is.
  if (const uint16_t id = unit_word(type, amount); id != 0) AppendText16(base, buffer, size, text(ctx, base, id));
}
