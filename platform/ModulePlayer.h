// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// A music module (.mod, .s3m, .xm and the other tracker formats libxmp
// reads), rendered as 16-bit stereo frames. A started module repeats from
// its restart position when it reaches its end.
//
// Threads: one thread at a time.
class ModulePlayer {
public:
    // Null when the bytes are no module libxmp can load. The bytes are
    // parsed at once and not kept.
    static std::unique_ptr<ModulePlayer> load(const unsigned char* data, std::size_t size);
    ~ModulePlayer();
    ModulePlayer(const ModulePlayer&) = delete;
    ModulePlayer& operator=(const ModulePlayer&) = delete;

    // Starts from the beginning at the given rate in Hz; false when the
    // player cannot run at that rate.
    bool start(int rate);
    void stop();
    // Started, and not stopped by the module itself.
    bool playing() const;
    // Renders frames stereo frames into out (2 x frames values); silence
    // once the module is not playing.
    void render(int16_t* out, int frames);

private:
    struct Impl;
    explicit ModulePlayer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

} // namespace platform
