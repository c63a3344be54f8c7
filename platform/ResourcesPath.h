// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace platform {

// The folder of the application's resources, absolute and without a
// trailing "/": PELMAROO_RESOURCES when it is set, else Resources/ beside
// the executable, else ../share/pelmaroo/ relative to it. "" when neither
// folder exists.
std::string resourcesFolder();

} // namespace platform

// Writes the resources folder's path into out, at most size bytes with the
// terminating NUL, and answers out. Every style gives the same UTF-8 path.
// The text is empty when there is no folder or its path does not fit: a cut
// path would name another folder.
char* GetResourcesPath(char* out, int size, int style);
