// Wires a backend in and starts the program.
#include "shell/startup.h"

int main(int argc, char** argv) { return kv::program_main(argc, argv); }
