// Splitting of a command-line string into arguments and the switch queries on them.
#include <qvmath/utilities.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Stands in for the program name, so that argument numbers start at 1.
constexpr char kPlaceholder[] = "dummy ";
// Names given to Switch are cut to this many characters.
constexpr std::size_t kMaxNameLength = 254;
// Room for any int printed with "%d", sign and terminator included.
constexpr std::size_t kIntTextSize = 16;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_char(char a, char b, bool case_sensitive) {
  return case_sensitive ? a == b : ascii_lower(a) == ascii_lower(b);
}

// Whether text equals name (whole) or, with prefix, begins with it.
bool matches(const char* text, const std::string& name, bool prefix, bool case_sensitive) {
  std::size_t i = 0;
  for (; i < name.size(); ++i) {
    if (text[i] == '\0' || !same_char(text[i], name[i], case_sensitive)) return false;
  }
  return prefix || text[i] == '\0';
}

// atoi without its undefined behaviour: out-of-range values saturate.
int read_int(const char* text) {
  const long v = std::strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Points args[0 .. size) at the same offsets of a copy (base) of another buffer (from) as from_args[0 ..
// count); clears the rest.
void rebase(char** args, int size, char* base, char* const* from_args, const char* from, int count) {
  for (int k = 0; k < size; ++k) args[k] = k < count ? base + (from_args[k] - from) : nullptr;
}

}  // namespace

CommandLineParameters::CommandLineParameters(const char* commandLine, const char* switchChars_)
    : switchChars(switchChars_ != nullptr ? switchChars_ : ""), args(), argCount(0) {
  const char* line = commandLine != nullptr ? commandLine : "";
  const std::size_t prefix = sizeof(kPlaceholder) - 1;
  const std::size_t length = std::strlen(line);
  argBuffer.resize(prefix + length + 1);
  std::memcpy(argBuffer.data(), kPlaceholder, prefix);
  std::memcpy(argBuffer.data() + prefix, line, length);
  argBuffer[prefix + length] = '\0';

  char* p = argBuffer.data();
  while (argCount < kMaxArgs) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    const char end = *p == '"' ? '"' : ' ';
    if (end == '"') ++p;
    args[argCount++] = p;
    char* stop = std::strchr(p, end);
    if (stop == nullptr) break;
    *stop = '\0';
    p = stop + 1;
  }
}

CommandLineParameters::CommandLineParameters(const CommandLineParameters& other)
    : switchChars(other.switchChars), args(), argBuffer(other.argBuffer), argCount(other.argCount) {
  rebase(args, kMaxArgs, argBuffer.data(), other.args, other.argBuffer.data(), argCount);
}

CommandLineParameters& CommandLineParameters::operator=(const CommandLineParameters& other) {
  if (this != &other) {
    switchChars = other.switchChars;
    argBuffer = other.argBuffer;
    argCount = other.argCount;
    rebase(args, kMaxArgs, argBuffer.data(), other.args, other.argBuffer.data(), argCount);
  }
  return *this;
}

CommandLineParameters::~CommandLineParameters() = default;

int CommandLineParameters::ParamCount() { return argCount; }

std::string CommandLineParameters::ParamStr(int k, bool toEnd) {
  std::string out;
  if (k < 0 || k >= argCount) return out;
  out = args[k];
  if (toEnd) {
    for (int j = k + 1; j < argCount; ++j) {
      out += ' ';
      out += args[j];
    }
  }
  return out;
}

int CommandLineParameters::ParamInt(int k) { return read_int(ParamStr(k, false).c_str()); }

bool CommandLineParameters::IsSwitch(const char* arg) {
  // strchr also finds the terminator, so an empty argument counts as a switch.
  return std::strchr(switchChars, arg[0]) != nullptr;
}

int CommandLineParameters::SwitchCount() {
  int n = 0;
  for (int k = 1; k < argCount; ++k)
    if (IsSwitch(args[k])) ++n;
  return n;
}

int CommandLineParameters::FirstNonSwitchIndex() {
  for (int k = 1; k < argCount; ++k)
    if (!IsSwitch(args[k])) return k;
  return 0;
}

int CommandLineParameters::Switch(const char* name, bool caseSensitive) {
  if (name == nullptr || name[0] == '\0') return 0;
  std::string wanted(name);
  if (wanted.size() > kMaxNameLength) wanted.resize(kMaxNameLength);
  if (IsSwitch(wanted.c_str())) wanted.erase(0, 1);
  bool prefix = false;
  const std::size_t star = wanted.find('*');
  if (star != std::string::npos) {
    wanted.erase(star, 1);
    prefix = star > 0;
  }
  for (int k = 1; k < argCount; ++k) {
    if (!IsSwitch(args[k])) continue;
    // The text behind the switch character; an empty argument has none.
    const char* text = args[k][0] != '\0' ? args[k] + 1 : args[k];
    if (std::strchr(text, ':') != nullptr) prefix = true;
    if (matches(text, wanted, prefix, caseSensitive)) return k;
  }
  return 0;
}

namespace {

// The value of switch k of a parsed command line, or null when it has none.
const char* switch_value(char* const* args, int argCount, int k, bool next_is_switch) {
  const char* colon = std::strchr(args[k], ':');
  if (colon != nullptr) return colon + 1;
  if (k + 1 < argCount && !next_is_switch) return args[k + 1];
  return nullptr;
}

}  // namespace

std::string CommandLineParameters::GetSwitchStr(const char* name, const char* defaultValue,
                                                bool caseSensitive) {
  const int k = Switch(name, caseSensitive);
  if (k > 0) {
    const bool next_is_switch = k + 1 < argCount && IsSwitch(args[k + 1]);
    const char* value = switch_value(args, argCount, k, next_is_switch);
    if (value != nullptr) return value;
  }
  return defaultValue != nullptr ? defaultValue : "";
}

int CommandLineParameters::GetSwitchInt(const char* name, int defaultValue, bool caseSensitive) {
  char text[kIntTextSize];
  std::snprintf(text, sizeof text, "%d", defaultValue);
  return read_int(GetSwitchStr(name, text, caseSensitive).c_str());
}

double CommandLineParameters::GetSwitchDouble(const char* name, double defaultValue, bool caseSensitive) {
  // The default is returned as given: printing and re-reading it would round it to six decimals.
  const int k = Switch(name, caseSensitive);
  if (k > 0) {
    const bool next_is_switch = k + 1 < argCount && IsSwitch(args[k + 1]);
    const char* value = switch_value(args, argCount, k, next_is_switch);
    if (value != nullptr) return std::strtod(value, nullptr);
  }
  return defaultValue;
}

std::string CommandLineParameters::GetNonSwitchStr(bool stopAtSwitch, bool firstOnly) {
  std::string out;
  for (int k = 1; k < argCount; ++k) {
    if (IsSwitch(args[k])) {
      if (stopAtSwitch) break;
      continue;
    }
    out += args[k];
    if (firstOnly) break;
    out += ' ';
  }
  const std::size_t first = out.find_first_not_of(' ');
  out.erase(0, first == std::string::npos ? out.size() : first);
  return out;
}

std::string CommandLineParameters::FirstNonSwitchStr() { return GetNonSwitchStr(false, true); }

bool CommandLineParameters::CheckHelp(bool whenNoArguments) {
  if (argCount < 2) return whenNoArguments;
  return std::strcmp(args[1], "-?") == 0 || std::strcmp(args[1], "/?") == 0 || std::strcmp(args[1], "?") == 0;
}
