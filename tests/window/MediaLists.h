// SPDX-License-Identifier: MIT
#pragma once

// The game's own data file, read the way the canvas reads it, for the tests
// that check the built Resources folder.

#include "io/ByteArrayInputStream.h"
#include "io/StreamTokenizer.h"
#include "lang/ResourceFile.h"
#include "lang/String.h"
#include "lang/TRelease.h"
#include "platform/ResourcesPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct DataFileLists {
    std::vector<std::string> images;
    std::vector<std::string> sounds;
    std::vector<int32_t> integers;
    std::vector<std::string> strings;
};

// The four lists of the data file held by the resource item named item:
// counts and integers are numbers truncated toward zero (anything else reads
// 0), names and strings are words or quoted texts (anything else repeats the
// last text read).
inline DataFileLists readDataFile(const char* item) {
    lang::TRelease<io::ByteArrayInputStream> stream(new io::ByteArrayInputStream(lang::String(item)));
    lang::TRelease<io::StreamTokenizer> tok(new io::StreamTokenizer(stream));
    tok->eolIsSignificant(0);
    tok->commentChar(';');
    tok->quoteChar('"');
    tok->parseNumbers();
    std::string last;
    auto number = [&]() -> int32_t {
        return tok->nextToken() == io::StreamTokenizer::TokenNumber
                   ? static_cast<int32_t>(std::trunc(tok->numberValue))
                   : 0;
    };
    auto text = [&]() {
        const int t = tok->nextToken();
        if (t == io::StreamTokenizer::TokenWord || t == '"')
            last.assign(tok->stringValue.c_str(), static_cast<size_t>(tok->stringValue.length()));
        return last;
    };
    DataFileLists lists;
    for (std::vector<std::string>* names : {&lists.images, &lists.sounds}) {
        const int32_t n = number();
        for (int32_t i = 0; i < n && i < 100000; ++i)
            names->push_back(text());
    }
    const int32_t n = number();
    for (int32_t i = 0; i < n && i < 100000; ++i)
        lists.integers.push_back(number());
    const int32_t s = number();
    for (int32_t i = 0; i < s && i < 100000; ++i)
        lists.strings.push_back(text());
    return lists;
}

// The application's own resource file as the game opens it, for one test.
class GameResources : public testing::Test {
protected:
    void SetUp() override {
        m_folder = platform::resourcesFolder();
        ASSERT_FALSE(m_folder.empty()) << "no Resources folder: build the resources target first";
        m_savedChain = std::exchange(lang::g_ResourceFile, nullptr);
        lang::setResourceDLL(lang::String("Jigsaw.dll"));
        m_lists = readDataFile("+datfile");
    }
    void TearDown() override {
        if (lang::g_ResourceFile) lang::g_ResourceFile->release();
        lang::g_ResourceFile = m_savedChain;
    }

    std::string path(const std::string& name) const { return m_folder + "/" + name; }

    std::string m_folder;
    DataFileLists m_lists;
    lang::ResourceFile* m_savedChain = nullptr;
};

} // namespace testsupport
