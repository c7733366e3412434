/*
 * Drives the texture cache over guest memory with a recording device and a clock that moves by
 * hand, so what a lookup uploads, queues, retires or releases can be checked exactly. A test
 * writes a texture header and texels, then calls Slot; the cache prepares the texels inline or on
 * a real worker thread, and the device records the calls that follow. Time passes on that clock
 * when a texture is created, so the budget tests do not depend on the machine's speed. Tests that
 * queue jobs wait for the worker to go idle before they collect results. The last tests exercise
 * the slot allocator, the key hash and the worker without a cache.
 */
#include "tb_native_gpu/textures/texture_cache.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <map>
#include <mutex>

#include "src/tb_native_gpu/texture_fixture.h"
#include "tb_native_gpu/core/game_words.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/textures/texture_settings.h"

namespace tb::native_gpu {
namespace {

using test::FetchFields;
using test::MakeFetch;

// Records what the cache asks of the device; creating a texture costs
// `create_ms` on the cache's clock.
class RecordingDevice final : public TextureUploadDevice {
 public:
  struct Created {
    uint32_t width, height;
    TextureFormat format;
    uint32_t levels;
  };
  struct Copy {
    TextureHandle texture;
    uint32_t level;
    uint64_t offset;
    uint32_t width, height, row_length;
  };
  std::vector<uint8_t> region = std::vector<uint8_t>(kUploadRegionBytes);
  uint64_t cursor = 0;
  std::vector<uint64_t> flushes;
  std::map<TextureHandle, Created> live;
  std::vector<Created> created;
  std::vector<TextureHandle> released;
  std::vector<Copy> copies;
  std::vector<std::pair<TextureHandle, uint32_t>> finished;
  double* clock = nullptr;
  double create_ms = 0;
  bool refuse = false;
  bool bc = true;

  // Notes the size asked for and leaves the cursor where it is, so a flush here makes no room in
  // the region. LevelsPastTheUploadRegionAreLeftOut relies on that.
  void FlushUploads(uint64_t bytes) override { flushes.push_back(bytes); }
  uint64_t& UploadCursor() override { return cursor; }
  uint8_t* UploadRegion() override { return region.data(); }
  TextureHandle CreateTexture2D(uint32_t w, uint32_t h, TextureFormat f, uint32_t l) override {
    // The cost is charged before the refusal check, so a refused creation uses up frame time too.
    if (clock) *clock += create_ms;
    if (refuse) return 0;
    // Handles start at 1 because 0 means refused. created never shrinks within one device, so a
    // released handle is not given out again, and the retired and released lists stay unambiguous.
    TextureHandle handle = created.size() + 1;
    created.push_back({w, h, f, l});
    live[handle] = created.back();
    return handle;
  }
  void ReleaseTexture(TextureHandle t) override {
    released.push_back(t);
    live.erase(t);
  }
  // Retired: drawn from no more, not yet released.
  std::vector<TextureHandle> retired;
  void RetireTexture(TextureHandle t) override { retired.push_back(t); }
  void BeginCopies(TextureHandle) override {}
  void CopyLevel(TextureHandle t, uint32_t level, uint64_t offset, uint32_t w, uint32_t h,
                 uint32_t row_length) override {
    copies.push_back({t, level, offset, w, h, row_length});
  }
  void FinishCopies(TextureHandle t, uint32_t descriptor) override {
    finished.push_back({t, descriptor});
  }
  bool SamplesBcTextures() const override { return bc; }
};

class TextureCacheTest : public test::TextureBench {
 protected:
  static constexpr uint32_t kObject = 0x40001000;
  static constexpr uint32_t kPhysical = 0x00100000;
  static constexpr uint32_t kData = 0xA0100000;

  void SetUp() override {
    TextureBench::SetUp();
    WriteU32(native::Words().current_stage, 3);  // in a level
    device_.clock = &clock_;
  }
  // Built on the first call, not in SetUp, so a test can fill icon_hashes_ beforehand; the list is
  // handed over here once. hidden_icons_ goes in by address, so a later change to it is seen by
  // the cache.
  TextureCache& Cache() {
    if (!cache_) {
      TextureCache::Services services;
      services.device = &device_;
      services.worker = &worker_;
      services.now_ms = [this] { return clock_; };
      services.hidden_icons = &hidden_icons_;
      services.icon_hashes = icon_hashes_;
      cache_ = std::make_unique<TextureCache>(services);
    }
    return *cache_;
  }
  // A texture header at `object` with texels of its own.
  GuestTextureFetchConstant Texture(uint32_t object, FetchFields s, uint8_t seed = 1) {
    // Byte i of level 0 is i * seed + seed modulo 256: with seed 1 the bytes run 1, 2, 3 and so
    // on, and the first byte equals the seed. Tests look for that first byte in the upload region.
    GuestTextureFetchConstant f = MakeFetch(s);
    WriteFetch(object, f);
    uint32_t data = TranslateTextureAddress(f.base_address());
    for (uint32_t i = 0; i < GuestLevelZeroBytes(f); ++i) Store8(base(), data + i, uint8_t(i * seed + seed));
    return f;
  }
  uint32_t Slot(uint32_t object, bool use = true) { return Cache().TextureSlot(base(), object, use); }

  RecordingDevice device_;
  double clock_ = 0;
  uint8_t hidden_icons_ = 0;
  std::vector<uint64_t> icon_hashes_;
  std::vector<uint32_t> prepared_order_;
  std::mutex order_mutex_;
  // Runs on the worker's thread, hence the mutex. Textures prepared inline do not pass through
  // here, so prepared_order_ lists the queued ones alone. The worker is declared after the list
  // and the mutex, so it is destroyed before them.
  TextureWorker worker_{[this](TextureJob& job) {
    PrepareTextureJob(job);
    std::lock_guard lock(order_mutex_);
    prepared_order_.push_back(job.texture_object);
  }};
  // Declared last so that it is destroyed first, while the device and worker it points to still
  // exist.
  std::unique_ptr<TextureCache> cache_;
};

TEST_F(TextureCacheTest, NewTextureIsPreparedOnFirstUseAndStaged) {
  EXPECT_EQ(Slot(0), 0u);
  EXPECT_EQ(Cache().entry_count(), 0u);
  Texture(kObject, {.format = 6, .width = 8, .height = 4, .mip_max_level = 3});
  // A lookup without use makes no texture: it answers 0 until a lookup with use has uploaded one.
  EXPECT_EQ(Slot(kObject, false), 0u);
  EXPECT_TRUE(device_.created.empty());
  device_.cursor = 100;
  const uint32_t slot = Slot(kObject);
  EXPECT_EQ(slot, 1u);
  EXPECT_EQ(Slot(kObject, false), 1u);
  ASSERT_EQ(device_.created.size(), 1u);
  EXPECT_EQ(device_.created[0].width, 8u);
  EXPECT_EQ(device_.created[0].format, TextureFormat::kRgba8Unorm);
  EXPECT_EQ(device_.created[0].levels, 4u);
  ASSERT_EQ(device_.flushes.size(), 1u);
  // Levels are 8x4, 4x2, 2x1 and 1x1 with rows padded to 256 bytes, so the rows take 1024 + 512 +
  // 256 + 256 bytes. Another 512 per level covers aligning its start, which makes 4096 in all.
  EXPECT_EQ(device_.flushes[0], 4u * 256 + 2 * 256 + 256 + 256 + 4 * 512);
  ASSERT_EQ(device_.copies.size(), 4u);
  EXPECT_EQ(device_.copies[0].offset, 512u);  // 512-byte aligned after the cursor
  // Level 0 fills 4 rows of 256 bytes, so it ends at 1536, already a multiple of 512, and level 1
  // starts right there.
  EXPECT_EQ(device_.copies[1].offset, 512u + 1024);
  EXPECT_EQ(device_.copies[1].width, 4u);
  EXPECT_EQ(device_.copies[0].row_length, 64u);  // row pitch in texels
  EXPECT_EQ(device_.region[512], 1);             // the first texel's first byte
  EXPECT_EQ(device_.finished.back(), (std::pair<TextureHandle, uint32_t>{1, 1}));
  // Another header with the same fetch constant shares the texture.
  Texture(kObject + 0x100, {.format = 6, .width = 8, .height = 4, .mip_max_level = 3});
  EXPECT_EQ(Slot(kObject + 0x100), 1u);
  EXPECT_EQ(device_.created.size(), 1u);
}

// DXT stays compressed on a device that samples BC formats and is decoded to
// RGBA8 on one that does not, with the setting on both times; the setting
// off decodes everywhere.
TEST_F(TextureCacheTest, DxtStaysCompressedOnlyWhereTheDeviceSamplesIt) {
  struct Case {
    bool device_bc, setting;
    TextureFormat expected;
  } cases[] = {{true, true, TextureFormat::kBc3Unorm},
               {false, true, TextureFormat::kRgba8Unorm},
               {true, false, TextureFormat::kRgba8Unorm}};
  for (const Case& c : cases) {
    // Assigning in place keeps the device's address, which the cache holds. The new device has no
    // clock, so creation costs nothing in this test.
    device_ = RecordingDevice{};
    device_.bc = c.device_bc;
    // Without a new cache the second case would find the first case's entry for the same fetch
    // constant and create nothing.
    cache_.reset();
    Cache().conversion().options.bc_textures = c.setting;
    Texture(kObject, {.format = 20, .width = 16, .height = 16});
    ASSERT_EQ(Slot(kObject), 1u);
    ASSERT_EQ(device_.created.size(), 1u);
    EXPECT_EQ(device_.created[0].format, c.expected) << c.device_bc << " " << c.setting;
  }
}

TEST_F(TextureCacheTest, UnsupportedShapesWarnOncePerFormatAndSampleTheFallback) {
  tb::test::LogCapture log;
  Texture(kObject, {.format = 7, .width = 16, .height = 16});
  Texture(kObject + 0x100, {.format = 7, .width = 32, .height = 16});
  // One texel past the 4096 limit; the next texture sits exactly on it and is the one that gets
  // created.
  Texture(kObject + 0x200, {.format = 6, .width = 4097, .height = 1});
  Texture(kObject + 0x300, {.format = 6, .width = 4096, .height = 1});
  Texture(kObject + 0x400, {.format = 6, .width = 4, .height = 4, .dimension = 2});
  EXPECT_EQ(Slot(kObject), 0u);
  EXPECT_EQ(Slot(kObject + 0x100), 0u);
  // A repeat of a failed lookup. With the second format 7 texture of another size, it makes three
  // lookups that must share one warning.
  EXPECT_EQ(Slot(kObject), 0u);
  EXPECT_EQ(Slot(kObject + 0x200), 0u);
  EXPECT_NE(Slot(kObject + 0x300), 0u);
  EXPECT_EQ(Slot(kObject + 0x400), 0u);
  size_t format7 = 0;
  for (const std::string& line : log.lines()) {
    format7 += line.find("TBNATIVE texture format 7 dim 1") != line.npos;
  }
  EXPECT_EQ(format7, 1u);
  EXPECT_TRUE(log.Contains("TBNATIVE texture format 6 dim 1 4097x1 not uploaded yet"));
  EXPECT_EQ(device_.created.size(), 1u);
}

TEST_F(TextureCacheTest, TexturesOutsideGuestMemorySampleTheFallback) {
  tb::test::LogCapture log;
  // 64 x 64 texels of 4 bytes take 0x4000 bytes, so from 0xFFFFF000 the texture would run 0x3000
  // past the 32-bit address space. From 0xFFFFC000, used below, it ends exactly at the limit.
  GuestTextureFetchConstant f = MakeFetch({.format = 6, .width = 64, .height = 64, .base = 0xFFFFF000});
  WriteFetch(kObject, f);
  EXPECT_EQ(Slot(kObject), 0u);
  EXPECT_EQ(Slot(kObject), 0u);
  EXPECT_TRUE(log.Contains("lies outside guest memory, not uploaded"));
  EXPECT_TRUE(device_.created.empty());
  // One that ends on guest memory's last byte is uploaded.
  WriteFetch(kObject + 0x200, MakeFetch({.format = 6, .width = 64, .height = 64, .base = 0xFFFFC000}));
  EXPECT_NE(Slot(kObject + 0x200), 0u);
  // A base address of 0 is not a texture at all.
  WriteFetch(kObject + 0x100, MakeFetch({.format = 6, .base = 0}));
  EXPECT_EQ(Slot(kObject + 0x100), 0u);
}

TEST_F(TextureCacheTest, ChangedPhysicalTextureIsReuploadedOnceAFrame) {
  Texture(kObject, {.format = 6, .width = 4, .height = 4});
  Cache().set_frame(10);
  EXPECT_EQ(Slot(kObject), 1u);
  Store8(base(), kData, 0x77);
  EXPECT_EQ(Slot(kObject), 1u);  // checked once a frame
  Cache().set_frame(11);
  EXPECT_EQ(Slot(kObject, false), 1u);  // lookups without use never check
  // The replacement gets slot 2 because slot 1 still belongs to the retired texture; earlier
  // frames may still be drawing with it.
  EXPECT_EQ(Slot(kObject), 2u);
  EXPECT_EQ(device_.created.size(), 2u);
  EXPECT_EQ(device_.region[device_.copies.back().offset], 0x77);
  ASSERT_EQ(Cache().retired().size(), 1u);
  EXPECT_EQ(Cache().retired()[0].frame, 11u);
  EXPECT_EQ(Cache().retired()[0].descriptor, 1u);
  // The descriptor tables drop the old texture at once; it is released later.
  EXPECT_EQ(device_.retired, std::vector<TextureHandle>{1});
  EXPECT_TRUE(device_.released.empty());
  Cache().set_frame(12);
  EXPECT_EQ(Slot(kObject), 2u);  // unchanged: no upload
  // Retired in frame 11, the texture has to survive frame 13 and goes in frame 14, three frames
  // later.
  Cache().ReleaseRetired(13);
  EXPECT_TRUE(device_.released.empty());
  Cache().ReleaseRetired(14);
  EXPECT_EQ(device_.released, std::vector<TextureHandle>{1});
  EXPECT_TRUE(Cache().retired().empty());
  Cache().ReleaseRetired(15);
  EXPECT_EQ(device_.released, std::vector<TextureHandle>{1}) << "released once";
  EXPECT_EQ(Cache().slots().Allocate(), 1u);  // the old slot is free again
}

TEST_F(TextureCacheTest, BudgetSendsTexturesToTheWorkerPastAMillisecond) {
  device_.create_ms = 0.6;
  for (uint32_t i = 0; i < 4; ++i) {
    // The step of 0x1000 is the smallest the fetch constant's base address can express. With equal
    // bases the four headers would have the same key and share one texture.
    Texture(kObject + i * 0x100, {.format = 6, .width = 4, .height = 4, .base = kPhysical + i * 0x1000});
  }
  EXPECT_EQ(Slot(kObject), 1u);          // 0.6 ms spent
  EXPECT_EQ(Slot(kObject + 0x100), 2u);  // 1.2 ms spent
  EXPECT_FALSE(worker_.started());
  EXPECT_EQ(Slot(kObject + 0x200), 0u);  // past the budget: queued
  EXPECT_EQ(Slot(kObject + 0x300), 0u);
  EXPECT_TRUE(worker_.started());
  // Checked before waiting, so the answer must be the same whether or not the worker has finished:
  // a prepared job stays pending until a lookup with use collects it.
  EXPECT_TRUE(Cache().Pending(base(), kObject + 0x200));
  EXPECT_FALSE(Cache().Pending(base(), kObject));
  // Counts queued textures along with those prepared inline.
  EXPECT_EQ(Cache().frame_new_textures(), 4u);
  // Until the worker is idle, a lookup could still find its job unfinished and return 0, and
  // prepared_order_ could still be growing.
  worker_.WaitUntilIdle();
  EXPECT_EQ(prepared_order_, (std::vector<uint32_t>{kObject + 0x200, kObject + 0x300}));
  // Collected in another order than queued; only a lookup with use uploads.
  EXPECT_EQ(Slot(kObject + 0x300, false), 0u);
  // Slots are given out at upload, not when a job is queued, so the texture collected first takes
  // 3 although it was queued second.
  EXPECT_EQ(Slot(kObject + 0x300), 3u);
  EXPECT_EQ(Slot(kObject + 0x200), 4u);
  EXPECT_FALSE(Cache().Pending(base(), kObject + 0x200));
  EXPECT_EQ(device_.region[device_.copies.back().offset], 1);
}

// The budget is a millisecond whole: a frame that has spent exactly that
// still prepares inline, the next texture past it goes to the worker.
TEST_F(TextureCacheTest, AFrameAtItsMillisecondStillPreparesInline) {
  // 0.5 adds up without rounding, so the third lookup sees exactly 1.0 ms spent. A step such as
  // 0.1 could land on either side of the limit.
  device_.create_ms = 0.5;
  for (uint32_t i = 0; i < 4; ++i) {
    Texture(kObject + i * 0x100, {.format = 6, .width = 4, .height = 4, .base = kPhysical + i * 0x1000});
  }
  EXPECT_EQ(Slot(kObject), 1u);
  EXPECT_EQ(Slot(kObject + 0x100), 2u);
  EXPECT_EQ(Slot(kObject + 0x200), 3u);  // 1.0 ms spent before it
  EXPECT_EQ(Slot(kObject + 0x300), 0u);  // 1.5 ms: queued
  worker_.WaitUntilIdle();
}

TEST_F(TextureCacheTest, FrontEndAndBusyFramesPrepareInline) {
  device_.create_ms = 2;
  for (uint32_t i = 0; i < 30; ++i) {
    Texture(kObject + i * 0x100, {.format = 6, .width = 4, .height = 4, .base = kPhysical + i * 0x1000});
  }
  // At the front-end stage the budget does not apply: the second texture is prepared inline
  // although the first already cost 2 ms.
  WriteU32(native::Words().current_stage, native::Words().front_end_stage);
  EXPECT_NE(Slot(kObject), 0u);
  EXPECT_NE(Slot(kObject + 0x100), 0u);
  EXPECT_FALSE(worker_.started());
  // In a level: past 24 new textures in one frame they are prepared inline again.
  WriteU32(native::Words().current_stage, 3);
  // Starts a new frame's count and budget; otherwise the two textures above would count towards
  // the 24 and the first one below would be queued.
  Cache().EndFrame();
  uint32_t queued = 0;
  for (uint32_t i = 2; i < 30; ++i) queued += Slot(kObject + i * 0x100) == 0;
  // Of the 28 textures, the first spends 2 ms, numbers 2 to 24 are queued, and the last 4 are
  // inline again.
  EXPECT_EQ(queued, 23u);  // the first of the frame is inline, then 23 up to the 24th
  worker_.WaitUntilIdle();
}

TEST_F(TextureCacheTest, StageFlushRetiresEverythingAndDropsPendingJobs) {
  device_.create_ms = 2;
  Texture(kObject, {.format = 6, .width = 4, .height = 4});
  Texture(kObject + 0x100, {.format = 6, .width = 4, .height = 4, .base = kPhysical + 0x1000});
  EXPECT_EQ(Slot(kObject), 1u);
  EXPECT_EQ(Slot(kObject + 0x100), 0u);  // queued
  Cache().set_frame(5);
  // Two entries go but one is counted: the queued texture has nothing on the device to retire.
  EXPECT_EQ(Cache().StageFlush(), 1u);
  worker_.WaitUntilIdle();  // the job finishes on the worker all the same
  EXPECT_EQ(Cache().entry_count(), 0u);
  ASSERT_EQ(Cache().retired().size(), 1u);
  EXPECT_EQ(Cache().retired()[0].frame, 5u);
  EXPECT_EQ(device_.created.size(), 1u);  // the flushed job was never uploaded
}

TEST_F(TextureCacheTest, LevelTexturesAreCountedWithThoseWhosePictureChanged) {
  Cache().settings().stage_textures = false;
  constexpr uint32_t kLevel = 0xE0200000;
  Texture(kObject, {.format = 6, .width = 4, .height = 4, .base = kLevel});
  // A different seed gives this texture other texels than the first, and the base 0x1000 further
  // on gives it a key of its own.
  Texture(kObject + 0x100, {.format = 6, .width = 4, .height = 4, .base = kLevel + 0x1000}, 2);
  Texture(kObject + 0x200, {.format = 6, .width = 4, .height = 4});  // physical: not a level texture
  for (uint32_t i = 0; i < 3; ++i) EXPECT_NE(Slot(kObject + 0x100 * i), 0u) << i;
  auto count = Cache().CountLevelTextures(base());
  EXPECT_EQ(count.level, 2u);
  EXPECT_EQ(count.changed, 0u);
  const uint32_t second = TranslateTextureAddress(kLevel + 0x1000);
  // Adding 1 to the byte already there guarantees a real change, whatever the fill pattern put at
  // offset 5, even when it wraps from 255 to 0.
  Store8(base(), second + 5, uint8_t(Load8(base(), second + 5) + 1));
  count = Cache().CountLevelTextures(base());
  EXPECT_EQ(count.level, 2u);
  EXPECT_EQ(count.changed, 1u);
  EXPECT_EQ(Cache().entry_count(), 3u) << "counting releases nothing";
}

TEST_F(TextureCacheTest, HiddenIconsSampleAsTransparentBlackUntilShownAgain) {
  GuestTextureFetchConstant f =
      Texture(kObject, {.format = 6, .width = 64, .height = 64, .tiled = true});
  // The hash covers the raw guest bytes, still tiled, not the converted texels. It has to be in
  // place before the first Slot call, which builds the cache.
  icon_hashes_ = {XXH3_64bits(rex::GuestToHost(base(), kData), GuestLevelZeroBytes(f))};
  hidden_icons_ = 1;
  EXPECT_EQ(Slot(kObject), 1u);
  // Checks 64 rows of 256 bytes, all of level 0: 64 texels of 4 bytes fill a row with no padding.
  const auto zero_at = [&](uint64_t offset) {
    for (uint64_t i = 0; i < 64 * 256; ++i) {
      if (device_.region[offset + i] != 0) return false;
    }
    return true;
  };
  EXPECT_TRUE(zero_at(device_.copies.back().offset));
  EXPECT_EQ(Slot(kObject), 1u);
  hidden_icons_ = 0;
  EXPECT_EQ(Slot(kObject, false), 1u);
  // No frame has passed since the last lookup, so showing the icon again is not held back by the
  // once-a-frame content check. The plain lookup before it still returns the hidden texture.
  EXPECT_EQ(Slot(kObject), 2u);
  EXPECT_FALSE(zero_at(device_.copies.back().offset));
  EXPECT_EQ(Cache().retired().size(), 1u);
}

TEST_F(TextureCacheTest, LevelsPastTheUploadRegionAreLeftOut) {
  Texture(kObject, {.format = 6, .width = 64, .height = 64, .mip_max_level = 6});
  // Room for level 0 (64 rows of 256 bytes) only.
  device_.cursor = kUploadRegionBytes - 64 * 256 - 100;
  // Rounding down to 512 leaves between 100 and 611 bytes behind level 0, while level 1 needs 32
  // rows of 256, or 8192 bytes.
  device_.cursor &= ~uint64_t(511);
  EXPECT_EQ(Slot(kObject), 1u);
  // The texture is still created with its full chain, 64 down to 1; what is cut short is the
  // copying.
  EXPECT_EQ(device_.created[0].levels, 7u);
  EXPECT_EQ(device_.copies.size(), 1u);
}

TEST_F(TextureCacheTest, TextureTheDeviceRefusesIsNotTriedAgain) {
  Texture(kObject, {.format = 6, .width = 4, .height = 4});
  device_.refuse = true;
  tb::test::LogCapture log;
  EXPECT_EQ(Slot(kObject), 0u);
  EXPECT_EQ(Slot(kObject), 0u);
  // A second attempt would have flushed again, so a single flush shows that the refusal is
  // remembered.
  EXPECT_EQ(device_.flushes.size(), 1u);
  EXPECT_TRUE(device_.copies.empty());
  EXPECT_TRUE(log.Contains("could not be created"));
  EXPECT_EQ(Cache().slots().Allocate(), 1u);  // no slot was taken
}

TEST_F(TextureCacheTest, TakesTheRenderersSettings) {
  namespace cfg = tb::native::cfg;
  // These settings are global to the process, so they are saved here and put back below for the
  // tests that follow. The index order must match between the two places.
  const bool saved[] = {cfg::async_textures, cfg::stage_textures, cfg::bc_textures, cfg::all_mips,
                        cfg::dump_textures, cfg::log_creation};
  cfg::async_textures = false;
  cfg::stage_textures = false;
  cfg::bc_textures = false;
  cfg::all_mips = true;
  cfg::dump_textures = true;
  cfg::log_creation = true;
  ApplyNativeTextureSettings(Cache());
  // Expectations rather than assertions: a failed assertion would leave the test before the
  // settings are restored.
  EXPECT_FALSE(Cache().settings().async_textures);
  EXPECT_FALSE(Cache().settings().stage_textures);
  const TextureOptions& o = Cache().conversion().options;
  EXPECT_TRUE(!o.bc_textures && o.all_mips && o.dump_textures && o.log_creation);
  cfg::async_textures = saved[0];
  cfg::stage_textures = saved[1];
  cfg::bc_textures = saved[2];
  cfg::all_mips = saved[3];
  cfg::dump_textures = saved[4];
  cfg::log_creation = saved[5];
  ApplyNativeTextureSettings(Cache());
  EXPECT_EQ(Cache().conversion().options.bc_textures, saved[2]);
}

TEST(DescriptorSlots, CountsUpThenReusesTheLastReturnedThenSharesTheFallback) {
  DescriptorSlots slots;
  // Slot 0 is the shared fallback, so counting starts at 1, and kCount - 1 slots can be handed out
  // before Allocate answers 0.
  for (uint32_t i = 1; i < DescriptorSlots::kCount; ++i) ASSERT_EQ(slots.Allocate(), i);
  EXPECT_EQ(slots.Allocate(), 0u);
  slots.Free(5);
  slots.Free(9);
  // Had 0 entered the list, the next Allocate would return it instead of 9, because the last slot
  // returned is the first reused.
  slots.Free(0);  // the fallback never enters the free list
  EXPECT_EQ(slots.Allocate(), 9u);
  EXPECT_EQ(slots.Allocate(), 5u);
  EXPECT_EQ(slots.Allocate(), 0u);
}

TEST(TextureCacheKey, IsFnv1aOverTheWordsLowByteFirst) {
  GuestTextureFetchConstant f;
  uint64_t h = 0xCBF29CE484222325ull;
  // Six words of 4 bytes make 24 rounds. XOR with a zero byte changes nothing, so this part of the
  // test pins the start value, the multiplier and the length.
  for (int i = 0; i < 24; ++i) h = (h ^ 0) * 0x100000001B3ull;
  EXPECT_EQ(TextureCache::Key(f), h);
  f.words[5] = 0x01;
  GuestTextureFetchConstant g;
  // Same byte value at the other end of the word: 0x01 puts the 1 at byte 20, 0x01000000 at byte
  // 23. The keys differ because the hash depends on position.
  g.words[5] = 0x01000000;
  EXPECT_NE(TextureCache::Key(f), TextureCache::Key(g));
  uint8_t bytes[24] = {};
  bytes[20] = 1;
  EXPECT_EQ(TextureCache::Key(f), [&] {
    uint64_t k = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) k = (k ^ b) * 0x100000001B3ull;
    return k;
  }());
}

TEST(TextureWorkerTest, RunsJobsInOrderAndFreesOnesNobodyWaitsFor) {
  std::vector<uint32_t> order;
  // The callback records the order and nothing more, so Done() further down must be set by the
  // worker itself.
  TextureWorker worker([&](TextureJob& job) { order.push_back(job.texture_object); });
  EXPECT_FALSE(worker.started());
  std::weak_ptr<TextureJob> orphan;
  std::vector<std::shared_ptr<TextureJob>> kept;
  for (uint32_t i = 0; i < 5; ++i) {
    auto job = MakeTextureJob();
    job->texture_object = i;
    if (i == 2) {
      orphan = job;  // its entry was flushed: only the queue holds it
    } else {
      kept.push_back(job);
    }
    // The move gives the local reference away, so job 2 is kept alive by the worker alone.
    worker.Queue(std::move(job));
    EXPECT_TRUE(worker.started());
  }
  worker.WaitUntilIdle();
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  // The worker has to drop its own reference to a job before it reports idle; if it held on to
  // one, this check would fail.
  EXPECT_TRUE(orphan.expired());
  for (const auto& job : kept) EXPECT_TRUE(job->Done());
  EXPECT_FALSE(kept[0]->prepared.ready);  // this double prepares nothing
}

}  // namespace
}  // namespace tb::native_gpu
