/*
 * Reads procfs afresh on each call and keeps nothing between calls.
 */
#include "process_status.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tb::test {

size_t ProcessThreadCount() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<size_t>(std::distance(tasks, std::filesystem::directory_iterator{}));
}

uint64_t ProcessStatusKilobytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  // The colon ends the name, so a longer field sharing its start cannot match; stoull skips the
  // padding and stops before "kB".
  const std::string head = std::string(field) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(head, 0) == 0) return std::stoull(line.substr(head.size()));
  return 0;
}

}  // namespace tb::test
