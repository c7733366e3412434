// Runs several instances of the game program side by side and drives them
// through a plan: each instance's input script gets lines when its log (or
// another's) shows what the step waits for, and an instance can be killed
// outright. The plan is a text file, one step a line:
//   start NAME DIR PROGRAM   PROGRAM runs in DIR, its output in DIR/run.log,
//                            its input script DIR/script.txt
//   wait NAME SECONDS TEXT   until NAME's log shows TEXT after the place the
//                            last wait for NAME found; a TEXT ending in $
//                            ends a line there; a TEXT starting with ~ is a
//                            regular expression (ECMAScript) within a line;
//                            SECONDS times the scale in the environment's
//                            TB_WAIT_SCALE (1 when unset), as a slower build
//                            or machine needs
//   send NAME LINE           LINE appended to NAME's input script
//   sleep MILLISECONDS
//   kill NAME                SIGKILL, as a machine that loses its power
//   signal NAME INT|TERM     SIGINT (Ctrl+C) or SIGTERM, which the program
//                            answers by ending itself (see exit)
//   exit NAME SECONDS CODE   until NAME ends by itself, with exit code CODE
//   memory NAME              prints "NAME memory <kB>": the instance's
//                            resident memory (VmRSS)
//   stop                     the others end (SIGTERM, then SIGKILL)
// Lines starting with # and empty lines are skipped. Exits 0 when every step
// ran, 1 naming the step that failed, 2 on a plan it cannot read; every
// instance still running is ended either way.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Instance {
  std::string dir;
  pid_t pid = -1;
  size_t cursor = 0;  // log bytes already matched by a wait
  int status = -1;    // waitpid's, once it ended by itself
};

std::map<std::string, Instance> g_instances;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool start(Instance& in, const std::string& program) {
  const std::string log = in.dir + "/run.log";
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || chdir(in.dir.c_str()) != 0) _exit(126);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    // An instance never outlives the driver, however the driver ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  in.pid = pid;
  return true;
}

// True while the instance runs; reaps it once it has ended.
bool running(Instance& in) {
  if (in.pid < 0) return false;
  int status = 0;
  if (waitpid(in.pid, &status, WNOHANG) == in.pid) {
    std::printf("instance in %s ended by itself (status %d)\n", in.dir.c_str(), status);
    in.pid = -1;
    in.status = status;
    return false;
  }
  return true;
}

void end(Instance& in, int signal) {
  if (in.pid < 0) return;
  kill(in.pid, signal);
  for (int i = 0; i < 60; ++i) {
    if (waitpid(in.pid, nullptr, WNOHANG) == in.pid) {
      in.pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(in.pid, SIGKILL);
  waitpid(in.pid, nullptr, 0);
  in.pid = -1;
}

void end_all() {
  for (auto& [name, in] : g_instances) end(in, SIGTERM);
}

int fail(size_t line, const std::string& step, const std::string& why) {
  std::printf("plan line %zu (%s): %s\n", line, step.c_str(), why.c_str());
  end_all();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <plan>\n", argv[0]);
    return 2;
  }
  std::ifstream plan(argv[1]);
  if (!plan) {
    std::fprintf(stderr, "cannot read the plan %s\n", argv[1]);
    return 2;
  }
  double scale = 1.0;
  if (const char* text = std::getenv("TB_WAIT_SCALE"); text != nullptr && std::atof(text) > 0) scale = std::atof(text);
  const auto began = Clock::now();
  auto stamp = [&] {
    return std::chrono::duration<double>(Clock::now() - began).count();
  };
  std::string text;
  size_t number = 0;
  while (std::getline(plan, text)) {
    ++number;
    if (text.empty() || text[0] == '#') continue;
    std::istringstream words(text);
    std::string verb, name;
    words >> verb;
    if (verb == "sleep") {
      int ms = 0;
      words >> ms;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      continue;
    }
    if (verb == "stop") {
      std::printf("%7.2f s: stop\n", stamp());
      end_all();
      return 0;
    }
    words >> name;
    std::string rest;
    std::getline(words, rest);
    const size_t first = rest.find_first_not_of(' ');
    rest = first == std::string::npos ? "" : rest.substr(first);
    if (verb == "start") {
      std::istringstream parts(rest);
      Instance in;
      std::string program;
      parts >> in.dir;
      std::getline(parts, program);
      program = program.substr(program.find_first_not_of(' '));
      auto [it, fresh] = g_instances.emplace(name, in);
      if (!fresh || !start(it->second, program)) return fail(number, text, "cannot start it");
      continue;
    }
    auto it = g_instances.find(name);
    if (it == g_instances.end()) return fail(number, text, "no instance of that name");
    Instance& in = it->second;
    if (verb == "send") {
      std::ofstream script(in.dir + "/script.txt", std::ios::app);
      script << rest << '\n';
      if (!script) return fail(number, text, "cannot write its input script");
    } else if (verb == "wait") {
      const size_t space = rest.find(' ');
      const double limit = std::atof(rest.substr(0, space).c_str()) * scale;
      std::string wanted = space == std::string::npos ? "" : rest.substr(space + 1);
      const bool line_end = !wanted.empty() && wanted.back() == '$';
      if (line_end) wanted.back() = '\n';
      const bool pattern = !wanted.empty() && wanted.front() == '~';
      std::regex expression;
      if (pattern) {
        try {
          expression = std::regex(wanted.substr(1));
        } catch (const std::regex_error&) {
          return fail(number, text, "not a regular expression");
        }
      }
      const auto deadline = Clock::now() + std::chrono::duration<double>(limit);
      while (true) {
        const std::string log = read_file(in.dir + "/run.log");
        size_t at = std::string::npos, length = wanted.size();
        if (pattern) {
          std::smatch found;
          const auto from = log.begin() + static_cast<std::ptrdiff_t>(std::min(in.cursor, log.size()));
          if (std::regex_search(from, log.end(), found, expression)) {
            at = static_cast<size_t>(found.position(0)) + static_cast<size_t>(from - log.begin());
            length = static_cast<size_t>(found.length(0));
          }
        } else {
          at = log.find(wanted, in.cursor);
        }
        if (at != std::string::npos) {
          in.cursor = at + length;
          if (line_end) wanted.pop_back();
          std::printf("%7.2f s: %s shows \"%s\"\n", stamp(), name.c_str(), wanted.c_str());
          break;
        }
        if (!running(in)) return fail(number, text, "the instance is not running");
        if (Clock::now() > deadline) return fail(number, text, "not shown in time");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    } else if (verb == "exit") {
      std::istringstream parts(rest);
      double limit = 0;
      int code = 0;
      parts >> limit >> code;
      const auto deadline = Clock::now() + std::chrono::duration<double>(limit * scale);
      while (running(in)) {
        if (Clock::now() > deadline) return fail(number, text, "still running");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (!WIFEXITED(in.status) || WEXITSTATUS(in.status) != code)
        return fail(number, text, "ended otherwise (status " + std::to_string(in.status) + ")");
      std::printf("%7.2f s: %s ended with exit code %d\n", stamp(), name.c_str(), code);
    } else if (verb == "memory") {
      if (!running(in)) return fail(number, text, "the instance is not running");
      const std::string status = read_file("/proc/" + std::to_string(in.pid) + "/status");
      const size_t at = status.find("VmRSS:");
      if (at == std::string::npos) return fail(number, text, "its memory cannot be read");
      std::printf("%7.2f s: %s memory %ld kB\n", stamp(), name.c_str(), std::atol(status.c_str() + at + 6));
    } else if (verb == "signal") {
      if (!running(in)) return fail(number, text, "the instance is not running");
      if (rest != "INT" && rest != "TERM") return fail(number, text, "not INT or TERM");
      std::printf("%7.2f s: %s sent SIG%s\n", stamp(), name.c_str(), rest.c_str());
      kill(in.pid, rest == "INT" ? SIGINT : SIGTERM);
    } else if (verb == "kill") {
      if (!running(in)) return fail(number, text, "the instance is not running");
      std::printf("%7.2f s: %s killed\n", stamp(), name.c_str());
      end(in, SIGKILL);
    } else {
      return fail(number, text, "unknown step");
    }
    std::fflush(stdout);
  }
  end_all();
  return 0;
}
