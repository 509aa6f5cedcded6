#pragma once
// Floating-point from_chars/to_chars for every standard library. Some (the libc++ of the web
// and phone toolchains) have only the integer overloads; there these fall back to a reader
// and a writer of our own that give the same results as the desktop's.

#include <charconv>
#include <system_error>

namespace dw {

// std::from_chars for float and double (the general format): the same characters read, the
// same errors, the value left untouched on an error.
std::from_chars_result fromChars(const char* first, const char* last, float& value);
std::from_chars_result fromChars(const char* first, const char* last, double& value);

// std::to_chars for a double in its shortest form that reads back exactly.
std::to_chars_result toChars(char* first, char* last, double value);

namespace charconv_fallback {
// The fallbacks themselves, built everywhere so the desktop tests can hold them to std's.
std::from_chars_result fromChars(const char* first, const char* last, float& value);
std::from_chars_result fromChars(const char* first, const char* last, double& value);
std::to_chars_result toChars(char* first, char* last, double value);
}  // namespace charconv_fallback

}  // namespace dw
