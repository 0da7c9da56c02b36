/*
 * Drives the jukebox's selection logic with scripted key frames, list clicks and reloads. The
 * tests change a state through handle_input, pick or the setters and then ask audition, which
 * hands out a newly selected sound once and then nothing. Moving through the sounds is therefore
 * heard through audition, while tracks and replays with Space or Enter come back in the returned
 * request. Each list keeps its own selection, with -1 for none, and the focus decides which one
 * the keys act on.
 */
#include "tools/jukebox.hpp"

#include <gtest/gtest.h>
#include <raylib.h>

#include "input_helpers.hpp"

using tools_test::pressed;

namespace {

jukebox::State three_sounds_two_tracks() {
  jukebox::State s;
  jukebox::set_sounds(s, {"coin", "hit", "jump"});
  jukebox::set_music(s, {"intro", "theme"});
  return s;
}

TEST(Jukebox, MovingThroughAListWrapsAtBothEnds) {
  // `up` and `down` are the expected indexes after one step from `from` in a list of `count`
  // items.
  struct Case {
    int from, count, up, down;
  };
  // Down from 2 of 3 wraps to 0, a single item stays at 0, and an empty list keeps -1 so that no
  // caller indexes into it.
  const Case cases[] = {
      {-1, 3, 2, 0},  // no selection: up goes to the last, down to the first
      {0, 3, 2, 1},   {1, 3, 0, 2}, {2, 3, 1, 0}, {0, 1, 0, 0}, {-1, 0, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jukebox::select_up(c.from, c.count), c.up) << c.from << " of " << c.count;
    EXPECT_EQ(jukebox::select_down(c.from, c.count), c.down) << c.from << " of " << c.count;
  }
}

TEST(Jukebox, DownOnAFreshJukeboxSelectsAndAuditionsTheFirstSoundOnce) {
  auto s = three_sounds_two_tracks();
  EXPECT_EQ(jukebox::audition(s), std::nullopt);
  auto req = jukebox::handle_input(pressed({KEY_DOWN}), s);
  // Moving only changes the selection. If the request named the sound too, it would be played
  // twice, once here and once by audition.
  EXPECT_FALSE(req.play_sound);
  EXPECT_EQ(s.sound_selection, 0);
  EXPECT_EQ(jukebox::audition(s), "coin");
  EXPECT_EQ(jukebox::audition(s), std::nullopt);  // the same selection plays once

  // Space replays it; Up from the first selects and auditions the last.
  EXPECT_EQ(jukebox::handle_input(pressed({KEY_SPACE}), s).play_sound, "coin");
  // W acts as Up, so 0 wraps to 2, and S acts as Down, so 2 wraps to 0. "coin" is due again
  // because the selection changed in between.
  jukebox::handle_input(pressed({KEY_W}), s);
  EXPECT_EQ(jukebox::audition(s), "jump");
  jukebox::handle_input(pressed({KEY_S}), s);
  EXPECT_EQ(jukebox::audition(s), "coin");
}

TEST(Jukebox, TabMovesTheKeysToTheMusicListWhereSelectingDoesNotStartATrack) {
  auto s = three_sounds_two_tracks();
  jukebox::handle_input(pressed({KEY_TAB}), s);
  EXPECT_EQ(s.focus, jukebox::List::Music);
  auto req = jukebox::handle_input(pressed({KEY_UP}), s);
  EXPECT_EQ(s.music_selection, 1);
  EXPECT_EQ(s.sound_selection, -1);
  EXPECT_FALSE(req.start_music);
  EXPECT_EQ(jukebox::audition(s), std::nullopt);
  EXPECT_EQ(jukebox::handle_input(pressed({KEY_ENTER}), s).start_music, "theme");
  // With the focus on the music list, Enter fills start_music and leaves play_sound empty.
  EXPECT_FALSE(jukebox::handle_input(pressed({KEY_ENTER}), s).play_sound);
  jukebox::handle_input(pressed({KEY_TAB}), s);
  EXPECT_EQ(s.focus, jukebox::List::Sounds);
}

TEST(Jukebox, PlayWithoutASelectionOrInAnEmptyListAsksForNothing) {
  auto s = three_sounds_two_tracks();
  auto req = jukebox::handle_input(pressed({KEY_SPACE}), s);
  EXPECT_FALSE(req.play_sound);
  // A default state has empty lists, so Down leaves -1 and Space finds nothing to name.
  jukebox::State empty;
  jukebox::handle_input(pressed({KEY_DOWN}), empty);
  EXPECT_EQ(empty.sound_selection, -1);
  EXPECT_FALSE(jukebox::handle_input(pressed({KEY_SPACE}), empty).play_sound);
}

TEST(Jukebox, AClickSelectsMovesTheFocusAndAClickOnTheSelectedSoundReplaysIt) {
  auto s = three_sounds_two_tracks();
  jukebox::pick(s, jukebox::List::Music, 0);
  EXPECT_EQ(s.focus, jukebox::List::Music);
  EXPECT_EQ(s.music_selection, 0);
  jukebox::pick(s, jukebox::List::Sounds, 1);
  EXPECT_EQ(s.focus, jukebox::List::Sounds);
  EXPECT_EQ(jukebox::audition(s), "hit");
  // The list view answers -1 for a click on the selected item.
  jukebox::pick(s, jukebox::List::Sounds, -1);
  // The -1 must not overwrite the selection. It stays at 1, and the click makes audition due
  // again.
  EXPECT_EQ(s.sound_selection, 1);
  EXPECT_EQ(jukebox::audition(s), "hit");
}

TEST(Jukebox, AClickOnATrackPlaysIt) {
  auto s = three_sounds_two_tracks();
  EXPECT_EQ(jukebox::pick(s, jukebox::List::Music, 1).start_music, "theme");
  EXPECT_EQ(s.music_selection, 1);
  // The list view answers -1 for a click on the selected track: it plays again.
  EXPECT_EQ(jukebox::pick(s, jukebox::List::Music, -1).start_music, "theme");
  EXPECT_EQ(s.music_selection, 1);
  EXPECT_EQ(jukebox::pick(s, jukebox::List::Music, 0).start_music, "intro");
  const auto sound = jukebox::pick(s, jukebox::List::Sounds, 2);  // sounds play through the audition
  EXPECT_FALSE(sound.start_music);
  EXPECT_FALSE(sound.play_sound);
  EXPECT_EQ(jukebox::audition(s), "jump");
}

TEST(Jukebox, AReloadKeepsTheSelectionInRangeAndAuditionsAfresh) {
  auto s = three_sounds_two_tracks();
  s.sound_selection = 2;
  EXPECT_EQ(jukebox::audition(s), "jump");
  // Index 2 no longer exists in a list of two, so the selection is pulled back to the last item,
  // 1.
  jukebox::set_sounds(s, {"coin", "hit"});
  EXPECT_EQ(s.sound_selection, 1);
  EXPECT_EQ(jukebox::audition(s), "hit");
  jukebox::set_sounds(s, {"coin", "hit", "jump", "zap"});
  // When the list grows again the index stays at 1, with no return to the earlier 2.
  EXPECT_EQ(s.sound_selection, 1);
  EXPECT_EQ(jukebox::audition(s), "hit");  // a reload forgets what was played
  jukebox::set_sounds(s, {});
  EXPECT_EQ(s.sound_selection, -1);
  s.music_selection = 1;
  jukebox::set_music(s, {"intro"});
  EXPECT_EQ(s.music_selection, 0);
}

TEST(Jukebox, KeyboardSelectionScrollsTheListToShowIt) {
  jukebox::State s;
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back("s" + std::to_string(100 + i));
  jukebox::set_sounds(s, names);
  jukebox::handle_input(pressed({KEY_UP}), s);  // wraps to the last
  EXPECT_EQ(s.sound_selection, 19);
  // The scroll is the index of the first visible row, so this value puts row 19 at the bottom of
  // the view.
  EXPECT_EQ(s.sound_scroll, 19 - jukebox::kVisibleItems + 1);
  jukebox::handle_input(pressed({KEY_DOWN}), s);  // wraps to the first
  EXPECT_EQ(s.sound_scroll, 0);
  EXPECT_EQ(jukebox::scroll_to_show(5, 0), 0);
}

}  // namespace
