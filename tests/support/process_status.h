// What the kernel reports of the test process itself (/proc/self).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tb::test {

// The process's threads, its own and every library's.
size_t ProcessThreadCount();

// A "Name:   N kB" line of /proc/self/status (`field` without the colon, e.g.
// "VmSize", "RssAnon") in kB; 0 where the line cannot be read.
uint64_t ProcessStatusKilobytes(std::string_view field);

}  // namespace tb::test
