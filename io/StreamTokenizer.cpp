// SPDX-License-Identifier: MIT
#include "io/StreamTokenizer.h"

#include "io/InputStream.h"
#include "lang/Exception.h"
#include "platform/Shims.h"

#include <cstring>

namespace io {

namespace {
constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;

// Any other byte answers 0; readNumber passes only digits here, and letters only once hex is set.
int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

bool isHexLetter(int c) {
    return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
} // namespace

StreamTokenizer::StreamTokenizer(InputStream* stream) : m_stream(stream) {
    // The reference taken here is dropped in the destructor.
    m_stream->addRef();
    // Every byte starts as a word byte, 0 to 32 then become white, and carriage return, inside
    // that range, is set last so that it ends lines.
    std::memset(m_classes, ClassWord, sizeof m_classes);
    whiteSpaceChars(0, 32);
    m_classes[kCarriageReturn] = ClassEndOfLine;
}

StreamTokenizer::~StreamTokenizer() {
    m_stream->release();
}

void StreamTokenizer::whiteSpaceChars(int low, int high) {
    // A range reaching outside 0 to 255 is ignored whole, not cut; low above high changes nothing.
    if (low < 0 || high > 255) return;
    for (int c = low; c <= high; ++c)
        m_classes[c] = ClassWhite;
}

void StreamTokenizer::commentChar(int c) {
    if (c >= 0 && c < 256) m_classes[c] = ClassComment;
}

void StreamTokenizer::quoteChar(int c) {
    if (c >= 0 && c < 256) m_classes[c] = ClassQuote;
}

void StreamTokenizer::parseNumbers() {
    for (int c = '0'; c <= '9'; ++c)
        m_classes[c] = ClassNumeric;
    m_classes[static_cast<unsigned char>('-')] = ClassNumeric;
    m_classes[static_cast<unsigned char>('.')] = ClassNumeric;
}

int StreamTokenizer::characterType(int c) const {
    return c >= 0 && c < 256 ? m_classes[c] : 0;
}

int StreamTokenizer::readChar() {
    // Shifting the previous byte on every read is what lets nextToken see whether a line feed
    // follows a carriage return.
    m_beforeLastRead = m_lastRead;
    m_lastRead = m_stream->read();
    return m_lastRead;
}

// Leaves the end-of-line character (or the end of input) held.
void StreamTokenizer::skipComment() {
    while (m_peekChar != -1 && m_peekChar != kLineFeed && !isClass(m_peekChar, ClassEndOfLine))
        m_peekChar = readChar();
}

int StreamTokenizer::nextToken() {
    // A held -1 means nothing is held: at the start and after an end-of-line token. At the end of
    // input each call asks the stream again.
    if (m_peekChar == -1) m_peekChar = readChar();
    if (isClass(m_peekChar, ClassComment)) skipComment();

    while (isClass(m_peekChar, ClassWhite) ||
           (!m_eolSignificant && isClass(m_peekChar, ClassEndOfLine))) {
        // The held byte is counted as it is passed over: in CR LF the CR counts, and the LF, read
        // with the CR before it, does not.
        if (isClass(m_peekChar, ClassEndOfLine) ||
            (m_peekChar == kLineFeed && m_beforeLastRead != kCarriageReturn))
            ++lineNumber;
        m_peekChar = readChar();
        if (m_peekChar == -1) return tokenType = TokenEndOfInput;
        if (isClass(m_peekChar, ClassComment)) skipComment();
    }

    if (m_peekChar == -1) return tokenType = TokenEndOfInput;

    switch (m_classes[m_peekChar]) {
    case ClassWord:
        tokenType = TokenWord;
        // Numeric bytes continue a word, so with parseNumbers on "a1.5" is one word; the byte that
        // ends it stays held.
        stringValue = static_cast<char>(m_peekChar);
        for (;;) {
            m_peekChar = readChar();
            if (!isClass(m_peekChar, ClassWord) && !isClass(m_peekChar, ClassNumeric)) break;
            stringValue.append(static_cast<char>(m_peekChar));
        }
        break;
    case ClassQuote:
        tokenType = TokenWord;
        // Any quote-class byte closes the string, not only the opening one; line ends inside are
        // kept, and the end of input closes it quietly.
        stringValue = "";
        for (;;) {
            m_peekChar = readChar();
            if (m_peekChar == -1) break;
            if (isClass(m_peekChar, ClassQuote)) {
                m_peekChar = readChar();
                break;
            }
            stringValue.append(static_cast<char>(m_peekChar));
        }
        break;
    case ClassEndOfLine:
        ++lineNumber;
        tokenType = TokenEndOfLine;
        m_peekChar = -1;
        break;
    case ClassNumeric:
        readNumber();
        tokenType = TokenNumber;
        break;
    default:
        throw new lang::Exception("Invalid character type");
    }
    return tokenType;
}

// One run of characters from the held numeric character on. A "-" anywhere
// makes the whole number negative, the last "." places the point, and an "x"
// read while the value is still 0 switches to hexadecimal, so 5-3 is -53,
// 1.5.2 is 15.2 and -x1F is -31. The data files rely on these readings.
void StreamTokenizer::readNumber() {
    double sum = 0;
    int digits = 0;
    // point is the number of digits before the last ".", so digits - point counts the fraction
    // digits.
    int point = -1;
    bool negative = false;
    bool hex = false;
    int c = m_peekChar;
    for (;;) {
        if (c == '-') {
            negative = true;
        } else if (c == '.') {
            point = digits;
        } else if (c == 'x') {
            hex = true;
        } else {
            ++digits;
            sum = hex ? sum * 16 + hexValue(c) : sum * 10 + (c - '0');
        }
        c = readChar();
        // An "x" is taken only while the value is 0, so "0x1F" and "x1F" both read as 31; the
        // first byte outside the run stays held.
        if (!(isClass(c, ClassNumeric) || (c == 'x' && sum == 0) || (hex && isHexLetter(c)))) break;
    }
    m_peekChar = c;
    // For "1.25", digits is 3 and point 1, so 125 is divided by 10 twice. A lone "." reads as 0.
    if (point >= 0) {
        // One division per fraction digit, in this order, fixes the rounding
        // of every value.
        for (int i = digits - point; i > 0; --i)
            sum /= 10;
    }
    numberValue = negative ? -sum : sum;
}

lang::String StreamTokenizer::toString() {
    switch (tokenType) {
    case TokenEndOfLine:
        return lang::String("EOL");
    case TokenEndOfInput:
        return lang::String("EOF");
    case TokenWord:
        return stringValue;
    case TokenNumber:
        return lang::String(numberValue);
    default:
        // Before the first nextToken, tokenType is 0 and this answers an empty string.
        return lang::String();
    }
}

bool StreamTokenizer::typeof(const char* name) const {
    return strcmpi(name, "StreamTokenizer") == 0 || Object::typeof(name);
}

} // namespace io
