/*
 * Checks the sink that keeps recent log lines in a fixed ring of 2048 entries. Most tests log
 * through a private spdlog logger, then read the result back with Snapshot or, for the ring's
 * layout, straight from its fields. The last test attaches the sink to the shared logging instead,
 * and has to detach it again.
 */
#include "rex/log_capture_sink.h"

#include <gtest/gtest.h>

#include "rex/logging.h"

namespace {

class LogCaptureSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bare message pattern lets the tests compare stored text exactly.
    sink->set_pattern("%v");
    logger.set_level(spdlog::level::trace);
  }
  std::shared_ptr<rex::LogCaptureSink> sink = std::make_shared<rex::LogCaptureSink>();
  // Built from sink, so it must stay declared after it.
  spdlog::logger logger{"capture", sink};
};

TEST_F(LogCaptureSinkTest, TheRingKeepsTheNewestLines) {
  for (int i = 1; i <= 2049; ++i) logger.info("line {}", i);
  std::lock_guard lock(sink->ring_mutex);
  EXPECT_EQ(sink->count, 2048u);
  EXPECT_EQ(sink->total, 2049u);
  EXPECT_EQ(sink->head, 1u);
  EXPECT_EQ(sink->ring[0].text, "line 2049");
  EXPECT_EQ(sink->ring[1].text, "line 2");
}

// The snapshot runs from the oldest line kept to the newest, on both sides
// of the ring's capacity and after it went round more than once.
TEST(LogCaptureSinkSnapshot, RunsFromTheOldestKeptToTheNewest) {
  struct Case {
    int lines;
    size_t kept;
    const char* oldest;
    const char* newest;
  };
  for (const Case& c : {Case{1, 1, "line 1", "line 1"}, Case{2047, 2047, "line 1", "line 2047"},
                        Case{2048, 2048, "line 1", "line 2048"}, Case{2049, 2048, "line 2", "line 2049"},
                        Case{4097, 2048, "line 2050", "line 4097"}}) {
    SCOPED_TRACE(c.lines);
    auto sink = std::make_shared<rex::LogCaptureSink>();
    sink->set_pattern("%v");
    spdlog::logger logger("capture", sink);
    for (int i = 1; i <= c.lines; ++i) logger.info("line {}", i);
    const auto entries = sink->Snapshot();
    // Must stop the test on a mismatch, since front() and back() need a non-empty result.
    ASSERT_EQ(entries.size(), c.kept);
    EXPECT_EQ(entries.front().text, c.oldest);
    EXPECT_EQ(entries.back().text, c.newest);
  }
  EXPECT_TRUE(rex::LogCaptureSink().Snapshot().empty());
}

TEST_F(LogCaptureSinkTest, StoresLevelLoggerAndTextWithoutLineEnds) {
  logger.warn("ends in CR LF\r\n");
  // An empty message still takes an entry.
  logger.error("");
  auto entries = sink->Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].level, static_cast<int32_t>(spdlog::level::warn));
  EXPECT_EQ(entries[0].logger, "capture");
  EXPECT_EQ(entries[0].text, "ends in CR LF");
  EXPECT_EQ(entries[1].text, "");
  EXPECT_EQ(entries[1].level, static_cast<int32_t>(spdlog::level::err));
}

TEST_F(LogCaptureSinkTest, AddedToLoggingItSeesEveryCategoryAsTheFileShowsIt) {
  // Replaces the message-only pattern from SetUp, which is why the text below carries category and
  // level.
  rex::AddSink(sink);
  rex::GetLogger("core")->info("from core");
  rex::GetLogger("cpu")->error("from cpu");
  rex::RemoveSink(sink);
  rex::GetLogger("core")->info("after removal");
  auto entries = sink->Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].logger, "core");
  EXPECT_NE(entries[0].text.find("[core] [info] from core"), std::string::npos) << entries[0].text;
  EXPECT_EQ(entries[1].logger, "cpu");
}

}  // namespace
