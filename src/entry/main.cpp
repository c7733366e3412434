// The game program's entry. Start-up is not built yet: say so and fail.
#include <cstdio>

int main() {
  std::fprintf(stderr, "Tamberlyn Q88: the game program's start-up is not built yet.\n");
  return 1;
}
