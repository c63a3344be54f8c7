// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"

#include <cstdint>

namespace io {

class InputStream;

// Splits a byte stream into words, quoted strings, numbers and (optionally)
// line ends. Every byte value has a character class; bytes are taken one by
// one, with no character-set decoding. Callers read the public fields after
// each nextToken().
//
// The carriage return is the end-of-line character. The line feed stays
// white space, but it also ends a comment, so that files written with
// line-feed line ends keep the lines after a comment. lineNumber counts a
// carriage return, and a line feed that does not follow a carriage return,
// so CR, LF and CR LF files all count one per line.
//
// A tokenizer is used by one thread at a time.
class StreamTokenizer : public lang::Object {
public:
    enum ClassT : unsigned char {
        ClassWord = 0,
        ClassWhite = 1,
        ClassNumeric = 2,
        ClassComment = 3,
        ClassEndOfLine = 5,
        ClassQuote = 6,
    };
    enum TokenT : int32_t {
        TokenEndOfInput = -1,
        TokenEndOfLine = -2,
        TokenNumber = -3,
        TokenWord = -4,
    };

    // Takes a reference to the stream; releases it (without closing it) when
    // destroyed.
    explicit StreamTokenizer(InputStream* stream);
    ~StreamTokenizer() override;
    StreamTokenizer(const StreamTokenizer&) = delete;
    StreamTokenizer& operator=(const StreamTokenizer&) = delete;

    // The class setters take bytes 0 to 255 and ignore any other value.
    void whiteSpaceChars(int low, int high);
    void commentChar(int c);
    void quoteChar(int c);
    // "0" to "9", "-" and "." become numeric.
    void parseNumbers();
    void eolIsSignificant(unsigned char on) { m_eolSignificant = on; }
    // The class of byte c; 0 for any value outside 0 to 255.
    int characterType(int c) const;

    // Reads the next token, stores its type in tokenType and answers it.
    int nextToken();
    lang::String toString() override;
    bool typeof(const char* name) const override;

    int32_t lineNumber = 1;
    lang::String stringValue;
    double numberValue = 0;
    int32_t tokenType = 0;

private:
    int readChar();
    void skipComment();
    void readNumber();
    bool isClass(int c, ClassT cls) const { return c >= 0 && c < 256 && m_classes[c] == cls; }

    unsigned char m_eolSignificant = 0;
    unsigned char m_classes[256];
    int32_t m_peekChar = -1;
    InputStream* m_stream;
    // The byte read before the last one, to tell a line feed that ends a
    // CR LF pair from one that ends a line by itself.
    int32_t m_lastRead = -1;
    int32_t m_beforeLastRead = -1;
};

} // namespace io
