// Levenberg-Marquardt search objects on MINPACK's lmdif and lmder.
#include <minpack.h>
#include <qvmath/optimisation.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <iterator>
#include <utility>

#include "optim/minpack_adapter.h"

namespace {

// The fixed member arrays hold this many components, which bounds the number of variables.
constexpr int kMaxVariables = 100;
// Initial relative tolerance on the sum of squares: the double just above 1e-6, the value the search has
// always started with.
constexpr double kInitialFtol = 1.0000000000000002e-06;
// The step tolerance a new object starts with; no test on the gradient cosine unless the caller sets one.
constexpr double kInitialXtol = 1e-7;
constexpr double kInitialGtol = 0.0;
// maxfev defaults to this many evaluations per variable.
constexpr long long kEvaluationsPerVariable = 1000;
// MINPACK raises a smaller difference step to machine precision, so this asks for the smallest one.
constexpr double kInitialEpsfcn = 1e-16;
// MINPACK's recommended initial step bound; mode 1 lets it scale the variables itself; the search objects
// never ask for progress calls.
constexpr double kInitialFactor = 100.0;
constexpr int kInitialMode = 1;
constexpr int kNoProgressCalls = 0;
// A setter given this value selects its documented default.
constexpr double kSelectDefault = -1.0;
constexpr int kSelectDefaultCount = -1;
// The tolerance ftol and xtol select for kSelectDefault.
constexpr double kDefaultTolerance = 1e-5;
// What search returns: the driver ran (its outcome is in info), or the search was refused (an unusable
// object, sizes past its buffers, no residual function).
constexpr int kSearchRan = 1;
constexpr int kSearchRefused = -1;
// What the setters return, fixed per setter by the interface: 1 for most, 0 for set_epsfcn, set_maxfev and
// a null set_diag.
constexpr int kSetterOne = 1;
constexpr int kSetterZero = 0;

int default_maxfev(int n) {
  const long long v = kEvaluationsPerVariable * n;
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Settings, point, counters and work arrays of a new object; the buffers are its LmBuffers member's.
template <class S>
void init_members(S& s, int m, int n) {
  s.n = n;
  s.m = m;
  std::fill(std::begin(s.x), std::end(s.x), 0.0);
  s.fvec = nullptr;
  s.ftol = kInitialFtol;
  s.xtol = kInitialXtol;
  s.gtol = kInitialGtol;
  s.maxfev = default_maxfev(n);
  s.epsfcn = kInitialEpsfcn;
  std::fill(std::begin(s.diag), std::end(s.diag), 0.0);
  s.mode = kInitialMode;
  s.factor = kInitialFactor;
  s.nprint = kNoProgressCalls;
  s.info = 0;
  s.nfev = 0;
  s.fjac = nullptr;
  s.ldfjac = m;
  std::fill(std::begin(s.ipvt), std::end(s.ipvt), 0);
  std::fill(std::begin(s.qtf), std::end(s.qtf), 0.0);
  std::fill(std::begin(s.wa1), std::end(s.wa1), 0.0);
  std::fill(std::begin(s.wa2), std::end(s.wa2), 0.0);
  std::fill(std::begin(s.wa3), std::end(s.wa3), 0.0);
  s.wa4 = nullptr;
  s.njev = 0;
}

// Points the public pointer members at the buffers the object owns.
template <class S>
void point_at_buffers(S& s, const qvmath::detail::LmBuffers& buffers) {
  s.fvec = buffers.fvec();
  s.fjac = buffers.fjac();
  s.wa4 = buffers.wa4();
}

// Every member except the heap pointers.
template <class S>
void copy_plain_members(S& to, const S& from) {
  to.n = from.n;
  to.m = from.m;
  std::copy(std::begin(from.x), std::end(from.x), std::begin(to.x));
  to.ftol = from.ftol;
  to.xtol = from.xtol;
  to.gtol = from.gtol;
  to.maxfev = from.maxfev;
  to.epsfcn = from.epsfcn;
  std::copy(std::begin(from.diag), std::end(from.diag), std::begin(to.diag));
  to.mode = from.mode;
  to.factor = from.factor;
  to.nprint = from.nprint;
  to.info = from.info;
  to.nfev = from.nfev;
  to.ldfjac = from.ldfjac;
  std::copy(std::begin(from.ipvt), std::end(from.ipvt), std::begin(to.ipvt));
  std::copy(std::begin(from.qtf), std::end(from.qtf), std::begin(to.qtf));
  std::copy(std::begin(from.wa1), std::end(from.wa1), std::begin(to.wa1));
  std::copy(std::begin(from.wa2), std::end(from.wa2), std::begin(to.wa2));
  std::copy(std::begin(from.wa3), std::end(from.wa3), std::begin(to.wa3));
  to.njev = from.njev;
}

// Every member except the buffers, from `from`, and the public pointers at the object's own buffers.
template <class S>
void copy_members_and_point(S& to, const S& from, const qvmath::detail::LmBuffers& buffers) {
  copy_plain_members(to, from);
  point_at_buffers(to, buffers);
}

template <class S>
int set_start(S& s, int i, double v) {
  if (i >= 0 && i < s.n && i < kMaxVariables) s.x[i] = v;
  return kSetterOne;
}

template <class S>
double get_min(const S& s, int i) {
  if (i < 0 || i >= s.n || i >= kMaxVariables) return 0.0;
  return s.x[i];
}

double tolerance_or_default(double v, double fallback) { return v == kSelectDefault ? fallback : v; }

// The status report and settings, with the result codes both classes document.
template <class S>
int status_report(const S& s, int& info, int& nfev) {
  info = s.info;
  nfev = s.nfev;
  return kSetterOne;
}

template <class S>
int set_ftol(S& s, double v) {
  s.ftol = tolerance_or_default(v, kDefaultTolerance);
  return kSetterOne;
}

template <class S>
int set_xtol(S& s, double v) {
  s.xtol = tolerance_or_default(v, kDefaultTolerance);
  return kSetterOne;
}

template <class S>
int set_gtol(S& s, double v) {
  s.gtol = tolerance_or_default(v, kInitialGtol);
  return kSetterOne;
}

template <class S>
int set_epsfcn(S& s, double v) {
  s.epsfcn = tolerance_or_default(v, kInitialEpsfcn);
  return kSetterZero;
}

template <class S>
int set_maxfev(S& s, int v) {
  s.maxfev = v == kSelectDefaultCount ? default_maxfev(s.n) : v;
  return kSetterZero;
}

template <class S>
int set_mode(S& s, int v) {
  s.mode = v;
  return kSetterOne;
}

template <class S>
int set_diag(S& s, const double* d) {
  if (d == nullptr) return kSetterZero;
  const int count = std::clamp(s.n, 0, kMaxVariables);
  std::copy(d, d + count, s.diag);
  return kSetterOne;
}

}  // namespace

namespace qvmath::detail {

LmBuffers::LmBuffers(int m, int n) {
  if (m < 0 || n < 0 || n > kMaxVariables) return;
  bool ok = true;
  const std::size_t rows = static_cast<std::size_t>(m);
  const std::size_t cells = rows * static_cast<std::size_t>(n);
  // The largest first, so that a request that cannot be met is not preceded by large ones that can.
  fjac_.reset(zeroed_doubles(cells, ok));
  if (ok) fvec_.reset(zeroed_doubles(rows, ok));
  if (ok) wa4_.reset(zeroed_doubles(rows, ok));
  if (!ok) {
    *this = LmBuffers();
    return;
  }
  rows_ = rows;
  cells_ = cells;
  usable_ = true;
}

LmBuffers::LmBuffers(const LmBuffers& other) {
  bool ok = true;
  fjac_.reset(copied_doubles(other.fjac_.get(), other.cells_, ok));
  if (ok) fvec_.reset(copied_doubles(other.fvec_.get(), other.rows_, ok));
  if (ok) wa4_.reset(copied_doubles(other.wa4_.get(), other.rows_, ok));
  if (!ok) {
    fvec_.reset();
    fjac_.reset();
    wa4_.reset();
    return;
  }
  rows_ = other.rows_;
  cells_ = other.cells_;
  usable_ = other.usable_;
}

LmBuffers& LmBuffers::operator=(const LmBuffers& other) {
  if (this == &other) return *this;
  LmBuffers copy(other);
  fvec_ = std::move(copy.fvec_);
  fjac_ = std::move(copy.fjac_);
  wa4_ = std::move(copy.wa4_);
  rows_ = copy.rows_;
  cells_ = copy.cells_;
  usable_ = copy.usable_;
  return *this;
}

LmBuffers::~LmBuffers() = default;

bool LmBuffers::fits(int m, int n, int ldfjac) const {
  if (!usable_) return false;
  if (n < 0 || n > kMaxVariables || m < 0 || ldfjac < 0) return false;
  if (static_cast<std::size_t>(m) > rows_) return false;
  return static_cast<std::size_t>(ldfjac) * static_cast<std::size_t>(n) <= cells_;
}

}  // namespace qvmath::detail

// ---------------------------------------------------------------------------------------------------------
// Forward-difference variant.

SearchLocalMinPointMinpack::SearchLocalMinPointMinpack(int rows, int cols) : buffers_(rows, cols) {
  init_members(*this, rows, cols);
  point_at_buffers(*this, buffers_);
}

SearchLocalMinPointMinpack::SearchLocalMinPointMinpack(const SearchLocalMinPointMinpack& other)
    : buffers_(other.buffers_) {
  copy_members_and_point(*this, other, buffers_);
}

SearchLocalMinPointMinpack& SearchLocalMinPointMinpack::operator=(const SearchLocalMinPointMinpack& other) {
  if (this == &other) return *this;
  buffers_ = other.buffers_;
  copy_members_and_point(*this, other, buffers_);
  return *this;
}

SearchLocalMinPointMinpack::~SearchLocalMinPointMinpack() = default;

int SearchLocalMinPointMinpack::setStart(int i, double v) { return set_start(*this, i, v); }
double SearchLocalMinPointMinpack::getMin(int i) const { return get_min(*this, i); }
double SearchLocalMinPointMinpack::getMin(int i) { return std::as_const(*this).getMin(i); }

int SearchLocalMinPointMinpack::statusReport(int& info_out, int& nfev_out, int& /*third*/) {
  return status_report(*this, info_out, nfev_out);
}
int SearchLocalMinPointMinpack::set_ftol(double v) { return ::set_ftol(*this, v); }
int SearchLocalMinPointMinpack::set_xtol(double v) { return ::set_xtol(*this, v); }
int SearchLocalMinPointMinpack::set_gtol(double v) { return ::set_gtol(*this, v); }
int SearchLocalMinPointMinpack::set_epsfcn(double v) { return ::set_epsfcn(*this, v); }
double SearchLocalMinPointMinpack::get_epsfcn() const { return epsfcn; }
double SearchLocalMinPointMinpack::get_epsfcn() { return std::as_const(*this).get_epsfcn(); }
int SearchLocalMinPointMinpack::set_maxfev(int v) { return ::set_maxfev(*this, v); }
int SearchLocalMinPointMinpack::get_maxfev() const { return maxfev; }
int SearchLocalMinPointMinpack::get_maxfev() { return std::as_const(*this).get_maxfev(); }
int SearchLocalMinPointMinpack::set_mode(int v) { return ::set_mode(*this, v); }
int SearchLocalMinPointMinpack::set_diag(double* d) { return ::set_diag(*this, d); }
void SearchLocalMinPointMinpack::setFactor(double f) { factor = f; }
double SearchLocalMinPointMinpack::getFactor() const { return factor; }
double SearchLocalMinPointMinpack::getFactor() { return std::as_const(*this).getFactor(); }

int SearchLocalMinPointMinpack::search(Residual fcn, long driver_mode) {
  if (fcn == nullptr || !buffers_.fits(m, n, ldfjac)) return kSearchRefused;
  const int mode_arg = qvmath::detail::clamp_to_int(driver_mode);
  const qvmath::detail::ResidualScope scope(fcn);
  qvmath::detail::FiniteGuard guard(m, n);
  lmdif_(&qvmath::detail::lmdif_residual, &m, &n, x, fvec, &ftol, &xtol, &gtol, &maxfev, &epsfcn, diag,
         &mode_arg, &factor, &nprint, &info, &nfev, fjac, &ldfjac, ipvt, qtf, wa1, wa2, wa3, wa4);
  guard.restore(x, fvec);
  return kSearchRan;
}

// ---------------------------------------------------------------------------------------------------------
// Variant with the caller's Jacobian.

SearchLocalMinPointMinpack_DER::SearchLocalMinPointMinpack_DER(int rows, int cols) : buffers_(rows, cols) {
  init_members(*this, rows, cols);
  point_at_buffers(*this, buffers_);
}

SearchLocalMinPointMinpack_DER::SearchLocalMinPointMinpack_DER(const SearchLocalMinPointMinpack_DER& other)
    : buffers_(other.buffers_) {
  copy_members_and_point(*this, other, buffers_);
}

SearchLocalMinPointMinpack_DER& SearchLocalMinPointMinpack_DER::operator=(
    const SearchLocalMinPointMinpack_DER& other) {
  if (this == &other) return *this;
  buffers_ = other.buffers_;
  copy_members_and_point(*this, other, buffers_);
  return *this;
}

SearchLocalMinPointMinpack_DER::~SearchLocalMinPointMinpack_DER() = default;

int SearchLocalMinPointMinpack_DER::setStart(int i, double v) { return set_start(*this, i, v); }
double SearchLocalMinPointMinpack_DER::getMin(int i) const { return get_min(*this, i); }
double SearchLocalMinPointMinpack_DER::getMin(int i) { return std::as_const(*this).getMin(i); }

int SearchLocalMinPointMinpack_DER::statusReport(int& info_out, int& nfev_out, int& /*third*/) {
  return status_report(*this, info_out, nfev_out);
}
int SearchLocalMinPointMinpack_DER::set_ftol(double v) { return ::set_ftol(*this, v); }
int SearchLocalMinPointMinpack_DER::set_xtol(double v) { return ::set_xtol(*this, v); }
int SearchLocalMinPointMinpack_DER::set_gtol(double v) { return ::set_gtol(*this, v); }
int SearchLocalMinPointMinpack_DER::set_epsfcn(double v) { return ::set_epsfcn(*this, v); }
double SearchLocalMinPointMinpack_DER::get_epsfcn() const { return epsfcn; }
double SearchLocalMinPointMinpack_DER::get_epsfcn() { return std::as_const(*this).get_epsfcn(); }
int SearchLocalMinPointMinpack_DER::set_maxfev(int v) { return ::set_maxfev(*this, v); }
int SearchLocalMinPointMinpack_DER::get_maxfev() const { return maxfev; }
int SearchLocalMinPointMinpack_DER::get_maxfev() { return std::as_const(*this).get_maxfev(); }
int SearchLocalMinPointMinpack_DER::set_mode(int v) { return ::set_mode(*this, v); }
int SearchLocalMinPointMinpack_DER::set_diag(double* d) { return ::set_diag(*this, d); }
void SearchLocalMinPointMinpack_DER::setFactor(double f) { factor = f; }
double SearchLocalMinPointMinpack_DER::getFactor() const { return factor; }
double SearchLocalMinPointMinpack_DER::getFactor() { return std::as_const(*this).getFactor(); }

int SearchLocalMinPointMinpack_DER::search(Residual fcn, long driver_mode) {
  if (n > m) return kSearchRefused;
  if (fcn == nullptr || !buffers_.fits(m, n, ldfjac)) return kSearchRefused;
  const int mode_arg = qvmath::detail::clamp_to_int(driver_mode);
  const qvmath::detail::ResidualScope scope(fcn);
  qvmath::detail::FiniteGuard guard(m, n);
  lmder_(&qvmath::detail::lmder_residual, &m, &n, x, fvec, fjac, &ldfjac, &ftol, &xtol, &gtol, &maxfev, diag,
         &mode_arg, &factor, &nprint, &info, &nfev, &njev, ipvt, qtf, wa1, wa2, wa3, wa4);
  return kSearchRan;
}
