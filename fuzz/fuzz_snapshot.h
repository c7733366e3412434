#pragma once
// Guest memory a fuzz target built once (a lobby, a match), saved and put
// back before every input, so inputs do not depend on each other. The saved
// bytes live in a memory file whose private mappings are laid over the
// regions, so a restore costs the pages an input touched; a copy where no
// such file can be had.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "rex/memory.h"

namespace tb::fuzz {

class Snapshot {
 public:
  // Regions [start, end) of 64 KiB pages.
  void Take(uint8_t* b, std::initializer_list<std::pair<uint32_t, uint32_t>> regions) {
    uint64_t total = 0;
    for (auto [at, end] : regions) {
      regions_.push_back({at, end - at, total});
      total += end - at;
    }
    file_ = memfd_create("fuzz_snapshot", 0);
    if (file_ >= 0 && ftruncate(file_, static_cast<off_t>(total)) == 0) {
      bool written = true;
      for (const Region& r : regions_)
        written &= pwrite(file_, rex::GuestToHost(b, r.at), r.size, static_cast<off_t>(r.offset)) ==
                   static_cast<ssize_t>(r.size);
      if (written) return;
    }
    if (file_ >= 0) close(file_);
    file_ = -1;
    for (const Region& r : regions_)
      bytes_.insert(bytes_.end(), rex::GuestToHost(b, r.at), rex::GuestToHost(b, r.at) + r.size);
  }

  void Restore(uint8_t* b) const {
    for (const Region& r : regions_) {
      uint8_t* to = rex::GuestToHost(b, r.at);
      if (file_ < 0) {
        std::memcpy(to, bytes_.data() + r.offset, r.size);
      } else if (mmap(to, r.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, file_, static_cast<off_t>(r.offset)) !=
                 to) {
        std::abort();
      }
    }
  }

 private:
  struct Region {
    uint32_t at, size;
    uint64_t offset;  // in the file
  };
  std::vector<Region> regions_;
  int file_ = -1;
  std::vector<uint8_t> bytes_;
};

inline constexpr uint32_t kSnapshotPage = 0x10000;

}  // namespace tb::fuzz
