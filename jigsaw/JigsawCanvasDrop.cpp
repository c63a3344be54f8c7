// SPDX-License-Identifier: MIT
// The game canvas: a carried group following the pointer, the drop with its
// joins and the completion of the puzzle, the keyboard commands, the
// edges-only view, scattering and pushing loose pieces away.
#include "jigsaw/JigsawCanvas.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/screens/BackgroundSprite.h"
#include "jigsaw/screens/CircleSprite.h"
#include "jigsaw/screens/CompletedDialog.h"
#include "jigsaw/screens/MenuSprite.h"
#include "jigsaw/screens/OptionsDialog.h"
#include "jigsaw/screens/PictureSprite.h"
#include "jigsaw/screens/StartDialog.h"
#include "lang/Lock.h"
#include "lang/Math.h"
#include "sprite/ButtonSprite.h"
#include "util/RectangleNM.h"
#include "window/Event.h"

#include <cmath>
#include <vector>

namespace jigsaw {

using lang::Lock;

namespace {

// A release farther than this many pixels from the press, or later than kDropDelayMs after it,
// drops the carried group; a short, quick click leaves it carried, so a second click is what drops
// it.
constexpr double kDropDistance = 50.0;
constexpr int32_t kDropDelayMs = 550;
// A dragged reference picture is let go only by a release more than this many milliseconds after
// the press.
constexpr int32_t kPictureDropDelayMs = 250;
// Groups smaller than this are stacked on top; larger ones lie low.
constexpr int kSmallGroup = 5;
// Key code of Escape, the one key that does not end a pause.
constexpr int kEscape = 27;
// Pixels added to a piece's width to give the radius within which moveAwayFrom pushes loose
// pieces, and roughly how far out it puts them.
constexpr int kPushReach = 71;
// Frames a piece takes to glide to the destination placeLoosePiece gives it.
constexpr int kGlideFrames = 10;

// Milliseconds from a to b on the program's clock, right across its wrap.
int32_t since(int32_t a, int32_t b) {
    // Subtracting as unsigned keeps the gap right when the clock has wrapped: a = 2147483640 and b
    // = -2147483646 give 10.
    return static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
}

} // namespace

// Events outside the canvas are ignored, so the group stays where it last was; the grab offsets
// keep the spot that was pressed under the pointer, and m_lastX/m_lastY are kept for turning the
// group from keyDown.
void JigsawCanvas::positionDraggedPieces(window::Event* e) {
    Lock canvas(*this, Lock::NoRef);
    const util::Dimension area = size();
    if (!m_carried || e->x < 0 || e->y < 0 || e->x >= area.width || e->y >= area.height) return;
    m_lastX = e->x;
    m_lastY = e->y;
    m_carried->moveGroupTo(e->x - m_grabDx, e->y - m_grabDy);
}

// Returns false only for a picture drag released within kPictureDropDelayMs, which leaves the
// picture carried; every other release is taken as handled.
bool JigsawCanvas::handleMouseUp(window::Event* e) {
    Lock canvas(*this, Lock::NoRef);
    // Any release ends pushing pieces away and hides a shown magnifier, whatever the state.
    m_pushingAway.store(false, std::memory_order_release);
    if (sprite::SpriteBase* magnifier = m_layers[LayerMagnifier]; magnifier && magnifier->visible())
        magnifier->show(false);
    switch (state()) {
    case StateDragging: {
        const double dx = e->x - m_downPoint.x;
        const double dy = e->y - m_downPoint.y;
        // A release 30 pixels from the press after 200 ms keeps the group carried; the same
        // release after 600 ms drops it.
        if (std::sqrt(dx * dx + dy * dy) > kDropDistance ||
            since(m_downTime, e->when) > kDropDelayMs)
            dropPieces(e);
        return true;
    }
    case StateDraggingPicture:
        if (since(m_downTime, e->when) > kPictureDropDelayMs) {
            setState(StatePlaying);
            playSound(SoundDrop);
            keepGadgetsInFront();
            return true;
        }
        return false;
    case StateOptions:
        if (m_optionsDialog) m_optionsDialog->mouseUp(e);
        return true;
    default:
        if (auto* start = static_cast<StartDialog*>(layer(LayerStartDialog));
            start && start->visible())
            start->mouseUp(e);
        return true;
    }
}

// Looks for joins only in the cells around the carried group, joining to each fitting one in turn
// and stopping once the puzzle is complete; with no join, the group is pulled back onto the table
// or lifted clear of the gadgets.
void JigsawCanvas::dropPieces(window::Event*) {
    Lock canvas(*this, Lock::NoRef);
    PieceSprite* carried = m_carried;
    if (!carried) return;
    carried->setGroupShadow(false);
    carried->bringGroupToFront(*m_table);
    setState(StatePlaying);

    // The group's cell range grows by one cell each way, within the grid: a group over columns 3
    // to 5 and rows 1 to 2 of a 10 by 8 grid is tested against columns 2 to 6 and rows 1 to 3.
    int minCol = 0, minRow = 0, maxCol = 0, maxRow = 0;
    carried->getGroupRange(minCol, minRow, maxCol, maxRow);
    minCol = std::max(1, minCol - 1);
    minRow = std::max(1, minRow - 1);
    maxCol = std::min(PieceSprite::getCols(), maxCol + 1);
    maxRow = std::min(PieceSprite::getRows(), maxRow + 1);
    bool joined = false;
    for (int row = minRow; row <= maxRow && !completed(); ++row) {
        for (int col = minCol; col <= maxCol && !completed(); ++col) {
            PieceSprite* candidate = PieceSprite::getPiece(row, col);
            PieceSprite* fitting = nullptr;
            // The current search range is passed in, and fitting is set to the carried group's
            // piece that meets the candidate.
            if (!candidate ||
                !carried->okToJoinGroupTo(*candidate, fitting, minCol, minRow, maxCol, maxRow))
                continue;
            joined = true;
            playSound(SoundSnap);
            fitting->joinTo(*candidate);
            // Read after the join, so the count includes the pieces just joined; m_largestGroup
            // only grows.
            const int g = carried->piecesInGroup();
            if (g > m_largestGroup) m_largestGroup = g;
            // Small groups go on top, groups below the largest so far go just behind the
            // candidate, and the largest group sinks to m_anchor.
            if (g < kSmallGroup)
                carried->bringGroupToFront(*m_table);
            else if (g < m_largestGroup)
                carried->moveBackTo(*m_table, candidate);
            else
                carried->moveBackTo(*m_table, m_anchor);
            if (PieceSprite::allInOneGroup()) completePuzzle();
        }
    }
    if (!joined) {
        playSound(SoundDrop);
        const util::RectangleNM r = carried->getActualBounds();
        const int quarterW = carried->getWidth() / 4;
        const int quarterH = carried->getHeight() / 4;
        const util::Dimension area = size();
        const int w = area.width;
        const int h = area.height;
        int dx = 0;
        int dy = 0;
        // A group is pulled back only if more than a quarter of the carried sprite's size lies off
        // the table: with a quarter of 100 and a table 800 wide, a right edge at 1000 gives dx =
        // -200, which sets that edge at 800.
        if (r.x < -quarterW)
            dx = -r.x;
        else if (r.x + r.width > w + quarterW)
            dx = w - (r.x + r.width);
        if (r.y < -quarterH)
            dy = -r.y;
        else if (r.y + r.height > h + quarterH)
            dy = h - (r.y + r.height);
        if (dx != 0 || dy != 0) {
            carried->moveGroupBy(dx, dy);
        } else {
            // Lifted by the pause button's height until it is clear of the
            // gadgets, but never above the table: its middle stays on it.
            const int lift = std::max(1, m_pauseButton->getHeight());
            // The centre rises at least one pixel each pass, so the loop ends by the table's top.
            while (isPieceUnderSomething(*carried) && carried->getCenterY() - lift >= 0)
                carried->moveGroupBy(0, -lift);
        }
        // The largest group is sunk even without a join, so it never covers the smaller ones.
        if (carried->piecesInGroup() >= m_largestGroup) carried->moveBackTo(*m_table, m_anchor);
    }
    m_carried = nullptr;
    keepGadgetsInFront();
    normalCursor();
}

// Fades in the whole picture over the finished puzzle, shows the completed dialog, saves, and
// disables the pause button.
void JigsawCanvas::completePuzzle() {
    playSound(SoundCompleted);
    m_completed.store(true, std::memory_order_release);
    setState(StateCompleted);
    m_referencePicture->show(false);
    // The piece whose cell is the picture's top left on screen, however the
    // finished puzzle lies.
    PieceSprite* first = PieceSprite::getPiece(1, 1);
    PieceSprite* corner = first;
    // Cell (1,1) is at the top left on screen only when the puzzle lies unturned; for 90, 180 and
    // 270 degrees the other grid corner that lies there is taken instead.
    if (first) {
        switch (first->getRotation()) {
        case 90:
            corner = PieceSprite::getPiece(PieceSprite::getRows(), 1);
            break;
        case 180:
            corner = PieceSprite::getPiece(PieceSprite::getRows(), PieceSprite::getCols());
            break;
        case 270:
            corner = PieceSprite::getPiece(1, PieceSprite::getCols());
            break;
        default:
            break;
        }
    }
    if (m_completionPicture) {
        m_completionPicture->setAlphaDestination(128, 20);
        // Where the last group comes to rest, not where it is mid-slide.
        if (corner)
            m_completionPicture->setPosition(corner->getDestinationX() + PieceSprite::getMaxLobe(),
                                             corner->getDestinationY() + PieceSprite::getMaxLobe());
        m_completionPicture->show(true);
        // The picture notifies the canvas when its fade ends; startedGame clears this notice
        // before the picture is let go.
        m_completionPicture->setNotify(this, m_completionPicture);
    }
    if (sprite::SpriteBase* dialog = layer(LayerCompleted)) dialog->show(true);
    savePuzzle(false);
    m_menu->setItem(3, 2, 0);
    m_menu->setItem(4, 2, 0);
    m_pauseButton->setState(sprite::ButtonSprite::DISABLED);
}

// Keys count only once a game is started; a key not used here goes on to GameCanvas::keyDown, and
// pending messages are shown after the lock is let go.
bool JigsawCanvas::keyDown(window::Event* e, int key) {
    if (!isStarted()) return false;
    // Command keys belong to the window (the quit key among them).
    if (e && (e->modifiers & window::Event::COMMAND)) return false;
    bool used = false;
    {
        Lock canvas(*this, Lock::NoRef);
        switch (state()) {
        case StatePlaying:
            if (key == 'E' || key == 'e') {
                showEdges(!edgesOnly());
                used = true;
            } else if (key == 'X' || key == 'x') {
                scatterPieces();
                used = true;
            }
            break;
        case StatePaused:
            // In a pause, any key but Escape resumes the game.
            if (key != kEscape) {
                togglePause();
                used = true;
            }
            break;
        case StateDragging:
            // Space turns the carried group about the last pointer position; the grab offsets are
            // then taken from its new origin so it keeps following the pointer, and key presses
            // still queued are dropped, so they do not turn it again.
            if (key == ' ' && PieceSprite::getRotationAllowed() && m_carried) {
                waitCursor();
                // The turn sound is played only if the clip list reaches that far.
                if (soundClips().length > SoundTurn) playSound(SoundTurn);
                m_carried->rotateGroup(m_lastX, m_lastY, true);
                m_grabDx = m_lastX - m_carried->getX();
                m_grabDy = m_lastY - m_carried->getY();
                clearEvents(window::Event::KEY_DOWN);
                closedHandCursor();
                m_handCursorShown.store(false, std::memory_order_release);
                used = true;
            }
            break;
        default:
            break;
        }
    }
    showPendingMessages();
    return used || GameCanvas::keyDown(e, key);
}

// Turning on hides every piece that is neither an edge piece nor connected to one; turning off
// shows the hidden ones again and lays them on top of the table's list.
void JigsawCanvas::showEdges(bool on) {
    Lock canvas(*this, Lock::NoRef);
    std::vector<sprite::SpriteBase*> shown;
    for (int i = 0; i < m_pieces.size(); ++i) {
        auto* piece = static_cast<PieceSprite*>(m_pieces.elementAt(i));
        if (on) {
            if (!piece->isEdgePiece() && !piece->isConnectedToEdge()) piece->show(false);
        } else if (!piece->visible()) {
            piece->show(true);
            shown.push_back(piece);
        }
    }
    m_table->addAll(shown);
    m_edgesOnly.store(on, std::memory_order_release);
    if (m_menu) m_menu->setItem(3, on ? 1 : 0, 0);
    keepGadgetsInFront();
}

void JigsawCanvas::placeLoosePiece(PieceSprite& piece, int centreX, int centreY, int lift) {
    const util::Dimension area = size();
    const int w = area.width;
    const int h = area.height;
    const int halfW = piece.getHalfWidth();
    const int halfH = piece.getHalfHeight();
    // The top left is clamped so the whole piece fits: with a table 800 wide and a half width of
    // 40, a centre at 790 gives 750, clamped to 720.
    int x = std::clamp(centreX - halfW, 0, std::max(0, w - 2 * halfW));
    int y = std::clamp(centreY - halfH, 0, std::max(0, h - 2 * halfH));
    // Up and away from the gadgets, but never beyond the table's top.
    lift = std::max(1, lift);
    while (isLocationUnderSomething(x, y) && y - lift >= 0)
        y -= lift;
    piece.setDestination(x, y, kGlideFrames);
}

// Only loose pieces move: each is sent to a random point with a lift of a quarter of its height,
// and connected pieces stay where they are.
void JigsawCanvas::scatterPieces() {
    Lock canvas(*this, Lock::NoRef);
    const int w = size().width;
    const int h = size().height;
    const int n = m_pieces.size();
    for (int i = 0; i < n; ++i) {
        auto* piece = static_cast<PieceSprite*>(m_pieces.elementAt(i));
        if (piece->isConnected()) continue;
        const int x = static_cast<int>(lang::Math::random() * w);
        const int y = static_cast<int>(lang::Math::random() * h);
        placeLoosePiece(*piece, x, y, piece->getHalfHeight() / 2);
    }
    // Half of them to the top, in one pass over the table's list.
    std::vector<sprite::SpriteBase*> lifted;
    // The first half of the piece list, loose ones only, is raised to the top.
    for (int i = 0; i < n / 2; ++i) {
        auto* piece = static_cast<PieceSprite*>(m_pieces.elementAt(i));
        if (!piece->isConnected()) lifted.push_back(piece);
    }
    m_table->addAll(lifted);
    keepGadgetsInFront();
}

// Pushes each loose piece whose destination centre lies within reach of the pointer out along the
// line from the pointer to that centre. A piece 60 wide gives a reach of 131, so a piece 50 pixels
// to the right goes to about ex + 131 plus up to 14 pixels at random.
void JigsawCanvas::moveAwayFrom(window::Event* e) {
    Lock canvas(*this, Lock::NoRef);
    const int ex = e->x;
    const int ey = e->y;
    if (sprite::SpriteBase* ring = m_layers[LayerRing]) ring->setPosition(ex, ey);
    const int reach = PieceSprite::getPieceWidth() + kPushReach;
    for (int i = 0; i < m_pieces.size(); ++i) {
        auto* piece = static_cast<PieceSprite*>(m_pieces.elementAt(i));
        if (piece->isConnected()) continue;
        const int dx = piece->getCenterDestX() - ex;
        const int dy = piece->getCenterDestY() - ey;
        // Squared in 64 bits so that a far-off piece cannot overflow.
        const int64_t squared = int64_t{dx} * dx + int64_t{dy} * dy;
        if (squared >= int64_t{reach} * reach) continue;
        // At least 1, so a piece centred on the pointer causes no division by zero; it then stays
        // at the pointer.
        const int dist = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(squared))));
        const int m1 = static_cast<int>(15 * lang::Math::random());
        const int m2 = static_cast<int>(15 * lang::Math::random());
        const int x = ex + dx * (PieceSprite::getPieceWidth() + m1 + kPushReach) / dist;
        const int y = ey + dy * (PieceSprite::getPieceWidth() + m2 + kPushReach) / dist;
        placeLoosePiece(*piece, x, y, piece->getHalfHeight());
    }
    // Queued drags are dropped, so the push reacts to where the pointer is now.
    clearEvents(window::Event::MOUSE_DRAG);
}

// True when the point hits the status bar, the pause button or the menu, each tested only if it
// exists.
bool JigsawCanvas::isLocationUnderSomething(int x, int y) {
    return (m_statusBar && m_statusBar->hittest(x, y)) ||
           (m_pauseButton && m_pauseButton->hittest(x, y)) || (m_menu && m_menu->hittest(x, y));
}

bool JigsawCanvas::isPieceUnderSomething(PieceSprite& piece) {
    return isLocationUnderSomething(piece.getCenterX(), piece.getCenterY());
}

// True when any piece of the same group is still animating; it scans every piece.
bool JigsawCanvas::groupSliding(PieceSprite& piece) {
    for (int i = 0; i < m_pieces.size(); ++i) {
        auto* other = static_cast<PieceSprite*>(m_pieces.elementAt(i));
        if (other->getGroup() == piece.getGroup() && other->Animating()) return true;
    }
    return false;
}

} // namespace jigsaw
