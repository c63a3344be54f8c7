// SPDX-License-Identifier: MIT
#include "jigsaw/screens/OptionsDialog.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/screens/DialogParts.h"
#include "jigsaw/screens/GameTips.h"
#include "lang/TRelease.h"
#include "platform/PlatformIndependent.h"
#include "platform/Shims.h"
#include "sprite/ButtonSprite.h"
#include "sprite/TextSprite.h"
#include "sprite/User.h"
#include "window/AudioClip.h"
#include "window/Color.h"
#include "window/Event.h"
#include "window/Font.h"
#include "window/FontMetrics.h"
#include "window/ImageArray.h"

#include <algorithm>
#include <cstdint>

namespace jigsaw {

namespace {

constexpr int kTipsMarkImage = 95;
constexpr int kMaxVolume = 255;
const char* const kVersion = "1. 3.0";
constexpr int kVersionX = 435;
constexpr int kVersionSize = 12;

} // namespace

// All inner controls sit at offsets from (ox, oy). The knob's range is read before the knob is
// placed, because positionFor needs it.
OptionsDialog::OptionsDialog(sprite::User* user, JigsawCanvas* canvas, window::ImageArray& images,
                             lang::IntArray& ints, window::AudioClip* testSound)
    : m_user(user), m_canvas(canvas), m_testSound(testSound) {
    // The reference taken here is released in the destructor.
    if (m_testSound) m_testSound->addRef();
    const int ox = DialogParts::intAt(ints, 68);
    const int oy = DialogParts::intAt(ints, 69);
    m_colorRows = DialogParts::intAt(ints, 49);
    m_colorCols = DialogParts::intAt(ints, 50);
    m_colorStepX = DialogParts::intAt(ints, 51);
    m_colorStepY = DialogParts::intAt(ints, 52);
    m_colorSize = DialogParts::intAt(ints, 53);
    m_colorX = DialogParts::intAt(ints, 54) + ox;
    m_colorY = DialogParts::intAt(ints, 55) + oy;
    // Only as many squares as the tables hold: a data file that names more
    // loses the rest.
    m_patternCount = std::clamp(DialogParts::intAt(ints, 56), 0, kMaxPatterns);
    m_patternSize = DialogParts::intAt(ints, 57);
    for (int i = 0; i < m_patternCount; ++i) {
        // Pattern i takes the integer pair at 58 + 2i and 59 + 2i; pattern 3 (i = 2) reads
        // integers 62 and 63.
        m_patternX[i] = DialogParts::intAt(ints, 58 + 2 * i) + ox;
        m_patternY[i] = DialogParts::intAt(ints, 59 + 2 * i) + oy;
    }
    m_knobMin = DialogParts::intAt(ints, 46) + ox;
    m_knobMax = DialogParts::intAt(ints, 48) + ox;

    sprite::Sprite* background =
        DialogParts::addSprite(*this, DialogParts::imageAt(images, 81), 0, 0);
    setSize(background->getWidth(), background->getHeight());
    DialogParts::addSprite(*this, DialogParts::imageAt(images, 76), ox, oy);

    // A stored volume outside 0 to 255 is pulled into range; with no user, the volume is full.
    m_volume = m_user ? std::clamp(m_user->getIntOption("VOLUMEFX", kMaxVolume), 0, kMaxVolume)
                      : kMaxVolume;
    const int knobY = DialogParts::intAt(ints, 47);
    m_knob = DialogParts::addSprite(*this, DialogParts::imageAt(images, 79), positionFor(m_volume),
                                    knobY);
    // An extra reference, kept until the destructor.
    m_knob->addRef();
    // The track spans from the knob's leftmost x to its rightmost x plus the knob's width. For
    // example, a minimum of 100, a maximum of 355 and a knob 16 wide give a track from 100 to 371.
    m_track.reshape(m_knobMin, knobY, m_knobMax - m_knobMin + m_knob->getWidth(),
                    m_knob->getHeight());

    m_colorMarker = DialogParts::addSprite(*this, DialogParts::imageAt(images, 77), 0, 0);
    m_patternMarker = DialogParts::addSprite(*this, DialogParts::imageAt(images, 80), 0, 0);
    m_closeButton = DialogParts::addButton(*this, DialogParts::imageAt(images, 78),
                                           ox + DialogParts::intAt(ints, 44),
                                           oy + DialogParts::intAt(ints, 45));
    m_closeButton->addRef();
    if (window::Image* mark = DialogParts::imageAt(images, kTipsMarkImage)) {
        m_tipsMark = DialogParts::addSprite(*this, mark, DialogParts::intAt(ints, 70),
                                            DialogParts::intAt(ints, 71));
    }
    // Tips default to on when no option is stored or there is no user.
    m_tipsOn = m_user ? m_user->getIntOption("SHOWTIPS", 1) != 0 : true;
    if (m_tipsMark) m_tipsMark->show(m_tipsOn);

    lang::TRelease<window::Font> font(
        new window::Font(platform_independent::FontName(), 0, kVersionSize, 0, 0, 0));
    lang::TRelease<window::FontMetrics> metrics(font->getFontMetrics());
    lang::TRelease<sprite::TextSprite> version(
        new sprite::TextSprite(font, window::Color::white, window::Color::black, false, false));
    version->setText(kVersion);
    // Without metrics, the version text sits 10 pixels below oy.
    version->setPosition(ox + kVersionX, oy + (metrics ? metrics->getHeight() : 0) + 10);
    add(version);

    if (m_user) {
        // The defaults are colour square 4 and pattern square 1.
        selectColor(m_user->getIntOption("BACKGROUND", 4));
        selectPattern(m_user->getIntOption("BACKGROUNDPATTERN", 1));
    } else {
        selectColor(4);
        selectPattern(1);
    }
}

// Releases the references the constructor took with addRef.
OptionsDialog::~OptionsDialog() {
    if (m_knob) m_knob->release();
    if (m_closeButton) m_closeButton->release();
    if (m_testSound) m_testSound->release();
}

bool OptionsDialog::typeof(const char* name) const {
    return strcmpi(name, "OptionsDialog") == 0 || FancyContainer::typeof(name);
}

GameTips* OptionsDialog::tips() {
    return m_canvas ? m_canvas->getGameTips() : nullptr;
}

void OptionsDialog::show(bool v) {
    if (v) {
        centre();
        // A drag whose release never came ends here.
        m_dragged = nullptr;
        // The banner's current setting overrides the dialog's, discarding a toggle that the close
        // button never saved.
        if (GameTips* banner = tips()) m_tipsOn = banner->getUseTips();
        if (m_tipsMark) m_tipsMark->show(m_tipsOn);
    }
    Sprite::show(v);
}

void OptionsDialog::centre() {
    DialogParts::centre(m_canvas, *this);
}

int OptionsDialog::colorSquare(int x, int y) const {
    // Squares are numbered from 1 in row order. For example, with 4 columns, row 2, column 3 (j =
    // 2) is 1*4 + 2 + 1 = 7.
    for (int i = 1; i <= m_colorRows; ++i) {
        const int sy = m_colorY + (i - 1) * m_colorStepY;
        for (int j = 0; j < m_colorCols; ++j) {
            const int n = (i - 1) * m_colorCols + j + 1;
            // The canvas reads this code as the close button's.
            if (n == kClose) continue;
            const int sx = m_colorX + j * m_colorStepX;
            // Both edges count, so where the step equals the size, two neighbouring squares share
            // an edge and the earlier square takes it.
            if (x >= sx && x <= sx + m_colorSize && y >= sy && y <= sy + m_colorSize) return n;
        }
    }
    return 0;
}

int OptionsDialog::patternSquare(int x, int y) const {
    for (int i = 0; i < m_patternCount; ++i) {
        if (x >= m_patternX[i] && x <= m_patternX[i] + m_patternSize && y >= m_patternY[i] &&
            y <= m_patternY[i] + m_patternSize)
            return i + 1;
    }
    return 0;
}

void OptionsDialog::selectColor(int n) {
    // A grid without columns has no place for any square.
    if (n < 1 || m_colorCols <= 0) return;
    // This is the reverse of the numbering in colorSquare: with 4 columns, n = 7 lands in column 2
    // of row 1, counting from 0.
    m_colorMarker->setPosition(m_colorX + ((n - 1) % m_colorCols) * m_colorStepX,
                               m_colorY + ((n - 1) / m_colorCols) * m_colorStepY);
}

void OptionsDialog::selectPattern(int m) {
    // A stored pattern beyond the squares has no place: the marker stays.
    if (m < 1 || m > m_patternCount) return;
    m_patternMarker->setPosition(m_patternX[m - 1], m_patternY[m - 1]);
}

int OptionsDialog::positionFor(int v) const {
    const int range = m_knobMax - m_knobMin;
    if (range <= 0) return m_knobMin;
    v = std::clamp(v, 0, kMaxVolume);
    // The result rounds to the nearest pixel. For example, a range of 128 and v = 200 give (25600
    // + 127) / 255 = 100, so the knob sits at knobMin + 100.
    return m_knobMin + static_cast<int>((int64_t{v} * range + kMaxVolume / 2) / kMaxVolume);
}

int OptionsDialog::volumeFor(int x) const {
    const int range = m_knobMax - m_knobMin;
    // A knob that cannot move, or one still where the volume put it, stands
    // for the volume as it is: on a track shorter than 255 pixels several
    // volumes share a place.
    if (range <= 0 || x == positionFor(m_volume)) return m_volume;
    const int offset = std::clamp(x - m_knobMin, 0, range);
    // The result rounds to the nearest volume, over an offset already kept inside 0 to range.
    return static_cast<int>((int64_t{offset} * kMaxVolume + range / 2) / range);
}

int OptionsDialog::clampKnob(int x) const {
    return std::max(m_knobMin, std::min(x, m_knobMax));
}

void OptionsDialog::moveKnob(int x) {
    // Only x changes; the knob keeps its row.
    m_knob->setPosition(clampKnob(x), m_knob->getY());
}

void OptionsDialog::setAudioVolume() {
    const int v = volumeFor(m_knob->getX());
    // An unchanged volume stores nothing and plays no sound, so dragging within a single volume
    // step stays silent.
    if (v == m_volume) return;
    m_volume = v;
    if (m_user) m_user->setIntOption("VOLUMEFX", v);
    window::AudioClip::setMasterVolume(v);
    if (!m_testSound) return;
    // The test sound plays through the canvas when there is one, and on its own otherwise.
    if (m_canvas)
        m_canvas->playSound(m_testSound);
    else
        m_testSound->play();
}

// Checks run in order: the close button, the track, colour squares, pattern squares, then the tips
// mark; the first hit answers.
int OptionsDialog::mouseDown(window::Event* e) {
    const int x = e->x - getX();
    const int y = e->y - getY();
    if (m_closeButton->hittest(x, y)) {
        JigsawCanvas::playClick();
        // The tips setting takes effect only now, as the dialog closes.
        if (GameTips* banner = tips()) banner->setUseTips(m_tipsOn);
        if (m_user) m_user->setIntOption("SHOWTIPS", m_tipsOn ? 1 : 0);
        return kClose;
    }
    if (m_track.inside(x, y)) {
        JigsawCanvas::playClick();
        // A press on the knob starts a drag that keeps the grab offset. A press elsewhere on the
        // track centres the knob on the pointer; for example, a knob 16 wide and a click at x =
        // 300 put the knob at 292, within its range.
        if (m_knob->hittest(x, y)) {
            m_dragged = m_knob;
            m_dragOffset = x - m_knob->getX();
        } else {
            moveKnob(x - m_knob->getWidth() / 2);
        }
        setAudioVolume();
        return 0;
    }
    if (const int n = colorSquare(x, y)) {
        JigsawCanvas::playClick();
        selectColor(n);
        // Colour squares answer a positive number and pattern squares a negative one, so the
        // canvas can tell them apart.
        return n;
    }
    if (const int m = patternSquare(x, y)) {
        JigsawCanvas::playClick();
        selectPattern(m);
        return -m;
    }
    if (m_tipsMark && m_tipsMark->hittest(x, y)) {
        JigsawCanvas::playClick();
        // The toggle changes only the mark until the dialog is closed with the close button.
        m_tipsOn = !m_tipsOn;
        m_tipsMark->show(m_tipsOn);
    }
    return 0;
}

bool OptionsDialog::mouseMove(window::Event* e) {
    const int x = e->x - getX();
    const int y = e->y - getY();
    // While dragging, nothing else reacts to the pointer and the answer is always true.
    if (m_dragged) {
        moveKnob(x - m_dragOffset);
        setAudioVolume();
        return true;
    }
    // This call is made before the combined test so the close button's hover look updates even
    // when an earlier test already answers true.
    const bool overClose = m_closeButton->onMouseMove(x, y);
    return m_knob->hittest(x, y) || colorSquare(x, y) != 0 || patternSquare(x, y) != 0 ||
           (m_tipsMark && m_tipsMark->hittest(x, y)) || overClose;
}

int OptionsDialog::mouseUp(window::Event* e) {
    if (m_dragged) {
        // The knob takes the release point before the drag ends.
        moveKnob(e->x - getX() - m_dragOffset);
        setAudioVolume();
        m_dragged = nullptr;
    }
    return 0;
}

} // namespace jigsaw
