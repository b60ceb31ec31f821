// What the subcommands of the qvmath tool share: the exit statuses, the failure they throw, and the
// registration of each subcommand with the parser. Options, reading input and writing results live in
// options.h, input.h and output.h.
#ifndef QVMATH_TOOLS_TOOL_H
#define QVMATH_TOOLS_TOOL_H

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace qvtool {

/// Exit statuses: success, a computation that failed, bad usage or input.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

/// Thrown by a subcommand to end the program with `status` and `message` on standard error.
struct Failure {
  int status;
  std::string message;
};

/// Each subcommand registers its options and the function that runs it; the function returns -1 when its
/// subcommand was not the one given.
using Runner = std::function<int()>;
Runner addFit(CLI::App& app);
Runner addInterp(CLI::App& app);
Runner addSpectrum(CLI::App& app);
Runner addRoots(CLI::App& app);
Runner addCorners(CLI::App& app);
Runner addCalibrate(CLI::App& app);

}  // namespace qvtool

#endif  // QVMATH_TOOLS_TOOL_H
