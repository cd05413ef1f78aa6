/*
 * Hands the command line to RunSensor, which never returns here.
 */
#include "run/run_driver.h"

int main(int argc, char** argv) { quillmark::RunSensor(argc, argv); }
