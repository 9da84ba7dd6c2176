// Program entry of Vexlor.
#include "main/startup.h"

int main(int argc, char** argv) { return runProgram(argc, argv); }
