// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace lang {

class StringArray;

// 8-bit text with an explicit length and a buffer capacity. The bytes carry
// no character set of their own: the toolkit draws them as Windows Latin-1.
//
// A buffer made for a text of length n holds the smallest multiple of 16
// above n; one made for at least m bytes holds m rounded up to 16. A string
// with capacity 0 owns no buffer: it is empty or borrows a literal, which it
// never writes and copies on the first change.
//
// A string is used by one thread at a time.
class String : public Object {
public:
    String() = default;
    String(const char* text, int borrow = 0);
    String(const String& other);
    String(String&& other) noexcept;
    String(const String& other, int minCapacity);
    String(const String* other, int minCapacity);
    // The bytes text[from] to text[to - 1]; empty when to <= from.
    String(const char* text, int from, int to);
    String(char c, int minCapacity);
    explicit String(int n);
    explicit String(double x);
    ~String() override;

    int length() const { return m_length; }
    int capacity() const { return m_capacity; }
    int charAt(int i) const { return static_cast<unsigned char>(m_data[i]); }
    operator const char*() const { return m_data ? m_data : ""; }
    const char* c_str() const { return m_data ? m_data : ""; }
    bool isBorrowed() const { return m_data && m_capacity == 0; }

    int hashValue() const override;
    bool equals(Object& other) const override;
    bool equals(const String& other) const;
    bool equalsIgnoreCase(const char* other) const;
    int compareTo(const String& other) const;
    bool startsWith(const char* prefix) const;
    bool endsWith(const char* suffix) const;
    int indexOf(char c) const;
    int lastIndexOf(char c) const;
    String substring(int from) const;
    String substring(int from, int to) const;
    String toString() override { return *this; }
    bool typeof(const char* name) const override;
    static const char* type() { return "String"; }

    // Text id of the first resource file of the chain; "" when it has none.
    static String getResourceString(unsigned int id);

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text);
    String& operator=(char c);
    String& operator=(int n);

    void resize(int n);
    void append(char c);
    void append(const String& s);
    void append(const char* s);
    String& operator+=(char c) { append(c); return *this; }
    String& operator+=(const String& s) { append(s); return *this; }
    String& operator+=(const char* s) { append(s); return *this; }
    String& operator+=(int n);
    void setCharAt(int i, char c);
    void truncate(int n);

    // Every reallocation of any string's buffer happens under this monitor.
    static Object& gMutex();

    // Buffer sizes of the capacity rule.
    static int capacityForLength(int n) { return (n + 16) & ~15; }
    static int capacityForBytes(int m) { return (m + 15) & ~15; }

private:
    void assignBytes(const char* text, int n);
    void appendBytes(const char* text, int n);
    void ownBuffer();

    char* m_data = nullptr;
    int32_t m_capacity = 0;
    int32_t m_length = 0;
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const String& a, int n);

// Sorts the array's string pointers in place, ascending by compareTo (case
// ignored); equal strings end in no defined order.
void sortStringArray(StringArray& array);
void qsortS(StringArray& array, int first, int last);
void swap(StringArray& array, int i, int j);

} // namespace lang
