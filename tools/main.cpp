// qvmath: the library's main jobs on a user's files, one subcommand each.
//
//   qvmath fit FILE [--order N] [--method normal|svd|lad] [--x COL] [--y COL] [--sigma COL]
//   qvmath interp FILE (--at X[,X...] | --grid N) [--method spline|linear] [--x COL] [--y COL]
//   qvmath spectrum FILE [--y COL] [--rate HZ] [--window NAME] [--detrend none|mean|linear] [--peaks K]
//                        [--oversample F]
//   qvmath roots C0 C1 ... CN
//   qvmath corners IMAGE [--board COLSxROWS|auto]
//   qvmath calibrate IMAGE... --board COLSxROWS [--square S]
//
// Exit status: 0 success, 1 a computation that failed, 2 bad usage or unreadable or malformed input.
#include <qvmath/version.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "text.h"
#include "tool.h"

namespace {

constexpr const char* kCommands = "fit, interp, spectrum, roots, corners, calibrate";
// Messages quote fields and names from the user's files: at most this many bytes of them reach the terminal.
constexpr std::size_t kMessageLimit = 400;

int fail(int status, const std::string& message) {
  std::cerr << "qvmath: " << qvtool::printableShort(message, kMessageLimit) << '\n';
  return status;
}

int run(int argc, char** argv) {
  using namespace qvtool;
  CLI::App app{
      "qvmath " QVMATH_VERSION_STRING
      ": fits, interpolation, spectra, polynomial roots, checkerboard corners and camera calibration of your "
      "files.\n"
      "FILE is a table of numbers (comma, semicolon, tab or blank separated, optional header line; - "
      "reads standard input).\nExit status: 0 success, 1 the computation failed, 2 bad usage or input.",
      "qvmath"};
  app.set_version_flag("--version", "qvmath " QVMATH_VERSION_STRING);
  app.require_subcommand(1);
  const Runner runners[] = {addFit(app),   addInterp(app),  addSpectrum(app),
                            addRoots(app), addCorners(app), addCalibrate(app)};
  // An unknown word where the command belongs: say so, rather than that a command is missing.
  bool known = false;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    known = known || (argc > 1 && sub->get_name() == argv[1]);
  }
  if (argc > 1 && argv[1][0] != '-' && !known) {
    return fail(kExitUsage, std::string("unknown command '") + argv[1] + "' (commands: " + kCommands +
                                "; qvmath --help for more)");
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ExtrasError& e) {
    std::string what = e.what();
    const std::size_t colon = what.find(": ");
    return fail(kExitUsage, "unknown option or extra argument: " +
                                (colon == std::string::npos ? what : what.substr(colon + 2)) +
                                " (see --help)");
  } catch (const CLI::RequiredError& e) {
    if (app.get_subcommands().empty()) {
      return fail(kExitUsage,
                  std::string("a command is required (") + kCommands + "; qvmath --help for more)");
    }
    return fail(kExitUsage, std::string(e.what()) + " (see --help)");
  } catch (const CLI::ParseError& e) {
    return fail(kExitUsage, std::string(e.what()) + " (see --help)");
  }
  try {
    for (const Runner& run : runners) {
      const int status = run();
      if (status >= 0) return status;
    }
  } catch (const Failure& f) {
    return fail(f.status, f.message);
  } catch (const std::bad_alloc&) {
    return fail(kExitFailed, "out of memory");
  }
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const int status = run(argc, argv);
  // Results that did not reach their file (a full disk, a closed pipe) are not a success.
  errno = 0;
  std::cout.flush();
  if (!std::cout) {
    const int err = errno;
    fail(qvtool::kExitUsage, std::string("standard output: cannot write") +
                                 (err != 0 ? std::string(": ") + std::strerror(err) : std::string()));
    return status == qvtool::kExitOk ? qvtool::kExitUsage : status;
  }
  return status;
}
