#pragma once

// Marks a function whose plain loops vectorise: GCC builds it twice, for AVX2
// and for any x86-64, and the program takes the one its processor runs when
// it loads. AVX2 alone brings no fused multiply-add, so both round alike.
// Sanitizer builds keep one: their instrumented choosers would run before the
// sanitizer's runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) &&      \
    !defined(__SANITIZE_ADDRESS__)
#define VEXA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VEXA_VECTOR_CLONES
#endif
