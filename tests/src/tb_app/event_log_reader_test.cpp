/*
 * Checks how one event's XML becomes a log line, and how a run of events is filtered, capped and
 * reported. The line tests pass built XML straight to BuildEventLine and compare text or length.
 * The reader tests instead wrap a queue of the same XML as a pull source, hand it to
 * log_windows_events, and check both the returned count and the captured log.
 */
#include <gtest/gtest.h>

#include <deque>

#include "support/guest_bench.h"
#include "tb_app/event_log_reader.h"

namespace {

// The id element can be swapped whole, so a case can give it an attribute; the provider and time
// stay fixed, which keeps the head of the expected lines constant.
std::string event(const std::string& data, const std::string& id_tag = "<EventID>1000</EventID>") {
  return "<Event><System><Provider Name='Application Error'/>" + id_tag +
         "<TimeCreated SystemTime='2026-01-02T03:04:05.0Z'/></System><EventData>" + data + "</EventData></Event>";
}

tb::EventSource source_of(std::deque<std::string> events) {
  // The lambda is mutable because each call pops from the queue it owns; nullopt marks the end,
  // and events come out in the order they were pushed.
  return [events = std::move(events)]() mutable -> std::optional<std::string> {
    if (events.empty()) return std::nullopt;
    std::string e = events.front();
    events.pop_front();
    return e;
  };
}

TEST(EventLogLine, BuildsTimeProviderIdAndDataValues) {
  // Empty Data elements add no separator, an EventID tag with an attribute leaves the number
  // blank, and the two-byte é turns into a single question mark.
  struct Case {
    std::string xml, line;
  } cases[] = {
      {event("<Data>Tamberlyn Q88</Data><Data Name='x'/><Data/><Data>c0000005</Data>"),
       "2026-01-02T03:04:05.0Z Application Error event 1000: | Tamberlyn Q88 | c0000005"},
      {event("<Data>a</Data>", "<EventID Qualifiers='0'>1000</EventID>"),
       "2026-01-02T03:04:05.0Z Application Error event : | a"},
      {event("<Data>caf\xC3\xA9</Data>"), "2026-01-02T03:04:05.0Z Application Error event 1000: | caf?"},
      // A stray continuation byte is one mark, and what follows it is kept.
      {event("<Data>a\x80" "bc</Data>"), "2026-01-02T03:04:05.0Z Application Error event 1000: | a?bc"},
      {event("<Data>" + std::string(200, 'x') + "</Data>"),
       "2026-01-02T03:04:05.0Z Application Error event 1000: | " + std::string(160, 'x') + "..."},
      // A value of 160 is kept whole, one of 161 cut.
      {event("<Data>" + std::string(160, 'x') + "</Data>"),
       "2026-01-02T03:04:05.0Z Application Error event 1000: | " + std::string(160, 'x')},
      {event("<Data>" + std::string(161, 'x') + "</Data>"),
       "2026-01-02T03:04:05.0Z Application Error event 1000: | " + std::string(160, 'x') + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(tb::BuildEventLine(c.xml), c.line);
}

TEST(EventLogLine, StopsTakingDataPastTheLineLimit) {
  std::string data;
  for (int i = 0; i < 10; ++i) data += "<Data>" + std::string(150, char('a' + i)) + "</Data>";
  // Each element adds 153 with its separator: after five the line is 52 + 765 = 817, so f is still
  // taken and makes it 970, which shuts out g.
  std::string line = tb::BuildEventLine(event(data));
  // Elements are added while the line is at most 899 long: the sixth one carries it past 900.
  EXPECT_NE(line.find(std::string(150, 'f')), std::string::npos);
  EXPECT_EQ(line.find(std::string(150, 'g')), std::string::npos);
}

TEST(EventLogLine, TakesAnotherElementWhileTheLineIsAtMost899Long) {
  // 52 for the head, 166 for each cut element: a last element of 14 ends
  // the line at 899, one of 15 at 900.
  for (size_t last : {size_t{14}, size_t{15}}) {
    std::string data;
    for (int i = 0; i < 5; ++i) data += "<Data>" + std::string(200, char('a' + i)) + "</Data>";
    // Z is the probe: it shows up only if the line was still open after the f element, adding 4
    // with its separator.
    data += "<Data>" + std::string(last, 'f') + "</Data><Data>Z</Data>";
    const std::string line = tb::BuildEventLine(event(data));
    const bool more = last == 14;
    EXPECT_EQ(line.size(), 52 + 5 * 166 + 3 + last + (more ? 4 : 0)) << last;
    EXPECT_EQ(line.ends_with(" | Z"), more) << last;
  }
}

TEST(EventLogReader, LogsTheEightNewestMatchesOnly) {
  tb::test::LogCapture log;
  std::deque<std::string> events;
  // The non-match comes first, so a cap on events read instead of on matches would give 7.
  events.push_back(event("<Data>other.exe</Data>"));
  for (int i = 0; i < 20; ++i) events.push_back(event("<Data>Tamberlyn Q88.exe</Data>"));
  EXPECT_EQ(tb::log_windows_events(source_of(events), "Tamberlyn Q88.exe", "game crash"), 8);
  int lines = 0;
  for (const auto& l : log.lines()) lines += l.find("System log: ") != std::string::npos;
  EXPECT_EQ(lines, 8);
  EXPECT_FALSE(log.Contains("no matching"));
  EXPECT_FALSE(log.Contains("other.exe"));
}

TEST(EventLogReader, SaysWhenNothingMatched) {
  tb::test::LogCapture log;
  // The label passed in reappears in the message.
  EXPECT_EQ(tb::log_windows_events(source_of({event("<Data>x</Data>")}), "Tamberlyn Q88.exe", "game crash"), 0);
  EXPECT_TRUE(log.Contains("System log: no matching game crash entries in the last 7 days"));
}

}  // namespace
