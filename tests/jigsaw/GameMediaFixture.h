// SPDX-License-Identifier: MIT
#pragma once

// The shipped lists, loaded: the data file's images and integers as the
// canvas hands them to its screens, with the application's resource file in
// place for the texts. The images are read once per program and lent to
// every test.

#include "window/MediaLists.h"

#include "lang/IntArray.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

class GameMediaFixture : public GameResources {
protected:
    void SetUp() override {
        GameResources::SetUp();
        if (HasFatalFailure()) return;
        const std::vector<window::Image*>& loaded = shippedImages(*this);
        m_images.setSize(static_cast<int>(loaded.size()));
        for (size_t i = 0; i < loaded.size(); ++i)
            m_images[static_cast<int>(i)] = loaded[i];
        m_ints.setSize(static_cast<int>(m_lists.integers.size()));
        for (size_t i = 0; i < m_lists.integers.size(); ++i)
            m_ints[static_cast<int>(i)] = m_lists.integers[i];
    }

    // Copies of the lists; a test may shorten or change them.
    window::ImageArray m_images;
    lang::IntArray m_ints;

private:
    static const std::vector<window::Image*>& shippedImages(GameMediaFixture& fixture) {
        struct Cache {
            ~Cache() {
                for (window::Image* image : images)
                    image->release();
            }
            std::vector<window::Image*> images;
        };
        static Cache cache;
        if (cache.images.empty()) {
            for (const std::string& name : fixture.m_lists.images) {
                auto* image = new window::Image(lang::String(fixture.path(name).c_str()));
                EXPECT_TRUE(image->valid()) << name;
                cache.images.push_back(image);
            }
        }
        return cache.images;
    }
};

// The same lists under the names the table's tests use.
class GameMedia : public GameMediaFixture {
protected:
    window::ImageArray& images = m_images;
    lang::IntArray& integers = m_ints;
};

} // namespace testsupport
