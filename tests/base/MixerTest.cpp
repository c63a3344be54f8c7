// SPDX-License-Identifier: MIT
#include "platform/Mixer.h"
#include "PlatformTestSupport.h"
#include "SoundFixtures.h"
#include "platform/PcmSample.h"
#include "platform/SoundKit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using platform::LoopMode;
using platform::Mixer;
using platform::SoundId;
using platform::SoundKit;
using testsupport::makeWav;
using testsupport::peak;
using testsupport::pullFrames;
using testsupport::ramp;

namespace {

// The mix rate for every start and the rate most test samples are written at. At equal rates the
// channel steps one source frame per output frame, so a sample's values can be compared with the
// output frame by frame.
constexpr int kRate = 22050;

// Left value of output frame i.
int left(const std::vector<int16_t>& out, int i) {
    // The output is read as interleaved stereo: frame i is the pair at 2i (left) and 2i + 1
    // (right). Four frames pulled fill eight values, as the closed-kit test counts.
    return out[static_cast<size_t>(2 * i)];
}
int right(const std::vector<int16_t>& out, int i) {
    return out[static_cast<size_t>(2 * i + 1)];
}

// Each test gets a fresh kit on the pull output: nothing plays unless the
// test pulls, so every frame is where the test expects it.
class SoundKitTest : public ::testing::Test {
protected:
    // Thirty-two channels, the number BusyChannelsAreStolenByPriority fills. The kit is reached
    // only through static calls, so whatever one test leaves running would reach the next without
    // this start and the close below.
    void SetUp() override { ASSERT_TRUE(SoundKit::start(kRate, 32, SoundKit::kOutputPull)); }
    // Closing ends every id and channel handle, as HandlesAndIdsDoNotSurviveARestart checks, so
    // the next test starts with none.
    void TearDown() override { SoundKit::close(); }

    // Wraps the samples in WAV bytes in memory and loads them. A failed load gives id 0, which the
    // tests assert against before they play.
    static SoundId loadWav(const std::vector<int16_t>& samples, int channels = 1,
                           int rate = kRate) {
        const std::vector<unsigned char> wav = makeWav(samples, channels, rate);
        return SoundKit::loadSample(wav.data(), wav.size());
    }
};

} // namespace

// A mono sample of 64 frames pulled as exactly 64 output frames.
TEST_F(SoundKitTest, SamplePlaysItsFramesOnBothSidesThenEnds) {
    const std::vector<int16_t> mono = ramp(64);
    const SoundId id = loadWav(mono);
    ASSERT_NE(id, 0u);
    // The default frequency is the rate written in the WAV, here kRate.
    EXPECT_EQ(SoundKit::defaultFrequency(id), kRate);
    // kAnyChannel lets the kit choose the channel; a negative handle means nothing was started.
    const int channel = SoundKit::play(Mixer::kAnyChannel, id);
    ASSERT_GE(channel, 0);

    const std::vector<int16_t> out = pullFrames(64);
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(left(out, i), mono[static_cast<size_t>(i)]);
        EXPECT_EQ(right(out, i), mono[static_cast<size_t>(i)]);
    }
    // Ended right after its last frame, not one buffer later.
    EXPECT_FALSE(SoundKit::isPlaying(channel));
    // Whatever is pulled after the end is silence: a peak of 0.
    EXPECT_EQ(peak(pullFrames(32)), 0);
}

// Left and right differ in sign and in value for each frame, so swapped or merged sides would fail
// the checks below.
TEST_F(SoundKitTest, StereoSampleKeepsItsSides) {
    std::vector<int16_t> stereo;
    for (int i = 0; i < 16; ++i) {
        stereo.push_back(static_cast<int16_t>(1000 + i));
        stereo.push_back(static_cast<int16_t>(-2000 - i));
    }
    // Two channels: the 32 values are 16 interleaved frames.
    const SoundId id = loadWav(stereo, 2);
    ASSERT_NE(id, 0u);
    ASSERT_GE(SoundKit::play(Mixer::kAnyChannel, id), 0);
    const std::vector<int16_t> out = pullFrames(16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(left(out, i), 1000 + i);
        EXPECT_EQ(right(out, i), -2000 - i);
    }
}

// Frequency against the sample's own rate: the channel steps
// frequency / mixRate source frames per output frame, interpolating
// linearly between frames.
TEST_F(SoundKitTest, FrequencyResamplesTheSound) {
    struct Case {
        const char* name;
        int sampleRate;
        int frequency; // 0: the sample's own
        int expectedFrames;
    };
    // The frames each case must last, from 64 source frames: 44100 / 22050 steps 2 frames per
    // output frame, giving 32; 11025 / 22050 and 11025 / 22050 again step 0.5, giving 128.
    const Case cases[] = {
        {"22050 Hz sample at 44100 Hz", 22050, 44100, 32},
        {"11025 Hz sample at its own rate", 11025, 0, 128},
        {"22050 Hz sample at 11025 Hz", 22050, 11025, 128},
    };
    const std::vector<int16_t> mono = ramp(64, 100, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SoundId id = loadWav(mono, 1, c.sampleRate);
        ASSERT_NE(id, 0u);
        const int channel = SoundKit::play(Mixer::kAnyChannel, id);
        // A frequency of 0 keeps the rate the sample was loaded with.
        if (c.frequency) {
            ASSERT_TRUE(SoundKit::setFrequency(channel, c.frequency));
        }
        // For example 44100 / 22050 = 2.0, or 11025 / 22050 = 0.5.
        const double step = static_cast<double>(c.frequency ? c.frequency : c.sampleRate) / kRate;

        const std::vector<int16_t> out = pullFrames(c.expectedFrames);
        // Pulling exactly the expected length must end the channel, so a step that drifted would
        // leave it playing or end it early.
        EXPECT_FALSE(SoundKit::isPlaying(channel));
        for (int i = 0; i < c.expectedFrames; ++i) {
            // The reference for frame i: at step 0.5, frame 3 sits at 1.5, halfway between source
            // frames 1 and 2. At the last source frame there is no next one, so it holds its own
            // value.
            const double pos = i * step;
            const int k = static_cast<int>(pos);
            const double next =
                k + 1 < 64 ? mono[static_cast<size_t>(k + 1)] : mono[static_cast<size_t>(k)];
            const double expected =
                mono[static_cast<size_t>(k)] + (next - mono[static_cast<size_t>(k)]) * (pos - k);
            // A tolerance of 1 allows the mixer its own rounding.
            EXPECT_NEAR(left(out, i), expected, 1.0) << "frame " << i;
        }
        // Each case frees its sample, and freeing a live id answers true.
        EXPECT_TRUE(SoundKit::freeSound(id));
    }
}

TEST_F(SoundKitTest, LoopingSampleWrapsWithoutEnd) {
    // A ten-frame sample looped over 35 frames: frame 34 is mono[34 % 10], mono[4].
    const std::vector<int16_t> mono = ramp(10);
    const SoundId id = loadWav(mono);
    ASSERT_TRUE(SoundKit::setLoopMode(id, LoopMode::Normal));
    const int channel = SoundKit::play(Mixer::kAnyChannel, id);
    const std::vector<int16_t> out = pullFrames(35);
    for (int i = 0; i < 35; ++i)
        EXPECT_EQ(left(out, i), mono[static_cast<size_t>(i % 10)]) << "frame " << i;
    EXPECT_TRUE(SoundKit::isPlaying(channel));
    // Turning the loop off lets the pass under way finish.
    ASSERT_TRUE(SoundKit::setLoopMode(id, LoopMode::Off));
    // After 35 frames the pass under way stands at frame 5, so frames 5 to 9 still play as tail[0]
    // to tail[4], and tail[5] is the first silent one.
    const std::vector<int16_t> tail = pullFrames(10);
    EXPECT_EQ(left(tail, 4), mono[9]);
    EXPECT_EQ(left(tail, 5), 0);
    EXPECT_FALSE(SoundKit::isPlaying(channel));
}

// Channel volume, master volume and pan scale the 16000 of a constant
// sample; the reference values are 16000 x volume / 255 and the pan law of
// the mixer (the far side falls off linearly, the near side stays whole).
TEST_F(SoundKitTest, VolumeMasterAndPanScaleTheOutput) {
    struct Case {
        const char* name;
        int volume;
        int master;
        int pan;
        double leftGain;
        double rightGain;
    };
    // "both 128" multiplies the two factors: 16384 / 65025 is about 0.252, about 4032 of 16000. A
    // hard pan sends all of a mono sample to one side, and kStereoPan leaves it whole on both.
    const Case cases[] = {
        {"full", 255, 255, Mixer::kCenterPan, 1.0, 1.0},
        {"channel volume 128", 128, 255, Mixer::kCenterPan, 128 / 255.0, 128 / 255.0},
        {"master volume 128", 255, 128, Mixer::kCenterPan, 128 / 255.0, 128 / 255.0},
        {"both 128", 128, 128, Mixer::kCenterPan, 128 * 128 / 65025.0, 128 * 128 / 65025.0},
        {"master 0", 255, 0, Mixer::kCenterPan, 0, 0},
        {"hard left", 255, 255, 0, 1.0, 0.0},
        {"hard right", 255, 255, 255, 0.0, 1.0},
        {"stereo pan", 255, 255, Mixer::kStereoPan, 1.0, 1.0},
    };
    // One sample of 32 frames at 16000, played again for each case; four frames are pulled from
    // each play, far short of its end.
    const SoundId id = loadWav(std::vector<int16_t>(32, 16000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The master volume is set before the play and stays set between cases, so each case gives
        // its own.
        SoundKit::setSfxMasterVolume(c.master);
        const int channel = SoundKit::play(Mixer::kAnyChannel, id);
        ASSERT_TRUE(SoundKit::setVolume(channel, c.volume));
        ASSERT_TRUE(SoundKit::setPan(channel, c.pan));
        // The checks read the last of the four frames pulled.
        const std::vector<int16_t> out = pullFrames(4);
        EXPECT_NEAR(left(out, 3), 16000 * c.leftGain, 1.0);
        EXPECT_NEAR(right(out, 3), 16000 * c.rightGain, 1.0);
        // Stopping frees the channel before the next case plays.
        SoundKit::stop(channel);
    }
}

TEST_F(SoundKitTest, MasterVolumeLeavesModulesAlone) {
    const std::vector<unsigned char> mod = testsupport::squareWaveMod();
    const SoundId module = SoundKit::loadModule(mod.data(), mod.size());
    ASSERT_NE(module, 0u);
    // With the effects master at 0, the module must still be loud: that master reaches only sample
    // channels.
    SoundKit::setSfxMasterVolume(0);
    ASSERT_TRUE(SoundKit::playModule(module));
    EXPECT_GT(peak(pullFrames(4096)), 1000);
}

TEST_F(SoundKitTest, PausedChannelIsSilentAndResumesWhereItStopped) {
    const std::vector<int16_t> mono = ramp(40);
    const int channel = SoundKit::play(Mixer::kAnyChannel, loadWav(mono));
    // Ten frames played, so the position stands at frame 10 when the pause comes.
    pullFrames(10);
    ASSERT_TRUE(SoundKit::setPaused(channel, true));
    EXPECT_TRUE(SoundKit::paused(channel));
    // A paused channel still counts as playing.
    EXPECT_TRUE(SoundKit::isPlaying(channel));
    EXPECT_EQ(peak(pullFrames(25)), 0);
    ASSERT_TRUE(SoundKit::setPaused(channel, false));
    // The first frame after the pause is mono[10]: the 25 silent frames did not move the position.
    EXPECT_EQ(left(pullFrames(1), 0), mono[10]);
}

// A handle kept after its sound was replaced on the same channel must not
// reach the new sound.
TEST_F(SoundKitTest, StaleChannelHandleChangesNothing) {
    const std::vector<int16_t> a = ramp(100, 100);
    const std::vector<int16_t> b = ramp(100, 5000);
    const SoundId soundA = loadWav(a);
    const SoundId soundB = loadWav(b);
    // The channel is stopped at once so that the next play can take the same one.
    const int stale = SoundKit::play(Mixer::kAnyChannel, soundA);
    ASSERT_TRUE(SoundKit::stop(stale));
    const int current = SoundKit::play(Mixer::kAnyChannel, soundB);
    ASSERT_GE(current, 0);
    // Handles differ while their channel index, handle % kMaxChannels, is the same: a handle names
    // one use of a channel, not the channel alone.
    ASSERT_NE(current, stale);
    // The same channel, taken again.
    EXPECT_EQ(current % Mixer::kMaxChannels, stale % Mixer::kMaxChannels);

    // Every call on the old handle answers false and leaves the new sound as it is, as the frames
    // pulled below show.
    EXPECT_FALSE(SoundKit::stop(stale));
    EXPECT_FALSE(SoundKit::setPaused(stale, true));
    EXPECT_FALSE(SoundKit::setVolume(stale, 0));
    EXPECT_FALSE(SoundKit::setFrequency(stale, 44100));
    EXPECT_FALSE(SoundKit::setPan(stale, 0));
    EXPECT_FALSE(SoundKit::setPriority(stale, 0));
    EXPECT_FALSE(SoundKit::isPlaying(stale));
    // Asking to play on the stale handle takes another channel.
    const int other = SoundKit::play(stale, soundA);
    EXPECT_NE(other % Mixer::kMaxChannels, current % Mixer::kMaxChannels);
    SoundKit::stop(other);

    // Only soundB's first three frames are heard, on both sides: the stale calls neither stopped,
    // paused, silenced, retuned nor panned it.
    const std::vector<int16_t> out = pullFrames(3);
    EXPECT_TRUE(SoundKit::isPlaying(current));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(left(out, i), b[static_cast<size_t>(i)]);
        EXPECT_EQ(right(out, i), b[static_cast<size_t>(i)]);
    }
}

TEST_F(SoundKitTest, HandlesAndIdsDoNotSurviveARestart) {
    const SoundId id = loadWav(ramp(50));
    const int channel = SoundKit::play(Mixer::kAnyChannel, id);
    ASSERT_GE(channel, 0);
    // A close ends the channel and stops every answer: the channel is not playing, the old id
    // plays nowhere, and a pull is refused even before it would write.
    SoundKit::close();
    EXPECT_FALSE(SoundKit::running());
    EXPECT_FALSE(SoundKit::isPlaying(channel));
    EXPECT_EQ(SoundKit::play(Mixer::kAnyChannel, id), -1);
    EXPECT_FALSE(SoundKit::pull(nullptr, 4));

    // After a restart the old channel handle and sound id are refused while a sound loaded anew
    // plays.
    ASSERT_TRUE(SoundKit::start(kRate, 32, SoundKit::kOutputPull));
    const int fresh = SoundKit::play(Mixer::kAnyChannel, loadWav(ramp(50)));
    EXPECT_FALSE(SoundKit::stop(channel));
    EXPECT_FALSE(SoundKit::freeSound(id));
    EXPECT_TRUE(SoundKit::isPlaying(fresh));
}

// With every channel busy a new sound takes the channel of lowest priority,
// the oldest first among equals, and never one above its own priority.
TEST_F(SoundKitTest, BusyChannelsAreStolenByPriority) {
    // Nothing is pulled in this test, so every sound started stays busy; 32 plays fill every
    // channel of the kit.
    const SoundId id = loadWav(std::vector<int16_t>(1000, 100));
    std::vector<int> channels;
    for (int i = 0; i < 32; ++i) {
        const int c = SoundKit::play(Mixer::kAnyChannel, id);
        ASSERT_GE(c, 0) << i;
        channels.push_back(c);
    }
    // All 32 are raised to 255, then three are lowered: channel 20 to 50, channels 3 and 7 to 100.
    for (int i = 0; i < 32; ++i)
        SoundKit::setPriority(channels[static_cast<size_t>(i)], 255);
    SoundKit::setPriority(channels[7], 100);
    SoundKit::setPriority(channels[3], 100);
    SoundKit::setPriority(channels[20], 50);

    // The first steal takes channel 20, the lowest at 50.
    const int first = SoundKit::play(Mixer::kAnyChannel, id);
    EXPECT_EQ(first % Mixer::kMaxChannels, channels[20] % Mixer::kMaxChannels);
    EXPECT_FALSE(SoundKit::isPlaying(channels[20]));
    // Raising each newcomer to 255 keeps it from being the next one taken.
    SoundKit::setPriority(first, 255);

    // Channels 3 and 7 share priority 100; 3 was started first, so it goes first.
    const int second = SoundKit::play(Mixer::kAnyChannel, id);
    EXPECT_EQ(second % Mixer::kMaxChannels, channels[3] % Mixer::kMaxChannels)
        << "oldest of equal priority";
    SoundKit::setPriority(second, 255);
    const int third = SoundKit::play(Mixer::kAnyChannel, id);
    EXPECT_EQ(third % Mixer::kMaxChannels, channels[7] % Mixer::kMaxChannels);
    SoundKit::setPriority(third, 255);

    // With all 32 at 255, a sound at the default priority takes no channel and play answers -1.
    EXPECT_EQ(SoundKit::play(Mixer::kAnyChannel, id), -1)
        << "every channel above the default priority";
    for (int i = 0; i < 32; ++i) {
        if (i != 3 && i != 7 && i != 20) {
            EXPECT_TRUE(SoundKit::isPlaying(channels[static_cast<size_t>(i)])) << i;
        }
    }
}

TEST_F(SoundKitTest, FreeingAPlayingSoundStopsIt) {
    const SoundId id = loadWav(ramp(100));
    const int channel = SoundKit::play(Mixer::kAnyChannel, id);
    pullFrames(10);
    // Freeing the sound stops its channel at once, though 90 of its frames were left; a second
    // free answers false.
    ASSERT_TRUE(SoundKit::freeSound(id));
    EXPECT_FALSE(SoundKit::isPlaying(channel));
    EXPECT_EQ(peak(pullFrames(100)), 0);
    EXPECT_FALSE(SoundKit::freeSound(id));
}

// An Ogg Vorbis stream plays the same frames as the file decoded whole,
// and a looping one joins its end to its beginning.
TEST_F(SoundKitTest, VorbisStreamDecodesWhilePlaying) {
    // A 441 Hz sine at 22050 Hz repeats every 22050 / 441 = 50 frames.
    constexpr int kFrames = 6000;
    const std::vector<unsigned char> ogg =
        testsupport::encodeVorbis(testsupport::sine(kFrames, 441.0, kRate, 0.5), 1, kRate);
    ASSERT_FALSE(ogg.empty());
    // The file decoded whole, in float frames, is the reference for what the stream plays.
    const std::unique_ptr<platform::PcmSample> whole =
        platform::PcmSample::decode(ogg.data(), ogg.size());
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->frameCount(), kFrames);

    const SoundId stream = SoundKit::openStream(ogg.data(), ogg.size(), LoopMode::Off);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(SoundKit::defaultFrequency(stream), kRate);
    const int channel = SoundKit::play(Mixer::kAnyChannel, stream);
    // Pulled in uneven pieces, so that decoding runs across many mixes.
    std::vector<int16_t> out;
    // Pieces of 777 frames: seven make 5439, and the eighth takes the 561 left.
    for (int got = 0; got < kFrames;) {
        const int n = std::min(kFrames - got, 777);
        const std::vector<int16_t> piece = pullFrames(n);
        out.insert(out.end(), piece.begin(), piece.end());
        got += n;
    }
    EXPECT_FALSE(SoundKit::isPlaying(channel));
    int mismatches = 0;
    for (int i = 0; i < kFrames; ++i) {
        // The float reference is scaled by 32768 and rounded; each output frame may differ from it
        // by 1.
        const long expected = std::lrint(whole->frames()[i] * 32768.0f);
        if (std::abs(left(out, i) - expected) > 1) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
    // The sine's period is 50 frames: about 240 crossings in 6000 frames.
    int crossings = 0;
    // Each period of the sine crosses zero twice, so 120 periods give 240 crossings.
    for (int i = 1; i < kFrames; ++i)
        crossings += (left(out, i - 1) < 0) != (left(out, i) < 0);
    EXPECT_NEAR(crossings, 240, 4);

    // The stream has played to its end; with the loop on, a new play starts from its beginning.
    ASSERT_TRUE(SoundKit::setLoopMode(stream, LoopMode::Normal));
    const int looping = SoundKit::play(Mixer::kAnyChannel, stream);
    pullFrames(kFrames - 10);
    // The 20 frames straddle the seam: the first 10 are the stream's last, and frames 10 to 19
    // must equal its frames 0 to 9.
    const std::vector<int16_t> seam = pullFrames(20);
    EXPECT_TRUE(SoundKit::isPlaying(looping));
    for (int i = 10; i < 20; ++i)
        EXPECT_NEAR(left(seam, i), std::lrint(whole->frames()[i - 10] * 32768.0f), 1)
            << "frame " << i;

    // Stopping sets it back to its beginning.
    ASSERT_TRUE(SoundKit::stopStream(stream));
    EXPECT_FALSE(SoundKit::isPlaying(looping));
    SoundKit::play(Mixer::kAnyChannel, stream);
    // Played after stopStream, frame 4 of the output is frame 4 of the stream, not of where it
    // stood.
    EXPECT_NEAR(left(pullFrames(5), 4), std::lrint(whole->frames()[4] * 32768.0f), 1);
}

TEST_F(SoundKitTest, StreamPlaysOnOneChannelAtATime) {
    const std::vector<unsigned char> ogg =
        testsupport::encodeVorbis(testsupport::sine(3000, 441.0, kRate, 0.5), 1, kRate);
    const SoundId stream = SoundKit::openStream(ogg.data(), ogg.size(), LoopMode::Off);
    const int first = SoundKit::play(Mixer::kAnyChannel, stream);
    // A stream plays on one channel at a time: the second play takes it from the first channel,
    // which ends.
    const int second = SoundKit::play(Mixer::kAnyChannel, stream);
    EXPECT_FALSE(SoundKit::isPlaying(first));
    EXPECT_TRUE(SoundKit::isPlaying(second));
    // Asked again on its own channel, it starts over there.
    const int again = SoundKit::play(second, stream);
    EXPECT_EQ(again % Mixer::kMaxChannels, second % Mixer::kMaxChannels);
    EXPECT_NE(again, second);
}

TEST_F(SoundKitTest, ModuleLoadsFromMemoryAndPlays) {
    const std::vector<unsigned char> mod = testsupport::squareWaveMod();
    const SoundId module = SoundKit::loadModule(mod.data(), mod.size());
    ASSERT_NE(module, 0u);
    // A module has no default frequency: it answers 0.
    EXPECT_EQ(SoundKit::defaultFrequency(module), 0);
    EXPECT_FALSE(SoundKit::moduleIsPlaying(module));
    EXPECT_EQ(SoundKit::play(Mixer::kAnyChannel, module), -1) << "modules do not take channels";

    ASSERT_TRUE(SoundKit::playModule(module));
    EXPECT_TRUE(SoundKit::moduleIsPlaying(module));
    const int loud = peak(pullFrames(4096));
    EXPECT_GT(loud, 1000);

    // Volume 64 must bring the peak below half of what it was without a call to setModuleVolume.
    ASSERT_TRUE(SoundKit::setModuleVolume(module, 64));
    const int quiet = peak(pullFrames(4096));
    EXPECT_GT(quiet, 0);
    EXPECT_LT(quiet, loud / 2);

    ASSERT_TRUE(SoundKit::setModulePaused(module, true));
    EXPECT_TRUE(SoundKit::modulePaused(module));
    // A paused module is silent; resuming makes it heard again.
    EXPECT_EQ(peak(pullFrames(1024)), 0);
    ASSERT_TRUE(SoundKit::setModulePaused(module, false));
    EXPECT_GT(peak(pullFrames(4096)), 0);

    ASSERT_TRUE(SoundKit::stopModule(module));
    EXPECT_FALSE(SoundKit::moduleIsPlaying(module));
    // Once stopped the module is silent, and freeing it still succeeds.
    EXPECT_EQ(peak(pullFrames(1024)), 0);
    EXPECT_TRUE(SoundKit::freeSound(module));
}

TEST_F(SoundKitTest, LoadsFromFiles) {
    testsupport::TempFolder folder;
    const std::vector<unsigned char> wav = makeWav(ramp(20), 1, kRate);
    const std::vector<unsigned char> ogg =
        testsupport::encodeVorbis(testsupport::sine(2000, 441.0, kRate, 0.5), 1, kRate);
    const std::vector<unsigned char> mod = testsupport::squareWaveMod();
    // The bytes are written as they are and read back through the path calls.
    testsupport::writeText(folder / "a.wav", std::string(wav.begin(), wav.end()));
    testsupport::writeText(folder / "b.ogg", std::string(ogg.begin(), ogg.end()));
    testsupport::writeText(folder / "c.mod", std::string(mod.begin(), mod.end()));

    EXPECT_NE(SoundKit::loadSample((folder / "a.wav").c_str()), 0u);
    // loadSample takes the Ogg file as well as the WAV, and openStream reads the same file as a
    // stream.
    EXPECT_NE(SoundKit::loadSample((folder / "b.ogg").c_str()), 0u);
    const SoundId stream = SoundKit::openStream((folder / "b.ogg").c_str(), LoopMode::Off);
    ASSERT_NE(stream, 0u);
    SoundKit::play(Mixer::kAnyChannel, stream);
    EXPECT_GT(peak(pullFrames(500)), 10000);
    EXPECT_NE(SoundKit::loadModule((folder / "c.mod").c_str()), 0u);

    EXPECT_EQ(SoundKit::loadSample((folder / "missing.wav").c_str()), 0u);
    EXPECT_EQ(SoundKit::openStream((folder / "missing.ogg").c_str(), LoopMode::Off), 0u);
    EXPECT_EQ(SoundKit::loadModule((folder / "missing.mod").c_str()), 0u);
    // A null path loads nothing and gives id 0, like a missing file.
    EXPECT_EQ(SoundKit::loadSample(static_cast<const char*>(nullptr)), 0u);
}

// Damaged files are refused or cut short, never read past their end.
TEST_F(SoundKitTest, BadBytesLoadNothing) {
    const std::vector<unsigned char> wav = makeWav(ramp(200), 1, kRate);
    const std::vector<unsigned char> ogg =
        testsupport::encodeVorbis(testsupport::sine(4000, 441.0, kRate, 0.5), 1, kRate);
    const std::vector<unsigned char> mod = testsupport::squareWaveMod();
    // A block of one repeated byte, which none of the three loaders may take as sound.
    const std::vector<unsigned char> junk(300, 0xA5);

    struct Case {
        std::string name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases = {{"empty", {}}, {"junk", junk}};
    // PcmSampleTest below finds the RIFF length at byte 4 and the data length at byte 40 of these
    // WAVs, so a cut at 44 keeps the header whole and no frame.
    for (size_t cut : {4, 12, 30, 44}) {
        cases.push_back({"wav cut at " + std::to_string(cut),
                         {wav.begin(), wav.begin() + static_cast<long>(cut)}});
    }
    for (size_t cut : {4, 30, 100, 3000}) {
        cases.push_back({"ogg cut at " + std::to_string(cut),
                         {ogg.begin(), ogg.begin() + static_cast<long>(cut)}});
    }
    // Every seventh byte from byte 200 on is flipped, leaving the start of the file whole.
    std::vector<unsigned char> garbledOgg = ogg;
    for (size_t i = 200; i < garbledOgg.size(); i += 7)
        garbledOgg[i] ^= 0x5A;
    cases.push_back({"ogg garbled after its first page", garbledOgg});
    for (size_t cut : {20, 600, 1084}) {
        cases.push_back({"mod cut at " + std::to_string(cut),
                         {mod.begin(), mod.begin() + static_cast<long>(cut)}});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty case is passed as a null pointer with size 0.
        const unsigned char* data = c.bytes.empty() ? nullptr : c.bytes.data();
        // Whatever loads must also play to its end without harm.
        for (SoundId id : {SoundKit::loadSample(data, c.bytes.size()),
                           SoundKit::openStream(data, c.bytes.size(), LoopMode::Normal),
                           SoundKit::loadModule(data, c.bytes.size())}) {
            if (!id) continue;
            SoundKit::play(Mixer::kAnyChannel, id);
            SoundKit::playModule(id);
            // 8192 frames are enough to play each sample fixture shown here to its end, and to run
            // a looping stream past its seam.
            pullFrames(8192);
            SoundKit::freeSound(id);
        }
    }
    // Beyond loading nothing harmful, these must refuse outright: junk through every loader, the
    // first 30 bytes of the Ogg file, and the first 12 bytes of the WAV.
    EXPECT_EQ(SoundKit::loadSample(junk.data(), junk.size()), 0u);
    EXPECT_EQ(SoundKit::openStream(junk.data(), junk.size(), LoopMode::Off), 0u);
    EXPECT_EQ(SoundKit::loadModule(junk.data(), junk.size()), 0u);
    EXPECT_EQ(SoundKit::loadSample(ogg.data(), 30), 0u);
    EXPECT_EQ(SoundKit::loadSample(wav.data(), 12), 0u);
}

// A WAV whose chunks claim more than the file holds gives the frames it
// does hold. The claims are never taken as they stand: SDL would allocate a
// claimed 4 GB before reading the chunk.
TEST(PcmSampleTest, ChunksClaimingMoreThanTheFileHoldsGiveWhatItHolds) {
    const std::vector<unsigned char> wav = makeWav(ramp(200), 1, 22050);
    const auto honest = platform::PcmSample::decode(wav.data(), wav.size());
    ASSERT_TRUE(honest);
    ASSERT_EQ(honest->frameCount(), 200);
    // Byte 4 holds the RIFF length and byte 40 the data length; each in turn is set to all ones, a
    // claim far past the file's end.
    for (const size_t field : {size_t{4}, size_t{40}}) {
        SCOPED_TRACE(field == 4 ? "RIFF length" : "data length");
        std::vector<unsigned char> claiming = wav;
        for (size_t i = 0; i < 4; ++i)
            claiming[field + i] = 0xFF;
        const auto sample = platform::PcmSample::decode(claiming.data(), claiming.size());
        ASSERT_TRUE(sample);
        // The claiming file gives the same 200 frames as the honest one, no more.
        EXPECT_EQ(std::vector<float>(sample->frames(), sample->frames() + sample->frameCount()),
                  std::vector<float>(honest->frames(), honest->frames() + 200));
    }
}

// libxmp 4.5 sets the process's file mode mask to 0177 for the temporary
// file some of its loaders make, and leaves it so: every folder made after
// such a load would lack its search bit. A module cut after its header
// takes that road.
TEST_F(SoundKitTest, ModuleLoadsKeepTheFileModeMask) {
    const std::vector<unsigned char> mod = testsupport::squareWaveMod();
    const std::vector<unsigned char> junk(300, 0xA5);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"whole module", mod},
        {"module cut after its header", {mod.begin(), mod.begin() + 1084}},
        {"module cut in its header", {mod.begin(), mod.begin() + 600}},
        {"junk", junk},
    };
    const mode_t before = umask(0027);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An id of 0 means the load failed, and there is nothing to free.
        if (const SoundId id = SoundKit::loadModule(c.bytes.data(), c.bytes.size()))
            SoundKit::freeSound(id);
        // Reading the mask sets it again to 0027, so each case starts from the same mask.
        const mode_t now = umask(0027);
        EXPECT_EQ(now, mode_t{0027});
    }
    umask(before);
}

// Starting with each output; CTest runs the tests with SDL's dummy driver.
TEST(SoundKitOutputTest, OutputsStartAsExpected) {
    struct Case {
        const char* name;
        const char* driver;
        int output;
        bool starts;
    };
    // A device needs a working driver; the silent and pull outputs start with no driver at all.
    const Case cases[] = {
        {"device on the dummy driver", "dummy", SoundKit::kOutputDevice, true},
        {"device on a driver that does not exist", "no-such-driver", SoundKit::kOutputDevice,
         false},
        {"silent output without any driver", "no-such-driver", SoundKit::kOutputSilent, true},
        {"pull output without any driver", "no-such-driver", SoundKit::kOutputPull, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        EXPECT_EQ(SoundKit::start(kRate, 32, c.output), c.starts);
        EXPECT_EQ(SoundKit::running(), c.starts);
        if (c.starts) {
            // outputType reports the output that started.
            EXPECT_EQ(SoundKit::outputType(), c.output);
        }
        // Each case closes, so the next start begins from nothing.
        SoundKit::close();
        EXPECT_FALSE(SoundKit::running());
    }
    // A start refused for its arguments leaves the kit not running.
    EXPECT_FALSE(SoundKit::start(4000, 32, SoundKit::kOutputPull)) << "rate out of range";
    EXPECT_FALSE(SoundKit::start(kRate, 0, SoundKit::kOutputPull)) << "no channels";
}

// The silent output keeps time: a sound of a tenth of a second ends by
// itself.
TEST(SoundKitOutputTest, SilentOutputPlaysSoundsToTheirEnd) {
    testsupport::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    ASSERT_TRUE(SoundKit::start(kRate, 32, SoundKit::kOutputSilent));
    const std::vector<unsigned char> wav =
        makeWav(std::vector<int16_t>(kRate / 10, 1000), 1, kRate);
    const int channel =
        SoundKit::play(Mixer::kAnyChannel, SoundKit::loadSample(wav.data(), wav.size()));
    ASSERT_GE(channel, 0);
    const auto start = std::chrono::steady_clock::now();
    // Polled every 5 ms, giving up after 10 s so a stuck output fails the check below instead of
    // hanging.
    while (SoundKit::isPlaying(channel) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(SoundKit::isPlaying(channel));
    // At least 50 ms must pass, half the sound's length, so an output that ran faster than time or
    // dropped the sound fails.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    SoundKit::close();
}

// An output's thread sleeps through silence: a sound started after one
// wakes it and plays to its end, and a close finds it asleep and ends it.
TEST(SoundKitOutputTest, OutputsWakeForSoundsAfterSilenceAndCloseWhileSilent) {
    struct Case {
        const char* name;
        const char* driver;
        int output;
    };
    const Case cases[] = {
        {"silent output", "no-such-driver", SoundKit::kOutputSilent},
        {"device on the dummy driver", "dummy", SoundKit::kOutputDevice},
    };
    const std::vector<unsigned char> wav =
        makeWav(std::vector<int16_t>(kRate / 20, 1000), 1, kRate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        ASSERT_TRUE(SoundKit::start(kRate, 32, c.output));
        const SoundId id = SoundKit::loadSample(wav.data(), wav.size());
        // The second round starts only after the first sound ended and the output fell silent, so
        // it checks that the output wakes.
        for (int round = 0; round < 2; ++round) {
            const int channel = SoundKit::play(Mixer::kAnyChannel, id);
            ASSERT_GE(channel, 0);
            const auto start = std::chrono::steady_clock::now();
            while (SoundKit::isPlaying(channel) &&
                   std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_FALSE(SoundKit::isPlaying(channel)) << "round " << round;
        }
        SoundKit::close();
        EXPECT_FALSE(SoundKit::running());
    }
}

// A wait for sound ends when something starts or resumes, or when the
// waiting is stopped; with a sound playing there is no wait at all.
TEST(MixerWaitTest, AWaitEndsWhenSoundStartsOrResumes) {
    enum class Ending { Play, Resume, StopWaiting };
    const std::vector<unsigned char> wav = makeWav(ramp(1000), 1, kRate);
    for (Ending ending : {Ending::Play, Ending::Resume, Ending::StopWaiting}) {
        SCOPED_TRACE(static_cast<int>(ending));
        // A Mixer of its own with four channels, driven without SoundKit.
        Mixer mixer(kRate, 4);
        const SoundId id = mixer.loadSample(wav.data(), wav.size());
        int paused = -1;
        // A paused channel gives nothing to hear, so the wait must go on until it is resumed.
        if (ending == Ending::Resume) {
            paused = mixer.play(Mixer::kAnyChannel, id);
            ASSERT_TRUE(mixer.setPaused(paused, true));
        }
        std::atomic<bool> returned{false};
        std::thread waiter([&] {
            mixer.waitForSound();
            returned = true;
        });
        // Each ending may come before or after the waiter starts to wait, so it must end the wait
        // in either order.
        if (ending == Ending::Play) mixer.play(Mixer::kAnyChannel, id);
        if (ending == Ending::Resume) mixer.setPaused(paused, false);
        if (ending == Ending::StopWaiting) mixer.stopWaiting();
        waiter.join();
        EXPECT_TRUE(returned);
        if (ending != Ending::StopWaiting) {
            // With a sound now playing, a new wait returns false at once.
            EXPECT_FALSE(mixer.waitForSound());
        }
    }
}

TEST(SoundKitOutputTest, ClosedKitAnswersNothing) {
    // Closed again, in case a test before it left the kit running.
    SoundKit::close();
    const std::vector<unsigned char> wav = makeWav(ramp(10), 1, kRate);
    EXPECT_EQ(SoundKit::loadSample(wav.data(), wav.size()), 0u);
    EXPECT_EQ(SoundKit::play(Mixer::kAnyChannel, 1), -1);
    EXPECT_FALSE(SoundKit::setSfxMasterVolume(10));
    EXPECT_FALSE(SoundKit::isPlaying(0));
    // The buffer is filled with 7s so that any write by a refused pull would show.
    std::vector<int16_t> out(8, 7);
    EXPECT_FALSE(SoundKit::pull(out.data(), 4));
    EXPECT_EQ(out, std::vector<int16_t>(8, 7));
}
