// SPDX-License-Identifier: MIT
#include "lang/String.h"

#include "lang/Lock.h"
#include "lang/StringArray.h"
#include "platform/Shims.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace lang {

namespace {

// The decimal text of n: digits of |n|, most significant first, and a
// leading "-" for negative n. buf holds at least 12 bytes.
int formatInt(int n, char* buf) {
    // The magnitude of any int has at most 10 digits; the output needs a sign, those digits and a
    // NUL, 12 bytes.
    char digits[12];
    int count = 0;
    // Negated through unsigned, so INT_MIN gives 2147483648 without overflow.
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    // The do-while makes 0 give "0". Tracing -305: digits collect as '5','0','3', and buf becomes
    // "-305" with a result of 4.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int len = 0;
    if (n < 0)
        buf[len++] = '-';
    while (count)
        buf[len++] = digits[--count];
    buf[len] = 0;
    return len;
}

// A null text counts as length 0.
int textLength(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

} // namespace

Object& String::gMutex() {
    // Every buffer this class allocates or frees is handled under this one object's monitor.
    static Object* mutex = new Object; // never destroyed: strings outlive static destruction order
    return *mutex;
}

String::String(const char* text, int borrow) {
    if (!text)
        return;
    // Borrowing points at the caller's text without copying and leaves m_capacity 0, which marks
    // the buffer as not owned: the destructor will not free it, and writers copy it first through
    // ownBuffer. The text must outlive the string.
    if (borrow) {
        m_data = const_cast<char*>(text);
        m_length = textLength(text);
        return;
    }
    assignBytes(text, textLength(text));
}

// A copy always owns a fresh buffer, even when other borrows; an other with no buffer gives a
// string with none.
String::String(const String& other) : Object() {
    if (other.m_data)
        assignBytes(other.m_data, other.m_length);
}

// other is left with no buffer and capacity 0, so its destructor frees nothing; a borrowed buffer
// stays borrowed here.
String::String(String&& other) noexcept
    : Object(), m_data(std::exchange(other.m_data, nullptr)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_length(std::exchange(other.m_length, 0)) {}

String::String(const String& other, int minCapacity) : String(&other, minCapacity) {}

String::String(const String* other, int minCapacity) {
    // The capacity is the larger of what the text needs and the minimum asked for.
    const int cap = std::max(capacityForLength(other->m_length), capacityForBytes(minCapacity));
    {
        Lock lock(gMutex());
        m_data = new char[cap];
    }
    m_capacity = cap;
    m_length = other->m_length;
    if (other->m_data)
        std::memcpy(m_data, other->m_data, m_length);
    m_data[m_length] = 0;
}

String::String(const char* text, int from, int to) {
    // to <= from gives an empty string with no buffer; the bounds are not clamped here, so callers
    // keep them inside text, as substring does.
    if (to > from)
        assignBytes(text + from, to - from);
}

String::String(char c, int minCapacity) {
    // At least 16 bytes, always room for the character and its NUL.
    const int cap = minCapacity > 16 ? capacityForBytes(minCapacity) : 16;
    {
        Lock lock(gMutex());
        m_data = new char[cap];
    }
    m_capacity = cap;
    m_length = 1;
    m_data[0] = c;
    m_data[1] = 0;
}

String::String(int n) { *this = n; }

String::String(double x) {
    char buf[40];
    // Nine significant digits in %g form: 1.0/3 gives "0.333333333", and 1e20 gives "1e+20".
    std::snprintf(buf, sizeof buf, "%.9g", x);
    assignBytes(buf, textLength(buf));
}

String::~String() {
    // Capacity 0 means a borrowed buffer or none, and neither is freed.
    if (m_capacity > 0) {
        Lock lock(gMutex());
        delete[] m_data;
    }
}

// Makes room for n bytes of text (a new buffer by the capacity rule when the
// current one is missing, borrowed or too small) and copies them in.
void String::assignBytes(const char* text, int n) {
    // A borrowed buffer (capacity 0) always triggers a new one, so borrowed text is never
    // overwritten.
    if (!m_data || m_capacity < n + 1) {
        const int cap = capacityForLength(n);
        char* buffer;
        {
            Lock lock(gMutex());
            buffer = new char[cap];
        }
        // The text is copied before the old buffer is freed, because it may lie inside that
        // buffer.
        std::memcpy(buffer, text, n);
        if (m_capacity > 0) {
            Lock lock(gMutex());
            delete[] m_data;
        }
        m_data = buffer;
        m_capacity = cap;
    } else {
        // memmove, because text may overlap this string's own buffer.
        std::memmove(m_data, text, n);
    }
    m_length = n;
    m_data[n] = 0;
}

void String::resize(int n) {
    const int cap = capacityForBytes(n);
    Lock lock(gMutex());
    // The new buffer always has at least 16 bytes, whatever n asks for.
    char* buffer = new char[std::max(cap, 16)];
    if (m_data) {
        // Shrinking keeps only what fits before the NUL, and the length shortens to match.
        const int keep = std::min(m_length, std::max(cap, 16) - 1);
        std::memcpy(buffer, m_data, keep);
        buffer[keep] = 0;
        m_length = keep;
    } else {
        buffer[0] = 0;
    }
    // A borrowed buffer is dropped, not freed.
    if (m_capacity > 0)
        delete[] m_data;
    m_data = buffer;
    m_capacity = std::max(cap, 16);
}

void String::ownBuffer() {
    // Only borrowed buffers are replaced, with room for the text and its NUL, so a later write
    // never touches the lender's text.
    if (m_capacity == 0)
        resize(m_length + 1);
}

void String::appendBytes(const char* text, int n) {
    if (n <= 0)
        return;
    const int newLength = m_length + n;
    // With no room for the NUL the buffer grows; capacity 0 always lands here, so appending to
    // borrowed text makes a copy first.
    if (newLength >= m_capacity)
        resize(newLength + 1);
    std::memmove(m_data + m_length, text, n);
    m_length = newLength;
    m_data[newLength] = 0;
}

void String::append(char c) {
    // Room is made for the character and the NUL.
    if (m_length + 1 >= m_capacity)
        resize(m_length + 2);
    m_data[m_length++] = c;
    m_data[m_length] = 0;
}

void String::append(const String& s) {
    // Appending to itself would read from the buffer that resize frees, so the text is copied
    // first.
    if (&s == this) {
        const String copy(s);
        appendBytes(copy.m_data, copy.m_length);
        return;
    }
    appendBytes(s.m_data, s.m_length);
}

void String::append(const char* s) {
    if (!s)
        return;
    // The text may lie in this string's own buffer, which a resize frees.
    if (m_data && s >= m_data && s < m_data + m_length + 1) {
        const String copy(s);
        appendBytes(copy.m_data, copy.m_length);
        return;
    }
    appendBytes(s, textLength(s));
}

String& String::operator+=(int n) {
    // 12 bytes hold "-2147483648" and its NUL.
    char buf[12];
    appendBytes(buf, formatInt(n, buf));
    return *this;
}

String& String::operator=(const String& other) {
    if (&other == this)
        return *this;
    // Assigning a string with no buffer empties this one through the null-text path, which keeps
    // its buffer.
    if (!other.m_data)
        return *this = static_cast<const char*>(nullptr);
    assignBytes(other.m_data, other.m_length);
    return *this;
}

String& String::operator=(String&& other) noexcept {
    if (&other != this) {
        if (m_capacity > 0) {
            Lock lock(gMutex());
            delete[] m_data;
        }
        m_data = std::exchange(other.m_data, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_length = std::exchange(other.m_length, 0);
    }
    return *this;
}

String& String::operator=(const char* text) {
    if (!text) {
        // Empties the string but keeps its buffer; a borrowed one is copied first so the lender's
        // text is left intact. With no buffer, none is made.
        if (m_data) {
            ownBuffer();
            m_data[0] = 0;
        }
        m_length = 0;
        return *this;
    }
    assignBytes(text, textLength(text));
    return *this;
}

String& String::operator=(char c) {
    const char text[2] = {c, 0};
    assignBytes(text, 1);
    return *this;
}

String& String::operator=(int n) {
    char buf[12];
    assignBytes(buf, formatInt(n, buf));
    return *this;
}

void String::setCharAt(int i, char c) {
    // Out-of-range indexes are ignored.
    if (i < 0 || i >= m_length)
        return;
    ownBuffer();
    m_data[i] = c;
}

void String::truncate(int n) {
    // A negative n, or one that would cut nothing, is ignored.
    if (n < 0 || n >= m_length)
        return;
    ownBuffer();
    m_length = n;
    m_data[n] = 0;
}

int String::hashValue() const {
    uint32_t hash = 0;
    for (int i = 0; i < m_length; ++i) {
        // Bytes above 0x7F are negative and spread their sign over all
        // higher bits.
        const auto b = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(m_data[i])));
        // Each byte is ORed into one of four byte lanes by its position modulo 4: "ab" gives 0x61
        // | 0x62 << 8, which is 0x6261.
        hash |= b << (8 * (i % 4));
    }
    return static_cast<int>(hash);
}

bool String::equals(Object& other) const {
    return other.typeof(type()) && equals(static_cast<const String&>(other));
}

// Case-sensitive, unlike compareTo and equalsIgnoreCase.
bool String::equals(const String& other) const { return std::strcmp(c_str(), other.c_str()) == 0; }

bool String::equalsIgnoreCase(const char* other) const {
    // A null other compares as "".
    return strcmpi(c_str(), other ? other : "") == 0;
}

int String::compareTo(const String& other) const { return strcmpi(c_str(), other.c_str()); }

bool String::startsWith(const char* prefix) const {
    const int n = textLength(prefix);
    // An empty or null prefix matches every string, even one with no buffer.
    if (n == 0)
        return true;
    return m_data && n <= m_length && std::memcmp(m_data, prefix, n) == 0;
}

bool String::endsWith(const char* suffix) const {
    const int n = textLength(suffix);
    if (n > m_length)
        return false;
    // The n == 0 check comes before m_data is used, so a string with no buffer ends with "".
    return n == 0 || std::memcmp(m_data + m_length - n, suffix, n) == 0;
}

int String::indexOf(char c) const {
    for (int i = 0; i < m_length; ++i)
        if (m_data[i] == c)
            return i;
    return -1;
}

int String::lastIndexOf(char c) const {
    for (int i = m_length - 1; i >= 0; --i)
        if (m_data[i] == c)
            return i;
    return -1;
}

String String::substring(int from) const { return substring(from, m_length); }

String String::substring(int from, int to) const {
    // Both ends are clamped: "hello".substring(-2, 9) gives "hello", and substring(3, 1) gives "".
    from = std::clamp(from, 0, m_length);
    to = std::clamp(to, 0, m_length);
    return String(c_str(), from, to);
}

bool String::typeof(const char* name) const {
    return strcmpi(name, "String") == 0 || Object::typeof(name);
}

String operator+(const String& a, const String& b) {
    // Capacity for both texts and the NUL is reserved up front, so the append needs no resize.
    String result(a, a.length() + b.length() + 1);
    result.append(b);
    return result;
}

String operator+(const String& a, const char* b) {
    const int n = b ? static_cast<int>(std::strlen(b)) : 0;
    String result(a, a.length() + n + 1);
    result.append(b);
    return result;
}

String operator+(const String& a, int n) {
    // Reserves 10 extra bytes; the append grows the buffer if a number needs more.
    String result(a, a.length() + 10);
    result += n;
    return result;
}

void swap(StringArray& array, int i, int j) {
    // Only the pointers move; no String is copied.
    String* t = array[i];
    array[i] = array[j];
    array[j] = t;
}

void qsortS(StringArray& array, int first, int last) {
    if (first >= last)
        return;
    // The pivot is held by pointer, and swaps move pointers, not strings, so it keeps naming the
    // same String throughout. Order ignores case, through compareTo.
    const String* pivot = array[(first + last) / 2];
    int i = first;
    int j = last;
    while (i <= j) {
        // The bounds stop each scan at the range's ends even when the pivot has been passed.
        while (i < last && array[i]->compareTo(*pivot) < 0)
            ++i;
        while (j > first && array[j]->compareTo(*pivot) > 0)
            --j;
        if (i <= j) {
            swap(array, i, j);
            ++i;
            --j;
        }
    }
    // Once i and j cross, first..j holds entries no greater than the pivot and i..last entries no
    // smaller, and each side is sorted on its own.
    if (first < j)
        qsortS(array, first, j);
    if (i < last)
        qsortS(array, i, last);
}

// An empty array gives last -1, which qsortS returns from at once.
void sortStringArray(StringArray& array) { qsortS(array, 0, array.length - 1); }

} // namespace lang
