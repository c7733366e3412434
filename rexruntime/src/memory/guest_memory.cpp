#include <sys/mman.h>

#include <atomic>

#include "rex/logging.h"
#include "rex/memory.h"

namespace rex {
namespace {
std::atomic<uint8_t*> g_current_base{nullptr};
}

GuestMemory::~GuestMemory() { Release(); }

bool GuestMemory::Reserve() {
  if (base_) return true;
  // No swap reservation: the game touches a small part of its space.
  void* p = mmap(nullptr, kGuestMappingSize, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    GetLogger("core")->error("Guest memory: the host refused a reservation of {} bytes",
                             kGuestMappingSize);
    return false;
  }
  base_ = static_cast<uint8_t*>(p);
  return true;
}

void GuestMemory::Release() {
  if (!base_) return;
  if (g_current_base.load() == base_) g_current_base.store(nullptr);
  munmap(base_, kGuestMappingSize);
  base_ = nullptr;
}

uint8_t* CurrentGuestBase() { return g_current_base.load(std::memory_order_acquire); }
void SetCurrentGuestBase(uint8_t* base) { g_current_base.store(base, std::memory_order_release); }

}  // namespace rex
