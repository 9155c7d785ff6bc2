#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// printf formats written in a skin (the frame names of the sequence controls,
// the progress texts of the main window) are data from a file, not code: a
// format with a "%s", a "%n" or a second conversion would read arguments that
// were never passed. Only a format this check accepts is ever applied to a
// number, and then only through FormatSkinInteger.

// True exactly when format holds one integer conversion and nothing else that
// printf would interpret besides any number of "%%". The conversion is "%",
// then any of the flags "-+ #0", an optional decimal width, an optional
// precision ("." and decimal digits), and one of d i u x X o. Refused: no
// conversion or more than one, any other conversion letter (s, n, f, p, c ...),
// "*" widths, length modifiers (h, l, ll ...: the value is always an int, and
// a modifier would make the C library read or convert it differently), "#"
// with d, i or u (undefined in C), a trailing lone "%", and an embedded NUL.
bool IsSingleIntegerFormat(std::wstring_view format);

// Applies a format that IsSingleIntegerFormat accepts to value, as swprintf
// into a buffer of capacity characters would: the text is cut after
// capacity - 1 characters. The unsigned conversions (u x X o) read value as
// unsigned int, as printf does. A refused format, or a capacity of 0, gives
// an empty text; the caller decides what a refused format means for it.
// Never calls the C library's formatting functions, so a huge width or
// precision costs no more than the buffer.
std::wstring FormatSkinInteger(std::wstring_view format, int value, size_t capacity);
