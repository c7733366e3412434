#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "rex/guest_support.h"

namespace rex {
namespace {

// Per thread, created on first use and destroyed when the thread ends. Node
// storage keeps each buffer at a fixed address while the map grows.
using JumpBuffers = std::unordered_map<uint32_t, std::unique_ptr<HostJumpBuffer>>;
thread_local std::unique_ptr<JumpBuffers> g_JumpBuffers;
thread_local int32_t g_last_longjmp_value = 0;

JumpBuffers& jump_buffers() {
  if (!g_JumpBuffers) g_JumpBuffers = std::make_unique<JumpBuffers>();
  return *g_JumpBuffers;
}

}  // namespace

HostJumpBuffer& JumpBufferFor(uint32_t guest_jmp_buf) {
  auto& entry = jump_buffers()[guest_jmp_buf];
  if (!entry) {
    entry = std::make_unique<HostJumpBuffer>();
    std::memset(entry.get(), 0, sizeof(HostJumpBuffer));
  }
  return *entry;
}

int32_t LastLongjmpValue() { return g_last_longjmp_value; }

void GuestLongjmp(uint32_t guest_jmp_buf, int32_t value) {
  auto& buffers = jump_buffers();
  auto it = buffers.find(guest_jmp_buf);
  if (it == buffers.end()) std::abort();
  // As in C, a longjmp value of 0 makes setjmp return 1.
  g_last_longjmp_value = value == 0 ? 1 : value;
  std::longjmp(it->second->buffer, g_last_longjmp_value);
}

}  // namespace rex
