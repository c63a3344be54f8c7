// SPDX-License-Identifier: MIT
#include "window/AudioClip.h"
#include "base/PlatformTestSupport.h"
#include "base/SoundFixtures.h"
#include "lang/ResourceFile.h"
#include "lang/TRelease.h"
#include "lang/Thread.h"
#include "platform/EventLoop.h"
#include "platform/MainTask.h"
#include "platform/PcmSample.h"
#include "platform/ResourceFork.h"
#include "platform/ResourceForkFormat.h"
#include "platform/ResourceForkWriter.h"
#include "platform/SoundKit.h"
#include "window/Component.h"
#include "window/CustomEvents.h"
#include "window/SoundCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using platform::EventLoop;
using platform::SoundKit;
using testsupport::makeWav;
using testsupport::peak;
using testsupport::pullFrames;
using testsupport::ramp;
using window::AudioClip;

namespace {

constexpr int kRate = 22050;

// pullFrames returns interleaved stereo, so frame i's left value sits at index 2*i; for example,
// frame 3 is out[6]. Callers must have pulled more than i frames.
int left(const std::vector<int16_t>& out, int i) {
    return out[static_cast<size_t>(2 * i)];
}
// The right value is the odd slot, 2*i+1; the tests compare it alongside the left one to show that
// a mono clip reaches both sides.
int right(const std::vector<int16_t>& out, int i) {
    return out[static_cast<size_t>(2 * i + 1)];
}

// Runs every command the clips have posted to the main task.
void runCommands() {
    // Loops until dispatchOne(0) reports nothing dispatched, so every command already posted has
    // run before a test reads status or output.
    while (EventLoop::dispatchOne(0)) {
    }
}

// The frames the kit would play of a sound file, as 16-bit values.
std::vector<int> reference(const std::vector<unsigned char>& bytes) {
    // Keeps only the first channel of each frame (index i*channels) and scales the float sample by
    // 32768 with rounding; for example, 0.25 becomes 8192. An undecodable file gives an empty
    // vector, which the caller's size assertion then rejects.
    std::unique_ptr<platform::PcmSample> pcm =
        platform::PcmSample::decode(bytes.data(), bytes.size());
    std::vector<int> v;
    if (!pcm) return v;
    for (int64_t i = 0; i < pcm->frameCount(); ++i)
        v.push_back(static_cast<int>(std::lrint(pcm->frames()[i * pcm->channels()] * 32768.0f)));
    return v;
}

// The kit runs on the pull output, so that the test decides when time
// passes; clips are made on the heap since posted commands hold references.
class AudioClipTest : public ::testing::Test {
protected:
    // The pull override is set before initialize so that the kit opens on the pull output; a
    // failed initialize ends the test here rather than letting later checks run against no kit.
    void SetUp() override {
        SoundKit::setOutputOverride(SoundKit::kOutputPull);
        ASSERT_TRUE(AudioClip::initialize(nullptr, -1, false));
        m_wav = makeWav(m_ramp, 1, kRate);
        // The stream fixture is a mono Ogg Vorbis sine at kRate, used wherever a test needs
        // AudioClip::kStream data.
        m_ogg = testsupport::encodeVorbis(testsupport::sine(3000, 441.0, kRate, 0.5), 1, kRate);
    }
    void TearDown() override {
        // Queued commands run while the kit is still open; then the override is cleared so that
        // the next test starts from the default output.
        runCommands();
        AudioClip::deinitialize();
        SoundKit::setOutputOverride(std::nullopt);
    }

    // Hands back a new reference that the caller wraps in TRelease. The load is only EXPECTed, so
    // a failed load is reported but the clip is still returned.
    AudioClip* sampleClip() {
        auto* clip = new AudioClip;
        EXPECT_TRUE(clip->load(m_wav.data(), static_cast<int>(m_wav.size()), AudioClip::kSample));
        return clip;
    }

    // Declared before m_wav, which SetUp builds from it. The tests read it up to index 98 and
    // expect a play at normal pitch to be over after 100 pulled frames.
    const std::vector<int16_t> m_ramp = ramp(100, 100, 10);
    std::vector<unsigned char> m_wav;
    std::vector<unsigned char> m_ogg;
};

// Records which safe operations ran, and where.
class RecordingClip : public AudioClip {
public:
    // Each override routes the base operation through note, so the command's name and thread are
    // recorded before the real work runs.
    void safeLoop() override {
        note("loop", [this] { AudioClip::safeLoop(); });
    }
    void safePause() override {
        note("pause", [this] { AudioClip::safePause(); });
    }
    void safePlay() override {
        note("play", [this] { AudioClip::safePlay(); });
    }
    void safeStop() override {
        note("stop", [this] { AudioClip::safeStop(); });
    }

    std::vector<std::string> calls;
    // Stays true only if every recorded outermost operation ran on the main thread.
    bool allOnMainTask = true;

private:
    // m_depth counts nesting: while safePlay's own call to safeStop runs, the depth is already 1,
    // so a play command records just "play", not "play" and "stop". The thread check likewise
    // covers only outer calls.
    void note(const char* what, const std::function<void()>& base) {
        // safePlay calls safeStop itself; only the commands count.
        if (m_depth++ == 0) {
            calls.push_back(what);
            allOnMainTask = allOnMainTask && platform::isMainThread();
        }
        base();
        --m_depth;
    }
    int m_depth = 0;
};

// A thread whose run calls the given function, letting a test post commands from outside the main
// task.
class FunctionThread : public lang::Thread {
public:
    explicit FunctionThread(std::function<void()> body) : m_body(std::move(body)) {}
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

} // namespace

TEST_F(AudioClipTest, PlayingTwiceRestartsTheSound) {
    lang::TRelease<AudioClip> clip(sampleClip());
    clip->play();
    runCommands();
    EXPECT_TRUE(clip->getStatus());
    // Forty frames leave the first voice mid-sound when play is called again.
    EXPECT_EQ(left(pullFrames(40), 0), m_ramp[0]);

    clip->play();
    runCommands();
    // From the beginning again, and alone: the first voice was stopped.
    const std::vector<int16_t> out = pullFrames(10);
    // Had the first voice kept sounding, these values would not match the ramp from index 0.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(left(out, i), m_ramp[static_cast<size_t>(i)]) << "frame " << i;
}

// loop() on a paused clip resumes it where it stopped; on a sample and on
// an Ogg stream.
TEST_F(AudioClipTest, LoopResumesAPausedClip) {
    struct Case {
        const char* name;
        int kind;
        const std::vector<unsigned char>* bytes;
    };
    const Case cases[] = {{"sample", AudioClip::kSample, &m_wav},
                          {"stream", AudioClip::kStream, &m_ogg}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The decoder's own first-channel values, so the comparison below allows only rounding
        // error; more than 60 frames are needed because frames 50 to 54 are checked.
        const std::vector<int> expected = reference(*c.bytes);
        ASSERT_GT(expected.size(), 60u);
        lang::TRelease<AudioClip> clip(new AudioClip);
        ASSERT_TRUE(clip->load(c.bytes->data(), static_cast<int>(c.bytes->size()), c.kind));
        // Both the WAV and the Ogg fixture were built at kRate.
        EXPECT_EQ(clip->defaultFrequency(), kRate);

        clip->loop();
        runCommands();
        // Fifty frames play before the pause, so the resume point is frame 50.
        pullFrames(50);
        clip->pause();
        runCommands();
        EXPECT_EQ(peak(pullFrames(30)), 0);
        EXPECT_TRUE(clip->getStatus()) << "a paused clip still holds its channel";

        // A second loop() on a paused clip resumes it rather than starting over: output frame i
        // must be reference frame 50+i, within 1 for float-to-int16 rounding.
        clip->loop();
        runCommands();
        const std::vector<int16_t> out = pullFrames(5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(left(out, i), expected[static_cast<size_t>(50 + i)], 1) << "frame " << i;
            EXPECT_NEAR(right(out, i), expected[static_cast<size_t>(50 + i)], 1) << "frame " << i;
        }
        // And it loops: well past its end it still plays.
        pullFrames(static_cast<int>(expected.size()) * 2);
        EXPECT_TRUE(clip->getStatus());
        clip->stop();
        runCommands();
        EXPECT_FALSE(clip->getStatus());
    }
}

TEST_F(AudioClipTest, VolumeSetBeforePlayApplies) {
    lang::TRelease<AudioClip> clip(sampleClip());
    // Volume is on a 0 to 255 scale, applied as value*128/255; a ramp value of 510 would come out
    // as 256.
    clip->setVolumeAbsolute(128);
    clip->play();
    runCommands();
    const std::vector<int16_t> out = pullFrames(20);
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(left(out, i), m_ramp[static_cast<size_t>(i)] * 128 / 255.0, 1.0)
            << "frame " << i;

    // Changed while playing, at once.
    clip->setVolumeAbsolute(0);
    // setVolumeAbsolute is not a posted command: the very next pulled frames are silent, with no
    // runCommands in between.
    EXPECT_EQ(peak(pullFrames(20)), 0);
    // And kept for the next start.
    clip->play();
    runCommands();
    EXPECT_EQ(peak(pullFrames(20)), 0);
}

TEST_F(AudioClipTest, MasterVolumeScalesClips) {
    lang::TRelease<AudioClip> clip(sampleClip());
    // At 51 of 255 with the clip at its default volume, output is one fifth of the input, so 100
    // would become 20.
    AudioClip::setMasterVolume(51);
    clip->play();
    runCommands();
    EXPECT_NEAR(left(pullFrames(1), 0), m_ramp[0] * 51 / 255.0, 1.0);
}

// A pitch of 2 on a 22050 Hz sample plays it at 44100 Hz: every second
// frame, in half the time.
TEST_F(AudioClipTest, PitchScalesThePlaybackRate) {
    lang::TRelease<AudioClip> clip(sampleClip());
    clip->setPitch(2.0f);
    clip->play();
    runCommands();
    // Frame i reads ramp index 2*i; 49 frames cover indices 0 to 96, leaving exactly one more
    // frame (index 98) before the sample ends.
    const std::vector<int16_t> out = pullFrames(49);
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ(left(out, i), m_ramp[static_cast<size_t>(2 * i)]) << "frame " << i;
    EXPECT_TRUE(clip->getStatus());
    EXPECT_EQ(left(pullFrames(1), 0), m_ramp[98]);
    EXPECT_FALSE(clip->getStatus());

    // Changed while playing, it takes effect at the next frame.
    clip->setPitch(1.0f);
    clip->play();
    runCommands();
    pullFrames(10);
    clip->setPitch(0.5f);
    // At half pitch the position advances by 0.5 per frame: 10, 10.5, 11. The middle value is the
    // integer mean of its two neighbours.
    const std::vector<int16_t> slow = pullFrames(4);
    EXPECT_EQ(left(slow, 0), m_ramp[10]);
    EXPECT_EQ(left(slow, 1), (m_ramp[10] + m_ramp[11]) / 2);
    EXPECT_EQ(left(slow, 2), m_ramp[11]);
}

TEST_F(AudioClipTest, ModuleFromMemoryPlaysPausesAndStops) {
    const std::vector<unsigned char> mod = testsupport::squareWaveMod();
    lang::TRelease<AudioClip> clip(new AudioClip);
    ASSERT_TRUE(clip->load(mod.data(), static_cast<int>(mod.size()), AudioClip::kModule));
    // A module reports 0 as its default frequency, unlike the sample and stream fixtures.
    EXPECT_EQ(clip->defaultFrequency(), 0);

    clip->play();
    runCommands();
    EXPECT_TRUE(clip->getStatus());
    EXPECT_GT(peak(pullFrames(4096)), 1000);

    clip->pause();
    runCommands();
    EXPECT_EQ(peak(pullFrames(1024)), 0);
    clip->loop();
    runCommands();
    EXPECT_GT(peak(pullFrames(4096)), 1000);

    // As with samples, a volume change on a module is heard at once, without dispatching.
    clip->setVolumeAbsolute(0);
    EXPECT_EQ(peak(pullFrames(4096)), 0);
    clip->stop();
    runCommands();
    EXPECT_FALSE(clip->getStatus());
}

TEST_F(AudioClipTest, LoadsByPathAndFromResourceItems) {
    testsupport::TempFolder folder;
    testsupport::writeText(folder / "beep.wav", std::string(m_wav.begin(), m_wav.end()));
    const std::vector<unsigned char> mod = testsupport::squareWaveMod();
    testsupport::writeText(folder / "tune.mod", std::string(mod.begin(), mod.end()));
    testsupport::writeText(folder / "song.ogg", std::string(m_ogg.begin(), m_ogg.end()));

    struct Case {
        std::string name;
        int kind;
    };
    // Paths load files from disk; names starting with "+" are looked up among the FILE resources
    // built below.
    const Case cases[] = {{folder / "beep.wav", AudioClip::kSample},
                          {folder / "song.ogg", AudioClip::kStream},
                          {folder / "tune.mod", AudioClip::kModule},
                          {"+beep", AudioClip::kSample},
                          {"+song", AudioClip::kStream}};

    // The application fork and the resource chain are saved here and restored at the end, so that
    // later tests see them unchanged.
    auto savedFork = platform::ResourceFork::application();
    lang::ResourceFile* savedChain = std::exchange(lang::g_ResourceFile, nullptr);
    platform::ResourceForkWriter w;
    // Two FILE resources, ids 128 and 129, named beep and song to match the "+beep" and "+song"
    // cases.
    w.add(platform::rsrc::fourCC("FILE"), 128, "beep", m_wav);
    w.add(platform::rsrc::fourCC("FILE"), 129, "song", m_ogg);
    std::vector<unsigned char> fork;
    // build reports an error as a string; an empty one means the fork bytes are ready.
    ASSERT_EQ(w.build(fork), "");
    platform::ResourceFork::setApplication(platform::ResourceFork::fromBytes(fork, "fixture"));
    // The chain this leaves in g_ResourceFile is released at the end, before the saved one is put
    // back.
    lang::setResourceDLL(lang::String("Jigsaw.dll"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lang::TRelease<AudioClip> clip(new AudioClip);
        ASSERT_TRUE(clip->load(lang::String(c.name.c_str()), c.kind));
        EXPECT_FALSE(clip->failed());
        EXPECT_EQ(clip->kind(), c.kind);
        clip->play();
        runCommands();
        EXPECT_GT(peak(pullFrames(2048)), 100);
        clip->stop();
        runCommands();
    }

    lang::TRelease<AudioClip> missing(new AudioClip);
    // An unknown resource name fails the load and marks the clip failed.
    EXPECT_FALSE(missing->load(lang::String("+nothing"), AudioClip::kSample));
    EXPECT_TRUE(missing->failed());
    EXPECT_FALSE(missing->loaded());
    // A failed clip's play does nothing; the status stays false.
    missing->play();
    runCommands();
    EXPECT_FALSE(missing->getStatus());
    EXPECT_FALSE(missing->load(lang::String((folder / "absent.wav").c_str()), AudioClip::kSample));

    lang::g_ResourceFile->release();
    lang::g_ResourceFile = savedChain;
    platform::ResourceFork::setApplication(savedFork);
}

// A stream whose bytes cannot be opened frees its copy of them at once and
// forgets it; unloading afterwards must not free it again.
TEST_F(AudioClipTest, FailedStreamOpenFreesItsCopyOnce) {
    // Five hundred bytes of one repeated value are not an Ogg stream, so the stream open fails.
    const std::vector<unsigned char> junk(500, 0x42);
    lang::TRelease<AudioClip> clip(new AudioClip);
    EXPECT_FALSE(clip->load(junk.data(), static_cast<int>(junk.size()), AudioClip::kStream));
    EXPECT_FALSE(clip->loaded());
    // Two unloads in a row after the failed open: the freed copy must be forgotten, or under the
    // sanitizers a double free shows here.
    clip->unload();
    clip->unload();
    // The same clip still loads and plays real stream data afterwards.
    ASSERT_TRUE(clip->load(m_ogg.data(), static_cast<int>(m_ogg.size()), AudioClip::kStream));
    clip->play();
    runCommands();
    EXPECT_GT(peak(pullFrames(500)), 10000);
}

TEST_F(AudioClipTest, UnloadingAPlayingClipStopsIt) {
    lang::TRelease<AudioClip> clip(new AudioClip);
    ASSERT_TRUE(clip->load(m_ogg.data(), static_cast<int>(m_ogg.size()), AudioClip::kStream));
    clip->play();
    runCommands();
    pullFrames(100);
    // Unload acts at once, not through a posted command: the status is false immediately and the
    // following frames are silent.
    clip->unload();
    EXPECT_FALSE(clip->getStatus());
    EXPECT_EQ(peak(pullFrames(500)), 0);
}

// A clip whose sound was unloaded loads it again at its next play, and that
// play is heard: the reload must not queue a stop behind it.
TEST_F(AudioClipTest, PlayReloadsAnUnloadedClip) {
    testsupport::TempFolder folder;
    testsupport::writeText(folder / "beep.wav", std::string(m_wav.begin(), m_wav.end()));
    lang::TRelease<AudioClip> clip(new AudioClip);
    ASSERT_TRUE(clip->load(lang::String((folder / "beep.wav").c_str()), AudioClip::kSample));
    clip->unload();
    EXPECT_FALSE(clip->loaded());

    // play finds the clip unloaded and loads it again from the name it kept.
    clip->play();
    runCommands();
    EXPECT_TRUE(clip->loaded());
    EXPECT_TRUE(clip->getStatus());
    // Frame 0 is the ramp's first value, so the play was not cancelled by a stop queued behind it.
    EXPECT_EQ(left(pullFrames(1), 0), m_ramp[0]);
}

// A sample whose channel has finished: the first loop() lets the channel go,
// the next one starts the loop.
TEST_F(AudioClipTest, LoopAfterAFinishedPlayStartsAtTheNextLoop) {
    lang::TRelease<AudioClip> clip(sampleClip());
    clip->play();
    runCommands();
    pullFrames(100);
    // After 100 frames the sample is over: the status is false, yet the clip still keeps its
    // channel number.
    EXPECT_FALSE(clip->getStatus());
    clip->loop();
    runCommands();
    // The first loop() only drops the stale channel, to -1, and plays nothing.
    EXPECT_EQ(clip->channel(), -1);
    EXPECT_EQ(peak(pullFrames(10)), 0);
    clip->loop();
    runCommands();
    // 150 frames is more than the clip's length, so a status of true here means it is looping.
    pullFrames(150);
    EXPECT_TRUE(clip->getStatus());
}

// A channel number kept by one clip after its sound ended must not reach
// the sound that took that channel since.
TEST_F(AudioClipTest, FinishedClipDoesNotStopTheNextOnItsChannel) {
    lang::TRelease<AudioClip> first(sampleClip());
    lang::TRelease<AudioClip> second(sampleClip());
    first->play();
    runCommands();
    pullFrames(100);
    // second may take the channel that first has just finished on.
    second->loop();
    runCommands();
    // None of first's volume, pause or stop may touch second, even though first's stale channel
    // may be second's.
    first->setVolumeAbsolute(0);
    first->pause();
    first->stop();
    runCommands();
    EXPECT_TRUE(second->getStatus());
    // Frame 0 is the ramp's first value at full volume: second was neither muted, paused nor
    // restarted.
    EXPECT_EQ(left(pullFrames(1), 0), m_ramp[0]);
}

TEST_F(AudioClipTest, CommandsFromAnotherThreadRunOnTheMainTaskInOrder) {
    lang::TRelease<RecordingClip> clip(new RecordingClip);
    ASSERT_TRUE(clip->load(m_wav.data(), static_cast<int>(m_wav.size()), AudioClip::kSample));
    std::atomic<long> slowestPostMs{0};
    AudioClip* target = clip;
    lang::TRelease<FunctionThread> poster(new FunctionThread([&] {
        for (void (AudioClip::*command)() :
             {&AudioClip::play, &AudioClip::pause, &AudioClip::loop, &AudioClip::stop}) {
            const auto start = std::chrono::steady_clock::now();
            (target->*command)();
            const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - start)
                                                  .count());
            slowestPostMs = std::max(slowestPostMs.load(), ms);
        }
    }));
    poster->start();
    // The main task does not dispatch meanwhile: each post gives up waiting
    // after a short while.
    poster->join(10000);
    ASSERT_FALSE(poster->isActive());
    // No post blocks for long, although the main task never dispatches during the thread's run.
    EXPECT_LT(slowestPostMs.load(), 5000) << "a post waits only a moment for the main task";
    EXPECT_TRUE(clip->calls.empty());
    // One reference belongs to the test's TRelease and one to each of the four queued commands.
    EXPECT_EQ(clip->refCount(), 5) << "each queued command holds the clip";

    runCommands();
    // The commands run in the order they were posted, and each one on the main task.
    EXPECT_EQ(clip->calls, (std::vector<std::string>{"play", "pause", "loop", "stop"}));
    EXPECT_TRUE(clip->allOnMainTask);
    EXPECT_EQ(clip->refCount(), 1);
    EXPECT_FALSE(clip->getStatus());
}

TEST_F(AudioClipTest, CommandsAreQvtzEvents) {
    lang::TRelease<AudioClip> clip(sampleClip());
    clip->play();
    clip->loop();
    clip->pause();
    clip->stop();
    // removePosted returns how many queued events of that class and kind it withdrew; each command
    // queued exactly one.
    EXPECT_EQ(EventLoop::removePosted(window::kEventClassQvtz, window::kSoundPlay), 1);
    EXPECT_EQ(EventLoop::removePosted(window::kEventClassQvtz, window::kSoundLoop), 1);
    EXPECT_EQ(EventLoop::removePosted(window::kEventClassQvtz, window::kSoundPause), 1);
    EXPECT_EQ(EventLoop::removePosted(window::kEventClassQvtz, window::kSoundStop), 1);
    // The class code packs the characters 'Q', 'v', 't', 'z' into 32 bits, first character in the
    // high byte.
    EXPECT_EQ(window::kEventClassQvtz,
              uint32_t{'Q'} << 24 | uint32_t{'v'} << 16 | uint32_t{'t'} << 8 | uint32_t{'z'});
    EXPECT_EQ(clip->refCount(), 1) << "withdrawn commands let go of the clip";
}

// Whatever becomes of a posted command, it holds its clip until then and
// lets go of it after; the clip's owner may let go first. Under the
// sanitizers a leak or a use after free shows here.
TEST_F(AudioClipTest, CommandsHoldTheirClipUntilTheyRunAreWithdrawnOrDropped) {
    // Leaves what it did behind when it goes.
    class WatchedClip : public RecordingClip {
    public:
        WatchedClip(bool& gone, std::vector<std::string>& did) : m_gone(gone), m_did(did) {}
        // The destructor copies calls into the test's vector and sets the flag through references,
        // so the test can see what ran after the clip is gone.
        ~WatchedClip() override {
            m_did = calls;
            m_gone = true;
        }

    private:
        bool& m_gone;
        std::vector<std::string>& m_did;
    };
    enum class Fate { Run, Withdrawn, Dropped, PostedAsEvent };
    for (Fate fate : {Fate::Run, Fate::Withdrawn, Fate::Dropped, Fate::PostedAsEvent}) {
        SCOPED_TRACE(static_cast<int>(fate));
        bool gone = false;
        std::vector<std::string> did;
        auto* clip = new WatchedClip(gone, did);
        ASSERT_TRUE(clip->load(m_wav.data(), static_cast<int>(m_wav.size()), AudioClip::kSample));
        // Only a play is posted this way, which is why only "play" is expected for this fate.
        if (fate == Fate::PostedAsEvent) {
            // A sound command addressed to a component: the frame's handler
            // runs it, or the fallback when no handler takes it.
            lang::TRelease<window::Component> target(new window::Component);
            window::CarbonEvent ev;
            ev.kind = window::kSoundPlay;
            ev.data = clip;
            window::PostCustomEvent(target, ev);
        } else {
            clip->play();
            clip->stop();
        }
        // The test drops its own reference; from here on, only the queued commands keep the clip
        // alive.
        clip->release();
        ASSERT_FALSE(gone) << "the queued commands hold the clip";
        switch (fate) {
        case Fate::Run:
            runCommands();
            EXPECT_EQ(did, (std::vector<std::string>{"play", "stop"}));
            break;
        case Fate::Withdrawn:
            EXPECT_EQ(EventLoop::removePosted(window::kEventClassQvtz, window::kSoundPlay), 1);
            // Withdrawing the play must not free the clip while the stop still holds it.
            ASSERT_FALSE(gone);
            EXPECT_EQ(EventLoop::removePosted(window::kEventClassQvtz, window::kSoundStop), 1);
            break;
        case Fate::Dropped:
            // discardPosted drops both queued commands without running them.
            EXPECT_EQ(EventLoop::discardPosted(), 2);
            break;
        case Fate::PostedAsEvent:
            runCommands();
            EXPECT_EQ(did, (std::vector<std::string>{"play"}));
            break;
        }
        // Whether run, withdrawn, dropped or handled as an event, the last command to let go freed
        // the clip.
        EXPECT_TRUE(gone);
        if (fate == Fate::Withdrawn || fate == Fate::Dropped) {
            EXPECT_TRUE(did.empty());
        }
    }
}

TEST_F(AudioClipTest, InitializingAgainChangesNothing) {
    lang::TRelease<AudioClip> clip(sampleClip());
    clip->loop();
    runCommands();
    // A second initialize with other arguments succeeds but keeps the pull output, and the looping
    // clip keeps sounding.
    EXPECT_TRUE(AudioClip::initialize(nullptr, 100, true));
    EXPECT_EQ(SoundKit::outputType(), SoundKit::kOutputPull);
    EXPECT_TRUE(clip->getStatus());
    EXPECT_GT(peak(pullFrames(10)), 0);
}

TEST_F(AudioClipTest, ClosedKitLoadsNothingAndCommandsDoNothing) {
    testsupport::TempFolder folder;
    testsupport::writeText(folder / "beep.wav", std::string(m_wav.begin(), m_wav.end()));
    lang::TRelease<AudioClip> playing(sampleClip());
    playing->play();
    runCommands();

    AudioClip::deinitialize();
    // deinitialize is called while a clip is still playing.
    EXPECT_FALSE(AudioClip::s_bInitialized);
    lang::TRelease<AudioClip> clip(new AudioClip);
    // With the kit closed, a load returns false but is not counted as a failure of the file, and
    // the name is still kept for a later load.
    EXPECT_FALSE(clip->load(lang::String((folder / "beep.wav").c_str()), AudioClip::kSample));
    EXPECT_FALSE(clip->failed()) << "not a failure of the file";
    EXPECT_STREQ(clip->name().c_str(), (folder / "beep.wav").c_str());
    // Every command and setter on a loaded clip and on an unloaded one must be harmless while the
    // kit is closed.
    for (AudioClip* c : {static_cast<AudioClip*>(clip), static_cast<AudioClip*>(playing)}) {
        c->play();
        c->loop();
        c->pause();
        c->stop();
        c->setVolumeAbsolute(10);
        c->setPitch(1.5f);
    }
    runCommands();
    EXPECT_FALSE(playing->getStatus());
    // The sound the closed kit freed is only forgotten.
    playing->unload();
    EXPECT_FALSE(playing->loaded());

    // Once the kit runs again, the clip loads at its first play.
    ASSERT_TRUE(AudioClip::initialize(nullptr, -1, false));
    // The clip that could not load earlier loads at its first play once the kit runs again.
    clip->play();
    runCommands();
    EXPECT_TRUE(clip->getStatus());
}

// The forced output is the fallback that starts without any sound device.
TEST(AudioClipStartTest, ForcedOutputStartsWithoutADevice) {
    // SDL is pointed at a driver that does not exist for this scope, so no device can open.
    testsupport::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    // Without forcing, initialize fails and leaves the kit marked uninitialized.
    EXPECT_FALSE(AudioClip::initialize(nullptr, -1, false));
    EXPECT_FALSE(AudioClip::s_bInitialized);
    // With the third argument true, the kit starts on the silent output instead.
    EXPECT_TRUE(AudioClip::initialize(nullptr, -1, true));
    EXPECT_EQ(SoundKit::outputType(), SoundKit::kOutputSilent);
    AudioClip::deinitialize();
    // deinitialize shuts the kit down entirely, not just the clips.
    EXPECT_FALSE(SoundKit::running());
}
