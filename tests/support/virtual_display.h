#pragma once
// Tests that open windows need an X display. Without one (CI, a terminal
// without X) the test runs itself again in a child process on a virtual
// display of its own: Xvfb picks a free display number and reports it, so
// tests run in parallel never race for one.
#include <string>

namespace tb::test {

enum class DisplayRun {
  kHere,              // there is a display: the test goes on
  kPassedElsewhere,   // the run on the virtual display passed
  kFailedElsewhere,   // it failed (a test failure has been recorded)
  kSkippedElsewhere,  // it skipped
  kNoXvfb,            // no display and no Xvfb
};

// Xvfb on a display number of its choosing, ended with the object.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& screen = "1280x800x24");
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  // ":N"; empty when there is no Xvfb or it did not start.
  const std::string& display() const { return display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

// The screen of the virtual display; TB_XVFB_SCREEN ("1920x1080x24")
// replaces it, to try a test at another screen size.
DisplayRun RunOnADisplay(const std::string& screen = "1280x800x24");

}  // namespace tb::test
