#pragma once

namespace vexa::image {

// Whether the picture loops written for AVX2 run: the processor has it and
// the plain loops (which give the same results) were not asked for instead.
bool avx2Loops();

// Runs the plain loops from now on (or the AVX2 ones again, where the
// processor has them), so tests hold both to the same results.
void preferPlainLoops(bool plain);

} // namespace vexa::image
