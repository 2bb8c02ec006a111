#pragma once

// Marks a function whose plain loops vectorise: GCC builds it three times, for
// AVX-512 (sixteen floats a step), AVX2 and any x86-64, and the program takes
// the one its processor runs when it loads. Products are not fused with sums
// (see platform/CMakeLists.txt), so all round alike.
// Sanitizer builds keep one: their instrumented choosers would run before the
// sanitizer's runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) &&      \
    !defined(__SANITIZE_ADDRESS__)
#define VEXA_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define VEXA_VECTOR_CLONES
#endif
