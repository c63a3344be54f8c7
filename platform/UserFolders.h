// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The user's pictures folder: XDG_PICTURES_DIR of the user-dirs file
// ($XDG_CONFIG_HOME/user-dirs.dirs, by default ~/.config/user-dirs.dirs),
// else ~/Pictures. The folder is not created. "" when the user has no home
// folder that we can find.
std::string picturesFolder();
// The user-dirs file names a dozen folders: a larger one than this is not
// read, nor is one that is not a regular file.
inline constexpr std::uint64_t kMaxUserDirsBytes = std::uint64_t(1) << 20;

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config. The folder is not created. "" when the user has no
// home folder that we can find.
std::string configFolder();

// A folder for files that need not outlive the session: $XDG_RUNTIME_DIR
// when it is a folder of ours that nobody else may enter; else a private
// (0700) folder with a unique name made under the user's cache folder, or
// in the shared temporary folder ($TMPDIR when it is an absolute path, else
// /tmp) when that fails. A made folder is reused until
// removeTemporaryFile takes it away with its last file. It is locked
// (flock) before it is answered, and stays locked while this run may write
// there, so that the sweep of another run leaves it alone; one that a sweep
// took before it could be locked is given up for another. "" when there is
// none to be had.
std::string temporaryFolder();

// Removes a file written into temporaryFolder(). A folder that
// temporaryFolder made goes with its last file, so that none is left in the
// cache folder for good; the next call makes another.
void removeTemporaryFile(const std::string& path);

// Replaces the file at path with size bytes so that, whatever happens, it
// holds either its old contents or all of the new ones: the bytes go to a
// new file with a unique name in the same folder, which is synced and then
// renamed over path. Answers whether path now holds the bytes; when not, the
// temporary file is gone again.
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size);

// Removes what writeFileAtomically left beside path in a process that ended
// between its write and its rename: the temporary files of path whose
// process no longer exists. Those of running processes and every other file
// stay. Answers how many were removed.
int removeStaleTemporaries(const std::string& path);

// Removes what runs of the program that have ended left in the temporary
// folders: the files of the given names (plain names, no folders) in
// $XDG_RUNTIME_DIR when temporaryFolder would use it, and each folder that
// temporaryFolder made, under the cache folder and in the shared temporary
// folder, with the files of those names in it; also what
// writeFileAtomically left writing them in a process that no longer exists.
// The newest of the files of those names (by the time it was written)
// stays, wherever it is: the desktop may still show it. A made folder goes
// only when nothing else is left in it, and never while the run that made
// it still uses it. Nothing else is touched: no file of another name, type
// or owner, nothing behind a symbolic link, nor $XDG_RUNTIME_DIR itself.
//
// Only a run that holds the instance lock of lockedFolder sweeps (it takes
// the lock for the run as InstanceLock::holdForRun does): a copy that
// cannot be sure that it runs alone removes nothing. Answers how many files
// and folders were removed.
int removeTemporaryLeftovers(const std::string& lockedFolder,
                             const std::vector<std::string>& names);

// Makes the folder and any missing parents, private to the user as the
// base directory rules ask; answers whether the folder is there.
bool makeFolders(const std::string& folder);

} // namespace platform
