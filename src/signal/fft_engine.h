// The complex transform behind FFTPlan and RealFFTPlan: tables made once per length, passes run many times.
#ifndef QVMATH_SRC_SIGNAL_FFT_ENGINE_H
#define QVMATH_SRC_SIGNAL_FFT_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "signal/fft_short.h"
#include "signal/fft_stage.h"

namespace qvmath::detail {

/// Whether this build and this processor can run kernel k (scalar always can).
bool fft_kernel_available(FftKernel k);

/// The kernel the plans use: that of the library's instruction-set choice (simd_path(), which QVMATH_SIMD
/// forces), asked on every call.
FftKernel fft_kernel_best();

/// cos(2 pi k/n) and sin(2 pi k/n) correctly rounded to double: evaluated on an argument reduced to at most
/// pi/4 by exact integer arithmetic, in extended precision, and in about twice that precision for the few
/// values whose extended result lies too near a midpoint of two doubles to round.
void unit_root(std::uint64_t k, std::uint64_t n, double& c, double& s);

/// A complex transform of n values: either mixed-radix passes, or Bluestein's chirp-z convolution through
/// an inner transform of a 2^a 3^b 5^c length, as the planner chooses.
struct FftEngine {
  std::size_t n = 0;
  std::vector<FftStage> stages;
  std::vector<double> twiddles;  // forward roots exp(-2 pi i t/n), interleaved re, im
  std::vector<double> roots;
  // A blocked first pass (stages[0].blocked): its twiddle factors w^t = coarse[t >> fine_bits] *
  // fine[t & (2^fine_bits - 1)], made for each block of groups from the two correctly rounded tables.
  std::vector<double> coarse;
  std::vector<double> fine;
  unsigned fine_bits = 0;
  // Chirp-z path (m > 0): chirp[j] = exp(+pi i j^2/n), kernel = transform of the m-periodic chirp / m.
  std::size_t m = 0;
  std::vector<double> chirp;
  std::vector<double> kernel;
  std::shared_ptr<const FftEngine> inner;
  std::size_t work = 0;  // doubles of scratch that fft_run needs
  // The straight-line transforms of a short length (fft_short.h) that fft_run takes instead of the passes,
  // on every kernel (they give the passes' bits); null otherwise, and in engines made for a given choice.
  FftShortRun short_forward = nullptr;
  FftShortRun short_backward = nullptr;
  std::vector<double> short_twiddles;  // fft_short_twiddles, for the short transforms
};

struct FftPlanChoice;

/// The tables of a transform of n >= 1 values, as the planner chooses (plan_fft).
std::shared_ptr<const FftEngine> make_fft_engine(std::size_t n);

/// The tables of a transform of n >= 1 values done as `choice` says (its radices must multiply to n, or
/// its chirp length be a 2^a 3^b 5^c length >= 2n - 1): for tests and benchmarks that hold the planner's
/// alternatives against each other. Such an engine always runs its passes (never a short transform).
std::shared_ptr<const FftEngine> make_fft_engine(std::size_t n, const FftPlanChoice& choice);

/// Transform of the n complex values in (interleaved re, im) into out with kernel k; in == out is allowed.
/// work holds e.work doubles. backward selects exp(+2 pi i jk/n).
void fft_run(FftKernel k, const FftEngine& e, const double* in, double* out, double* work, bool backward);

/// Scratch that a thread keeps between transforms, at most (4 MiB): larger transforms allocate theirs for
/// the call and free it after, so no thread holds the scratch of the longest transform it ever ran.
constexpr std::size_t kKeptScratchDoubles = (std::size_t{4} << 20) / sizeof(double);

/// Scratch that short transforms take from the stack (8 KiB): no thread-local lookup for them.
constexpr std::size_t kStackScratchDoubles = 1024;

/// Scratch of at least n doubles for one transform (uninitialised): inside this object up to
/// kStackScratchDoubles, the calling thread's kept buffer up to kKeptScratchDoubles, otherwise an array of
/// its own, freed with this object.
class FftScratch {
 public:
  explicit FftScratch(std::size_t n);
  FftScratch(const FftScratch&) = delete;
  FftScratch& operator=(const FftScratch&) = delete;
  double* data() { return data_; }

 private:
  double local_[kStackScratchDoubles];
  std::unique_ptr<double[]> owned_;
  double* data_;
};

/// The doubles the calling thread keeps as scratch (for tests of the bound).
std::size_t fft_kept_scratch();

}  // namespace qvmath::detail

#endif  // QVMATH_SRC_SIGNAL_FFT_ENGINE_H
