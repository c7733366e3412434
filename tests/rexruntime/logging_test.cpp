#include "rex/logging.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <utility>

#include <spdlog/details/os.h>
#include <spdlog/sinks/base_sink.h>

#include "rex/cvar.h"
#include "support/guest_bench.h"
#include "support/process_status.h"
#include "support/scratch_folder.h"

namespace {

using spdlog::level::level_enum;
using tb::test::ScratchFolder;

// Tells when a flush has come after a line.
class FlushWatcher : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // The wait's bound only keeps a broken flush worker from hanging the run.
  bool WaitForFlushAfterLine() {
    std::unique_lock lock(state_);
    return flushed_.wait_for(lock, std::chrono::seconds(60), [&] { return flushed_after_line_; });
  }

 protected:
  void sink_it_(const spdlog::details::log_msg&) override {
    std::lock_guard lock(state_);
    line_seen_ = true;
  }
  void flush_() override {
    std::lock_guard lock(state_);
    if (!line_seen_) return;
    flushed_after_line_ = true;
    flushed_.notify_all();
  }

 private:
  std::mutex state_;
  std::condition_variable flushed_;
  bool line_seen_ = false;
  bool flushed_after_line_ = false;
};

class LoggingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    rex::ShutdownLogging();
    rex::cvar::SetFlagByName("log_level", "info");
    rex::cvar::SetFlagByName("log_verbose", "false");
  }

  rex::LogConfig FolderConfig() {
    rex::LogConfig config;
    config.base_name = "tb";
    config.folder = (folder / "logs").string();
    config.console = false;
    return config;
  }

  static size_t count_lines(const std::string& text, std::string_view fragment) {
    size_t count = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
      ++count;
    return count;
  }

  ScratchFolder folder;
};

TEST_F(LoggingTest, FlushWritesEveryBufferedLine) {
  ASSERT_TRUE(rex::InitLogging(FolderConfig()));
  const auto path = rex::CurrentLogFile();
  EXPECT_EQ(path.filename(), "tb_001.log");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) rex::GetLogger("core")->info("line {} of thread {}", i, t);
    });
  for (auto& thread : threads) thread.join();
  rex::FlushLogging();
  const std::string text = ScratchFolder::Read(path);
  EXPECT_EQ(count_lines(text, "[core] [info] line "), 2000u);
  EXPECT_EQ(count_lines(text, "\n"), 2000u);
}

TEST_F(LoggingTest, NumbersTheNewFileAboveTheOthersAndDropsTheOldest) {
  folder.Write("logs/tb_002.log", "old");
  folder.Write("logs/tb_007.log", "newer");
  folder.Write("logs/tb_005.log", "the newest beyond the three kept");
  folder.Write("logs/tb_006.log", "the oldest kept");
  folder.Write("logs/tb_notes.log", "not a numbered log");
  folder.Write("logs/tb_.log", "no number");
  folder.Write("logs/ab_009.log", "another base");
  folder.Write("logs/tb_009.txt", "another ending");
  folder.Write("logs/tb_009.log.1", "a copy");
  auto config = FolderConfig();
  config.keep_files = 3;
  ASSERT_TRUE(rex::InitLogging(config));
  EXPECT_EQ(rex::CurrentLogFile(), folder / "logs" / "tb_008.log");
  EXPECT_FALSE(std::filesystem::exists(folder / "logs/tb_002.log"));
  EXPECT_FALSE(std::filesystem::exists(folder / "logs/tb_005.log"));
  EXPECT_TRUE(std::filesystem::exists(folder / "logs/tb_006.log"));
  EXPECT_TRUE(std::filesystem::exists(folder / "logs/tb_007.log"));
  EXPECT_TRUE(std::filesystem::exists(folder / "logs/tb_.log"));
  EXPECT_TRUE(std::filesystem::exists(folder / "logs/tb_notes.log"));
}

// Keep 0 keeps every file, keep 1 the new one alone; a number of one digit
// counts; without a base name the logs are "log_NNN".
TEST_F(LoggingTest, KeepZeroKeepsEveryLogAndTheBaseNameHasADefault) {
  folder.Write("logs/tb_001.log", "old");
  folder.Write("logs/tb_3.log", "one digit");
  auto config = FolderConfig();
  config.keep_files = 0;
  ASSERT_TRUE(rex::InitLogging(config));
  EXPECT_EQ(rex::CurrentLogFile(), folder / "logs" / "tb_004.log");
  EXPECT_TRUE(std::filesystem::exists(folder / "logs/tb_001.log"));
  EXPECT_TRUE(std::filesystem::exists(folder / "logs/tb_3.log"));
  rex::ShutdownLogging();
  config.keep_files = 1;
  ASSERT_TRUE(rex::InitLogging(config));
  EXPECT_EQ(rex::CurrentLogFile(), folder / "logs" / "tb_005.log");
  EXPECT_FALSE(std::filesystem::exists(folder / "logs/tb_001.log"));
  EXPECT_FALSE(std::filesystem::exists(folder / "logs/tb_3.log"));
  EXPECT_FALSE(std::filesystem::exists(folder / "logs/tb_004.log"));
  rex::ShutdownLogging();
  config.base_name.clear();
  ASSERT_TRUE(rex::InitLogging(config));
  EXPECT_EQ(rex::CurrentLogFile(), folder / "logs" / "log_001.log");
}

// A second start-up moves the lines to its file: the first file has what
// came before and nothing after.
TEST_F(LoggingTest, ANewLogFileTakesTheLinesFromTheOld) {
  ASSERT_TRUE(rex::InitLogging(FolderConfig()));
  const auto first = rex::CurrentLogFile();
  rex::GetLogger("core")->info("into the first");
  ASSERT_TRUE(rex::InitLogging(FolderConfig()));
  const auto second = rex::CurrentLogFile();
  ASSERT_NE(first, second);
  rex::GetLogger("core")->info("into the second");
  rex::FlushLogging();
  EXPECT_NE(ScratchFolder::Read(first).find("into the first"), std::string::npos) << "flushed before it was left";
  EXPECT_EQ(ScratchFolder::Read(first).find("into the second"), std::string::npos);
  EXPECT_NE(ScratchFolder::Read(second).find("into the second"), std::string::npos);
  // Shut down, the levels are trace again and no category keeps its own.
  auto config = FolderConfig();
  config.level = level_enum::err;
  config.category_levels = {{"cpu", level_enum::off}};
  ASSERT_TRUE(rex::InitLogging(config));
  rex::ShutdownLogging();
  EXPECT_TRUE(rex::CurrentLogFile().empty());
  tb::test::LogCapture log;
  rex::GetLogger("cpu")->trace("cpu trace");
  rex::GetLogger("core")->trace("core trace");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"trace|cpu|cpu trace", "trace|core|core trace"}));
}

// A log's number runs to nine digits; a file of ten is no numbered log.
TEST_F(LoggingTest, NineDigitNumbersCountAndLongerOnesAreLeftAlone) {
  folder.Write("logs/tb_099999999.log", "nine digits");
  folder.Write("logs/tb_1000000000.log", "ten digits");
  ASSERT_TRUE(rex::InitLogging(FolderConfig()));
  EXPECT_EQ(rex::CurrentLogFile(), folder / "logs" / "tb_100000000.log");
  EXPECT_TRUE(std::filesystem::exists(folder / "logs/tb_099999999.log"));
  EXPECT_TRUE(std::filesystem::exists(folder / "logs/tb_1000000000.log"));
}

TEST_F(LoggingTest, AGivenFileThatCannotBeOpenedIsReported) {
  std::filesystem::create_directories(folder / "taken");
  auto config = FolderConfig();
  config.file = (folder / "taken").string();
  tb::test::LogCapture log;
  EXPECT_FALSE(rex::InitLogging(config));
  EXPECT_TRUE(rex::CurrentLogFile().empty());
  EXPECT_TRUE(log.Contains("log file cannot be opened"));
}

TEST_F(LoggingTest, CategoryLevelsOverTheGeneralLevel) {
  auto config = FolderConfig();
  config.level = level_enum::warn;
  config.category_levels = {{"cpu", level_enum::debug}};
  ASSERT_TRUE(rex::InitLogging(config));
  tb::test::LogCapture log;
  rex::GetLogger("core")->info("core info");
  rex::GetLogger("core")->warn("core warn");
  rex::GetLogger("cpu")->debug("cpu debug");
  rex::GetLogger("cpu")->trace("cpu trace");
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"warning|core|core warn", "debug|cpu|cpu debug"}));
}

TEST_F(LoggingTest, LevelSettingsAreFollowedAfterStartUp) {
  ASSERT_TRUE(rex::InitLogging(FolderConfig()));
  rex::RegisterLogLevelCallback();
  rex::RegisterLogLevelCallback();  // registers nothing more, so the shutdown below removes all
  tb::test::LogCapture log;
  ASSERT_TRUE(rex::cvar::SetFlagByName("log_level", "error"));
  rex::GetLogger("core")->warn("dropped");
  ASSERT_TRUE(rex::cvar::SetFlagByName("log_level", "info"));
  ASSERT_TRUE(rex::cvar::SetFlagByName("log_verbose", "true"));
  rex::GetLogger("core")->trace("kept");
  EXPECT_FALSE(rex::cvar::SetFlagByName("log_level", "loud"));
  // Verbose widens info alone: under warn it keeps warn.
  ASSERT_TRUE(rex::cvar::SetFlagByName("log_level", "warn"));
  rex::GetLogger("core")->info("dropped under warn");
  rex::GetLogger("core")->warn("warned");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"trace|core|kept", "warning|core|warned"}));
  // Once logging is shut down the settings move no logger.
  rex::ShutdownLogging();
  ASSERT_TRUE(rex::cvar::SetFlagByName("log_level", "error"));
  rex::GetLogger("core")->info("after the shutdown");
  EXPECT_EQ(log.lines().back(), "info|core|after the shutdown");
}

// The early start takes the settings' level before the log file is set up,
// for the loggers made before it too.
TEST_F(LoggingTest, TheEarlyStartTakesTheLevelSettingForEveryLogger) {
  rex::RegisterLogCategory("t_before");
  ASSERT_TRUE(rex::cvar::SetFlagByName("log_level", "warn"));
  rex::InitLoggingEarly();
  tb::test::LogCapture log;
  for (const char* category : {"t_before", "t_after"}) {
    rex::GetLogger(category)->info("dropped");
    rex::GetLogger(category)->warn("kept");
  }
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"warning|t_before|kept", "warning|t_after|kept"}));
}

TEST_F(LoggingTest, RawLoggersExistOnlyForRegisteredCategories) {
  EXPECT_EQ(rex::GetLoggerRaw("t_never_named"), nullptr);
  rex::RegisterLogCategory("t_named");
  rex::RegisterLogCategory("t_named");
  spdlog::logger* logger = rex::GetLoggerRaw("t_named");
  ASSERT_NE(logger, nullptr);
  EXPECT_EQ(logger, rex::GetLogger("t_named").get());
}

TEST_F(LoggingTest, ThePeriodicFlushWritesWithoutBeingAsked) {
  auto config = FolderConfig();
  config.flush_interval = std::chrono::milliseconds(1);  // the shortest that runs a worker
  ASSERT_TRUE(rex::InitLogging(config));
  // A second start stops the first worker before it starts its own.
  ASSERT_TRUE(rex::InitLogging(config));
  // A sink added after the log file is flushed after it: once it has been
  // flushed with the line in, the file has been too.
  auto watcher = std::make_shared<FlushWatcher>();
  rex::AddSink(watcher);
  rex::AddSink(nullptr);  // no sink: nothing added, the lines still go out
  rex::GetLogger("core")->info("written by the worker");
  EXPECT_TRUE(watcher->WaitForFlushAfterLine());
  rex::RemoveSink(watcher);
  EXPECT_NE(ScratchFolder::Read(rex::CurrentLogFile()).find("written by the worker"),
            std::string::npos);
}

// Lines logged before any start go to the console.
TEST(LoggingStartTest, LinesBeforeAnyStartGoToTheConsole) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        rex::GetLogger("core")->warn("logged before any start");
        rex::FlushLogging();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "logged before any start");
}

// A flush interval of 0 or less runs no flush worker; 1 ms runs one.
TEST_F(LoggingTest, NoFlushWorkerRunsWithoutAnInterval) {
  auto config = FolderConfig();
  for (const auto interval : {std::chrono::milliseconds(0), std::chrono::milliseconds(-1)}) {
    rex::ShutdownLogging();
    const size_t before = tb::test::ProcessThreadCount();
    config.flush_interval = interval;
    ASSERT_TRUE(rex::InitLogging(config));
    // At most: a worker joined just before may still be listed in `before`.
    EXPECT_LE(tb::test::ProcessThreadCount(), before) << interval.count();
  }
  const size_t without = tb::test::ProcessThreadCount();
  config.flush_interval = std::chrono::milliseconds(1);
  ASSERT_TRUE(rex::InitLogging(config));
  EXPECT_EQ(tb::test::ProcessThreadCount(), without + 1);
}

// The logs folder is made as the user's file mode mask says.
TEST_F(LoggingTest, TheLogsFolderFollowsTheFileModeMask) {
  const mode_t old_mask = umask(0002);
  const bool opened = rex::InitLogging(FolderConfig());
  umask(old_mask);
  ASSERT_TRUE(opened);
  const auto perms = std::filesystem::status(folder / "logs").permissions();
  EXPECT_EQ(perms & std::filesystem::perms::group_write, std::filesystem::perms::group_write);
}

// A shut-down log leaves its file closed.
TEST_F(LoggingTest, ShutdownClosesTheLogFile) {
  auto open_on = [](const std::filesystem::path& file) {
    int count = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (std::filesystem::read_symlink(fd.path(), error) == file) ++count;
    }
    return count;
  };
  ASSERT_TRUE(rex::InitLogging(FolderConfig()));
  const auto path = rex::CurrentLogFile();
  ASSERT_EQ(open_on(path), 1);
  rex::ShutdownLogging();
  EXPECT_EQ(open_on(path), 0);
  EXPECT_TRUE(rex::CurrentLogFile().empty());
}

// Standard error takes the lines once while the console is asked for, none
// while it is not, and once again after a shutdown; it shows them as the file
// does.
TEST_F(LoggingTest, TheConsoleTakesTheLinesOnceAndOnlyWhenAsked) {
  auto console_of = [](const char* line) {
    testing::internal::CaptureStderr();
    rex::GetLogger("core")->info("{}", line);
    rex::FlushLogging();
    return testing::internal::GetCapturedStderr();
  };
  auto config = FolderConfig();
  config.console = true;
  ASSERT_TRUE(rex::InitLogging(config));
  const std::string asked = console_of("console asked");
  // The thread's number shows the pattern is the file's, not the console's own.
  EXPECT_EQ(count_lines(asked, fmt::format("] [{}] [core] [", spdlog::details::os::thread_id())), 1u)
      << asked;
  EXPECT_EQ(count_lines(asked, "] console asked\n"), 1u) << asked;
  ASSERT_TRUE(rex::InitLogging(config));
  EXPECT_EQ(count_lines(console_of("asked again"), "asked again"), 1u);
  config.console = false;
  ASSERT_TRUE(rex::InitLogging(config));
  EXPECT_EQ(count_lines(console_of("not asked"), "not asked"), 0u);
  rex::ShutdownLogging();
  EXPECT_EQ(count_lines(console_of("shut down"), "shut down"), 1u);
  rex::ShutdownLogging();
  EXPECT_EQ(count_lines(console_of("shut down twice"), "shut down twice"), 1u);
}

// Without a flush worker, a warning reaches the file at once and an info
// line waits for a flush.
TEST_F(LoggingTest, AWarningIsWrittenAtOnce) {
  auto config = FolderConfig();
  config.flush_interval = std::chrono::milliseconds(0);
  ASSERT_TRUE(rex::InitLogging(config));
  rex::GetLogger("core")->warn("a warning");
  // With the thread's number, in the file's pattern.
  EXPECT_NE(ScratchFolder::Read(rex::CurrentLogFile())
                .find(fmt::format("] [{}] [core] [warning] a warning", spdlog::details::os::thread_id())),
            std::string::npos);
  rex::GetLogger("core")->info("an info line");
  EXPECT_EQ(ScratchFolder::Read(rex::CurrentLogFile()).find("an info line"), std::string::npos);
  rex::FlushLogging();
  EXPECT_NE(ScratchFolder::Read(rex::CurrentLogFile()).find("an info line"), std::string::npos);
}

// A program that ends without shutting logging down still gets its last
// lines flushed, long before the next periodic flush.
TEST_F(LoggingTest, TheLastLinesAreFlushedAtExit) {
  class SaysItsFlush : public spdlog::sinks::base_sink<std::mutex> {
   protected:
    void sink_it_(const spdlog::details::log_msg&) override { line_seen_ = true; }
    void flush_() override {
      if (line_seen_) std::fputs("flushed after the line\n", stderr);
    }

   private:
    bool line_seen_ = false;
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto config = FolderConfig();
        config.flush_interval = std::chrono::hours(1);
        if (!rex::InitLogging(config)) std::exit(2);
        rex::AddSink(std::make_shared<SaysItsFlush>());
        rex::GetLogger("core")->info("the last line");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "flushed after the line");
}

// The usage text and the settings file show each logging setting with its
// description and default, under Logging.
TEST(LogConfigTest, TheLogSettingsAreDescribedUnderLogging) {
  const struct {
    const char* name;
    const char* description;
    const char* default_value;
  } settings[] = {
      {"log_file", "Log file path (empty: a new numbered file in the logs folder)", ""},
      {"log_level", "Log level: trace, debug, info, warn, error, critical or off", "info"},
      {"log_verbose", "Log everything (trace level) while log_level is info", "false"},
  };
  for (const auto& s : settings) {
    const auto info = rex::cvar::GetFlagInfo(s.name);
    ASSERT_TRUE(info.has_value()) << s.name;
    EXPECT_EQ(info->category, "Logging") << s.name;
    EXPECT_EQ(info->description, s.description) << s.name;
    EXPECT_EQ(info->default_value, s.default_value) << s.name;
  }
}

TEST(LogConfigTest, CategoryLevelsComeFromTheSettingsFileTable) {
  ScratchFolder folder;
  const auto file = folder.Write(
      "tb.toml", "log_level = \"info\"\n[log_levels]\ncpu = \"debug\"\ncore = \"loud\"\ngpu = 3\n");
  auto levels = rex::ParseCategoryLevelsFromConfig(file);
  EXPECT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels["cpu"], level_enum::debug);
  EXPECT_TRUE(rex::ParseCategoryLevelsFromConfig(folder / "missing.toml").empty());
  EXPECT_TRUE(rex::ParseCategoryLevelsFromConfig(folder.Write("bad.toml", "[[")).empty());
  EXPECT_TRUE(rex::ParseCategoryLevelsFromConfig(folder.Write("plain.toml", "log_level = \"info\"\n")).empty());
}

TEST(LogConfigTest, BuildsFromTheSettingTexts) {
  auto config = rex::BuildLogConfig("", "warn", {{"cpu", level_enum::err}});
  EXPECT_FALSE(config.file.has_value());
  EXPECT_EQ(config.level, level_enum::warn);
  EXPECT_EQ(config.category_levels.at("cpu"), level_enum::err);
  config = rex::BuildLogConfig("game.log", "nonsense", {});
  EXPECT_EQ(config.file, "game.log");
  EXPECT_EQ(config.level, level_enum::info);
  EXPECT_EQ(rex::ParseLogLevel("warning"), level_enum::warn);
  EXPECT_EQ(rex::ParseLogLevel("off"), level_enum::off);
  EXPECT_FALSE(rex::ParseLogLevel("Info"));
}

TEST(LogConfigTest, EveryLevelNameIsRead) {
  const std::pair<const char*, level_enum> names[] = {
      {"trace", level_enum::trace}, {"debug", level_enum::debug}, {"info", level_enum::info},
      {"warn", level_enum::warn},   {"warning", level_enum::warn}, {"error", level_enum::err},
      {"critical", level_enum::critical}, {"off", level_enum::off},
  };
  for (const auto& [name, level] : names) EXPECT_EQ(rex::ParseLogLevel(name), level) << name;
  EXPECT_FALSE(rex::ParseLogLevel(""));
  EXPECT_FALSE(rex::ParseLogLevel("err"));
}

}  // namespace
