#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "consolelib/file_io.h"
#include "consolelib/kernel.h"
#include "consolelib/user_services.h"
#include "rex/filesystem.h"
#include "support/guest_bench.h"
#include "support/save_results.h"
#include "support/scratch_folder.h"

namespace {

using namespace tb::test;
namespace fs = std::filesystem;

class FileIoTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    data_.Write("game/Data/Level1.pkg", "0123456789");
    outside_.Write("secret.txt", "secret");
    fs::create_symlink(outside_ / "secret.txt", data_ / "game/out.lnk");
    fs::create_symlink(data_ / "game/Data/Level1.pkg", data_ / "game/in.lnk");
    tb::fileio::SetGameDataRoot(data_ / "game");
  }
  void TearDown() override {
    tb::fileio::SetGameDataRoot({});
    GuestBench::TearDown();
  }
  ScratchFolder data_, outside_;
};

TEST_F(FileIoTest, GuestPathsMapBelowTheRootOnly) {
  struct Case {
    const char* path;
    bool found;
  };
  const Case cases[] = {
      {"game:\\Data\\Level1.pkg", true},
      {"d:\\Data\\Level1.pkg", true},
      {"Data\\Level1.pkg", true},
      {"game:\\data\\LEVEL1.PKG", true},  // the console's names ignore case
      {"game:\\Data/./Level1.pkg", true},
      {"game:\\in.lnk", true},
      {"game:\\Data\\Level2.pkg", false},  // a missing file in a folder that is there
      {"game:\\Maps\\Level1.pkg", false},
      {"game:\\Data\\..\\Data\\Level1.pkg", false},
      {"..\\secret.txt", false},
      {"game:\\..\\..\\secret.txt", false},
      {"game:\\\\Data\\Level1.pkg", false},
      {"c:\\Data\\Level1.pkg", false},
      {"game:\\Data\\c:Level1.pkg", false},
      {"game:\\out.lnk", false},
      {"game:\\Data\\", false},
      {"game:\\", false},
      {"game:\\.", false},  // the root itself is no file
      {"./.", false},
      {"", false},
  };
  // Run from inside the data: a missing part must not fall back to a name the
  // working folder holds ("Level1.pkg" for "game:\\Maps\\Level1.pkg").
  const fs::path working = fs::current_path();
  fs::current_path(data_ / "game/Data");
  for (const auto& c : cases) EXPECT_EQ(tb::fileio::MapGuestPath(c.path).has_value(), c.found) << c.path;
  fs::current_path(working);
  tb::fileio::SetGameDataRoot({});
  EXPECT_FALSE(tb::fileio::MapGuestPath("game:\\Data\\Level1.pkg"));
  // A root that is gone maps nothing, not even a name the working folder has.
  const std::string here = "file_io_probe_" + std::to_string(::getpid());
  std::ofstream(here) << "x";
  tb::fileio::SetGameDataRoot(data_ / "gone");
  EXPECT_FALSE(tb::fileio::MapGuestPath("game:\\" + here));
  fs::remove(here);
}

// A name spelled exactly as an entry is that entry, even beside one that
// differs from it only by case.
TEST_F(FileIoTest, AnExactSpellingWinsOverItsCaseTwin) {
  data_.Write("game/Data/Twin.bin", "upper");
  data_.Write("game/Data/twin.BIN", "lower");
  for (const char* name : {"Twin.bin", "twin.BIN"}) {
    const auto found = tb::fileio::MapGuestPath(std::string("game:\\Data\\") + name);
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(found->filename(), name);
  }
}

// By its spelling alone: a path with the device may start at its root, one
// without it may not start at the host's; the bare device names no file.
TEST(GuestPathSpelling, StaysInRootOnlyBelowTheDevice) {
  const std::pair<const char*, bool> cases[] = {
      {"game:\\Data\\Level1.pkg", true}, {"D:/Data/Level1.pkg", true},    {"Data\\Level1.pkg", true},
      {"\\Data\\Level1.pkg", false},     {"/etc/passwd", false},          {"game:", false},
      {"d:", false},                        {"game:\\..\\secret.txt", false}, {"c:\\Data", false},
      {"Data\\\\Level1.pkg", false},       {"", false},
  };
  for (const auto& [path, stays] : cases) EXPECT_EQ(rex::filesystem::GuestPathStaysInRoot(path), stays) << path;
}

TEST_F(FileIoTest, OpenReadClose) {
  WriteString(0x30000000, "game:\\Data\\Level1.pkg");
  uint32_t h = Call(tb::slots::SystemFileOpen, {0x30000000, tb::fileio::kGenericRead, 1, 0, 3, 0, 0}).u32();
  ASSERT_NE(h, tb::fileio::kInvalidHandle);
  // A positioned read past the middle comes back short, and succeeds.
  uint32_t overlapped = 0x30000100;
  rex::FillBytes(base(), overlapped, 0, tb::fileio::kOverlappedSize);
  WriteU32(overlapped + tb::fileio::kOverlappedOffset, 6);
  EXPECT_EQ(Call(tb::slots::SystemFileRead, {h, 0x30001000, 16, 0x30000200, overlapped}).u32(), 1u);
  EXPECT_EQ(ReadU32(0x30000200), 4u);
  EXPECT_EQ(ReadString(0x30001000).substr(0, 4), "6789");
  // A buffer that runs past the guest space reads nothing and says why.
  tb::fileio::SetLastError(0);
  EXPECT_EQ(Call(tb::slots::SystemFileRead, {h, 0xFFFFFF00u, 512, 0x30000200, 0}).u32(), 0u);
  EXPECT_EQ(ReadU32(0x30000200), 0u);
  EXPECT_EQ(Call(tb::slots::SystemLastError).u32(), tb::fileio::kErrorReadFault);
  EXPECT_EQ(Call(tb::slots::SystemHandleClose, {h}).u32(), 1u);
  EXPECT_EQ(Call(tb::slots::SystemHandleClose, {h}).u32(), 0u) << "closed twice";
  // A folder opens, but reading it fails and says so.
  WriteString(0x30000000, "game:\\Data");
  const uint32_t folder = Call(tb::slots::SystemFileOpen, {0x30000000, tb::fileio::kGenericRead, 1, 0, 3, 0, 0}).u32();
  ASSERT_NE(folder, tb::fileio::kInvalidHandle);
  WriteU32(0x30000200, 0xFFFFFFFFu);
  tb::fileio::SetLastError(0);
  EXPECT_EQ(Call(tb::slots::SystemFileRead, {folder, 0x30001000, 16, 0x30000200, 0}).u32(), 0u);
  EXPECT_EQ(ReadU32(0x30000200), 0u);
  EXPECT_EQ(Call(tb::slots::SystemLastError).u32(), tb::fileio::kErrorReadFault);
  EXPECT_EQ(Call(tb::slots::SystemHandleClose, {folder}).u32(), 1u);
  EXPECT_EQ(Call(tb::slots::SystemFileRead, {h, 0x30001000, 4, 0x30000200, 0}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::SystemLastError).u32(), tb::fileio::kErrorInvalidHandle);

  WriteString(0x30000000, "game:\\out.lnk");
  EXPECT_EQ(Call(tb::slots::SystemFileOpen, {0x30000000, tb::fileio::kGenericRead, 1, 0, 3, 0, 0}).u32(),
            tb::fileio::kInvalidHandle);
  WriteString(0x30000000, "game:\\Data\\Level1.pkg");
  EXPECT_EQ(Call(tb::slots::SystemFileOpen, {0x30000000, tb::fileio::kGenericRead, 1, 0, 2, 0, 0}).u32(),
            tb::fileio::kInvalidHandle)
      << "only existing files are opened";
  EXPECT_EQ(tb::fileio::OpenHandleCount(), 0u);
}

}  // namespace

namespace {

namespace us = tb::user_services;

constexpr uint64_t kXuid = 0xE000000000000005ull;
constexpr uint32_t kRoot = 0x30000000, kDescriptor = 0x30000100, kRecord = 0x30000300;
constexpr uint32_t kPath = 0x30000400, kOverlapped = 0x30000500, kCount = 0x30000520, kData = 0x30001000;

// Files of a save content opened under the root "save".
class ContentFileTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    us::Reset();
    us::SetContentRoot(root_.path());
    us::SetCompletionFrames(0);
    us::SetUser(0, {us::kSignedInLocally, "P", kXuid, {}});
    WriteString(kRoot, "save");
    WriteU32(kDescriptor + us::kDescriptorDevice, us::kStorageDevice);
    WriteString(kDescriptor + us::kDescriptorFileName, "SAVEGAME");
    ASSERT_EQ(Call(tb::slots::__imp__XamContentCreateEx, {0, kRoot, kDescriptor, 50, 0, 0, kRecord}).u32(), us::kPending);
    ASSERT_EQ(ReadU32(kRecord), 0u);
    folder_ = *us::MountedContentFolder("save");
  }
  void TearDown() override {
    us::Reset();
    us::SetContentRoot({});
    GuestBench::TearDown();
  }
  uint32_t Open(const std::string& path, uint32_t access, uint32_t disposition) {
    WriteString(kPath, path);
    return Call(tb::slots::SystemFileOpen, {kPath, access, 0, 0, disposition, 0x60000000, 0}).u32();
  }
  uint32_t OpenToWrite() { return Open("save:\\SAVEDATA", tb::fileio::kGenericWrite, tb::fileio::kCreateAlways); }
  uint32_t Write(uint32_t h, uint32_t buffer, uint32_t count) {
    rex::FillBytes(base(), kOverlapped, 0, tb::fileio::kOverlappedSize);
    return Call(tb::slots::SystemFileWrite, {h, buffer, count, 0, kOverlapped}).u32();
  }
  std::string Saved() {
    std::ifstream in(folder_ / "SAVEDATA", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool TemporaryLeft() { return fs::exists(tb::fileio::WritingTemporary(folder_ / "SAVEDATA")); }

  ScratchFolder root_, outside_;
  fs::path folder_;
};

TEST_F(ContentFileTest, ContentPathsNameOneFileOfTheOpenContent) {
  const struct {
    const char* path;
    bool mapped;
  } cases[] = {
      {"save:\\SAVEDATA", true},       {"save:SAVEDATA", true},       {"save:/SAVEDATA", true},
      {"save:\\..\\SAVEDATA", false},  {"save:\\sub\\SAVEDATA", false}, {"save:\\..", false},
      {"save:\\", false},              {"save:\\a/b", false},           {"other:\\SAVEDATA", false},
      {"save:\\x\x01y", false},
  };
  for (const auto& c : cases) {
    const auto path = tb::fileio::MapContentPath(c.path);
    EXPECT_EQ(path.has_value(), c.mapped) << c.path;
    if (path) {
      EXPECT_EQ(*path, folder_ / "SAVEDATA");
    }
  }
  // A link in the content that leads out of it is not read through.
  outside_.Write("secret", "secret");
  fs::create_symlink(outside_ / "secret", folder_ / "LINK");
  EXPECT_EQ(Open("save:\\LINK", tb::fileio::kGenericRead, tb::fileio::kOpenExisting), tb::fileio::kInvalidHandle);
  EXPECT_EQ(Call(tb::slots::SystemLastError).u32(), tb::fileio::kErrorFileNotFound);
  // The game's data is never written, and a closed content names nothing.
  EXPECT_EQ(Open("game:\\SAVEDATA", tb::fileio::kGenericWrite, tb::fileio::kCreateAlways), tb::fileio::kInvalidHandle);
  EXPECT_EQ(Call(tb::slots::SystemLastError).u32(), tb::fileio::kErrorAccessDenied);
  Call(tb::slots::__imp__XamContentClose, {kRoot, 0});
  EXPECT_FALSE(tb::fileio::MapContentPath("save:\\SAVEDATA"));
}

TEST_F(ContentFileTest, AWrittenFileTakesItsNameWhenItsHandleCloses) {
  std::ofstream(folder_ / "SAVEDATA") << "OLD";
  WriteString(kData, "NEW SAVE");
  const uint32_t h = OpenToWrite();
  ASSERT_NE(h, tb::fileio::kInvalidHandle);
  EXPECT_EQ(OpenToWrite(), tb::fileio::kInvalidHandle) << "one writer a file";
  EXPECT_EQ(Call(tb::slots::SystemLastError).u32(), tb::fileio::kErrorSharingViolation);
  ASSERT_EQ(Write(h, kData, 8), 1u);
  EXPECT_EQ(Call(tb::slots::SystemFileOverlappedResult, {h, kOverlapped, kCount, 0}).u32(), 1u);
  EXPECT_EQ(ReadU32(kCount), 8u);
  EXPECT_EQ(Saved(), "OLD") << "a write cut here loses nothing";
  EXPECT_EQ(Call(tb::slots::SystemHandleClose, {h}).u32(), 1u);
  EXPECT_EQ(Saved(), "NEW SAVE");
  EXPECT_FALSE(TemporaryLeft());
  // The written file reads back through the same path.
  const uint32_t r = Open("save:\\SAVEDATA", tb::fileio::kGenericRead, tb::fileio::kOpenExisting);
  ASSERT_NE(r, tb::fileio::kInvalidHandle);
  EXPECT_EQ(Write(r, kData, 1), 0u) << "a file opened to read is not written";
  EXPECT_EQ(Call(tb::slots::SystemLastError).u32(), tb::fileio::kErrorInvalidHandle);
  Call(tb::slots::SystemHandleClose, {r});
  tb::fileio::SetLastError(0);
  EXPECT_EQ(Write(r, kData, 1), 0u) << "nor one that is closed";
  EXPECT_EQ(Call(tb::slots::SystemLastError).u32(), tb::fileio::kErrorInvalidHandle);
  EXPECT_EQ(Saved(), "NEW SAVE");
}

// The result of an overlapped call needs its record; one still pending
// answers with the bytes so far and says it is not done.
TEST_F(ContentFileTest, AnOverlappedResultNeedsItsRecordAndWaitsOnAPendingOne) {
  WriteU32(kCount, 0xFFFFFFFFu);
  tb::fileio::SetLastError(0);
  EXPECT_EQ(Call(tb::slots::SystemFileOverlappedResult, {0, 0, kCount, 0}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::SystemLastError).u32(), tb::fileio::kErrorInvalidHandle);
  EXPECT_EQ(ReadU32(kCount), 0xFFFFFFFFu);
  WriteU32(kOverlapped + tb::fileio::kOverlappedStatus, tb::fileio::kStatusPending);
  WriteU32(kOverlapped + tb::fileio::kOverlappedBytes, 3);
  tb::fileio::SetLastError(0);
  EXPECT_EQ(Call(tb::slots::SystemFileOverlappedResult, {0, kOverlapped, kCount, 0}).u32(), 0u);
  EXPECT_EQ(ReadU32(kCount), 3u);
  EXPECT_EQ(Call(tb::slots::SystemLastError).u32(), tb::fileio::kErrorIoIncomplete);
}

TEST_F(ContentFileTest, AWriteThatDidNotGoThroughLeavesTheOldFile) {
  std::ofstream(folder_ / "SAVEDATA") << "OLD";
  // Nothing written, then a write whose buffer runs past the guest space.
  for (bool write_fails : {false, true}) {
    const uint32_t h = OpenToWrite();
    ASSERT_NE(h, tb::fileio::kInvalidHandle);
    if (write_fails) {
      EXPECT_EQ(Write(h, 0xFFFFFF00u, 512), 0u);
      EXPECT_EQ(Call(tb::slots::SystemFileOverlappedResult, {h, kOverlapped, kCount, 0}).u32(), 0u);
      EXPECT_EQ(Call(tb::slots::SystemLastError).u32(), tb::fileio::kErrorWriteFault);
    }
    Call(tb::slots::SystemHandleClose, {h});
    EXPECT_EQ(Saved(), "OLD") << write_fails;
    EXPECT_FALSE(TemporaryLeft()) << write_fails;
  }
  EXPECT_EQ(tb::fileio::OpenHandleCount(), 0u);
}

// Each close of a file written for a save tells how it went: the file and
// the system's reason when it was not kept.
TEST_F(ContentFileTest, EachWrittenFileReportsWhetherItWasSaved) {
  WriteString(kData, "NEW SAVE");
  tb::test::SaveResults results;
  const std::string temporary = tb::fileio::WritingTemporary(folder_ / "SAVEDATA").filename().string();
  const struct {
    const char* in_the_way;  // a folder in this file's place
    bool buffer_fails;
    const char* reason;      // empty: saved
    uint32_t closed;         // the close's answer: the failed write told its own failure
    bool disk_refuses = false;  // the system takes half the bytes, then refuses the rest
  } cases[] = {
      {"SAVEDATA", false, "Is a directory", 0},        // the rename fails
      {temporary.c_str(), false, "File exists", 0},    // the open fails
      {nullptr, true, "Bad address", 1},               // the write fails
      {nullptr, false, "File too large", 1, true},     // the write stops short
      {nullptr, false, "", 1},
  };
  for (const auto& c : cases) {
    if (c.in_the_way) fs::create_directory(folder_ / c.in_the_way);
    const uint32_t h = OpenToWrite();
    if (h != tb::fileio::kInvalidHandle) {
      struct rlimit before {};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
      if (c.disk_refuses) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        small.rlim_cur = 4;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
      }
      const uint32_t wrote = Write(h, c.buffer_fails ? 0xFFFFFF00u : kData, c.buffer_fails ? 512 : 8);
      ::setrlimit(RLIMIT_FSIZE, &before);
      if (c.disk_refuses) {
        EXPECT_EQ(wrote, 0u);
        EXPECT_EQ(Call(tb::slots::SystemFileOverlappedResult, {h, kOverlapped, kCount, 0}).u32(), 0u);
        EXPECT_EQ(ReadU32(kCount), 4u) << "the bytes that went through";
        EXPECT_EQ(Call(tb::slots::SystemLastError).u32(), tb::fileio::kErrorWriteFault);
      }
      EXPECT_EQ(Call(tb::slots::SystemHandleClose, {h}).u32(), c.closed) << c.reason;
    }
    if (c.in_the_way) fs::remove(folder_ / c.in_the_way);
    const auto got = results.Take();
    ASSERT_EQ(got.size(), 1u) << c.reason;
    EXPECT_EQ(got[0].what, "saved game");
    EXPECT_EQ(got[0].file, folder_ / "SAVEDATA") << c.reason;
    EXPECT_EQ(got[0].saved, !*c.reason) << c.reason;
    EXPECT_EQ(got[0].reason, c.reason);
  }
  EXPECT_EQ(Saved(), "NEW SAVE");
  // A file opened, never written and closed was no save.
  Call(tb::slots::SystemHandleClose, {OpenToWrite()});
  EXPECT_TRUE(results.Take().empty());
}

// Another game of the installation, in a child process: on each byte from
// the parent it takes the next step (open and write, then close) and
// answers with that step's result.
class OtherGame {
 public:
  explicit OtherGame(const std::function<uint32_t(int step)>& step) {
    if (::pipe(to_) != 0 || ::pipe(from_) != 0) return;
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(to_[1]);
      ::close(from_[0]);
      char go;
      for (int n = 0; ::read(to_[0], &go, 1) == 1; ++n) {
        const uint32_t answer = step(n);
        if (::write(from_[1], &answer, sizeof answer) != sizeof answer) break;
      }
      ::_exit(0);
    }
    ::close(to_[0]);
    ::close(from_[1]);
  }
  ~OtherGame() {
    ::close(to_[1]);
    ::close(from_[0]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  uint32_t Step() {
    uint32_t answer = 0xFFFFFFFFu;
    const char go = 1;
    if (::write(to_[1], &go, 1) != 1 || ::read(from_[0], &answer, sizeof answer) != sizeof answer) return 0xFFFFFFFFu;
    return answer;
  }

 private:
  int to_[2] = {-1, -1};
  int from_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// Two games of one installation saving one file at once: each writes a
// temporary of its own, so each close puts its own whole file in place and
// says so, whichever closes first, and the last one closed stands.
TEST_F(ContentFileTest, TwoGamesSavingOneFileAtOnceEachPutTheirOwnFileInPlace) {
  for (const bool other_closes_first : {true, false}) {
    SCOPED_TRACE(other_closes_first ? "the other closes first" : "this one closes first");
    std::ofstream(folder_ / "SAVEDATA") << "OLD";
    uint32_t other_handle = 0;
    OtherGame other([&](int step) -> uint32_t {
      if (step == 0) {
        WriteString(kData + 64, "THEIRS");
        other_handle = OpenToWrite();
        return other_handle == tb::fileio::kInvalidHandle ? 0 : Write(other_handle, kData + 64, 6);
      }
      return Call(tb::slots::SystemHandleClose, {other_handle}).u32();
    });
    WriteString(kData, "OURS");
    const uint32_t h = OpenToWrite();
    ASSERT_NE(h, tb::fileio::kInvalidHandle);
    ASSERT_EQ(Write(h, kData, 4), 1u);
    ASSERT_EQ(other.Step(), 1u) << "the other game's open and write";
    if (other_closes_first) {
      EXPECT_EQ(other.Step(), 1u) << "the other game's close";
      EXPECT_EQ(Saved(), "THEIRS");
    }
    EXPECT_EQ(Call(tb::slots::SystemHandleClose, {h}).u32(), 1u);
    EXPECT_EQ(Saved(), "OURS");
    if (!other_closes_first) {
      EXPECT_EQ(other.Step(), 1u) << "the other game's close";
      EXPECT_EQ(Saved(), "THEIRS");
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"SAVEDATA"});
  }
}

// A write clears the temporaries cut writes left (the old single name, and
// those of programs that are gone), never one a running program writes.
TEST_F(ContentFileTest, AWriteClearsTemporariesOfWritersThatAreGone) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const struct {
    std::string name;
    bool stays;
  } cases[] = {{"SAVEDATA.writing", false},
               {"SAVEDATA.writing-" + std::to_string(gone), false},
               {"SAVEDATA.writing-1", true},
               {"SAVEDATA.writing-x", true},
               {"OTHER.writing", true}};
  for (const auto& c : cases) std::ofstream(folder_ / c.name) << "cut";
  WriteString(kData, "NEW");
  const uint32_t h = OpenToWrite();
  ASSERT_NE(h, tb::fileio::kInvalidHandle);
  Write(h, kData, 3);
  EXPECT_EQ(Call(tb::slots::SystemHandleClose, {h}).u32(), 1u);
  EXPECT_EQ(Saved(), "NEW");
  for (const auto& c : cases) EXPECT_EQ(fs::exists(folder_ / c.name), c.stays) << c.name;
}

TEST(KernelEvents, AutoResetLetsOneWaitThroughAndHandlesClose) {
  const uint32_t autoreset = tb::kernel::CreateEvent(false, true);
  const uint32_t manual = tb::kernel::CreateEvent(true, true);
  EXPECT_NE(autoreset, 0u);
  EXPECT_NE(autoreset, manual);
  EXPECT_TRUE(tb::kernel::WaitEvent(autoreset, 0));
  EXPECT_FALSE(tb::kernel::WaitEvent(autoreset, 0));
  EXPECT_TRUE(tb::kernel::WaitEvent(manual, 0));
  EXPECT_TRUE(tb::kernel::WaitEvent(manual, 0));
  // A reset closes the manual event until it is set again.
  EXPECT_TRUE(tb::kernel::ResetEvent(manual));
  EXPECT_FALSE(tb::kernel::WaitEvent(manual, 0));
  EXPECT_TRUE(tb::kernel::SetEvent(manual));
  EXPECT_TRUE(tb::kernel::WaitEvent(manual, 0));
  EXPECT_TRUE(tb::kernel::SetEvent(autoreset));
  EXPECT_TRUE(tb::kernel::WaitEvent(autoreset, 0));
  // The system library's handle close takes events as well as files.
  EXPECT_TRUE(tb::fileio::CloseHandle(autoreset));
  EXPECT_FALSE(tb::kernel::SetEvent(autoreset));
  EXPECT_TRUE(tb::kernel::CloseEvent(manual));
  EXPECT_FALSE(tb::fileio::CloseHandle(manual));
  // The guest's create takes (attributes, manual reset, initially signalled).
  rex::PPCContext ctx{};
  ctx.r4.u64 = 1;
  tb::SystemEventCreate(ctx, nullptr);
  const uint32_t guest_manual = ctx.r3.u32;
  EXPECT_FALSE(tb::kernel::WaitEvent(guest_manual, 0));
  EXPECT_TRUE(tb::kernel::SetEvent(guest_manual));
  EXPECT_TRUE(tb::kernel::WaitEvent(guest_manual, 0));
  EXPECT_TRUE(tb::kernel::WaitEvent(guest_manual, 0));
  EXPECT_TRUE(tb::kernel::CloseEvent(guest_manual));
}

}  // namespace
