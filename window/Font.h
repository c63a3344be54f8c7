// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <atomic>
#include <cstdint>

namespace platform {
class FontFace;
}

namespace window {

class FontMetrics;

// A font by family name, style bits (1 bold, 2 italic, 4 underline) and size
// in points, which are pixels here. Setting it on a drawing context applies
// it to the context's port; its metrics measure text in it without any port.
//
// Threads: a font is shared between threads. Its only mutable state is the
// metrics, made once on first use under the font's own monitor.
class Font : public lang::Object {
public:
    static constexpr int kBold = 1;
    static constexpr int kItalic = 2;
    static constexpr int kUnderline = 4;

    // name is Windows-1252 text (null is taken as ""); only the bits 1, 2
    // and 4 of style are kept. The three trailing integers are not used.
    Font(const char* name, int style, int size, int, int, int);
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Makes this the font of the calling thread's current port, if it has
    // one.
    void apply() const;
    // The shared metrics with one more reference, which the caller releases.
    FontMetrics* getFontMetrics();

    bool typeof(const char* name) const override;
    static const char* type() { return "Font"; }

    // The family number the name was given (0 for no name).
    int getFamily() const { return m_family; }
    int getStyle() const { return m_style; }
    int getSize() const { return m_size; }
    // The face text is measured and drawn in.
    const platform::FontFace& face() const { return *m_face; }

private:
    int16_t m_family;
    int16_t m_style;
    int16_t m_size;
    std::atomic<FontMetrics*> m_metrics{nullptr};
    const platform::FontFace* m_face;
};

} // namespace window
