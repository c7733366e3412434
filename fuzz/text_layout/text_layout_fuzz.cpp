// Input: one byte of options (wrap, alignment, break flags, tags, shadow,
// font kinds), one byte of wrap width, then the text as big-endian UTF-16
// units. The text is measured, then drawn, through a font element of fixed
// advances that checks every run it is handed lies inside the text, and
// every result address inside the engine's own stack. With option bit 7 the
// text is then measured and drawn again with each real font kind on the
// device: a mesh font, and a glyph-table font whose character map is the
// two-level form when the wrap byte is odd.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "../fuzz_guest_memory.h"
#include "consolelib/d3d/device_record.h"
#include "rex/function_table.h"
#include "rex/logging.h"
#include "support/test_fonts.h"
#include "tb_pch/math_types.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"

// Routines the text engine can call by guest address. They reach it through the words set_up and
// fill_slots write, each holding a guest_address(), so each routine needs an address of its own.
TB_DECLARE_GUEST(FuzzFontMeasure, 0x0000F000)
TB_DECLARE_GUEST(FuzzFontDrawRun, 0x0000F010)
TB_DECLARE_GUEST(FuzzFontMetric, 0x0000F020)
TB_DECLARE_GUEST(FuzzFontNothing, 0x0000F030)
TB_DECLARE_GUEST(FuzzRealloc, 0x0000F040)
TB_DECLARE_GUEST(FuzzFontScale, 0x0000F050)

namespace {

using namespace tb;

constexpr uint32_t kBlock = 0x82F00000;
constexpr uint32_t kElement = 0x82F02000;
constexpr uint32_t kTable = 0x82F02100;
constexpr uint32_t kRealElement = 0x82F03000;
constexpr uint32_t kArena = 0x82E00000;
constexpr uint32_t kText = 0x82F10000;
// The longest text takes 0x8000 bytes and a terminator, ending at 0x82F18002, well below the
// device parameters at 0x82F80000.
constexpr uint32_t kMaxUnits = 0x4000;
constexpr uint32_t kHeap = 0x90000000;
constexpr uint32_t kHeapEnd = 0xA0000000;
constexpr uint32_t kStackLow = 0x7FE00000;
constexpr uint32_t kStackTop = 0x7FF40000 - 0x100;

// Address just after the last text unit, leaving out the terminator; run_inside measures runs
// against it, so it must be set before anything is drawn.
uint32_t g_text_end = kText;
uint32_t g_heap = kHeap;

// Writes size() + 1 units without checking the room: "left" takes ten bytes with its terminator.
void put_wide(uint8_t* base, uint32_t at, const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) Store16(base, at + 2 * uint32_t(i), s[i]);
  Store16(base, at + 2 * uint32_t(s.size()), 0);
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool on_stack(uint32_t a) { return a >= kStackLow && a < kStackTop; }

// Runs of the text lie inside it; runs of a tag's own text (the character
// tag, the fixed inserts) lie on the stack or at the inserts.
bool run_inside(uint32_t at, uint32_t count) {
  // The sum is made in 64 bits. In 32 bits a count of 0x80000000 would add 0 and the run would
  // seem to end where it starts, inside the text.
  const uint64_t end = uint64_t(at) + 2ull * count;
  // The end is exclusive: in a text of five units, a run of two from unit 3 ends exactly at
  // g_text_end and passes, while a run of three does not.
  if (at >= kText && end <= g_text_end) return true;
  if (on_stack(at) && count == 1) return true;
  return (at == kImageInsertTextA || at == kImageInsertTextB) && count == 1;
}

}  // namespace

// Receives the character in r4, the text state in r5 and three result addresses in r7 to r9. The
// advance is 5 for a space and 10 for anything else, times scale_x, so at scale 2 an 'A' gives 20.
// The other two results, 12 and 2, ignore the scale.
TB_GUEST_FUNCTION(FuzzFontMeasure) {
  check(on_stack(ctx.r7.u32) && on_stack(ctx.r8.u32) && on_stack(ctx.r9.u32));
  const auto& s = View<TextState>(base, ctx.r5.u32);
  StoreF32(base, ctx.r7.u32, (ctx.r4.u16 == ' ' ? 5.0f : 10.0f) * s.scale_x);
  StoreF32(base, ctx.r8.u32, 12.0f);
  StoreF32(base, ctx.r9.u32, 2.0f);
}
// Takes the run's address in r4, its length in r5 and the text state in r6. An empty run is a
// failure. The pen moves 10 per unit times scale_x, so three units at scale 1 move it by 30.
TB_GUEST_FUNCTION(FuzzFontDrawRun) {
  check(ctx.r5.u32 != 0 && run_inside(ctx.r4.u32, ctx.r5.u32));
  auto& s = View<TextState>(base, ctx.r6.u32);
  s.pen_x = s.pen_x + 10.0f * float(ctx.r5.u32) * s.scale_x;
}
// Serves slots that answer a number and the slot that answers a replacement character, so it sets
// both the float and the integer result register.
TB_GUEST_FUNCTION(FuzzFontMetric) {
  ctx.f1.f64 = 12.0;
  ctx.r3.u64 = '?';
}
TB_GUEST_FUNCTION(FuzzFontScale) { ctx.f1.f64 = 1.0; }
// Leaves the registers as they are. As the release hook it gives nothing back, so a block's bytes
// stay in place until the next input starts the heap again.
TB_GUEST_FUNCTION(FuzzFontNothing) {}
// A reallocation keeps the old array's bytes, as the engine expects: each
// block is preceded by 16 bytes holding its size. Memory is handed out
// afresh for each input.
TB_GUEST_FUNCTION(FuzzRealloc) {
  const uint32_t old = ctx.r3.u32, size = ctx.r4.u32;
  // Stops runaway growth, and a negative size that arrives as a huge unsigned one, before the heap
  // arithmetic uses it.
  check(size <= 0x200000);
  // The 16 bytes before the block hold its size. For a first request of 20 bytes, the size goes to
  // 0x90000000, the block starts at 0x90000010 and the next header goes to 0x90000030.
  const uint32_t at = g_heap + 16;
  check(uint64_t(at) + size <= kHeapEnd);
  Store32(base, g_heap, size);
  if (old != 0) {
    // An old block must lie below the new one, so an address at or above it, such as one left from
    // an earlier input, is caught.
    check(old >= kHeap + 16 && old < at);
    const uint32_t old_size = Load32(base, old - 16);
    // Copies the smaller of the two sizes, so shrinking does not write past the new block. The two
    // never overlap, as each new block lies above the earlier ones.
    const uint32_t kept = old_size < size ? old_size : size;
    std::memcpy(rex::GuestToHost(base, at), rex::GuestToHost(base, old), kept);
  }
  ctx.r3.u64 = at;
  g_heap = at + ((size + 15) & ~15u);
}

namespace {

// Lays out the constants, strings, hooks and fixed-advance font that the engine reads from guest
// memory. It runs for each input, before any engine routine is called.
void set_up(uint8_t* b) {
  Store32(b, kTextTagCount, 0);  // the tags are registered afresh for each input
  StoreF32(b, kConstA80, 0.0f);
  StoreF32(b, kConstAD8, 1.0f);
  StoreF32(b, kImageByteToUnit, 1.0f / 255.0f);
  StoreF32(b, kImageHalf, 0.5f);
  StoreF32(b, kImageCentreFactor, 0.5f);
  StoreF32(b, kImageTwo, 2.0f);
  StoreF32(b, kImageMinusOne, 1.0f);
  StoreF32(b, kConst30B4, 4.0f);
  StoreF32(b, kConst3734, 2.0f);
  StoreF32(b, kConst3B40, 100.0f);
  StoreF32(b, kConst62C34, 1280.0f);
  StoreF32(b, kConst3BE0, 720.0f);
  StoreF32(b, kConst6484, 1.0e30f);
  StoreF32(b, kConstF40, 0.01f);
  // Text between these two characters is what can reach the markup commands, so an input needs
  // braces to exercise them.
  Store16(b, kImageTagOpen, '{');
  Store16(b, kImageTagClose, '}');
  put_wide(b, kImageFormatFloat, u"%f");
  put_wide(b, kImageFormatInt, u"%d");
  put_wide(b, kImageFormatFourInts, u"%d,%d,%d,%d");
  put_wide(b, kImageFormatShadow, u"%f,%f,%d,%d,%d,%d");
  put_wide(b, kImageFormatTwoInts, u"%d,%d");
  const char16_t* keywords[4] = {u"left", u"right", u"centre", u"justify"};
  for (int k = 0; k < 4; ++k) put_wide(b, kImageAlignKeywords[k], keywords[k]);
  const char16_t* names[4] = {u"cr", u"lf", u"copy", u"reg"};
  for (int k = 0; k < 4; ++k) put_wide(b, kImageCharacterNames[k], names[k]);
  put_wide(b, kImageInsertTextA, u"*");
  put_wide(b, kImageInsertTextB, u"#");
  // The names sit close together, and each with its terminator must end before the next higher
  // address: "shadow" takes 14 of the 16 bytes between 0x82066038 and 0x82066048.
  const std::pair<uint32_t, const char16_t*> tags[16] = {
      {0x82066098, u"scale"},   {0x82066088, u"sx"},   {0x82066078, u"sy"},      {0x8206606C, u"size"},
      {0x82066058, u"align"},   {0x82066048, u"col"},  {0x82066038, u"shadow"},  {0x82066028, u"sp"},
      {0x82066010, u"ls"},      {0x82065FFC, u"off"},  {0x82065FE8, u"caps"},    {0x82065FD8, u"con"},
      {0x82065FC8, u"coff"},    {0x82065FB4, u"char"}, {0x82065FA0, u"ia"},      {0x82065F88, u"ib"}};
  for (const auto& [at, name] : tags) put_wide(b, at, name);
  Store32(b, kReallocHookWord, slots::FuzzRealloc.guest_address());
  Store32(b, kReleaseHookWord, slots::FuzzFontNothing.guest_address());
  Store32(b, kElement, kTable);
  // Fills the whole table first, so that a slot not named below still leads to a routine. The
  // specific slots must be written afterwards or this loop would wipe them.
  for (uint32_t slot = 0; slot < 40; ++slot) Store32(b, kTable + 4 * slot, slots::FuzzFontNothing.guest_address());
  Store32(b, kTable + 4 * kFontSlotMeasure, slots::FuzzFontMeasure.guest_address());
  Store32(b, kTable + 4 * kFontSlotDrawRun, slots::FuzzFontDrawRun.guest_address());
  for (uint32_t slot : {kFontSlotHeight, kFontSlotFixedAdvance, kFontSlotReplacement, kFontSlotSpaceAdvance})
    Store32(b, kTable + 4 * slot, slots::FuzzFontMetric.guest_address());
}

// Glyphs of a few Latin letters, the space, the replacement and one kana,
// with kerning pairs after 'A'.
const char16_t kGlyphCharacters[] = u"ABW?a e\u3042";

// A kind's routine table: the kind's own routines over stand-ins.
void fill_slots(uint8_t* b, uint32_t table) {
  for (uint32_t slot = 0; slot < 40; ++slot) Store32(b, table + 4 * slot, slots::FuzzFontNothing.guest_address());
  for (uint32_t slot : {kFontSlotFixedAdvance, kFontSlotSpaceAdvance, kFontSlotReplacement})
    Store32(b, table + 4 * slot, slots::FuzzFontMetric.guest_address());
}

// Builds a mesh font at the start of the arena and an element for it at kRealElement. The table
// font uses the same two places, so drawing with one must be finished before the other is built.
void use_mesh_font(PPCContext& ctx, uint8_t* b, uint32_t device) {
  test::GuestArena arena(b, kArena);
  fill_slots(b, kMeshFontTable);
  test::MeshFontSpec spec;
  spec.vertex_count = 12;
  spec.index_count = 18;
  // Stops at the terminator of kGlyphCharacters. Advances grow by one per glyph, from 3 for 'A' to
  // 10 for the kana, so a mixed-up glyph changes the measured width. Only 'A' gets 0 rather than
  // -1 as its third value.
  for (uint32_t i = 0; kGlyphCharacters[i]; ++i)
    spec.glyphs.push_back({kGlyphCharacters[i], 3.0f + float(i), int16_t(i == 0 ? 0 : -1), 8 * (i % 4), 3 * (i % 4), 1 + i % 2,
                           {1, 2, 3, 4}});
  spec.kerning = {1, 3, 2, 5, 255, 0};
  spec.styles = 2;
  const auto font = test::WriteMeshFont(arena, spec);
  test::WriteSlots(b, kMeshFontTable,
                   {{kFontSlotDestroy, slots::FuzzFontNothing.guest_address()},
                    {kFontSlotDrawRun, slots::MeshDrawEntry.guest_address()},
                    {kFontSlotMeasure, slots::MeshMeasureEntry.guest_address()},
                    {kFontSlotHeight, slots::MeshFontHeight.guest_address()},
                    {kFontSlotSpaceAdvance, slots::FuzzFontMetric.guest_address()},
                    {kFontSlotDepth, slots::MeshFontScaledHeight.guest_address()},
                    {kFontSlotAdvanceScale, slots::FuzzFontScale.guest_address()},
                    {kFontSlotReplacement, slots::FuzzFontMetric.guest_address()},
                    {kFontSlotBeginDraw, slots::MeshBeginDraw.guest_address()},
                    {kFontSlotEndDraw, slots::FuzzFontNothing.guest_address()}});
  slots::CreateMeshFontElement.Call(ctx, b, kRealElement, font.resource);
  View<FontElement>(b, kRealElement).device = device;
}

// Like use_mesh_font, but over a glyph table, with two_level choosing the form of its character
// map.
void use_table_font(PPCContext& ctx, uint8_t* b, uint32_t device, bool two_level) {
  test::GuestArena arena(b, kArena);
  fill_slots(b, kGlyphTableFontTable);
  test::GlyphTableFontSpec spec;
  for (uint32_t i = 0; kGlyphCharacters[i]; ++i) {
    test::TableGlyphSpec g{kGlyphCharacters[i]};
    // Advances run from 6 for 'A' to 20 for the kana in steps of two, unlike those of the mesh
    // font.
    g.advance = int16_t(6 + 2 * i);
    g.first_pair = i == 0 ? 0 : -1;
    spec.glyphs.push_back(g);
  }
  // Names 'B' and 'W' by character, where the mesh font's list has 1 and 2, their places in
  // kGlyphCharacters.
  spec.kerning = {'B', 3, 'W', 255, 0xFF, 0};
  spec.two_level = two_level;
  spec.texture = arena.Take(64);
  Store16(b, spec.texture + 36, 256);
  Store16(b, spec.texture + 38, 128);
  const auto font = test::WriteGlyphTableFont(arena, spec);
  test::WriteSlots(b, kGlyphTableFontTable,
                   {{kFontSlotDestroy, slots::FuzzFontNothing.guest_address()},
                    {kFontSlotDrawRun, slots::ShaderDrawEntry.guest_address()},
                    {kFontSlotMeasure, slots::ShaderMeasureEntry.guest_address()},
                    {kFontSlotHeight, slots::FontMetric0.guest_address()},
                    {kFontSlotSpaceAdvance, slots::FuzzFontMetric.guest_address()},
                    {kFontSlotDepth, slots::FontMetric4.guest_address()},
                    {kFontSlotAdvanceScale, slots::FuzzFontScale.guest_address()},
                    {kFontSlotReplacement, slots::FuzzFontMetric.guest_address()},
                    {kFontSlotStyleValue, slots::FuzzFontMetric.guest_address()},
                    {kFontSlotBeginDraw, slots::ShaderBeginDraw.guest_address()},
                    {kFontSlotEndDraw, slots::ShaderEndDraw.guest_address()}});
  slots::CreateShaderFontElement.Call(ctx, b, kRealElement, font.resource);
  View<FontElement>(b, kRealElement).device = device;
}

// The device the real font kinds draw on, made once.
uint32_t device_once(PPCContext& ctx, uint8_t* b) {
  // The address is kept across inputs, so the guest memory behind the device has to last as well.
  static uint32_t device = 0;
  static std::vector<rex::GuestFunctionPair> table;
  // An empty table marks the first call, made by the first input with option bit 7. The function
  // table must be in place before the device is created through it.
  if (table.empty()) {
    spdlog::set_level(spdlog::level::off);
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(b, table.data());
    // The presentation parameters begin with the back buffer's width and height, and have to be
    // written before the call. The new device's address comes back at 0x82F80100.
    Store32(b, 0x82F80000, 1280);
    Store32(b, 0x82F80004, 720);
    CallGuest(ctx, b, slots::Direct3D_CreateDevice, {0, 1, 0, 0, 0x82F80000, 0x82F80100});
    device = Load32(b, 0x82F80100);
  }
  return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t* b = fuzz::GuestMemoryForRun();
  set_up(b);
  PPCContext ctx{};
  ctx.r1.u64 = kStackTop;
  const uint8_t options = data[0];
  // Widths run from 20, two of the fixed font's ordinary characters at scale 1, to 1040 for a byte
  // of 255.
  const float wrap = 20.0f + 4.0f * data[1];
  // An odd last byte is dropped: seven input bytes give two units. Two bytes give an empty text,
  // which is still measured and drawn.
  uint32_t units = static_cast<uint32_t>((size - 2) / 2);
  if (units > kMaxUnits) units = kMaxUnits;
  for (uint32_t i = 0; i < units; ++i)
    Store16(b, kText + 2 * i, uint16_t(data[2 + 2 * i] << 8 | data[3 + 2 * i]));
  // Ends the text for the engine. A zero unit within the input is kept too, so the text may end
  // before g_text_end.
  Store16(b, kText + 2 * units, 0);
  g_text_end = kText + 2 * units;
  g_heap = kHeap;

  // The reset comes before the settings below, which then describe this input alone.
  slots::DrawStateBlockReset.Call(ctx, b, kBlock);
  slots::DrawStateSetFontElement.Call(ctx, b, kBlock, kElement);
  slots::RegisterBuiltinMarkupCommands.Call(ctx, b);
  slots::DrawStateSetWrapFlag.Call(ctx, b, kBlock, static_cast<uint8_t>(options & 1u));
  slots::DrawStateSetWrapWidth.Call(ctx, b, kBlock, wrap);
  // Option bits 1 and 2 give a draw mode from 0 to 3.
  slots::DrawStateSetDrawMode.Call(ctx, b, kBlock, (options >> 1) & 3u);
  // The mask 5 takes option bits 3 and 5 and leaves out bit 4, which belongs to the tags: options
  // 0x28 give break flags 5, and 0x10 gives 0.
  View<DrawStateBlock>(b, kBlock).state.break_flags = (options >> 3) & 5u;
  // Inverted: a set bit 4 turns tags off, so an options byte of 0 runs with them on.
  View<DrawStateBlock>(b, kBlock).tags_on = (options >> 4) & 1u ? 0 : 1;
  slots::DrawStateSetShadowEnable.Call(ctx, b, kBlock, static_cast<uint8_t>((options >> 6) & 1u));

  // Lies in the range on_stack accepts, near its low end and far from the frames that grow down
  // from kStackTop.
  const uint32_t out = kStackLow + 0x100;
  slots::DrawStateMeasureText.Call(ctx, b, kBlock, kText, out, out + 4);
  // Device 0 will do here, as the fixed-advance font's routines draw nothing.
  slots::DrawStateBegin.Call(ctx, b, 0u, kBlock);
  slots::DrawStateDrawText.Call(ctx, b, kBlock, kText);
  slots::DrawStateEnd.Call(ctx, b, kBlock);
  // After the end call the block must no longer be busy, and the calls must have left the stack
  // pointer where it started.
  check(View<DrawStateBlock>(b, kBlock).busy == 0 && ctx.r1.u32 == kStackTop);
  if (!(options & 0x80)) return 0;

  const uint32_t device = device_once(ctx, b);
  d3d::ResetStandIn();
  // The block is not reset between the kinds, so wrap, draw mode, tags and shadow stay as the
  // options set them, and the heap carries on from the first drawing.
  for (int kind = 0; kind < 2; ++kind) {
    if (kind == 0) {
      use_mesh_font(ctx, b, device);
    } else {
      // The wrap byte does double duty: 5 gives a width of 40 and the two-level map, 4 a width of
      // 36 and the other form.
      use_table_font(ctx, b, device, data[1] & 1);
    }
    slots::DrawStateSetFontElement.Call(ctx, b, kBlock, kRealElement);
    slots::DrawStateMeasureText.Call(ctx, b, kBlock, kText, out, out + 4);
    slots::DrawStateBegin.Call(ctx, b, device, kBlock);
    slots::DrawStateDrawText.Call(ctx, b, kBlock, kText);
    slots::DrawStateEnd.Call(ctx, b, kBlock);
    check(View<DrawStateBlock>(b, kBlock).busy == 0 && ctx.r1.u32 == kStackTop);
  }
  d3d::ResetStandIn();
  return 0;
}
