// SPDX-License-Identifier: MIT
#pragma once

#include <string>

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

// Whether XDG_CURRENT_DESKTOP names a desktop that setDesktopPicture knows
// how to ask; where it does not, a request asks nothing, and the caller
// tells the user where the picture is instead.
bool desktopCanBeAsked();

// Removes the file at absolutePath, written into temporaryFolder(), once
// the requests made so far have been carried out (at once when none waits):
// for a copy of a picture that was there only for them.
void removeAfterDesktopRequests(const std::string& absolutePath);

// Waits until every request made so far has been carried out.
void finishDesktopRequests();

} // namespace platform
