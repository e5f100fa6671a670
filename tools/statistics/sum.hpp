#pragma once
// A sum of doubles that keeps what each addition rounds away (Neumaier's variant of
// Kahan's compensated summation; Neumaier 1974, ZAMM 54:39): about as accurate as a sum
// in twice the precision for the reader's sums, and the same bits on every machine, where
// a long double is 80 bits on x86-64 and 128 on arm64.
#include <cmath>

namespace statistics {

class compensated_sum {
public:
    void add(double x) {
        const double t = sum_ + x;
        // The larger of the two lost nothing; what the smaller lost is recovered exactly.
        if (std::fabs(sum_) >= std::fabs(x)) compensation_ += (sum_ - t) + x;
        else compensation_ += (x - t) + sum_;
        sum_ = t;
    }
    double value() const { return sum_ + compensation_; }

private:
    double sum_ = 0.0, compensation_ = 0.0;
};

// The mean of figures written with at most three decimals (the figures of merit of the
// records): summed exactly as whole thousandths while they fit, so that the mean is the
// double nearest the exact mean of the decimals; a compensated sum of the doubles takes
// over for any other figure.
class thousandths_mean {
public:
    void add(double x) {
        ++count_;
        doubles_.add(x);
        const double scaled = x * 1000.0;
        const double whole = std::nearbyint(scaled);
        if (exact_ && std::fabs(whole) < 1e15 && std::fabs(scaled - whole) < 1e-6 &&
            std::fabs(thousandths_) < 4e15)
            thousandths_ += static_cast<long long>(whole);
        else
            exact_ = false;
    }
    // NaN without a figure.
    double value() const {
        if (count_ == 0) return std::nan("");
        if (exact_ && std::fabs(static_cast<double>(thousandths_)) < 9e15)
            return static_cast<double>(thousandths_) / (1000.0 * static_cast<double>(count_));
        return doubles_.value() / static_cast<double>(count_);
    }

private:
    compensated_sum doubles_;
    long long thousandths_ = 0;
    unsigned long long count_ = 0;
    bool exact_ = true;
};

}  // namespace statistics
