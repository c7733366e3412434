// Launcher work run in a child process: as the machine's second user, cut
// off by a kill at a chosen point, or on a small disk of its own that fills.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

struct passwd;

namespace tb::launcher::test {

struct ChildRun {
  bool killed = false;  // ended by SIGKILL (the body's chosen cut)
  int code = -1;        // its exit code otherwise: 0 once the body returned
  std::string report;   // what the body returned
};

// Runs body in a child process, as user when one is given (code 99: the
// child could not become it).
ChildRun RunInChild(const std::function<std::string()>& body, const struct passwd* user = nullptr);

// Kills the calling process outright, as a player's kill or a power cut
// would stop it, for a fault hook to call at its chosen point.
[[noreturn]] void KillHere();

// Runs body in a child process with a tmpfs of the given options ("size=4m",
// "nr_inodes=12") mounted on mount_point in a mount namespace of its own, so
// nothing of it outlives the child. Code 98: this machine cannot mount one.
ChildRun RunOnSmallDisk(const std::filesystem::path& mount_point, const std::string& options,
                        const std::function<std::string()>& body);
// Inside such a body: new options for its disk (a bigger size).
bool RemountSmallDisk(const std::filesystem::path& mount_point, const std::string& options);

}  // namespace tb::launcher::test
