// The process entry: no command-line options are read.
#include "main/app.h"

int main() { zelvo::run_app(); }
