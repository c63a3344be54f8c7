// SPDX-License-Identifier: MIT
#include "platform/ModulePlayer.h"

#include <xmp.h>

#include <cstring>

namespace platform {

struct ModulePlayer::Impl {
    xmp_context context = nullptr;
    bool started = false;
    bool ended = false;

    ~Impl() {
        if (started) xmp_end_player(context);
        xmp_release_module(context);
        xmp_free_context(context);
    }
};

ModulePlayer::ModulePlayer(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

ModulePlayer::~ModulePlayer() = default;

std::unique_ptr<ModulePlayer> ModulePlayer::load(const unsigned char* data, std::size_t size) {
    if (!data || size == 0 || size > 0x7FFFFFFF) return nullptr;
    xmp_context context = xmp_create_context();
    if (!context) return nullptr;
    if (xmp_load_module_from_memory(context, data, static_cast<long>(size)) != 0) {
        xmp_free_context(context);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->context = context;
    return std::unique_ptr<ModulePlayer>(new ModulePlayer(std::move(impl)));
}

bool ModulePlayer::start(int rate) {
    stop();
    if (xmp_start_player(m->context, rate, 0) != 0) return false;
    // Forget whatever a previous run left in the buffered rendering.
    xmp_play_buffer(m->context, nullptr, 0, 0);
    m->started = true;
    m->ended = false;
    return true;
}

void ModulePlayer::stop() {
    if (m->started) xmp_end_player(m->context);
    m->started = false;
    m->ended = false;
}

bool ModulePlayer::playing() const {
    return m->started && !m->ended;
}

void ModulePlayer::render(int16_t* out, int frames) {
    if (frames <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(frames) * 2 * sizeof(int16_t);
    if (!playing()) {
        std::memset(out, 0, bytes);
        return;
    }
    // A loop count of 0 turns off the end-of-song check, so the module
    // repeats; it ends only by a stop command within the module. The
    // buffer of the last turn is filled up with silence.
    const int result = xmp_play_buffer(m->context, out, static_cast<int>(bytes), 0);
    if (result != 0) {
        m->ended = true;
        if (result != -XMP_END) std::memset(out, 0, bytes);
    }
}

} // namespace platform
