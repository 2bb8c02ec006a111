/*
 * Squeezes a dense matrix into compressed columns once, then multiplies spectra by it. The entries
 * of column c lie from starts_[c] up to starts_[c + 1], so an empty column has two equal offsets
 * and scores 0.
 */
#include "Engine/SparseComb.h"

#include <algorithm>

namespace vexa {

SparseComb::SparseComb(const std::vector<float>& dense, int64_t rows, int64_t columns) {
    starts_.reserve(size_t(columns) + 1);
    starts_.push_back(0);
    for (int64_t c = 0; c < columns; ++c) {
        for (int64_t k = 0; k < rows; ++k) {
            // dense is stored row by row and must hold rows × columns weights.
            const float weight = dense[size_t(k * columns + c)];
            if (weight == 0) continue;
            rows_.push_back(uint32_t(k));
            weights_.push_back(weight);
        }
        starts_.push_back(uint32_t(rows_.size()));
    }
}

void SparseComb::apply(const float* spectrum, float* scores) const {
    for (size_t c = 0; c + 1 < starts_.size(); ++c) {
        float sum = 0;
        for (uint32_t e = starts_[c]; e < starts_[c + 1]; ++e)
            sum += spectrum[rows_[e]] * weights_[e];
        scores[c] = sum;
    }
}

int64_t SparseComb::widestColumn() const {
    int64_t widest = 0;
    for (size_t c = 0; c + 1 < starts_.size(); ++c)
        widest = std::max<int64_t>(widest, starts_[c + 1] - starts_[c]);
    return widest;
}

} // namespace vexa
