#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace vexa {

// One column of an activity: its values, read back bit for bit, in as few
// bytes as that allows. Files record most channels as whole steps of a unit
// (semicircles, centimetres, fifths of a metre, digits of a decimal), so a
// column whose every value is such a step keeps the steps, half the bytes of
// the values; any other keeps the values. NaN, the mark of a row without a
// value, reads back as `Activity::missing`. Columns are immutable and share
// their storage, so a copied activity costs nothing more.
class ActivityColumn {
  public:
    class Iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = double;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = double;

        Iterator() = default;
        Iterator(const ActivityColumn* column, std::size_t row) : column_(column), row_(row) {}

        double operator*() const { return (*column_)[row_]; }
        double operator[](difference_type n) const { return (*column_)[row_ + n]; }
        Iterator& operator++() { return ++row_, *this; }
        Iterator operator++(int) { return {column_, row_++}; }
        Iterator& operator--() { return --row_, *this; }
        Iterator operator--(int) { return {column_, row_--}; }
        Iterator& operator+=(difference_type n) { return row_ += n, *this; }
        Iterator& operator-=(difference_type n) { return row_ -= n, *this; }
        friend Iterator operator+(Iterator at, difference_type n) { return at += n; }
        friend Iterator operator+(difference_type n, Iterator at) { return at += n; }
        friend Iterator operator-(Iterator at, difference_type n) { return at -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.row_) - static_cast<difference_type>(b.row_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.row_ == b.row_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.row_ <=> b.row_; }

      private:
        const ActivityColumn* column_ = nullptr;
        std::size_t row_ = 0;
    };
    using const_iterator = Iterator;
    using iterator = Iterator;
    using value_type = double;

    ActivityColumn() = default;
    ActivityColumn(const std::vector<double>& values);
    ActivityColumn(std::initializer_list<double> values) : ActivityColumn(std::vector<double>(values)) {}
    // A copy shares the storage; a move is a copy, so a column moved from
    // still reads as it did.
    ActivityColumn(const ActivityColumn&) = default;
    ActivityColumn& operator=(const ActivityColumn&) = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    double operator[](std::size_t row) const {
        if (values_) return values_[row];
        const std::int32_t step = steps_[row];
        if (step == noStep) return missingValue();
        return valueOfStep(step, unit_, shift_, divides_);
    }
    double front() const { return (*this)[0]; }
    double back() const { return (*this)[size_ - 1]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size_}; }
    std::reverse_iterator<Iterator> rbegin() const { return std::reverse_iterator<Iterator>(end()); }
    std::reverse_iterator<Iterator> rend() const { return std::reverse_iterator<Iterator>(begin()); }

    // The bytes its values take.
    std::size_t storedBytes() const;

    // Value by value, as vectors compare: a NaN equals nothing.
    friend bool operator==(const ActivityColumn& a, const ActivityColumn& b) {
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }

    // The step kept for a row without a value.
    static constexpr std::int32_t noStep = std::numeric_limits<std::int32_t>::min();
    // A kept step's value, in the arithmetic the readers use, so that a
    // step found for a value gives that value back bit for bit.
    static double valueOfStep(std::int32_t step, double unit, double shift, bool divides) {
        return divides ? step / unit + shift : step * unit + shift;
    }

  private:
    static double missingValue() { return std::numeric_limits<double>::quiet_NaN(); }

    std::shared_ptr<const void> storage_;
    const double* values_ = nullptr;
    const std::int32_t* steps_ = nullptr;
    std::size_t size_ = 0;
    double unit_ = 1;
    double shift_ = 0;
    bool divides_ = true;
};

} // namespace vexa
