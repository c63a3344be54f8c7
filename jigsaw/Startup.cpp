// SPDX-License-Identifier: MIT
#include "jigsaw/Startup.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/JigsawFrame.h"
#include "lang/Exception.h"
#include "lang/ResourceFile.h"
#include "lang/String.h"
#include "platform/InstanceLock.h"
#include "platform/Preferences.h"
#include "platform/ResourcesPath.h"
#include "platform/Shims.h"
#include "platform/UserFolders.h"
#include "platform/Window.h"
#include "platform/Windows1252.h"
#include "util/RectangleNM.h"

#include <cstdio>
#include <string>

namespace jigsaw {

namespace {

const char* const kNoWindow = "No window could be opened: is a display available?";

// Start-up failures are told on standard error always, and in an alert
// where a display can show one; where none can, the alert itself goes to
// standard error, and once is enough.
MyFrame* cannotStart(const platform::MessageText& why, int& exitCode) {
    if (platform::Window::display() == platform::Window::Display::Seen)
        std::fprintf(stderr, "Pelmaroo cannot start: %s\n", why.utf8().c_str());
    MessageBox(nullptr, why.utf8().c_str(), "Pelmaroo cannot start", kMessageBoxUtf8);
    exitCode = 1;
    return nullptr;
}

MyFrame* cannotStart(const char* why, int& exitCode) {
    return cannotStart(platform::MessageText(why), exitCode);
}

} // namespace

MyFrame* openGame(int& exitCode) {
    exitCode = 0;
    // Without a display SDL opens its windows off screen, where the game
    // would run unseen for ever: it ends here, before the player's
    // preferences are touched.
    if (platform::Window::display() == platform::Window::Display::None)
        return cannotStart(kNoWindow, exitCode);
    // Two copies on one preferences file would each write back only what
    // they hold, and the puzzles the other saved would be lost: the second
    // copy ends before it reads the file.
    switch (platform::InstanceLock::holdForRun(platform::Preferences::folder())) {
    case platform::InstanceLock::Outcome::Held:
        // A run that ended before the desktop was done with the picture's
        // temporary copy left it behind, and no later run would take it
        // away: all but the newest, which the desktop may still show, go
        // now, while the lock tells that no other copy of the game on these
        // settings is writing one.
        platform::removeTemporaryLeftovers(platform::Preferences::folder(),
                                           JigsawCanvas::desktopCopyNames());
        break;
    case platform::InstanceLock::Outcome::HeldElsewhere:
        std::fprintf(stderr, "Pelmaroo is already running with the settings in %s\n",
                     platform::wellFormedUtf8(platform::Preferences::folder()).c_str());
        MessageBox(nullptr,
                   "Only one copy of the game can run at a time: use the window that is open.",
                   "Pelmaroo is already running", 0);
        exitCode = 1;
        return nullptr;
    case platform::InstanceLock::Outcome::Unavailable:
        // No copy can be sure that it runs alone, so none may write the
        // preferences: the game plays without saving. The store finds the
        // lock missing too, and says so on standard error and to the player.
        break;
    }
    if (platform::resourcesFolder().empty())
        return cannotStart(
            "The game's resources folder is missing. Set PELMAROO_RESOURCES to the folder "
            "that holds Pelmaroo.rsrc, or run the game from its build folder.",
            exitCode);
    try {
        lang::setResourceDLL(lang::String("Jigsaw.dll"));
    } catch (lang::Exception* e) {
        const platform::MessageText text = e->text();
        e->release();
        return cannotStart(text, exitCode);
    }
    if (lang::String::getResourceString(1002).length() == 0)
        return cannotStart("The game's resource file could not be read.", exitCode);

    auto* frame = new MyFrame();
    // Negative sizes ask for a window of at most 1024 x 768, shrunk to the
    // screen and centred.
    if (!frame->create(nullptr, util::RectangleNM(0, 0, -1024, -768))) {
        frame->release();
        return cannotStart(kNoWindow, exitCode);
    }
    return frame;
}

} // namespace jigsaw
