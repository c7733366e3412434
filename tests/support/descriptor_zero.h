// A program started with its standard input closed opens its first file as
// descriptor 0. While one of these lives, descriptor 0 is free, so the next
// file a test opens takes it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace tb::test {

class DescriptorZeroFreed {
 public:
  DescriptorZeroFreed() : input_(::dup(0)) { ::close(0); }
  ~DescriptorZeroFreed() {
    if (input_ >= 0) ::dup2(input_, 0);
    if (input_ > 0) ::close(input_);
  }
  DescriptorZeroFreed(const DescriptorZeroFreed&) = delete;
  DescriptorZeroFreed& operator=(const DescriptorZeroFreed&) = delete;

  // Whether descriptor 0 is free: the lowest free descriptor is then 0.
  static bool Free() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd == 0;
  }

 private:
  int input_;
};

}  // namespace tb::test
