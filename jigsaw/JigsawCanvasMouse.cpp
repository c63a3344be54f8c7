// SPDX-License-Identifier: MIT
// The game canvas: the order in which a press reaches the screens, what the
// canvas does with each screen's answer, and what follows the pointer.
#include "jigsaw/JigsawCanvas.h"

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
#include "jigsaw/screens/RestartDialog.h"
#include "jigsaw/screens/StartDialog.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "jigsaw/screens/ZoomSprite.h"
#include "lang/Lock.h"
#include "lang/TRelease.h"
#include "platform/PlatformIndependent.h"
#include "platform/WebAddress.h"
#include "sprite/ButtonSprite.h"
#include "sprite/User.h"
#include "window/CustomEvents.h"
#include "window/Event.h"

#include <string>

namespace jigsaw {

using lang::Lock;

namespace {

// Default addresses of the gallery's links: the project's own pages.
constexpr const char* kProjectPage = "https://github.com/pelmaroo/pelmaroo";
// Fallback for the MOREPUZZLES option, which the gallery's 1007 answer opens.
constexpr const char* kMorePuzzlesPage =
    "https://github.com/pelmaroo/pelmaroo#adding-a-puzzle-of-your-own";

} // namespace

// Opens the address kept under the option key, with fallback used when the option holds none, and
// then checks whether the launch could have reached a browser. The text shown is the completed
// address, not the stored option.
void JigsawCanvas::openLink(const char* key, const char* fallback) {
    const lang::String address = user()->getStringOption(key, fallback);
    platform_independent::LaunchURL(address.c_str(), 0);
    // Without a browser launcher the press would seem to do nothing: the
    // player learns where the page is.
    const std::string opened = platform::completeWebAddress(address.c_str());
    // Both tests must hold for the message: the address must be one a browser would open, and no
    // browser can be started. An address that fails the first test gives no message.
    if (platform::isOpenableWebAddress(opened) && !platform::webBrowserCanBeStarted()) {
        lang::String text("No web browser could be started. The page is at ");
        text += opened.c_str();
        text += ".";
        tellPlayer(text);
    }
}

// Keeps the picture, the menu's item 4, the SHOWPREVIEW option and the two picture tips in step.
// Both the menu's toggle and the picture's own close answer come through here, so these never
// disagree.
void JigsawCanvas::setReferencePictureShown(bool shown) {
    m_referencePicture->show(shown);
    // Adding the picture again puts it last among the table's children, above the pieces.
    // keepGadgetsInFront relies on the same behaviour of add.
    if (shown) m_table->add(m_referencePicture);
    // Item 4 is the entry whose press toggles the picture in handleMouseDown. Its second argument
    // follows the shown state as 1 or 0.
    m_menu->setItem(4, shown ? 1 : 0, 0);
    user()->setIntOption("SHOWPREVIEW", shown ? 1 : 0);
    // Only one of the two picture tips is enabled at a time, the one that fits the new state.
    m_tips->SetEnabled(TipPictureHidden, !shown);
    m_tips->SetEnabled(TipPictureShown, shown);
}

// Offers the press to each part of the screen in a fixed order: the resize grip, the info,
// completed and start dialogs, the exit and options dialogs, the restart dialog, the gallery, the
// pause button, the menu and the pause state, and last the table gestures and the piece pickup.
// The info, completed, start, exit and options dialogs take every press while visible, even one
// outside their buttons. A false return means nothing took the press.
bool JigsawCanvas::handleMouseDown(window::Event* e) {
    Lock canvas(*this, Lock::NoRef);
    const StateT s = state();
    // A second press cannot begin a gesture while a drag, a cut, a save or a push-away is going
    // on. No press is taken before the scene exists.
    if (pushingAway() || s == StateDragging || s == StateDraggingPicture || s == StateCutting ||
        s == StateSaving || s == StateNotStarted)
        return false;
    const int x = e->x;
    const int y = e->y;

    // The resize is posted rather than done here. The point moves from canvas to window
    // coordinates by adding the canvas's origin: a press at (5, 7) on a canvas at (100, 40) posts
    // (105, 47).
    if (auto* grip = static_cast<sprite::Sprite*>(layer(LayerGrip)); grip && grip->hittest(x, y)) {
        window::CarbonEvent resize;
        resize.kind = window::kQvtzUserResize;
        resize.h = x + bounds().x;
        resize.v = y + bounds().y;
        window::PostCustomEvent(this, resize);
        return true;
    }
    // The press's own time: the input thread may take it up much later.
    m_downTime = e->when;

    if (auto* info = static_cast<InfoDialog*>(layer(LayerInfo)); info && info->visible()) {
        // On 7001 the dialog is hidden. A move event built here then goes through handleMouseMove,
        // so the hover and cursor state is worked out again without the dialog.
        if (info->mouseDown(e) == 7001) {
            info->show(false);
            lang::TRelease<window::Event> move(
                new window::Event(this, window::Event::MOUSE_MOVE, this));
            handleMouseMove(move);
        }
        return true;
    }
    if (auto* done = static_cast<CompletedDialog*>(layer(LayerCompleted));
        done && done->visible()) {
        // 4003 only raises the atomic flag. The work it asks for is left to whatever reads
        // m_desktopPictureAsked.
        switch (done->mouseDown(e)) {
        case 4001:
            done->show(false);
            break;
        case 4002:
            showGallery();
            break;
        case 4003:
            m_desktopPictureAsked.store(true);
            break;
        default:
            break;
        }
        return true;
    }
    if (auto* start = static_cast<StartDialog*>(layer(LayerStartDialog));
        start && start->visible()) {
        switch (start->mouseDown(e)) {
        // Queued ANIMATION_FINISHED events are cleared first. The gallery's current path and pack
        // data are then copied for startGame. With no current thumbnail, the pack strings are
        // empty and no desktop picture is allowed.
        case 2001: {
            clearEvents(window::Event::ANIMATION_FINISHED);
            m_puzzlePath = m_gallery->getCurPath();
            ThumbnailSprite* thumbnail = m_gallery->getCurThumbnail();
            m_packId = thumbnail ? *thumbnail->getPackId() : lang::String();
            m_packName = thumbnail ? *thumbnail->getPackName() : lang::String();
            m_desktopPictureAllowed = thumbnail && thumbnail->getDesktopPictureAllowed();
            startGame(2001);
            break;
        }
        case 2002:
            start->show(false);
            backToGallery();
            break;
        default:
            break;
        }
        return true;
    }
    if (auto* exit = static_cast<ExitDialog*>(layer(LayerExit)); exit && exit->visible()) {
        switch (exit->mouseDown(e)) {
        // Because savePuzzle is handed &why, it tells the player nothing. A failed save leaves its
        // reason in m_unsavedQuit, and the game goes on instead of quitting.
        case 4001: {
            waitCursor();
            exit->show(false);
            lang::String why;
            if (puzzleOnTable() && !savePuzzle(true, &why)) {
                m_unsavedQuit = why;
                break;
            }
            // The release store comes after the save, so a thread that reads the flag with acquire
            // also sees the finished save.
            m_savedForQuit.store(true, std::memory_order_release);
            quit();
            break;
        }
        case 4003:
            exit->show(false);
            break;
        default:
            break;
        }
        return true;
    }
    // 100 closes the dialog and restores the state pushed by menu item 1. A positive code picks
    // that colour, a negative one picks the pattern of its magnitude, and 0 does nothing: -3
    // selects pattern 3.
    if (m_optionsDialog && m_optionsDialog->visible()) {
        const int code = m_optionsDialog->mouseDown(e);
        if (code == 100) {
            m_optionsDialog->show(false);
            setState(popState());
        } else if (code > 0) {
            setBackgroundColor(code);
        } else if (code < 0) {
            setBackgroundPattern(-code);
        }
        return true;
    }
    // Unlike the dialogs above, a press this dialog does not answer falls through to the gallery
    // and what follows.
    if (auto* restart = static_cast<RestartDialog*>(layer(LayerRestartDialog));
        restart && restart->visible()) {
        switch (restart->mouseDown(e)) {
        case 3001: {
            m_puzzlePath = m_gallery->getCurPath();
            ThumbnailSprite* thumbnail = m_gallery->getCurThumbnail();
            m_packId = thumbnail ? *thumbnail->getPackId() : lang::String();
            m_packName = thumbnail ? *thumbnail->getPackName() : lang::String();
            m_desktopPictureAllowed = thumbnail && thumbnail->getDesktopPictureAllowed();
            startGame(3001);
            return true;
        }
        case 3002:
            restart->show(false);
            showStartDialog();
            return true;
        case 3003:
            restart->show(false);
            backToGallery();
            return true;
        default:
            break;
        }
    }
    // Answers 1005 to 1009 break instead of returning, so after the action the press still goes on
    // to the pause button, the menu and the pickup.
    if (m_gallery && m_gallery->visible()) {
        switch (m_gallery->mouseDown(e)) {
        case 1001:
            // Nothing starts unless the gallery has a current thumbnail. Its position goes to
            // checkAndStart.
            if (ThumbnailSprite* thumbnail = m_gallery->getCurThumbnail()) {
                m_puzzlePath = m_gallery->getCurPath();
                checkAndStart(thumbnail->getX(), thumbnail->getY());
            }
            return true;
        case 1002:
            return true;
        case 1003:
            showQuit(true);
            return true;
        case 1005:
            showInformation();
            break;
        case 1006:
            // Each link reads its own option key. Three of the four fall back to the project page.
            openLink("VISITURL", kProjectPage);
            break;
        case 1007:
            openLink("MOREPUZZLES", kMorePuzzlesPage);
            break;
        case 1008:
            openLink("VISITURL2", kProjectPage);
            break;
        case 1009:
            openLink("VISITURL3", kProjectPage);
            break;
        default:
            break;
        }
    }
    // The press must land on a visible, enabled button and on its image, not just inside its
    // bounds. The button is set back to NORMAL after the toggle.
    if (s == StatePlaying && m_pauseButton->visible() && m_pauseButton->hittestAndEnabled(x, y) &&
        m_pauseButton->hittestImage(x, y)) {
        playClick();
        togglePause();
        m_pauseButton->setState(sprite::ButtonSprite::NORMAL);
        return true;
    }
    if (m_menu && m_menu->visible()) {
        switch (m_menu->mouseDown(e)) {
        // -1 and -2 open and close the menu, and -100 is taken with nothing to do. Numbered items
        // collapse the menu before acting.
        case -1:
            m_menu->expand();
            return true;
        case -2:
            m_menu->collapse();
            return true;
        case -100:
            return true;
        case 1:
            m_menu->collapse();
            // The current state is pushed so that the options dialog's 100 answer can pop back to
            // it.
            pushState(state());
            setState(StateOptions);
            m_optionsDialog->show(true);
            return true;
        case 2:
            m_menu->collapse();
            savePuzzle(true);
            return true;
        case 3:
            m_menu->collapse();
            // Edges change only before completion, but the tip is always set to match the edge
            // mode in force afterwards.
            if (state() != StateCompleted) showEdges(!edgesOnly());
            m_tips->SetEnabled(TipEdgesOnly, !edgesOnly());
            return true;
        case 4:
            m_menu->collapse();
            if (state() != StateCompleted) setReferencePictureShown(!m_referencePicture->visible());
            return true;
        case 5:
            m_menu->collapse();
            showGallery();
            return true;
        case 6:
            m_menu->collapse();
            showQuit(true);
            return true;
        default:
            break;
        }
    }
    // While paused, any press not taken above resumes the game.
    if (state() == StatePaused) {
        playClick();
        togglePause();
        return true;
    }
    if (m_menu) m_menu->collapse();
    if (state() == StatePlaying) {
        // COMMAND is tested before SHIFT, so with both held the press pushes pieces away. Once
        // m_pushingAway is set, pushingAway() refuses later presses and sends moves to
        // moveAwayFrom.
        if (e->modifiers & window::Event::COMMAND) {
            m_pushingAway.store(true, std::memory_order_release);
            moveAwayFrom(e);
            auto* ring = static_cast<CircleSprite*>(layer(LayerRing));
            ring->setSize(10);
            ring->show(true);
            playSound(SoundPushAway);
            return true;
        }
        // While the magnifier is visible, handleMouseMove only moves it to the pointer.
        if (e->modifiers & window::Event::SHIFT) {
            auto* magnifier = static_cast<ZoomSprite*>(layer(LayerMagnifier));
            magnifier->setPosition(x, y);
            magnifier->setSize(40, 3);
            magnifier->show(true);
            return true;
        }
    }
    return pickUp(e);
}

// Walks the table's children from the last to the first, so where sprites overlap, the one added
// last gets the press. The reference picture is tested at its own place in that order, so a piece
// added after it wins.
bool JigsawCanvas::pickUp(window::Event* e) {
    if (!m_table) return false;
    const int x = e->x;
    const int y = e->y;
    for (int i = m_table->getChildCount() - 1; i >= 0; --i) {
        sprite::SpriteBase* child = m_table->elementAt(i);
        if (!child) continue;
        if (child->typeof(PieceSprite::type())) {
            auto* piece = static_cast<PieceSprite*>(child);
            if (!piece->visible() || !piece->hittest(x, y) || !piece->hittestImage(x, y)) continue;
            // The rotation tip is brought up at a pickup only while it is enabled and has a count
            // of 0.
            if (m_tips->GetEnabled(TipRotation) && m_tips->GetCount(TipRotation) == 0)
                m_tips->SetCurrTip(TipRotation, true);
            // A group still sliding into place is not picked up.
            if (groupSliding(*piece)) return true;
            // The grab offset keeps the piece from jumping under the pointer: a press at (130, 90)
            // on a piece at (100, 80) stores (30, 10).
            m_carried = piece;
            m_grabDx = x - piece->getX();
            m_grabDy = y - piece->getY();
            playSound(SoundPickUp);
            // The whole group is raised and shadowed, not just the piece that was hit.
            piece->bringGroupToFront(*m_table);
            piece->setGroupShadow(true);
            setState(StateDragging);
            // The last point and the down point start at the press for the drag that follows.
            m_lastX = x;
            m_lastY = y;
            m_downPoint = util::Point(x, y);
            closedHandCursor();
            return true;
        }
        if (child == m_referencePicture && m_referencePicture->visible()) {
            // 68 starts a drag of the picture and 77 only raises it. 88 hides it through
            // setReferencePictureShown.
            switch (m_referencePicture->mouseDown(e)) {
            case 68:
                m_table->add(m_referencePicture);
                setState(StateDraggingPicture);
                playSound(SoundPickUp);
                m_grabDx = x - m_referencePicture->getX();
                m_grabDy = y - m_referencePicture->getY();
                return true;
            case 77:
                m_table->add(m_referencePicture);
                return true;
            case 88:
                setReferencePictureShown(false);
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

// Returns without showing anything when there is no info layer or no current thumbnail. The text
// is resource strings 101 to 104 joined with the thumbnail's name, pack name and description.
void JigsawCanvas::showInformation() {
    auto* info = static_cast<InfoDialog*>(layer(LayerInfo));
    ThumbnailSprite* thumbnail = m_gallery->getCurThumbnail();
    if (!info || !thumbnail) return;
    // The resource texts carry markup; what the puzzle file says is shown
    // as it stands.
    const lang::String lineBreak("`l");
    lang::String text = lang::String::getResourceString(101);
    text += InfoDialog::literal(*thumbnail->getName());
    text += lineBreak;
    text += lang::String::getResourceString(102);
    text += lang::String::getResourceString(104);
    text += lang::String::getResourceString(103);
    text += InfoDialog::literal(*thumbnail->getPackName());
    text += lineBreak;
    text += lang::String::getResourceString(102);
    text += InfoDialog::literal(*thumbnail->getDescription());
    info->setText(text);
    info->show(true);
}

// Handled in this order: the tips collapse when the pointer is over them, then push-away, then the
// magnifier, then the drag and busy states. Only after those is the hover worked out.
bool JigsawCanvas::handleMouseMove(window::Event* e) {
    Lock canvas(*this, Lock::NoRef);
    const int x = e->x;
    const int y = e->y;
    if (m_tips && m_tips->visible() && m_tips->getBounding()->inside(x, y)) m_tips->collapse();
    if (pushingAway()) {
        moveAwayFrom(e);
        return true;
    }
    if (auto* magnifier = layer(LayerMagnifier); magnifier && magnifier->visible()) {
        magnifier->setPosition(x, y);
        return true;
    }
    const StateT s = state();
    switch (s) {
    case StateDragging:
        positionDraggedPieces(e);
        return true;
    case StateDraggingPicture: {
        const util::Dimension area = size();
        const int w = area.width;
        const int h = area.height;
        // The picture is kept on the canvas, with the left and top clamp applied first. With w 800
        // and a picture 200 wide, x minus the grab offset at 700 gives 600. A picture wider than
        // the canvas gets a negative x from the right-hand clamp.
        int px = std::max(0, x - m_grabDx);
        if (px + m_referencePicture->getWidth() > w) px = w - m_referencePicture->getWidth();
        int py = std::max(0, y - m_grabDy);
        if (py + m_referencePicture->getHeight() > h) py = h - m_referencePicture->getHeight();
        m_referencePicture->setPosition(px, py);
        pin(m_referencePicture);
        return true;
    }
    case StateCutting:
    case StateSaving:
        waitCursor();
        return true;
    default:
        break;
    }
    // Only the first visible dialog in this chain decides the hover.
    bool over = false;
    if (auto* info = static_cast<InfoDialog*>(layer(LayerInfo)); info && info->visible()) {
        over = info->mouseMove(e);
    } else if (auto* done = static_cast<CompletedDialog*>(layer(LayerCompleted));
               done && done->visible()) {
        over = done->mouseMove(e);
    } else if (m_optionsDialog && m_optionsDialog->visible()) {
        over = m_optionsDialog->mouseMove(e);
    } else if (auto* exit = static_cast<ExitDialog*>(layer(LayerExit)); exit && exit->visible()) {
        over = exit->mouseMove(e);
    } else if (layerShown(LayerPauseOverlay)) {
        if (m_pauseButton->visible()) m_pauseButton->onMouseMove(x, y);
        over = true;
    } else {
        if (m_referencePicture && m_referencePicture->visible())
            over = m_referencePicture->mouseMove(e);
        if (!over && m_menu && m_menu->visible()) over = m_menu->mouseMove(e);
        auto* start = static_cast<StartDialog*>(layer(LayerStartDialog));
        auto* restart = static_cast<RestartDialog*>(layer(LayerRestartDialog));
        // These results replace what the picture and the menu gave. While the start or restart
        // dialog or the gallery is shown, only that screen decides.
        if (start && start->visible()) {
            over = start->mouseMove(e);
        } else if (restart && restart->visible()) {
            over = restart->mouseMove(e);
        } else if (m_gallery && m_gallery->visible()) {
            over = m_gallery->mouseMove(e);
        } else if (s == StatePlaying && m_pauseButton->visible()) {
            const bool hover =
                m_pauseButton->hittestAndEnabled(x, y) && m_pauseButton->hittestImage(x, y);
            m_pauseButton->setState(hover ? sprite::ButtonSprite::HOVER
                                          : sprite::ButtonSprite::NORMAL);
            over = hover;
        }
    }
    // The cursor is changed only when the hover changes, not on every move.
    if (over != m_handCursorShown.load(std::memory_order_acquire)) {
        if (over)
            handCursor();
        else
            normalCursor();
        m_handCursorShown.store(over, std::memory_order_release);
    }
    return true;
}

} // namespace jigsaw
