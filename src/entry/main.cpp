// The game program's entry.
#include "tb_app/app_tb_app.h"

int main(int argc, char** argv) { return tb::RunGameProgram(argc, argv); }
