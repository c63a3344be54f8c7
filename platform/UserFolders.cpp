// SPDX-License-Identifier: MIT
#include "platform/UserFolders.h"

#include "platform/InstanceLock.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (isAbsolute(home))
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        isAbsolute(found->pw_dir))
        return found->pw_dir;
    return "";
}

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are invalid and ignored), else the given folder under home.
std::string baseFolder(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    if (isAbsolute(value))
        return value;
    const std::string home = homeFolder();
    return home.empty() ? "" : home + underHome;
}

// One line of user-dirs.dirs in the form xdg-user-dirs writes:
//     XDG_PICTURES_DIR="$HOME/Some Folder"   or   XDG_PICTURES_DIR="/abs/path"
// A backslash takes the next byte literally. Nothing is expanded: a line
// with any other '$', or not in this form, is not ours and is skipped.
std::optional<std::string> picturesDirOfLine(const std::string& line, const std::string& home) {
    constexpr const char kKey[] = "XDG_PICTURES_DIR";
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, sizeof kKey - 1, kKey) != 0)
        return std::nullopt;
    i += sizeof kKey - 1;
    auto skipBlanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
    };
    skipBlanks();
    if (i >= line.size() || line[i++] != '=')
        return std::nullopt;
    skipBlanks();
    if (i >= line.size() || line[i++] != '"')
        return std::nullopt;

    std::string path;
    if (line.compare(i, 5, "$HOME") == 0) {
        i += 5;
        if (i >= line.size() || (line[i] != '/' && line[i] != '"'))
            return std::nullopt;
        if (home.empty())
            return std::nullopt;
        path = home;
    } else if (i >= line.size() || line[i] != '/') {
        return std::nullopt;
    }
    for (;; ++i) {
        if (i >= line.size())
            return std::nullopt; // no closing quote
        char c = line[i];
        if (c == '"')
            break;
        if (c == '$' || c == 0)
            return std::nullopt;
        if (c == '\\') {
            if (++i >= line.size())
                return std::nullopt;
            c = line[i];
            if (c == 0)
                return std::nullopt;
        }
        path += c;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isPrivateFolderOfOurs(const std::string& path) {
    struct stat st;
    return isAbsolute(path.c_str()) && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == geteuid() && (st.st_mode & 077) == 0 &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

std::string makeUniqueFolder(std::string pattern) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

// Never destroyed: the program may end while another thread writes a
// picture there.
std::mutex gMadeMutex;
std::string& gMadeFor = *new std::string;    // the cache folder the made folder was asked for
std::string& gMadeFolder = *new std::string; // guarded by gMadeMutex
int gMadeLock = -1;                          // gMadeFolder, open and locked; guarded by gMadeMutex

void letGoOfMadeFolder() {
    if (gMadeLock >= 0) close(gMadeLock);
    gMadeLock = -1;
}

// A folder made from pattern, locked (gMadeLock) before it is answered;
// gMadeMutex is held. The sweep of another copy of the game may take a
// folder in the moment between its making and its lock: the sweep locks a
// folder before it takes anything, so a folder locked here and still found
// under its name is ours until the lock goes, and any other is given up for
// a new one. A lock the file system does not give leaves the folder to the
// settings folder's lock alone. "" when none can be made.
std::string makeLockedFolder(const std::string& pattern) {
    // Each lost race costs one sweep's moment; a few in a row do not happen.
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string made = makeUniqueFolder(pattern);
        if (made.empty()) return "";
        const int fd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) continue;
            return made;
        }
        int locked;
        do
            locked = flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            close(fd);
            // A sweep holds it, and takes it away.
            if (error == EWOULDBLOCK) continue;
            return made;
        }
        struct stat opened, named;
        if (fstat(fd, &opened) == 0 && lstat(made.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            gMadeLock = fd;
            return made;
        }
        close(fd);
    }
    return "";
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The start of the name of every temporary file of path, in path's folder:
// the whole name is this, the writer's process id, '-' and a count.
std::string temporaryStem(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // Cut long names so the temporary name stays within the name limit.
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 180);
    return "." + name + ".tmp-";
}

// The process id of a temporary file's name after its stem: digits, '-' and
// digits, nothing else; 0 when the name is not of that form.
pid_t writerOf(std::string_view rest) {
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return 0;
    const auto digits = [](std::string_view s) {
        return s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return 0;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    return error == std::errc() && end == rest.data() + dash ? pid : 0;
}

bool processExists(pid_t pid) {
    return kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

std::string picturesFolder() {
    const std::string home = homeFolder();
    const std::string config = configFolder();
    std::optional<std::string> found;
    std::string text;
    if (!config.empty() &&
        RegularFile(config + "/user-dirs.dirs", kMaxUserDirsBytes).readAll(text)) {
        std::istringstream in(text);
        std::string line;
        // Later lines override earlier ones, as the shell reading the file does.
        while (std::getline(in, line))
            if (std::optional<std::string> dir = picturesDirOfLine(line, home))
                found = std::move(dir);
    }
    if (found)
        return *found;
    return home.empty() ? "" : home + "/Pictures";
}

std::string configFolder() { return baseFolder("XDG_CONFIG_HOME", "/.config"); }

namespace {

// The folder every program shares for temporary files: the one TMPDIR
// names, as for other programs, else /tmp.
std::string sharedTemporaryParent() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
}

} // namespace

std::string temporaryFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && isPrivateFolderOfOurs(runtime))
        return runtime;

    const std::string cache = baseFolder("XDG_CACHE_HOME", "/.cache");
    std::lock_guard<std::mutex> lock(gMadeMutex);
    if (!gMadeFolder.empty() && gMadeFor == cache && isPrivateFolderOfOurs(gMadeFolder))
        return gMadeFolder;

    letGoOfMadeFolder();
    std::string made;
    if (!cache.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(cache + "/pelmaroo", ignored);
        made = makeLockedFolder(cache + "/pelmaroo/tmp-XXXXXX");
    }
    // mkdtemp makes the folder 0700 under a name nobody could have chosen
    // beforehand, which keeps a shared /tmp safe.
    if (made.empty()) made = makeLockedFolder(sharedTemporaryParent() + "/pelmaroo-XXXXXX");
    gMadeFor = cache;
    gMadeFolder = made;
    return made;
}

void removeTemporaryFile(const std::string& path) {
    unlink(path.c_str());
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return;
    const std::string folder = path.substr(0, slash);
    std::lock_guard<std::mutex> lock(gMadeMutex);
    // Only an empty folder is removed: a file written there meanwhile keeps
    // it, and it goes with that file.
    if (folder == gMadeFolder && rmdir(folder.c_str()) == 0) {
        letGoOfMadeFolder();
        gMadeFolder.clear();
        gMadeFor.clear();
    }
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size) {
    static std::atomic<unsigned> counter{0};
    if (path.empty() || path.back() == '/' || (!data && size > 0))
        return false;
    const std::size_t slash = path.rfind('/');
    const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = prefix + temporaryStem(path) + std::to_string(getpid()) + "-" +
                    std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = writeAll(fd, static_cast<const char*>(data), size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // The rename is only durable once the folder itself is synced.
    const int folder =
        open(prefix.empty() ? "." : prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

int removeStaleTemporaries(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string stem = temporaryStem(path);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
        const pid_t writer = writerOf(name.substr(stem.size()));
        if (writer > 0 && !processExists(writer)) stale.emplace_back(name);
    }
    closedir(dir);
    int removed = 0;
    for (const std::string& name : stale) {
        const std::string file = (slash == std::string::npos ? "" : folder) + name;
        struct stat st;
        if (lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(file.c_str()) == 0)
            ++removed;
    }
    return removed;
}

namespace {

// Whether name is prefix and then what mkdtemp puts in place of "XXXXXX":
// six letters or digits.
bool isMadeFolderName(std::string_view name, std::string_view prefix) {
    constexpr std::size_t kUnique = 6;
    if (name.size() != prefix.size() + kUnique || name.substr(0, prefix.size()) != prefix)
        return false;
    for (const char c : name.substr(prefix.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// The names in the open folder, or none when it cannot be read.
std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
    const int listed = dup(folder);
    if (listed < 0) return names;
    DIR* dir = fdopendir(listed);
    if (!dir) {
        close(listed);
        return names;
    }
    while (const dirent* entry = readdir(dir))
        names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

// What writeFileAtomically left writing one of ours in a process that has
// ended.
bool isStaleTemporary(const std::string& name, const std::vector<std::string>& ours) {
    for (const std::string& our : ours) {
        const std::string stem = temporaryStem(our);
        if (name.size() > stem.size() && name.compare(0, stem.size(), stem) == 0) {
            const pid_t writer = writerOf(std::string_view(name).substr(stem.size()));
            if (writer > 0 && !processExists(writer)) return true;
        }
    }
    return false;
}

int openFolder(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A folder that the sweep takes leftovers from, open (and, when made by
// temporaryFolder, locked) until the sweep is done.
struct SweptFolder {
    int fd;
    int parent = -1;  // a made folder's parent, open; -1 for the runtime folder
    std::string name; // a made folder's name in parent
};

// The folders that temporaryFolder made in parent, named prefix and six
// letters or digits, that no running copy uses (it keeps its own locked).
void takeMadeFolders(int parent, std::string_view prefix, std::vector<SweptFolder>& folders) {
    if (parent < 0) return;
    for (const std::string& name : namesIn(parent)) {
        if (!isMadeFolderName(name, prefix)) continue;
        const int fd =
            openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // mkdtemp makes its folders 0700: one that is not, or is another
        // user's, was not made by us.
        const bool made = fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
        if (made && (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK))
            folders.push_back({fd, parent, name});
        else
            close(fd);
    }
}

// A whole copy that an ended run left, and when it was written.
struct LeftCopy {
    int folder;
    std::string name;
    timespec written;
};

bool writtenBefore(const LeftCopy& a, const LeftCopy& b) {
    return a.written.tv_sec != b.written.tv_sec ? a.written.tv_sec < b.written.tv_sec
                                                : a.written.tv_nsec < b.written.tv_nsec;
}

} // namespace

int removeTemporaryLeftovers(const std::string& lockedFolder,
                             const std::vector<std::string>& names) {
    if (InstanceLock::holdForRun(lockedFolder) != InstanceLock::Outcome::Held) return 0;
    std::vector<SweptFolder> folders;
    // A file here carries no mark of the run that wrote it: the copy that a
    // copy of the game on other settings is showing is taken for a
    // leftover, and stays as long as it is the newest.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && isPrivateFolderOfOurs(runtime)) {
        const int fd = openFolder(runtime);
        if (fd >= 0) folders.push_back({fd, -1, ""});
    }
    const std::string cache = baseFolder("XDG_CACHE_HOME", "/.cache");
    const int cacheParent = cache.empty() ? -1 : openFolder(cache + "/pelmaroo");
    takeMadeFolders(cacheParent, "tmp-", folders);
    const int tmpParent = openFolder(sharedTemporaryParent());
    takeMadeFolders(tmpParent, "pelmaroo-", folders);

    // Only regular files of ours are taken: a link of one of our names
    // stays, and nothing behind it is touched.
    int removed = 0;
    std::vector<LeftCopy> copies;
    for (const SweptFolder& folder : folders) {
        for (const std::string& name : namesIn(folder.fd)) {
            const bool copy = std::find(names.begin(), names.end(), name) != names.end();
            if (!copy && !isStaleTemporary(name, names)) continue;
            struct stat st;
            if (fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(st.st_mode) || st.st_uid != geteuid())
                continue;
            if (copy)
                copies.push_back({folder.fd, name, st.st_mtim});
            else if (unlinkat(folder.fd, name.c_str(), 0) == 0)
                ++removed;
        }
    }
    // A run asks the desktop to show its copy and then the picture that
    // stays; one that ended in between leaves the desktop showing its copy.
    // The copies are written in the order the desktop is asked to show
    // them, so the newest is the only one it may still show: every older
    // one was followed by a later request. It stays, which keeps what is
    // left to one copy. (A desktop asked backdrop by backdrop that two runs
    // in a row left part-way may still show an older copy on some of them;
    // keeping every copy a desktop might show would leave them without end.)
    const auto newest = std::max_element(copies.begin(), copies.end(), writtenBefore);
    for (auto copy = copies.begin(); copy != copies.end(); ++copy)
        if (copy != newest && unlinkat(copy->folder, copy->name.c_str(), 0) == 0) ++removed;
    // A made folder goes when nothing else is left in it.
    for (const SweptFolder& folder : folders) {
        if (folder.parent >= 0 && unlinkat(folder.parent, folder.name.c_str(), AT_REMOVEDIR) == 0)
            ++removed;
        close(folder.fd);
    }
    if (cacheParent >= 0) close(cacheParent);
    if (tmpParent >= 0) close(tmpParent);
    return removed;
}

bool makeFolders(const std::string& folder) {
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace platform
