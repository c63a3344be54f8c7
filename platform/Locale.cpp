// SPDX-License-Identifier: MIT
#include "platform/Locale.h"

#include <cstring>

#include <langinfo.h>
#include <locale.h>

namespace platform {

namespace {

char singleByte(const char* text, char fallback) {
    return text && text[0] != 0 && text[1] == 0 ? text[0] : fallback;
}

} // namespace

NumberSeparators numberSeparators(const char* localeName) {
    NumberSeparators separators{'.', 0};
    locale_t locale =
        newlocale(LC_NUMERIC_MASK, localeName ? localeName : "", static_cast<locale_t>(0));
    if (locale) {
        separators.decimal = singleByte(nl_langinfo_l(RADIXCHAR, locale), '.');
        separators.thousands = singleByte(nl_langinfo_l(THOUSEP, locale), 0);
        freelocale(locale);
    }
    // A comma-decimal locale whose grouping mark is several bytes (a narrow
    // no-break space, say) would otherwise get the comma for both.
    if (separators.thousands == 0 || separators.thousands == separators.decimal)
        separators.thousands = separators.decimal == ',' ? '.' : ',';
    return separators;
}

} // namespace platform
