#pragma once
// The streamed glyph atlas font: font definitions and font packs (the pack
// registry), and the hooks the atlas code allocates and reads through.
#include "text_engine/text_engine.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Guest words of the pack registry and the font definitions.
inline constexpr uint32_t kFontDefinitionsWord = 0x830B795C;  // id -> FontDefinition map
inline constexpr uint32_t kFontPacksWord = 0x830B7960;        // id -> FontPackRecord map
inline constexpr uint32_t kFontPackCountWord = 0x830B7964;
inline constexpr uint32_t kTextureLoadHookWord = 0x830934F0;
// Pack id of a definition half whose pack is missing, and the answer of a
// registration that is refused; never given to a registered pack.
inline constexpr uint32_t kNoFontPack = 255;
inline constexpr uint32_t kMaxFontPacks = 255;
inline constexpr uint32_t kFontPackHeaderSize = 5;

struct FontDefinition {
  uint8_t id, pack_low, pack_high, extra;
  be<float> scale_low, scale_high;
};
static_assert(sizeof(FontDefinition) == 12);

struct FontPackRecord {
  be<uint32_t> index;  // owned copy of the compressed glyph index
  be<uint32_t> name;   // owned copy of the name
  uint8_t byte2, bits, byte4, pad;
  be<uint32_t> index_size;
};
static_assert(offsetof(FontPackRecord, bits) == 9);

// The stored length of a pack's compressed index (0 when no such pack).
uint32_t FontPackIndexSize(const uint8_t* base, uint32_t id);

// The ordered maps of the registry: a 12-byte map object (+0 first node,
// +4 last node, +8 size) over nodes kept in ascending key order (+0 next,
// +4 previous, +12 the u32 key, +16 the value).
namespace guest_map {
inline constexpr uint32_t kObjectSize = 12, kSize = 8, kNodeKey = 12, kNodeValue = 16;
struct MapNode;
struct MapObject {
  guest_ptr<MapNode> first, last;  // +0, +4
  be<uint32_t> size;               // +8
};
struct MapNode {
  guest_ptr<MapNode> next, previous;  // +0, +4
  uint8_t unknown8[4];
  be<uint32_t> key;  // +12, the value follows
};
static_assert(sizeof(MapObject) == kObjectSize && offsetof(MapObject, size) == kSize);
static_assert(offsetof(MapNode, key) == kNodeKey && sizeof(MapNode) == kNodeValue);
// A new empty map (through the tracked allocation), 0 on failure.
uint32_t Create(PPCContext& ctx, uint8_t* base, uint32_t line);
// The node of `key`, 0 when absent.
uint32_t Find(const uint8_t* base, uint32_t map, uint32_t key);
// Inserts a zeroed value of `value_size` bytes under `key` unless the key is
// there; the node (new or old), 0 when the allocation failed. `inserted`
// tells which.
uint32_t Insert(PPCContext& ctx, uint8_t* base, uint32_t map, uint32_t key, uint32_t value_size,
                bool* inserted);
// Removes the node of `key`; how many were removed (0 or 1).
uint32_t Erase(PPCContext& ctx, uint8_t* base, uint32_t map, uint32_t key);
// Frees every node and the map object.
void Destroy(PPCContext& ctx, uint8_t* base, uint32_t map);
inline uint32_t First(const uint8_t* base, uint32_t map) { return Load32(base, map); }
inline uint32_t Next(const uint8_t* base, uint32_t node) { return Load32(base, node); }
}  // namespace guest_map

}  // namespace tb

// (size, source name, line) -> memory or 0, through the allocation hook.
TB_DECLARE_GUEST(AllocTracked, 0x8238EAC8)
// (any...): the texture-load hook with the registers as received, if set.
TB_DECLARE_GUEST(CallTextureLoadHook, 0x8238EAA8)
// (path of the definitions file) -> 0, or 0x80004005 on failure.
TB_DECLARE_GUEST(LoadFontDefinitions, 0x823999F0)
// (pack id): its copies freed, the map destroyed once empty.
TB_DECLARE_GUEST_SIGNED(RemoveFontPack, 0x82399920, void(uint32_t))
// (pack map, address of a u32 key) -> entries removed.
TB_DECLARE_GUEST(ErasePackKey, 0x82398CE0)
// (pack id) -> the compressed index, or 0.
TB_DECLARE_GUEST(FontPackIndex, 0x82396920)
// (address of a glyph key; pack id at +2) -> the pack's name, or 0.
TB_DECLARE_GUEST(FontPackName, 0x823969C0)
// (address of a glyph key) -> the pack's bits per texel, or 0.
TB_DECLARE_GUEST(FontPackBits, 0x82396880)
// (position in a text) -> the start of the next non-blank line, or 0.
TB_DECLARE_GUEST_SIGNED(NextTextLine, 0x82394D80, uint32_t(uint32_t))
// (index data, length, name, byte 2, bits, byte 4) -> the pack id (an
// existing pack of that name keeps its id).
TB_DECLARE_GUEST_SIGNED(RegisterNamedData, 0x82399708, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))  // also known as RegisterFontPack
// () -> 0: every pack removed, the count and the definitions cleared.
TB_DECLARE_GUEST_SIGNED(ReleaseNamedData, 0x82399D98, uint32_t())  // also known as UnloadFontPacks

namespace tb {

// The glyph atlas and its request set.
inline constexpr uint32_t kGlyphAtlasWord = 0x830934EC;
inline constexpr uint32_t kGlyphRequestsWord = 0x830B7968;  // the request set (a map)
inline constexpr uint32_t kGlyphStreamAtlasWord = 0x830B796C;
inline constexpr uint32_t kAtlasFormat = 0x1828004F;
inline constexpr uint32_t kMaxAtlasSize = 2048;
inline constexpr uint8_t kSlotAwaitingHeader = 255, kSlotAwaitingBitmap = 1, kSlotReady = 0;

struct GlyphAtlas {
  be<uint32_t> width, height, device, texture, cell_width, cell_height;
  be<uint32_t> handed_out;      // +24 fresh slots given so far
  be<uint32_t> newest, oldest;  // +28, +32 the slot list
  be<uint32_t> slot_count;      // +36
  be<uint32_t> map[3];          // +40 the slot map object
  be<uint32_t> constructed;     // +52
};
static_assert(sizeof(GlyphAtlas) == 56 && offsetof(GlyphAtlas, map) == 40);

struct GlyphSlot {
  uint8_t state, zero;
  be<uint16_t> character;  // +2 the key's copy
  uint8_t pack, key_zero;
  be<uint16_t> top, left;  // +6, +8
  int8_t bearing, width, trailing;  // +10..+12
  uint8_t pad[3];
  be<uint32_t> node;       // +16
  be<uint32_t> cell_word;  // +20
  be<uint32_t> zero2;
  uint8_t channel, pad2[3];  // +28
};
static_assert(sizeof(GlyphSlot) == 32 && offsetof(GlyphSlot, channel) == 28);

struct GlyphRequest {
  be<uint32_t> position;  // 8c - 3 until the header is read, then the bitmap's offset
  be<uint16_t> character;
  uint8_t pack, zero;
};
static_assert(sizeof(GlyphRequest) == 8);

// The key word of a glyph key (character, pack id, 0) as the maps order it.
inline uint32_t GlyphKeyWord(uint32_t character, uint32_t pack) {
  return ((character & 0xFFFF) << 16) | ((pack & 0xFF) << 8);
}
// The request set orders by pack id, then character.
inline uint32_t RequestOrder(uint32_t character, uint32_t pack) {
  return ((pack & 0xFF) << 16) | (character & 0xFFFF);
}

}  // namespace tb

// (width, height, device, cell width, cell height) -> the atlas or 0.
TB_DECLARE_GUEST_SIGNED(CreateGlyphAtlas, 0x82399290, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (atlas, width, height, device, cell width, cell height): fields, texture
// (cleared), empty slot map.
TB_DECLARE_GUEST(GlyphCacheInit, 0x82399180)  // also known as GlyphAtlasConstruct
// (unused, atlas): the request set made once; the atlas streamed into.
TB_DECLARE_GUEST(SetCurrentGlyphCache, 0x82399E28)  // also known as CreateGlyphRequestSet
// (slot or key record: character at +2, pack at +4) -> 0, or 0x80004005.
TB_DECLARE_GUEST_SIGNED(AddGlyphRecord, 0x82398DB0, uint32_t(uint32_t))  // also known as CreateGlyphRequest
// (atlas, UTF-16 text, font definition) -> 1 when a glyph is still coming.
TB_DECLARE_GUEST_SIGNED(RequestGlyphs, 0x82399610, uint32_t(uint32_t, uint32_t, uint32_t))  // also known as GlyphFontRecord
// (atlas, key word) -> the new slot or 0.
TB_DECLARE_GUEST_SIGNED(AllocateGlyphSlot, 0x82399370, uint32_t(uint32_t, uint32_t))
// (slot map, address of a key) -> entries removed.
TB_DECLARE_GUEST(EraseGlyphSlotKey, 0x82398D48)
// (atlas, address of a key) -> the slot or 0; a hit becomes the newest.
TB_DECLARE_GUEST_SIGNED(FindGlyphSlot, 0x82396380, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeekGlyphSlot, 0x823964C8, uint32_t(uint32_t, uint32_t))
// (list anchor, node): the node moved to the newest end.
TB_DECLARE_GUEST_SIGNED(MoveGlyphNodeToNewest, 0x82394CF8, void(uint32_t, uint32_t))

namespace tb {
// Glyph streaming.
inline constexpr uint32_t kGlyphReadsBusyWord = 0x830B7958;
inline constexpr uint32_t kGlyphWindowBaseWord = 0x830B7970;
inline constexpr uint32_t kGlyphWindow = 0x83097958;
inline constexpr uint32_t kGlyphWindowSize = 0x20000;
inline constexpr uint32_t kGlyphWindowPackByte = 0x82F043E8;
inline constexpr uint32_t kZlibVersion = 0x820661C8;
inline constexpr uint32_t kTexelsPerByteDividend = 0x82058100;
}  // namespace tb

// (): a finished read delivered, then the headers and the next read.
TB_DECLARE_GUEST_SIGNED(PumpGlyphStreaming, 0x823996C8, uint32_t())
// (0): the header pass over the requests, then the next window read.
TB_DECLARE_GUEST(ScheduleGlyphReads, 0x82398E48)
// (-, -, block): the window's bitmaps inflated into the atlas; block freed.
TB_DECLARE_GUEST_SIGNED(TextureInflateLoad, 0x823988E0, void(uint32_t, uint32_t, uint32_t))
// (opaque, items, size) -> memory; (opaque, memory).
TB_DECLARE_GUEST_SIGNED(GlyphZAlloc, 0x82394CD0, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(GlyphZFree, 0x82394CF0, void(uint32_t, uint32_t))

namespace tb {
// The atlas font element (32 bytes).
inline constexpr uint32_t kAtlasElementTable = 0x82063768;
inline constexpr uint32_t kAtlasSeparators = 0x82022444;
inline constexpr uint32_t kGlyphAtlasFailedByte = 0x830934F4;
inline constexpr uint32_t kAtlasSizeWord = 0x82F043DC;
inline constexpr uint32_t kAtlasCellWord = 0x82F043E0;
// The local copy of the definitions file name.
inline constexpr uint32_t kAtlasNameBuffer = 280;
// The preload's copy of its text, and its rounds.
inline constexpr uint32_t kPreloadUnits = 1024;
inline constexpr uint32_t kPreloadRounds = 100;
inline constexpr uint32_t kAtlasShaderGlobals = 0x830934E0;  // pixel, vertex, declaration
// What the atlas font's shaders are made from: the element list and the two
// microcode containers.
inline constexpr uint32_t kAtlasElements = 0x820637F4;
inline constexpr uint32_t kAtlasVertexFunction = 0x82063008;
inline constexpr uint32_t kAtlasPixelFunction = 0x82063230;

struct AtlasFontElement {
  FontElement base;
  uint8_t found, pad[3];  // +16
  be<uint32_t> definition;
  uint8_t height_cached, pad2[3];  // +24
  be<float> height;
};
static_assert(sizeof(AtlasFontElement) == 32);

// The glyph cursor of the atlas element's methods (16 bytes).
struct AtlasGlyphCursor {
  be<uint32_t> element, slot;
  be<float> scale;
  be<uint16_t> character;
  uint8_t pack, unused;
};
static_assert(sizeof(AtlasGlyphCursor) == 16);

// A fresh cursor for `element` in the locals of `frame`: no slot, scale one,
// no character, no pack yet.
inline uint32_t MakeAtlasGlyphCursor(uint8_t* base, GuestFrame& frame, uint32_t element) {
  const uint32_t at = frame.locals();
  auto& c = View<AtlasGlyphCursor>(base, at);
  c.element = element;
  c.slot = 0;
  c.scale = LoadF32(base, kConstAD8);
  c.character = 0;
  c.pack = 255;
  return at;
}
}  // namespace tb

// (cursor, character) -> 1 when a glyph past state 255 is in the atlas.
TB_DECLARE_GUEST_SIGNED(GlyphLookupFind, 0x8238E728, uint32_t(uint32_t, uint32_t))  // also known as AtlasGlyphLookup
// (cursor) -> f1 the glyph's advance.
TB_DECLARE_GUEST_SIGNED(GlyphLookupAdvance, 0x8238E7C0, double(uint32_t))  // also known as AtlasGlyphAdvance
// () -> f1 the neutral scale.
TB_DECLARE_GUEST_SIGNED(FontConstantScale, 0x8238EA48, double())
// (element, UTF-16 text): requests and streams until each glyph has a slot,
// at most 100 rounds.
TB_DECLARE_GUEST_SIGNED(GlyphCacheFontWaitForGlyphs, 0x8238E8D8, void(uint32_t, uint32_t))  // also known as AtlasPreloadGlyphs
// (name, length): definitions, atlas and request set made once.
TB_DECLARE_GUEST_SIGNED(LoadGlyphAtlas, 0x8238E830, void(uint32_t, uint32_t))
// (element, character) -> 1 when the atlas holds a usable glyph.
TB_DECLARE_GUEST_SIGNED(AtlasHasGlyph, 0x8238EA58, uint32_t(uint32_t, uint32_t))
// (element) -> f1 the space's advance.
TB_DECLARE_GUEST(AtlasSpaceAdvance, 0x8238E9D8)
// (element): samplers 0 and 1 emptied.
TB_DECLARE_GUEST_SIGNED(AtlasEndDraw, 0x8238F330, void(uint32_t))
// (memory, the resource's text past "AtlasFont:") -> the element: the atlas
// kind's constructor, which the font factory reaches through the text
// engine's interface.
TB_DECLARE_GUEST_SIGNED(CreateAtlasFontElement, 0x8238EE48, uint32_t(uint32_t, uint32_t))
// (): the vertex declaration and the two shaders, made once.
TB_DECLARE_GUEST_SIGNED(CreateAtlasShaders, 0x8238F388, void())  // also known as CreateTextShaders

namespace tb {
inline constexpr uint32_t kAtlasDrawTableOffset = 32;  // the block's drawing handler table
}  // namespace tb

// (font definition) -> f1 its line height: the taller of its two packs' cells
// at their scales, zero while either pack is missing.
TB_DECLARE_GUEST_SIGNED(FontDefinitionLineHeight, 0x82396C98, double(uint32_t))
// (element) -> f1 the line height, asked of the definition once.
TB_DECLARE_GUEST_SIGNED(GlyphCacheFontLineHeight, 0x8238E988, double(uint32_t))  // also known as AtlasLineHeight
TB_DECLARE_GUEST_SIGNED(AtlasLineHeightEntry, 0x8238F328, void(uint32_t))
// (cursor, -, -, text state; f1 x, f2 y, f3 scale) -> f1 the advance: one
// glyph quad drawn.
TB_DECLARE_GUEST_SIGNED(AtlasDrawGlyph, 0x8238EEF0, double(uint32_t, uint32_t, uint32_t, uint32_t, double, double, double))
// (element, text, count, cursor, text state, block; f1 gap): a run drawn.
TB_DECLARE_GUEST_SIGNED(AtlasDrawText, 0x8238F3F0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, double))
// (element, text, count, text state, block; f1 gap): glyphs requested, then
// the run drawn with a fresh cursor.
TB_DECLARE_GUEST_SIGNED(AtlasDrawEntry, 0x8238F638, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, double))

// (font, character, cursor, text state, handler table, out advance, out line
// height, out third metric): one character measured.
TB_DECLARE_GUEST_SIGNED(GlyphCacheFontMeasureChar, 0x8238EAE8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))  // also known as AtlasLayoutText
// (element, character, text state, handler table, three result addresses):
// the measure with a fresh cursor.
TB_DECLARE_GUEST_SIGNED(AtlasLayoutEntry, 0x8238F2C0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// (font, text state): the device set for the glyph quads of the atlas.
TB_DECLARE_GUEST(GlyphCacheFontBeginDraw, 0x8238F6C0)  // also known as AtlasBeginDraw
// (-, source matrix, destination): the transpose written.
TB_DECLARE_GUEST_SIGNED(FontProjectionFromStyle, 0x8238FD88, void(uint32_t, uint32_t, uint32_t))
