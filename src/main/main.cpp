// The process entry: no command-line options are read.
#include <malloc.h>

#include "main/app.h"

int main() {
  // Decoders on many threads otherwise spread freed memory over one malloc
  // arena per thread; two arenas keep a large import's peak near half.
  mallopt(M_ARENA_MAX, 2);
  zelvo::run_app();
}
