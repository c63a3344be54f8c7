// SPDX-License-Identifier: MIT
// The shipped data file's image and integer lists, loaded as the canvas
// hands them to the game's screens.
#pragma once

#include "window/MediaLists.h"

#include "lang/IntArray.h"
#include "lang/String.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <gtest/gtest.h>

namespace testsupport {

// Every image of the list read from the Resources folder, and the integers.
class GameMedia : public GameResources {
protected:
    void SetUp() override {
        GameResources::SetUp();
        if (HasFatalFailure()) return;
        images.setSize(static_cast<int>(m_lists.images.size()));
        for (int i = 0; i < images.length; ++i) {
            auto* image = new window::Image(lang::String(path(m_lists.images[i]).c_str()));
            images[i] = image;
            ASSERT_TRUE(image->valid()) << "I" << i << " " << m_lists.images[i];
        }
        integers.setSize(static_cast<int>(m_lists.integers.size()));
        for (int i = 0; i < integers.length; ++i)
            integers[i] = m_lists.integers[i];
    }
    void TearDown() override {
        for (int i = 0; i < images.length; ++i) {
            if (lang::Object* image = images.data[i]) image->release();
            images.data[i] = nullptr;
        }
        GameResources::TearDown();
    }

    window::ImageArray images;
    lang::IntArray integers;
};

} // namespace testsupport
