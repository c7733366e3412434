/*
 * Maps a guest texture's fetch constant to a descriptor slot. TextureSlot drives it all: a first
 * use goes through NewTexture, which either prepares and uploads at once or queues a job whose
 * result a later TextureSlot call uploads. A replaced or flushed texture moves to a retired list
 * and keeps its slot until ReleaseRetired frees both. The caller sets the frame number before the
 * frame's lookups and calls EndFrame after them, since the hash checks, retirement ages and inline
 * time budget depend on it. Slot 0 is the answer whenever no texture can be shown yet or at all.
 */
#include "tb_native_gpu/textures/texture_cache.h"

#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "rex/logging.h"
#include "rex/memory.h"
#include "tb_native_gpu/core/game_words.h"

namespace tb::native_gpu {
namespace {

constexpr uint64_t kIconHashes[3] = {0x7F9DFBB82F6FC4ADull, 0x43542A8F53233947ull,
                                     0xDD2A7EFD20DE3A6Aull};
// Must stay a power of two, because Upload rounds the cursor up with a mask.
constexpr uint32_t kStagingAlignment = 512;

// Hashes the raw guest bytes, before any untiling or endian swap, so a check costs no conversion.
uint64_t hash_guest(const uint8_t* base, uint32_t address, uint32_t size) {
  return XXH3_64bits(rex::GuestToHost(base, address), size);
}

}  // namespace

uint32_t GuestLevelZeroBytes(const GuestTextureFetchConstant& fetch) {
  const FormatInfo info = TextureFormatInfo(fetch.format());
  const uint32_t k = info.block_width;
  uint64_t blocks_per_row = std::max(fetch.width(), fetch.pitch_texels()) / k;
  uint64_t block_rows = (fetch.height() + k - 1) / k;
  if (fetch.tiled()) {
    // Tiled surfaces occupy whole 32x32-block tiles. A tiled 64x40 texture of format 6 with a
    // pitch of 64 takes 64 x 64 blocks of 4 bytes, 16384 in all.
    blocks_per_row = (blocks_per_row + 31) & ~uint64_t(31);
    block_rows = (block_rows + 31) & ~uint64_t(31);
  }
  return uint32_t(blocks_per_row * block_rows * info.block_bytes);
}

// 64-bit FNV-1a over the fetch constant's words, low byte first. Two texture objects with equal
// words share one entry, while a change to any field, even with the same texels, normally leads to
// another.
uint64_t TextureCache::Key(const GuestTextureFetchConstant& fetch) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint32_t word : fetch.words) {
    for (int b = 0; b < 4; ++b) {
      h ^= (word >> (8 * b)) & 0xFF;
      h *= 0x100000001B3ull;
    }
  }
  return h;
}

TextureCache::TextureCache(Services services) : services_(std::move(services)) {}

TextureCache::~TextureCache() {
  // Retire zeroes entry.texture, so no handle is in both lists and none is released twice. The
  // three-frame wait does not apply here.
  for (auto& [key, entry] : entries_) {
    if (entry.texture) services_.device->ReleaseTexture(entry.texture);
  }
  for (const RetiredTexture& r : retired_) services_.device->ReleaseTexture(r.texture);
}

// The clock's starting point is arbitrary; callers use only differences between two readings.
double TextureCache::Now() const {
  if (services_.now_ms) return services_.now_ms();
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

uint32_t TextureCache::TextureSlot(const uint8_t* base, uint32_t texture_object, bool use) {
  if (texture_object == 0) return 0;
  uint32_t resolved = 0;
  // Resolved images come first: their pixels were rendered by the host, so the guest bytes behind
  // the object are not consulted.
  if (services_.resolved && services_.resolved(texture_object, use, resolved)) return resolved;

  const GuestTextureFetchConstant fetch = ReadFetchConstant(base, texture_object);
  // Creates an empty entry on a miss, even when use is false. The reference stays valid below
  // because nothing else is inserted or erased during the call.
  TextureCacheEntry& entry = entries_[Key(fetch)];

  if (entry.job) {
    if (!use || !entry.job->Done()) return 0;
    // Taking the job out of the entry ends the pending state, and the local reference keeps the
    // prepared data alive through the upload.
    std::shared_ptr<TextureJob> job = std::move(entry.job);
    return Upload(entry, job->prepared);
  }

  if (entry.texture) {
    // Physical textures are hashed at most once a frame, at their first use. The stored value is
    // the frame plus one, so the initial 0 means never checked, even in frame 0.
    if (use && entry.physical && entry.check_frame != frame_ + 1) {
      entry.check_frame = frame_ + 1;
      const uint64_t hash = hash_guest(base, entry.data_address, entry.data_size);
      if (hash != entry.data_hash) {
        // The game rewrote the texture in place.
        Retire(entry);
        entry.data_hash = hash;
        PreparedTexture prepared;
        PrepareNow(base, fetch, entry, texture_object, prepared);
        return entry.icon ? UploadIcon(entry, prepared) : Upload(entry, prepared);
      }
    }
    // Blanking overwrote the prepared copy, not guest memory, so a changed switch means preparing
    // the icon again from the guest bytes.
    if (use && entry.icon && HiddenIcons() != entry.icon_state) {
      Retire(entry);
      PreparedTexture prepared;
      PrepareNow(base, fetch, entry, texture_object, prepared);
      return UploadIcon(entry, prepared);
    }
    return entry.descriptor;
  }

  // A texture marked not uploadable is not tried again under this key until StageFlush clears the
  // entries.
  if (!use || entry.descriptor == kNotUploadable) return 0;
  const double started = Now();
  const uint32_t result = NewTexture(base, fetch, entry, texture_object, started);
  frame_texture_ms_ += Now() - started;
  return result;
}

uint32_t TextureCache::NewTexture(const uint8_t* base, const GuestTextureFetchConstant& fetch,
                                  TextureCacheEntry& entry, uint32_t texture_object,
                                  double started) {
  const uint32_t format = fetch.format();
  const uint32_t width = fetch.width();
  const uint32_t height = fetch.height();
  if (fetch.dimension() != 1 || TextureFormatInfo(format).block_bytes == 0 ||
      width > kMaxTextureSide || height > kMaxTextureSide) {
    entry.descriptor = kNotUploadable;
    // One bit per format keeps the warning to the first texture refused with that format, whatever
    // the reason for the refusal.
    const uint64_t bit = uint64_t(1) << format;
    if (!(logged_formats_ & bit)) {
      logged_formats_ |= bit;
      rex::GetLogger("krnl")->warn("TBNATIVE texture format {} dim {} {}x{} not uploaded yet",
                                   format, fetch.dimension(), width, height);
    }
    return 0;
  }
  const uint32_t size = GuestLevelZeroBytes(fetch);
  const uint32_t data_address = TranslateTextureAddress(fetch.base_address());
  if (data_address == 0) {
    entry.descriptor = kNotUploadable;
    return 0;
  }
  // A stale or wild base address must not take the renderer down: the
  // texture samples the fallback slot instead.
  if (TexelsAt(base, data_address).size < size) {
    entry.descriptor = kNotUploadable;
    rex::GetLogger("krnl")->warn(
        "TBNATIVE texture {:08X}: level 0 at {:08X} ({} bytes) lies outside guest memory, not "
        "uploaded",
        texture_object, data_address, size);
    return 0;
  }
  // Judged by the address in the fetch constant, not the translated one, which may lie in the high
  // range for physical memory too.
  entry.physical = fetch.base_address() < rex::kHighRangeStart;
  entry.data_address = data_address;
  entry.data_size = size;

  if (format == 6 && fetch.tiled() && width == 64 && height == 64) {
    const uint64_t hash = hash_guest(base, data_address, size);
    std::span<const uint64_t> icons = services_.icon_hashes.empty()
                                          ? std::span<const uint64_t>(kIconHashes)
                                          : services_.icon_hashes;
    if (std::find(icons.begin(), icons.end(), hash) != icons.end()) {
      entry.icon = true;
      entry.data_hash = hash;
      if (entry.physical) entry.check_frame = frame_ + 1;
      PreparedTexture prepared;
      PrepareNow(base, fetch, entry, texture_object, prepared);
      return UploadIcon(entry, prepared);
    }
  }
  if (entry.physical) {
    // Hashed before the conversion reads the texels: if the game writes in between, the next
    // frame's check sees a different hash and makes the texture again.
    entry.data_hash = hash_guest(base, data_address, size);
    entry.check_frame = frame_ + 1;
  } else if (!settings_.stage_textures) {
    entry.data_hash = hash_guest(base, data_address, size);
  }
  ++frame_new_textures_;

  const bool front_end = native::ReadGameWord(base, native::Words().current_stage) == native::Words().front_end_stage;
  // The running texture's own time counts too: 0.7 ms spent earlier plus 0.4 ms on this hash
  // exceeds the 1 ms budget, so it is queued. From the 25th new texture of a frame on, and
  // throughout the front-end stage, preparation stays inline. Icons never get here and are not
  // counted.
  if (settings_.async_textures && !front_end &&
      frame_texture_ms_ + (Now() - started) > kInlineBudgetMs &&
      frame_new_textures_ <= kMaxAsyncTexturesPerFrame) {
    std::shared_ptr<TextureJob> job = MakeTextureJob();
    job->fetch = fetch;
    job->data_address = data_address;
    job->texture_object = texture_object;
    job->base = base;
    job->conversion = DeviceConversion();
    entry.job = job;
    TextureWorker& worker = services_.worker ? *services_.worker : ProcessTextureWorker();
    worker.Queue(std::move(job));
    // Nothing to show yet; Pending reports true for this texture in the meantime.
    return 0;
  }
  PreparedTexture prepared;
  PrepareNow(base, fetch, entry, texture_object, prepared);
  return Upload(entry, prepared);
}

void TextureCache::PrepareNow(const uint8_t* base, const GuestTextureFetchConstant& fetch,
                              const TextureCacheEntry& entry, uint32_t texture_object,
                              PreparedTexture& out) {
  const double started = Now();
  PrepareTexture(base, fetch, entry.data_address, texture_object, DeviceConversion(), out);
  frame_sync_ms_ += Now() - started;
}

ConversionContext TextureCache::DeviceConversion() const {
  // Works on a copy, so the bc_textures setting itself is left as the user of conversion() set it.
  ConversionContext ctx = conversion_;
  if (services_.device && !services_.device->SamplesBcTextures()) ctx.options.bc_textures = false;
  return ctx;
}

uint32_t TextureCache::UploadIcon(TextureCacheEntry& entry, PreparedTexture& prepared) {
  entry.icon_state = HiddenIcons();
  // Only state 1 blanks the icon, to zero in every byte; other values upload it as prepared.
  if (entry.icon_state == 1) std::fill(prepared.data.begin(), prepared.data.end(), uint8_t(0));
  return Upload(entry, prepared);
}

uint32_t TextureCache::Upload(TextureCacheEntry& entry, PreparedTexture& prepared) {
  if (!prepared.ready || prepared.levels.empty()) {
    entry.descriptor = kNotUploadable;
    return 0;
  }
  TextureUploadDevice& device = *services_.device;
  uint64_t staged = 0;
  for (const PreparedLevel& level : prepared.levels) {
    // The extra 512 bytes per level cover the worst alignment gap of 511. A level of 64 rows at a
    // pitch of 256 reserves 16896 bytes.
    staged += uint64_t(level.rows) * level.row_pitch + kStagingAlignment;
  }
  // Has to come before BeginCopies and before the cursor and region are fetched, since making room
  // may submit the staged work.
  device.FlushUploads(staged);
  const TextureHandle texture =
      device.CreateTexture2D(prepared.width, prepared.height, prepared.format,
                             uint32_t(prepared.levels.size()));
  if (entry.texture) device.ReleaseTexture(entry.texture);
  entry.texture = texture;
  if (!texture) {
    // The device refused it; trying again every draw would not help.
    entry.descriptor = kNotUploadable;
    rex::GetLogger("krnl")->error("TBNATIVE texture {}x{} with {} levels could not be created",
                                  prepared.width, prepared.height, prepared.levels.size());
    return 0;
  }
  // Taken only once the texture exists, so a refused texture uses up no slot.
  entry.descriptor = slots_.Allocate();

  device.BeginCopies(texture);
  uint64_t& cursor = device.UploadCursor();
  uint8_t* region = device.UploadRegion();
  for (uint32_t i = 0; i < prepared.levels.size(); ++i) {
    const PreparedLevel& level = prepared.levels[i];
    const uint64_t bytes = uint64_t(level.rows) * level.row_pitch;
    // Rounds up to the next multiple of 512: a cursor at 1000 gives position 1024.
    const uint64_t position = (cursor + kStagingAlignment - 1) & ~uint64_t(kStagingAlignment - 1);
    // Levels past the region are left out; the texture keeps its mip count.
    if (position + bytes > kUploadRegionBytes) break;
    cursor = position + bytes;
    std::memcpy(region + position, prepared.data.data() + level.offset, bytes);
    // The row length is passed in texels: a pitch of 256 bytes with 8-byte blocks 4 texels wide is
    // 32 blocks, or 128 texels.
    device.CopyLevel(texture, i, position, level.width, level.height,
                     level.row_pitch / prepared.block_bytes * prepared.block_width);
  }
  device.FinishCopies(texture, entry.descriptor);
  return entry.descriptor;
}

// The slot goes onto the list with the texture, because frames in flight may still read through
// it. Clearing both fields lets the entry take a new texture straight away.
void TextureCache::Retire(TextureCacheEntry& entry) {
  services_.device->RetireTexture(entry.texture);
  retired_.push_back({frame_, entry.texture, entry.descriptor});
  entry.texture = 0;
  entry.descriptor = 0;
}

// Uses find and passes use as false, so asking creates no entry. It stays true after the worker
// has finished, until TextureSlot is called with use set and collects the result.
bool TextureCache::Pending(const uint8_t* base, uint32_t texture_object) const {
  if (texture_object == 0) return false;
  uint32_t ignored = 0;
  if (services_.resolved && services_.resolved(texture_object, false, ignored)) return false;
  auto it = entries_.find(Key(ReadFetchConstant(base, texture_object)));
  return it != entries_.end() && it->second.job != nullptr;
}

size_t TextureCache::StageFlush() {
  size_t count = 0;
  for (auto& [key, entry] : entries_) {
    if (!entry.texture) continue;
    Retire(entry);
    ++count;
  }
  // Jobs still on the worker finish there and are freed with its reference.
  entries_.clear();
  return count;
}

// The comparison relies on data_hash, which NewTexture fills in for these textures only while
// stage_textures is off.
TextureCache::LevelTextureCount TextureCache::CountLevelTextures(const uint8_t* base) const {
  LevelTextureCount count;
  for (const auto& [key, entry] : entries_) {
    if (!entry.texture || entry.physical || entry.icon) continue;
    ++count.level;
    // Bytes that moved out of guest memory count as changed; they are not read.
    if (TexelsAt(base, entry.data_address).size < entry.data_size ||
        hash_guest(base, entry.data_address, entry.data_size) != entry.data_hash)
      ++count.changed;
  }
  return count;
}

void TextureCache::ReleaseRetired(uint64_t frame) {
  auto keep = std::remove_if(retired_.begin(), retired_.end(), [&](const RetiredTexture& r) {
    // A texture retired in frame 10 is kept through frame 12 and released at 13. Its slot is freed
    // in the same step, so no new texture can take over a descriptor an earlier frame still reads.
    if (frame < r.frame + 3) return false;
    services_.device->ReleaseTexture(r.texture);
    slots_.Free(r.descriptor);
    return true;
  });
  retired_.erase(keep, retired_.end());
}

// Resetting the time and count gives the next frame its full inline budget and worker allowance.
void TextureCache::EndFrame() {
  frame_texture_ms_ = 0;
  frame_sync_ms_ = 0;
  frame_new_textures_ = 0;
}

}  // namespace tb::native_gpu
