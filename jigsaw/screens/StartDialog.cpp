// SPDX-License-Identifier: MIT
#include "jigsaw/screens/StartDialog.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/Side.h"
#include "lang/IntArray.h"
#include "platform/Shims.h"
#include "sprite/AnimateSprite.h"
#include "sprite/ButtonSprite.h"
#include "sprite/User.h"
#include "util/Dimension.h"
#include "window/Event.h"
#include "window/Graphics.h"
#include "window/ImageArray.h"

#include <algorithm>

namespace jigsaw {

namespace {

// Images of the data file.
constexpr int kTickImage = 43;
constexpr int kBackgroundImage = 57;
constexpr int kStartImage = 58;
constexpr int kBackImage = 59;
constexpr int kSmoothImage = 60;
constexpr int kStraightImage = 61;
constexpr int kKnobImage = 62;
constexpr int kHoverImage = 63;
constexpr int kRotationImage = 64;
constexpr int kSkewImage = 65;
constexpr int kDecorationImage = 68;
// Integers of the data file: x, with y the next entry, unless said.
constexpr int kStartInt = 10;
constexpr int kBackInt = 12;
constexpr int kSmoothInt = 14;
constexpr int kTickInt = 16;
constexpr int kStraightInt = 18;
constexpr int kSliderMinInt = 20;
constexpr int kKnobYInt = 21;
constexpr int kSliderMaxInt = 22;
constexpr int kDecorationInt = 26;
constexpr int kRotationInt = 28;
constexpr int kHoverInt = 30;
constexpr int kSkewInt = 32;

// Frames the rise in show takes; nextFrame moves by the remaining distance divided by the frames
// left, so the last step lands exactly.
constexpr int kGlideFrames = 8;
// Bezier segments per curve of each cut style's outlines.
constexpr int kSmoothSmoothness = 41;
constexpr int kJaggedSmoothness = 6;
// The smallest cell the slider offers, and the most cells.
constexpr int kMinCellWidth = 24;
constexpr int kMinCellHeight = 18;
constexpr int kMaxCells = 1000;

// A button on a strip of one column; a selected frame of -1 means none.
sprite::ButtonSprite* makeButton(window::Image* strip, int rows, int selected) {
    return new sprite::ButtonSprite(strip, 1, rows, 1, 0, -1, selected, -1);
}

// The bounding rectangle computed afresh: hittest answers the one last
// computed.
bool hits(sprite::Sprite& sprite, int x, int y) {
    return sprite.getBounding()->inside(x, y);
}

} // namespace

StartDialog::StartDialog(JigsawCanvas* canvas, window::ImageArray& images, lang::IntArray& ints)
    : m_canvas(canvas) {
    auto place = [&](sprite::Sprite* child, int xInt) {
        child->setPosition(ints[xInt], ints[xInt + 1]);
        add(child);
    };
    window::Image* backgroundImage = images[kBackgroundImage];
    auto* background = new sprite::Sprite();
    background->setImage(backgroundImage);
    add(background);
    // Released right after add: the destructor releases only the start, back, smooth, straight and
    // hover buttons and the knob, so every other child, including the rotation button, its mark
    // and the skew buttons whose pointers are kept, is released here instead.
    background->release();
    auto* decoration = new sprite::AnimateSprite(images[kDecorationImage], 1, 2);
    place(decoration, kDecorationInt);
    decoration->release();

    m_startButton = makeButton(images[kStartImage], 2, -1);
    m_startButton->enable(true);
    place(m_startButton, kStartInt);
    m_backButton = makeButton(images[kBackImage], 2, -1);
    m_backButton->enable(true);
    place(m_backButton, kBackInt);
    m_smoothButton = makeButton(images[kSmoothImage], 3, 2);
    place(m_smoothButton, kSmoothInt);
    m_straightButton = makeButton(images[kStraightImage], 3, 2);
    place(m_straightButton, kStraightInt);
    m_hoverButton = makeButton(images[kHoverImage], 2, -1);
    m_hoverButton->enable(true);
    place(m_hoverButton, kHoverInt);

    m_sliderMin = ints[kSliderMinInt];
    m_sliderMax = ints[kSliderMaxInt];
    m_knob = new sprite::Sprite();
    m_knob->setImage(images[kKnobImage]);
    m_knob->setPosition(m_sliderMin, ints[kKnobYInt]);
    add(m_knob);
    // The track runs from the knob's leftmost to its rightmost position plus the knob's width, so
    // a press anywhere over the knob at either end falls inside; with a range of 10 to 110 and a
    // knob 20 wide it spans x 10 to 130.
    m_track.reshape(m_sliderMin, ints[kKnobYInt], m_sliderMax - m_sliderMin + m_knob->getWidth(),
                    m_knob->getHeight());

    m_rotationButton = makeButton(images[kRotationImage], 2, -1);
    m_rotationButton->enable(true);
    place(m_rotationButton, kRotationInt);
    m_rotationButton->release();
    m_rotationMark = new sprite::Sprite();
    m_rotationMark->setImage(images[kTickImage]);
    m_rotationMark->show(PieceSprite::getRotationAllowed());
    place(m_rotationMark, kTickInt);
    m_rotationMark->release();
    for (int n = 0; n < 3; ++n) {
        m_skewButtons[n] = makeButton(images[kSkewImage + n], 3, 2);
        m_skewButtons[n]->enable(true);
        place(m_skewButtons[n], kSkewInt + 2 * n);
        m_skewButtons[n]->release();
    }
    setSize(backgroundImage->getWidth(), backgroundImage->getHeight());

    // Skew 1 (half) unless stored; the corner variability it sets uses the class-wide piece height
    // as it stands before any picture is known.
    setSkew(option("SKEW", 1));
    // A stored position from another layout (or a damaged store) would put
    // the knob where no press reaches it, and could ask for more pieces
    // than the picture has pixels.
    const int stored = option("PIECES", (m_sliderMin + m_sliderMax) / 2);
    m_knob->setPosition(clampToTrack(stored), m_knob->getY());
    // The dialog always opens with the smooth style selected, whatever cut style was last used.
    setSmooth();
}

StartDialog::~StartDialog() {
    m_startButton->release();
    m_backButton->release();
    m_smoothButton->release();
    m_straightButton->release();
    m_hoverButton->release();
    m_knob->release();
}

bool StartDialog::typeof(const char* name) const {
    return strcmpi(name, type()) == 0 || FancyContainer::typeof(name);
}

int StartDialog::option(const char* key, int def) const {
    // With no canvas or no user the default comes back unchanged.
    sprite::User* user = m_canvas ? m_canvas->GetUser() : nullptr;
    return user ? user->getIntOption(key, def) : def;
}

void StartDialog::setOption(const char* key, int value) {
    // Without a user the value is dropped.
    if (sprite::User* user = m_canvas ? m_canvas->GetUser() : nullptr)
        user->setIntOption(key, value);
}

void StartDialog::requestCut() {
    if (m_canvas) m_canvas->needsUpdate();
}

int StartDialog::clampToTrack(int x) const {
    // A position of 150 on a range of 10 to 110 gives 110, and -5 gives 10.
    return std::max(m_sliderMin, std::min(x, m_sliderMax));
}

void StartDialog::show(bool v) {
    if (v) {
        const util::Dimension size = m_canvas ? m_canvas->getSize() : util::Dimension();
        // Centred across the canvas and starting just below its bottom edge; the destination puts
        // the dialog's bottom on that edge.
        const int x = (size.width - m_width) / 2;
        setPosition(x, size.height);
        setDestination(x, size.height - m_height, kGlideFrames);
    }
    FancyContainer::show(v);
}

void StartDialog::setDestination(int x, int y, int frames) {
    m_slideX = x;
    m_slideY = y;
    m_slideFrames = frames;
    wake();
}

bool StartDialog::atRest() {
    // A glide with frames left keeps the dialog awake even when the container would rest.
    return m_slideFrames <= 0 && FancyContainer::atRest();
}

bool StartDialog::nextFrame(int time, util::RectangleNM& rect, util::Region& region) {
    if (m_slideFrames > 0) {
        // Integer division truncates toward zero: rising from y 600 to 500 over 8 frames first
        // moves by -100/8 = -12 to 588, and the step with one frame left reaches 500 exactly.
        setPosition(m_x + (m_slideX - m_x) / m_slideFrames, m_y + (m_slideY - m_y) / m_slideFrames);
        --m_slideFrames;
    }
    return FancyContainer::nextFrame(time, rect, region);
}

void StartDialog::slideTo(int x) {
    x = clampToTrack(x);
    m_knob->setPosition(x, m_knob->getY());
    piecesFromSlider(x);
}

int StartDialog::mouseDown(window::Event* e) {
    // Event coordinates are made relative to the dialog, the space the children's bounds are in.
    const int x = e->x - getX();
    const int y = e->y - getY();
    // Tested in the order start, back, smooth, straight, track, rotation, skew; the hover button
    // has no case here, so a press on it answers 0.
    if (hits(*m_startButton, x, y)) {
        JigsawCanvas::playClick();
        return kResultStart;
    }
    if (hits(*m_backButton, x, y)) {
        JigsawCanvas::playClick();
        return kResultBack;
    }
    if (hits(*m_smoothButton, x, y)) {
        JigsawCanvas::playClick();
        setSmooth();
        return 0;
    }
    if (hits(*m_straightButton, x, y)) {
        JigsawCanvas::playClick();
        setStraight();
        return 0;
    }
    // A press on the knob starts a drag that keeps the grab offset, so the knob does not jump; a
    // press elsewhere on the track centres the knob on it, e.g. x 70 with a knob 20 wide slides to
    // 60, clamped.
    if (m_track.inside(x, y)) {
        JigsawCanvas::playClick();
        if (hits(*m_knob, x, y)) {
            m_dragged = m_knob;
            m_dragOffset = x - m_knob->getX();
        } else {
            slideTo(x - m_knob->getWidth() / 2);
        }
        return 0;
    }
    if (hits(*m_rotationButton, x, y)) {
        JigsawCanvas::playClick();
        // Answers kResultRotation so the canvas learns of the change; the choice is stored at
        // once.
        const bool allowed = !PieceSprite::getRotationAllowed();
        PieceSprite::setRotationAllowed(allowed);
        m_rotationMark->show(allowed);
        setOption("ROTATION", allowed ? 1 : 0);
        return kResultRotation;
    }
    for (int n = 0; n < 3; ++n) {
        if (hits(*m_skewButtons[n], x, y)) {
            JigsawCanvas::playClick();
            setSkew(n);
            return 0;
        }
    }
    return 0;
}

bool StartDialog::mouseMove(window::Event* e) {
    const int x = e->x - getX();
    const int y = e->y - getY();
    // While dragging, buttons get no hover updates; each move re-runs piecesFromSlider, which
    // requests a cut only when the grid changes.
    if (m_dragged) {
        slideTo(x - m_dragOffset);
        return true;
    }
    bool over = false;
    for (sprite::ButtonSprite* button :
         {m_startButton, m_backButton, m_hoverButton, m_skewButtons[0], m_skewButtons[1],
          m_skewButtons[2], m_rotationButton, m_smoothButton, m_straightButton})
        over = button->onMouseMove(x, y) || over;
    return over || hits(*m_knob, x, y);
}

int StartDialog::mouseUp(window::Event* e) {
    if (m_dragged) {
        // The knob ends where the release is, not where the last move left it.
        slideTo(e->x - getX() - m_dragOffset);
        m_dragged = nullptr;
    }
    return 0;
}

void StartDialog::setThumbnail(ThumbnailSprite*) {
    const int origWidth = PieceSprite::getOrigWidth();
    const int origHeight = PieceSprite::getOrigHeight();
    int w = origWidth;
    int h = origHeight;
    // Without a canvas both are -1, which the test below treats as unset.
    const int practicalWidth = m_canvas ? m_canvas->getPracticalWidth() : -1;
    const int practicalHeight = m_canvas ? m_canvas->getPracticalHeight() : -1;
    // The grid is laid over the picture the pieces are cut from: a size
    // computed apart from theirs, even a pixel larger, would give the last
    // column or row a strip beyond the picture. An unset practical size
    // fits nothing.
    if (practicalWidth > 0 && practicalHeight > 0)
        PieceSprite::fittedSize(origWidth, origHeight, practicalWidth, practicalHeight, w, h);
    m_pictureWidth = w;
    m_pictureHeight = h;
    // A 480 by 360 picture gives 20 by 20 = 400 cells, within the limit; 960 by 720 gives 40 by 40
    // = 1600, so f = 0.625 and each count becomes 0.625 * 40 + 0.5 = 25, for 625 cells.
    m_maxCols = w / kMinCellWidth;
    m_maxRows = h / kMinCellHeight;
    if (m_maxCols * m_maxRows > kMaxCells) {
        const float f = static_cast<float>(kMaxCells) / static_cast<float>(m_maxCols * m_maxRows);
        m_maxCols = static_cast<int>(f * w / kMinCellWidth + 0.5);
        m_maxRows = static_cast<int>(f * h / kMinCellHeight + 0.5);
    }
    // The stored value is a knob position, not a count.
    const int x = option("PIECES", (m_sliderMin + m_sliderMax) / 2);
    // An empty grid makes the next step cut even when the grid is the same.
    PieceSprite::setPuzzleSize(0, 0);
    piecesFromSlider(x);
}

void StartDialog::piecesFromSlider(int x) {
    // The knob never leaves the track; a position beyond its right end
    // would ask for pieces narrower than a pixel.
    x = clampToTrack(x);
    const int w = m_pictureWidth;
    const int h = m_pictureHeight;
    // Pictures too small for the slider's range and a range shorter than
    // the counts it spans would divide by zero or give no pieces: every
    // knob position gives at least one row and one column of pieces at
    // least a pixel wide and high.
    const int span = std::max(m_maxCols, m_maxRows) - 2;
    int n = 2;
    if (span > 0) {
        const int step = std::max(1, (m_sliderMax - m_sliderMin) / span);
        n = std::max(1, (x - m_sliderMin) / step + 2);
    }
    int rows = 0;
    int cols = 0;
    int tile = 0;
    // n counts the axis that allows more cells; the other follows from square tiles, rounded up so
    // the picture is covered.
    if (m_maxRows >= m_maxCols) {
        rows = std::max(1, std::min(n, h));
        tile = std::max(1, h / rows);
        // For a 500 by 360 picture with n = 12 rows: tile 30, cols 500 / 30 = 16 and, as 480 <
        // 500, 17.
        cols = w / tile;
        if (cols * tile < w) ++cols;
        cols = std::max(cols, 1);
    } else {
        cols = std::max(1, std::min(n, w));
        tile = std::max(1, w / cols);
        rows = h / tile;
        if (rows * tile < h) ++rows;
        rows = std::max(rows, 1);
    }
    int tileWidth = tile;
    int tileHeight = tile;
    // The tile shrinks only when the overshoot exceeds a pixel per column or row; the next lines
    // then drop one column or row that overshoots, so 17 columns of 30 on 500 pixels become 16,
    // and pieces 500 / 16 = 31 wide.
    if (tileWidth * cols - w > cols) tileWidth = w / cols;
    if (tileHeight * rows - h > rows) tileHeight = h / rows;
    if (tileWidth * cols > w && cols > 1) --cols;
    if (tileHeight * rows > h && rows > 1) --rows;
    const int pieceWidth = std::max(1, w / cols);
    const int pieceHeight = std::max(1, h / rows);

    // Stored on every call, even when the grid is unchanged.
    setOption("PIECES", x);
    // An unchanged grid keeps the piece size and needs no new cut.
    if (rows == PieceSprite::getRows() && cols == PieceSprite::getCols()) return;
    PieceSprite::setPuzzleSize(rows, cols);
    PieceSprite::setPieceSize(pieceWidth, pieceHeight);
    // Must follow setPieceSize: setSkew derives the corner variability from the piece height just
    // set.
    setSkew(m_skew);
    requestCut();
}

void StartDialog::setSmooth() {
    m_smoothButton->setState(sprite::ButtonSprite::SELECTED);
    m_straightButton->setState(sprite::ButtonSprite::NORMAL);
    // The smoothness is class-wide on Graphics, so it affects every later curve drawn, not only
    // this dialog's cut.
    window::Graphics::setBezierSmoothness(kSmoothSmoothness);
    m_style = CutSmooth;
    // The style is set before setSkew because setSkew reads Side::gStyle, not m_style.
    Side::setStyle(CutSmooth);
    setSkew(m_skew);
    requestCut();
}

void StartDialog::setStraight() {
    m_smoothButton->setState(sprite::ButtonSprite::NORMAL);
    m_straightButton->setState(sprite::ButtonSprite::SELECTED);
    window::Graphics::setBezierSmoothness(kSmoothSmoothness);
    m_style = CutStraight;
    Side::setStyle(CutStraight);
    setSkew(m_skew);
    requestCut();
}

void StartDialog::setJagged() {
    // There is no jagged button, so both style buttons show as unselected.
    m_smoothButton->setState(sprite::ButtonSprite::NORMAL);
    m_straightButton->setState(sprite::ButtonSprite::NORMAL);
    window::Graphics::setBezierSmoothness(kJaggedSmoothness);
    m_style = CutJagged;
    Side::setStyle(CutJagged);
    setSkew(m_skew);
    requestCut();
}

void StartDialog::applySettings() {
    sprite::User* user = m_canvas ? m_canvas->GetUser() : nullptr;
    // Rotation comes from the store, off by default; without a user the class-wide value stays as
    // it is.
    const bool rotation = user ? user->getIntOption("ROTATION", 0) != 0 : PieceSprite::getRotationAllowed();
    PieceSprite::setRotationAllowed(rotation);
    m_rotationMark->show(rotation);
    // Each setter also reapplies m_skew and requests a cut, so style, skew and preview are all
    // back in force.
    switch (m_style) {
    case CutStraight:
        setStraight();
        break;
    case CutJagged:
        setJagged();
        break;
    default:
        setSmooth();
        break;
    }
}

void StartDialog::setSkew(int s) {
    for (int n = 0; n < 3; ++n)
        m_skewButtons[n]->setState(n == s ? sprite::ButtonSprite::SELECTED
                                          : sprite::ButtonSprite::NORMAL);
    m_skew = s;
    int v = 0;
    // Skew 0 always gives no variability, whatever the style.
    if (s != 0) {
        const int pieceHeight = PieceSprite::getPieceHeight();
        switch (Side::gStyle) {
        case CutStraight:
            // With a piece height of 40 a straight cut gives 17 (8 at half skew), and a smooth or
            // jagged one gives 8 (4 at half).
            v = pieceHeight / 2 - 3;
            break;
        case CutSmooth:
        case CutJagged:
            v = pieceHeight / 4 - 2;
            break;
        default:
            v = 0;
            break;
        }
        if (s == 1) v /= 2;
    }
    // Class-wide, so it holds for every puzzle cut until the next setSkew.
    Side::gCornerVariability = v;
    requestCut();
    // Stored after the cut request, like the other options, on every call.
    setOption("SKEW", s);
}

} // namespace jigsaw
