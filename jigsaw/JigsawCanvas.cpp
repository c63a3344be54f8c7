// SPDX-License-Identifier: MIT
#include "jigsaw/JigsawCanvas.h"

#include "lang/Exception.h"
#include "platform/Shims.h"
#include "sprite/User.h"
#include "window/Event.h"

namespace jigsaw {

const uint32_t gColors[16] = {0,        0x000000, 0x797979, 0xFFFFFF, 0x5866BF, 0x9999CC,
                              0x795EB9, 0xFF9900, 0xCC3300, 0xE35F33, 0xFF9999, 0x8AC2BB,
                              0x379425, 0xFFCC00, 0x5B6D31, 0x69492C};

std::atomic<JigsawCanvas*> JigsawCanvas::g_canvas{nullptr};

JigsawCanvas::JigsawCanvas() { g_canvas.store(this, std::memory_order_release); }

JigsawCanvas::~JigsawCanvas() {
    JigsawCanvas* self = this;
    g_canvas.compare_exchange_strong(self, nullptr);
}

bool JigsawCanvas::typeof(const char* name) const {
    return strcmpi(name, "JigsawCanvas") == 0 || GameCanvas::typeof(name);
}

void JigsawCanvas::playClick() {
    JigsawCanvas* canvas = g_canvas.load(std::memory_order_acquire);
    if (canvas && canvas->soundClips().length >= 8) canvas->playSound(SoundClick);
}

bool JigsawCanvas::getDesktopPictureAllowed() const {
    return m_integerList.length > 163 && m_desktopPictureAllowed;
}

// FIXME: the game's flow is being built; these keep the screens linking
// meanwhile.
void JigsawCanvas::InitCanvas(const lang::String& baseFolder, sprite::User* user, const lang::String& dataFile,
                              int value) {
    GameCanvas::InitCanvas(baseFolder, user, dataFile, value);
}
bool JigsawCanvas::initGame() { return true; }
void JigsawCanvas::setImages(window::ImageArray& images, lang::ObjectArray& sounds) {
    GameCanvas::setImages(images, sounds);
}
void JigsawCanvas::resized() {}
void JigsawCanvas::resizeGameArea(bool) {}
void JigsawCanvas::keepGadgetsInFront() {}
void JigsawCanvas::showGameArea(bool) {}
void JigsawCanvas::setBackgroundColor(int) {}
void JigsawCanvas::setBackgroundPattern(int) {}
void JigsawCanvas::pushState(StateT) {}
JigsawCanvas::StateT JigsawCanvas::popState() { return StateNotStarted; }
bool JigsawCanvas::isPaused() const { return false; }
void JigsawCanvas::pause() {}
void JigsawCanvas::togglePause() {}
void JigsawCanvas::deactivated() {}
bool JigsawCanvas::processEvent() { return true; }
bool JigsawCanvas::mouseUp(window::Event* e, int x, int y) { return GameCanvas::mouseUp(e, x, y); }
bool JigsawCanvas::action(window::Event*) { return true; }
void JigsawCanvas::nextFrame() { GameCanvas::nextFrame(); }
void JigsawCanvas::checkAndStart(int, int) {}
void JigsawCanvas::showStartDialog() {}
void JigsawCanvas::removePreview() {}
void JigsawCanvas::showGallery() {}
void JigsawCanvas::showQuit(bool) {}
void JigsawCanvas::destroy() { GameCanvas::destroy(); }
void JigsawCanvas::stopThreads() {}
void JigsawCanvas::setDesktopPicture() {}
void JigsawCanvas::pin(sprite::Sprite*) {}
bool JigsawCanvas::handleMouseDown(window::Event*) { return false; }
bool JigsawCanvas::handleMouseMove(window::Event*) { return true; }
void JigsawCanvas::positionDraggedPieces(window::Event*) {}
bool JigsawCanvas::handleMouseUp(window::Event*) { return false; }
void JigsawCanvas::dropPieces(window::Event*) {}
bool JigsawCanvas::keyDown(window::Event* e, int key) { return GameCanvas::keyDown(e, key); }
void JigsawCanvas::showEdges(bool) {}
void JigsawCanvas::scatterPieces() {}
void JigsawCanvas::moveAwayFrom(window::Event*) {}
bool JigsawCanvas::isLocationUnderSomething(int, int) { return false; }
bool JigsawCanvas::isPieceUnderSomething(PieceSprite&) { return false; }
void JigsawCanvas::zoomToImage(int, int) {}
void JigsawCanvas::needsUpdate() {}
void JigsawCanvas::updateCut() {}
void JigsawCanvas::startGame(int) {}
void JigsawCanvas::newPuzzle() {}
void JigsawCanvas::startedGame() {}
void JigsawCanvas::removePieces() {}
bool JigsawCanvas::savePuzzle(bool) { return false; }
bool JigsawCanvas::loadPuzzle(const lang::String&) { return false; }
void JigsawCanvas::savingDone() {}
bool JigsawCanvas::layerShown(Layer) { return false; }
sprite::SpriteBase* JigsawCanvas::layer(Layer) { return nullptr; }
void JigsawCanvas::tellPlayer(const lang::String&) {}
void JigsawCanvas::showPendingMessages() {}
void JigsawCanvas::completePuzzle() {}
void JigsawCanvas::recentreDialogs() {}

} // namespace jigsaw
