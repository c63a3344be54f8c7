// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace platform {

// The file:// address of an absolute path; every byte but letters, digits,
// "-._~" and '/' is percent-encoded, so any file name survives.
std::string fileUri(const std::string& absolutePath);

// Asks the desktop named first in XDG_CURRENT_DESKTOP that we know how to
// ask to show the picture file at absolutePath:
// - GNOME, Unity and Budgie (org.gnome.desktop.background): gsettings sets
//   the light and the dark picture;
// - KDE: plasma-apply-wallpaperimage;
// - XFCE: xfconf-query sets last-image of every monitor and workspace that
//   xfdesktop has recorded (those it lists under /backdrop/).
// Any other desktop gets nothing. Programs are started through spawner();
// their failures stay silent.
//
// Requests are carried out one after another, in the order they were made,
// by a thread of their own: the programs of one request have ended before
// those of the next start, so the desktop ends on the picture asked for
// last. The call itself returns at once.
void setDesktopPicture(const std::string& absolutePath);

// Asks the desktop to show the picture file at absolutePath afresh: a
// desktop already showing a file of that name would not read it again, so
// it is first shown a copy of the picture, bytes, written as copyName into
// temporaryFolder(), and then the file itself; the copy goes after that.
// Where the copy cannot be written, the desktop is shown the file alone.
//
// The copy is written only when the request's turn comes, and is gone
// before the next request writes its own: one copy at most is there, and it
// is the last one the desktop was told to show, so that a run ending at any
// moment never leaves the desktop naming a file that is gone. A request of
// this kind that has not begun when another is made gives way to it (the
// desktop would end on the later picture anyway); the one under way is
// carried out to its end. Nothing is asked where desktopCanBeAsked() is
// false.
void setDesktopPictureAfresh(const std::string& absolutePath, const std::string& copyName,
                             std::vector<unsigned char> bytes);

// Whether XDG_CURRENT_DESKTOP names a desktop that setDesktopPicture knows
// how to ask; where it does not, a request asks nothing, and the caller
// tells the user where the picture is instead.
bool desktopCanBeAsked();

// Waits until every request made so far has been carried out.
void finishDesktopRequests();

} // namespace platform
