// Internal to the matrix layer: the one funnel for its fixed printed messages, the one fatal allocation
// path, a scratch buffer allocated through it, an owned matrix record for the layer's users, and element
// access with 64-bit offsets.
#ifndef QVMATH_SRC_LINALG_MATRIX_DETAIL_H
#define QVMATH_SRC_LINALG_MATRIX_DETAIL_H

#include <qvmath/matrix.h>

#include <cstddef>

namespace qvmath::detail {

/// Element (r, c) of m, placed with m's own column stride; the offset r*cols + c is formed in std::size_t,
/// so records of more than 2^31 elements are addressed correctly.
inline double& element(matrix_* m, int r, int c) {
  return m
      ->data[static_cast<std::size_t>(r) * static_cast<std::size_t>(m->cols) + static_cast<std::size_t>(c)];
}

/// The result codes of the linear-algebra layer, named once.
namespace linalg_result {
/// Done: the eigen solver, the SVD and leastSqrs solved the problem; the record copies always return it.
constexpr int kDone = 0;
/// The eigen solver and the SVD: refused input (order, sizes, non-finite elements) or no convergence.
constexpr int kFailed = -1;
/// leastSqrs: fewer points than coefficients, or the model is not determined; the output is not written.
constexpr int kRefused = 1;
}  // namespace linalg_result

/// The fixed texts the linear-algebra layer prints.
enum class Message {
  kNotEnoughMemory,    ///< "Not enough memory available ..\n"
  kNoMemoryAllocated,  ///< "No memory allocated .. "
  kLeastSquaresEntry,  ///< "100__\n"
  kVectorDimension,    ///< "error: Vector Dimension < n \n"
};

/// Writes one of the fixed texts, byte for byte, to the message stream (standard output by default).
void print_message(Message message);

/// Writes "Not enough memory available ..\n" to the message stream and ends the process with a failure
/// status.
[[noreturn]] void fatal_allocation_failure();

/// count zeroed doubles from the C heap (at least one, so the pointer is never null); fatal on failure.
double* allocate_zeroed(std::size_t count);

/// Zeroed scratch doubles owned for one call, allocated through the fatal path.
class ScratchBuffer {
 public:
  explicit ScratchBuffer(std::size_t count);
  ~ScratchBuffer();
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
  double* data() { return data_; }
  double& operator[](std::size_t i) { return data_[i]; }

 private:
  double* data_;
};

/// A matrix_ that is initialised on construction and deleted on destruction.
class OwnedMatrix {
 public:
  OwnedMatrix(int rows, int cols) { init_matrix(&m_, rows, cols); }
  ~OwnedMatrix() { delete_matrix(&m_); }
  OwnedMatrix(const OwnedMatrix&) = delete;
  OwnedMatrix& operator=(const OwnedMatrix&) = delete;
  matrix_* get() { return &m_; }
  const matrix_* get() const { return &m_; }

 private:
  matrix_ m_;
};

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_LINALG_MATRIX_DETAIL_H
