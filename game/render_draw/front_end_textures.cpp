// The front end's texture list: each entry loaded by name, the second texture
// and the main one, each only while its handle is 0, and the size with the
// main one; a stage switch loads only what is still missing.
#include <array>

#include "consolelib/crt.h"
#include "render_draw/port_hooks.h"
#include "game_resource_startup/resource_startup.h"
#include "render_device/render_device.h"
#include "render_draw/front_end_textures.h"
#include "render_front/render_front.h"
#include "tb_pch/guest_calls.h"
#include "unplaced_zero.h"
#include "render_draw/upper_calls.h"

namespace {

using namespace tb;

// Formats (prefix, entry name) into the 200-byte buffer, cut there if
// longer, and looks the name up into `out`.
void find_named(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t scratch, uint32_t format,
                uint32_t prefix, uint32_t name, uint32_t out) {
  CallGuest(ctx, base, slots::CrtSnprintf, {buffer, draw::kTextureNameSize, format, prefix, name});
  slots::FindNamedResource.Call(ctx, base, buffer, scratch, out);
}

// The steps of one entry; `buffer` holds the 200-byte name and a scratch word.
void load_entry(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t entry, uint32_t name, uint32_t prefix,
                int32_t width, int32_t height) {
  const uint32_t scratch = buffer + draw::kTextureNameSize;
  auto& e = View<draw::FrontEndTextureEntry>(base, entry);

  // Both names take the entry name after the prefix, as every entry the
  // list loads in place does.
  if (e.second == 0)
    find_named(ctx, base, buffer, scratch, draw::kImageSecondNameFormat, prefix, name, entry + 4);
  if (e.main != 0) return;
  find_named(ctx, base, buffer, scratch, draw::kImageMainNameFormat, prefix, name, entry + 0);

  const uint32_t texture = e.main != 0 ? e.main : e.second;
  if (width >= 0) {
    e.width = width;
  } else if (texture != 0) {
    e.width = static_cast<int32_t>(slots::TextureWidth.Call(ctx, base, texture));
  }
  if (height >= 0) {
    e.height = height;
  } else if (texture != 0) {
    e.height = static_cast<int32_t>(slots::TextureHeight.Call(ctx, base, texture));
  }
}

constexpr int32_t kSized = -1;  // sized from the loaded texture

struct ListEntry {
  uint32_t entry, prefix;
  int32_t width, height;
};

// Steps 1 to 4 of the list: fixed icons first, then two sized from their
// textures.
constexpr std::array<ListEntry, 18> kIcons = {{
    {0x83066D88, draw::kFrontEndPrefixA, 32, 32}, {0x83066D08, draw::kFrontEndPrefixA, 32, 32},
    {0x83067378, draw::kFrontEndPrefixA, 5, 12},  {0x83066DB8, draw::kFrontEndPrefixA, 5, 28},
    {0x83067368, draw::kFrontEndPrefixA, 6, 20},  {0x83066D78, draw::kFrontEndPrefixA, 6, 24},
    {0x83066778, draw::kFrontEndPrefixA, 8, 21},  {0x83066DE8, draw::kFrontEndPrefixA, 7, 22},
    {0x83067118, draw::kFrontEndPrefixA, 14, 14}, {0x83066D98, draw::kFrontEndPrefixA, 14, 18},
    {0x83066768, draw::kFrontEndPrefixA, 5, 15},  {0x83066E08, draw::kFrontEndPrefixA, 5, 12},
    {0x83066788, draw::kFrontEndPrefixA, 14, 14}, {0x83066B18, draw::kFrontEndPrefixA, 14, 14},
    {0x830667E8, draw::kFrontEndPrefixA, 14, 14}, {0x83066DF8, draw::kFrontEndPrefixA, 7, 22},
    {0x83066B28, draw::kFrontEndPrefixB, kSized, kSized}, {0x83067388, draw::kFrontEndPrefixA, kSized, kSized},
}};

// Steps 6 to 8: pictures sized from their textures.
constexpr std::array<ListEntry, 22> kPictures = {{
    {0x83067108, draw::kFrontEndPrefixB, kSized, kSized}, {0x830667A8, draw::kFrontEndPrefixB, kSized, kSized},
    {0x83066DA8, draw::kFrontEndPrefixB, kSized, kSized}, {0x83066D18, draw::kFrontEndPrefixB, kSized, kSized},
    {0x83066D28, draw::kFrontEndPrefixB, kSized, kSized}, {0x83066D38, draw::kFrontEndPrefixB, kSized, kSized},
    {0x83066D48, draw::kFrontEndPrefixB, kSized, kSized}, {0x83066D58, draw::kFrontEndPrefixB, kSized, kSized},
    {0x83066D68, draw::kFrontEndPrefixB, kSized, kSized}, {0x83067308, draw::kFrontEndPrefixB, kSized, kSized},
    {0x83067318, draw::kFrontEndPrefixB, kSized, kSized}, {0x83067328, draw::kFrontEndPrefixB, kSized, kSized},
    {0x83067338, draw::kFrontEndPrefixB, kSized, kSized}, {0x83067348, draw::kFrontEndPrefixB, kSized, kSized},
    {0x83067358, draw::kFrontEndPrefixB, kSized, kSized}, {0x83066FB8, draw::kFrontEndPrefixB, kSized, kSized},
    {0x83066DC8, draw::kFrontEndPrefixC, kSized, kSized}, {0x83066DD8, draw::kFrontEndPrefixC, kSized, kSized},
    {0x83067398, draw::kFrontEndPrefixB, kSized, kSized}, {0x83066798, draw::kFrontEndPrefixD, kSized, kSized},
    {0x83066B38, draw::kFrontEndPrefixB, kSized, kSized}, {0x83066B48, draw::kFrontEndPrefixB, kSized, kSized},
}};

// Steps 10 and 11.
constexpr std::array<ListEntry, 7> kMarkers = {{
    {0x830667B8, draw::kFrontEndPrefixA, kSized, kSized}, {0x830667C8, draw::kFrontEndPrefixA, kSized, kSized},
    {0x830667D8, draw::kFrontEndPrefixA, kSized, kSized}, {0x83066E48, draw::kFrontEndPrefixD, 15, 15},
    {0x83066E58, draw::kFrontEndPrefixD, 20, 20},         {0x83066E68, draw::kFrontEndPrefixD, 7, 8},
    {0x83066E78, draw::kFrontEndPrefixA, 68, 44},
}};

// Step 12: a run of 19 entries 16 apart with three exceptions.
constexpr uint32_t kPromptRun = 0x83066E88, kPromptRunCount = 19;
ListEntry prompt_entry(uint32_t k) {
  const uint32_t entry = kPromptRun + 16 * k;
  if (entry == 0x83066F38) return {entry, draw::kFrontEndPrefixA, 32, 32};
  if (entry == 0x83066F58) return {entry, draw::kFrontEndPrefixB, kSized, kSized};
  if (entry >= 0x83066F68) return {entry, draw::kFrontEndPrefixD, 16, 16};
  return {entry, draw::kFrontEndPrefixD, kSized, kSized};
}

// Step 17: the stage pictures by environment key.
constexpr std::array<int32_t, 26> kEnvironmentKeys = {9,  20, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                                      33, 34, 35, 36, 37, 38, 39, 41, 43, 45, 46, 48, 50};

// Walks the name words in the list's order.
class EntryNames {
 public:
  explicit EntryNames(uint8_t* base) : base_(base) {}
  // The word Next reads.
  uint32_t Address() const { return draw::kFrontEndEntryNames + 4 * next_; }
  uint32_t Next() {
    if (next_ >= draw::kFrontEndEntryNameCount) return 0;
    const uint32_t name = Load32(base_, draw::kFrontEndEntryNames + 4 * next_++);
    if (name == 0)
      NoteUnplacedZero(draw::kFrontEndEntryNames, "kFrontEndEntryNames",
                       "front-end textures without a known name are not loaded and draw nothing");
    return name;
  }

 private:
  uint8_t* base_;
  uint32_t next_ = 0;
};

}  // namespace

TB_GUEST_SIGNED_FUNCTION(TextureWidth, uint32_t arg1) { return ReadRecord<TextureRecord>(base, arg1).width.get(); }
TB_GUEST_SIGNED_FUNCTION(TextureHeight, uint32_t arg1) { return ReadRecord<TextureRecord>(base, arg1).height.get(); }

TB_GUEST_FUNCTION(LoadTextureByFormattedName) {
  const uint32_t entry = ctx.r3.u32, name = ctx.r4.u32, prefix = ctx.r5.u32;
  const int32_t width = ctx.r6.s32, height = ctx.r7.s32;
  GuestFrame frame(ctx, draw::kTextureNameSize + 16);
  load_entry(ctx, base, frame.locals(), entry, name, prefix, width, height);
}

TB_GUEST_SIGNED_FUNCTION(LoadFrontEndTextures) {
  constexpr uint32_t kNumberOffset = draw::kTextureNameSize + 16;
  constexpr uint32_t kLoaderWordOffset = kNumberOffset + 32;
  GuestFrame frame(ctx, kLoaderWordOffset + 16);
  const uint32_t buffer = frame.locals();
  const uint32_t number = buffer + kNumberOffset;
  EntryNames names(base);

  // An entry whose name is not known is not looked up; a fixed size is
  // still written, as for a name that is not found.
  auto in_place = [&](const ListEntry& e, uint32_t name) {
    if (name != 0) {
      load_entry(ctx, base, buffer, e.entry, name, e.prefix, e.width, e.height);
      return;
    }
    auto& entry = View<draw::FrontEndTextureEntry>(base, e.entry);
    if (entry.main != 0) return;
    if (e.width >= 0) entry.width = e.width;
    if (e.height >= 0) entry.height = e.height;
  };
  auto through_routine = [&](uint32_t entry, uint32_t name, uint32_t prefix, int32_t width, int32_t height) {
    if (name == 0) return;
    CallGuest(ctx, base, slots::LoadTextureByFormattedName,
              {entry, name, prefix, static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
  };
  auto numbered = [&](uint32_t first, uint32_t count, uint32_t first_number, uint32_t format, uint32_t size,
                      uint32_t prefix) {
    for (uint32_t n = 0; n < count; ++n) {
      CallGuest(ctx, base, slots::CrtSnprintf, {number, size, format, first_number + n});
      load_entry(ctx, base, buffer, first + 16 * n, number, prefix, kSized, kSized);
    }
  };

  for (const auto& e : kIcons) in_place(e, names.Next());
  numbered(kFlameFramePairs, draw::kNumberedSeriesOneCount, 0, draw::kNumberedSeriesOneFormat,
           draw::kNumberedSeriesOneNameSize, draw::kFrontEndPrefixB);
  for (const auto& e : kPictures) in_place(e, names.Next());
  for (uint32_t k = 0; k < draw::kLargeIconCount; ++k)
    in_place({kImpactKindTextures + 16 * k, draw::kFrontEndPrefixE, kSized, kSized}, names.Next());
  for (const auto& e : kMarkers) in_place(e, names.Next());
  for (uint32_t k = 0; k < kPromptRunCount; ++k) in_place(prompt_entry(k), names.Next());
  numbered(draw::kNumberedSeriesTwo, draw::kNumberedSeriesTwoCount, 1, draw::kNumberedSeriesTwoFormat,
           draw::kNumberedSeriesTwoNameSize, draw::kNumberedSeriesTwoPrefix);

  for (uint32_t k = 0; k < draw::kPortraitEntryCount; ++k) {
    const uint32_t entry = kPortraitTable + 16 * k;
    if (k < draw::kPortraitsLoadedInPlace) {
      in_place({entry, draw::kPortraitPrefix, kSized, kSized}, names.Next());
    } else {
      through_routine(entry, names.Next(), draw::kPortraitPrefix, kSized, kSized);
    }
  }
  // The portrait hook creates its own textures with the portraits' prefix,
  // which it is handed through a word.
  const uint32_t loader_word = buffer + kLoaderWordOffset;
  Store32(base, loader_word, draw::kPortraitPrefix);
  CallGuest(ctx, base, slots::tb_portraits_load, {loader_word});

  for (uint32_t k = 0; k < draw::kNameTableCount; ++k)
    through_routine(kQuadImageEntries + 16 * k, names.Next(), draw::kNameTablePrefix, kSized, kSized);
  // The stage pictures are the stage grid's: their names say so on a line
  // of their own.
  const uint32_t stage_picture_names = names.Address();
  for (int32_t key : kEnvironmentKeys) {
    const uint32_t entry = DrawCallsUp().stage_settings_picture.Call(ctx, base, key);
    const uint32_t name = names.Next();
    if (name == 0)
      NoteUnplacedZero(stage_picture_names, "kFrontEndEntryNames",
                       "the stage pictures among them are not named: the stage grid's cells show no picture");
    through_routine(entry, name, draw::kEnvironmentPicturePrefix, draw::kEnvironmentPictureWidth,
                    draw::kEnvironmentPictureHeight);
  }
}

TB_GUEST_SIGNED_FUNCTION(GetTextureResource, uint32_t record_address, uint32_t arg2) {
  const auto record = ReadRecord<TextureRecord>(base, record_address);
  const uint32_t out = arg2;
  const uint32_t kind = record.kind;
  if (kind == 6) return;  // no texture
  const uint32_t word = record.texture;
  Store32(base, out, kind == 4 ? Load32(base, word) : word);
}

TB_GUEST_SIGNED_FUNCTION(GetTextureResourceAt, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const auto record = ReadRecord<TextureRecord>(base, arg1);
  const uint32_t index = arg2, out = arg3;
  const uint32_t kind = record.kind;
  if (kind == 6) return;  // no texture
  const uint32_t word = record.texture;
  Store32(base, out, kind == 4 ? Load32(base, word + 4 * index) : word);
}

TB_GUEST_SIGNED_FUNCTION(EmptyRoutine) {}
