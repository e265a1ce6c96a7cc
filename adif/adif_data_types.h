// ADIF's data types, as far as the strict form checks a value against the
// type of its field before writing it: a value its type refuses is left out.
#pragma once

#include <string_view>

namespace tolvane::adif {

// YYYYMMDD, a date of the Gregorian calendar from 1930-01-01 on.
bool IsAdifDate(std::string_view text);

// HHMM or HHMMSS, 000000 to 235959.
bool IsAdifTime(std::string_view text);

// An optional minus sign, digits with at most one decimal point among or
// around them, at least one digit.
bool IsAdifNumber(std::string_view text);

// An optional minus sign and digits.
bool IsAdifInteger(std::string_view text);

// The value of a Number or Integer within [lowest, highest]; the text must
// be a Number (IsAdifNumber).
bool NumberWithin(std::string_view text, double lowest, double highest);

// A Maidenhead locator of 2, 4, 6 or 8 characters, letters in any case.
bool IsAdifGridSquare(std::string_view text);

// An IOTA reference: a continent, "-", three digits ("EU-005"), in any case.
bool IsAdifIotaReference(std::string_view text);

// A value shaped like a call sign: 3 to 20 characters, ASCII letters, digits
// and "/", with at least one letter and one digit, and a "/" only between two
// other characters ("DL1ABC", "EA8/DL1ABC/P"). The carve keeps only lines
// whose CALL has this shape, and the strict form writes only such a CALL as
// CALL: LoTW's signing and most loggers refuse any other.
bool ShapedLikeCallSign(std::string_view call);

}  // namespace tolvane::adif
