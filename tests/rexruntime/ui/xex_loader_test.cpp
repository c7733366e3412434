#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rex/filesystem.h"
#include "rex/function_table.h"
#include "rex/memory.h"
#include "rex/runtime.h"
#include "rex/system/audio_system.h"
#include "rex/system/graphics_system.h"
#include "rex/system/input_system.h"
#include "rex/system/kernel_state.h"
#include "rex/thread.h"
#include "rex/xex.h"
#include "support/guest_bench.h"
#include "support/process_status.h"
#include "support/xex_image.h"

namespace {

class XexLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("xex_loader_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  rex::PPCImageInfo info() const {
    rex::PPCImageInfo i{};
    i.code_base = rex::kCodeBase;
    i.code_size = rex::kCodeSize;
    i.image_base = rex::kImageBase;
    i.image_size = rex::kImageSize;
    return i;
  }
  std::filesystem::path root_;
};

TEST_F(XexLoaderTest, PlacesPlainImageAtImageBase) {
  tb::test::XexImageSpec spec;
  spec.image[0x10] = 0xAB;
  spec.image[0x1FFF] = 0xCD;
  tb::test::WriteXexImage(root_ / "default.xex", spec);
  rex::Runtime runtime(root_, root_ / "user", {}, root_ / "cache", {});
  ASSERT_EQ(runtime.Setup(info(), {}), rex::X_STATUS_SUCCESS);
  tb::test::LogCapture log;
  ASSERT_EQ(runtime.LoadXexImage("game:\\default.xex"), rex::X_STATUS_SUCCESS);
  EXPECT_TRUE(log.Contains(fmt::format("placed at 0x82000000 ({} bytes), entry 0x82410DDC, title {:08X}",
                                       runtime.module()->info.image_size, spec.title_id)));
  EXPECT_EQ(rex::Load8(runtime.memory_base(), 0x82000010), 0xAB);
  EXPECT_EQ(rex::Load8(runtime.memory_base(), 0x82001FFF), 0xCD);
  EXPECT_EQ(runtime.kernel_state()->title_id(), spec.title_id);
  ASSERT_NE(runtime.module(), nullptr);
  EXPECT_EQ(runtime.module()->info.entry_point, 0x82410DDCu);
}

TEST_F(XexLoaderTest, RefusesWhatItCannotLoadWholeAndPlacesNothing) {
  struct Case {
    const char* what;
    std::function<void(tb::test::XexImageSpec&, std::vector<uint8_t>&)> change;
    rex::X_STATUS status;
    const char* said;
  } cases[] = {
      {"no signature", [](auto&, auto& f) { f[0] = 'M'; }, rex::X_STATUS_INVALID_IMAGE_FORMAT,
       "bad.xex: not a console executable"},
      {"compressed", [](auto& s, auto& f) { f = tb::test::BuildXexImage((s.compression = 2, s)); },
       rex::X_STATUS_NOT_SUPPORTED, "stored encrypted (0) or compressed (2)"},
      {"encrypted", [](auto& s, auto& f) { f = tb::test::BuildXexImage((s.encryption = 1, s)); },
       rex::X_STATUS_NOT_SUPPORTED, "stored encrypted (1) or compressed (0)"},
      {"encrypted, high byte only", [](auto& s, auto& f) { f = tb::test::BuildXexImage((s.encryption = 0x8000, s)); },
       rex::X_STATUS_NOT_SUPPORTED, "stored encrypted (32768)"},
      {"elsewhere", [](auto& s, auto& f) { f = tb::test::BuildXexImage((s.load_address = 0x90000000, s)); },
       rex::X_STATUS_INVALID_IMAGE_FORMAT, "loads at 0x90000000, not at the image base 0x82000000"},
      {"truncated", [](auto&, auto& f) { f.resize(f.size() - 1); }, rex::X_STATUS_INVALID_IMAGE_FORMAT,
       "bad.xex ends before its image does"},
      {"entry outside code", [](auto& s, auto& f) { f = tb::test::BuildXexImage((s.entry_point = 0x82000000, s)); },
       rex::X_STATUS_INVALID_IMAGE_FORMAT, "enters at 0x82000000, outside the translated code"},
      {"header table past end", [](auto&, auto& f) { f[20] = 0x7F; }, rex::X_STATUS_INVALID_IMAGE_FORMAT,
       "runs past the file"},
  };
  for (auto& c : cases) {
    tb::test::XexImageSpec spec;
    spec.image.assign(0x2000, 0x5A);
    auto file = tb::test::BuildXexImage(spec);
    c.change(spec, file);
    std::ofstream(root_ / "bad.xex", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    rex::Runtime runtime(root_, {}, {}, {}, {});
    ASSERT_EQ(runtime.Setup(info(), {}), rex::X_STATUS_SUCCESS);
    tb::test::LogCapture log;
    EXPECT_EQ(runtime.LoadXexImage("game:\\bad.xex"), c.status) << c.what;
    EXPECT_TRUE(log.Contains(c.said)) << c.what;
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("error|", 0) == 0; }), 1)
        << c.what << ": one refusal, the first check that fails";
    EXPECT_EQ(rex::Load8(runtime.memory_base(), 0x82000000), 0) << c.what;
    EXPECT_EQ(runtime.module(), nullptr) << c.what;
  }
  // No file, or a folder in its place: nothing to read, not a bad image.
  std::filesystem::create_directories(root_ / "folder.xex");
  for (const char* name : {"game:\\none.xex", "game:\\folder.xex"}) {
    rex::Runtime runtime(root_, {}, {}, {}, {});
    ASSERT_EQ(runtime.Setup(info(), {}), rex::X_STATUS_SUCCESS);
    tb::test::LogCapture log;
    EXPECT_EQ(runtime.LoadXexImage(name), rex::X_STATUS_NO_SUCH_FILE) << name;
    EXPECT_TRUE(log.Contains("cannot be read")) << name;
    EXPECT_EQ(runtime.module(), nullptr) << name;
  }
}

// A file that gives fewer bytes than its size says (a kernel attribute file
// says a page) cannot be read whole: told so, and nothing is parsed.
TEST_F(XexLoaderTest, AFileThatReadsShortIsUnreadable) {
  const std::filesystem::path folder = "/sys/kernel/mm/transparent_hugepage";
  std::error_code ec;
  if (std::filesystem::file_size(folder / "enabled", ec) != 4096) GTEST_SKIP() << "no kernel attribute file here";
  rex::Runtime runtime(folder, {}, {}, {}, {});
  ASSERT_EQ(runtime.Setup(info(), {}), rex::X_STATUS_SUCCESS);
  tb::test::LogCapture log;
  EXPECT_EQ(runtime.LoadXexImage("game:\\enabled"), rex::X_STATUS_NO_SUCH_FILE);
  EXPECT_TRUE(log.Contains("enabled failed"));
  EXPECT_FALSE(log.Contains("not a console executable"));
  EXPECT_EQ(runtime.module(), nullptr);
}

// An image loads only into a runtime that is set up, and a runtime is set
// up once. There is no main thread before an image is loaded.
TEST_F(XexLoaderTest, ARuntimeIsSetUpOnceAndLoadsOnlyAfterIt) {
  tb::test::WriteXexImage(root_ / "default.xex", {});
  rex::Runtime runtime(root_, {}, {}, {}, {});
  EXPECT_EQ(runtime.PrepareModuleLaunch(), nullptr) << "not set up";
  EXPECT_EQ(runtime.LoadXexImage("game:\\default.xex"), rex::X_STATUS_UNSUCCESSFUL);
  ASSERT_EQ(runtime.Setup(info(), {}), rex::X_STATUS_SUCCESS);
  EXPECT_EQ(runtime.PrepareModuleLaunch(), nullptr) << "set up, no image";
  EXPECT_EQ(runtime.Setup(info(), {}), rex::X_STATUS_UNSUCCESSFUL);
  EXPECT_EQ(runtime.LoadXexImage("game:\\default.xex"), rex::X_STATUS_SUCCESS);
}

// The process's size as the kernel counts it against its address-space
// limit; 0 where it cannot be read.
uint64_t address_space_bytes() { return tb::test::ProcessStatusKilobytes("VmSize") * 1024; }

// In a child process: a set-up in an address space with room for what the
// process has, not for the guest's space. Exits 0 when it fails as out of
// memory, leaves the current memory and loads nothing after it.
[[noreturn]] void set_up_without_room(const std::filesystem::path& root, const rex::PPCImageInfo& info) {
  const rlim_t room = address_space_bytes() + (rlim_t{1} << 30);
  const rlimit limit{room, room};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
  uint8_t* const current = rex::CurrentGuestBase();
  rex::Runtime runtime(root, {}, {}, {}, {});
  const bool refused = runtime.Setup(info, {}) == rex::X_STATUS_NO_MEMORY;
  const bool kept = rex::CurrentGuestBase() == current;
  const bool unloaded = runtime.LoadXexImage("game:\\default.xex") == rex::X_STATUS_UNSUCCESSFUL;
  std::_Exit(refused && kept && unloaded ? 0 : 1);
}

// Where the host refuses the guest memory the set-up fails and touches none.
TEST_F(XexLoaderTest, ASetUpWithoutGuestMemoryFailsAndLoadsNothing) {
  if (address_space_bytes() == 0) GTEST_SKIP() << "no process status to read";
  tb::test::WriteXexImage(root_ / "default.xex", {});
  EXPECT_EXIT(set_up_without_room(root_, info()), ::testing::ExitedWithCode(0), "");
}

// The entry point may be any instruction of the translated code, the first
// and the last included, and nothing outside it, to the byte.
TEST_F(XexLoaderTest, TheEntryPointMustLieInTheTranslatedCode) {
  struct Case {
    uint32_t entry;
    rex::X_STATUS status;
  } cases[] = {
      {rex::kCodeBase, rex::X_STATUS_SUCCESS},
      {rex::kCodeEnd - 4, rex::X_STATUS_SUCCESS},
      {rex::kCodeEnd - 1, rex::X_STATUS_SUCCESS},
      {rex::kCodeBase - 4, rex::X_STATUS_INVALID_IMAGE_FORMAT},
      {rex::kCodeBase - 1, rex::X_STATUS_INVALID_IMAGE_FORMAT},
      {rex::kCodeEnd, rex::X_STATUS_INVALID_IMAGE_FORMAT},
  };
  for (const Case& c : cases) {
    tb::test::XexImageSpec spec;
    spec.entry_point = c.entry;
    tb::test::WriteXexImage(root_ / "default.xex", spec);
    rex::Runtime runtime(root_, {}, {}, {}, {});
    ASSERT_EQ(runtime.Setup(info(), {}), rex::X_STATUS_SUCCESS);
    EXPECT_EQ(runtime.LoadXexImage("game:\\default.xex"), c.status) << std::hex << c.entry;
    EXPECT_EQ(runtime.module() != nullptr, c.status == rex::X_STATUS_SUCCESS) << std::hex << c.entry;
  }
}

// The image must fit the image range, the whole range included; a refusal
// for size says the sizes. A file larger than any console image is refused
// before it is read.
TEST_F(XexLoaderTest, AnImageFitsItsRangeAndARefusalSaysTheSizes) {
  rex::PPCImageInfo range = info();
  range.image_size = 0x2000;
  struct Case {
    size_t image;
    rex::X_STATUS status;
    const char* said;
  } cases[] = {
      {0x2000, rex::X_STATUS_SUCCESS, "placed at 0x82000000 (8192 bytes)"},
      {0x2001, rex::X_STATUS_INVALID_IMAGE_FORMAT, "has an image of 8193 bytes; the image range holds 8192"},
      {0, rex::X_STATUS_INVALID_IMAGE_FORMAT, "has an image of 0 bytes; the image range holds 8192"},
  };
  for (const Case& c : cases) {
    tb::test::XexImageSpec spec;
    spec.image.assign(c.image, 0x5A);
    tb::test::WriteXexImage(root_ / "default.xex", spec);
    rex::Runtime runtime(root_, {}, {}, {}, {});
    ASSERT_EQ(runtime.Setup(range, {}), rex::X_STATUS_SUCCESS);
    tb::test::LogCapture log;
    EXPECT_EQ(runtime.LoadXexImage("game:\\default.xex"), c.status) << c.image;
    EXPECT_TRUE(log.Contains(c.said)) << c.image;
  }
  // 256 MiB is still read (and then is no executable); a byte more is not.
  const auto big = root_ / "big.xex";
  for (const uintmax_t size : {uintmax_t{256u << 20}, uintmax_t{(256u << 20) + 1}}) {
    std::ofstream(big).close();
    std::filesystem::resize_file(big, size);  // sparse: nothing is written
    rex::Runtime runtime(root_, {}, {}, {}, {});
    ASSERT_EQ(runtime.Setup(info(), {}), rex::X_STATUS_SUCCESS);
    tb::test::LogCapture log;
    EXPECT_EQ(runtime.LoadXexImage("game:\\big.xex"), rex::X_STATUS_INVALID_IMAGE_FORMAT);
    const bool refused_unread = size > (256u << 20);
    EXPECT_EQ(log.Contains("big.xex is " + std::to_string(size) + " bytes, larger than any console image"),
              refused_unread);
    EXPECT_EQ(log.Contains("not a console executable"), !refused_unread) << size;
  }
}

// The audio and input systems the factories make are set up once and kept:
// the runtime's dispatcher is what audio runs the guest's callbacks through.
// Both go before the guest memory is let go.
TEST_F(XexLoaderTest, TheAudioAndInputSystemsMadeAtSetUpAreSetUpAndKept) {
  struct Audio final : rex::system::IAudioSystem {
    int* setups;
    bool* guest_alive_at_end;
    Audio(int* s, bool* alive) : setups(s), guest_alive_at_end(alive) {}
    ~Audio() override { *guest_alive_at_end = rex::CurrentGuestBase() != nullptr; }
    rex::X_STATUS Setup() override {
      ++*setups;
      return rex::X_STATUS_SUCCESS;
    }
    bool available() const override { return true; }
  };
  struct Input final : rex::system::IInputSystem {
    bool* guest_alive_at_end;
    explicit Input(bool* alive) : guest_alive_at_end(alive) {}
    ~Input() override { *guest_alive_at_end = rex::CurrentGuestBase() != nullptr; }
    void AttachWindow(rex::ui::Window*) override {}
    void SetActiveCallback(std::function<bool()>) override {}
    bool IsActive() const override { return true; }
  };
  int setups = 0;
  bool audio_alive_at_end = false, input_alive_at_end = false;
  {
    rex::system::IAudioSystem* made = nullptr;
    rex::runtime::FunctionDispatcher* handed = nullptr;
    rex::RuntimeConfig config;
    config.audio_factory = [&](rex::runtime::FunctionDispatcher* dispatcher) {
      handed = dispatcher;
      auto audio = std::make_unique<Audio>(&setups, &audio_alive_at_end);
      made = audio.get();
      return audio;
    };
    config.input_factory = [&](bool) { return std::make_unique<Input>(&input_alive_at_end); };
    rex::Runtime runtime(root_, {}, {}, {}, {});
    ASSERT_EQ(runtime.Setup(info(), std::move(config)), rex::X_STATUS_SUCCESS);
    EXPECT_NE(handed, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(runtime.audio_system(), made);
    EXPECT_NE(runtime.input_system(), nullptr);
    EXPECT_EQ(setups, 1);
  }
  EXPECT_TRUE(audio_alive_at_end);
  EXPECT_TRUE(input_alive_at_end);
}

// The graphics system given is kept, and goes before the kernel state and
// the guest memory are let go: it may still hold guest callbacks.
TEST_F(XexLoaderTest, TheGraphicsSystemGivenIsKept) {
  struct Graphics final : rex::system::IGraphicsSystem {
    bool* guest_alive_at_end;
    explicit Graphics(bool* alive) : guest_alive_at_end(alive) {}
    ~Graphics() override {
      *guest_alive_at_end = rex::system::kernel_state() != nullptr && rex::CurrentGuestBase() != nullptr;
    }
    rex::X_STATUS Setup(rex::ui::WindowedAppContext*) override { return rex::X_STATUS_SUCCESS; }
  };
  bool guest_alive_at_end = false;
  {
    rex::RuntimeConfig config;
    config.graphics = std::make_unique<Graphics>(&guest_alive_at_end);
    config.kernel_init = rex::kernel::InitializeKernel;
    rex::system::IGraphicsSystem* const given = config.graphics.get();
    rex::Runtime runtime(root_, {}, {}, {}, {});
    ASSERT_EQ(runtime.Setup(info(), std::move(config)), rex::X_STATUS_SUCCESS);
    EXPECT_EQ(runtime.graphics_system(), given);
    EXPECT_EQ(rex::system::kernel_state(), runtime.kernel_state()) << "the kernel initialiser makes it current";
  }
  EXPECT_TRUE(guest_alive_at_end);
  EXPECT_EQ(rex::system::kernel_state(), nullptr);
}

TEST_F(XexLoaderTest, GamePathsMapBelowTheGameDataRoot) {
  std::filesystem::create_directories(root_ / "media");
  std::ofstream(root_ / "default.xex") << "x";
  std::ofstream(root_ / "media" / "a.bin") << "x";
  rex::Runtime runtime(root_, {}, {}, {}, {});
  auto root = std::filesystem::canonical(root_);
  EXPECT_EQ(runtime.ResolveGamePath("game:\\default.xex"), root / "default.xex");
  EXPECT_EQ(runtime.ResolveGamePath("d:\\media\\a.bin"), root / "media/a.bin");
  EXPECT_EQ(runtime.ResolveGamePath("game:\\..\\default.xex"), std::filesystem::path());
  EXPECT_EQ(runtime.ResolveGamePath("game:\\missing.xex"), std::filesystem::path());
  // The set-up makes the root the game's own file calls reach.
  rex::filesystem::SetGameDataRoot({});
  ASSERT_EQ(runtime.Setup(info(), {}), rex::X_STATUS_SUCCESS);
  EXPECT_EQ(rex::filesystem::GameDataRoot(), root_);
  EXPECT_EQ(rex::filesystem::MapGuestPath("game:\\media\\a.bin"), root / "media/a.bin");
  rex::filesystem::SetGameDataRoot({});
}

TEST_F(XexLoaderTest, MainThreadRunsEntryAndSignalsWhenStopped) {
  tb::test::WriteXexImage(root_ / "default.xex", {});
  rex::Runtime runtime(root_, {}, {}, {}, {});
  ASSERT_EQ(runtime.Setup(info(), {}), rex::X_STATUS_SUCCESS);
  ASSERT_EQ(runtime.LoadXexImage("game:\\default.xex"), rex::X_STATUS_SUCCESS);
  rex::system::XThread* thread = runtime.PrepareModuleLaunch();
  ASSERT_NE(thread, nullptr);
  int64_t short_wait = -10000;  // 1 ms
  EXPECT_EQ(thread->Wait(0, 0, false, &short_wait), rex::system::X_STATUS_TIMEOUT);  // suspended
  thread->Resume();
  EXPECT_EQ(thread->Wait(0, 0, false, nullptr), rex::system::X_STATUS_WAIT_0);
  EXPECT_FALSE(thread->completed());  // nothing is built at that address
  thread->Release();
}

void AnswerStackSize(rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = rex::ThreadState::Get()->stack_size(); }

// The main thread runs the header's entry point on a stack of the size the
// header asks, the default one where it asks none.
TEST_F(XexLoaderTest, TheMainThreadRunsTheEntryOnTheStackTheHeaderAsks) {
  const rex::GuestFunctionPair table[] = {{rex::kCodeBase + 0x40, reinterpret_cast<uint64_t>(&AnswerStackSize)},
                                          {0, 0}};
  rex::PPCImageInfo with_table = info();
  with_table.function_table = reinterpret_cast<uint64_t>(table);
  for (const auto& [asked, given] : {std::pair{0u, rex::kDefaultGuestStackSize}, std::pair{0x30000u, 0x30000u}}) {
    tb::test::XexImageSpec spec;
    spec.entry_point = rex::kCodeBase + 0x40;
    spec.stack_size = asked;
    tb::test::WriteXexImage(root_ / "default.xex", spec);
    rex::Runtime runtime(root_, {}, {}, {}, {});
    ASSERT_EQ(runtime.Setup(with_table, {}), rex::X_STATUS_SUCCESS);
    ASSERT_EQ(runtime.LoadXexImage("game:\\default.xex"), rex::X_STATUS_SUCCESS);
    rex::system::XThread* thread = runtime.PrepareModuleLaunch();
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->entry_point(), spec.entry_point);
    thread->Resume();
    EXPECT_EQ(thread->Wait(0, 0, false, nullptr), rex::system::X_STATUS_WAIT_0);
    EXPECT_TRUE(thread->completed()) << asked;
    EXPECT_EQ(thread->exit_code(), given) << asked;
    thread->Release();
  }
  rex::SetFunctionTable(nullptr);
}

// The runtime may go as soon as the wait returns: the ended thread must not
// touch the kernel state after it signals. The window is short, so the
// scenario runs many times (the sanitizer build reports the stray access).
TEST_F(XexLoaderTest, RuntimeGoesRightAfterTheMainThreadSignals) {
  tb::test::WriteXexImage(root_ / "default.xex", {});
  for (int round = 0; round < 300; ++round) {
    auto runtime = std::make_unique<rex::Runtime>(root_, std::filesystem::path(), std::filesystem::path(),
                                                  std::filesystem::path(), std::filesystem::path());
    ASSERT_EQ(runtime->Setup(info(), {}), rex::X_STATUS_SUCCESS);
    ASSERT_EQ(runtime->LoadXexImage("game:\\default.xex"), rex::X_STATUS_SUCCESS);
    rex::system::XThread* thread = runtime->PrepareModuleLaunch();
    ASSERT_NE(thread, nullptr);
    thread->Resume();
    ASSERT_EQ(thread->Wait(0, 0, false, nullptr), rex::system::X_STATUS_WAIT_0);
    thread->Release();
    runtime.reset();
  }
}

// An image without a function table of its own runs on the table built from
// the program's functions; a runtime that goes takes its memory out of being
// the current guest memory.
TEST_F(XexLoaderTest, TheBuiltFunctionTableServesAndAGoneRuntimeLeavesNoMemory) {
  uint8_t* const kept = rex::CurrentGuestBase();
  const std::vector<rex::GuestFunctionPair> built = rex::BuildFunctionTable();
  ASSERT_GT(built.size(), 1u);
  const uint32_t first = uint32_t(built[0].guest);
  {
    rex::Runtime runtime(root_, {}, {}, {}, {});
    ASSERT_EQ(runtime.Setup(info(), {}), rex::X_STATUS_SUCCESS);
    ASSERT_NE(rex::CurrentGuestBase(), nullptr);
    EXPECT_EQ(reinterpret_cast<uint64_t>(rex::LookupFunction(rex::CurrentFunctionTable(), first)), built[0].host);
    uint64_t entry = 0;
    std::memcpy(&entry, rex::CurrentGuestBase() + rex::IndirectEntryOffset(first), sizeof entry);
    EXPECT_EQ(entry, built[0].host) << "the indirect-call entry";
  }
  EXPECT_EQ(rex::CurrentGuestBase(), nullptr);
  // Another memory made current after the set-up stays current.
  rex::GuestMemory other;
  ASSERT_TRUE(other.Reserve());
  {
    rex::Runtime runtime(root_, {}, {}, {}, {});
    ASSERT_EQ(runtime.Setup(info(), {}), rex::X_STATUS_SUCCESS);
    rex::SetCurrentGuestBase(other.base());
  }
  EXPECT_EQ(rex::CurrentGuestBase(), other.base());
  rex::SetCurrentGuestBase(kept);
}

TEST_F(XexLoaderTest, AThreadNeverStartedMayBeReleasedAfterTheRuntime) {
  tb::test::WriteXexImage(root_ / "default.xex", {});
  auto runtime = std::make_unique<rex::Runtime>(root_, std::filesystem::path(), std::filesystem::path(),
                                                std::filesystem::path(), std::filesystem::path());
  ASSERT_EQ(runtime->Setup(info(), {}), rex::X_STATUS_SUCCESS);
  ASSERT_EQ(runtime->LoadXexImage("game:\\default.xex"), rex::X_STATUS_SUCCESS);
  rex::system::XThread* thread = runtime->PrepareModuleLaunch();
  ASSERT_NE(thread, nullptr);
  runtime.reset();
  thread->Release();  // leaves no trace in the gone kernel state
}

}  // namespace
