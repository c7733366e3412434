#pragma once
// The 2D text engine of the device layer: the draw-state block and its text
// state, the font element interface, text layout with word wrap, line-break
// rules and inline tags, and the drawing of a laid-out text. Texts are UTF-16
// with big-endian code units, ending with a 0 unit. The block setters already
// declared with the device layer live in render_device.h.
#include <cstring>
#include <initializer_list>

#include "render_device/render_device.h"
#include "tb_pch.h"
#include "text_engine/font_kinds.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// One entry of a per-character handler table (256 entries, hashed by id).
struct HandlerEntry {
  be<uint16_t> id;
  uint8_t unused[2];
  be<uint32_t> handler;
  be<uint32_t> argument;
};
static_assert(sizeof(HandlerEntry) == 12);

// The 512-byte text state of a block; the font elements read it.
struct TextState {
  be<float> matrix[16];          // +0 screen matrix
  uint8_t block64[64];           // +64
  be<float> matrix2[16];         // +128
  uint8_t vectors[64];           // +192
  be<float> design_width;        // +256
  be<float> design_height;       // +260
  be<float> screen_scale_x;      // +264
  be<float> screen_scale_y;      // +268
  be<float> screen_width;        // +272
  be<float> screen_height;       // +276
  be<float> plane[13];           // +280..+328: plane, quad scale, clip rectangle
  be<float> pen_x;               // +332
  be<float> base_y;              // +336
  be<float> line_y;              // +340
  be<float> box_left;            // +344
  be<float> scale_x;             // +348
  be<float> scale_y;             // +352
  be<float> spacing_unit;        // +356
  be<float> char_spacing;        // +360
  be<float> line_spacing;        // +364
  be<float> line_height_factor;  // +368
  be<float> shadow_dx;           // +372
  be<float> shadow_dy;           // +376
  be<float> f380;                // +380
  be<float> depth_z;             // +384
  be<float> box_right;           // +388
  be<float> tab_width;           // +392
  be<uint32_t> alignment;        // +396: 0 left, 1 centre, 2 right, 3 justified
  be<float> small_caps_scale;    // +400
  be<uint32_t> break_flags;      // +404: 1 forbidden sets, 4 Hangul as letters
  be<float> pair[2];             // +408
  be<uint16_t> replacement;      // +416
  uint8_t unused418[2];
  be<float> fixed_advance;       // +420
  uint8_t shadow_colour[4];      // +424
  be<float> colour[4];           // +428
  uint8_t colour_bytes[4];       // +444
  uint8_t wrap;                  // +448
  uint8_t relative_to_pen;       // +449
  uint8_t small_caps;            // +450
  uint8_t projection;            // +451
  uint8_t proportional;          // +452
  uint8_t switches453[2];        // +453, +454
  uint8_t shadow_on;             // +455
  uint8_t pixel_shader;          // +456
  uint8_t drawing_shadow;        // +457
  uint8_t clip_on;               // +458
  uint8_t clip_show;             // +459
  uint8_t clip_changed;          // +460
  uint8_t unused461[3];
  be<float> f464;                // +464
  be<float> f468[4];             // +468
  be<float> f484[2];             // +484
  be<float> half_factor;         // +492
  uint8_t b496[3];               // +496..+498
  uint8_t unused499[13];
};
static_assert(sizeof(TextState) == 512);
static_assert(offsetof(TextState, pen_x) == 332 && offsetof(TextState, box_right) == 388);
static_assert(offsetof(TextState, replacement) == 416 && offsetof(TextState, colour) == 428);
static_assert(offsetof(TextState, wrap) == 448 && offsetof(TextState, clip_changed) == 460);
static_assert(offsetof(TextState, f464) == 464 && offsetof(TextState, b496) == 496);

// A font's 2D draw-state block.
struct DrawStateBlock {
  be<uint32_t> depth;            // +0 nested drawing passes
  be<uint32_t> element;          // +4 the font element
  be<uint32_t> handler_words[2]; // +8 handed to the element's run drawing
  be<uint32_t> shadow_words[2];  // +16 used in their place for a shadow copy
  be<uint32_t> line_callback;    // +24 (routine word, 0 for none)
  be<uint32_t> line_callback_argument;  // +28
  HandlerEntry draw_table[256];  // +32
  HandlerEntry measure_table[256];  // +3104
  be<uint32_t> word6176;
  uint8_t unused6180[12];
  TextState state;               // +6192
  uint8_t tags_on;               // +6704
  uint8_t busy;                  // +6705 a layout or drawing is under way
  uint8_t unused6706[14];
};
static_assert(sizeof(DrawStateBlock) == 6720);
static_assert(offsetof(DrawStateBlock, measure_table) == 3104);
static_assert(offsetof(DrawStateBlock, state) == 6192 && offsetof(DrawStateBlock, busy) == 6705);
inline constexpr uint32_t kTextStateOffset = 6192;
inline constexpr uint32_t kMeasureTableOffset = 3104;
inline constexpr uint32_t kHandlerWordsOffset = 8;

// One laid-out line.
struct TextLine {
  be<uint32_t> start;
  be<float> width;
  be<float> height;
  be<float> gap;    // added at each break character (justified text)
  be<float> depth;  // the line's vertical offset when drawn
};
static_assert(sizeof(TextLine) == 20);

// One inline tag found in the text.
struct TextTagRecord {
  be<uint32_t> start;
  be<uint32_t> length;   // through the closing character
  be<uint32_t> handler;  // 0 when the name is not registered
  be<uint32_t> argument;
  be<uint32_t> argument_length;
};
static_assert(sizeof(TextTagRecord) == 20);

inline constexpr uint32_t kInlineLines = 50;
inline constexpr uint32_t kInlineTags = 30;

// The records of a layout (what its routines take: the layout + 8).
struct TextRecords {
  TextLine lines[kInlineLines];
  TextTagRecord tags[kInlineTags];
  be<uint32_t> more_lines;
  be<uint32_t> more_tags;
  be<uint32_t> line_count;
  be<uint32_t> tag_count;
  be<uint32_t> line_capacity;
  be<uint32_t> tag_capacity;
};
static_assert(offsetof(TextRecords, more_lines) == 1600 && sizeof(TextRecords) == 1624);

// A layout, built on its user's stack.
struct TextLayout {
  be<uint32_t> block;
  be<uint32_t> text;
  TextRecords records;
  be<float> kept;  // +1632
};
static_assert(offsetof(TextLayout, records) == 8 && sizeof(TextLayout) == 1636);
inline constexpr uint32_t kTextLayoutFrame = 1648;

// The copy of a text state a layout keeps while tags change the live one.
struct SavedTextState {
  be<uint32_t> block;
  uint8_t unused4[12];
  TextState copy;  // +16
  uint8_t busy;    // +528 the block's busy byte
  uint8_t unused529[15];
};
static_assert(offsetof(SavedTextState, copy) == 16 && offsetof(SavedTextState, busy) == 528 &&
              sizeof(SavedTextState) == 544);
inline constexpr uint32_t kSavedStateCopy = 16;
inline constexpr uint32_t kSavedStateSize = 544;

// The head of a font resource of the game data: the kind's type name, then
// what the kinds' constructors take from it.
struct FontResource {
  char type_name[24];
  be<uint32_t> data;    // +24 the element's font data
  be<uint32_t> styles;  // +28 style table (the glyph-table font's faces)
  uint8_t flag;         // +32 the glyph-table font's shader flag
};
static_assert(offsetof(FontResource, data) == 24 && offsetof(FontResource, styles) == 28 &&
              offsetof(FontResource, flag) == 32);

// Font element: the table of routines at +0, reached by slot number.
struct FontElement {
  be<uint32_t> table;
  be<uint32_t> data;    // the font data (resource +24)
  be<uint32_t> style;   // current style index
  be<uint32_t> device;  // while drawing
};
inline constexpr uint32_t kFontElementTable = 0x820636E0;
enum FontSlot : uint32_t {
  kFontSlotDestroy = 0,
  kFontSlotDrawRun = 2,
  kFontSlotMeasure = 3,
  kFontSlotFixedAdvance = 7,
  kFontSlotHeight = 17,
  kFontSlotSpaceAdvance = 18,
  kFontSlotReplacement = 23,
  kFontSlotBeginDraw = 31,
  kFontSlotEndDraw = 32,
};
// Font type names (8-bit texts of the image) and the kinds' sizes.
inline constexpr uint32_t kImageShaderFontName = 0x820008EC;
inline constexpr uint32_t kImageMeshFontName = 0x82062FEC;
inline constexpr uint32_t kImageAtlasFontSizeName = 0x820660A4;
inline constexpr uint32_t kImageAtlasFontName = 0x820660B8;
inline constexpr uint32_t kImageFontTypeSuffix = 0x82062FF4;
inline constexpr uint32_t kShaderFontSize = 120;
inline constexpr uint32_t kMeshFontSize = 112;
inline constexpr uint32_t kAtlasFontSize = 32;

// Image constants of the text engine.
inline constexpr uint32_t kImageCentreFactor = 0x82000984;
// Tag syntax: the open and close code units (u16 each).
inline constexpr uint32_t kImageTagOpen = 0x82065EA8;
inline constexpr uint32_t kImageTagClose = 0x82065EAC;
// Scan formats of the tag arguments (UTF-16).
inline constexpr uint32_t kImageFormatFloat = 0x82000F38;
inline constexpr uint32_t kImageFormatInt = 0x82006294;
inline constexpr uint32_t kImageFormatFourInts = 0x82065EB0;
inline constexpr uint32_t kImageFormatShadow = 0x82065F04;
inline constexpr uint32_t kImageFormatTwoInts = 0x82065F28;
// Alignment keywords, in the order tried (giving 0, 2, 1, 3).
inline constexpr uint32_t kImageAlignKeywords[4] = {0x82065EF8, 0x82065EEC, 0x82065EDC,
                                                    0x82065EC8};
// Character names of the character tag, in the order tried.
inline constexpr uint32_t kImageCharacterNames[4] = {0x82065F70, 0x82065F60, 0x82065F4C,
                                                     0x82065F34};
inline constexpr uint16_t kCharacterNameCodes[4] = {13, 10, 169, 174};
// The fixed texts of the two insert tags.
inline constexpr uint32_t kImageInsertTextA = 0x82065F80;
inline constexpr uint32_t kImageInsertTextB = 0x82065F84;

// The tag table.
struct TextTagEntry {
  be<uint16_t> name[32];
  be<uint32_t> handler;
};
static_assert(sizeof(TextTagEntry) == 68);
inline constexpr uint32_t kTextTagCount = 0x83093550;
inline constexpr uint32_t kTextTags = 0x83093558;
inline constexpr uint32_t kTextTagCapacity = 256;
inline constexpr uint32_t kTagNameKept = 31;
inline constexpr uint32_t kTagArgumentKept = 63;

// Memory hooks of the text engine (routine words; 0 for none).
inline constexpr uint32_t kAllocHookWord = 0x830B7974;
inline constexpr uint32_t kReallocHookWord = 0x830B7978;
inline constexpr uint32_t kReleaseHookWord = 0x830B797C;

namespace text {

// Calls slot `slot` of the object's routine table with r3.. = args (the
// object first); float arguments are set by the caller before. Answers r3.
inline uint32_t CallSlot(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot,
                         std::initializer_list<uint32_t> args) {
  const uint32_t routine = Load32(base, Load32(base, object) + 4 * slot);
  return CallGuestAddress(ctx, base, routine, args);
}

// CallSlot for a slot that takes only the object and answers in f1.
inline float CallFloatSlot(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot) {
  CallSlot(ctx, base, object, slot, {object});
  return static_cast<float>(ctx.f1.f64);
}

// A block copy inside guest memory (records of the text engine never cross
// the 0xE0000000 shift).
inline void CopyGuest(uint8_t* base, uint32_t dst, uint32_t src, uint32_t size) {
  std::memmove(rex::GuestToHost(base, dst), rex::GuestToHost(base, src), size);
}

// Line n and tag record n of a layout (inline or in the further arrays).
uint32_t LineAddress(const uint8_t* base, uint32_t layout, uint32_t n);
uint32_t TagAddress(const uint8_t* base, uint32_t layout, uint32_t n);

// The two forbidden sets of the line-break rule (flag bit 0 switches them on).
bool CannotStartLine(uint16_t c, uint32_t flags);
bool CannotEndLine(uint16_t c, uint32_t flags);

// The element's height query (slot 17).
inline float ElementHeight(PPCContext& ctx, uint8_t* base, uint32_t element) {
  return CallFloatSlot(ctx, base, element, kFontSlotHeight);
}

}  // namespace text

}  // namespace tb

// --- draw-state block (setters not declared with the device layer) ---
// (text state): the initial values.
TB_DECLARE_GUEST_SIGNED(TextStateInit, 0x8238DC40, void(uint32_t))
// (block, address of 16 floats): pixel projection or identity.
TB_DECLARE_GUEST_SIGNED(DrawStateComputeScreenMatrix, 0x8238E228, void(uint32_t, uint32_t))
// (block, red, green, blue, alpha).
TB_DECLARE_GUEST_SIGNED(DrawStateSetColourRgba, 0x8238DFD8, void(uint32_t, uint8_t, uint8_t, uint8_t, uint8_t))
// (block; f1).
TB_DECLARE_GUEST_SIGNED(DrawStateSetCharSpacing, 0x8238E078, void(uint32_t, float))  // also known as DrawStateSetSpacingCount
// (block; f1 a, f2 b).
TB_DECLARE_GUEST_SIGNED(DrawStateSetValuePair, 0x8238E088, void(uint32_t, float, float))
// (block, byte).
TB_DECLARE_GUEST_SIGNED(DrawStateSetShadowEnable, 0x8238E098, void(uint32_t, uint8_t))
// (block; f1 x, f2 y).
TB_DECLARE_GUEST_SIGNED(DrawStateSetShadowOffset, 0x8238E0A0, void(uint32_t, float, float))
// (block; f1 x, f2 y): both glyph scales.
TB_DECLARE_GUEST_SIGNED(DrawStateSetScales, 0x8238E0B0, void(uint32_t, float, float))  // also known as DrawStateSetScaleXY
TB_DECLARE_GUEST_SIGNED(DrawStateSetScaleX, 0x8238E0C0, void(uint32_t, float))
TB_DECLARE_GUEST_SIGNED(DrawStateSetScaleY, 0x8238E0C8, void(uint32_t, float))
// (block; f1 width, f2 height): glyph scales from a size per axis.
TB_DECLARE_GUEST_SIGNED(DrawStateSetPixelSize, 0x8238E130, void(uint32_t, float, float))
// (block, red, green, blue, alpha).
TB_DECLARE_GUEST_SIGNED(DrawStateSetShadowColour, 0x8238E1B0, void(uint32_t, uint8_t, uint8_t, uint8_t, uint8_t))
// (block, byte); (block; f1 scale).
TB_DECLARE_GUEST_SIGNED(DrawStateSetSmallCaps, 0x8238E1D8, void(uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(DrawStateSetSmallCapsScale, 0x8238E1E0, void(uint32_t, float))

// --- text entry points ---
// (block, text, start, end): lays out and draws; inside a layout of the same
// block, draws the characters directly.
TB_DECLARE_GUEST(DrawStateDrawTextRange, 0x8238E630)  // also known as DrawMarkupText
// (block, characters, count; f1 gap): the run with its drop shadow.
TB_DECLARE_GUEST(DrawStateDrawShadowedRun, 0x8238E4D0)  // also known as DrawShadowedRun

// --- font elements ---
// (type name) -> the element's byte size, 0 for an unknown kind.
TB_DECLARE_GUEST_SIGNED(FontElementSize, 0x82393340, uint32_t(uint32_t))
// (type name, memory) -> the element built there, 0 when none.
TB_DECLARE_GUEST_SIGNED(CreateFontElement, 0x823933F8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(FontElementInit, 0x823934F8, void(uint32_t))
// (element, font resource).
TB_DECLARE_GUEST_SIGNED(FontElementSetData, 0x82393518, void(uint32_t, uint32_t))
// (element, flags) -> the element; bit 0 frees it.
TB_DECLARE_GUEST_SIGNED(FontElementDelete, 0x82391698, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(MeshFontElementDelete, 0x82391188, uint32_t(uint32_t, uint32_t))
// (element): destroyed, not freed.
TB_DECLARE_GUEST_SIGNED(FontElementDestroy, 0x82391320, void(uint32_t))
// (element, device, text state); (element, text state).
TB_DECLARE_GUEST_SIGNED(FontElementBeginDraw, 0x823938B8, void(uint32_t, uint32_t, uint32_t))  // also known as TextFontDrawHook
TB_DECLARE_GUEST_SIGNED(FontElementEndDraw, 0x82393920, void(uint32_t, uint32_t))
// The kinds' constructors (memory, font resource) and the mesh kind's
// destructor (element), built with the font kinds; the atlas kind's stands
// with the atlas font.
TB_DECLARE_GUEST_SIGNED(CreateShaderFontElement, 0x82391268, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CreateMeshFontElement, 0x82390118, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(MeshFontElementDestruct, 0x82390180, void(uint32_t))
// (element, text state): the stencil clip mask of a clipped text.
TB_DECLARE_GUEST_SIGNED(ApplyTextClipMask, 0x823935B0, void(uint32_t, uint32_t))  // also known as FontElementClipSetup
// (type text, handler text) -> 1 for a font resource.
TB_DECLARE_GUEST_SIGNED(FontResourceTypeTest, 0x8238DB90, uint32_t(uint32_t, uint32_t))  // also known as DeviceLayerTypeHandler
// (block): freed through the release hook (a tail call).
TB_DECLARE_GUEST_SIGNED(ReleaseThroughHook, 0x8238EAD8, void(uint32_t))  // also known as FreeTracked
// (element, -, -, text state; f1 pen x, f2 base step) -> f1 the advance.
TB_DECLARE_GUEST_SIGNED(NextTabStop, 0x82393548, double(uint32_t, uint32_t, uint32_t, uint32_t, float, float))  // also known as TabStopAdvance

// --- handler tables ---
// (table, a, b, id) -> 1 when a handler ran.
TB_DECLARE_GUEST_SIGNED(HandlerTableDispatch, 0x82399E90, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
// (block; f1 x) -> f1 the room to the wrap limit.
TB_DECLARE_GUEST_SIGNED(TextAvailableWidth, 0x82399F68, float(uint32_t, float))

// --- layout ---
TB_DECLARE_GUEST_SIGNED(TextLayoutInit, 0x82393E70, void(uint32_t, uint32_t))
// (layout, text) -> 1, 0 when a tag or a line could not be stored.
TB_DECLARE_GUEST_SIGNED(LayoutTextBlock, 0x82394BC8, uint32_t(uint32_t, uint32_t))  // also known as TextLayoutBuild
TB_DECLARE_GUEST_SIGNED(LayoutTextLines, 0x82393EA0, uint32_t(uint32_t))  // also known as LayoutMarkupText
// (saved copy record).
TB_DECLARE_GUEST_SIGNED(TextLayoutRestoreState, 0x82394B80, void(uint32_t))  // also known as TextStyleRestore
// (layout + 8).
TB_DECLARE_GUEST_SIGNED(TextLayoutResetRecords, 0x82393AE8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TextLayoutFreeOverflow, 0x82393A78, void(uint32_t))  // also known as TextLayoutRelease
// (layout + 8, record) -> 1 stored, 0 not.
TB_DECLARE_GUEST_SIGNED(TextLayoutAddLine, 0x82393B70, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TextLayoutAddTag, 0x82393CA8, uint32_t(uint32_t, uint32_t))
// (layout, count; f1 width) -> f1.
TB_DECLARE_GUEST_SIGNED(JustifyGapWidth, 0x82393988, float(uint32_t, uint32_t, float))
// (layout, width address, height address).
TB_DECLARE_GUEST_SIGNED(TextLayoutExtent, 0x82394488, void(uint32_t, uint32_t, uint32_t))  // also known as MeasureTextLayout
// (layout, -, -, flag; f1 width, f2 offset).
TB_DECLARE_GUEST_SIGNED(PlaceTextLine, 0x823939D8, void(uint32_t, uint32_t, uint32_t, uint8_t, float, float))  // also known as PositionTextLine
// (layout).
TB_DECLARE_GUEST(DrawTextLayout, 0x82394518)
// (destination state, source state).
TB_DECLARE_GUEST_SIGNED(TextStyleAssign, 0x82394858, void(uint32_t, uint32_t))  // also known as TextStateCopy

// --- line breaks: (character address, text, flags); (character, flags) ---
TB_DECLARE_GUEST_SIGNED(CanBreakBefore, 0x823A20B8, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CannotStartLine, 0x823A1BB8, uint32_t(uint16_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(CannotEndLine, 0x823A1F68, uint32_t(uint16_t, uint32_t))

// --- inline tags ---
// (name, handler) -> the handler it replaced, else 0. The sixteen built-in
// registrations (RegisterBuiltinMarkupCommands) are declared with the text
// engine's start-up that runs them.
TB_DECLARE_GUEST_SIGNED(RegisterTextTag, 0x82393080, uint32_t(uint32_t, uint32_t))  // also known as RegisterMarkupCommand
// (name) -> handler or 0.
TB_DECLARE_GUEST_SIGNED(FindMarkupCommand, 0x82393168, uint32_t(uint32_t))  // also known as FindTextTag
// (word holding the block, tag record, three float addresses, drawing flag).
TB_DECLARE_GUEST_SIGNED(RunMarkupCommand, 0x82393DD8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t))  // also known as RunTextTag
// (p, name start, name length, value start, value length) -> where it
// stopped, 0 for a malformed tag.
TB_DECLARE_GUEST(ParseMarkupTag, 0x82392EE8)  // also known as ParseTextTag
// Handlers: (block, argument, three float addresses, drawing flag).
TB_DECLARE_GUEST_SIGNED(MarkupCmdScale, 0x82392630, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TextTagScaleX, 0x823926D8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TextTagScaleY, 0x82392778, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TextTagSize, 0x82392818, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TextTagColour, 0x82392880, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TextTagAlign, 0x82392918, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(MarkupCmdSpacingCount, 0x823929E8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TextTagLineSpacing, 0x82392A60, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TextTagShadow, 0x82392AD8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TextTagIntPair, 0x82392B98, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(MarkupCmdCharacter, 0x82392C28, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TextTagSmallCaps, 0x82392D40, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(MarkupCmdSmallCapsOn, 0x82392E00, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TextTagSmallCapsOff, 0x82392E58, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TextTagInsertA, 0x82392E78, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TextTagInsertB, 0x82392EB0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// Port routines (no guest address) for texts that come from outside the
// game (player names from the network, typed names): drawn and measured
// with inline tags off, so such a text cannot run tags; the block's tag
// switch is restored afterwards. (block, text); (block, text, width
// address, height address).
TB_DECLARE_GUEST_SIGNED(DrawStateDrawPlainText, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(DrawStateMeasurePlainText, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))

// The text engine's start-up (the main loop's "render pass shaders" step):
// (): the tag table cleared, the built-in tags registered and the shaders of
// every font kind created, the atlas kind's through the interface above.
TB_DECLARE_GUEST_SIGNED(InitTextRendering, 0x8238DB28, void())  // also known as CreateRenderPassShaders
// Its steps: (): the sixteen built-in inline tags registered; the shaders of
// the shader font and of the mesh font's passes created.
TB_DECLARE_GUEST_SIGNED(RegisterBuiltinMarkupCommands, 0x823931E0, void())  // also known as RegisterTextTags
TB_DECLARE_GUEST_SIGNED(CreateShaderFontShaders, 0x82391ED8, void())
TB_DECLARE_GUEST_SIGNED(CreatePassShaderSet, 0x82390D98, void())  // also known as CreateMeshFontShaders

// The 2D draw-state block of a font.
// () -> the block's byte size.
TB_DECLARE_GUEST_SIGNED(DrawStateBlockSize, 0x8238DB78, uint32_t())
// (font data) -> the byte size of its font element.
TB_DECLARE_GUEST_SIGNED(DrawStateFontElementSize, 0x8238DB80, uint32_t(uint32_t))
// (font data, memory): the font element built in the memory.
TB_DECLARE_GUEST_SIGNED(DrawStateCreateFontElement, 0x8238DB88, uint32_t(uint32_t, uint32_t))
// (block): cleared and given its initial values.
TB_DECLARE_GUEST_SIGNED(DrawStateBlockReset, 0x8238DE50, void(uint32_t))
// (block, byte).
TB_DECLARE_GUEST_SIGNED(DrawStateSetWrapFlag, 0x8238E1C8, void(uint32_t, uint8_t))
// (block; f1 width).
TB_DECLARE_GUEST_SIGNED(DrawStateSetWrapWidth, 0x8238E1D0, void(uint32_t, float))
// (block; f1 width, f2 height): the design size and the screen scales.
TB_DECLARE_GUEST_SIGNED(DrawStateSetDesignSize, 0x8238E1F8, void(uint32_t, float, float))  // also known as DrawStateSetReferenceSize
// (block; f1 width, f2 height): the screen size, scales and screen matrix.
TB_DECLARE_GUEST_SIGNED(DrawStateSetScreenSize, 0x8238E398, void(uint32_t, double, double))  // also known as DrawStateSetTargetSize
// (block, byte): pixel projection on or off.
TB_DECLARE_GUEST_SIGNED(DrawStateSetScreenProjection, 0x8238DF08, void(uint32_t, uint8_t))

// Draw-state setters and text entry points of the 2D text chain (block first).
// (block, font element): the element replaced, the text keeping its pixel size.
TB_DECLARE_GUEST_SIGNED(DrawStateSetFontElement, 0x8238E2D0, void(uint32_t, uint32_t))  // also known as DrawStateSetFont
// (block; f1 x, f2 y): pen position and line start.
TB_DECLARE_GUEST_SIGNED(DrawStateSetPosition, 0x8238DF10, void(uint32_t, float, float))
// (block, mode): alignment and line-break flags.
TB_DECLARE_GUEST_SIGNED(DrawStateSetDrawMode, 0x8238E378, void(uint32_t, uint32_t))
// (block, red, green, blue).
TB_DECLARE_GUEST_SIGNED(DrawStateSetColourRgb, 0x8238DF20, void(uint32_t, uint8_t, uint8_t, uint8_t))
// (block, alpha).
TB_DECLARE_GUEST_SIGNED(DrawStateSetAlpha, 0x8238DFA8, void(uint32_t, uint8_t))
// (block; f1 text size): both glyph scales.
TB_DECLARE_GUEST_SIGNED(DrawStateSetSize, 0x8238E0D0, void(uint32_t, float))
// (block; f1 spacing): added to the line height.
TB_DECLARE_GUEST_SIGNED(DrawStateSetLineSpacing, 0x8238E080, void(uint32_t, float))  // also known as DrawStateSetSizeOffset
// (block, address of 16 floats): the block's matrix.
TB_DECLARE_GUEST_SIGNED(DrawStateSetMatrix, 0x8238E1E8, void(uint32_t, uint32_t))  // also known as DrawStateSetStyle
// (device, block) opens drawing on the block; (block) closes it.
TB_DECLARE_GUEST_SIGNED(DrawStateBegin, 0x8238E3F8, void(uint32_t, uint32_t))  // also known as DrawTextThroughFont
TB_DECLARE_GUEST_SIGNED(DrawStateEnd, 0x8238E440, void(uint32_t))
// (block, text).
TB_DECLARE_GUEST_SIGNED(DrawStateDrawText, 0x8238E6D8, void(uint32_t, uint32_t))
// (block, text, address of the width float, address of the height float).
TB_DECLARE_GUEST_SIGNED(DrawStateMeasureText, 0x8238E480, void(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as MeasureMarkupText
