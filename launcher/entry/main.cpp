// The launcher's entry. Its modes are not built yet: say so and fail.
#include <cstdio>

int main() {
  std::fprintf(stderr, "Tamberlyn Q88 launcher: setup, import and update are not built yet.\n");
  return 1;
}
