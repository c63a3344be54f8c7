// SPDX-License-Identifier: MIT
#pragma once

#include "lang/IntArray.h"
#include "lang/ResourceFile.h"
#include "lang/StringArray.h"
#include "lang/TRelease.h"
#include "platform/Alert.h"
#include "platform/ResourceFork.h"
#include "platform/ResourceForkFormat.h"
#include "platform/ResourceForkWriter.h"
#include "sprite/GameCanvas.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fuzzing {

// The canvas data file as the game reads it: the resource item "datfile" of
// the application's resource file, through the tokenizer into the four
// lists. The fork and a native resource chain stand in for the
// application's own while the reading runs, and alerts are recorded rather
// than shown. Shared by the fuzz target and the regression test that
// replays its findings.
inline void datFileEntry(const uint8_t* data, size_t size) {
    using platform::ResourceFork;
    platform::ResourceForkWriter writer;
    if (!writer.add(platform::rsrc::fourCC("FILE"), 128, std::string("datfile"),
                    std::vector<unsigned char>(data, data + size))
             .empty())
        return;
    std::vector<unsigned char> file;
    // Inputs beyond what a resource file can address are no data file.
    if (!writer.build(file).empty()) return;

    const std::shared_ptr<const ResourceFork> savedFork = ResourceFork::application();
    ResourceFork::setApplication(ResourceFork::fromBytes(std::move(file), "fuzz input"));
    lang::ResourceFile* savedChain =
        std::exchange(lang::g_ResourceFile, new lang::ResourceFile(lang::String("Jigsaw.dll")));
    platform::ScriptedAlertBackend alerts;
    platform::AlertBackend* savedAlerts = platform::Alert::setBackend(&alerts);

    lang::TRelease<sprite::GameCanvas> canvas(new sprite::GameCanvas());
    canvas->InitCanvas(lang::String(""), nullptr, lang::String("+datfile"), -1);
    canvas->loadDataFile(lang::String(""));
    // Every entry of the text lists is a string of its own, and a failure
    // is told in one alert.
    for (lang::StringArray* list :
         {&canvas->getImageList(), &canvas->getSoundList(), &canvas->stringList()})
        for (int i = 0; i < list->length; ++i)
            if (!list->data[i]) std::abort();
    if (canvas->integerList().length < 0 || alerts.shown.size() > 1 ||
        (alerts.shown.size() == 1 && alerts.shown[0].text.empty()))
        std::abort();

    platform::Alert::setBackend(savedAlerts);
    lang::g_ResourceFile->release();
    lang::g_ResourceFile = savedChain;
    ResourceFork::setApplication(savedFork);
}

} // namespace fuzzing
