// SPDX-License-Identifier: MIT
#pragma once

namespace jigsaw {

class MyFrame;

// What the program's entry does before its event loop: makes sure that no
// other copy of the game runs on the same settings, removes the temporary
// copies of the desktop picture that ended runs left (but the newest, which
// the desktop may still show), checks that the game's resources are there,
// opens the application's resource file and makes the game's window, which
// runs the two-second splash and starts loading.
// Answers the frame (the caller's reference), or null after telling the
// player why the game cannot start, with exitCode set to 1.
//
// Threads: the main task, once per run.
MyFrame* openGame(int& exitCode);

} // namespace jigsaw
