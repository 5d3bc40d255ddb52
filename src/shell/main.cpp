/*
 * Hands the arguments to RunProgram and returns its exit status.
 */
#include "shell/shell.h"

int main(int argc, char** argv) { return zov::RunProgram(argc, argv); }
