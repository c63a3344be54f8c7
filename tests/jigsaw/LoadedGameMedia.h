// SPDX-License-Identifier: MIT
#pragma once

// The shipped data file's lists with its images loaded, read once per
// program the way the canvas reads them, for the screens' tests and the
// benchmarks. Needs the built Resources folder (PELMAROO_RESOURCES).

#include "lang/Exception.h"
#include "lang/IntArray.h"
#include "lang/ResourceFile.h"
#include "lang/String.h"
#include "lang/StringArray.h"
#include "lang/TRelease.h"
#include "platform/ResourcesPath.h"
#include "sprite/GameCanvas.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <cstring>
#include <string>
#include <utility>

namespace testsupport {

struct LoadedGameMedia {
    std::string folder;
    // One reference each; null where the list names nothing.
    window::ImageArray images;
    lang::IntArray ints;
    // The strings are owned.
    lang::StringArray strings;
};

inline LoadedGameMedia* loadGameMedia() {
    const std::string folder = platform::resourcesFolder();
    if (folder.empty()) return nullptr;
    // The data file is an item of the application's resource file; the
    // chain of the caller is put back afterwards.
    lang::ResourceFile* saved = std::exchange(lang::g_ResourceFile, nullptr);
    auto* media = new LoadedGameMedia();
    media->folder = folder;
    try {
        lang::setResourceDLL(lang::String("Jigsaw.dll"));
        lang::TRelease<sprite::GameCanvas> canvas(new sprite::GameCanvas());
        canvas->InitCanvas(lang::String(folder.c_str()), nullptr, lang::String("+datfile"), -1);
        canvas->loadDataFile(canvas->baseFolder());
        lang::IntArray& ints = canvas->integerList();
        media->ints.setSize(ints.length);
        if (ints.length > 0)
            std::memcpy(media->ints.data, ints.data, sizeof(int32_t) * size_t(ints.length));
        lang::StringArray& strings = canvas->stringList();
        media->strings.setSize(strings.length);
        for (int i = 0; i < strings.length; ++i)
            media->strings[i] = new lang::String(strings[i] ? strings[i]->c_str() : "");
        lang::StringArray& names = canvas->getImageList();
        media->images.setSize(names.length);
        for (int i = 0; i < names.length; ++i) {
            if (!names[i] || names[i]->length() == 0) continue;
            media->images[i] =
                new window::Image(lang::String((folder + "/" + names[i]->c_str()).c_str()));
        }
    } catch (lang::Exception* e) {
        e->release();
    }
    if (lang::g_ResourceFile) lang::g_ResourceFile->release();
    lang::g_ResourceFile = saved;
    return media;
}

// Null without a Resources folder. Kept for the whole run.
inline LoadedGameMedia* gameMedia() {
    static LoadedGameMedia* const media = loadGameMedia();
    return media;
}

// Copies of the integer and string lists, which a screen borrows, for a
// test that changes an entry.
struct ListCopies {
    explicit ListCopies(const LoadedGameMedia& media) {
        ints.setSize(media.ints.length);
        for (int i = 0; i < media.ints.length; ++i)
            ints[i] = media.ints[i];
        strings.setSize(media.strings.length);
        for (int i = 0; i < media.strings.length; ++i)
            strings[i] = new lang::String(*media.strings[i]);
    }
    ~ListCopies() {
        for (int i = 0; i < strings.length; ++i)
            if (lang::String* s = strings[i]) s->release();
    }
    ListCopies(const ListCopies&) = delete;
    ListCopies& operator=(const ListCopies&) = delete;

    void setString(int i, const char* text) { *strings[i] = text; }

    lang::IntArray ints;
    lang::StringArray strings;
};

} // namespace testsupport
