// vistrada: inspect, play, render and build Vistrada documents.
#include "tools/command_list.h"

int main(int argc, char** argv) { return vistrada::tools::run_tool(argc, argv); }
