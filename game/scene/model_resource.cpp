// Loading a model's relocatable resource image: the run-time blocks through
// the game's memory callbacks, the sections placed and fixed up, relocations
// between them, then the device objects and the block's run-time fields.
//
// The image is game data: counts, offsets and indexes are checked against
// the sections they point into, and a load that cannot be completed stops
// with a log line instead of writing through address 0.
#include <string>

#include "record_reads.h"
#include "rex/logging.h"
#include "scene/scene.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::scene;

namespace {

// Bounds of what a model image may ask for.
constexpr uint32_t kMaxSectionEntries = 4096;
constexpr uint32_t kMaxRelocations = 1u << 20;
constexpr uint32_t kMaxSectionSize = 64u << 20;

spdlog::logger& log() { return *rex::GetLogger("render"); }

std::string guest_string(const uint8_t* base, uint32_t at, uint32_t limit = 64) {
  std::string s;
  for (uint32_t i = 0; at != 0 && i < limit; ++i) {
    const char c = static_cast<char>(Load8(base, at + i));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

uint32_t callback(const uint8_t* base, uint32_t table, uint32_t group, uint32_t which) {
  return Load32(base, table + kCallbackGroupSize * group + which);
}

// The descriptor of a named section, 0 when missing.
uint32_t find_section(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t name) {
  GuestFrame frame(ctx, 16);
  CallGuest(ctx, base, slots::FindSectionByName, {table, name, frame.locals()});
  return Load32(base, frame.locals());
}

// Records of an image lie on word boundaries; one that does not is no record.
bool aligned(uint32_t address) { return (address & 3) == 0; }

// True when a word at `offset` lies inside a section of `size` bytes.
bool word_inside(uint32_t offset, uint32_t size) { return size >= 4 && offset <= size - 4; }

}  // namespace

TB_GUEST_FUNCTION(FindSectionByName) {
  const uint32_t table = ctx.r3.u32, name = ctx.r4.u32, result = ctx.r5.u32;
  Store32(base, result, 0);
  const auto t = ReadRecord<SectionTable>(base, table);
  const uint32_t entries = t.entries, count = t.entry_count;
  for (uint32_t i = 0; i < count && i < kMaxSectionEntries; ++i) {
    const uint32_t entry = entries + 8 * i;
    const auto e = ReadRecord<SectionEntry>(base, entry);
    const uint32_t entry_name = e.name;
    if (entry_name == 0 || !aligned(e.descriptor)) continue;
    bool same = true;
    for (uint32_t k = 0;; ++k) {
      const uint8_t c = Load8(base, entry_name + k);
      if (c != Load8(base, name + k)) {
        same = false;
        break;
      }
      if (c == 0) break;
    }
    if (!same) continue;
    Store32(base, result, Load32(base, entry));
    ctx.r3.u64 = i;
    return;
  }
  ctx.r3.s64 = -1;
}

TB_GUEST_SIGNED_FUNCTION(NamedSectionSize, uint32_t arg1, uint32_t arg2) {
  const uint32_t descriptor = find_section(ctx, base, arg1, arg2);
  return descriptor != 0 ? Load32(base, descriptor) : 0;
}

TB_GUEST_SIGNED_FUNCTION(LoadWordAt0, uint32_t arg1) { return Load32(base, arg1); }
TB_GUEST_SIGNED_FUNCTION(LoadWordAt4, uint32_t arg1) { return Load32(base, arg1 + 4); }

TB_GUEST_SIGNED_FUNCTION(LoadSection, uint32_t descriptor, uint32_t fill, uint32_t copy, uint32_t dest) {
  const auto& d = View<SectionDescriptor>(base, descriptor);
  const uint32_t size = d.size;
  const bool pointers = d.fixup_kind != 0;
  if (d.stored != 0) {
    CallGuestAddress(ctx, base, copy, {dest, d.stored, size});
  } else {
    CallGuestAddress(ctx, base, fill, {dest, 0, size});
  }
  // Stored bytes carry their plain values already; only pointers need the
  // section's address.
  if (d.stored != 0 && !pointers) return;
  const int32_t count = d.fixup_count;
  if (count > static_cast<int32_t>(kMaxRelocations)) {
    log().error("Model: {} fix-ups are more than a section holds; none applied", count);
    return;
  }
  uint32_t refused = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t fixup = descriptor + kSectionFixups + 8 * static_cast<uint32_t>(i);
    const uint32_t offset = Load32(base, fixup), value = Load32(base, fixup + 4);
    if (!word_inside(offset, size) || (pointers && value > size)) {
      ++refused;
      continue;
    }
    Store32(base, dest + offset, pointers ? dest + value : value);
  }
  if (refused != 0)
    log().error("Model: {} fix-ups of a section of {} bytes lie outside it; not applied", refused, size);
}

TB_GUEST_SIGNED_FUNCTION(LoadNamedSection, uint32_t table, uint32_t name, uint32_t fill, uint32_t copy, uint32_t dest) {
  const uint32_t descriptor = find_section(ctx, base, table, name);
  if (descriptor == 0) {
    log().error("Model: the resource has no section \"{}\"; not loaded", guest_string(base, name));
    return 0;
  }
  View<SectionDescriptor>(base, descriptor).runtime_address = dest;
  slots::LoadSection.Call(ctx, base, descriptor, fill, copy, dest);
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(ApplySectionRelocations, uint32_t table) {
  const auto t = ReadRecord<SectionTable>(base, table);
  const uint32_t entries = t.entries, entry_count = t.entry_count;
  const uint32_t relocations = t.relocations, count = t.relocation_count;
  if (count > kMaxRelocations || (count != 0 && !aligned(relocations))) {
    log().error("Model: {} relocations are more than a model holds; none applied", count);
    return;
  }
  uint32_t refused = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const auto& r = View<Relocation>(base, relocations + 16 * i);
    const uint32_t holder = r.holder, target = r.target;
    const uint32_t holder_d = holder < entry_count ? Load32(base, entries + 8 * holder) : 0;
    const uint32_t target_d = target < entry_count ? Load32(base, entries + 8 * target) : 0;
    if (holder_d == 0 || target_d == 0 || !aligned(holder_d) || !aligned(target_d)) {
      ++refused;
      continue;
    }
    const auto& h = View<SectionDescriptor>(base, holder_d);
    const auto& g = View<SectionDescriptor>(base, target_d);
    if (h.runtime_address == 0 || g.runtime_address == 0 || !word_inside(r.holder_offset, h.size) ||
        r.target_offset > g.size) {
      ++refused;
      continue;
    }
    Store32(base, h.runtime_address + r.holder_offset, g.runtime_address + r.target_offset);
  }
  if (refused != 0) log().error("Model: {} relocations point outside their sections; not applied", refused);
}

TB_GUEST_SIGNED_FUNCTION(LoadSceneResource, uint32_t resource, uint32_t result, uint32_t callbacks) {
  const uint32_t table = ReadRecord<ModelResourceHeader>(base, resource).section_table;
  const uint32_t main = aligned(table) ? find_section(ctx, base, table, kConst918) : 0;
  // The loader writes each placed section's address into its descriptor;
  // descriptors that overlap would change each other's sizes after the
  // blocks were sized for them.
  const uint32_t placed[3] = {main, aligned(table) ? find_section(ctx, base, table, kImageSecondSectionName) : 0,
                              aligned(table) ? find_section(ctx, base, table, kImageThirdSectionName) : 0};
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t j = i + 1; j < 3; ++j)
      if (placed[i] != 0 && placed[j] != 0 && placed[i] != placed[j] &&
          (placed[i] > placed[j] ? placed[i] - placed[j] : placed[j] - placed[i]) < sizeof(SectionDescriptor)) {
        log().error("Model: the resource's section descriptors overlap; not loaded");
        return 0;
      }
  uint32_t block = 0;
  if (main != 0 && Load32(base, main) != 0) {
    const uint32_t size = Load32(base, main);
    const uint32_t area = slots::InstanceAreaSize.Call(ctx, base, resource);
    // The block's own fields (tables, bit sets, the second and third
    // blocks) lie in its first bytes.
    if (size < sizeof(ModelBlock)) {
      log().error("Model: a main section of {} bytes cannot hold the model's block; not loaded", size);
      return 0;
    }
    if (size > kMaxSectionSize || area > kMaxSectionSize) {
      log().error("Model: a main section of {} bytes with an instance area of {} is too large; not loaded",
                  size, area);
      return 0;
    }
    const uint32_t block_size = ((size + 15) & ~15u) + area;
    block = CallGuestAddress(ctx, base, callback(base, callbacks, 0, kCallbackAllocate),
                             {block_size, Load32(base, main + 4)});
    if (block != 0) {
      Store32(base, result, block);
      CallGuestAddress(ctx, base, callback(base, callbacks, 0, kCallbackFill), {block, 0, block_size});
      const uint32_t names[2] = {kImageSecondSectionName, kImageThirdSectionName};
      for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t d = find_section(ctx, base, table, names[k]);
        if (d == 0 || Load32(base, d) == 0) continue;
        if (Load32(base, d) > kMaxSectionSize) {
          log().error("Model: section \"{}\" of {} bytes is too large; left out",
                      guest_string(base, names[k]), Load32(base, d));
          continue;
        }
        const uint32_t b = CallGuestAddress(ctx, base, callback(base, callbacks, 1 + k, kCallbackAllocate),
                                            {Load32(base, d), Load32(base, d + 4)});
        Store32(base, block + 28 + 4 * k, b);
      }
    }
  }
  return slots::LoadModelData.Call(ctx, base, resource, block, callbacks);
}

TB_GUEST_SIGNED_FUNCTION(LoadModelData, uint32_t resource, uint32_t block, uint32_t callbacks) {
  if (block == 0) {
    log().error("Model: the resource has no block (no main section, or none allocated); not loaded");
    return 0;
  }
  const uint32_t table = ReadRecord<ModelResourceHeader>(base, resource).section_table;
  if (!aligned(table) || !aligned(block)) {
    log().error("Model: the section table or the block is not word-aligned; not loaded");
    return 0;
  }
  auto& b = View<ModelBlock>(base, block);
  const uint32_t second = b.second_block, third = b.third_block;
  // The two block words are the loader's: whatever the section data, its
  // relocations or the device object slots write there, they end as the
  // blocks taken, so the unload frees only those.
  struct KeepBlockWords {
    ModelBlock& b;
    uint32_t second, third;
    ~KeepBlockWords() {
      b.second_block = second;
      b.third_block = third;
    }
  } keep{b, second, third};
  const uint32_t names[2] = {kImageSecondSectionName, kImageThirdSectionName};
  // The second and third blocks were sized by their descriptors; a
  // descriptor that lies where an earlier section is placed would change
  // under the copy, so the sizes are taken now and compared before use.
  uint32_t sizes[2] = {0, 0};
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t d = find_section(ctx, base, table, names[k]);
    sizes[k] = d != 0 ? Load32(base, d) : 0;
  }
  if (slots::LoadNamedSection.Call(ctx, base, table, kConst918, callback(base, callbacks, 0, kCallbackFill),
                                   callback(base, callbacks, 0, kCallbackCopy), block) == 0) {
    return 0;
  }
  b.second_block = second;
  b.third_block = third;
  const uint32_t placed[2] = {second, third};
  for (uint32_t k = 0; k < 2; ++k) {
    if (placed[k] == 0) continue;
    const uint32_t d = find_section(ctx, base, table, names[k]);
    if (d != 0 && Load32(base, d) != sizes[k]) {
      log().error("Model: section \"{}\" changed while the model was placed; not loaded", guest_string(base, names[k]));
      return 0;
    }
    if (slots::LoadNamedSection.Call(ctx, base, table, names[k], callback(base, callbacks, 1 + k, kCallbackFill),
                                     callback(base, callbacks, 1 + k, kCallbackCopy), placed[k]) == 0) {
      return 0;
    }
  }
  slots::ApplySectionRelocations.Call(ctx, base, table);
  const uint32_t list = ReadRecord<ModelResourceHeader>(base, resource).device_objects;
  const uint32_t main_size = slots::NamedSectionSize.Call(ctx, base, table, kConst918);
  if (!aligned(list) || main_size < sizeof(DeviceObjectList) || list > main_size - sizeof(DeviceObjectList)) {
    log().error("Model: the device object list at +{} lies outside the main section of {} bytes; not loaded",
                list, main_size);
    return 0;
  }
  slots::CreateModelDeviceObjects.Call(ctx, base, block + list);
  slots::InitModelBlock.Call(ctx, base, resource, block);
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(UnloadModelData, uint32_t, uint32_t block, uint32_t callbacks) {
  if (block == 0) return;
  const auto& b = View<ModelBlock>(base, block);
  if (b.third_block != 0) CallGuestAddress(ctx, base, callback(base, callbacks, 2, kCallbackFree), {b.third_block});
  if (b.second_block != 0)
    CallGuestAddress(ctx, base, callback(base, callbacks, 1, kCallbackFree), {b.second_block});
  CallGuestAddress(ctx, base, callback(base, callbacks, 0, kCallbackFree), {block});
}
