// SPDX-License-Identifier: MIT
#include "io/ByteArrayInputStream.h"
#include "io/StreamTokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using T = io::StreamTokenizer;

// A tokenizer over a copy of text, set up as the data-file reader sets it up.
class Tokens {
public:
    // The text is copied into m_bytes before the stream is made over its bytes, so the buffer
    // lives exactly as long as this object and the caller's string may go at once.
    explicit Tokens(const std::string& text, bool eolSignificant = false) : m_bytes(text) {
        m_stream = new io::ByteArrayInputStream(reinterpret_cast<unsigned char*>(m_bytes.data()),
                                                static_cast<int>(m_bytes.size()));
        m_tokenizer = new io::StreamTokenizer(m_stream);
        // The same setup for every test: ';' starts a comment, '"' opens a string, digits, '-' and
        // '.' start numbers, and line ends are plain white space unless eolSignificant asks for
        // them as tokens.
        m_tokenizer->commentChar(';');
        m_tokenizer->quoteChar('"');
        m_tokenizer->parseNumbers();
        m_tokenizer->eolIsSignificant(eolSignificant ? 1 : 0);
    }
    // The tokenizer was made over the stream, so it is released first.
    ~Tokens() {
        m_tokenizer->release();
        m_stream->release();
    }
    // A copy would release the same tokenizer and stream twice.
    Tokens(const Tokens&) = delete;
    Tokens& operator=(const Tokens&) = delete;

    io::StreamTokenizer& operator*() { return *m_tokenizer; }
    io::StreamTokenizer* operator->() { return m_tokenizer; }

    // Every token to the end of input, as text: "w:abc", "n:12", "EOL".
    std::vector<std::string> all() {
        std::vector<std::string> out;
        // At most 100 tokens, so a tokenizer that never reaches end of input fails the test
        // instead of hanging it.
        for (int i = 0; i < 100; ++i) {
            const int type = m_tokenizer->nextToken();
            // Checks that the returned type and the tokenType field always agree.
            EXPECT_EQ(type, m_tokenizer->tokenType);
            if (type == T::TokenEndOfInput) break;
            if (type == T::TokenWord)
                out.push_back("w:" + std::string(m_tokenizer->stringValue.c_str(),
                                                 m_tokenizer->stringValue.length()));
            else if (type == T::TokenNumber)
                out.push_back("n:" + std::string(lang::String(m_tokenizer->numberValue).c_str()));
            else
                out.push_back("EOL");
        }
        return out;
    }

private:
    std::string m_bytes;
    io::ByteArrayInputStream* m_stream;
    io::StreamTokenizer* m_tokenizer;
};

using V = std::vector<std::string>;

} // namespace

TEST(StreamTokenizer, NumberGrammar) {
    // The readings that the hand-written data files rely on.
    struct Case {
        const char* text;
        double value;
        const char* rest; // the token after the number, if any
    };
    // Worked readings: "5-3" gives -53, as a minus inside a number negates the whole of it;
    // "1.5.2" gives 15.2; "1x5" gives 1 and then the word "x5", while "0x1F" and "-x1F" read as
    // hex 31 and -31; in "42;c" the comment swallows "c".
    const Case cases[] = {
        {"5-3", -53, nullptr}, {"1.5.2", 15.2, nullptr}, {"-", -0.0, nullptr},
        {".", 0, nullptr},     {"0x1F", 31, nullptr},    {"-x1F", -31, nullptr},
        {"0x1f", 31, nullptr}, {"12abc", 12, "w:abc"},   {".5", 0.5, nullptr},
        {"3.", 3, nullptr},    {"0.25", 0.25, nullptr},  {"0x10", 16, nullptr},
        {"1x5", 1, "w:x5"},    {"0xAg", 10, "w:g"},      {"2.9", 2.9, nullptr},
        {"--7", -7, nullptr},  {"1.png", 1, "w:png"},    {"007", 7, nullptr},
        {"0x", 0, nullptr},    {"42;c", 42, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Tokens t(c.text);
        ASSERT_EQ(t->nextToken(), T::TokenNumber);
        EXPECT_EQ(t->numberValue, c.value);
        // EXPECT_EQ treats -0.0 and 0 as equal, so the sign is checked apart: a lone "-" gives
        // -0.0, while "." and "0x" give plain 0.
        EXPECT_EQ(std::signbit(t->numberValue), std::signbit(c.value));
        const V rest = t.all();
        // A null rest means the number must be the last token.
        EXPECT_EQ(rest, c.rest ? V{c.rest} : V{});
    }
}

TEST(StreamTokenizer, WordsStringsAndTheDataFileLine) {
    Tokens t("name \"a b\" ; a comment\r42");
    EXPECT_EQ(t->nextToken(), T::TokenWord);
    EXPECT_STREQ(t->stringValue.c_str(), "name");
    EXPECT_EQ(t->nextToken(), T::TokenWord);
    EXPECT_STREQ(t->stringValue.c_str(), "a b");
    EXPECT_EQ(t->nextToken(), T::TokenNumber);
    EXPECT_EQ(t->numberValue, 42);
    EXPECT_EQ(t->lineNumber, 2);
    EXPECT_EQ(t->nextToken(), T::TokenEndOfInput);

    struct Case {
        const char* text;
        V tokens;
    };
    // An empty string is still a word, an unclosed string runs to the end of input, ';' and line
    // ends inside quotes are kept, a quote inside a word splits it, byte 0xE9 is a word character
    // and byte 1 separates like a blank.
    const Case cases[] = {
        {"image-01.png x.5", {"w:image-01.png", "w:x.5"}},
        {"\"\"", {"w:"}},
        {"\"abc def", {"w:abc def"}},
        {"\"a;b\rc\"d", {"w:a;b\rc", "w:d"}},
        {"a\"b\"c", {"w:a", "w:b", "w:c"}},
        {"\xE9t\xE9 \x01x", {"w:\xE9t\xE9", "w:x"}},
        {"", {}},
        {" \t\r\n ", {}},
        {"; only a comment", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Tokens tt(c.text);
        EXPECT_EQ(tt.all(), c.tokens);
    }
}

TEST(StreamTokenizer, EveryEndOfInputSetsTokenType) {
    // Trailing blanks end the input inside the skip over white space; the
    // token type must still say end of input, not repeat the word.
    const char* texts[] = {"abc   ", "abc\r", "abc ; comment", "abc", "\"abc\" \n"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Tokens t(text);
        EXPECT_EQ(t->nextToken(), T::TokenWord);
        // End of input is sticky: three more calls all answer it and print as "EOF".
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(t->nextToken(), T::TokenEndOfInput);
            EXPECT_EQ(t->tokenType, T::TokenEndOfInput);
            EXPECT_STREQ(t->toString().c_str(), "EOF");
        }
    }
}

TEST(StreamTokenizer, CommentsEndAtCarriageReturnOrLineFeed) {
    // Files saved on Linux end their lines with a line feed alone; a comment
    // that ran on to the next carriage return would swallow the rest.
    struct Case {
        const char* text;
        V tokens;
        int lastLine;
    };
    const Case cases[] = {
        {"; c\r7", {"n:7"}, 2},
        {"; c\n7", {"n:7"}, 2},
        {"; c\r\n7", {"n:7"}, 2},
        {"1 ; c\n2 ; d\n3", {"n:1", "n:2", "n:3"}, 3},
        {"1;c\r\n;d\r\n2", {"n:1", "n:2"}, 3},
        {"a\nb\r\nc\rd", {"w:a", "w:b", "w:c", "w:d"}, 4},
        {"a\n\nb", {"w:a", "w:b"}, 3},
        {"a\r\rb", {"w:a", "w:b"}, 3},
        {"a\r\n\r\nb", {"w:a", "w:b"}, 3},
        {"a\n\rb", {"w:a", "w:b"}, 3},
        {"\"x\ny\"\nz", {"w:x\ny", "w:z"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Tokens t(c.text);
        EXPECT_EQ(t.all(), c.tokens);
        EXPECT_EQ(t->lineNumber, c.lastLine);
    }
}

TEST(StreamTokenizer, SignificantLineEndsAreCarriageReturnsOnly) {
    Tokens t("a\rb\nc\r\nd", true);
    EXPECT_EQ(t.all(), (V{"w:a", "EOL", "w:b", "w:c", "EOL", "w:d"}));
    EXPECT_EQ(t->lineNumber, 4);

    Tokens eol("x\r", true);
    eol->nextToken();
    EXPECT_EQ(eol->nextToken(), T::TokenEndOfLine);
    EXPECT_STREQ(eol->toString().c_str(), "EOL");
}

TEST(StreamTokenizer, ClassTableAndTextOfTokens) {
    Tokens t("w 2.5");
    EXPECT_EQ(t->characterType(';'), T::ClassComment);
    EXPECT_EQ(t->characterType('"'), T::ClassQuote);
    EXPECT_EQ(t->characterType('-'), T::ClassNumeric);
    EXPECT_EQ(t->characterType(13), T::ClassEndOfLine);
    // Line feed is white space, while carriage return has its own end-of-line class.
    EXPECT_EQ(t->characterType(10), T::ClassWhite);
    EXPECT_EQ(t->characterType(32), T::ClassWhite);
    EXPECT_EQ(t->characterType(33), T::ClassWord);
    EXPECT_EQ(t->characterType(255), T::ClassWord);
    // Codes outside 0 to 255 have no class and answer 0.
    EXPECT_EQ(t->characterType(256), 0);
    EXPECT_EQ(t->characterType(-1), 0);
    // Setters given out-of-range codes leave the table alone: 255 stays a word character even
    // though 250 to 260 were asked to be white.
    t->commentChar(300);
    t->quoteChar(-5);
    t->whiteSpaceChars(250, 260);
    EXPECT_EQ(t->characterType(255), T::ClassWord);

    t->nextToken();
    EXPECT_STREQ(t->toString().c_str(), "w");
    t->nextToken();
    EXPECT_STREQ(t->toString().c_str(), "2.5");
    EXPECT_TRUE(t->typeof("streamtokenizer"));
}

// A string opened by ' is closed by the '"' quote character, not only by its own.
TEST(StreamTokenizer, AnyQuoteCharacterClosesAString) {
    Tokens t("'abc\" x");
    t->quoteChar('\'');
    EXPECT_EQ(t.all(), (V{"w:abc", "w:x"}));
}
