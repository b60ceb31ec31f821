// Nonlinear minimisers: a Levenberg-Marquardt least-squares search on MINPACK's drivers lmdif (Jacobian by
// forward differences) and lmder (Jacobian from the caller), and dfpmin, a BFGS quasi-Newton minimiser in
// single precision.
//
// Use of a search object: construct it with (m functions, n variables), set every start component with
// setStart, optionally change settings, call search with the residual function, read getMin and
// statusReport. search starts from the current x, so a second call continues from the last solution.
//
// Choices made here:
// - Residuals that are not finite (NaN or overflow) at a trial point are handed to MINPACK as an overflowing
//   sum of squares, so the step is rejected and the search goes on from the last accepted point; at the
//   start, at a forward-difference point, in the caller's Jacobian, or at a trial point with a non-finite
//   coordinate they stop the search with info -1 on the last finite point (x and fvec are never left
//   non-finite by a search from a finite start with finite residuals).
// - Residual functions receive m, n, iflag (and ldfjac) as `long` copies of MINPACK's values; the iflag the
//   function leaves behind goes back to MINPACK (clamped to the int range), so a negative value still ends
//   the search and becomes `info`. The function must treat x as read-only and must not throw. Distinct
//   objects may search on different threads at once; a residual function may itself run a search.
// - A search object is unusable when its buffers could not be allocated or its sizes are impossible
//   (m < 0, n < 0, n > 100): search then returns -1 and calls nothing, info and nfev keep their values.
// - Copies (construction and assignment) duplicate the heap buffers; a copy whose allocation fails is
//   unusable in the same way. Self-assignment is safe. search also returns -1 when the public m, n or
//   ldfjac were changed so that the driver would reach past the buffers allocated for the object.
// - The constructor zero-fills x, diag and every work area, and sets info, nfev and njev to 0, so that a
//   component never set reads as 0 rather than as an indeterminate value.
// - setStart ignores negative indices and indices >= n; getMin returns 0 for them; set_diag(nullptr) changes
//   nothing and returns 0.
// - dfpmin with n < 1 or a null pointer argument, or whose working storage cannot be allocated, returns at
//   once: x unchanged, *iterations = 0 and *fmin = NaN (each where the pointer is not null). A run always
//   reports an iteration number of 1..200, so 0 means nothing was done.
// - dfpmin's line search ends after a bounded number of backtracks even when the function or gradient
//   gives NaN or infinite values; it then returns the old point, as on a too-small step.
/// @file
/// @brief Levenberg-Marquardt search on MINPACK and the BFGS minimiser dfpmin.
#ifndef QVMATH_OPTIMISATION_H
#define QVMATH_OPTIMISATION_H

#include <qvmath/export.h>

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace qvmath::detail {

/// The heap buffers a Levenberg-Marquardt search object owns: fvec (m), fjac (m*n) and wa4 (m), zero-filled
/// from the C heap, with their sizes and whether the object may search. One allocation failing leaves no
/// buffer at all and the object unusable; a copy duplicates the buffers, and a copy whose allocation fails
/// is unusable in the same way. Internal to the search classes.
class LmBuffers {
 public:
  /// No buffers; unusable.
  LmBuffers() = default;
  /// Buffers for m residuals and n variables; unusable for m < 0, n < 0, n > 100 or a failed allocation.
  LmBuffers(int m, int n);
  /// Deep copy.
  LmBuffers(const LmBuffers& other);
  /// Deep copy; on a failed allocation the target is left unusable without buffers.
  LmBuffers& operator=(const LmBuffers& other);
  /// Releases the buffers.
  ~LmBuffers();

  /// The residual buffer (null when there is none).
  double* fvec() const { return fvec_.get(); }
  /// The Jacobian buffer (null when there is none).
  double* fjac() const { return fjac_.get(); }
  /// The work buffer of m doubles (null when there is none).
  double* wa4() const { return wa4_.get(); }
  /// Whether a driver call with these public sizes stays inside the buffers of a usable object.
  bool fits(int m, int n, int ldfjac) const;

 private:
  struct FreeDeleter {
    void operator()(double* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<double, FreeDeleter> fvec_, fjac_, wa4_;
  std::size_t rows_ = 0;   // doubles held by fvec and by wa4
  std::size_t cells_ = 0;  // doubles held by fjac
  bool usable_ = false;
};

}  // namespace qvmath::detail

/// Levenberg-Marquardt minimisation of the sum of squares of m residuals in n variables (n <= m,
/// n <= 100), Jacobian by forward differences (MINPACK lmdif). The data members are the driver's arguments;
/// reading them is fine, the heap pointers fvec, fjac and wa4 belong to the object (never free or reassign).
class QVMATH_EXPORT SearchLocalMinPointMinpack {
 public:
  /// Residual function: writes the *m residuals at x[0..*n-1] into fvec; may set *iflag negative to stop.
  /// Its return value is not used.
  using Residual = int (*)(long* m, long* n, double* x, double* fvec, long* iflag);

  /// m residual functions, n variables. Settings get their defaults: ftol 1.0000000000000002e-06,
  /// xtol 1e-7, gtol 0, maxfev 1000*n, epsfcn 1e-16, mode 1, factor 100, nprint 0, ldfjac m.
  /// fvec (m), fjac (m*n) and wa4 (m) are allocated zero-filled.
  SearchLocalMinPointMinpack(int m, int n);
  /// Deep copy: settings, point, counters and work areas; the heap buffers are duplicated.
  SearchLocalMinPointMinpack(const SearchLocalMinPointMinpack& other);
  /// Deep copy as the copy constructor; safe on itself.
  SearchLocalMinPointMinpack& operator=(const SearchLocalMinPointMinpack& other);
  /// Releases the heap buffers.
  ~SearchLocalMinPointMinpack();

  /// x[i] = v for 0 <= i < n (other indices are ignored). Returns 1.
  int setStart(int i, double v);
  /// x[i]: the start value before search, the solution after it; 0 for i < 0 or i >= n.
  double getMin(int i);
  /// As above, on a const object.
  double getMin(int i) const;
  /// Writes info (MINPACK's termination code) and nfev of the last search; `third` is not written.
  /// Returns 1.
  int statusReport(int& info, int& nfev, int& third);
  /// Relative tolerance on the sum of squares; -1 selects 1e-5. Returns 1.
  int set_ftol(double v);
  /// Relative tolerance on the step in x; -1 selects 1e-5. Returns 1.
  int set_xtol(double v);
  /// Tolerance on the cosine between residuals and Jacobian columns; -1 selects 0. Returns 1.
  int set_gtol(double v);
  /// Relative step of the forward differences (MINPACK uses at least machine precision); -1 selects
  /// 1e-16. Returns 0.
  int set_epsfcn(double v);
  /// The forward-difference step setting.
  double get_epsfcn();
  /// As above, on a const object.
  double get_epsfcn() const;
  /// Limit on residual evaluations; -1 selects 1000*n. Returns 0.
  int set_maxfev(int v);
  /// The evaluation limit.
  int get_maxfev();
  /// As above, on a const object.
  int get_maxfev() const;
  /// Stores v in the mode member; search takes its mode from its own argument instead. Returns 1.
  int set_mode(int v);
  /// Copies d[0..n-1] into diag (positive scale factors for mode 2). Returns 1; nullptr: no change, 0.
  int set_diag(double* d);
  /// MINPACK's initial step bound factor (default 100).
  void setFactor(double f);
  /// The initial step bound factor.
  double getFactor();
  /// As above, on a const object.
  double getFactor() const;
  /// Runs lmdif from x with MINPACK mode `mode` (1: internal scaling, 2: scaling by diag). Returns 1 whatever
  /// the outcome (read it with statusReport; info 0 means improper input such as m < n), or -1 when the
  /// object is unusable or fcn is null.
  int search(Residual fcn, long mode);

  int n;             ///< number of variables (at most 100)
  int m;             ///< number of residuals
  double x[100];     ///< start point before search, solution after it
  double* fvec;      ///< m residuals at the solution after search
  double ftol;       ///< relative tolerance on the sum of squares
  double xtol;       ///< relative tolerance on the step
  double gtol;       ///< orthogonality tolerance
  int maxfev;        ///< limit on residual evaluations
  double epsfcn;     ///< forward-difference step
  double diag[100];  ///< scale factors for mode 2
  int mode;          ///< stored by set_mode, not passed to MINPACK
  double factor;     ///< initial step bound factor
  int nprint;        ///< 0: no progress calls
  int info;          ///< MINPACK's termination code of the last search
  int nfev;          ///< residual evaluations of the last search
  double* fjac;      ///< m*n work area (Jacobian factor after search)
  int ldfjac;        ///< leading dimension of fjac (m)
  int ipvt[100];     ///< work area (column permutation)
  double qtf[100];   ///< work area
  double wa1[100];   ///< work area
  double wa2[100];   ///< work area
  double wa3[100];   ///< work area
  double* wa4;       ///< m work area
  int njev;          ///< not used by this variant

 private:
  qvmath::detail::LmBuffers buffers_;  // owns fvec, fjac and wa4
};

/// The same search with the Jacobian supplied by the residual function (MINPACK lmder). Every operation
/// behaves as in SearchLocalMinPointMinpack except search.
class QVMATH_EXPORT SearchLocalMinPointMinpack_DER {
 public:
  /// Residual function: for *iflag 1 writes the *m residuals at x into fvec (leave fjac alone), for *iflag
  /// 2 the Jacobian d fvec_i / d x_j into fjac[i + j * *ldfjac] (leave fvec alone); may set *iflag negative
  /// to stop. Its return value is not used.
  using Residual = int (*)(long* m, long* n, double* x, double* fvec, double* fjac, long* ldfjac,
                           long* iflag);

  /// As SearchLocalMinPointMinpack(m, n).
  SearchLocalMinPointMinpack_DER(int m, int n);
  /// Deep copy: settings, point, counters and work areas; the heap buffers are duplicated.
  SearchLocalMinPointMinpack_DER(const SearchLocalMinPointMinpack_DER& other);
  /// Deep copy as the copy constructor; safe on itself.
  SearchLocalMinPointMinpack_DER& operator=(const SearchLocalMinPointMinpack_DER& other);
  /// Releases the heap buffers.
  ~SearchLocalMinPointMinpack_DER();

  /// x[i] = v for 0 <= i < n (other indices are ignored). Returns 1.
  int setStart(int i, double v);
  /// x[i]: the start value before search, the solution after it; 0 for i < 0 or i >= n.
  double getMin(int i);
  /// As above, on a const object.
  double getMin(int i) const;
  /// Writes info and nfev of the last search; `third` is not written. Returns 1.
  int statusReport(int& info, int& nfev, int& third);
  /// Relative tolerance on the sum of squares; -1 selects 1e-5. Returns 1.
  int set_ftol(double v);
  /// Relative tolerance on the step in x; -1 selects 1e-5. Returns 1.
  int set_xtol(double v);
  /// Orthogonality tolerance; -1 selects 0. Returns 1.
  int set_gtol(double v);
  /// Stored only (lmder takes no difference step); -1 selects 1e-16. Returns 0.
  int set_epsfcn(double v);
  /// The stored difference step.
  double get_epsfcn();
  /// As above, on a const object.
  double get_epsfcn() const;
  /// Limit on residual evaluations; -1 selects 1000*n. Returns 0.
  int set_maxfev(int v);
  /// The evaluation limit.
  int get_maxfev();
  /// As above, on a const object.
  int get_maxfev() const;
  /// Stores v in the mode member; search takes its mode from its own argument instead. Returns 1.
  int set_mode(int v);
  /// Copies d[0..n-1] into diag (positive scale factors for mode 2). Returns 1; nullptr: no change, 0.
  int set_diag(double* d);
  /// MINPACK's initial step bound factor (default 100).
  void setFactor(double f);
  /// The initial step bound factor.
  double getFactor();
  /// As above, on a const object.
  double getFactor() const;
  /// Runs lmder from x with MINPACK mode `mode`. Returns -1 without calling anything when n > m, the object
  /// is unusable or fcn is null; otherwise 1 whatever the outcome (read it with statusReport).
  int search(Residual fcn, long mode);

  int n;             ///< number of variables (at most 100)
  int m;             ///< number of residuals
  double x[100];     ///< start point before search, solution after it
  double* fvec;      ///< m residuals at the solution after search
  double ftol;       ///< relative tolerance on the sum of squares
  double xtol;       ///< relative tolerance on the step
  double gtol;       ///< orthogonality tolerance
  int maxfev;        ///< limit on residual evaluations
  double epsfcn;     ///< stored only
  double diag[100];  ///< scale factors for mode 2
  int mode;          ///< stored by set_mode, not passed to MINPACK
  double factor;     ///< initial step bound factor
  int nprint;        ///< 0: no progress calls
  int info;          ///< MINPACK's termination code of the last search
  int nfev;          ///< residual evaluations of the last search
  double* fjac;      ///< m*n Jacobian area, leading dimension ldfjac
  int ldfjac;        ///< leading dimension of fjac (m)
  int ipvt[100];     ///< work area (column permutation)
  double qtf[100];   ///< work area
  double wa1[100];   ///< work area
  double wa2[100];   ///< work area
  double wa3[100];   ///< work area
  double* wa4;       ///< m work area
  int njev;          ///< Jacobian evaluations of the last search

 private:
  qvmath::detail::LmBuffers buffers_;  // owns fvec, fjac and wa4
};

/// Minimises f over n variables by BFGS with a backtracking line search, in single precision. Arrays are
/// 1-based: x[1..n] holds the start point on entry and the final point on return (x must hold n + 1 floats;
/// x[0] is never read or written, nor is element 0 of the arrays passed to f and grad).
/// Stops when the relative step falls below 1.2e-7, when max_i |g_i| * max(|x_i|, 1) / max(f, 1) < gradTol,
/// or after 200 iterations. *iterations receives the iteration of the stop (1..200), *fmin the function
/// value of the last line search. f(x) returns the value at x; grad(x, g) writes the gradient into g.
/// Bad input (n < 1, any null pointer) and a failed allocation: returns at once without calling f or grad,
/// x unchanged, *iterations = 0 and *fmin = NaN where those pointers are not null. NaN or infinite values
/// from f or grad do not hang the line search; they end the run with the last finite point.
QVMATH_EXPORT void dfpmin(float* const x, int n, float gradTol, int* iterations, float* fmin,
                          float (*f)(float* const), void (*grad)(float* const, float* const));

#endif  // QVMATH_OPTIMISATION_H
