// SPDX-License-Identifier: MIT
#include "platform/ModulePlayer.h"

#include <sys/stat.h>
#include <xmp.h>

#include <cstring>
#include <mutex>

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

namespace {

// libxmp 4.5 sets the process's file mode mask to 0177 for the temporary
// file some of its loaders make (a damaged module can send it there) and
// never restores it, after which every folder the program makes lacks its
// search bit. The mask is set and restored around each load under one lock,
// so that two loads at once cannot restore each other's mask; meanwhile
// files made by other threads come out private, never open.
int loadKeepingModeMask(xmp_context context, const unsigned char* data, std::size_t size) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    const mode_t saved = umask(0077);
    const int result = xmp_load_module_from_memory(context, data, static_cast<long>(size));
    umask(saved);
    return result;
}

} // namespace

ModulePlayer::ModulePlayer(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

ModulePlayer::~ModulePlayer() = default;

std::unique_ptr<ModulePlayer> ModulePlayer::load(const unsigned char* data, std::size_t size) {
    if (!data || size == 0 || size > 0x7FFFFFFF) return nullptr;
    xmp_context context = xmp_create_context();
    if (!context) return nullptr;
    if (loadKeepingModeMask(context, data, size) != 0) {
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
