// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>

namespace lang {
class String;
}

// Small desktop services reached by plain functions, so that their callers
// need no platform code. Every one hides its failures. None holds a lock;
// all may be called from any thread.
namespace platform_independent {

// Whether the system version has been asked, and its answer. Written once,
// by the first IsMacOSX; every caller writes the same answer.
extern std::atomic<uint8_t> gGestalted;
extern std::atomic<uint8_t> gMacOSX;

// Opens a web address in the user's browser. A text without "://" gets
// "http://" in front; the first line feed and then the first carriage return
// are taken out. Only a well-formed http or https address is opened, through
// xdg-open, and nothing is waited for. The second argument is not used.
void LaunchURL(const char* url, unsigned long);

// A path without any "/" counts as existing without looking; otherwise
// whether a file or folder exists there.
bool FileExists(const char* path);

// The face of the interface texts.
const char* FontName();

// Whether text is drawn anti-aliased.
bool FontSmoothing();

// Write the user's decimal point, respectively thousands separator, as one
// character and a NUL into buf, which must hold 2 bytes. The size is not
// used.
void GetDecimalSeparator(char* buf, unsigned long size);
void GetThousandsSeparator(char* buf, unsigned long size);

// Whether the system is recent enough for the program; it always is.
bool IsMacOSX();

// The separator wherever folder and file names are joined.
const char* PathSeparator();

// The pixel depth of the window's drawing surface.
int ScreenDepth(void* window);

// Asks the desktop to show the picture file at path. Nothing is asked when
// there is no such file; the desktop's answer is not awaited. Always answers
// 0; the second argument is not used.
int SetDesktopImage(lang::String& path, int);

} // namespace platform_independent
