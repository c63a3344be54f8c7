// SPDX-License-Identifier: MIT
// The program's entry. For now it opens the application's resources and
// reports the game's title; the window and the game come later.

#include "lang/Exception.h"
#include "lang/ResourceFile.h"
#include "lang/String.h"

#include <cstdio>

int main() {
    try {
        lang::setResourceDLL(lang::String("Jigsaw.dll"));
    } catch (lang::Exception* e) {
        std::fprintf(stderr, "%s\n", e->message().c_str());
        e->release();
        return 1;
    }
    const lang::String title = lang::String::getResourceString(1002);
    if (title.length() == 0) {
        std::fprintf(stderr, "The game's resources could not be read.\n");
        return 1;
    }
    std::printf("%s\n", title.c_str());
    return 0;
}
