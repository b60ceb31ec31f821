// Small polymorphic value classes shared by the whole library: pairs, triples and integer ranges, plus the
// scalar helpers fmax, fmin, pythag and sign.
//
// Element access goes through virtual operations, so a Tuple3 seen as a Tuple2 still answers for its third
// element through Last() and the const index operators. Virtual slots, in order: destructor, getElement,
// Last, setElement, setLast.
//
// Choices made here:
// - The mutable operator[] / operator() of a Tuple3 reach `third` for index 2; any other invalid index
//   (on a Tuple2 or a Tuple3) returns a reference to a per-thread scratch element holding T(-1), so a write
//   through it changes nothing of the tuple and nothing is ever addressed out of bounds.
// - Range bound arithmetic (length, negation, +d, -d) is done in 64-bit and saturated to the limits of T,
//   so Range<char>, Range<short> and Range<int> never overflow (e.g. -Range<char>(-128, 0) has end 127);
//   a Range<long> the caller instantiates saturates at the ends of long the same way.
/// @file
/// @brief Tuple2, Tuple3, Range and the scalar helpers fmax, fmin, pythag, sign.
#ifndef QVMATH_VALUE_TYPES_H
#define QVMATH_VALUE_TYPES_H

#include <qvmath/export.h>

#include <limits>

namespace qvmath {

/// An ordered pair of two values of one scalar type.
/// An index other than 0 or 1 reads as the invalid-index value T(-1) (255 for unsigned char, true for bool).
template <typename T>
class QVMATH_EXPORT Tuple2 {
 public:
  T first;   ///< element 0
  T second;  ///< element 1

  /// Both elements T(0).
  Tuple2() : first(T(0)), second(T(0)) {}
  /// Both elements v.
  Tuple2(T v) : first(v), second(v) {}
  /// first = a, second = b.
  Tuple2(T a, T b) : first(a), second(b) {}
  /// Copies both elements.
  Tuple2(const Tuple2& other) = default;
  /// Copies both elements.
  Tuple2& operator=(const Tuple2& other) = default;
  /// Virtual: the tuples are used through base references; they own no resources.
  virtual ~Tuple2() = default;

  /// Element 0 or 1; any other index gives T(-1).
  virtual T getElement(int index) const {
    if (index == 0) return first;
    if (index == 1) return second;
    return T(-1);
  }
  /// The last element (second for a pair, third for a triple).
  virtual T Last() const { return getElement(1); }
  /// Sets element 0 or 1; any other index sets every element to T(-1).
  virtual void setElement(int index, T value) {
    if (index == 0) {
      first = value;
    } else if (index == 1) {
      second = value;
    } else {
      first = T(-1);
      second = T(-1);
    }
  }
  /// Sets the last element.
  virtual void setLast(T value) { setElement(1, value); }

  /// getElement(0).
  T First() const { return getElement(0); }
  /// getElement(1).
  T Second() const { return getElement(1); }
  /// setElement(0, v).
  void setFirst(T v) { setElement(0, v); }
  /// setElement(1, v).
  void setSecond(T v) { setElement(1, v); }

  /// getElement(index), dispatched virtually.
  T operator[](int index) const { return getElement(index); }
  /// getElement(index), dispatched virtually.
  T operator()(int index) const { return getElement(index); }
  /// Reference to first (0) or second (1); another index gives a scratch element holding T(-1).
  T& operator[](int index) { return ref(index); }
  /// Same as the mutable operator[].
  T& operator()(int index) { return ref(index); }

  /// Exact element-wise equality of first and second (a NaN element makes the pairs unequal).
  bool operator==(const Tuple2& o) const { return first == o.first && second == o.second; }
  /// Negation of operator==.
  bool operator!=(const Tuple2& o) const { return !(*this == o); }

 protected:
  /// Reference to first (0) or second (1); any other index gives the scratch element.
  T& ref(int index) {
    if (index == 0) return first;
    if (index == 1) return second;
    return scratch();
  }
  /// A per-thread element reset to T(-1) on every call: a write through an invalid index reaches no tuple
  /// and is gone by the next such access.
  static T& scratch() {
    thread_local T s;
    s = T(-1);
    return s;
  }
};

/// An ordered triple; everything of Tuple2 is inherited, element 2 is `third`.
template <typename T>
class QVMATH_EXPORT Tuple3 : public Tuple2<T> {
 public:
  T third;  ///< element 2

  /// All three elements T(0).
  Tuple3() : Tuple2<T>(), third(T(0)) {}
  /// All three elements v.
  Tuple3(T v) : Tuple2<T>(v), third(v) {}
  /// first = a, second = b, third = c.
  Tuple3(T a, T b, T c) : Tuple2<T>(a, b), third(c) {}
  /// Copies all three elements.
  Tuple3(const Tuple3& other) = default;
  /// Copies all three elements.
  Tuple3& operator=(const Tuple3& other) = default;
  /// Owns no resources.
  ~Tuple3() override = default;

  /// Element 0, 1 or 2; any other index gives T(-1).
  T getElement(int index) const override {
    if (index == 2) return third;
    return Tuple2<T>::getElement(index);
  }
  /// third.
  T Last() const override { return getElement(2); }
  /// Sets element 0, 1 or 2; any other index sets all three to T(-1).
  void setElement(int index, T value) override {
    if (index == 0 || index == 1) {
      Tuple2<T>::setElement(index, value);
    } else if (index == 2) {
      third = value;
    } else {
      Tuple2<T>::setElement(index, value);
      third = T(-1);
    }
  }
  /// Sets third.
  void setLast(T value) override { setElement(2, value); }

  /// getElement(2).
  T Third() const { return getElement(2); }
  /// setElement(2, v).
  void setThird(T v) { setElement(2, v); }

  using Tuple2<T>::operator[];
  using Tuple2<T>::operator();
  /// Reference to first, second or third (index 0, 1, 2); another index gives a scratch element.
  T& operator[](int index) { return index == 2 ? third : this->ref(index); }
  /// Same as the mutable operator[].
  T& operator()(int index) { return index == 2 ? third : this->ref(index); }

  /// Exact element-wise equality over all three elements.
  bool operator==(const Tuple3& o) const {
    return this->first == o.first && this->second == o.second && third == o.third;
  }
  /// Negation of operator==.
  bool operator!=(const Tuple3& o) const { return !(*this == o); }
};

namespace detail {

/// v saturated to the range of T.
template <typename T>
T saturate_to(long long v) {
  if (v > static_cast<long long>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (v < static_cast<long long>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  return static_cast<T>(v);
}

/// a + b saturated to T. The sum is formed in long long; when that overflows too (T as wide as long long),
/// the true sum lies beyond every T and saturates in its direction.
template <typename T>
T saturated_sum(long long a, long long b) {
  long long r = 0;
  if (__builtin_add_overflow(a, b, &r))
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
  return saturate_to<T>(r);
}

/// a - b saturated to T, as saturated_sum.
template <typename T>
T saturated_difference(long long a, long long b) {
  long long r = 0;
  if (__builtin_sub_overflow(a, b, &r))
    return b < 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
  return saturate_to<T>(r);
}

/// last - first - 1 + firstIncluded + lastIncluded saturated to T. When last - first overflows long long, the
/// true value is at least 2^63 away from 0, and the correction of -1 .. +1 leaves it at or beyond the end of
/// T.
template <typename T>
T saturated_length(T first, T last, bool firstIncluded, bool lastIncluded) {
  long long span = 0;
  if (__builtin_sub_overflow(static_cast<long long>(last), static_cast<long long>(first), &span)) {
    return last > first ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
  }
  return saturated_sum<T>(span, -1 + (firstIncluded ? 1 : 0) + (lastIncluded ? 1 : 0));
}

}  // namespace detail

/// An interval of integers whose start (`first`) and end (`second`) may each be included or excluded.
/// The number of integers, `length`, is computed at construction and kept as stored: moving a bound with
/// setFirst/setLast/setElement does not recompute it. Provided for char, short and int; as a header template
/// it also works for long and long long, saturating at their ends in the same way.
#if defined(__clang__)
#pragma clang diagnostic push
// For Range<int> the index-typed accessors below are the overrides of the virtual ones; for char and short
// they are overloads beside them, so `override` cannot be written on them.
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
template <typename T>
class QVMATH_EXPORT Range : public Tuple2<T> {
 public:
  bool firstIncluded;  ///< the start bound belongs to the range
  bool lastIncluded;   ///< the end bound belongs to the range
  T length;            ///< number of integers in the range as computed at construction

  /// Bounds (0, 0), both included, length 0.
  Range() : Tuple2<T>(T(0), T(0)), firstIncluded(true), lastIncluded(true), length(T(0)) {}
  /// Stores the bounds and flags; length = last - first - 1 + firstIncluded + lastIncluded (saturated to T).
  Range(T first_, T last_, bool firstIncluded_, bool lastIncluded_)
      : Tuple2<T>(first_, last_),
        firstIncluded(firstIncluded_),
        lastIncluded(lastIncluded_),
        length(detail::saturated_length(first_, last_, firstIncluded_, lastIncluded_)) {}
  /// Copies the bounds, both flags and the stored length.
  Range(const Range& other) = default;
  /// Copies the bounds, both flags and the stored length (not recomputed).
  Range& operator=(const Range& other) = default;
  /// Owns no resources.
  ~Range() override = default;

  using Tuple2<T>::getElement;
  using Tuple2<T>::setElement;
  /// Index 0: start bound, 1: end bound, other: -1.
  T getElement(T index) const { return Tuple2<T>::getElement(static_cast<int>(index)); }
  /// Index 0 sets the start bound, 1 the end bound; any other index sets both bounds to -1.
  void setElement(T index, T value) { Tuple2<T>::setElement(static_cast<int>(index), value); }
  /// The end bound.
  T Last() const override { return this->second; }
  /// Sets the end bound (length is not recomputed).
  void setLast(T value) override { this->second = value; }

  /// The stored length.
  T Length() const { return length; }
  /// Smallest integer in the range: start + (firstIncluded ? 0 : 1), saturated.
  T FirstInclusive() const { return detail::saturated_sum<T>(this->first, firstIncluded ? 0 : 1); }
  /// Largest integer in the range: end - (lastIncluded ? 0 : 1), saturated.
  T LastInclusive() const { return detail::saturated_sum<T>(this->second, lastIncluded ? 0 : -1); }

  /// Mirrored range (-last, -first) with the inclusion flags swapped; length recomputed.
  Range operator-() {
    return Range(detail::saturated_difference<T>(0, this->second),
                 detail::saturated_difference<T>(0, this->first), lastIncluded, firstIncluded);
  }
  /// A copy.
  Range operator+() { return *this; }
  /// Both bounds shifted by +d (saturated), flags kept, length recomputed.
  Range operator+(const T& d) const {
    return Range(detail::saturated_sum<T>(this->first, d), detail::saturated_sum<T>(this->second, d),
                 firstIncluded, lastIncluded);
  }
  /// Both bounds shifted by -d (saturated), flags kept, length recomputed.
  Range operator-(const T& d) const {
    return Range(detail::saturated_difference<T>(this->first, d),
                 detail::saturated_difference<T>(this->second, d), firstIncluded, lastIncluded);
  }

 private:
  // Kept for the exported interface of the instantiations; the arithmetic above uses the detail helpers.
  static T saturate(long long v) { return detail::saturate_to<T>(v); }
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The library provides these instantiations; programs link them from the shared library.
extern template class Tuple2<char>;
extern template class Tuple2<unsigned char>;
extern template class Tuple2<short>;
extern template class Tuple2<int>;
extern template class Tuple2<long>;
extern template class Tuple2<long long>;
extern template class Tuple2<float>;
extern template class Tuple2<double>;
extern template class Tuple2<long double>;
extern template class Tuple2<bool>;
extern template class Tuple3<char>;
extern template class Tuple3<unsigned char>;
extern template class Tuple3<short>;
extern template class Tuple3<int>;
extern template class Tuple3<long>;
extern template class Tuple3<long long>;
extern template class Tuple3<float>;
extern template class Tuple3<double>;
extern template class Tuple3<long double>;
extern template class Tuple3<bool>;
extern template class Range<char>;
extern template class Range<short>;
extern template class Range<int>;

/// a if a > b, otherwise b (equal arguments or a NaN give b).
QVMATH_EXPORT double fmax(double a, double b);
/// a if a < b, otherwise b (equal arguments or a NaN give b).
QVMATH_EXPORT double fmin(double a, double b);
/// sqrt(a*a + b*b) without overflow or destructive underflow; pythag(0, 0) = 0.
QVMATH_EXPORT double pythag(double a, double b);
/// |a| when b >= 0 (also for b = -0.0), otherwise -|a| (a NaN b gives -|a|).
QVMATH_EXPORT double sign(double a, double b);

}  // namespace qvmath

#endif  // QVMATH_VALUE_TYPES_H
