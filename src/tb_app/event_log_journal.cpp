// The system journal as the event source: core dumps of this program and
// kernel reports of the display driver, rendered in the event XML that the
// line builder reads.
#include <systemd/sd-journal.h>

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <string>

#include "rex/filesystem.h"
#include "rex/logging.h"
#include "tb_app/event_log_reader.h"

namespace tb {
namespace {

constexpr uint64_t kWeekMicroseconds = 7ull * 24 * 3600 * 1000000;
// Kernel lines to look through for driver reports, newest first.
constexpr int kKernelScanLimit = 20000;
constexpr const char* kCoredumpMessageId = "fc2e22bc6ee647b6b90729ab34a250b1";
// The search is case-sensitive, so some words appear in two spellings; one hit is enough.
constexpr const char* kDriverWords[] = {"GPU hang", "gpu hang", "ring timeout", "GPU reset", "gpu reset",
                                        "GPU fault", "Xid", "*ERROR* ring"};

// Journal data arrives as "NAME=value", so COREDUMP_SIGNAL=11 gives "11". Only the first '='
// splits, and a field the entry lacks gives an empty string. The text is copied because the
// journal owns the buffer.
std::string field(sd_journal* j, const char* name) {
  const void* data = nullptr;
  size_t size = 0;
  if (sd_journal_get_data(j, name, &data, &size) < 0) return {};
  std::string_view entry(static_cast<const char*>(data), size);
  size_t eq = entry.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(entry.substr(eq + 1));
}

// The line builder finds its way by searching for these characters, so a raw one inside a value
// could be taken for a delimiter.
std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The time is UTC with the microseconds kept: 1500000 lies one and a half seconds past the epoch
// and ends in 00:00:01.500000Z.
std::string iso_time(uint64_t usec) {
  std::time_t seconds = std::time_t(usec / 1000000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec, usec % 1000000);
}

// The single quotes and tag names must stay as BuildEventLine and ReadEventXmlAttribute search for
// them. usec stays 0, the epoch, when the entry's time cannot be read.
std::string render(sd_journal* j, const std::string& provider, const std::string& id,
                   std::initializer_list<std::pair<const char*, std::string>> data) {
  uint64_t usec = 0;
  sd_journal_get_realtime_usec(j, &usec);
  std::string xml = "<Event><System><Provider Name='" + escape(provider) + "'/><EventID>" + escape(id) +
                    "</EventID><TimeCreated SystemTime='" + iso_time(usec) + "'/></System><EventData>";
  for (const auto& [name, value] : data) {
    // BuildEventLine skips a self-closed tag, so an empty field adds no bare separator to the log
    // line.
    xml += value.empty() ? fmt::format("<Data Name='{}'/>", name)
                         : fmt::format("<Data Name='{}'>{}</Data>", name, escape(value));
  }
  return xml + "</EventData></Event>";
}

uint64_t week_ago() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  uint64_t us = uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
  // Unsigned subtraction would wrap to a huge time and shut out the entries, so a clock near the
  // epoch gives 0.
  return us > kWeekMicroseconds ? us - kWeekMicroseconds : 0;
}

struct Journal {
  sd_journal* j = nullptr;
  ~Journal() {
    if (j) sd_journal_close(j);
  }
};

void log_crashes(const std::string& program_name) {
  Journal journal;
  if (sd_journal_open(&journal.j, SD_JOURNAL_LOCAL_ONLY) < 0) return;
  std::string match = std::string("MESSAGE_ID=") + kCoredumpMessageId;
  sd_journal_add_match(journal.j, match.data(), match.size());
  // The tail lies after the newest entry, so the first sd_journal_previous lands on that entry.
  sd_journal_seek_tail(journal.j);
  uint64_t since = week_ago();
  EventSource source = [&]() -> std::optional<std::string> {
    if (sd_journal_previous(journal.j) <= 0) return std::nullopt;
    uint64_t usec = 0;
    // Entries come newest first, so one older than a week ends the walk.
    if (sd_journal_get_realtime_usec(journal.j, &usec) < 0 || usec < since) return std::nullopt;
    return render(journal.j, "systemd-coredump", field(journal.j, "COREDUMP_SIGNAL"),
                  {{"Executable", field(journal.j, "COREDUMP_EXE")},
                   {"Signal", field(journal.j, "COREDUMP_SIGNAL_NAME")},
                   {"Message", field(journal.j, "MESSAGE")}});
  };
  // Dumps of other programs are rendered too; the filter drops lines without this program's name,
  // and those do not count towards the line limit.
  log_windows_events(source, program_name.c_str(), "game crash");
}

void log_driver_reports() {
  Journal journal;
  if (sd_journal_open(&journal.j, SD_JOURNAL_LOCAL_ONLY) < 0) return;
  // A size of 0 lets the library measure the string itself.
  sd_journal_add_match(journal.j, "_TRANSPORT=kernel", 0);
  sd_journal_seek_tail(journal.j);
  uint64_t since = week_ago();
  int scanned = 0;
  EventSource source = [&]() -> std::optional<std::string> {
    // scanned lives outside the lambda, so the limit covers the whole walk and not each call.
    while (scanned++ < kKernelScanLimit && sd_journal_previous(journal.j) > 0) {
      uint64_t usec = 0;
      if (sd_journal_get_realtime_usec(journal.j, &usec) < 0 || usec < since) return std::nullopt;
      std::string message = field(journal.j, "MESSAGE");
      for (const char* word : kDriverWords) {
        if (message.find(word) != std::string::npos)
          return render(journal.j, "kernel", field(journal.j, "PRIORITY"), {{"Message", message}});
      }
    }
    return std::nullopt;
  };
  // No filter is passed: the source has already picked its entries by word.
  log_windows_events(source, nullptr, "display driver");
}

}  // namespace

void EventLogThread() {
  // The reader only logs; a journal that cannot be opened is skipped.
  log_crashes(rex::filesystem::GetExecutablePath().filename().string());
  log_driver_reports();
  rex::FlushLogging();
}

}  // namespace tb
