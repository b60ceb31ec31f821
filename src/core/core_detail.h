// Helpers every family uses, written once: pi, the power-of-two range scaling, the long double <-> double
// copies at the interface, all-or-none allocation of record arrays and the stream of printed messages.
// Internal; never installed. The owned matrix record lives with the matrix layer (linalg/matrix_detail.h),
// whose allocation it uses: the core depends on nothing above it.
#ifndef QVMATH_SRC_CORE_CORE_DETAIL_H
#define QVMATH_SRC_CORE_CORE_DETAIL_H

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

namespace qvmath::detail {

/// pi rounded to double.
constexpr double kPi = 3.14159265358979323846;
/// 2 pi rounded to double (exactly twice kPi).
constexpr double kTwoPi = 2.0 * kPi;

/// The binary exponent e (largest = f * 2^e, 0.5 <= f < 1) by which to scale data whose largest magnitude
/// lies outside [2^-limit, 2^limit], so that squares and products neither overflow nor underflow; 0 when no
/// scaling is needed (largest inside the range, zero, NaN or infinite). Dividing by 2^e is exact.
inline int range_scaling_exponent(double largest, int limit) {
  int exponent = 0;
  if (largest > 0.0 && std::isfinite(largest) &&
      (largest < std::ldexp(1.0, -limit) || largest > std::ldexp(1.0, limit))) {
    std::frexp(largest, &exponent);
  }
  return exponent;
}

/// The first n values as doubles: the interface's long double arrays carry double values, and the
/// computation runs in double.
inline std::vector<double> to_double(const long double* v, std::size_t n) {
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<double>(v[i]);
  return out;
}

/// Complex values as complex doubles, element by element.
inline std::vector<std::complex<double>> to_double(const std::vector<std::complex<long double>>& v) {
  std::vector<std::complex<double>> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    out[i] = std::complex<double>(static_cast<double>(v[i].real()), static_cast<double>(v[i].imag()));
  return out;
}

/// Writes values[first..last) back into the long double array `to` at the same positions.
inline void store_long_double(const std::vector<double>& values, long double* to, std::size_t first,
                              std::size_t last) {
  for (std::size_t i = first; i < last; ++i) to[i] = static_cast<long double>(values[i]);
}

/// Writes all of values back into `to`.
inline void store_long_double(const std::vector<double>& values, long double* to) {
  store_long_double(values, to, 0, values.size());
}

/// A complex double as the interface's complex long double.
inline std::complex<long double> to_long_double(const std::complex<double>& v) {
  return std::complex<long double>(static_cast<long double>(v.real()), static_cast<long double>(v.imag()));
}

/// Gives each field an array of n doubles (uninitialised), all or none: when one allocation throws
/// std::bad_alloc, the arrays made before it are freed and every field keeps its value.
template <std::size_t N>
void allocate_all_or_none(const std::array<double**, N>& fields, std::size_t n) {
  std::unique_ptr<double[]> owned[N];
  for (auto& o : owned) o.reset(new double[n]);
  for (std::size_t i = 0; i < N; ++i) *fields[i] = owned[i].release();
}

/// Frees the arrays allocate_all_or_none gave; the fields keep their (now dangling) values.
template <std::size_t N>
void release_all(const std::array<double**, N>& fields) {
  for (double** field : fields) delete[] * field;
}

/// Holds the message stream for the whole of one message: while an object lives, the stream cannot be
/// switched, so a writer never touches a stream the host has already replaced (and perhaps closed).
class MessageStreamLock {
 public:
  MessageStreamLock();
  ~MessageStreamLock();
  MessageStreamLock(const MessageStreamLock&) = delete;
  MessageStreamLock& operator=(const MessageStreamLock&) = delete;
  /// The stream the library's messages go to now (null when the host silenced them).
  std::FILE* stream() const { return stream_; }

 private:
  std::FILE* stream_;
};

/// Writes text to the message stream, unless it is silenced.
void write_message(const char* text);

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_CORE_CORE_DETAIL_H
