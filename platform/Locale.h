// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

struct NumberSeparators {
    char decimal;
    char thousands;
};

// The decimal point and thousands separator of the named locale's number
// format ("": the user's, from the environment), read without touching the
// process's global locale. A locale that cannot be loaded, or that gives no
// separator or one of several bytes, falls back to '.' and ','; the
// thousands separator never equals the decimal point, so a number written
// with both still reads one way.
NumberSeparators numberSeparators(const char* localeName);

} // namespace platform
