// The sixteen built-in tag handlers. Each takes (block, argument text, three
// float addresses, drawing flag); all but the character tag report an empty
// insertion (the zero float in the three results).
#include "consolelib/crt.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"

namespace {

using namespace tb;

// Turns the argument text of an inline tag into changes of the block's draw state, or into
// inserted characters. Each handler starts with begin_tag, which gathers the parameters and
// normally clears the three results, then reads its argument through scan or number_or_percentage
// and calls the matching setter. Handlers run both with the drawing flag clear and with it set;
// state changes apply in both cases except for the colour. An argument that cannot be read leaves
// the state as it was.
struct Tag {
  uint32_t block, argument, out[3], drawing;
};

// The results are cleared before the argument is looked at, so a handler that returns early has
// still reported its insertion. Pass report_empty as false when the handler has the results filled
// in some other way.
Tag begin_tag(const PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3, uint32_t drawing, bool report_empty = true) {
  Tag t{block, argument, {out1, out2, out3}, drawing};
  if (report_empty)
    for (uint32_t o : t.out) StoreF32(base, o, ImageFloat(base, kConstA80));
  return t;
}

// Both tests are needed: RunMarkupCommand passes the address of an empty string, not 0, for a tag
// without a value.
bool has_argument(const uint8_t* base, const Tag& t) {
  return t.argument != 0 && Load16(base, t.argument) != 0;
}

// Scans the argument by a format of the image into `count` words of a
// local frame; answers the number of values read (0 for no argument).
int32_t scan(PPCContext& ctx, uint8_t* base, const Tag& t, uint32_t format, uint32_t into,
             uint32_t count) {
  if (t.argument == 0) return 0;
  // The callers use 1, 2, 4 and 6. Any other count falls to the default, which passes six
  // addresses, so `into` must then have room for 24 bytes. The cast to signed keeps the
  // end-of-input answer of swscanf negative.
  switch (count) {
    case 1: return static_cast<int32_t>(CallGuest(ctx, base, slots::CrtSwscanf, {t.argument, format, into}));
    case 2:
      return static_cast<int32_t>(CallGuest(ctx, base, slots::CrtSwscanf, {t.argument, format, into, into + 4}));
    case 4:
      return static_cast<int32_t>(CallGuest(
          ctx, base, slots::CrtSwscanf, {t.argument, format, into, into + 4, into + 8, into + 12}));
    default:
      return static_cast<int32_t>(CallGuest(ctx, base, slots::CrtSwscanf,
                                            {t.argument, format, into, into + 4, into + 8,
                                             into + 12, into + 16, into + 20}));
  }
}

// A number, or a percentage when the argument holds '%'. False when a plain
// number could not be read.
bool number_or_percentage(PPCContext& ctx, uint8_t* base, const Tag& t, float& value) {
  if (t.argument == 0) return false;
  // The sign may stand anywhere in the argument. This path always answers true: wcstod gives 0
  // when no number leads the text, so "%" alone yields 0.
  if (CallGuest(ctx, base, slots::CrtWcschr, {t.argument, '%'}) != 0) {
    CallGuest(ctx, base, slots::CrtWcstod, {t.argument});
    // wcstod returns its double in f1, which has to be read before another guest call can
    // overwrite it.
    value = static_cast<float>(ctx.f1.f64) * ImageFloat(base, kConstF40);
    return true;
  }
  GuestFrame frame(ctx, 16);
  // An empty argument makes swscanf answer -1 and an unreadable one 0, hence the test for both.
  if (scan(ctx, base, t, kImageFormatFloat, frame.locals(), 1) <= 0) return false;
  value = LoadF32(base, frame.locals());
  return true;
}

void draw_fixed_text(PPCContext& ctx, uint8_t* base, const Tag& t, uint32_t text) {
  if (t.drawing != 0) CallGuest(ctx, base, slots::DrawStateDrawTextRange, {t.block, text, 0, 1});
}

}  // namespace

// Sets both axes to the same value. The drawing flag is not consulted, so the scale is also in
// force while text is being measured.
TB_GUEST_SIGNED_FUNCTION(MarkupCmdScale, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3,
                         uint32_t drawing) {
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing);
  float v;
  if (number_or_percentage(ctx, base, t, v)) slots::DrawStateSetScales.Call(ctx, base, t.block, v, v);
}

// The vertical scale is left out of the call; TextTagScaleY is the counterpart.
TB_GUEST_SIGNED_FUNCTION(TextTagScaleX, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3,
                         uint32_t drawing) {
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing);
  float v;
  if (number_or_percentage(ctx, base, t, v)) slots::DrawStateSetScaleX.Call(ctx, base, t.block, v);
}

TB_GUEST_SIGNED_FUNCTION(TextTagScaleY, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3,
                         uint32_t drawing) {
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing);
  float v;
  if (number_or_percentage(ctx, base, t, v)) slots::DrawStateSetScaleY.Call(ctx, base, t.block, v);
}

// Takes a plain number and has no percentage branch, unlike the scale tags.
TB_GUEST_SIGNED_FUNCTION(TextTagSize, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3,
                         uint32_t drawing) {
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing);
  GuestFrame frame(ctx, 16);
  if (scan(ctx, base, t, kImageFormatFloat, frame.locals(), 1) == 1)
    slots::DrawStateSetSize.Call(ctx, base, t.block, LoadF32(base, frame.locals()));
}

TB_GUEST_SIGNED_FUNCTION(TextTagColour, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3,
                         uint32_t drawing) {
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing);
  // The colour is set in drawing mode alone; the results have already been cleared by begin_tag at
  // this point.
  if (t.drawing == 0) return;
  GuestFrame frame(ctx, 16);
  const uint32_t v = frame.locals();
  // Four values or nothing: a partly readable colour is dropped as a whole.
  if (scan(ctx, base, t, kImageFormatFourInts, v, 4) != 4) return;
  const auto& rgba = View<be<uint32_t>[4]>(base, v);  // the scanned values
  // Each component keeps its low byte, so 300 becomes 44 and -1 becomes 255.
  slots::DrawStateSetColourRgba.Call(ctx, base, t.block, static_cast<uint8_t>(rgba[0] & 0xFF),
                                     static_cast<uint8_t>(rgba[1] & 0xFF), static_cast<uint8_t>(rgba[2] & 0xFF),
                                     static_cast<uint8_t>(rgba[3] & 0xFF));
}

TB_GUEST_SIGNED_FUNCTION(TextTagAlign, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3,
                         uint32_t drawing) {
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing);
  if (t.argument == 0) return;
  // Indexed by the keyword's place in kImageAlignKeywords, whose order differs from the mode
  // numbers: the second keyword gives mode 2 and the third gives mode 1.
  static constexpr uint32_t kModes[4] = {0, 2, 1, 3};
  for (int k = 0; k < 4; ++k) {
    // The comparison is exact, including case. An unknown keyword falls out of the loop and the
    // mode stays.
    if (CallGuest(ctx, base, slots::CrtWcscmp, {t.argument, kImageAlignKeywords[k]}) == 0) {
      slots::DrawStateSetDrawMode.Call(ctx, base, t.block, kModes[k]);
      return;
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(MarkupCmdSpacingCount, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2,
                         uint32_t out3, uint32_t drawing) {
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing);
  GuestFrame frame(ctx, 16);
  // The scanned word is turned into a signed integer before the float, so "-2" gives -2.0 and not
  // 4294967294.
  if (scan(ctx, base, t, kImageFormatInt, frame.locals(), 1) == 1)
    slots::DrawStateSetCharSpacing.Call(ctx, base, t.block,
                                        static_cast<float>(static_cast<int32_t>(Load32(base, frame.locals()))));
}

TB_GUEST_SIGNED_FUNCTION(TextTagLineSpacing, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3,
                         uint32_t drawing) {
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing);
  GuestFrame frame(ctx, 16);
  // Converted through a signed integer as in MarkupCmdSpacingCount, which lets a negative line
  // spacing through.
  if (scan(ctx, base, t, kImageFormatInt, frame.locals(), 1) == 1)
    slots::DrawStateSetLineSpacing.Call(ctx, base, t.block,
                                        static_cast<float>(static_cast<int32_t>(Load32(base, frame.locals()))));
}

// Three outcomes: an empty argument switches the shadow off, six readable values set and enable
// it, and anything in between changes nothing.
TB_GUEST_SIGNED_FUNCTION(TextTagShadow, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3,
                         uint32_t drawing) {
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing);
  if (!has_argument(base, t)) {
    slots::DrawStateSetShadowEnable.Call(ctx, base, t.block, static_cast<uint8_t>(0));
    return;
  }
  GuestFrame frame(ctx, 32);
  const uint32_t v = frame.locals();
  if (scan(ctx, base, t, kImageFormatShadow, v, 6) != 6) return;
  // The scanned values: the offset's two floats, then the colour's four words.
  struct Shadow {
    // The members must follow the addresses scan passes: the offset at 0 and 4, the colour words
    // from 8 to 20. These 24 bytes fit the frame of 32.
    be<float> dx, dy;
    be<uint32_t> rgba[4];
  };
  const auto& shadow = View<Shadow>(base, v);
  slots::DrawStateSetShadowColour.Call(ctx, base, t.block, static_cast<uint8_t>(shadow.rgba[0] & 0xFF),
                                       static_cast<uint8_t>(shadow.rgba[1] & 0xFF),
                                       static_cast<uint8_t>(shadow.rgba[2] & 0xFF),
                                       static_cast<uint8_t>(shadow.rgba[3] & 0xFF));
  slots::DrawStateSetShadowOffset.Call(ctx, base, t.block, shadow.dx.get(), shadow.dy.get());
  // Enabled last, once colour and offset are in place.
  slots::DrawStateSetShadowEnable.Call(ctx, base, t.block, static_cast<uint8_t>(1));
}

TB_GUEST_SIGNED_FUNCTION(TextTagIntPair, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3,
                         uint32_t drawing) {
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing);
  GuestFrame frame(ctx, 16);
  const uint32_t v = frame.locals();
  // Both numbers are required; they are read as signed, so negative values pass through to the
  // setter.
  if (scan(ctx, base, t, kImageFormatTwoInts, v, 2) != 2) return;
  const auto& pair = View<be<int32_t>[2]>(base, v);
  slots::DrawStateSetValuePair.Call(ctx, base, t.block, static_cast<float>(pair[0].get()),
                                    static_cast<float>(pair[1].get()));
}

TB_GUEST_SIGNED_FUNCTION(MarkupCmdCharacter, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3,
                         uint32_t drawing) {
  // The results are not cleared here because the measuring call below receives their addresses.
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing, false);
  uint16_t code = 0;
  if (t.argument != 0) {
    // wtoi answers 0 for text that is not a number, which sends the argument on to the names. The
    // code is cut to 16 bits: "65601" becomes 65.
    code = static_cast<uint16_t>(CallGuest(ctx, base, slots::CrtWtoi, {t.argument}));
    // The loop ends as soon as a name has supplied a code. Without a match the code stays 0 and is
    // still measured.
    for (int k = 0; code == 0 && k < 4; ++k)
      if (CallGuest(ctx, base, slots::CrtWcscmp, {t.argument, kImageCharacterNames[k]}) == 0)
        code = kCharacterNameCodes[k];
  }
  GuestFrame frame(ctx, 16);
  const uint32_t one = frame.locals();
  Store16(base, one, code);
  const uint32_t element = View<DrawStateBlock>(base, t.block).element;
  // Measured in both modes, so the caller learns the character's size whether or not it is drawn.
  text::CallSlot(ctx, base, element, kFontSlotMeasure,
                 {element, code, t.block + kTextStateOffset, t.block + kMeasureTableOffset, t.out[0],
                  t.out[1], t.out[2]});
  if ((t.drawing & 0xFF) != 0) {
    // The terminator after the code makes a one-character string in the frame.
    Store16(base, one + 2, 0);
    CallGuest(ctx, base, slots::DrawStateDrawTextRange, {t.block, one, 0, 1});
  }
}

TB_GUEST_SIGNED_FUNCTION(TextTagSmallCaps, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3,
                         uint32_t drawing) {
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing);
  // An empty argument means off here; the scale is not touched in that case.
  if (!has_argument(base, t)) {
    slots::DrawStateSetSmallCaps.Call(ctx, base, t.block, static_cast<uint8_t>(0));
    return;
  }
  float v;
  // The value is read before anything is set, so an unreadable one neither enables small caps nor
  // alters their scale.
  if (!number_or_percentage(ctx, base, t, v)) return;
  slots::DrawStateSetSmallCaps.Call(ctx, base, t.block, static_cast<uint8_t>(1));
  slots::DrawStateSetSmallCapsScale.Call(ctx, base, t.block, v);
}

// Ignores its argument and takes the scale from an image constant, replacing one set earlier by
// TextTagSmallCaps.
TB_GUEST_SIGNED_FUNCTION(MarkupCmdSmallCapsOn, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2,
                         uint32_t out3, uint32_t drawing) {
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing);
  slots::DrawStateSetSmallCaps.Call(ctx, base, t.block, static_cast<uint8_t>(1));
  slots::DrawStateSetSmallCapsScale.Call(ctx, base, t.block, ImageFloat(base, kConstAD8));
}

// Clears the switch but leaves the stored scale.
TB_GUEST_SIGNED_FUNCTION(TextTagSmallCapsOff, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2,
                         uint32_t out3, uint32_t drawing) {
  const Tag t = begin_tag(ctx, base, block, argument, out1, out2, out3, drawing);
  slots::DrawStateSetSmallCaps.Call(ctx, base, t.block, static_cast<uint8_t>(0));
}

// begin_tag is evaluated as an argument, so the results are cleared even when draw_fixed_text has
// nothing to draw.
TB_GUEST_SIGNED_FUNCTION(TextTagInsertA, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3,
                         uint32_t drawing) { draw_fixed_text(ctx, base, begin_tag(ctx, base, block, argument, out1, out2, out3, drawing), kImageInsertTextA); }

// Same path as TextTagInsertA with the second fixed text.
TB_GUEST_SIGNED_FUNCTION(TextTagInsertB, uint32_t block, uint32_t argument, uint32_t out1, uint32_t out2, uint32_t out3,
                         uint32_t drawing) { draw_fixed_text(ctx, base, begin_tag(ctx, base, block, argument, out1, out2, out3, drawing), kImageInsertTextB); }
