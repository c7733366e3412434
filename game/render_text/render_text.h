#pragma once
// The 2D text API: a text object is created around a text and a font, each
// chain step sets one thing on it and writes it into a new handle, and the
// release of the handles draws the text once and destroys it. A handle is a
// guest word holding the object's address; the routines take its address.
#include "render_front/frame_words.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The game's main font (a font record's address).
inline constexpr uint32_t kMainFontWord = 0x830884BC;

// The base of every object with a table of two routines: slot 0 finishes
// (draws or measures), slot 1 destroys (object, flags; bit 0 frees).
struct RefCountedObject {
  be<uint32_t> table;
  be<int32_t> count;
};

// A font: its draw-state block, the font element bound to it, its size.
struct FontRecord {
  be<uint32_t> block;
  be<uint32_t> element;
  be<float> default_size;
};

// A text object carries no settings: they live in the font's block, shared
// by every text of that font. The measuring kind adds the two result words.
struct TextObject {
  RefCountedObject object;
  be<uint32_t> text;
  be<uint32_t> block;
  be<uint32_t> width_out;  // measuring kind only
  be<uint32_t> height_out;
};
static_assert(offsetof(TextObject, block) == 12 && offsetof(TextObject, height_out) == 20);

inline constexpr uint32_t kBaseObjectTable = 0x82002F2C;
inline constexpr uint32_t kTextDrawTable = 0x82002F38;
inline constexpr uint32_t kTextMeasureTable = 0x82002F40;
inline constexpr uint32_t kTextDrawObjectSize = 16;
inline constexpr uint32_t kTextMeasureObjectSize = 24;
// The measured extent is scaled by this before it is stored.
inline constexpr uint32_t kImageMeasureFactor = 0x8242030C;

// The timed overlay: shown flag, fade level, the pad that dismisses it.
inline constexpr uint32_t kTimedOverlayShown = 0x82F0E7E4;
inline constexpr uint32_t kTimedOverlayFadeLevel = 0x82F0E7E8;
inline constexpr uint32_t kTimedOverlayPad = 0x82420310;
inline constexpr uint32_t kImageTimedOverlayRate = 0x82420314;
// Its two lines: texts, position constants and text size.
inline constexpr uint32_t kImageOverlayTextFirst = 0x82002F58;
inline constexpr uint32_t kImageOverlayTextSecond = 0x82002F4C;
inline constexpr uint32_t kImageOverlayTextSize = 0x82420318;

// The timed message.
struct TimedMessageRecord {
  be<uint32_t> text_id;
  be<float> time_left;
  be<int32_t> style;
  uint8_t hold;
};
static_assert(offsetof(TimedMessageRecord, hold) == 12);
inline constexpr uint32_t kTimedMessage = 0x82420420;
// Message box styles, 20 bytes each.
struct MessageBoxStyle {
  be<float> x_offset, y_offset, x_factor, y_factor, wrap_width;
};
static_assert(sizeof(MessageBoxStyle) == 20);
inline constexpr uint32_t kImageMessageBoxStyles = 0x824203B8;
inline constexpr uint32_t kImageMessageTextSize = 0x8242041C;  // s32
inline constexpr uint32_t kImageMessageBoxAlpha = 0x82420430;
// Text ids the port never shows as a timed message.
inline constexpr uint32_t kSuppressedMessageFirst = 40352;
inline constexpr uint32_t kSuppressedMessageLast = 40353;

// The port's filter at the start of posting a timed message: true when the
// text id is one the port does not show.
bool TimedMessageFilterHook(uint32_t id);

inline constexpr uint32_t kImageBoxPadWidth = 0x82000AD4;

}  // namespace tb

// (handle address, font, text) -> the new text object in the handle.
TB_DECLARE_GUEST_SIGNED(TextCreate, 0x8209BCD8, uint32_t(uint32_t, uint32_t, uint32_t))
// Chain steps: (out handle address, in handle address, values...) -> the out
// handle address.
// f1 x, f2 y.
TB_DECLARE_GUEST_SIGNED(TextSetPosition, 0x8209BA00, uint32_t(uint32_t, uint32_t, float, float))
// red, green, blue, alpha 0..255.
TB_DECLARE_GUEST_SIGNED(TextSetColourRgba, 0x8209BB00, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// f1 size; sizes not above zero are ignored.
TB_DECLARE_GUEST_SIGNED(TextSetScale, 0x8209BBB8, uint32_t(uint32_t, uint32_t, float))
// (handle address): drops one reference; the last draws and destroys.
TB_DECLARE_GUEST_SIGNED(ObjectRelease, 0x8209B890, void(uint32_t))

// (handle address, font, text, address of the width s32, address of the
// height s32; f1 size, applied when above zero) -> a measuring text object.
TB_DECLARE_GUEST_SIGNED(TextCreateSized, 0x8209BD50, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float))
// (font): the font's block back to the font's defaults.
TB_DECLARE_GUEST_SIGNED(TextResetDrawState, 0x8209B7D8, void(uint32_t))
// (object, flags) -> the object, left on the base table; bit 0 frees it.
TB_DECLARE_GUEST_SIGNED(TextObjectDestroy, 0x8209BE00, uint32_t(uint32_t, uint32_t))  // also known as RefCountedObjectDestroy
// (object): the finish of each kind, run by the last release.
TB_DECLARE_GUEST_SIGNED(TextObjectDraw, 0x8209B8F8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TextObjectMeasure, 0x8209B948, void(uint32_t))
// More chain steps (out handle address, in handle address, values...).
// mode word.
TB_DECLARE_GUEST_SIGNED(TextSetDrawMode, 0x8209BA58, void(uint32_t, uint32_t, uint32_t))
// red, green, blue.
TB_DECLARE_GUEST_SIGNED(TextSetColourRgb, 0x8209BAA8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// colour word 0xRRGGBBAA.
TB_DECLARE_GUEST_SIGNED(TextSetColour, 0x8209BB58, void(uint32_t, uint32_t, uint32_t))
// f1 wrap width: wrapping on at that width.
TB_DECLARE_GUEST_SIGNED(TextSetWrapWidth, 0x8209BC18, uint32_t(uint32_t, uint32_t, float))
// address of 16 floats.
TB_DECLARE_GUEST_SIGNED(TextSetMatrix, 0x8209BC88, void(uint32_t, uint32_t, uint32_t))  // also known as TextSetStyleDirect

// The timed overlay's two lines, drawn while it is at full strength.
TB_DECLARE_GUEST_SIGNED(DrawTimedOverlayText, 0x8209C808, void())
// (pad index): the overlay shown, dismissed by that pad's X button.
TB_DECLARE_GUEST_SIGNED(ShowTimedOverlay, 0x8209C738, void(uint32_t))
// -> f1 the overlay's fade level.
TB_DECLARE_GUEST_SIGNED(TimedOverlayValue, 0x8209C908, double())

// (text id, hold byte, style; f1 duration): replaces the timed message.
TB_DECLARE_GUEST_SIGNED(PostTimedMessage, 0x8209DBD8, void(uint32_t, uint8_t, uint32_t, float))
// -> 1 while the message counts down or waits for a button.
TB_DECLARE_GUEST_SIGNED(TimedMessageActive, 0x8209DBF8, uint32_t())
// () -> f1: the message drawn when active, else 0.0.
TB_DECLARE_GUEST_SIGNED(DrawTimedMessage, 0x8209E0D0, float())
// (icon record or 0, text id, style; f1 y) -> f1 the icon y.
TB_DECLARE_GUEST_SIGNED(DrawTimedMessageBox, 0x8209DEB8, float(uint32_t, uint32_t, uint32_t, float))
// (size record or 0, text, style; f1 y0; r7..r10 addresses of the box x, y,
// width, height; stack positions 9..11 of the text x, text y, icon y) ->
// seven floats written, f1 the icon y.
TB_DECLARE_GUEST(LayoutMessageBox, 0x8209DCD0)  // also known as LayoutTimedMessage
