#include "app/file_helpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "app/paths.h"
#include "app/setup_log.h"
#include "launcher/support/child_run.h"
#include "launcher/support/installation_fixture.h"
#include "platform/files.h"
#include "platform/named_mutex.h"

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;

class FileHelpersTest : public test::InstallationTest {};

TEST_F(FileHelpersTest, PathsOfAnInstallation) {
  Paths p = BuildPathsFor("/Tamberlyn Q88");
  EXPECT_EQ(p.root, "/");
  EXPECT_EQ(p.resources, "/resources");
  // Each folder from its own parent: a leftover from an interrupted import is
  // looked for where an earlier launcher left it.
  EXPECT_EQ(p.runtime, "/resources/runtime");
  EXPECT_EQ(p.assets, "/resources/assets");
  EXPECT_EQ(p.locationFile, "/resources/userdata-location.txt");
  EXPECT_EQ(p.logs, "/resources/runtime/logs");
  EXPECT_EQ(p.importStaging, "/resources/.import");
  EXPECT_EQ(p.assetsPrevious, "/resources/.assets-previous");
  EXPECT_EQ(paths_.gameExe, root_ / "resources/runtime/Tamberlyn Q88");
  EXPECT_EQ(paths_.settingsFile, root_ / "resources/userdata/tb.toml");
  EXPECT_FALSE(paths_.customSaves);
  EXPECT_EQ(BuildPaths().launcherExe, fs::canonical("/proc/self/exe"));
}

TEST_F(FileHelpersTest, LinkTargets) {
  fs::create_symlink("elsewhere/Tamberlyn Q88", temp_ / "to program");
  EXPECT_EQ(LinkTarget(temp_ / "to program"), "elsewhere/Tamberlyn Q88");
  // The shortest target a link can hold is one byte.
  fs::create_symlink("x", temp_ / "short");
  EXPECT_EQ(LinkTarget(temp_ / "short"), "x");
  std::ofstream(temp_ / "plain") << "x";
  EXPECT_EQ(LinkTarget(temp_ / "plain"), "");
  EXPECT_EQ(LinkTarget(temp_ / "missing"), "");
}

TEST_F(FileHelpersTest, RelativeAndSamePaths) {
  EXPECT_EQ(RelativePath("/a/b/c", "/a"), "b/c");
  EXPECT_EQ(RelativePath("/a", "/a"), ".");
  EXPECT_EQ(RelativePath("x", "/a"), "");
  EXPECT_TRUE(SamePath("/games/x/../a", "/games/a"));
  EXPECT_FALSE(SamePath("/games/A", "/games/a"));
  fs::create_symlink(root_, temp_ / "link");
  EXPECT_TRUE(SamePath(temp_ / "link", root_));
}

TEST_F(FileHelpersTest, AtomicWriteAndChunkedCopy) {
  ASSERT_TRUE(WriteFileAtomic(temp_ / "empty", ""));
  EXPECT_TRUE(fs::exists(temp_ / "empty"));
  EXPECT_EQ(fs::file_size(temp_ / "empty"), 0u);
  ASSERT_TRUE(WriteFileAtomic(temp_ / "f", "old"));
  platform::SetFaultHook([](platform::FileOp op, const fs::path&) { return op == platform::FileOp::Write; });
  EXPECT_FALSE(WriteFileAtomic(temp_ / "f", "new"));
  platform::SetFaultHook({});
  EXPECT_EQ(test::ReadFile(temp_ / "f"), "old");
  EXPECT_FALSE(fs::exists(temp_ / "f.tmp"));

  std::vector<uint64_t> chunks;
  auto record = [&](uint64_t n) { chunks.push_back(n); };
  ASSERT_TRUE(CopyFileChunked(temp_ / "empty", temp_ / "empty2", nullptr, record));
  EXPECT_TRUE(chunks.empty());
  std::string big = test::PatternBytes(3 * 1048576 + 1, 4);
  test::WriteFile(temp_ / "big", big);
  ASSERT_TRUE(CopyFileChunked(temp_ / "big", temp_ / "big2", nullptr, record));
  EXPECT_EQ(chunks, (std::vector<uint64_t>{1048576, 1048576, 1048576, 1}));
  EXPECT_EQ(test::ReadFile(temp_ / "big2"), big);

  std::atomic<bool> cancel{false};
  int reports = 0;
  EXPECT_FALSE(CopyFileChunked(temp_ / "big", temp_ / "big3", &cancel, [&](uint64_t) {
    ++reports;
    cancel = true;
  }));
  EXPECT_EQ(reports, 1) << "the copy stops at the chunk the cancel came in";
  EXPECT_FALSE(fs::exists(temp_ / "big3")) << "a cancelled copy leaves no partial file";
  EXPECT_FALSE(fs::exists(CopyTemporary(temp_ / "big3")));
}

// Whichever step of a write or a copy the system refuses, the destination
// keeps its old bytes, no temporary is left beside it, and the caller is told
// with the step's cause.
TEST_F(FileHelpersTest, ARefusedStepLeavesTheOldFileAndIsTold) {
  using platform::FileOp;
  struct Case {
    FileOp op;
    int error;
    bool writes;  // the atomic write takes this step too (it reads nothing)
  } cases[] = {
      {FileOp::OpenRead, EIO, false}, {FileOp::Read, EIO, false},   {FileOp::OpenWrite, EIO, true},
      {FileOp::Write, ENOSPC, true},  {FileOp::Sync, EIO, true},    {FileOp::Rename, EIO, true},
  };
  test::WriteFile(temp_ / "source", "new bytes");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    test::WriteFile(temp_ / "kept", "old bytes");
    std::vector<FileOp> seen;
    std::vector<uint64_t> chunks;
    platform::SetFaultHook([&](FileOp op, const fs::path&) {
      seen.push_back(op);
      return op == c.op;
    });
    errno = 0;
    EXPECT_FALSE(CopyFileChunked(temp_ / "source", temp_ / "kept", nullptr,
                                 [&](uint64_t n) { chunks.push_back(n); }));
    EXPECT_EQ(errno, c.error);
    // A refused open ends the copy there: nothing read, written or removed.
    const bool open = c.op == FileOp::OpenRead || c.op == FileOp::OpenWrite;
    if (open) {
      EXPECT_EQ(seen.back(), c.op);
      EXPECT_TRUE(chunks.empty());
    }
    if (c.writes) {
      errno = 0;
      seen.clear();
      EXPECT_FALSE(WriteFileAtomic(temp_ / "kept", "new bytes"));
      EXPECT_EQ(errno, c.error);
      if (open) {
        EXPECT_EQ(seen, std::vector<FileOp>{c.op});
      }
    }
    platform::SetFaultHook({});
    EXPECT_EQ(test::ReadFile(temp_ / "kept"), "old bytes");
    EXPECT_FALSE(fs::exists(CopyTemporary(temp_ / "kept")));
    EXPECT_FALSE(fs::exists(temp_ / "kept.tmp"));
  }
  ASSERT_TRUE(CopyFileChunked(temp_ / "source", temp_ / "kept"));
  EXPECT_EQ(test::ReadFile(temp_ / "kept"), "new bytes");
}

// A copy that fails or is killed half-way never leaves a cut file under the
// destination's name: a file there keeps its bytes, and the next copy
// replaces the killed one's temporary and completes.
TEST_F(FileHelpersTest, ACopyCutOffLeavesTheDestinationAsItWas) {
  const std::string big = test::PatternBytes(3 * 1048576 + 7, 9);
  test::WriteFile(temp_ / "big", big);
  test::WriteFile(temp_ / "kept", "old bytes");
  int writes = 0;
  platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
    return op == platform::FileOp::Write && path == CopyTemporary(temp_ / "kept") && ++writes == 2;
  });
  EXPECT_FALSE(CopyFileChunked(temp_ / "big", temp_ / "kept"));
  EXPECT_EQ(errno, ENOSPC) << "the write's cause is kept for the caller";
  platform::SetFaultHook({});
  EXPECT_EQ(test::ReadFile(temp_ / "kept"), "old bytes");
  EXPECT_FALSE(fs::exists(CopyTemporary(temp_ / "kept")));

  const test::ChildRun cut = test::RunInChild([&] {
    int chunks = 0;
    platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
      if (op == platform::FileOp::Write && path == CopyTemporary(temp_ / "copy") && ++chunks == 3) test::KillHere();
      return false;
    });
    CopyFileChunked(temp_ / "big", temp_ / "copy");
    return std::string("not killed");
  });
  ASSERT_TRUE(cut.killed) << cut.report;
  EXPECT_FALSE(fs::exists(temp_ / "copy")) << "a cut copy under the save's name";
  EXPECT_EQ(fs::file_size(CopyTemporary(temp_ / "copy")), 2u * 1048576);
  ASSERT_TRUE(CopyFileChunked(temp_ / "big", temp_ / "copy"));
  EXPECT_EQ(test::ReadFile(temp_ / "copy"), big);
  EXPECT_FALSE(fs::exists(CopyTemporary(temp_ / "copy")));
}

TEST_F(FileHelpersTest, SetupLogLinesAndRotation) {
  // Without a folder nothing is written, not even beside the current folder.
  const fs::path current = fs::current_path();
  fs::current_path(temp_);
  SetLogFolder({});
  SetupLog("dropped");
  fs::current_path(current);
  EXPECT_FALSE(fs::exists(paths_.logs));
  EXPECT_FALSE(fs::exists(temp_ / "setup.log"));
  SetLogFolder(paths_.logs / "new");
  SetupLog("Grüße\nsecond line");
  std::string log = test::ReadFile(paths_.logs / "new" / "setup.log");
  ASSERT_EQ(log.size(), 21u + std::string("Grüße\nsecond line").size() + 2);
  EXPECT_EQ(log.substr(4, 1), "-");
  EXPECT_EQ(log.substr(19), "  Grüße\nsecond line\r\n");

  test::WriteFile(paths_.logs / "new" / "setup.log", std::string(1048576, 'x'));
  SetupLog("kept");
  EXPECT_FALSE(fs::exists(paths_.logs / "new" / "setup.old.log"));
  SetupLog("rotated");
  EXPECT_EQ(fs::file_size(paths_.logs / "new" / "setup.old.log"), 1048576u + 27);
  EXPECT_EQ(test::ReadFile(paths_.logs / "new" / "setup.log").substr(21), "rotated\r\n");
  // One byte past the limit is enough.
  test::WriteFile(paths_.logs / "new" / "setup.log", std::string(1048577, 'y'));
  SetupLog("rotated again");
  EXPECT_EQ(fs::file_size(paths_.logs / "new" / "setup.old.log"), 1048577u);
}

// With the standard input closed the log takes descriptor 0: the line is
// written all the same, the new file is shared like any other, and no
// descriptor is left open, also when errno holds a stale "no such file".
TEST_F(FileHelpersTest, SetupLogOnDescriptorZero) {
  const fs::path folder = temp_ / "shared logs";
  fs::create_directories(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
  SetLogFolder(folder);
  const test::ChildRun run = test::RunInChild([] {
    ::close(STDIN_FILENO);
    SetupLog("created");
    if (::fcntl(STDIN_FILENO, F_GETFD) != -1) return std::string("descriptor 0 left open by the create");
    errno = ENOENT;
    SetupLog("appended");
    if (::fcntl(STDIN_FILENO, F_GETFD) != -1) return std::string("descriptor 0 left open by the append");
    return std::string("done");
  });
  SetLogFolder(paths_.logs);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.report, "done");
  const std::string log = test::ReadFile(folder / "setup.log");
  ASSERT_EQ(log.size(), 2 * 21u + 7 + 8 + 4) << log;
  EXPECT_EQ(log.substr(19, 11), "  created\r\n");
  EXPECT_EQ(log.substr(30 + 19), "  appended\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((folder / "setup.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u) << "the folder's users may append";
}

TEST_F(FileHelpersTest, RenameNoReplaceAndMutexes) {
  test::WriteFile(temp_ / "a", "a");
  test::WriteFile(temp_ / "b", "b");
  EXPECT_FALSE(platform::RenameNoReplace(temp_ / "a", temp_ / "b"));
  EXPECT_EQ(test::ReadFile(temp_ / "b"), "b");
  EXPECT_TRUE(platform::RenameNoReplace(temp_ / "a", temp_ / "c"));

  platform::NamedMutex first, second;
  EXPECT_FALSE(platform::NamedMutex::IsHeld("m"));
  EXPECT_EQ(first.Create("m"), platform::NamedMutex::Status::Owned);
  EXPECT_TRUE(platform::NamedMutex::IsHeld("m"));
  EXPECT_EQ(second.Create("m"), platform::NamedMutex::Status::AlreadyHeld);
  first.Release();
  EXPECT_EQ(second.Create("m"), platform::NamedMutex::Status::Owned);
  // A moved mutex is its new owner's alone: the one it left lets go of nothing.
  platform::NamedMutex kept;
  {
    platform::NamedMutex moved(std::move(second));
    EXPECT_FALSE(second.owned());
    kept = std::move(moved);
    EXPECT_FALSE(moved.owned());
  }
  EXPECT_TRUE(kept.owned());
  EXPECT_TRUE(platform::NamedMutex::IsHeld("m"));
}

TEST(TextConversions, EqualsIgnoringLetterCase) {
  EXPECT_TRUE(EqualsIgnoreCase("AbZ", "aBz"));
  EXPECT_TRUE(EqualsIgnoreCase("", ""));
  EXPECT_FALSE(EqualsIgnoreCase("ab", "abc"));
  // The characters beside A and Z are no letters: '@' is not '`', '[' not '{'.
  EXPECT_FALSE(EqualsIgnoreCase("@", "`"));
  EXPECT_FALSE(EqualsIgnoreCase("[", "{"));
  EXPECT_FALSE(EqualsIgnoreCase("x\xC3\x89", "x\xC3\xA9")) << "only ASCII letters are folded";
}

TEST(TextConversions, ReplaceInvalidSequences) {
  EXPECT_EQ(Utf8ToWide("a\xC3\xA9"), L"a\u00E9");
  EXPECT_EQ(Utf8ToWide("\xFF" "b"), L"\uFFFDb");
  // The surrogates alone are refused: U+D7FF and U+E000 beside them are characters.
  EXPECT_EQ(Utf8ToWide("\xED\x9F\xBF"), L"\uD7FF");
  EXPECT_EQ(Utf8ToWide("\xED\xA0\x80" "a"), L"\uFFFDa");
  EXPECT_EQ(Utf8ToWide("\xED\xBF\xBF" "a"), L"\uFFFDa");
  EXPECT_EQ(Utf8ToWide("\xEE\x80\x80"), L"\uE000");
  EXPECT_EQ(WideToUtf8(L"\u00B7"), "\xC2\xB7");
  // Four bytes: the lead carries the code point's top three bits.
  EXPECT_EQ(WideToUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(WideToUtf8(L"\U00040000"), "\xF1\x80\x80\x80");
  EXPECT_EQ(WideToUtf8(L"\U0010FFFF"), "\xF4\x8F\xBF\xBF");
  EXPECT_EQ(WideToUtf8(L""), "");
}

TEST(TextConversions, EachLengthEndsAtItsBound) {
  // Both sides of every length's bound, both ways.
  struct Row {
    uint32_t cp;
    const char* utf8;
  };
  const Row rows[] = {
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xE000, "\xEE\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Row& row : rows) {
    const std::wstring wide(1, static_cast<wchar_t>(row.cp));
    EXPECT_EQ(WideToUtf8(wide), row.utf8) << std::hex << row.cp;
    EXPECT_EQ(Utf8ToWide(row.utf8), wide) << std::hex << row.cp;
  }
  // Past the last code point and the surrogates' ends become the replacement.
  EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
  EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xDFFF))), "\xEF\xBF\xBD");
  // The longest form of a shorter length's last point is refused; past U+10FFFF too.
  EXPECT_EQ(Utf8ToWide("\xC1\xBF" "a"), L"\uFFFDa");
  EXPECT_EQ(Utf8ToWide("\xE0\x9F\xBF" "a"), L"\uFFFDa");
  EXPECT_EQ(Utf8ToWide("\xF0\x8F\xBF\xBF" "a"), L"\uFFFDa");
  EXPECT_EQ(Utf8ToWide("\xF4\x90\x80\x80" "a"), L"\uFFFDa");
  // A sequence cut short by the end or by a byte that does not continue it.
  EXPECT_EQ(Utf8ToWide("\xE2\x82"), L"\uFFFD");
  EXPECT_EQ(Utf8ToWide("\xE2\x82" "a"), L"\uFFFDa");
  EXPECT_EQ(Utf8ToWide("\xC3\xC3"), L"\uFFFD\uFFFD") << "a lead byte continues nothing";
  // A sequence takes its own length, not the continuation byte after it.
  EXPECT_EQ(Utf8ToWide("\xC3\xA9\xA9"), L"\u00E9\uFFFD");
  // Continuation bytes and 0xF8 to 0xFF lead nothing: each is one replacement.
  EXPECT_EQ(Utf8ToWide("\x80" "a"), L"\uFFFDa");
  EXPECT_EQ(Utf8ToWide("\xBF\x80\x80\x80"), L"\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToWide("\xF8\x88\x80\x80"), L"\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToWide("\xFF\x80\x80\x80"), L"\uFFFD\uFFFD\uFFFD\uFFFD");
}

}  // namespace
}  // namespace tb::launcher
