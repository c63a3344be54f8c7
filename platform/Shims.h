// SPDX-License-Identifier: MIT
#pragma once

// Small free functions with the classic desktop names that the class library
// and the layers above call for platform work.

#include <cstdint>

namespace lang {
class String;
}

namespace platform {
class Semaphore;
class Surface;
class Window;
struct CriticalRegion;
struct Rect;
} // namespace platform

// A window of the desktop, as the windows' shims take it.
using WindowRef = platform::Window*;

// --- Main task -------------------------------------------------------------

// Runs fn(arg) on the main task and waits for its result; on the main task
// fn is called directly. The caller blocks until the main task serves it, so
// the main task must never wait for a monitor the caller holds.
void* CallFromMainTask(void* (*fn)(void*), void* arg);

// --- Alerts ----------------------------------------------------------------

// MessageBox types with buttons of their own; any other type shows OK alone.
inline constexpr unsigned long kMessageBoxOkCancel = 1;
inline constexpr unsigned long kMessageBoxYesNo = 4;
// A type of our own: Quit and Cancel, with Cancel the default.
inline constexpr unsigned long kMessageBoxQuitCancel = 7;

// A flag of our own, added to any type: the caption and the text are UTF-8
// (a platform::MessageText), not the program's Windows-1252 bytes.
inline constexpr unsigned long kMessageBoxUtf8 = 0x10000;

// Answers of MessageBox.
inline constexpr int kMessageBoxDefault = 1;
inline constexpr int kMessageBoxCancel = 2;
inline constexpr int kMessageBoxYes = 6;

// Shows a modal alert on the main task, from any thread, and answers the
// button pressed: 1 for the default button (6 with type 4, "Yes"), and for
// "Quit" with type 7; 2 for the cancel button ("No" with type 4). The
// caption is the alert's bold message and the text its explanation, both
// shown whole. The window is not used.
int MessageBox(void* window, const char* text, const char* caption, unsigned long type);
int MessageBox(void* window, const lang::String& text, const char* caption, unsigned long type);

// The record SafeMessageBox reads.
struct MessageBoxRequest {
    long reserved;
    unsigned long type;
    const char* caption;
    const char* text;
};

// Main task only: shows the alert of a MessageBoxRequest and answers the
// MessageBox result as a pointer-sized integer. Shaped for CallFromMainTask.
void* SafeMessageBox(void* request);

// --- Sleeping and time -----------------------------------------------------

// On the main task runs the event loop for ms milliseconds, so events are
// dispatched meanwhile; on any other thread just sleeps.
void Sleep(long ms);

// Runs the event loop (on other threads: sleeps) until seconds have passed on
// the program's clock, and answers the last clock reading.
int32_t SleepWithEvents(double seconds);

// The program's millisecond clock, counted from process start; only
// differences of readings mean anything.
int32_t timeGetTime();

// --- Critical sections -----------------------------------------------------

// A critical section is known by an id its user keeps. An id that does not
// name a live region (null, a placeholder, a deleted one) is made into one by
// the first EnterCriticalSection. Regions are recursive for their owner.
using CriticalSectionId = platform::CriticalRegion*;

void InitializeCriticalSection(CriticalSectionId* id);
void EnterCriticalSection(CriticalSectionId* id);
// Leaving a region the calling thread does not hold does nothing.
void LeaveCriticalSection(CriticalSectionId* id);
void DeleteCriticalSection(CriticalSectionId* id);

// --- Atomic counters and waiting -------------------------------------------

// Atomic increment and decrement; each answers the new value.
long InterlockedIncrement(long* p);
long InterlockedDecrement(long* p);

// Results of WaitForSingleObject.
inline constexpr long kWaitSignalled = 0;
inline constexpr long kWaitTimedOut = 0x102;

// Waits at most ms milliseconds on the semaphore (0x7FFFFFFF and above: no
// limit; 0: no wait). On the main task the wait keeps serving blocking
// main-task calls.
long WaitForSingleObject(platform::Semaphore* semaphore, unsigned long ms);

// A number for the calling thread, never 0 and never given to another
// thread of the process.
unsigned long GetCurrentThreadId();

// --- Offscreen worlds ------------------------------------------------------

// A new offscreen world of the bounds' size, 32 bits per pixel, cleared to
// 0; the caller owns it. Made on the calling thread, which may be any.
// Null when the size is empty or not allowed, or the memory cannot be had.
platform::Surface* CreateGWorld(const platform::Rect& bounds);
// The making itself, shaped for CallFromMainTask: bounds points to a
// platform::Rect; answers the new world as CreateGWorld does.
void* RemoteCallCreateGWorld(void* bounds);

// --- Output, strings and bits ----------------------------------------------

// Writes text to standard error as UTF-8, which it is expected to be: a
// byte that is not (a path's, say) is written as U+FFFD, so that every line
// the program writes reads as UTF-8 wherever it is shown. Nothing else is
// changed, '%' among them.
void OutputDebugString(const char* text);

// Compares byte by byte, each byte taken as a signed 8-bit value lower-cased
// with tolower, so bytes 0x80 to 0xFF sort before all ASCII. Answers -1, 0 or 1.
int strcmpi(const char* a, const char* b);

namespace lang {
// A logical right shift, despite the name: the random generators rely on it.
// n is taken modulo 64, and a shift of 32 or more gives 0.
inline unsigned int _rotr(unsigned int value, int n) {
    const unsigned int s = static_cast<unsigned int>(n) & 63u;
    return s >= 32 ? 0u : value >> s;
}
} // namespace lang

// --- Windows and quitting --------------------------------------------------

// Whether the window is collapsed (the desktop's minimised state); false for
// no window. From any thread.
bool IsIconic(WindowRef window);

// Ends the application's event loop; the code is not used.
void PostQuitMessage(long code);
