/*
 * Reads named expressions from the steps file and matches them, one after another, against the
 * state lines of a running game. MeetStateLine drives it: it loads the file through load_step_walk
 * and ParsePlaySteps when needed, offers the line to the StepWalk, then logs a met step and may
 * request a picture. The single walk lives in g_step_walk between calls, so the position in the
 * list carries over from line to line.
 */
#include "tb_hooks/step_pictures.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rex/logging.h"
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/line_patterns.h"
#include "tb_native_gpu/frame/frame_capture.h"

namespace tb::hooks {
namespace {

// Longer names and expressions are no steps file's.
constexpr size_t kMaxStepName = 64, kMaxStepPattern = 4096;

struct StepWalkState {
  std::string file;  // the file the walk was read from
  bool loaded = false;
  StepWalk walk;
};
StepWalkState g_step_walk;

// Dropping '\r' at the end lets a file with CRLF line ends parse like one with LF alone.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

void load_step_walk(const std::string& file) {
  auto log = rex::GetLogger("krnl");
  // Name and flag are set before the file is opened: a failed read leaves an empty walk that
  // counts as loaded, so the error is logged once and not on every state line.
  g_step_walk.file = file;
  g_step_walk.loaded = true;
  g_step_walk.walk = {};
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    log->error("TBSTEP the steps file {} cannot be read", file);
    return;
  }
  std::stringstream text;
  text << in.rdbuf();
  PlaySteps parsed = ParsePlaySteps(text.str());
  for (const auto& fault : parsed.faults) log->error("TBSTEP {}: {}", file, fault);
  log->info("TBSTEP {} steps from {}", parsed.steps.size(), file);
  g_step_walk.walk = StepWalk(std::move(parsed.steps));
}

}  // namespace

PlaySteps ParsePlaySteps(std::string_view text) {
  PlaySteps out;
  int number = 0;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, lf));
    // A last line without '\n' takes the whole rest, which ends the loop.
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const size_t colon = line.find(':');
    const std::string_view name = trimmed(line.substr(0, colon));
    // The first colon splits, so a name holds none but an expression may: "door: open 1" gives
    // colon 4 and an expression from index 6. The line is already trimmed, so "door: " arrives as
    // "door:" and is refused here.
    if (colon == std::string_view::npos || colon + 1 >= line.size() || line[colon + 1] != ' ' || name.empty()) {
      out.faults.push_back(fmt::format("line {} is no \"name: expression\" line", number));
      continue;
    }
    const std::string_view pattern = line.substr(colon + 2);
    if (name.size() > kMaxStepName || pattern.size() > kMaxStepPattern || pattern.empty()) {
      out.faults.push_back(fmt::format("line {}: the name or the expression is empty or too long", number));
      continue;
    }
    std::string fault;
    if (auto compiled = CompileLinePattern(pattern, &fault))
      out.steps.push_back({std::string(name), std::move(*compiled)});
    else
      out.faults.push_back(fmt::format("line {}: the expression of step '{}' is not valid ({})", number, name, fault));
  }
  return out;
}

// Advances by one step at most, so two steps that fit the same line need two lines. The pointer
// leads into steps_ and holds only until the walk is replaced.
const PlayStep* StepWalk::Meet(const std::string& line) {
  if (next_ >= steps_.size() || !std::regex_search(line, steps_[next_].pattern)) return nullptr;
  return &steps_[next_++];
}

std::string StepPictureName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!kept) c = '_';
  }
  return out;
}

void MeetStateLine(const std::string& line, uint32_t frame) {
  const HookSettings& set = Settings();
  if (set.debug_step_file.empty()) return;
  // Naming another file starts again at its first step; edits to a file under the same name are
  // not noticed.
  if (!g_step_walk.loaded || g_step_walk.file != set.debug_step_file) load_step_walk(set.debug_step_file);
  const PlayStep* step = g_step_walk.walk.Meet(line);
  if (!step) return;
  auto log = rex::GetLogger("krnl");
  if (set.debug_step_pictures.empty()) {
    log->info("TBSTEP '{}' met on frame {}", step->name, frame);
    return;
  }
  const std::filesystem::path picture =
      std::filesystem::path(set.debug_step_pictures) / (StepPictureName(step->name) + ".png");
  log->info("TBSTEP '{}' met on frame {}, picture {}", step->name, frame, picture.string());
  native::RequestFrameCapture(picture);
}

void ResetStepWalkForTesting() { g_step_walk = {}; }

}  // namespace tb::hooks
