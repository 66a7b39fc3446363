#pragma once

// <immintrin.h> for the files built for AVX-512. GCC 12's AVX-512 headers leave the unused half
// of some vectors undefined on purpose, which its own uninitialised-value warnings then report
// inside the headers.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
