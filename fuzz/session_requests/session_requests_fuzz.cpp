// Feeds the input, line by line, to the service program's request handler
// over one directory: a line either parses and is answered with one line, or
// is dropped; an answer never holds a line break, and a session the lines
// created can always be found again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "consolelib/session_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto directory = tb::sessions::MakeLocalDirectory();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const auto answer = tb::sessions::HandleLine(*directory, line);
    if (answer && answer->find('\n') != std::string::npos) std::abort();
    if (answer && *answer == "OK" && line.rfind("CREATE ", 0) == 0) {
      const auto again = tb::sessions::HandleLine(*directory, "FIND " + std::string(line.substr(7, 16)));
      if (!again || again->rfind("OK ", 0) != 0) std::abort();
    }
  }
  return 0;
}
