// Size and progress texts of the import and its byte counter.
#pragma once

#include <cstdint>
#include <string>

#include "import/import.h"

namespace tb::launcher {

std::string FormatMegabytes(uint64_t bytes);
std::string ProgressDetail(int filesDone, int fileCount, uint64_t bytesDone, uint64_t totalBytes);
void ReportProgress(const ImportProgressFn& progress, int percent, const std::string& stage,
                    const std::string& detail);
// SHA-256 of a file; empty when it cannot be opened or a read fails.
std::string Sha256File(const fs::path& path);

// Turns the copy or unpack phase into reports from 5 to 85 percent, at most
// one per 4 MiB plus the last one. The last one waits for the last file to
// be counted, so it says every file is done.
class ImportProgress {
 public:
  ImportProgress(uint64_t totalBytes, int fileCount, const ImportProgressFn& progress)
      : total_(totalBytes), fileCount_(fileCount), progress_(progress) {}
  void Add(uint64_t n);
  void FileDone();
  int filesDone() const { return filesDone_; }

 private:
  uint64_t done_ = 0;
  uint64_t lastReport_ = 0;
  bool lastPending_ = false;
  uint64_t total_;
  int filesDone_ = 0;
  int fileCount_;
  ImportProgressFn progress_;

  void report();
};

}  // namespace tb::launcher
