// The numbers AutoCAD takes: its integer system variables are 16-bit, its reals doubles.
// A number is written to the script only in a form AutoLISP reads as the right kind, so
// that AutoCAD never skips a value that TALVEX reported as saved.
#pragma once

#include <optional>
#include <string>

// An ASCII decimal digit, whatever the locale.
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `text` as an AutoLISP integer, without leading zeros, when it is digits only and its
// value is at most `highest`.
std::optional<std::string> AutoLispInteger(const std::string& text, long highest);

// `text` as an AutoLISP real when it is one decimal number (a minus where `minus_allowed`,
// digits with at most one period, one digit at least) within a double's range: always with
// a digit on both sides of the period, so 5 becomes 5.0 and -.5 becomes -0.5.
std::optional<std::string> AutoLispReal(const std::string& text, bool minus_allowed);

// `text`, two or three such reals (minus allowed) between single commas, as the AutoLISP
// list of their reals: 1,.5 becomes (1.0 0.5).
std::optional<std::string> AutoLispPoint(const std::string& text);

// AutoCAD's integer system variables are 16-bit; none of those TALVEX edits is negative.
constexpr long LargestInteger = 32767;

// The largest value of an integer type code: n for "I1" ... "I8", LargestInteger for
// "IP"; -1 for a type code that is not an integer's.
long IntegerTypeHighest(const std::string& type_code);
