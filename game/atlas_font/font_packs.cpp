// Font definitions and the font pack registry: the definitions file read
// whole and parsed line by line, every pack file it names registered once
// by name with a copy of its compressed glyph index.
#include <cstdio>
#include <cstring>
#include <string>

#include "atlas_font/atlas_font.h"
#include "consolelib/file_io.h"
#include "consolelib/file_size.h"
#include "rex/guest_support.h"
#include "rex/logging.h"

namespace {

using namespace tb;

constexpr uint32_t kFail = 0x80004005u;
constexpr uint32_t kShareRead = 1, kRandomAccess = 0x10000000u;
// Lines and fields are read with bounded copies: the longest line looked
// at, and the longest path and name kept (the guest buffers hold 260).
constexpr size_t kMaxLine = 1024;
// With its terminator this fills 260 bytes, and it matches the %259s conversions in
// parse_definitions.
constexpr size_t kMaxPath = 259;
constexpr uint32_t kTextLimit = 1u << 24;

auto log() { return rex::GetLogger("font"); }

// Line feeds count as blank, which is how next_line steps over empty lines.
bool is_blank(uint8_t c) { return c == 9 || c == 10 || c == 32 || c == 13; }

// The line at `p` up to its line feed (or the end), at most kMaxLine bytes.
std::string line_at(const uint8_t* base, uint32_t p) {
  // A carriage return stays at the end of the copy. The sscanf conversions treat it as white
  // space, so it never ends up in a path or name.
  std::string line;
  for (uint32_t i = 0; i < kMaxLine; ++i) {
    const uint8_t c = Load8(base, p + i);
    if (c == 0 || c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  return line;
}

// Returns 0 only when the text ends before a line feed. After a final line feed it returns the
// address of the terminator instead, which is how the loop in parse_definitions ends normally. For
// "a", an empty line and "  b", the answer from "a" is the address of "b".
uint32_t next_line(const uint8_t* base, uint32_t p) {
  for (uint32_t i = 0; i < kTextLimit; ++i, ++p) {
    const uint8_t c = Load8(base, p);
    if (c == 0) return 0;
    if (c == '\n') break;
  }
  while (is_blank(Load8(base, p))) ++p;
  return p;
}

std::string guest_string(const uint8_t* base, uint32_t p, size_t limit = kMaxPath) {
  std::string s;
  for (size_t i = 0; i < limit; ++i) {
    const uint8_t c = Load8(base, p + static_cast<uint32_t>(i));
    if (c == 0) break;
    s.push_back(static_cast<char>(c));
  }
  return s;
}

uint32_t alloc(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t line) {
  return CallGuest(ctx, base, slots::AllocTracked, {size, 0, line});
}
// Accepting 0 lets the failure paths release every block without checking which ones were
// obtained.
void release(PPCContext& ctx, uint8_t* base, uint32_t block) {
  if (block != 0) slots::ReleaseThroughHook.Call(ctx, base, block);
}

uint32_t open_file(PPCContext& ctx, uint8_t* base, uint32_t path) {
  return CallGuest(ctx, base, slots::SystemFileOpen,
                   {path, fileio::kGenericRead, kShareRead, 0, fileio::kOpenExisting, kRandomAccess, 0});
}

// A whole file into tracked memory (with `extra` zero bytes after it); the
// handle stays open for the caller to close. 0 when it cannot be read.
struct FileData {
  uint32_t handle = fileio::kInvalidHandle, data = 0, size = 0;
};

// A false result can still leave the handle open, so the caller runs close_file either way. The
// data belongs to the caller on success and is 0 on failure.
bool read_whole(PPCContext& ctx, uint8_t* base, uint32_t path, uint32_t extra, uint32_t line,
                FileData& f) {
  f.handle = open_file(ctx, base, path);
  if (f.handle == fileio::kInvalidHandle) return false;
  GuestFrame frame(ctx, 16);
  f.size = CallGuest(ctx, base, slots::SystemFileSize, {f.handle, frame.locals()});
  // 0xFFFFFFFF is the size call's failure value. The second test keeps size plus extra from
  // passing 0x7FFFFFFF, so the sum can't wrap.
  if (f.size == 0xFFFFFFFFu || f.size > 0x7FFFFFFFu - extra) {
    log()->error("Font file {}: size not known", guest_string(base, path));
    return false;
  }
  f.data = alloc(ctx, base, f.size + extra, line);
  if (f.data == 0) {
    log()->error("Font file {}: no memory for {} bytes", guest_string(base, path), f.size);
    return false;
  }
  // The zeroed extra byte ends the definitions text, which the line functions read up to a 0.
  rex::FillBytes(base, f.data, 0, f.size + extra);
  const uint32_t got = frame.locals() + 4;
  // A short read counts as a failure, so a partly filled block is never parsed or registered.
  if (CallGuest(ctx, base, slots::SystemFileRead, {f.handle, f.data, f.size, got, 0}) == 0 ||
      Load32(base, got) != f.size) {
    log()->error("Font file {}: read failed", guest_string(base, path));
    release(ctx, base, f.data);
    f.data = 0;
    return false;
  }
  return true;
}

void close_file(PPCContext& ctx, uint8_t* base, FileData& f) {
  if (f.handle != fileio::kInvalidHandle) CallGuest(ctx, base, slots::SystemHandleClose, {f.handle});
  f.handle = fileio::kInvalidHandle;
}

// Only the low byte of the id counts. Id 255 finds nothing, because registration stops at 254. The
// address points into the map node, so it is good only until that pack is removed.
uint32_t pack_record(const uint8_t* base, uint32_t id) {
  const uint32_t map = Load32(base, kFontPacksWord);
  if (map == 0) return 0;
  const uint32_t node = guest_map::Find(base, map, id & 0xFF);
  return node ? node + guest_map::kNodeValue : 0;
}

// kSkipped leaves this half without a pack and parsing goes on; kBadPack ends the whole load.
enum class PackResult { kRegistered, kSkipped, kBadPack };

// One half of a definition: its pack file opened, checked and registered.
PackResult load_pack(PPCContext& ctx, uint8_t* base, const std::string& path,
                     const std::string& name, uint32_t* pack) {
  *pack = kNoFontPack;
  // Room for two strings of 260 bytes each. The open and registration calls take guest addresses,
  // so the host strings are copied into the frame first.
  GuestFrame frame(ctx, 2 * (kMaxPath + 1) + 8);
  const uint32_t path_at = frame.locals(), name_at = path_at + kMaxPath + 1;
  rex::WriteBytes(base, path_at, path.c_str(), path.size() + 1);
  rex::WriteBytes(base, name_at, name.c_str(), name.size() + 1);
  FileData f;
  PackResult result = PackResult::kSkipped;
  // Byte 0 of the header is the version, bytes 2 to 4 are passed on as the record's fields, and
  // the compressed index starts at byte 5. A file of 105 bytes therefore registers an index of
  // 100.
  if (read_whole(ctx, base, path_at, 0, 1164, f)) {
    if (f.size < kFontPackHeaderSize) {
      log()->error("Font pack {} is shorter than its header ({} bytes); skipped", path, f.size);
    } else if (Load8(base, f.data) != 1) {
      log()->error("Font pack {} has version {}; the definitions are not loaded", path,
                   Load8(base, f.data));
      result = PackResult::kBadPack;
    } else {
      *pack = slots::RegisterNamedData.Call(ctx, base, f.data + kFontPackHeaderSize, f.size - kFontPackHeaderSize,
                                            name_at, Load8(base, f.data + 2), Load8(base, f.data + 3), Load8(base, f.data + 4));
      result = *pack == kNoFontPack ? PackResult::kSkipped : PackResult::kRegistered;
    }
  } else if (f.handle == fileio::kInvalidHandle) {
    log()->warn("Font pack {} not found; its characters have no glyphs", path);
  }
  // Registration made its own copies, so the file's block can go on every outcome.
  release(ctx, base, f.data);
  close_file(ctx, base, f);
  return result;
}

// The definitions of the text at `p` (0-terminated) into the map; false
// when the text is broken.
bool parse_definitions(PPCContext& ctx, uint8_t* base, uint32_t p, uint32_t defs) {
  const float fallback = LoadF32(base, kConstAD8);
  // Kept outside the loop, so a line that doesn't start with a number leaves the previous id in
  // force.
  int id = 0;
  while (p != 0 && Load8(base, p) != 0) {
    if (Load8(base, p) == ';' && (p = next_line(base, p)) == 0) return false;
    int parsed = 0;
    if (std::sscanf(line_at(base, p).c_str(), "%d", &parsed) == 1) id = parsed;
    if (id < 0 || id > 255) {
      log()->error("Font definition id {} is out of range", id);
      return false;
    }
    if ((p = next_line(base, p)) == 0) return false;
    uint32_t packs[2] = {kNoFontPack, kNoFontPack};
    float scales[2] = {fallback, fallback};
    // Each half takes two lines. The first holds a word, the path and an optional scale; the
    // second holds a word and the name. Both lines must end in a line feed, otherwise the text
    // counts as broken.
    for (int k = 0; k < 2; ++k) {
      char word[kMaxPath + 1] = {}, path[kMaxPath + 1] = {}, name[kMaxPath + 1] = {};
      float scale = fallback;
      if (std::sscanf(line_at(base, p).c_str(), "%259s %259s %f", word, path, &scale) < 3)
        scale = fallback;
      if ((p = next_line(base, p)) == 0) return false;
      std::sscanf(line_at(base, p).c_str(), "%259s %259s", word, name);
      if ((p = next_line(base, p)) == 0) return false;
      const PackResult r = load_pack(ctx, base, path, name, &packs[k]);
      if (r == PackResult::kBadPack) return false;
      // A half whose pack was skipped keeps the neutral scale, whatever its line said.
      if (r == PackResult::kRegistered) scales[k] = scale;
    }
    char word[kMaxPath + 1] = {};
    int extra = 0;
    // The closing line is optional and recognised by its shape. "word 3" gives 3 and is consumed.
    // A lone "2" fills only the first field, so p stays put and the next round reads that line as
    // an id.
    if (std::sscanf(line_at(base, p).c_str(), "%259s %d", word, &extra) == 2)
      p = next_line(base, p);
    else
      extra = 0;
    bool inserted = false;
    const uint32_t node = guest_map::Insert(ctx, base, defs, uint32_t(id), sizeof(FontDefinition),
                                            &inserted);
    if (node == 0) {
      log()->error("No memory for font definition {}", id);
      return false;
    }
    // The first definition of an id wins. A repeated one changes nothing here, though any packs it
    // named stay registered.
    if (inserted) {
      auto& d = View<FontDefinition>(base, node + guest_map::kNodeValue);
      d.id = uint8_t(id);
      d.pack_low = uint8_t(packs[0]);
      d.pack_high = uint8_t(packs[1]);
      d.extra = uint8_t(extra);
      d.scale_low = scales[0];
      d.scale_high = scales[1];
    }
  }
  return true;
}

}  // namespace

namespace tb {
uint32_t FontPackIndexSize(const uint8_t* base, uint32_t id) {
  const uint32_t r = pack_record(base, id);
  return r ? uint32_t(View<FontPackRecord>(base, r).index_size) : 0;
}
}  // namespace tb

// The registers pass through untouched, so the hook sees the size, source name and line as the
// caller set them, and its answer stays in r3.
TB_GUEST_FUNCTION(AllocTracked) { TB_CALL_INDIRECT(Load32(base, kAllocHookWord)); }

TB_GUEST_FUNCTION(CallTextureLoadHook) {
  const uint32_t hook = Load32(base, kTextureLoadHookWord);
  if (hook != 0) TB_CALL_INDIRECT(hook);
}

TB_GUEST_SIGNED_FUNCTION(NextTextLine, uint32_t arg1) { return next_line(base, arg1); }

TB_GUEST_FUNCTION(LoadFontDefinitions) {
  const uint32_t path = ctx.r3.u32;
  uint32_t defs = Load32(base, kFontDefinitionsWord);
  if (defs == 0) {
    defs = guest_map::Create(ctx, base, 677);
    // A failed creation stores 0, so a later call tries again.
    Store32(base, kFontDefinitionsWord, defs);
  }
  FileData f;
  bool ok = defs != 0 && read_whole(ctx, base, path, 1, 1056, f);
  if (!ok && f.handle == fileio::kInvalidHandle)
    log()->error("Font definitions {} not found", guest_string(base, path));
  // Definitions parsed before an error stay in the map even though the call reports failure. They
  // are plain values that don't point into the text, so the text can be released afterwards.
  if (ok) ok = parse_definitions(ctx, base, f.data, defs);
  if (!ok) log()->error("Font definitions {} not loaded", guest_string(base, path));
  release(ctx, base, f.data);
  close_file(ctx, base, f);
  ctx.r3.u64 = ok ? 0 : kFail;
}

namespace {
uint32_t RegisterNamedData_body(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t arg5, uint32_t arg6) {
  const uint32_t data = arg1, length = arg2, name = arg3;
  const uint8_t byte2 = uint8_t(arg4), bits = uint8_t(arg5), byte4 = uint8_t(arg6);
  uint32_t map = Load32(base, kFontPacksWord);
  if (map == 0) {
    map = guest_map::Create(ctx, base, 423);
    Store32(base, kFontPacksWord, map);
    if (map == 0) {
      log()->error("No memory for the font pack table");
      return kNoFontPack;
    }
  }
  const std::string wanted = guest_string(base, name);
  // The names decide whether a pack is new. A match returns the old id and leaves that record's
  // index and header bytes as they were; the new data is ignored.
  for (uint32_t n = guest_map::First(base, map); n != 0; n = guest_map::Next(base, n)) {
    const auto& r = View<FontPackRecord>(base, n + guest_map::kNodeValue);
    if (guest_string(base, r.name) == wanted) {
      return Load32(base, n + guest_map::kNodeKey) & 0xFF;
    }
  }
  const int32_t count = static_cast<int32_t>(Load32(base, kFontPackCountWord));
  // The count is also the next id, so ids run from 0 to 254 and 255 stays free to mean no pack.
  if (count < 0 || uint32_t(count) >= kMaxFontPacks) {
    log()->error("Font pack table full ({} packs); {} not registered", count, wanted);
    return kNoFontPack;
  }
  // Each step runs only if the one before it succeeded, so a single failure branch can release
  // whatever was obtained.
  const uint32_t index = alloc(ctx, base, length, 905);
  const uint32_t copy = index ? alloc(ctx, base, uint32_t(wanted.size() + 1), 906) : 0;
  bool inserted = false;
  const uint32_t node =
      copy ? guest_map::Insert(ctx, base, map, uint32_t(count), sizeof(FontPackRecord), &inserted) : 0;
  // An existing node under this key is also refused, because filling it in would lose the blocks
  // its record owns.
  if (node == 0 || !inserted) {
    log()->error("No memory to register font pack {}", wanted);
    release(ctx, base, index);
    release(ctx, base, copy);
    return kNoFontPack;
  }
  std::memmove(rex::GuestToHost(base, index), rex::GuestToHost(base, data), length);
  rex::WriteBytes(base, copy, wanted.c_str(), wanted.size() + 1);
  auto& r = View<FontPackRecord>(base, node + guest_map::kNodeValue);
  r.index = index;
  r.name = copy;
  r.byte2 = byte2;
  r.bits = bits;
  r.byte4 = byte4;
  r.index_size = length;
  // Raised only once the record is complete, so a failed registration uses up no id. With a count
  // of 3, the pack gets id 3 and the count becomes 4.
  Store32(base, kFontPackCountWord, uint32_t(count + 1));
  return uint32_t(count) & 0xFF;
}
}  // namespace

TB_GUEST_SIGNED_FUNCTION(RegisterNamedData, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t arg5,
                         uint32_t arg6) {
  const uint32_t result = RegisterNamedData_body(ctx, base, arg1, arg2, arg3, arg4, arg5, arg6);
  return result;
}

// The pack count isn't lowered here, so the removed id isn't given out again until
// ReleaseNamedData resets the count.
TB_GUEST_SIGNED_FUNCTION(RemoveFontPack, uint32_t arg1) {
  const uint32_t map = Load32(base, kFontPacksWord);
  if (map == 0) return;
  const uint32_t id = arg1 & 0xFF;
  if (const uint32_t node = guest_map::Find(base, map, id)) {
    const auto& r = View<FontPackRecord>(base, node + guest_map::kNodeValue);
    // Both addresses are read out before anything is freed, since the record lies in the node that
    // is erased below.
    const uint32_t index = r.index, name = r.name;
    release(ctx, base, index);
    release(ctx, base, name);
    GuestFrame frame(ctx, 16);
    // ErasePackKey takes the address of a key, so the id needs a place in guest memory.
    Store32(base, frame.locals(), id);
    CallGuest(ctx, base, slots::ErasePackKey, {map, frame.locals()});
  }
  if (Load32(base, map + guest_map::kSize) == 0) {
    guest_map::Destroy(ctx, base, map);
    // Clearing the word makes pack_record answer 0 and lets the next registration create a new
    // map.
    Store32(base, kFontPacksWord, 0);
  }
}

TB_GUEST_FUNCTION(ErasePackKey) {
  ctx.r3.u64 = guest_map::Erase(ctx, base, ctx.r3.u32, Load32(base, ctx.r4.u32));
}

TB_GUEST_SIGNED_FUNCTION(ReleaseNamedData) {
  // Ids that were already removed are harmless, because RemoveFontPack does nothing for a missing
  // key. The map may be destroyed during the loop, so its word is loaded afresh below.
  for (uint32_t i = 0; static_cast<int32_t>(i) < static_cast<int32_t>(Load32(base, kFontPackCountWord)); ++i)
    slots::RemoveFontPack.Call(ctx, base, i);
  Store32(base, kFontPackCountWord, 0);
  // A table made for a registration that then failed holds nothing.
  const uint32_t packs = Load32(base, kFontPacksWord);
  if (packs != 0 && Load32(base, packs + guest_map::kSize) == 0) {
    guest_map::Destroy(ctx, base, packs);
    Store32(base, kFontPacksWord, 0);
  }
  if (const uint32_t defs = Load32(base, kFontDefinitionsWord)) {
    guest_map::Destroy(ctx, base, defs);
    Store32(base, kFontDefinitionsWord, 0);
  }
  return 0;
}

// The registry keeps ownership of the returned index; the address goes stale when the pack is
// removed.
TB_GUEST_FUNCTION(FontPackIndex) {
  const uint32_t r = pack_record(base, ctx.r3.u32);
  ctx.r3.u64 = r ? uint32_t(View<FontPackRecord>(base, r).index) : 0;
}

TB_GUEST_FUNCTION(FontPackName) {
  const uint32_t r = pack_record(base, Load8(base, ctx.r3.u32 + 2));
  ctx.r3.u64 = r ? uint32_t(View<FontPackRecord>(base, r).name) : 0;
}

TB_GUEST_FUNCTION(FontPackBits) {
  const uint32_t r = pack_record(base, Load8(base, ctx.r3.u32 + 2));
  ctx.r3.u64 = r ? View<FontPackRecord>(base, r).bits : 0;
}

// A line holds characters of both halves, so it is as tall as the taller
// half: each pack's cell height (header byte 2) at that half's scale.
TB_GUEST_SIGNED_FUNCTION(FontDefinitionLineHeight, uint32_t d_address) {
  const auto& d = View<FontDefinition>(base, d_address);
  const uint32_t low = pack_record(base, d.pack_low), high = pack_record(base, d.pack_high);
  // One missing half is enough for zero, even if the other pack is registered.
  if (low == 0 || high == 0) {
    return ImageFloat(base, kConstA80);
  }
  // Cell heights 20 and 24 at scales 1.0 and 0.75 give 20 and 18, so the line height is 20.
  const float a = static_cast<float>(View<FontPackRecord>(base, low).byte2) * d.scale_low;
  const float b = static_cast<float>(View<FontPackRecord>(base, high).byte2) * d.scale_high;
  return a > b ? a : b;
}
