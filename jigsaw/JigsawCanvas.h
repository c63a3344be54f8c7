// SPDX-License-Identifier: MIT
#pragma once

#include "lang/String.h"
#include "sprite/GameCanvas.h"
#include "util/Point.h"
#include "util/Random.h"
#include "util/Vector.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class MessageText;
}

namespace lang {
class ByteArray;
}
namespace sprite {
class AnimateSprite;
class ButtonSprite;
class NumberSprite;
class Sprite;
class TextSprite;
class TiledSprite;
class User;
} // namespace sprite

namespace jigsaw {

class BackgroundSprite;
class CircleSprite;
class CompletedDialog;
class ExitDialog;
class GallerySprite;
class GameTips;
class InfoDialog;
class MenuSprite;
class OptionsDialog;
class PictureSprite;
class PieceSprite;
class PieceThread;
class PreviewOutlines;
class PreviewSprite;
class RestartDialog;
class SavingNotice;
class StartDialog;
class ZoomSprite;

// The table colours by number, 1 to 15, as 0xRRGGBB; entry 0 is unused.
extern const uint32_t gColors[16];

// The game: a canvas whose layers hold the gallery, the dialogs, the table
// with its pieces and the gadgets of play. One puzzle runs at a time through
// a small state machine.
//
// The class spans several files, one concern each: JigsawCanvas.cpp (life,
// fields, small services), JigsawCanvasScene.cpp (building the scene and
// laying it out), JigsawCanvasStates.cpp (states, frames, the flow between
// gallery and play), JigsawCanvasMouse.cpp (what a press and a move do),
// JigsawCanvasDrop.cpp (carrying, dropping, snapping, the keys),
// JigsawCanvasCut.cpp (the cut preview and cutting a puzzle),
// JigsawCanvasSave.cpp (saving and resuming) and
// JigsawCanvasDesktopPicture.cpp.
//
// Threads and locks:
// - main task: InitCanvas, resized, keyDown, deactivated, pause, destroy,
//   and the screen update (which takes the canvas's monitor);
// - loading thread: setImages, once, before the render and input threads
//   exist;
// - render thread: nextFrame (under the canvas's monitor), the screens'
//   glides and the saving notice's end (savingDone), the animation-finished
//   action of the completion picture;
// - input thread: processEvent and everything a press, a move or a release
//   does, the cut preview, saving; the desktop picture's files once the
//   event's monitor is let go;
// - the gallery's reader: the gallery's puzzle files and thumbnail
//   pictures (GallerySprite), never under the canvas's monitor;
// - piece thread: newPuzzle or loadPuzzle, then startedGame.
// Every change of the state and its stack, and every handler that tests the
// state and then acts on it, runs under the canvas's monitor and tests the
// state there. Nothing that holds the monitor waits for the main task:
// messages for the player are shown once it is let go (tellPlayer). The
// disk is waited for under it in two places only, both at the player's own
// doing. The chosen puzzle's picture is read and fitted as its dialog opens
// (layOutPicture): one file, which the dialog cannot be shown without. And
// the options store writes the preferences file whole and fsyncs it for
// savePuzzle (the menu's save, the way back to the gallery, a completed
// puzzle, readyToQuit and destroy) and for the option setters (the table's
// colour and pattern, the reference picture, the start dialog's and the
// options screen's settings, the gallery's switch for completed puzzles):
// a save must be on the disk, or its failure known, before the game goes
// on from it. The frames stop until these are done. Everything else is
// read and written without the monitor: the gallery's puzzle files and
// thumbnail pictures by its reader, the desktop picture's files after the
// event that asked for them, a resumed puzzle's picture on the piece
// thread. The scalars that threads read without the monitor are atomics.
class JigsawCanvas : public sprite::GameCanvas {
public:
    enum StateT : uint8_t {
        StateChooser = 0,
        StatePlaying = 1,
        StateCompleted = 2,
        StatePaused = 3,
        StateDragging = 5,
        StateOptions = 6,
        StateCutting = 7,
        StateSaving = 8,
        StateDraggingPicture = 9,
        StateNotStarted = 12,
    };

    // The layers, drawn in this order.
    enum Layer {
        LayerGallery = 0,
        LayerPreview = 1,
        LayerStartDialog = 2,
        LayerRestartDialog = 3,
        LayerTable = 4,
        LayerRing = 5,
        LayerMagnifier = 6,
        LayerPauseOverlay = 7,
        LayerOptions = 8,
        LayerProgressFrame = 9,
        LayerProgressBar = 10,
        LayerGrip = 11,
        LayerInfo = 12,
        LayerExit = 13,
        LayerCompleted = 14,
        LayerSaving = 15,
        LayerPiecesLabel = 18,
        LayerCount = 20,
    };

    // The sounds of the data file's list, by index.
    enum Sound {
        SoundPickUp = 0,
        SoundDrop = 1,
        SoundSnap = 2,
        SoundCompleted = 5,
        SoundPushAway = 6,
        SoundClick = 7,
        SoundTurn = 8,
    };

    // The tips the game itself steers, by their text's number.
    enum Tip {
        TipRotation = 50001,
        TipEdgesOnly = 50003,
        TipPictureHidden = 50006,
        TipPictureShown = 50007,
    };

    // The data file's lists must be at least this long for the scene.
    static constexpr int kMinImages = 95;
    static constexpr int kMinIntegers = 163;
    static constexpr int kMinStrings = 10;
    // The completion screen places its buttons beside the desktop button by
    // entries 163 to 166: without them the desktop picture is not offered.
    static constexpr int kMinDesktopIntegers = 167;

    JigsawCanvas();
    ~JigsawCanvas() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "JigsawCanvas"; }

    // --- Life and the scene (JigsawCanvas.cpp, JigsawCanvasScene.cpp) ---
    void InitCanvas(const lang::String& baseFolder, sprite::User* user,
                    const lang::String& dataFile, int value) override;
    // Why the data file's lists cannot serve the game, or "" when they can.
    // Known once InitCanvas has read the file.
    lang::String dataFileProblem() const;
    bool initGame() override;
    void setImages(window::ImageArray& images, lang::ObjectArray& sounds) override;
    void resized() override;
    void resizeGameArea(bool keepPieces);
    void keepGadgetsInFront();
    void showGameArea(bool show);
    void setBackgroundColor(int n);
    void setBackgroundPattern(int n);
    int getPercent() const { return m_percent.load(std::memory_order_acquire); }
    sprite::User* GetUser() const { return user(); }
    GameTips* getGameTips() const { return m_tips; }
    // Plays the click of buttons on the canvas of the run.
    static void playClick();

    // --- States and flow (JigsawCanvasStates.cpp) ---
    void pushState(StateT s);
    StateT popState();
    bool isPaused() const;
    bool isPlaying() const { return state() == StatePlaying; }
    void pause() override;
    void togglePause();
    void deactivated();
    bool processEvent() override;
    bool mouseUp(window::Event* e, int x, int y) override;
    bool action(window::Event* e) override;
    void nextFrame() override;
    // Until the play clock shows its next second or the tips banner turns;
    // none while cutting, while the push-away ring grows, while returning
    // to the gallery or while an alert is up.
    int32_t restsFor() override;
    void checkAndStart(int x, int y);
    void showStartDialog();
    void removePreview();
    void showGallery();
    void showQuit(bool show);
    void destroy() override;
    // Saves the puzzle on the table for the quit; where that fails, asks
    // the player whether to quit all the same.
    bool readyToQuit() override;
    void stopThreads();
    // Writes the puzzle's picture into the pictures folder and asks the
    // desktop to show it. It reads and writes files: never under the
    // canvas's monitor (a press on the desktop button has it done at the
    // end of its event).
    void setDesktopPicture();
    // The names the picture's temporary copy for the desktop takes, one
    // for each type of picture. A run that ends before the desktop is done
    // with the copy leaves it behind; the next start removes all but the
    // newest, which the desktop may still show.
    static std::vector<std::string> desktopCopyNames();
    // Makes the picture's bytes those the desktop is given: a picture with
    // transparency is composed onto white, as the game shows it, and given
    // as a PNG, so that the desktop's own colour does not show through it;
    // any other (every JPEG) stays byte for byte.
    static void composeForDesktop(lang::ByteArray& bytes);
    // The puzzle in play may become the desktop picture and the data file
    // places the completion screen's buttons for it.
    bool getDesktopPictureAllowed() const;
    // Keeps a sprite inside the canvas.
    void pin(sprite::Sprite* sprite);

    // --- Mouse (JigsawCanvasMouse.cpp) ---
    bool handleMouseDown(window::Event* e);
    bool handleMouseMove(window::Event* e);

    // --- Carrying and dropping (JigsawCanvasDrop.cpp) ---
    void positionDraggedPieces(window::Event* e);
    bool handleMouseUp(window::Event* e);
    void dropPieces(window::Event* e);
    bool keyDown(window::Event* e, int key) override;
    void showEdges(bool on);
    void scatterPieces();
    void moveAwayFrom(window::Event* e);
    bool isLocationUnderSomething(int x, int y);
    bool isPieceUnderSomething(PieceSprite& piece);

    // --- Cutting (JigsawCanvasCut.cpp) ---
    // Fits the puzzle file's picture to the practical size and shows it as
    // the cut preview; false, with a message for the player, when the
    // picture cannot be read.
    bool zoomToImage(int a, int b);
    int getPracticalWidth() const { return m_practicalWidth; }
    int getPracticalHeight() const { return m_practicalHeight; }
    // The size a puzzle picture is fitted to on a canvas of w x h: 640 x 480,
    // scaled up in proportion on canvases larger than 800 x 600.
    static void practicalSize(int w, int h, int& practicalWidth, int& practicalHeight);
    void setPracticalSize(int w, int h) {
        m_practicalWidth = w;
        m_practicalHeight = h;
    }
    void needsUpdate();
    void updateCut();
    // Draws the outlines the last preview update ordered, outside the
    // canvas's monitor, and hands them to the preview if it still waits for
    // them. The input thread does it at the end of its event, so that the
    // frames go on meanwhile.
    void drawPreviewOutlines();
    void startGame(int code);
    // Answers false when the cut was cancelled.
    bool newPuzzle();
    void startedGame();
    // The piece thread could not set out the puzzle: back to the gallery,
    // telling the player why.
    void cutFailed(const platform::MessageText& why);
    void removePieces();

    // --- Saving (JigsawCanvasSave.cpp) ---
    // Answers whether the record reached the options store. Why it did not
    // is told to the player, or handed back in failure where one is given.
    bool savePuzzle(bool withNotice, lang::String* failure = nullptr);
    bool loadPuzzle(const lang::String& file);
    void savingDone();

    // --- Read-only views for tests and the screens ---
    StateT state() const { return static_cast<StateT>(m_state.load(std::memory_order_acquire)); }
    int stackDepth() const { return m_stackTop + 1; }
    StateT stackEntry(int i) const { return m_stateStack[i]; }
    // Whether the sprite of a layer exists and is shown.
    bool layerShown(Layer layer);
    sprite::SpriteBase* layer(Layer layer);
    GallerySprite* gallery() const { return m_gallery; }
    BackgroundSprite* table() const { return m_table; }
    MenuSprite* menu() const { return m_menu; }
    PictureSprite* referencePicture() const { return m_referencePicture; }
    sprite::ButtonSprite* pauseButton() const { return m_pauseButton; }
    sprite::NumberSprite* timer() const { return m_timer; }
    sprite::Sprite* statusBar() const { return m_statusBar; }
    sprite::AnimateSprite* completionPicture() const { return m_completionPicture; }
    util::Vector& pieces() { return m_pieces; }
    PieceSprite* carried() const { return m_carried; }
    int backgroundColor() const { return m_backgroundColor; }
    int backgroundPattern() const { return m_backgroundPattern; }
    int elapsed() const { return m_elapsed.load(std::memory_order_acquire); }
    int seed() const { return m_seed; }
    bool completed() const { return m_completed.load(std::memory_order_acquire); }
    bool edgesOnly() const { return m_edgesOnly.load(std::memory_order_acquire); }
    bool pushingAway() const { return m_pushingAway.load(std::memory_order_acquire); }
    int largestGroup() const { return m_largestGroup; }
    const lang::String& puzzlePath() const { return m_puzzlePath; }
    // The pack of the puzzle in play, as the chosen thumbnail named it.
    const lang::String& packId() const { return m_packId; }
    // Where and when the button last went down: a carried group's release
    // is measured from them.
    int downTime() const { return m_downTime; }
    util::Point downPoint() const { return m_downPoint; }

protected:
    // The seed of a new cut: the clock, so that no two cuts are alike.
    virtual int32_t newSeed();
    // Writes a picture file for the desktop into folder (made when
    // missing), replacing an old one whole. Answers the file's path, or ""
    // when it could not be written.
    virtual std::string writeDesktopFile(const std::string& folder, const std::string& name,
                                         const lang::ByteArray& bytes);
    // Draws the preview's ordered outlines; called with no lock held.
    virtual void drawOutlinesAway(PreviewOutlines& outlines);

private:
    enum class PictureSource { ReadFile, Refit };

    void setState(StateT s) {
        m_state.store(s, std::memory_order_release);
        // The frame step does the work of some states (the cut's progress).
        wakeFrames();
    }
    // Whether the frame step counts the time of play (and steps the tips).
    bool playClockRuns();
    bool layOutPicture(int a, int b, PictureSource source);
    void showProgress(int percent);
    // The options key of the gallery's current puzzle: "folder:file.jig",
    // or "" without one.
    lang::String savedPuzzleKey();
    // Leaves the start or resume dialog for the gallery.
    void backToGallery();
    // The end of the return from a puzzle, once the gallery has read its
    // category again.
    void returnToGallery();
    // Whether a puzzle lies on the table (and not the gallery over it).
    bool puzzleOnTable();
    // Whether the cut in progress was called off; the piece thread's field
    // is read and written under the canvas's monitor only.
    bool cutCancelled();
    void finishPieceThread();
    // Asks the drawing of the preview's outlines under way to stop, for the
    // end of the game.
    void abandonPreviewOutlines();
    void openLink(const char* key, const char* fallback);
    void setReferencePictureShown(bool shown);
    void showInformation();
    // Picks up the topmost piece under the pointer, or acts on the
    // reference picture.
    bool pickUp(window::Event* e);
    bool groupSliding(PieceSprite& piece);
    // Glides a loose piece to be centred on (centreX, centreY), kept on the
    // table and lifted by lift pixels at a time from under the gadgets.
    void placeLoosePiece(PieceSprite& piece, int centreX, int centreY, int lift);
    // A message for the player, shown as an alert once the canvas's monitor
    // is let go (at the end of the current event or frame), and written to
    // standard error at once; both in UTF-8. The program's own words are
    // given as text, a message that names a path as a MessageText.
    void tellPlayer(const lang::String& text);
    void tellPlayer(const platform::MessageText& message);
    void showPendingMessages();
    // Asks whether to quit although the puzzle on the table could not be
    // saved (why); true for Quit. The answer comes from the main task, so
    // never with the canvas's monitor held.
    bool quitWithoutSaving(const lang::String& why);
    // The quit screen's question after a failed save, once the canvas's
    // monitor is let go.
    void askPendingQuit();
    // The completion of the last join.
    void completePuzzle();
    // The shown dialog of the gallery's moment, centred again after a
    // resize.
    void recentreDialogs();

    // The scene (fields of the game's own; see the class comment).
    BackgroundSprite* m_table = nullptr;
    sprite::TiledSprite* m_colorTile = nullptr;
    int32_t m_backgroundColor = 4;
    sprite::TiledSprite* m_patternTile = nullptr;
    sprite::Sprite* m_anchor = nullptr;
    // Pattern n (1 to 5) is entry n; entry 0 is unused, 4 means none.
    window::Image* m_patternImages[6] = {};
    int32_t m_backgroundPattern = 1;
    sprite::AnimateSprite* m_completionPicture = nullptr;
    MenuSprite* m_menu = nullptr;
    lang::String m_packId;
    lang::String m_packName;
    lang::String m_puzzlePath;
    sprite::Sprite* m_statusBar = nullptr;
    sprite::ButtonSprite* m_pauseButton = nullptr;
    window::Image* m_pauseImage = nullptr;
    window::Image* m_playImage = nullptr;
    PictureSprite* m_referencePicture = nullptr;
    sprite::NumberSprite* m_timer = nullptr;
    int32_t m_practicalWidth = -1;
    int32_t m_practicalHeight = -1;
    PieceSprite* m_carried = nullptr;
    int32_t m_grabDx = 0;
    int32_t m_grabDy = 0;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    util::Vector m_pieces{10};
    GameTips* m_tips = nullptr;
    GallerySprite* m_gallery = nullptr;
    OptionsDialog* m_optionsDialog = nullptr;
    util::Point m_downPoint;
    int32_t m_downTime = 0;
    std::atomic<int32_t> m_lastFrameTime{0};
    // The alerts' comings and goings as the last frame saw them; frames
    // only, under the canvas's monitor.
    uint32_t m_alertsSeen = 0;
    std::atomic<uint8_t> m_state{StateNotStarted};
    std::atomic<bool> m_edgesOnly{false};
    std::atomic<bool> m_completed{false};
    std::atomic<int32_t> m_elapsed{0};
    std::atomic<int32_t> m_percent{0};
    int32_t m_seed = 0;
    int32_t m_largestGroup = 0;
    std::atomic<bool> m_starting{false};
    PieceThread* m_pieceThread = nullptr;
    int32_t m_zoomX = 0;
    int32_t m_zoomY = 0;
    util::Random m_random;
    StateT m_stateStack[8] = {};
    int32_t m_stackTop = -1;
    bool m_desktopPictureAllowed = false;
    // The desktop button was pressed; the input thread writes the files
    // once the event's monitor is let go.
    std::atomic<bool> m_desktopPictureAsked{false};
    // The preview's outlines the last update ordered, until the input
    // thread takes them to draw them; guarded by the canvas's monitor. The
    // flag says that there are some, so that an event that ordered none
    // does not wait for the monitor once more.
    PreviewOutlines* m_previewOutlines = nullptr;
    std::atomic<bool> m_previewOutlinesOrdered{false};
    // The saving notice has ended and the gallery is reading its category
    // again; the frame that finds it read returns to the gallery. Guarded
    // by the canvas's monitor.
    bool m_returningToGallery = false;
    std::atomic<bool> m_pushingAway{false};
    std::atomic<bool> m_handCursorShown{false};
    // Set once the save made for quitting is settled (the table is saved,
    // or the player chose to quit without it), so that the end of the run
    // does not save it again and the quit under way changes nothing on it.
    std::atomic<bool> m_savedForQuit{false};
    // Why the quit screen's save failed, while its question waits for the
    // canvas's monitor to be let go; guarded by that monitor.
    lang::String m_unsavedQuit;

    // Texts waiting for tellPlayer's alert; guarded by their own monitor.
    util::Vector m_messages{2};

    static std::atomic<JigsawCanvas*> g_canvas;
};

} // namespace jigsaw
