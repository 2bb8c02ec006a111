#pragma once

namespace vexa::image {

// Whether the picture loops written for AVX2 run: the processor has it and
// the plain loops (which give the same results) were not asked for instead.
bool avx2Loops();

// Whether the loops written for AVX-512 (its foundation and byte and word
// instructions) run before the AVX2 ones: the processor has them and neither
// the plain nor the AVX2 loops were asked for.
bool avx512Loops();

// Runs the plain loops from now on (or the AVX2 ones again, where the
// processor has them), so tests hold both to the same results.
void preferPlainLoops(bool plain);
// Runs the AVX2 loops where AVX-512 ones exist too (or those again), so
// tests hold them alike on a processor with both.
void preferAvx2Loops(bool avx2);

} // namespace vexa::image
