// Sound effects and music through raylib's audio on ALSA's null device.
#include <gtest/gtest.h>
#include <raylib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "script/api.hpp"
#include "project/assets.hpp"
#include "audio/music.hpp"
#include "audio/sfx.hpp"
#include "audio/sound.hpp"
#include "audio/sound_lua.hpp"
#include "support/display.hpp"
#include "support/fixtures.hpp"
#include "support/memory_fs.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::MemoryFs;
using testing_support::read_fixture;

// The null device drains sounds hundreds of times faster than real time, so a
// sound that must still be playing when the test looks is a long one: a
// minute of 8 kHz silence lasts tens of milliseconds there.
std::string long_wav() {
  // One channel of 16-bit samples takes two bytes a frame, so 8000 frames a second for 60 seconds
  // give 480000 frames and 960000 data bytes.
  const std::uint32_t rate = 8000, frames = rate * 60, data = frames * 2;
  std::string out;
  // WAV fields are little-endian, so the low byte goes out first whatever the host's byte order:
  // 8000 is 0x1F40 and becomes 40 1F 00 00.
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; i++) out += static_cast<char>((v >> (8 * i)) & 0xFF); };
  auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; i++) out += static_cast<char>((v >> (8 * i)) & 0xFF); };
  out += "RIFF";
  // The RIFF size counts what follows this field: the other 36 bytes of the 44-byte header plus
  // the samples, here 960036. A wrong sum would describe a file of another length than the one
  // built.
  u32(36 + data);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  // Bytes per second, then bytes per frame and bits per sample. The three must agree with the rate
  // and the mono 16-bit layout: 8000 frames of 2 bytes make 16000 bytes a second.
  u32(rate * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(data);
  out.append(data, '\0');
  return out;
}

// Each suite opens the audio device on the silent ALSA device and closes it
// again, so other suites of the program find raylib's audio as they expect.
sound::AudioDevice* g_device = nullptr;

// Base of the suites that need a running audio device. The device is opened once per suite rather
// than once per test, and the tests reach it through g_device. Libraries that a test loads must be
// gone before the suite's teardown deletes the device.
class AudioTest : public testing::Test {
 public:
  static void SetUpTestSuite() {
    const auto& env = testing_support::display_env();
    // This has to be in the environment before the device is opened, because ALSA looks up its
    // configuration then. The final 1 replaces a value that is already set.
    setenv("ALSA_CONFIG_PATH", env.at("ALSA_CONFIG_PATH")->c_str(), 1);
    SetTraceLogLevel(LOG_ERROR);
    auto opened = sound::AudioDevice::open();
    // A fatal assertion in a static hook just returns from the hook, so g_device stays null after
    // a failed open and SetUp turns that into a failure of the tests that follow.
    ASSERT_TRUE(opened.ok()) << opened.error().display();
    g_device = new sound::AudioDevice(std::move(opened).value());
  }
  static void TearDownTestSuite() {
    delete g_device;
    // The pointer is shared by the suites one after another. Clearing it lets SetUp notice when
    // the next suite's open fails, instead of handing its tests a deleted device.
    g_device = nullptr;
  }

 protected:
  // A fatal failure here makes googletest skip the test body, so the bodies may dereference
  // g_device without checking it.
  void SetUp() override { ASSERT_NE(g_device, nullptr) << "no audio device"; }
};

// These empty subclasses give each group its own suite name. Googletest runs the inherited static
// hooks once per suite, so the device is closed and opened again between the groups.
class AudioDeviceTest : public AudioTest {};
class SfxLibraryTest : public AudioTest {};
class MusicLibraryTest : public AudioTest {};

// Runs f with standard error captured and returns what was printed.
template <class F>
std::string stderr_of(F&& f) {
  // Googletest allows one stderr capture at a time, so f must not call stderr_of itself. What f
  // prints is taken out of the test's own output, which is why failing checks repeat the text with
  // << err.
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// Feeds the library for about `seconds` of real time, as the frame loop would.
void feed(music::MusicLibrary& lib, double seconds) {
  // The clock must be steady: a change of the wall clock would otherwise stretch or cut the wait.
  // Adding a floating-point duration lets callers pass fractions such as 0.05.
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    lib.update();
    // The pause sets a rate of at most about 100 updates a second, so feed(lib, 0.3) makes roughly
    // 30 calls without spinning a core.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Whether the current track's stream is playing now, as raylib reports it.
bool is_playing(const music::MusicLibrary& lib) {
  // With no current track, or one the library cannot find, the pointer stays null and the answer
  // is false. A false result therefore does not tell a stopped track from no track at all.
  const Music* stream = lib.current() ? lib.find(*lib.current()) : nullptr;
  return stream && IsMusicStreamPlaying(*stream);
}

// Feeds until the current track stops by itself; false if it still plays after a few seconds.
bool plays_to_end(music::MusicLibrary& lib) {
  // The track is fed in slices of 50 ms, so the end is noticed soon after it comes. The deadline
  // keeps a track that loops by mistake from hanging the run. A track that is already silent gives
  // true at once, so callers that care check is_playing first.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (is_playing(lib) && std::chrono::steady_clock::now() < deadline) feed(lib, 0.05);
  return !is_playing(lib);
}

// The name must be loaded, since the result of find is dereferenced without a check.
float time_played(const music::MusicLibrary& lib, const std::string& name) { return GetMusicTimePlayed(*lib.find(name)); }

// ---------------------------------------------------------------------------

TEST(AudioDeviceOpen, FailsWithADescriptionWhenNoDeviceCanStart) {
  // This is a plain TEST without the fixture because it needs the device closed. It relies on
  // earlier suites having shut theirs down.
  ASSERT_FALSE(IsAudioDeviceReady());
  testing_support::TempDir dir;
  auto conf = dir.write("broken.conf", "pcm.!default { type hw card 99 }\n");
  auto opened = [&] {
    // The lambda is called on the spot to limit the override to this one open. The returned result
    // is built before the local object is destroyed, so the broken configuration is in force for
    // the whole call.
    const testing_support::ScopedEnv broken("ALSA_CONFIG_PATH", conf.string());
    // The failure is expected, so raylib's log is silenced. The fixtures set their own log level
    // when their suites start.
    SetTraceLogLevel(LOG_NONE);
    return sound::AudioDevice::open();
  }();
  ASSERT_FALSE(opened.ok());
  EXPECT_FALSE(opened.error().display().empty());
  // A failed open must leave raylib without a half-started device, or the suites that follow could
  // not begin from a closed one.
  EXPECT_FALSE(IsAudioDeviceReady());
}

TEST_F(AudioDeviceTest, SecondOpenIsRefusedWhileTheFirstLives) {
  // The first device is the one in g_device, opened by the suite. Raylib has a single global audio
  // device, so a second owner would close it under the first when it is destroyed.
  auto again = sound::AudioDevice::open();
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(IsAudioDeviceReady()) << "the refused open must not close the device";
}

TEST_F(SfxLibraryTest, LoadsDecodableSoundsAndReportsTheRest) {
  MemoryFs fs;
  fs.save("sfx/jump.wav", read_fixture("sound/sfx/jump.wav"));
  fs.save("sfx/text.wav", read_fixture("sound/broken/text.wav"));
  fs.save("sfx/empty.wav", read_fixture("sound/broken/empty.wav"));
  // Saving nullopt makes an entry that is listed but yields no bytes, unlike empty.wav, which is
  // readable and fails in the decoder.
  fs.save("sfx/gone.wav", std::nullopt);
  fs.save("sfx/coin.wav", read_fixture("sound/sfx/coin.wav"));

  std::optional<sfx::SfxLibrary> lib;
  // The optional lets the library be built inside the capturing lambda and still outlive it for
  // the checks below.
  std::string err = stderr_of([&] { lib.emplace(sfx::SfxLibrary::load(*g_device, fs)); });

  // The files were saved with jump before coin, so this also pins the sorted order of the names.
  EXPECT_EQ(lib->names(), (std::vector<std::string>{"coin", "jump"}));
  EXPECT_NE(err.find("[pomki] failed to decode sfx 'text': Wave data is null. Check provided buffer data"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("failed to decode sfx 'empty': "), std::string::npos) << err;
  EXPECT_EQ(err.find("'gone'"), std::string::npos) << "an unreadable stem is skipped silently: " << err;
  EXPECT_EQ(lib->volume(), 1.0f);
  // The manifest covers the files that failed as well as the loaded ones. That is what lets a
  // later check see that nothing changed and leave a broken file alone until it is saved again.
  EXPECT_EQ(lib->manifest(), fs.sfx_manifest());
}

TEST_F(SfxLibraryTest, PlaysByExactNameAndIgnoresUnknownNames) {
  MemoryFs fs;
  fs.save("sfx/jump.wav", long_wav());
  fs.save("sfx/coin.wav", long_wav());
  sfx::SfxLibrary lib = sfx::SfxLibrary::load(*g_device, fs);

  // Names are matched exactly against the file's stem: another case, the extension or an empty
  // string finds nothing. Both sounds are checked afterwards, so a loose match to either would
  // show.
  for (const char* unknown : {"Jump", "jump.wav", "", "missing"}) lib.play(unknown);
  EXPECT_FALSE(IsSoundPlaying(*lib.find("jump")));
  EXPECT_FALSE(IsSoundPlaying(*lib.find("coin")));

  lib.play("jump");
  lib.play("jump");  // twice in one frame: two voices of the same sound
  EXPECT_TRUE(IsSoundPlaying(*lib.find("jump")));
  EXPECT_FALSE(IsSoundPlaying(*lib.find("coin")));
}

TEST_F(SfxLibraryTest, EachSoundOverlapsOnItsOwnVoicesAndCutsTheOldest) {
  MemoryFs fs;
  fs.save("sfx/jump.wav", long_wav());
  fs.save("sfx/coin.wav", long_wav());
  sfx::SfxLibrary lib = sfx::SfxLibrary::load(*g_device, fs);

  EXPECT_EQ(lib.play("missing"), std::nullopt);
  std::vector<sfx::Handle> handles;
  // This uses up the voices of jump exactly. The long recording matters here, because a voice that
  // ended by itself during the loop would make the count below come out short.
  for (std::size_t i = 0; i < sfx::kVoicesPerSound; ++i) handles.push_back(*lib.play("jump"));
  const sfx::Handle coin = *lib.play("coin");
  EXPECT_EQ(lib.voices_playing("jump"), sfx::kVoicesPerSound);
  EXPECT_EQ(lib.voices_playing("coin"), 1u) << "another sound has voices of its own";
  for (sfx::Handle h : handles) EXPECT_TRUE(lib.playing(h) && lib.voice(h)->sounding) << h;

  // One play more than there are voices. The sound is not refused: the voice started first is
  // taken over, so the count stays at kVoicesPerSound while handles[0] goes dead.
  const sfx::Handle ninth = *lib.play("jump");
  EXPECT_EQ(lib.voices_playing("jump"), sfx::kVoicesPerSound);
  EXPECT_FALSE(lib.playing(handles[0])) << "the oldest voice is cut";
  // The slot is sounding again under the new handle. A lookup with the old one must come back
  // empty, or a script holding it could stop or inspect somebody else's voice.
  EXPECT_EQ(lib.voice(handles[0]), std::nullopt);
  EXPECT_TRUE(lib.playing(handles[1]));
  EXPECT_TRUE(lib.playing(ninth));
  EXPECT_EQ(std::set<sfx::Handle>(handles.begin(), handles.end()).count(ninth), 0u) << "handles are never reused";

  lib.stop(handles[3]);
  EXPECT_FALSE(lib.playing(handles[3]));
  EXPECT_EQ(lib.voices_playing("jump"), sfx::kVoicesPerSound - 1);
  // The list covers zero, a handle just stopped, a negative one and one beyond 32 bits. Cut down
  // to 32 bits, 1 << 40 would turn into 0, so the full width has to be compared.
  for (sfx::Handle none : {sfx::Handle{0}, handles[3], sfx::Handle{-5}, sfx::Handle{1} << 40}) {
    lib.stop(none);  // stale or unknown handles do nothing
    EXPECT_FALSE(lib.playing(none));
  }
  EXPECT_EQ(lib.voices_playing("jump"), sfx::kVoicesPerSound - 1);
  lib.stop_all();
  EXPECT_EQ(lib.voices_playing("jump"), 0u);
  EXPECT_FALSE(lib.playing(coin));
  EXPECT_FALSE(IsSoundPlaying(*lib.find("jump")));
}

TEST_F(SfxLibraryTest, PlayOptionsClampAndScaleWithTheLibraryVolume) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    sfx::PlayOptions in, want;
  };
  // Out-of-range values go to the nearest limit, infinity included. NaN has no nearest limit, so
  // it takes a fixed value per field: volume 0, pitch 1 and pan 0. Pitch keeps a floor of
  // kMinPitch, so 0 and -2 both end there.
  const std::vector<Case> cases = {
      {{}, {1.0f, 1.0f, 0.0f, false}},
      {{0.25f, 2.0f, -0.5f, true}, {0.25f, 2.0f, -0.5f, true}},
      {{-1.0f, 0.0f, -3.0f, false}, {0.0f, sfx::kMinPitch, -1.0f, false}},
      {{4.0f, 100.0f, 3.0f, false}, {1.0f, sfx::kMaxPitch, 1.0f, false}},
      {{nan, nan, nan, false}, {0.0f, 1.0f, 0.0f, false}},
      {{0.5f, -2.0f, INFINITY, false}, {0.5f, sfx::kMinPitch, 1.0f, false}},
  };
  MemoryFs fs;
  fs.save("sfx/jump.wav", long_wav());
  sfx::SfxLibrary lib = sfx::SfxLibrary::load(*g_device, fs);
  // Set to something other than 1 so that a gain which ignored the library volume would show.
  // Halving is exact in binary floating point, so the gains can be compared with EXPECT_EQ.
  lib.set_volume(0.5f);
  for (const Case& c : cases) {
    auto v = lib.voice(*lib.play("jump", c.in));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->sound, "jump");
    EXPECT_EQ(v->options.volume, c.want.volume) << c.in.volume;
    EXPECT_EQ(v->options.pitch, c.want.pitch) << c.in.pitch;
    EXPECT_EQ(v->options.pan, c.want.pan) << c.in.pan;
    EXPECT_EQ(v->options.loop, c.want.loop);
    EXPECT_EQ(v->gain, c.want.volume * 0.5f);
  }
  // The voice starts with a gain of 0.5 * 0.5 = 0.25. Lowering the library volume to 0.25 then
  // gives 0.5 * 0.25 = 0.125 on the same voice, without playing it again.
  const sfx::Handle h = *lib.play("jump", {0.5f});
  lib.set_volume(0.25f);  // the player's volume scales voices already playing
  EXPECT_EQ(lib.voice(h)->gain, 0.125f);
}

TEST_F(SfxLibraryTest, ALoopingVoiceStartsAgainUntilStoppedAndPausesWithTheLibrary) {
  MemoryFs fs;
  fs.save("sfx/coin.wav", read_fixture("sound/sfx/coin.wav"));  // short: the null device ends it at once
  sfx::SfxLibrary lib = sfx::SfxLibrary::load(*g_device, fs);
  const sfx::Handle once = *lib.play("coin");
  const sfx::Handle loop = *lib.play("coin", {.loop = true});
  // Waits for the device to run out of samples and deliberately does not call update, which would
  // start the loop again. The deadline turns a voice that does not end into a failed assertion
  // instead of a hang.
  auto ended = [&](sfx::Handle h) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (lib.voice(h)->sounding && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !lib.voice(h)->sounding;
  };
  ASSERT_TRUE(ended(loop));
  ASSERT_TRUE(ended(once));
  // Two states are kept apart here: sounding says whether the device is producing the voice, while
  // playing says whether the handle still counts as active. A loop between two rounds is silent
  // but active.
  EXPECT_TRUE(lib.playing(loop)) << "between its end and the next frame a loop still plays";
  EXPECT_FALSE(lib.playing(once));
  lib.update();
  EXPECT_TRUE(lib.voice(loop)->sounding) << "the frame starts it again";
  // A voice that ran out can still be looked up and reports that it is silent. The stopped loop at
  // the end of this test differs: its handle finds no voice at all.
  EXPECT_FALSE(lib.voice(once)->sounding);

  lib.pause();
  EXPECT_FALSE(lib.voice(loop)->sounding);
  lib.update();
  // A paused voice looks just as silent as a finished round. Update must tell the two apart, or
  // the pause would last one frame.
  EXPECT_FALSE(lib.voice(loop)->sounding) << "a held loop is not started again";
  EXPECT_TRUE(lib.playing(loop));
  lib.resume();
  // The check uses playing and not sounding, since the sound is so short on this device that the
  // resumed round may already be over.
  EXPECT_TRUE(lib.playing(loop));
  lib.stop(loop);
  lib.update();
  EXPECT_FALSE(lib.playing(loop));
  EXPECT_FALSE(lib.voice(loop));
}

TEST_F(SfxLibraryTest, AMovedLibraryStillOwnsItsSounds) {
  MemoryFs fs;
  fs.save("sfx/coin.wav", long_wav());
  auto lib = std::make_unique<sfx::SfxLibrary>(sfx::SfxLibrary::load(*g_device, fs));
  sfx::SfxLibrary moved = std::move(*lib);
  // The old object is destroyed before the new one is used. If the move left the sounds behind in
  // both, this would unload them and the play below would work on freed audio data.
  lib.reset();  // the moved-from shell owns nothing
  moved.play("coin");
  EXPECT_TRUE(IsSoundPlaying(*moved.find("coin")));
}

TEST_F(SfxLibraryTest, VolumesClampInBothLibraries) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN needs a rule of its own, because comparisons with it are false and a plain clamp can let
  // it through. Here it becomes silence.
  const std::vector<std::pair<float, float>> cases = {
      {-0.5f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {3.0f, 1.0f}, {nan, 0.0f}, {INFINITY, 1.0f}};
  MemoryFs fs;
  fs.save("music/theme.wav", read_fixture("sound/music/theme.wav"));
  fs.save("sfx/coin.wav", read_fixture("sound/sfx/coin.wav"));
  sfx::SfxLibrary sfx = sfx::SfxLibrary::load(*g_device, fs);
  music::MusicLibrary music = music::MusicLibrary::load(*g_device, fs);
  // The library without sounds has to remember its volume like the others, so a setting made
  // without a device can be read back.
  sfx::SfxLibrary silent = sfx::SfxLibrary::empty();
  for (auto [in, want] : cases) {
    sfx.set_volume(in);
    music.set_volume(in);
    silent.set_volume(in);
    EXPECT_EQ(sfx.volume(), want) << in;
    EXPECT_EQ(music.volume(), want) << in;
    EXPECT_EQ(silent.volume(), want) << in;
  }
}

TEST_F(SfxLibraryTest, ReloadFollowsTheManifestAndKeepsTheVolume) {
  MemoryFs fs;
  fs.save("sfx/jump.wav", read_fixture("sound/sfx/jump.wav"));
  fs.save("sfx/coin.wav", read_fixture("sound/sfx/coin.wav"));
  sfx::SfxLibrary lib = sfx::SfxLibrary::load(*g_device, fs);
  lib.set_volume(0.25f);

  // The first check comes right after the load with no save between them, so the manifests are
  // equal and nothing is decoded again.
  EXPECT_FALSE(lib.reload_if_changed(*g_device, fs)) << "nothing changed";

  // A new sound saved into sfx/ is playable after the next check.
  fs.save("sfx/hit.wav", long_wav());
  ASSERT_TRUE(lib.reload_if_changed(*g_device, fs));
  EXPECT_EQ(lib.names(), (std::vector<std::string>{"coin", "hit", "jump"}));
  lib.play("hit");
  EXPECT_TRUE(IsSoundPlaying(*lib.find("hit")));

  // jump replaced by something that is not a WAV: reported, gone, the rest keep the volume.
  fs.save("sfx/jump.wav", read_fixture("sound/broken/text.wav"));
  std::string err = stderr_of([&] { EXPECT_TRUE(lib.reload_if_changed(*g_device, fs)); });
  EXPECT_NE(err.find("failed to decode sfx 'jump'"), std::string::npos) << err;
  // The sound that used to decode is dropped and not kept from the previous load, so a reload
  // reflects what the files hold now.
  EXPECT_FALSE(lib.contains("jump"));
  EXPECT_EQ(lib.size(), 2u);
  EXPECT_EQ(lib.volume(), 0.25f);
  // The broken file is part of the remembered manifest. Without that, each check would decode it
  // and print the same error again.
  EXPECT_FALSE(lib.reload_if_changed(*g_device, fs));

  // Removing a file changes the manifest too.
  fs.files.erase("sfx/hit.wav");
  (void)stderr_of([&] { EXPECT_TRUE(lib.reload_if_changed(*g_device, fs)); });
  // jump.wav is still present and still undecodable, so removing hit.wav leaves coin alone. The
  // repeated error about jump is swallowed by the capture above.
  EXPECT_EQ(lib.names(), (std::vector<std::string>{"coin"}));
}

TEST_F(MusicLibraryTest, LoadsDecodableTracksAndReportsTheRest) {
  MemoryFs fs;
  // The view must be told to offer module files, otherwise tune.mod and short.mod would not be
  // listed and the checks on them would fail.
  fs.extra_music_extensions = {"mod"};
  fs.save("music/theme.wav", read_fixture("sound/music/theme.wav"));
  fs.save("music/tune.mod", read_fixture("sound/music/tune.mod"));
  fs.save("music/noise.ogg", read_fixture("sound/broken/text.wav"));
  fs.save("music/short.mod", read_fixture("sound/broken/text.wav"));  // shorter than any module header
  // These are valid WAV bytes under a .flac name. The load fails because the decoder is picked by
  // the extension and not by looking at the content.
  fs.save("music/lossless.flac", read_fixture("sound/music/blip.wav"));
  fs.save("music/empty.wav", read_fixture("sound/broken/empty.wav"));
  fs.save("music/gone.mp3", std::nullopt);

  std::optional<music::MusicLibrary> lib;
  std::string err = stderr_of([&] { lib.emplace(music::MusicLibrary::load(*g_device, fs)); });

  EXPECT_EQ(lib->names(), (std::vector<std::string>{"theme", "tune"}));
  // Music errors name the whole file where those for sound effects name the stem, so two files
  // that share a stem can be told apart in the output.
  for (const char* file : {"noise.ogg", "short.mod", "lossless.flac", "empty.wav"})
    EXPECT_NE(err.find(std::string("[pomki] failed to load music '") + file +
                       "': Music's buffer data data is null. Check provided buffer data"),
              std::string::npos)
        << file << "\n"
        << err;
  EXPECT_EQ(err.find("gone"), std::string::npos) << err;
  EXPECT_FALSE(lib->current().has_value());
  EXPECT_EQ(lib->volume(), 1.0f);
}

TEST_F(MusicLibraryTest, LaterEntryOfTheSameStemReplacesTheEarlier) {
  MemoryFs fs;
  fs.extra_music_extensions = {"mod"};
  // In byte order 'W' (0x57) sorts before 'm' (0x6D), which puts a.WAV first although "wav" would
  // come after "mp3".
  fs.save("music/a.WAV", read_fixture("sound/music/theme.wav"));  // upper case lists it before a.mp3
  fs.save("music/a.mp3", read_fixture("sound/broken/text.wav"));  // not an MP3: the first one stays
  // b.mod sorts before b.wav and both decode, so the later WAV must win. With the pair above this
  // pins both halves of the rule: a later entry replaces an earlier one, but not when it fails to
  // load.
  fs.save("music/b.mod", read_fixture("sound/music/tune.mod"));
  fs.save("music/b.wav", read_fixture("sound/music/blip.wav"));
  std::optional<music::MusicLibrary> lib;
  (void)stderr_of([&] { lib.emplace(music::MusicLibrary::load(*g_device, fs)); });

  // The tracks are identified by their length, which works because the recordings differ in frame
  // count. The second library supplies the expected lengths, so no numbers need to be written down
  // here.
  music::MusicLibrary reference = [] {
    MemoryFs one;
    one.save("music/theme.wav", read_fixture("sound/music/theme.wav"));
    one.save("music/blip.wav", read_fixture("sound/music/blip.wav"));
    return music::MusicLibrary::load(*g_device, one);
  }();
  EXPECT_EQ(lib->find("a")->frameCount, reference.find("theme")->frameCount);
  EXPECT_EQ(lib->find("b")->frameCount, reference.find("blip")->frameCount);
}

TEST_F(MusicLibraryTest, PlayLoopRestartAndStop) {
  MemoryFs fs;
  fs.save("music/theme.wav", read_fixture("sound/music/theme.wav"));
  fs.save("music/blip.wav", read_fixture("sound/music/blip.wav"));
  music::MusicLibrary lib = music::MusicLibrary::load(*g_device, fs);
  // The references point into the library and are read again after each step to see the stream's
  // present state. They are good for the whole test because nothing here reloads the library.
  const Music& theme = *lib.find("theme");
  const Music& blip = *lib.find("blip");

  lib.stop();  // nothing playing: nothing happens
  EXPECT_FALSE(lib.current());

  lib.start("theme", true);
  EXPECT_EQ(lib.current(), "theme");
  EXPECT_TRUE(IsMusicStreamPlaying(theme));
  EXPECT_TRUE(theme.looping);

  lib.start("missing", false);  // unknown: the current track plays on
  EXPECT_EQ(lib.current(), "theme");
  EXPECT_TRUE(IsMusicStreamPlaying(theme));

  feed(lib, 0.1);  // far less than the track, so the position cannot have wrapped yet
  EXPECT_GT(time_played(lib, "theme"), 0.05f);
  lib.start("theme", false);  // the same track restarts, now without looping
  // The position was above 0.05 s a moment ago, so a value below it proves that starting the
  // current track rewinds it and does not merely change the loop flag.
  EXPECT_LT(time_played(lib, "theme"), 0.05f);
  EXPECT_FALSE(theme.looping);
  EXPECT_TRUE(IsMusicStreamPlaying(theme));

  lib.start("blip", true);  // one track at a time
  EXPECT_EQ(lib.current(), "blip");
  // start cuts the previous track off at once, unlike fade_to, which lets both sound for a while.
  EXPECT_FALSE(IsMusicStreamPlaying(theme));
  EXPECT_TRUE(IsMusicStreamPlaying(blip));

  lib.stop();
  EXPECT_FALSE(lib.current());
  EXPECT_FALSE(IsMusicStreamPlaying(blip));
  lib.stop();
  EXPECT_FALSE(lib.current());

  lib.start("theme", false);  // after a stop, from the beginning
  EXPECT_LT(time_played(lib, "theme"), 0.05f);
  EXPECT_TRUE(is_playing(lib));
}

TEST_F(MusicLibraryTest, PauseAndResumeTouchOnlyTheCurrentStream) {
  MemoryFs fs;
  fs.save("music/blip.wav", read_fixture("sound/music/blip.wav"));  // a quarter of a second
  music::MusicLibrary lib = music::MusicLibrary::load(*g_device, fs);

  lib.pause();  // nothing current
  lib.resume();
  EXPECT_FALSE(is_playing(lib));

  lib.start("blip", false);
  lib.update();
  lib.pause();
  EXPECT_EQ(lib.current(), "blip");
  EXPECT_FALSE(is_playing(lib));
  // The position is taken after the pause and compared exactly later on. Half a second of feeding
  // is twice the length of the track, so any progress would show as a different position or as a
  // track that has ended.
  float at = time_played(lib, "blip");
  feed(lib, 0.5);  // fed while paused, as the session does: longer than the track, no progress
  EXPECT_EQ(time_played(lib, "blip"), at);

  lib.resume();
  EXPECT_TRUE(is_playing(lib)) << "the paused track had not ended";
  EXPECT_TRUE(plays_to_end(lib));
  EXPECT_EQ(lib.current(), "blip");
}

TEST_F(MusicLibraryTest, PlayedOnceEndsByItselfLoopedGoesOn) {
  MemoryFs fs;
  fs.save("music/blip.wav", read_fixture("sound/music/blip.wav"));  // a quarter of a second
  music::MusicLibrary lib = music::MusicLibrary::load(*g_device, fs);

  lib.start("blip", true);
  // 0.8 seconds is a little over three rounds of a quarter of a second, so the track must have
  // passed its end and begun again for the check to hold.
  feed(lib, 0.8);
  EXPECT_TRUE(is_playing(lib)) << "a looping track restarts at its end";

  lib.start("blip", false);
  EXPECT_TRUE(plays_to_end(lib));
  EXPECT_EQ(lib.current(), "blip") << "current keeps naming a track that played to its end";
}

TEST_F(MusicLibraryTest, ReloadStopsTheCurrentTrackAndKeepsTheVolume) {
  MemoryFs fs;
  fs.save("music/theme.wav", read_fixture("sound/music/theme.wav"));
  music::MusicLibrary lib = music::MusicLibrary::load(*g_device, fs);
  lib.set_volume(0.25f);
  lib.start("theme", true);

  EXPECT_FALSE(lib.reload_if_changed(*g_device, fs));
  EXPECT_EQ(lib.current(), "theme");

  // Saving again counts as a change even when the bytes are equal, so the manifest records more
  // than the content.
  fs.save("music/theme.wav", read_fixture("sound/music/theme.wav"));  // touched, same content
  ASSERT_TRUE(lib.reload_if_changed(*g_device, fs));
  // Reloading replaces the streams, so the track that was playing is dropped and has to be started
  // again by name. The volume belongs to the library and survives.
  EXPECT_FALSE(lib.current());
  EXPECT_FALSE(IsMusicStreamPlaying(*lib.find("theme")));
  EXPECT_EQ(lib.volume(), 0.25f);

  fs.save("music/blip.wav", read_fixture("sound/music/blip.wav"));
  ASSERT_TRUE(lib.reload_if_changed(*g_device, fs));
  EXPECT_EQ(lib.size(), 2u);
  lib.start("blip", false);
  EXPECT_TRUE(is_playing(lib));
}

TEST_F(MusicLibraryTest, GameVolumeMultipliesWithThePlayersAndClamps) {
  MemoryFs fs;
  fs.save("music/theme.wav", read_fixture("sound/music/theme.wav"));
  music::MusicLibrary lib = music::MusicLibrary::load(*g_device, fs);
  lib.start("theme", true);
  // The game's factor is clamped to 0..1 before it is multiplied: 0.5 with 3 gives 0.5 * 1 = 0.5,
  // where clamping the product 1.5 would give 1. A factor of -1 or NaN counts as 0.
  const std::vector<std::tuple<float, float, float>> cases = {
      // player, game, handed to the stream
      {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.25f}, {0.5f, 3.0f, 0.5f}, {1.0f, -1.0f, 0.0f},
      {0.0f, 1.0f, 0.0f}, {0.8f, std::numeric_limits<float>::quiet_NaN(), 0.0f},
  };
  for (auto [player, game, want] : cases) {
    lib.set_volume(player);
    lib.set_game_volume(game);
    EXPECT_FLOAT_EQ(lib.gain("theme"), want) << player << " " << game;
    EXPECT_EQ(lib.volume(), player) << "the player's volume stays the player's";
  }
  // blip is not loaded at this point, so the gain of an unknown name has to be 0 and not an error.
  EXPECT_EQ(lib.gain("blip"), 0.0f) << "a track not playing gets nothing";
  lib.set_game_volume(0.5f);
  fs.save("music/blip.wav", read_fixture("sound/music/blip.wav"));
  ASSERT_TRUE(lib.reload_if_changed(*g_device, fs));
  EXPECT_EQ(lib.game_volume(), 0.5f) << "a reload keeps the game's volume";
}

TEST_F(MusicLibraryTest, FadeToCrossFadesOverTheGivenTime) {
  MemoryFs fs;
  fs.save("music/theme.wav", read_fixture("sound/music/theme.wav"));
  fs.save("music/tune.wav", read_fixture("sound/music/blip.wav"));
  music::MusicLibrary lib = music::MusicLibrary::load(*g_device, fs);
  lib.set_volume(0.5f);
  EXPECT_EQ(lib.playing(), std::nullopt);
  lib.fade_to("theme", 0);  // nothing to fade from: starts at once, looping
  EXPECT_EQ(lib.playing(), "theme");
  EXPECT_TRUE(lib.find("theme")->looping);
  EXPECT_EQ(lib.fading_out(), std::nullopt);
  EXPECT_FLOAT_EQ(lib.gain("theme"), 0.5f);

  lib.fade_to("nope", 1);
  lib.fade_to("theme", 1);  // unknown or current: nothing changes
  EXPECT_EQ(lib.playing(), "theme");
  EXPECT_EQ(lib.fading_out(), std::nullopt);

  // The new track becomes the playing one as soon as the fade begins, although its gain is still
  // 0. The old one is reported by fading_out until the fade is over.
  lib.fade_to("tune", 2);
  EXPECT_EQ(lib.playing(), "tune");
  EXPECT_EQ(lib.fading_out(), "theme");
  EXPECT_FLOAT_EQ(lib.gain("tune"), 0.0f);
  EXPECT_FLOAT_EQ(lib.gain("theme"), 0.5f);
  // The time is passed in, so the fade advances by half a second without waiting. That is a
  // quarter of the two seconds: with a volume of 0.5, tune gets 0.5 * 0.25 = 0.125 and theme 0.5 *
  // 0.75 = 0.375.
  lib.update(0.5f);
  EXPECT_FLOAT_EQ(lib.gain("tune"), 0.125f);
  EXPECT_FLOAT_EQ(lib.gain("theme"), 0.375f);
  lib.pause();
  lib.update(1.0f);  // held by the pause menu: the fade waits
  EXPECT_FLOAT_EQ(lib.gain("tune"), 0.125f);
  EXPECT_EQ(lib.playing(), "tune") << "a held track still counts as playing";
  lib.resume();
  // Both streams of the unfinished fade must be running again, not just the one named by playing.
  EXPECT_TRUE(IsMusicStreamPlaying(*lib.find("tune")));
  EXPECT_TRUE(IsMusicStreamPlaying(*lib.find("theme")));

  lib.fade_to("theme", 1);  // back before the end: theme rises from where it was
  EXPECT_EQ(lib.playing(), "theme");
  EXPECT_EQ(lib.fading_out(), "tune");
  // Turning back swaps the two roles but keeps theme's share of 0.75. Starting it from 0 would be
  // heard as a drop from 0.375 to silence.
  EXPECT_FLOAT_EQ(lib.gain("theme"), 0.375f);
  lib.update(1.0f);
  EXPECT_EQ(lib.fading_out(), std::nullopt);
  EXPECT_FALSE(IsMusicStreamPlaying(*lib.find("tune"))) << "the faded track stops";
  EXPECT_FLOAT_EQ(lib.gain("theme"), 0.5f);

  // Stopping in the middle of a fade must silence the track on its way out as well as the one
  // coming in, and forget both.
  lib.fade_to("tune", 3);
  lib.stop();
  EXPECT_EQ(lib.playing(), std::nullopt);
  EXPECT_EQ(lib.fading_out(), std::nullopt);
  EXPECT_FALSE(IsMusicStreamPlaying(*lib.find("theme")));
  EXPECT_FALSE(IsMusicStreamPlaying(*lib.find("tune")));
}

// A tracker module streams from its own decoder; a fade treats it as any
// track. (The module is listed only where the file view offers the type.)
TEST_F(MusicLibraryTest, AModuleTrackFadesInAndOutLikeAnyOther) {
  MemoryFs fs;
  fs.extra_music_extensions = {"mod"};
  fs.save("music/theme.wav", read_fixture("sound/music/theme.wav"));
  fs.save("music/tune.mod", read_fixture("sound/music/tune.mod"));
  music::MusicLibrary lib = music::MusicLibrary::load(*g_device, fs);
  ASSERT_NE(lib.find("tune"), nullptr);
  lib.start("theme", true);
  lib.fade_to("tune", 0.5f);
  // Half of the half-second fade. With the library volume left at 1, both tracks stand at 0.5, and
  // the second step of 0.25 completes the fade.
  lib.update(0.25f);
  EXPECT_FLOAT_EQ(lib.gain("tune"), 0.5f);
  EXPECT_FLOAT_EQ(lib.gain("theme"), 0.5f);
  lib.update(0.25f);
  EXPECT_EQ(lib.playing(), "tune");
  EXPECT_EQ(lib.fading_out(), std::nullopt);
  EXPECT_FALSE(IsMusicStreamPlaying(*lib.find("theme")));
  // The updates above moved the fade without real time passing. The module needs actual feeding
  // before its play position can be expected above 0.
  feed(lib, 0.3);
  EXPECT_TRUE(IsMusicStreamPlaying(*lib.find("tune"))) << "the module loops on";
  EXPECT_GT(GetMusicTimePlayed(*lib.find("tune")), 0.0f);
  // A fade of zero seconds cuts over at once even with another track sounding, so the module is
  // stopped when the call returns.
  lib.fade_to("theme", 0);
  EXPECT_EQ(lib.playing(), "theme");
  EXPECT_FALSE(IsMusicStreamPlaying(*lib.find("tune")));
  lib.stop();
}

TEST_F(MusicLibraryTest, PlayingEndsWithATrackPlayedOnce) {
  MemoryFs fs;
  fs.save("music/blip.wav", read_fixture("sound/music/blip.wav"));
  music::MusicLibrary lib = music::MusicLibrary::load(*g_device, fs);
  lib.start("blip", false);
  EXPECT_EQ(lib.playing(), "blip");
  ASSERT_TRUE(plays_to_end(lib));
  // playing answers whether there is something to hear and is empty after the end, while current
  // goes on naming the last track started.
  EXPECT_EQ(lib.playing(), std::nullopt);
  EXPECT_EQ(lib.current(), "blip");
}

TEST_F(MusicLibraryTest, StreamsKeepReadingTheirBytesAfterTheLibraryMoves) {
  MemoryFs fs;
  fs.save("music/blip.wav", read_fixture("sound/music/blip.wav"));
  auto first = std::make_unique<music::MusicLibrary>(music::MusicLibrary::load(*g_device, fs));
  // Started before the move so that the stream is already reading. Raylib decodes music from the
  // caller's memory as it plays, so the bytes must stay at the same address when the library
  // object moves.
  first->start("blip", false);
  music::MusicLibrary moved = std::move(*first);
  first.reset();
  // Needed besides the next line, because plays_to_end also returns true for a track that was not
  // playing to begin with.
  EXPECT_TRUE(is_playing(moved));
  EXPECT_TRUE(plays_to_end(moved));
}

// Without a device the session uses the empty libraries; nothing in them may
// reach raylib's audio.
TEST(EmptyLibraries, EveryCallDoesNothing) {
  // No fixture here, so the device is not open while these calls run.
  sfx::SfxLibrary sfx = sfx::SfxLibrary::empty();
  music::MusicLibrary music = music::MusicLibrary::empty();
  sfx.play("jump");
  music.start("theme", true);
  music.update();
  music.pause();
  music.resume();
  music.stop();
  EXPECT_EQ(sfx.size(), 0u);
  EXPECT_EQ(music.size(), 0u);
  EXPECT_FALSE(music.current());
  EXPECT_EQ(sfx.volume(), 1.0f);
  EXPECT_EQ(music.volume(), 1.0f);
}

// ---------------------------------------------------------------------------
// Script side

class SoundLua : public AudioTest {
 protected:
  void SetUp() override {
    // An override replaces the base version, so the check for an open device has to be called
    // explicitly, and first, because the loads below use the device.
    AudioTest::SetUp();
    state = assets::new_state();
    L = state.get();
    auto s = api::setup_api(L, false, {});
    ASSERT_TRUE(s.ok()) << s.error().display();
    MemoryFs fs;
    fs.save("music/theme.wav", read_fixture("sound/music/theme.wav"));
    fs.save("sfx/jump.wav", long_wav());
    // The libraries are shared pointers because the script functions are registered on the same
    // objects. The tests can then drive them from Lua and inspect them from C++.
    music = std::make_shared<music::MusicLibrary>(music::MusicLibrary::load(*g_device, fs));
    sfx = std::make_shared<sfx::SfxLibrary>(sfx::SfxLibrary::load(*g_device, fs));
  }
  // Runs code; gives the error text, or none on success.
  std::optional<std::string> run(const std::string& code) {
    if (luaL_dostring(L, code.c_str()) == LUA_OK) return std::nullopt;
    // luaL_tolstring also converts error values that are not strings. The text is copied into the
    // std::string before the stack is cleared, since the pointer is good only while Lua holds the
    // value.
    std::string text = luaL_tolstring(L, -1, nullptr);
    lua_settop(L, 0);
    return text;
  }

  // Members are destroyed in reverse order, so the fixture lets go of its libraries before the Lua
  // state is closed. Googletest deletes the fixture after each test, which is before the suite
  // closes the device. L is borrowed from state and must not be closed separately.
  assets::State state;
  lua_State* L = nullptr;
  std::shared_ptr<music::MusicLibrary> music;
  std::shared_ptr<sfx::SfxLibrary> sfx;
};

TEST_F(SoundLua, MusicFunctionsDriveTheSharedLibrary) {
  ASSERT_TRUE(music::register_music_api(L, music).ok());
  EXPECT_EQ(run("music.loop('theme')"), std::nullopt);
  EXPECT_EQ(music->current(), "theme");
  EXPECT_TRUE(music->find("theme")->looping);
  // An unknown track is not a script error: the call succeeds and the current track plays on.
  EXPECT_EQ(run("music.play('nope')"), std::nullopt);
  EXPECT_EQ(music->current(), "theme");
  EXPECT_EQ(run("music.play('theme')"), std::nullopt);
  EXPECT_FALSE(music->find("theme")->looping);
  EXPECT_EQ(run("music.stop(1, 2, 3)"), std::nullopt) << "extra arguments are ignored";
  EXPECT_FALSE(music->current());
}

TEST_F(SoundLua, MusicArgumentsAreChecked) {
  ASSERT_TRUE(music::register_music_api(L, music).ok());
  // A missing argument is reported as nil, where Lua's own checks would say "no value". The texts
  // are searched for inside the error, since Lua puts the chunk and line in front.
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {"music.play(5)", "bad argument #1 to 'music.play' (string expected, got number)"},
      {"music.loop()", "bad argument #1 to 'music.loop' (string expected, got nil)"},
      {"music.play({})", "bad argument #1 to 'music.play' (string expected, got table)"},
  };
  for (const auto& [code, want] : cases) {
    auto got = run(code);
    ASSERT_TRUE(got.has_value()) << code;
    EXPECT_NE(got->find(want), std::string::npos) << code << ": " << *got;
  }
  EXPECT_FALSE(music->current());
}

// Before start-up installs them (the entry script's top level, _config) the
// sound functions name where they work; after, they work from any callback
// and outside one, also when kept in a variable.
TEST_F(SoundLua, SoundFunctionsNameWhereTheyWorkUntilInstalled) {
  ASSERT_TRUE(api::install_startup_placeholders(L, sfx::lua_functions()).ok());
  ASSERT_TRUE(api::install_startup_placeholders(L, music::lua_functions()).ok());
  // The leading ":1:" shows that the error points at the script line that made the call, so the
  // author of the script can find it.
  const std::vector<std::tuple<std::string, std::string>> early = {
      {"sfx.play('jump')", ":1: sfx.play can only be called from _init, _update or _draw"},
      {"sfx.stop_all()", ":1: sfx.stop_all can only be called from _init, _update or _draw"},
      {"music.loop('theme')", ":1: music.loop can only be called from _init, _update or _draw"},
      {"music.playing()", ":1: music.playing can only be called from _init, _update or _draw"},
  };
  for (const auto& [code, want] : early) {
    auto got = run(code);
    ASSERT_TRUE(got.has_value()) << code;
    EXPECT_NE(got->find(want), std::string::npos) << code << ": " << *got;
  }
  // The refused calls named assets that do exist, so these checks prove that the placeholders did
  // not reach the libraries.
  EXPECT_EQ(sfx->voices_playing("jump"), 0u);
  EXPECT_FALSE(music->current());

  ASSERT_TRUE(sfx::register_sfx_api(L, sfx).ok());
  ASSERT_TRUE(music::register_music_api(L, music).ok());
  // Registering replaces the placeholders in the same tables. The script keeps its results in
  // globals, so later chunks and the checks below can read them.
  ASSERT_EQ(run("function _init() first = sfx.play('jump'); kept = sfx.play; music.loop('theme') end"), std::nullopt);
  ASSERT_EQ(run("_init()"), std::nullopt);
  // The handle must arrive as a Lua integer and not as a float, so that it converts back to the
  // same handle.
  EXPECT_EQ(run("assert(math.type(first) == 'integer' and sfx.playing(first))"), std::nullopt);
  EXPECT_EQ(music->current(), "theme");
  EXPECT_EQ(run("second = kept('jump')"), std::nullopt) << "a kept function goes on working";
  // One voice from _init and one from the stored function, which was called outside any callback.
  EXPECT_EQ(sfx->voices_playing("jump"), 2u);
  auto bad = run("sfx.play(1)");
  ASSERT_TRUE(bad.has_value());
  EXPECT_NE(bad->find("bad argument #1 to 'sfx.play' (string expected, got number)"), std::string::npos) << *bad;
  sfx->stop_all();
  music->stop();
}

TEST_F(SoundLua, SfxHandlesAndOptionsFromTheScript) {
  ASSERT_TRUE(sfx::register_sfx_api(L, sfx).ok());
  // One frame covers the normal and the harmless odd uses: options out of range, an unknown sound
  // that returns nil, and stopping or querying nil without an error. The results go into globals
  // because they are checked after the callback has returned.
  ASSERT_EQ(run("function _update()\n"
                "  a = sfx.play('jump', {volume = 2, pitch = 0.5, pan = 1, loop = true})\n"
                "  b = sfx.play('jump')\n"
                "  none = sfx.play('unknown', {volume = 0.5})\n"
                "  both = sfx.playing(a) and sfx.playing(b)\n"
                "  sfx.stop(b); sfx.stop(nil); sfx.stop(none)\n"
                "  after = sfx.playing(b) or sfx.playing(nil)\n"
                "end"),
            std::nullopt);
  {
    api::Scope scope(L);
    auto outcome = scope.call(lua::global_function(L, "_update"), 1.0 / 60);
    ASSERT_TRUE(outcome.ok()) << outcome.error().display();
  }
  lua_getglobal(L, "a");
  ASSERT_TRUE(lua_isinteger(L, -1));
  // The handle is read back from Lua and used directly on the C++ library, which shows that the
  // script gets the library's own handle and not a translated one.
  const sfx::Handle a = lua_tointeger(L, -1);
  lua_settop(L, 0);
  EXPECT_EQ(run("assert(none == nil and both == true and after == false, 'handles')"), std::nullopt);
  auto v = sfx->voice(a);
  ASSERT_TRUE(v);
  // The script asked for 2 and the voice has 1: options from Lua pass through the same clamping as
  // those from C++.
  EXPECT_EQ(v->options.volume, 1.0f);
  EXPECT_EQ(v->options.pitch, 0.5f);
  EXPECT_EQ(v->options.pan, 1.0f);
  EXPECT_TRUE(v->options.loop);
  // Two voices were started and the script stopped b, so the looping one is left.
  EXPECT_EQ(sfx->voices_playing("jump"), 1u);

  const std::vector<std::tuple<std::string, std::string>> cases = {
      {"sfx.play('jump', 3)", ":1: bad argument #2 to 'sfx.play' (table expected, got number)"},
      {"sfx.play('jump', {volume = 'loud'})",
       ":1: bad argument #2 to 'sfx.play' (field 'volume': number expected, got string)"},
      {"sfx.play('jump', {pan = {}})", "bad argument #2 to 'sfx.play' (field 'pan': number expected, got table)"},
      {"sfx.play(nil, {})", "bad argument #1 to 'sfx.play' (string expected, got nil)"},
      {"sfx.stop('x')", ":1: bad argument #1 to 'sfx.stop' (number expected, got string)"},
      {"sfx.playing({})", "bad argument #1 to 'sfx.playing' (number expected, got table)"},
  };
  for (const auto& [code, want] : cases) {
    // _draw is defined anew for each case. Defining it must succeed, so the failure looked for
    // below can come only from calling it.
    ASSERT_EQ(run("function _draw() " + code + " end"), std::nullopt);
    api::Scope scope(L);
    auto outcome = scope.call(lua::global_function(L, "_draw"), 0.0);
    ASSERT_FALSE(outcome.ok()) << code;
    EXPECT_NE(outcome.error().display().find(want), std::string::npos) << code << ": " << outcome.error().display();
  }
  // The cases with bad options name a sound that exists, so the arguments must be checked before a
  // voice is taken.
  EXPECT_EQ(sfx->voices_playing("jump"), 1u) << "a refused play starts nothing";
  ASSERT_EQ(run("function _draw() sfx.stop_all() end"), std::nullopt);
  api::Scope scope(L);
  ASSERT_TRUE(scope.call(lua::global_function(L, "_draw"), 0.0).ok());
  EXPECT_EQ(sfx->voices_playing("jump"), 0u);
}

TEST_F(SoundLua, MusicVolumeFadeAndPlayingFromTheScript) {
  ASSERT_TRUE(music::register_music_api(L, music).ok());
  EXPECT_EQ(run("assert(music.playing() == nil)"), std::nullopt);
  EXPECT_EQ(run("music.volume(0.25); music.fade_to('theme', 0)"), std::nullopt);
  EXPECT_EQ(music->game_volume(), 0.25f);
  EXPECT_EQ(run("assert(music.playing() == 'theme', tostring(music.playing()))"), std::nullopt);
  // The player's volume is still 1 and the fade took no time, so the gain is the game's 0.25
  // straight away.
  EXPECT_FLOAT_EQ(music->gain("theme"), 0.25f);
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {"music.volume('x')", "bad argument #1 to 'music.volume' (number expected, got string)"},
      {"music.fade_to('theme')", "bad argument #2 to 'music.fade_to' (number expected, got nil)"},
      {"music.fade_to(1, 2)", "bad argument #1 to 'music.fade_to' (string expected, got number)"},
  };
  for (const auto& [code, want] : cases) {
    auto got = run(code);
    ASSERT_TRUE(got.has_value()) << code;
    EXPECT_NE(got->find(want), std::string::npos) << code << ": " << *got;
  }
  // The refused volume call must leave the previous value in place and not fall back to a default.
  EXPECT_EQ(music->game_volume(), 0.25f);
  music->stop();
}

}  // namespace
