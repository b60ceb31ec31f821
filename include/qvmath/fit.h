// Curve fitting: weighted polynomial least squares in a variable scaled to [-1, 1] (PolynomialFit, the
// accurate one), through the normal equations (PolyFit) or through a singular value decomposition
// (SVDPolyFit), and straight lines by least absolute deviation, exactly (leastAbsoluteDeviationLine) or by
// the historical bisection (RobustLinearFit). Every fit hands its result out as a Polynomial (coefficient j
// multiplies x^j).
//
// Numbers are IEEE double throughout; the `long double` values of the interface carry double values.
//
// Choices made here:
// - Both polynomial fits accept orders 0..100. A larger order (up to INT_MAX) is refused at once, with
//   get_bFitOK() false and no exception: nothing is sized for it, the polynomial is empty (order -1) and so
//   is PolyFit's covariance. The power basis has long lost its meaning there, and every work array of an
//   accepted order stays within 101 values per point.
// - PolyFit refuses, with get_bFitOK() false, a negative order, no points, fewer points than coefficients,
//   y or sig shorter than x, and (iterator forms) last < first - 1 (stored as no points).
// - PolyFit also reports failure when the solved coefficients are not finite (NaN or infinite data), and
//   when its normal equations are singular in double precision: the normal matrix N, scaled to a unit
//   diagonal (D N D, D = diag(N)^-1/2), has a reciprocal 1-norm condition number below machine epsilon
//   (2.2e-16), computed from N and the inverse the elimination forms. The coefficients would then carry no
//   correct digit. A failed fit writes nothing: coefficients, covariance and chi-square keep their values
//   (the zeros of initialize, or the previous fit's on a repeated fit()).
// - get_chisq() is 0 until a fit has succeeded once.
// - The covariance rearrangement for a partial fit (covsrt with mfit < ma; the fits always use mfit = ma)
//   treats the last mfit coefficients as the fitted ones.
// - SVDPolyFit accepts fewer points than coefficients (it then gives the minimum-norm solution) but refuses,
//   like a failed decomposition, no points, a negative order and y or sig shorter than x.
// - SVDPolyFit divides each column of the weighted design by the power of two nearest its norm before the
//   decomposition (exact: no rounding), so its singular values and the relative cut-off do not depend on
//   the units of x; with at least as many points as coefficients it reduces the design by Householder QR
//   first and decomposes the small triangular factor (one-sided Jacobi rotations in double up to eight
//   coefficients, the SVD class beyond). That changes the order of operations: the
//   coefficients agree with the unscaled decomposition of the whole design within 1e-13 of the largest
//   coefficient plus 1e-15 per unit of the weighted design's condition number (2e-13 on well-conditioned
//   designs, condition up to 100), and chi-square within the same fraction of itself (a coefficient near
//   zero, poorly determined by the data, may differ by more in its own terms, where the unscaled result
//   was the less accurate). The design is built column-major in double from a table of the powers that
//   Polynomial::poly_base forms, and chi-square sums the points in order from the same powers: the same
//   bits as point by point. These loops and the QR step run vector kernels chosen at run time for the
//   machine's instruction set, each element with the same operations in the same order on every path: the
//   same bits on every machine. On ill-conditioned data the coefficients are more accurate (NIST StRD, digits
//   correct: Pontius 13.0, Wampler1-5 10.5/13.0/9.3/8.0/6.0, Filip 8.8, where the unscaled decomposition
//   reached 4.9, 9.1/9.9/6.3/4.3/2.3 and 2.0; the well-conditioned
//   Norris line 12.8 against 13.1).
// - RobustLinearFit treats no point left (zeroBased false with one element) like empty input; with fewer
//   than two distinct abscissae it returns the horizontal line through the median of y (slope 0), and so it
//   does when no slope is representable (abscissae spread over less than about 1e-300).
// - RobustLinearFit brackets the slope with steps that double after the first 64, so that any data end in a
//   bounded number of evaluations.
/// @file
/// @brief Curve fitting: PolynomialFit, PolyFit, SVDPolyFit, leastAbsoluteDeviationLine and RobustLinearFit.
#ifndef QVMATH_FIT_H
#define QVMATH_FIT_H

#include <qvmath/export.h>
#include <qvmath/polynomial.h>
#include <qvmath/svd.h>
#include <qvmath/value_types.h>

#include <array>
#include <complex>
#include <limits>
#include <vector>

namespace qvmath {

/// Weighted polynomial least squares: minimises sum(((y_i - P(x_i)) / sig_i)^2) over polynomials P of the
/// requested order, by the normal equations of the power basis solved with Gauss-Jordan elimination (full
/// pivoting). Keeps the fitted Polynomial, the chi-square and the coefficient covariance.
///
/// Constructors that take data fit at once; initialize() only stores the data and fit() must follow.
class QVMATH_EXPORT PolyFit {
 public:
  /// Empty: no data, order -1, get_bFitOK() false, get_chisq() 0.
  PolyFit();
  /// Fit of order `order` to (x_i, y_i) with sig_i = 1.
  PolyFit(const std::vector<double>& x, const std::vector<double>& y, int order);
  /// Fit of order `order` to (x_i, y_i) with standard deviations sig_i (same units as y; a zero sig_i makes
  /// the fit fail, get_bFitOK() false).
  PolyFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& sig,
          int order);
  /// Fit to points (x, y) = (element 0, element 1), sig_i = 1.
  PolyFit(const std::vector<Tuple2<double>>& points, int order);
  /// Fit to points (x, y, sig) = (element 0, 1, 2).
  PolyFit(const std::vector<Tuple3<double>>& points, int order);
  /// Fit to samples on the integer grid: x_i = first + i, y_i = values[i] for i = 0..last-first, sig_i = 1.
  /// `values` addresses the sample of abscissa `first`; the caller guarantees last - first + 1 readable
  /// values. last < first - 1 counts as no data (get_bFitOK() false).
  PolyFit(std::vector<double>::const_iterator values, int first, int last, int order);
  /// As the previous form with first = range.FirstInclusive(), last = range.LastInclusive().
  PolyFit(std::vector<double>::const_iterator values, const Range<int>& range, int order);
  /// Deep copy.
  PolyFit(const PolyFit& other);
  /// Deep copy.
  PolyFit& operator=(const PolyFit& other);
  /// Releases the data and results it owns.
  ~PolyFit();

  /// Stores the data (sig_i = 1) and resets: zero polynomial of the order, zero covariance, get_bFitOK()
  /// false; chi-square is kept. No fit is made.
  void initialize(const std::vector<double>& x, const std::vector<double>& y, int order);
  /// As above with standard deviations sig (ndata is taken from x).
  void initialize(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& sig,
                  int order);
  /// As above from (x, y) points, sig_i = 1.
  void initialize(const std::vector<Tuple2<double>>& points, int order);
  /// As above from (x, y, sig) points.
  void initialize(const std::vector<Tuple3<double>>& points, int order);
  /// As above from integer-grid samples (see the matching constructor).
  void initialize(std::vector<double>::const_iterator values, int first, int last, int order);

  /// Fits the stored data; get_bFitOK() tells whether the normal equations were solved to finite
  /// coefficients and were not singular in double precision (unit-diagonal reciprocal condition >= 2.2e-16).
  /// A failed fit changes neither the coefficients, the covariance nor chi-square. Repeated calls give
  /// identical results.
  void fit();
  /// A copy of the fitted polynomial (order = requested order, -1 for a refused one; all zeros from
  /// initialize() until a fit succeeds).
  Polynomial getPolyFitResult();
  /// As above, on a const object.
  Polynomial getPolyFitResult() const;
  /// Chi-square sum(((y_i - P(x_i)) / sig_i)^2) of the last successful fit; 0 before any.
  long double get_chisq() const;
  /// True after a fit whose normal equations were trustworthy and solved to finite coefficients.
  bool get_bFitOK() const;
  /// Covariance of the coefficients, (order+1)^2 values row-major: element j*(order+1) + k belongs to
  /// coefficients j and k. Meaningful only when get_bFitOK() is true; empty for a refused order and when the
  /// order has more coefficients than there are points and more than 64.
  std::vector<long double> get_covar();
  /// As above, on a const object.
  std::vector<long double> get_covar() const;

 private:
  void lfit(double* const x, double* const y, double* const sig, int ndata, long double* const a, int ma,
            long double* covar, long double& chisq);
  int gaussj(long double* a, int n, long double* b, int m);
  void covsrt(long double* covar, int ma, int mfit);

  Polynomial polynomial;
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> sig;
  std::vector<long double> covar;
  bool bFitOK;
  int ndata;
  int ma;
  double chisq;
};

/// Weighted polynomial least squares through the singular value decomposition of the weighted design matrix
/// (rows x_i^j / sig_i, each column scaled by the power of two nearest its norm): minimises
/// sum(((y_i - P(x_i)) / sig_i)^2). Singular values of the scaled design below 1e-100 times the largest are
/// dropped: fewer points than coefficients leave exactly zero singular values, and the fit is
/// then the minimum-norm solution instead of a division by zero. The cut-off is not a tolerance for
/// near-collinearity: repeated abscissae leave singular values at rounding level, which are kept, so the
/// coefficients then solve the least-squares problem without being the minimum-norm ones. get_covar()
/// gives the coefficients' covariance from the decomposition.
///
/// Constructors that take data fit at once; initialize() only stores the data and fit() must follow.
class QVMATH_EXPORT SVDPolyFit {
 public:
  /// Empty: no data, get_bFitOK() false, get_chisq() 0.
  SVDPolyFit();
  /// Fit of order `order` to (x_i, y_i) with sig_i = 1.
  SVDPolyFit(const std::vector<double>& x, const std::vector<double>& y, int order);
  /// Fit of order `order` to (x_i, y_i) with standard deviations sig_i (units of y; a zero sig_i makes the
  /// fit fail, get_bFitOK() false).
  SVDPolyFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& sig,
             int order);
  /// Deep copy.
  SVDPolyFit(const SVDPolyFit& other);
  /// Deep copy.
  SVDPolyFit& operator=(const SVDPolyFit& other);
  /// Releases the data and results it owns.
  ~SVDPolyFit();

  /// Stores the data with sig_i = 1; the polynomial becomes the zero polynomial of the order, get_bFitOK()
  /// false, chi-square is kept. No fit is made.
  void initialize(const std::vector<double>& x, const std::vector<double>& y, int order);
  /// As above with standard deviations sig (ndata is taken from x).
  void initialize(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& sig,
                  int order);

  /// Fits the stored data. get_bFitOK() is false, and the polynomial and chi-square keep their previous
  /// values, for no points, a negative order, y or sig shorter than x, or a decomposition that does not
  /// converge; it is false as well when the coefficients come out non-finite (NaN or infinite data).
  void fit();
  /// A copy of the fitted polynomial (coefficient j multiplies x^j).
  Polynomial getPolyFitResult();
  /// As above, on a const object.
  Polynomial getPolyFitResult() const;
  /// Chi-square sum(((y_i - P(x_i)) / sig_i)^2) of the last successful fit; 0 before any.
  long double get_chisq() const;
  /// True after a fit whose decomposition succeeded with finite coefficients.
  bool get_bFitOK() const;
  /// Covariance of the coefficients, (order+1)^2 values row-major (element j*(order+1) + k belongs to
  /// coefficients j and k), from the decomposition: V diag(1/w^2) V^T in the scaled columns, scaled back,
  /// with the dropped singular values left out (the minimum-norm covariance when there are fewer points
  /// than coefficients). In units of sig^2, not scaled by chi-square, as PolyFit's. Empty until a fit
  /// succeeds; a failed fit keeps the previous one.
  std::vector<long double> get_covar() const;

 private:
  void constructDesignMatrix();
  void calculate_polynomial_coefficients();
  void calculate_chisq();
  void svdksb(long double* u, long double* const w, long double* v, int m, int n, long double* const b,
              long double* const x);

  SVD svd;
  Polynomial polynomial;
  // Weighted design x_i^j / sig_i, column-major in descending powers (x^j at (ma - 1 - j) * ndata); the
  // QR step works in it.
  std::vector<double> design;
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> sig;
  std::vector<long double> covar;
  bool bFitOK;
  int ndata;
  int ma;
  double chisq;
};

/// Straight line y = a + b x by least absolute deviation: minimises sum(|y_i - a - b x_i|), so single
/// outliers have little influence. For a fixed slope the best intercept is the median of y_i - b x_i; the
/// slope is the root of the slope function, bracketed from the ordinary least-squares line and bisected until
/// the bracket is below 1% of the least-squares slope uncertainty.
///
/// Input that is refused (empty, x and y of different sizes, or zeroBased false with nothing after the
/// placeholder) sets a, b, the deviation and the point count to 0 and keeps the stored points and the
/// polynomial of the previous fit. There is no success flag.
class QVMATH_EXPORT RobustLinearFit {
 public:
  /// No points; the polynomial is empty and the deviation 0.
  RobustLinearFit();
  /// initialize(x, y, zeroBased).
  RobustLinearFit(const std::vector<double>& x, const std::vector<double>& y, bool zeroBased);
  /// initialize(points, zeroBased).
  RobustLinearFit(const std::vector<Tuple2<double>>& points, bool zeroBased);
  /// Deep copy.
  RobustLinearFit(const RobustLinearFit& other);
  /// Deep copy.
  RobustLinearFit& operator=(const RobustLinearFit& other);
  /// Releases the data and results it owns.
  ~RobustLinearFit();

  /// Fits the points (x[i], y[i]). zeroBased true: every element is a point; false: element 0 is a
  /// placeholder and elements 1..size-1 are the points. x and y must have the same, nonzero size.
  void initialize(const std::vector<double>& x, const std::vector<double>& y, bool zeroBased);
  /// As above with (x, y) = (element 0, element 1) of each point.
  void initialize(const std::vector<Tuple2<double>>& points, bool zeroBased);

  /// The line as a polynomial: coefficient 0 = a (intercept), coefficient 1 = b (slope).
  Polynomial getPolynomial();
  /// As above, on a const object.
  Polynomial getPolynomial() const;
  /// (a, b); empty before the first accepted fit.
  std::vector<long double> getCoef();
  /// As above, on a const object.
  std::vector<long double> getCoef() const;
  /// Mean absolute deviation sum(|y_i - a - b x_i|) / n of the fit; 0 after refused input.
  long double getAbsDeviation() const;
  /// Mean of the absolute residuals strictly below `limit` (units of y). NaN when none is below the limit
  /// (a limit of 0, or no points).
  long double getAbsDeviationExclOutlier(double limit) const;

 private:
  void medfit(double* const x, double* const y, int n, long double& a, long double& b, long double& abdev);
  long double rofunc(long double b);
  double select(unsigned long k, unsigned long n, double* const arr);

  int nWork;
  double* xWork;
  double* yWork;
  double aWork;
  double abdevWork;
  int n;
  std::vector<double> x;
  std::vector<double> y;
  double a;
  double b;
  Polynomial polynomial;
  double absDeviation;
};

/// Weighted polynomial least squares in a scaled variable, for accuracy on any range of x: the abscissae
/// are mapped linearly from the domain [low, high] (default [min x, max x]) onto t in [-1, 1],
/// t = off + scl x with scl = 2 / (high - low), off = -(low + high) / (high - low), and the polynomial
/// p(x) = sum c_j t^j is fitted in the power basis of t. The design w_i t_i^j has each column scaled to unit
/// norm, is reduced by Householder QR, and the triangular factor is decomposed by SVD; singular values below
/// n * 2.2e-16 of the largest are dropped (rank()). Four steps of iterative refinement follow (corrected
/// semi-normal equations, the residual and gradient formed in double-double), and the coefficients are kept
/// as double-double pairs internally: evaluation and monomialCoef() use both parts, coef() the rounded
/// ones. Minimises sum((w_i (y_i - p(x_i)))^2): w_i multiplies the residual (w_i = 1 / sigma_i).
///
/// The basis is the power basis of the mapped variable (not Chebyshev or Legendre): coef() are then the
/// coefficients numpy's Polynomial.fit reports, and with the refinement every NIST StRD polynomial set gives
/// its fitted values to 13 digits or more and its monomial coefficients to 13.2 or more (docs/fit.md).
///
/// Choices made here:
/// - Refused (ok() false, no coefficients): a negative degree or one above 100, no points, y or w (when not
///   empty) of another length than x, NaN or infinite x, y or w, or a domain whose bounds are not finite.
/// - A domain of zero width (all x equal) is widened to [x - 1, x + 1]; fewer points than coefficients give
///   the minimum-norm solution in t with rank() < degree + 1 and ok() true.
/// - cov() is scaled by chi2 / (n - degree - 1) unless absoluteSigma; with n <= degree + 1 that scale has no
///   value and the scaled covariance is all NaN.
/// - Polynomials made by deriv(), integ() and convert() carry no fit: cov() empty, chi2() NaN, rank() 0.
class QVMATH_EXPORT PolynomialFit {
 public:
  /// Empty: degree -1, ok() false.
  PolynomialFit();
  /// Least-squares fit of degree `degree` to (x_i, y_i). `w` empty means unit weights, otherwise one weight
  /// per point multiplying its residual. `domain` empty means [min x, max x], otherwise {low, high}.
  /// absoluteSigma true leaves cov() unscaled (the weights are then taken as exact 1 / sigma).
  PolynomialFit(const std::vector<double>& x, const std::vector<double>& y, int degree,
                const std::vector<double>& w = {}, const std::vector<double>& domain = {},
                bool absoluteSigma = false);
  /// The polynomial sum coef[j] t^j, t mapped from `domain` ({low, high}; empty means [-1, 1], t = x)
  /// onto [-1, 1]; no fit statistics. ok() is false for empty coef or a bad domain.
  PolynomialFit(const std::vector<double>& coef, const std::vector<double>& domain);

  /// True when the fit (or the construction from coefficients) succeeded with finite coefficients.
  bool ok() const;
  /// Degree: number of coefficients - 1 (-1 when empty).
  int degree() const;
  /// Coefficients in the mapped variable t, constant first.
  const std::vector<double>& coef() const;
  /// The domain {low, high} mapped onto [-1, 1].
  std::array<double, 2> domain() const;
  /// The map t = off + scl x as {off, scl}.
  std::array<double, 2> mapParameters() const;
  /// Numerical rank of the scaled design (degree + 1 for a well-posed fit; 0 when not a fit).
  int rank() const;
  /// sum((w_i (y_i - p(x_i)))^2) at the solution; NaN when not a fit.
  double chi2() const;
  /// Covariance of coef(), (degree+1)^2 values row-major, scaled as described above; empty when not a fit.
  const std::vector<double>& cov() const;
  /// Covariance of the monomial coefficients in x (monomialCoef()), J cov() J^T with J the Jacobian of the
  /// change of variable; empty when not a fit.
  std::vector<double> monomialCov() const;

  /// p at x, by Horner's scheme in t, in double-double (t too), rounded once. NaN when empty.
  double operator()(double x) const;
  /// One value per element of xs.
  std::vector<double> operator()(const std::vector<double>& xs) const;
  /// Coefficients in x itself (constant first): p composed with the map, summed in double-double and then
  /// rounded, so the change of variable adds no rounding of its own.
  std::vector<double> monomialCoef() const;
  /// The same as a Polynomial (coefficient j multiplies x^j); empty when not ok().
  Polynomial monomial() const;
  /// The same polynomial with domain [-1, 1] (t = x) and monomialCoef() as coefficients.
  PolynomialFit convert() const;
  /// The m-th derivative with respect to x (m >= 0; m = 0 is a copy without fit statistics), same domain.
  /// A derivative beyond the degree is the zero polynomial.
  PolynomialFit deriv(int m = 1) const;
  /// The m-th antiderivative with respect to x, same domain, each integration constant chosen so that it
  /// vanishes at lbnd (in x; NaN, the default, means the domain's midpoint, t = 0, as numpy does). m < 0
  /// gives an empty polynomial with ok() false.
  PolynomialFit integ(int m = 1, double lbnd = std::numeric_limits<double>::quiet_NaN()) const;
  /// The complex roots in x (eigenvalues of the companion matrix of the polynomial in t, mapped back), by
  /// ascending real part; trailing zero coefficients are dropped first. Empty for a constant or when the
  /// search fails.
  std::vector<std::complex<double>> roots() const;

 private:
  void solve(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w,
             bool absoluteSigma);

  std::vector<double> coef_;
  std::vector<double> coefLo_;  // low parts of the double-double coefficients (empty: zero)
  std::vector<double> cov_;
  double low_;
  double high_;
  double off_;
  double scl_;
  double chi2_;
  int rank_;
  bool ok_;
};

/// Result of leastAbsoluteDeviationLine.
struct LeastAbsoluteDeviationLine {
  /// a in y = a + b x.
  double intercept;
  /// b in y = a + b x.
  double slope;
  /// The minimised sum of |y_i - a - b x_i| (not divided by n).
  double sumAbsDev;
  /// Weighted medians taken (improving steps and rotations about further points on the line).
  int iterations;
  /// False for refused input (no points, sizes that differ, NaN or infinite data): then all values are 0.
  bool ok;
};

/// The exact least-absolute-deviation line: minimises sum(|y_i - a - b x_i|) to rounding. The optimum is a
/// line through two data points; Wesolowsky's direct descent (G. O. Wesolowsky, "A new descent algorithm
/// for the least absolute value regression problem", Comm. Statist. B 10 (1981) 479-491) moves from one
/// such line to a better one: through the current pivot point, the best slope is the weighted median of the
/// slopes to the other points (weights |x_i - x_k|), and the point attaining it becomes the next pivot, until
/// the sum no longer decreases; when more than two data points lie on the line, each of them is tried as a
/// pivot before the line is accepted as optimal. Finite: each step strictly lowers the sum over finitely
/// many lines.
/// Every a and b come from two data points, so data on an exact line give it to rounding.
/// One point, or all x equal: the horizontal line through the median of y (slope 0; the lower median for
/// an even count, any value between the middle two being optimal). Lines whose slope overflows (two
/// abscissae closer than about |y| / 1e308) are left out: the result is then the best of the others.
QVMATH_EXPORT LeastAbsoluteDeviationLine leastAbsoluteDeviationLine(const std::vector<double>& x,
                                                                    const std::vector<double>& y);

}  // namespace qvmath

#endif  // QVMATH_FIT_H
