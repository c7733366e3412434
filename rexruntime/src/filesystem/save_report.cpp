// The outcome of a write of a player's file, handed to the installed handler.
#include "rex/save_report.h"

#include <mutex>
#include <system_error>

namespace rex {
namespace {

std::mutex g_mutex;
SaveResultHandler g_handler;

void report(const SaveResult& result) {
  SaveResultHandler handler;
  {
    std::lock_guard lock(g_mutex);
    handler = g_handler;
  }
  // Outside the lock: a handler may save again.
  if (handler) handler(result);
}

}  // namespace

void SetSaveResultHandler(SaveResultHandler handler) {
  std::lock_guard lock(g_mutex);
  g_handler = std::move(handler);
}

void ReportSaved(std::string what, std::filesystem::path file) {
  report(SaveResult{std::move(what), std::move(file), true, {}});
}

void ReportNotSaved(std::string what, std::filesystem::path file, int error) {
  report(SaveResult{std::move(what), std::move(file), false,
                    error != 0 ? std::generic_category().message(error) : "the system gave no reason"});
}

void ReportNotSaved(std::string what, std::filesystem::path file, std::string reason) {
  report(SaveResult{std::move(what), std::move(file), false, std::move(reason)});
}

}  // namespace rex
