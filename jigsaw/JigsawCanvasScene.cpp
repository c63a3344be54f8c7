// SPDX-License-Identifier: MIT
// The game canvas: building the scene from the loaded media, the table's
// colour and pattern, and laying the scene out for any window size.
#include "jigsaw/JigsawCanvas.h"

#include "jigsaw/JigsawFrame.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/screens/BackgroundSprite.h"
#include "jigsaw/screens/CircleSprite.h"
#include "jigsaw/screens/CompletedDialog.h"
#include "jigsaw/screens/ExitDialog.h"
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/GameTips.h"
#include "jigsaw/screens/InfoDialog.h"
#include "jigsaw/screens/MenuSprite.h"
#include "jigsaw/screens/OptionsDialog.h"
#include "jigsaw/screens/PictureSprite.h"
#include "jigsaw/screens/PreviewSprite.h"
#include "jigsaw/screens/RestartDialog.h"
#include "jigsaw/screens/SavingNotice.h"
#include "jigsaw/screens/StartDialog.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "jigsaw/screens/ZoomSprite.h"
#include "lang/Lock.h"
#include "lang/TRelease.h"
#include "platform/MessageText.h"
#include "platform/PlatformIndependent.h"
#include "sprite/ButtonSprite.h"
#include "sprite/NumberSprite.h"
#include "sprite/TextSprite.h"
#include "sprite/TiledSprite.h"
#include "sprite/User.h"
#include "window/AudioClip.h"
#include "window/Color.h"
#include "window/Font.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <algorithm>

namespace jigsaw {

using lang::Lock;

namespace {

// Image entries of the scene's own sprites.
enum : int {
    // Entries of the loaded image list. An entry the file lacks reads as the blank image that
    // setImages puts in its place.
    kPauseOverlay = 10,
    kTimerDigits = 11,
    kAnchor = 12,
    kGrip = 13,
    kPauseStrip = 14,
    kPlayStrip = 15,
    kStatusBar = 16,
    kPattern1 = 18,
    kPattern2 = 19,
    kPattern3 = 20,
    // Pattern 4 has no image: setBackgroundPattern hides the tile for it.
    kPattern5 = 21,
    kPlaceholder = 56,
    kInProgressBadge = 53,
    kDoneBadge = 54,
    kInfoButton = 55,
    kProgressFrame = 73,
    kProgressBar = 74,
    kPictureSize = 93,
    kPictureClose = 94,
};

// Integer entries.
enum : int {
    // The timer's x and y offsets are added to the canvas's width and height, so they count from
    // the bottom-right corner. resizeGameArea instead adds kTimerX to the status bar's centre.
    kTimerX = 7,
    kTimerY = 8,
    kTimerAlignment = 9,
    // The grip is also placed from the bottom-right corner, in setImages and again in resized.
    kGripX = 145,
    kGripY = 146,
};

constexpr int kFirstTip = 50000;
constexpr int kTipCount = 16;

// The top of the highest piece of piece's group.
int groupTop(util::Vector& pieces, PieceSprite& piece) {
    // Begins with the piece's own top, so a lone piece gives its own y. Every piece in the vector
    // is checked for a matching group.
    int top = piece.getY();
    for (int i = 0; i < pieces.size(); ++i) {
        auto* other = static_cast<PieceSprite*>(pieces.elementAt(i));
        if (other->getGroup() == piece.getGroup()) top = std::min(top, other->getY());
    }
    return top;
}

} // namespace

// The layers vector is sized before the data file is read, so layer() can be asked for any layer
// whether or not it was built.
void JigsawCanvas::InitCanvas(const lang::String& baseFolder, sprite::User* user,
                              const lang::String& dataFile, int value) {
    GameCanvas::InitCanvas(baseFolder, user, dataFile, value);
    if (dataFile.length() == 0) m_dataFileName = "Jigsaw.dat";
    m_layers.setSize(LayerCount);
    loadDataFile(baseFolder);
}

lang::String JigsawCanvas::dataFileProblem() const {
    // Screens read their images and positions straight from the lists, so a
    // data file cut short would leave them reading past its end; and one cut
    // inside its texts gives lists of the right length whose last texts
    // repeat an earlier one, so that the puzzle folder would be another.
    if (!dataFileComplete())
        return "The game's data file is incomplete: it ends before its lists do. Install the "
               "game again.";
    // An empty result means no problem; initGame tests its length.
    if (m_imageList.length >= kMinImages && m_integerList.length >= kMinIntegers &&
        m_stringList.length >= kMinStrings)
        return lang::String();
    lang::String why("The game's data file is incomplete: it lists ");
    why += m_imageList.length;
    why += " images, ";
    why += m_integerList.length;
    why += " numbers and ";
    why += m_stringList.length;
    why += " texts, where the game needs at least ";
    why += kMinImages;
    why += ", ";
    why += kMinIntegers;
    why += " and ";
    why += kMinStrings;
    why += ".";
    return why;
}

// A problem stops the game. It is handed to the frame's refuse when the parent is a MyFrame, and
// otherwise it only goes to debug output.
bool JigsawCanvas::initGame() {
    const lang::String why = dataFileProblem();
    if (why.length() == 0) return true;
    if (window::Component* parent = getParent(); parent && parent->typeof(MyFrame::type()))
        static_cast<MyFrame*>(parent)->refuse(why);
    else
        OutputDebugString(
            (platform::MessageText(std::string_view(why.c_str(), why.length())).utf8() + "\n")
                .c_str());
    return false;
}

void JigsawCanvas::setImages(window::ImageArray& loaded, lang::ObjectArray& sounds) {
    sprite::User* options = user();
    // Told once the gallery is up: the player's saved puzzles seem gone.
    if (const platform::MessageText problem = options->loadProblem(); !problem.empty())
        tellPlayer(problem);
    // The saved colour and pattern are read into the members here and applied further down, once
    // the tiles exist.
    m_backgroundColor = options->getIntOption("BACKGROUND", m_backgroundColor);
    m_backgroundPattern = options->getIntOption("BACKGROUNDPATTERN", m_backgroundPattern);
    PieceSprite::setRotationAllowed(options->getIntOption("ROTATION", 0) != 0);

    // An entry that could not be read stands as an empty picture, so that no
    // screen is handed nothing where it expects an image.
    const int count = std::max(loaded.length, int{kMinImages});
    // The array is padded to at least kMinImages. If the file gave 40 images and kMinImages were
    // 60, entries 40 to 59 would be the blank.
    window::ImageArray images(count);
    lang::TRelease<window::Image> blank(new window::Image(1, 1, 1, false));
    for (int i = 0; i < count; ++i) {
        window::Image* image = i < loaded.length ? static_cast<window::Image*>(loaded[i]) : nullptr;
        images[i] = image ? image : static_cast<window::Image*>(blank);
    }
    // Images kept in members take a reference of their own; the badges and the placeholder are
    // handed over without one here.
    auto keep = [&](int i) {
        window::Image* image = images[i];
        image->addRef();
        return image;
    };
    m_patternImages[1] = keep(kPattern1);
    m_patternImages[2] = keep(kPattern2);
    m_patternImages[3] = keep(kPattern3);
    m_patternImages[5] = keep(kPattern5);
    m_pauseImage = keep(kPauseStrip);
    m_playImage = keep(kPlayStrip);
    ThumbnailSprite::setBadges(images[kDoneBadge], images[kInProgressBadge], images[kInfoButton]);
    ThumbnailSprite::setPlaceholder(images[kPlaceholder]);

    const int w = size().width;
    const int h = size().height;
    setImageSize(w, h);
    // With nothing loaded, no screens are built and m_table stays null. resizeGameArea and
    // keepGadgetsInFront then return at once.
    if (loaded.length == 0) return;

    lang::IntArray& ints = m_integerList;
    m_gallery =
        new GallerySprite(util::Dimension(w, h), images, m_baseFolder, m_stringList, ints, options);
    m_gallery->setSceneLock(this);
    m_layers[LayerGallery] = m_gallery;
    auto* start = new StartDialog(this, images, ints);
    start->show(false);
    m_layers[LayerStartDialog] = start;
    auto* restart = new RestartDialog(this, images, ints);
    restart->show(false);
    m_layers[LayerRestartDialog] = restart;
    auto* ring = new CircleSprite();
    ring->setSize(10);
    ring->show(false);
    m_layers[LayerRing] = ring;
    auto* magnifier = new ZoomSprite();
    magnifier->setSize(10, 10);
    magnifier->show(false);
    m_layers[LayerMagnifier] = magnifier;
    auto* clip0 = sounds.length > 0 ? static_cast<window::AudioClip*>(sounds[0]) : nullptr;
    m_optionsDialog = new OptionsDialog(options, this, images, ints, clip0);
    m_optionsDialog->show(false);
    m_layers[LayerOptions] = m_optionsDialog;

    m_table = new BackgroundSprite(w, h);
    m_table->setPosition(0, 0);
    m_table->show(false);
    m_layers[LayerTable] = m_table;
    m_colorTile = new sprite::TiledSprite(w, h, nullptr, 0, 0, 0, 0);
    m_table->add(m_colorTile);
    // The member is zeroed first because setBackgroundColor returns early on an equal value. A
    // saved 7 becomes 0, and the call with 7 then applies colour 7 and writes the option.
    const int color = m_backgroundColor;
    m_backgroundColor = 0;
    setBackgroundColor(color);
    // The placeholder is the tile's first image until setBackgroundPattern picks one.
    m_patternTile = new sprite::TiledSprite(w, h, images[kPlaceholder], 0, 0, 0, 0);
    m_table->add(m_patternTile);
    m_table->setGround(m_colorTile, m_patternTile);
    // The pattern goes through the same zeroing as the colour, so the saved pattern is applied.
    const int pattern = m_backgroundPattern;
    m_backgroundPattern = 0;
    setBackgroundPattern(pattern);
    m_anchor = new sprite::Sprite();
    m_anchor->setImage(images[kAnchor]);
    m_table->add(m_anchor);
    m_tips = new GameTips(kFirstTip, kTipCount);
    m_tips->setUseTips(options->getIntOption("SHOWTIPS", 1) != 0);
    m_tips->show(false);
    m_table->add(m_tips);
    m_menu = new MenuSprite(images, ints, h);
    m_menu->show(false);
    m_table->add(m_menu);

    auto* overlay = new sprite::Sprite();
    overlay->setImage(images[kPauseOverlay]);
    overlay->setPosition((w - overlay->getWidth()) / 2, (h - overlay->getHeight()) / 2);
    overlay->show(false);
    m_layers[LayerPauseOverlay] = overlay;

    m_timer = new sprite::NumberSprite(sprite::NumberSprite::kClock);
    m_timer->setImage(images[kTimerDigits]);
    m_timer->setPadding(3);
    m_timer->setAlignment(ints[kTimerAlignment]);
    // This is the starting place only; resizeGameArea moves the timer beside the status bar.
    m_timer->setPosition(ints[kTimerX] + w, ints[kTimerY] + h);
    m_timer->setNumber(0);
    m_table->add(m_timer);
    m_statusBar = new sprite::Sprite();
    m_statusBar->setImage(images[kStatusBar]);
    m_table->add(m_statusBar);
    m_pauseButton = new sprite::ButtonSprite(m_pauseImage, 1, 3, 1, 0, 2, -1, -1);
    m_pauseButton->setPosition(ints[kTimerX] + w + 2, ints[kTimerY] + h);
    m_pauseButton->enable(true);
    m_pauseButton->setState(sprite::ButtonSprite::NORMAL);
    m_table->add(m_pauseButton);
    m_referencePicture = new PictureSprite(images[kPictureClose], images[kPictureSize]);
    m_table->add(m_referencePicture);

    m_layers[LayerExit] = new ExitDialog(this, images, ints);
    m_layers[LayerInfo] = new InfoDialog(this, images, ints);
    m_layers[LayerCompleted] = new CompletedDialog(this, images, ints);
    m_layers[LayerSaving] = new SavingNotice(this, images, ints);
    auto* frame = new sprite::Sprite();
    frame->setImage(images[kProgressFrame]);
    frame->show(false);
    m_layers[LayerProgressFrame] = frame;
    auto* bar = new sprite::Sprite();
    bar->setImage(images[kProgressBar]);
    bar->show(false);
    m_layers[LayerProgressBar] = bar;
    auto* grip = new sprite::Sprite();
    grip->setImage(images[kGrip]);
    grip->setPosition(w + ints[kGripX], h + ints[kGripY]);
    m_layers[LayerGrip] = grip;
    lang::TRelease<window::Font> font(
        new window::Font(platform_independent::FontName(), 0, 12, 0, 0, 0));
    auto* label =
        new sprite::TextSprite(font, window::Color::white, window::Color::black, false, true);
    label->setAlignment(1);
    label->show(false);
    m_layers[LayerPiecesLabel] = label;

    window::AudioClip::setMasterVolume(options->getIntOption("VOLUMEFX", 255));
    {
        // Laying out and leaving StateNotStarted happen under one hold of the lock. Presses and
        // resized() are refused until the state changes.
        Lock canvas(*this, Lock::NoRef);
        resizeGameArea(false);
        setState(StateChooser);
    }
    GameCanvas::setImages(images, sounds);
    // The loading thread builds the scene while the window may change size,
    // and resized() lays nothing out before there is a scene: the scene
    // follows the size the canvas has now.
    const util::Dimension now = size();
    if (now.width != w || now.height != h) {
        setImageSize(now.width, now.height);
        resized();
    }
}

// Only 1 to 15 are applied, as indexes into gColors. The tile's image is cleared so the plain
// colour fills it.
void JigsawCanvas::setBackgroundColor(int n) {
    if (n == m_backgroundColor) return;
    user()->setIntOption("BACKGROUND", n);
    if (n < 1 || n > 15) return;
    m_backgroundColor = n;
    const window::Color color(static_cast<int>(gColors[n]));
    if (m_colorTile) {
        m_colorTile->setImage(nullptr);
        m_colorTile->setColor(color);
    }
    setBackground(color);
}

// Only 1 to 5 are applied. Pattern 4 hides the tile, so only the colour shows.
void JigsawCanvas::setBackgroundPattern(int n) {
    if (n == m_backgroundPattern) return;
    user()->setIntOption("BACKGROUNDPATTERN", n);
    if (n < 1 || n > 5) return;
    m_backgroundPattern = n;
    if (!m_patternTile) return;
    if (n == 4) {
        m_patternTile->show(false);
    } else {
        m_patternTile->setImage(m_patternImages[n]);
        m_patternTile->show(true);
    }
}

// Returns before the scene exists or while the width is 0. The start or restart dialog is hidden
// during the re-layout and shown again.
void JigsawCanvas::resized() {
    GameCanvas::resized();
    Lock canvas(*this, Lock::NoRef);
    const int w = size().width;
    const int h = size().height;
    if (state() == StateNotStarted || w == 0) return;
    lang::IntArray& ints = m_integerList;
    if (sprite::SpriteBase* grip = m_layers[LayerGrip])
        grip->setPosition(w + ints[kGripX], h + ints[kGripY]);
    int free = h;
    auto* start = static_cast<StartDialog*>(layer(LayerStartDialog));
    auto* restart = static_cast<RestartDialog*>(layer(LayerRestartDialog));
    if (start && start->visible()) {
        start->show(false);
        layOutPicture(m_zoomX, m_zoomY, PictureSource::Refit);
        start->setThumbnail(m_gallery ? m_gallery->getCurThumbnail() : nullptr);
        needsUpdate();
        start->show(true);
        if (sprite::SpriteBase* label = m_layers[LayerPiecesLabel])
            label->setPosition(w / 2, h - start->getHeight() - 12);
        free = h - start->getHeight();
    } else if (restart && restart->visible()) {
        restart->show(false);
        layOutPicture(m_zoomX, m_zoomY, PictureSource::Refit);
        restart->show(true);
        free = h - restart->getHeight();
    }
    if (auto* preview = static_cast<PreviewSprite*>(layer(LayerPreview)))
        preview->setPosition((w - preview->getWidth()) / 2,
                             std::max(0, (free - preview->getHeight()) / 2));
    // The game area is skipped while m_starting is set. Pieces are kept in place only while
    // playing or paused.
    if (!m_starting.load(std::memory_order_acquire)) {
        const StateT s = state();
        resizeGameArea(s == StatePlaying || s == StatePaused);
    }
    recentreDialogs();
    if (m_gallery) m_gallery->setSize(w, h);
}

void JigsawCanvas::recentreDialogs() {
    if (auto* info = static_cast<InfoDialog*>(layer(LayerInfo)); info && info->visible())
        info->centre();
    if (auto* exit = static_cast<ExitDialog*>(layer(LayerExit)); exit && exit->visible())
        exit->centre();
    if (m_optionsDialog && m_optionsDialog->visible()) m_optionsDialog->centre();
    if (auto* done = static_cast<CompletedDialog*>(layer(LayerCompleted)); done && done->visible())
        done->centre();
    if (auto* saving = static_cast<SavingNotice*>(layer(LayerSaving)); saving && saving->visible())
        saving->centre();
}

// The pause button sits 20 pixels from the right edge, with the status bar just left of it. With w
// 800, a button 40 wide and a bar 300 wide, the button's x is 740 and the bar's is 440. The tips
// fill the width between the menu and the bar.
void JigsawCanvas::resizeGameArea(bool keepPieces) {
    if (!m_table) return;
    const util::Dimension area = size();
    const int w = area.width;
    const int h = area.height;
    if (sprite::SpriteBase* overlay = m_layers[LayerPauseOverlay]) {
        auto* s = static_cast<sprite::Sprite*>(overlay);
        s->setPosition((w - s->getWidth()) / 2, (h - s->getHeight()) / 2);
    }
    m_table->setSize(w, h);
    m_colorTile->setSize(w, h);
    m_patternTile->setSize(w, h);
    m_menu->positionAtBottom(h);
    const int buttonW = m_pauseButton->getWidth();
    const int buttonH = m_pauseButton->getHeight();
    m_statusBar->setPosition(w - m_statusBar->getWidth() - buttonW - 20,
                             h - m_statusBar->getHeight());
    m_timer->setPosition(m_statusBar->getX() + m_statusBar->getWidth() / 2 + m_integerList[kTimerX],
                         h + m_integerList[kTimerY]);
    m_pauseButton->setPosition(w - buttonW - 20, h - buttonH);
    const int menuRight = m_menu->getX() + m_menu->getWidth();
    m_tips->setMinHeight(m_statusBar->getHeight());
    m_tips->setBottom(h);
    m_tips->setAreaInfo(menuRight, m_statusBar->getY(), m_statusBar->getX() - menuRight - 10,
                        m_statusBar->getHeight());
    if (keepPieces) {
        // A piece whose centre lies past the right or bottom edge moves with its group until the
        // centre is on the edge. A centre at x 900 with w 800 moves the group by -100.
        for (int i = m_table->getChildCount() - 1; i >= 0; --i) {
            sprite::SpriteBase* child = m_table->elementAt(i);
            if (!child || !child->typeof(PieceSprite::type())) continue;
            auto* piece = static_cast<PieceSprite*>(child);
            const int cx = piece->getCenterX();
            const int cy = piece->getCenterY();
            if (cx > w || cy > h) piece->moveGroupBy(std::min(cx, w) - cx, std::min(cy, h) - cy);
            // Up and clear of the gadgets, but no piece of the group above
            // the table's top.
            if (isPieceUnderSomething(*piece)) {
                // The lift is at most the button's height and at most the group's top, so no piece
                // goes above y 0. A top of 15 with a button 40 high lifts the group by 15.
                const int lift = std::min(buttonH, std::max(0, groupTop(m_pieces, *piece)));
                if (lift > 0) piece->moveGroupBy(0, -lift);
            }
        }
    }
    pin(m_referencePicture);
    pin(m_completionPicture);
}

// Each add puts its sprite last, so the order here sets the stacking of the gadgets, with the tips
// ending on top.
void JigsawCanvas::keepGadgetsInFront() {
    if (!m_table) return;
    if (m_completionPicture) m_table->add(m_completionPicture);
    m_table->add(m_statusBar);
    m_table->add(m_timer);
    m_table->add(m_pauseButton);
    m_table->add(m_menu);
    m_table->add(m_tips);
}

// The menu and the tips also get their own visibility, set along with the table's.
void JigsawCanvas::showGameArea(bool show) {
    if (m_table) m_table->show(show);
    if (m_menu) m_menu->show(show);
    if (m_tips) m_tips->show(show);
}

} // namespace jigsaw
