// The game program's entry.
#include "tb_app/app_tb_app.h"
#include "tb_hooks/dam_worker.h"

int main(int argc, char** argv) {
  tb::hooks::EnableFixWorkers();
  return tb::RunGameProgram(argc, argv);
}
