#pragma once
// Copies recent crash records of this program and display-driver records
// from the system's log into the game's log at start-up, so a log sent in by
// a player shows what happened in earlier runs.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tb {

// An event rendered as XML, newest first; none when the source is done.
using EventSource = std::function<std::optional<std::string>()>;

inline constexpr int kMaxEventLines = 8;

// One log line of an event's XML: time, provider, id and its Data values.
std::string BuildEventLine(std::string_view xml);
std::string ReadEventXmlAttribute(std::string_view xml, std::string_view tag, std::string_view name);
// Logs at most 8 matching events; "no matching" when none matched.
// Returns the number of lines logged.
int log_windows_events(const EventSource& source, const char* filter, const char* empty_word);

// The thread body: the two queries, then a flush.
void EventLogThread();

}  // namespace tb
