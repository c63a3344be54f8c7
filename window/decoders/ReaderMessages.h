// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// What the picture readers say about a picture: libpng's and libjpeg's
// messages, and the readers' own reasons for refusing one. The game lets
// them go to standard error, one line each; a tool that says why in its
// own words (jigpack) holds a ReaderMessages::Catch around a read and has
// them kept there instead.
//
// Threads: a catch holds what is said on the thread that made it, while it
// lives; reads on other threads still print.
class ReaderMessages {
public:
    // A line of a picture library, as it would print it.
    static void library(const std::string& line);
    // A reader's reason for refusing a picture. Printed as "<format>:
    // <reason>; picture refused"; kept as the reason alone.
    static void refused(const char* format, const std::string& reason);
    // Whether a picture of w x h pixels is one a surface may hold; where it
    // is too large, the format's reader refuses it saying so (a side of 0
    // is no size at all, not one too large, and goes unsaid).
    static bool sizeAllowed(const char* format, long long w, long long h);

    class Catch {
    public:
        Catch();
        ~Catch();
        Catch(const Catch&) = delete;
        Catch& operator=(const Catch&) = delete;

        // What was said since the catch was made, oldest first; after a
        // refusal its reason is the last.
        const std::vector<std::string>& lines() const { return m_lines; }

    private:
        friend class ReaderMessages;
        Catch* m_outer;
        std::vector<std::string> m_lines;
    };

private:
    static void say(const std::string& kept, const std::string& printed);
};
