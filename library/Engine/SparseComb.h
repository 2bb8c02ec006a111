#pragma once

#include <cstdint>
#include <vector>

namespace vexa {

// The non-zero weights of a comb matrix (rows = spectrum bins, columns =
// candidates), column by column in ascending row order. Applying it sums the
// same products in the same order as the dense product, so the scores are
// identical, at a few dozen bins per candidate instead of every bin.
class SparseComb {
  public:
    SparseComb(const std::vector<float>& dense, int64_t rows, int64_t columns);

    // scores[c] = Σ over rows k of spectrum[k] × weight[k][c].
    void apply(const float* spectrum, float* scores) const;

    // The most bins any one column touches.
    int64_t widestColumn() const;

  private:
    std::vector<uint32_t> starts_; // columns + 1 offsets into rows_ and weights_
    std::vector<uint32_t> rows_;
    std::vector<float> weights_;
};

} // namespace vexa
