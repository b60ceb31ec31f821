// Two small utilities: a reader for a command line that arrives as one string, and an arctangent lookup
// table.
//
// CommandLineParameters splits the string at spaces (a double quote opens an argument that runs to the
// next double quote) into at most 100 arguments; argument 0 is the placeholder "dummy", so numbering starts
// at 1 as in a program's argument vector. A switch is an argument whose first character is one of the
// caller's switch characters (an empty argument, written "", counts as a switch too).
//
// FunctionTables answers atan and atan2 by linear interpolation in a table of atan on [0, 1], folding other
// arguments into it by symmetry and the half-angle identity atan x = 2 atan(x / (1 + sqrt(1 + x^2))).
// Accuracy: the absolute error is at most 0.163 / (n - 1)^2 plus a few units of rounding (1.6e-7 for
// n = 1025), everywhere, huge arguments included.
//
// Choices made here:
// - Numbers are read as atoi/atof would read them, with an out-of-range integer saturated to INT_MIN/INT_MAX
//   (atoi leaves that undefined).
// - The switch text of an empty argument is empty: it matches only an empty name, never the text behind it.
// - A null command line reads as an empty one, null switch characters as an empty set.
// - A lookup before setupAtanTable, or with a table size below 2 (no table can be built), returns std::atan
//   of the argument; atan2Table then folds those values the same way. A NaN argument gives NaN (so do two
//   infinite coordinates).
/// @file
/// @brief Command-line parameter reader and arctangent lookup table.
#ifndef QVMATH_UTILITIES_H
#define QVMATH_UTILITIES_H

#include <qvmath/export.h>

#include <string>
#include <vector>

/// The arguments of one command-line string. Keeps the caller's switch-character pointer (it must outlive
/// the object); the arguments are held in storage of the object's own. Copies are deep.
class QVMATH_EXPORT CommandLineParameters {
 public:
  /// Splits "dummy " + commandLine into at most 100 arguments (text beyond them is ignored). switchChars is
  /// the set of characters that start a switch, e.g. "-/".
  CommandLineParameters(const char* commandLine, const char* switchChars);
  /// Deep copy: the arguments point into the copy's own buffer.
  CommandLineParameters(const CommandLineParameters& other);
  /// Deep copy; assignment to itself changes nothing.
  CommandLineParameters& operator=(const CommandLineParameters& other);
  /// Releases the argument buffer (the switch characters stay the caller's).
  ~CommandLineParameters();

  /// Number of arguments, the placeholder included (1 for an empty command line, at most 100).
  int ParamCount();
  /// Argument k as written (switch character included, quotes removed); with toEnd, followed by every later
  /// argument, each after a single space. Empty for k < 0 or k >= ParamCount(). ParamStr(0, false) = "dummy".
  std::string ParamStr(int k, bool toEnd);
  /// ParamStr(k, false) read as an integer (0 when it does not start with a number).
  int ParamInt(int k);
  /// Number of switches among arguments 1 .. ParamCount() - 1.
  int SwitchCount();
  /// The smallest index k >= 1 whose argument is not a switch; 0 when there is none.
  int FirstNonSwitchIndex();
  /// The index of the first switch matching name, 0 when none does or name is null or empty. A leading
  /// switch character of name is ignored ("-v" and "v" are the same). "ab*" matches every switch beginning
  /// with "ab" (a leading "*" is dropped and the rest matched exactly); a switch containing ":" turns on
  /// prefix matching for itself and every later switch. Letter case is ignored (ASCII) unless caseSensitive.
  /// Names are cut to 254 characters.
  int Switch(const char* name, bool caseSensitive);
  /// The value of switch name: the text after the first ":" of the switch, else the next argument if it is
  /// not a switch; defaultValue (null reads as "") when the switch is absent or has no value.
  std::string GetSwitchStr(const char* name, const char* defaultValue, bool caseSensitive);
  /// The value of switch name read as an integer; defaultValue when absent or without a value.
  int GetSwitchInt(const char* name, int defaultValue, bool caseSensitive);
  /// The value of switch name read as a double; defaultValue, exactly, when absent or without a value.
  double GetSwitchDouble(const char* name, double defaultValue, bool caseSensitive);
  /// The non-switch arguments 1 .. ParamCount() - 1, each followed by one space (the last one's space stays),
  /// leading spaces removed. With stopAtSwitch the first switch ends the list; with firstOnly only the first
  /// non-switch argument is returned, without a space.
  std::string GetNonSwitchStr(bool stopAtSwitch, bool firstOnly);
  /// GetNonSwitchStr(false, true): the first non-switch argument, or "".
  std::string FirstNonSwitchStr();
  /// With no argument besides the placeholder, whenNoArguments; otherwise whether argument 1 is exactly "-?",
  /// "/?" or "?". Prints nothing.
  bool CheckHelp(bool whenNoArguments);

 private:
  // Arguments beyond this many are ignored; args holds one pointer per argument.
  static constexpr int kMaxArgs = 100;

  bool IsSwitch(const char* arg);

  const char* switchChars;
  char* args[kMaxArgs];         // not owning: each points into argBuffer
  std::vector<char> argBuffer;  // "dummy " + command line, split in place by terminating zeros
  int argCount;
};

/// Arctangent by linear interpolation in a table of n + 1 values atan(i / (n - 1)), i = 0 .. n. Copies are
/// deep.
class QVMATH_EXPORT FunctionTables {
 public:
  /// Stores the table size n (at least 2 for a usable table); no table is built yet.
  FunctionTables(int n);
  /// Deep copy: size and table values (or the absence of a table) in storage of its own.
  FunctionTables(const FunctionTables& other);
  /// Deep copy, as the copy constructor; assignment to itself changes nothing.
  FunctionTables& operator=(const FunctionTables& other);
  /// Releases the table.
  ~FunctionTables();

  /// Builds the table (allocated on the first call, refilled with the same values later). Does nothing for
  /// n < 2.
  void setupAtanTable();
  /// atan(x) in radians from the table, within the bound in the file comment; std::atan(x) without a table.
  double atanTable(double x);
  /// Four-quadrant atan(y / x) in [-pi, pi] from atanTable; pi/2 or -pi/2 on the y axis, 0 at the origin,
  /// pi for y = +-0 and x < 0.
  double atan2Table(double y, double x);

 private:
  std::vector<double> atanValues;  // empty until setupAtanTable
  int tableSize;
};

#endif  // QVMATH_UTILITIES_H
