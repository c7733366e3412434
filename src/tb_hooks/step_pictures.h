#pragma once
// The steps of a scripted run (tb_debug_step_file: "name: regular
// expression" lines, '#' lines skipped), met in their order on the state
// lines of tb_debug_state_frames: a step is met by the first state line
// after the previous step's that its expression finds. Each met step is
// logged (TBSTEP) and, with tb_debug_step_pictures naming a folder, the
// next frame's picture is captured there as <name>.png, so a run on the
// screen can be checked on the picture of every step.
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace tb::hooks {

struct PlayStep {
  std::string name;
  std::regex pattern;
};

struct PlaySteps {
  std::vector<PlayStep> steps;
  std::vector<std::string> faults;  // the lines left out, with why
};

PlaySteps ParsePlaySteps(std::string_view text);

// The walk through the steps; each state line meets at most the next step.
class StepWalk {
 public:
  StepWalk() = default;
  explicit StepWalk(std::vector<PlayStep> steps) : steps_(std::move(steps)) {}
  // The step `line` meets, or null.
  const PlayStep* Meet(const std::string& line);
  size_t met() const { return next_; }
  size_t size() const { return steps_.size(); }

 private:
  std::vector<PlayStep> steps_;
  size_t next_ = 0;
};

// The step's name as a file name: letters, digits, '-' and '_' kept, any
// other byte as '_' (no folder or hidden file comes from a name).
std::string StepPictureName(std::string_view name);

// One state line of the run as tb_debug_state_frames logs it ("TBSTATE
// frame <frame> stage ..."): the walk
// (the steps file read again when the setting names another) meets its
// step, logs it and requests the picture. Game thread.
void MeetStateLine(const std::string& line, uint32_t frame);

// The walk back to its start, the file read again on the next line.
void ResetStepWalkForTesting();

}  // namespace tb::hooks
