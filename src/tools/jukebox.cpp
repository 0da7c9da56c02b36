/*
 * Keeps two lists of names, one of sounds and one of music, and turns keys and clicks on them into
 * requests. Nothing is played here: handle_input and draw each return a Request, and audition
 * returns a name, for the caller to carry out. Both work on one State, whose selections are
 * indexes into its name vectors or -1, so a change of names has to go through set_sounds or
 * set_music to keep them in range. Clicks reach the State from draw through pick. A newly selected
 * sound is reported by audition, while a clicked track is requested by pick itself.
 */
#include "tools/jukebox.hpp"

#include <raygui.h>

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "tools/tools_ui.hpp"

namespace jukebox {

// A selection beyond the end also wraps to the last item. With 5 items, 3 goes to 2, and 0, -1 and
// 9 all go to 4.
int select_up(int selection, int count) {
  if (count <= 0) return -1;
  return selection <= 0 || selection >= count ? count - 1 : selection - 1;
}

int select_down(int selection, int count) {
  if (count <= 0) return -1;
  return selection < 0 || selection >= count - 1 ? 0 : selection + 1;
}

// The minimum also covers an empty list, since count - 1 is then -1, the value for no selection.
// With 5 items left, 7 becomes 4 and -1 stays -1.
int clamp_selection(int selection, int count) { return std::min(selection, count - 1); }

int scroll_to_show(int selection, int scroll) {
  if (selection < 0) return scroll;
  if (selection < scroll) return selection;
  // Scrolls just far enough to make the selection the bottom item shown: selecting 15 with scroll
  // 0 gives 15 - 12 + 1 = 4, so items 4 to 15 show.
  if (selection >= scroll + kVisibleItems) return selection - kVisibleItems + 1;
  return scroll;
}

void set_sounds(State& state, std::vector<std::string> names) {
  state.sounds = std::move(names);
  state.sound_selection = clamp_selection(state.sound_selection, static_cast<int>(state.sounds.size()));
  // last_played is an index into the old names. Keeping it would silence the audition when a
  // different sound now stands at that index.
  state.last_played = -1;
}

void set_music(State& state, std::vector<std::string> names) {
  state.music = std::move(names);
  state.music_selection = clamp_selection(state.music_selection, static_cast<int>(state.music.size()));
}

namespace {

// Guards the indexing of names: a selection may be -1, and the cast keeps the comparison signed.
bool valid(int selection, const std::vector<std::string>& names) {
  return selection >= 0 && selection < static_cast<int>(names.size());
}

}  // namespace

Request handle_input(const tools_input::Snapshot& in, State& state) {
  Request req;
  // Tab is handled before the references below are bound, so a move or play key pressed in the
  // same frame acts on the list just switched to.
  if (in.key_pressed(KEY_TAB)) state.focus = state.focus == List::Sounds ? List::Music : List::Sounds;
  const bool up = in.key_pressed(KEY_UP) || in.key_pressed(KEY_W);
  const bool down = in.key_pressed(KEY_DOWN) || in.key_pressed(KEY_S);
  const bool play = in.key_pressed(KEY_SPACE) || in.key_pressed(KEY_ENTER);
  const bool sounds = state.focus == List::Sounds;
  auto& names = sounds ? state.sounds : state.music;
  int& selection = sounds ? state.sound_selection : state.music_selection;
  int& scroll = sounds ? state.sound_scroll : state.music_scroll;
  const int count = static_cast<int>(names.size());
  if (up) selection = select_up(selection, count);
  if (down) selection = select_down(selection, count);
  // Scrolls only on a key move. Doing it every frame would pull the list back whenever the user
  // scrolls the selection out of sight.
  if (up || down) scroll = scroll_to_show(selection, scroll);
  // Comes after the moves, so it plays the item they ended on. Nothing is requested from an empty
  // list or without a selection.
  if (play && valid(selection, names)) (sounds ? req.play_sound : req.start_music) = names[selection];
  return req;
}

Request pick(State& state, List list, int picked) {
  Request req;
  const bool sounds = list == List::Sounds;
  int& selection = sounds ? state.sound_selection : state.music_selection;
  // An unchanged index is no click, so neither the focus nor the selection may change.
  if (picked == selection) return req;
  state.focus = list;
  // raygui deselects an item clicked again; here that click replays it.
  if (picked >= 0) selection = picked;
  else if (sounds) state.last_played = -1;
  // The selection is still the old one when picked is -1, so clicking the selected track starts it
  // again. Sounds make no request here because audition reports them.
  if (!sounds && valid(selection, state.music)) req.start_music = state.music[selection];
  return req;
}

// Remembering the index lets this run every frame: selection 2 with last_played -1 returns that
// sound and stores 2, and the next call returns nothing until the selection changes or last_played
// is reset.
std::optional<std::string> audition(State& state) {
  if (!valid(state.sound_selection, state.sounds) || state.sound_selection == state.last_played) return std::nullopt;
  state.last_played = state.sound_selection;
  return state.sounds[state.sound_selection];
}

namespace {

// Layout, in window pixels.
constexpr float kFolderLinesY = 122, kFolderLineStep = 22;  // "sfx: ..." then "music: ..."
constexpr Vector2 kSoundCountAt{30, 180}, kMusicCountAt{650, 180};
// The list height and kVisibleItems belong together: scroll_to_show counts on 12 items fitting
// when it follows the keyboard.
constexpr Rectangle kSoundList{30, 210, 580, 376}, kMusicList{650, 210, 580, 376};
constexpr Vector2 kNoSoundsAt{40, 230}, kNoMusicAt{660, 230};  // inside an empty list
constexpr Rectangle kPlaySound{30, 596, 140, 40}, kPlayMusic{650, 596, 140, 40}, kStopMusic{800, 596, 140, 40};
constexpr Vector2 kSelectedAt{190, 606}, kPlayingAt{650, 646};
// The focused list wears a frame just outside its border.
constexpr float kFocusFrame = 3;

Rectangle around(Rectangle r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

// One list view of names; gives the selection it now shows. Only the focused
// list may wear the focused border colour, also while the cursor is over another.
int list_view(Rectangle bounds, const std::vector<std::string>& names, int& scroll, int selection, bool focused) {
  // Lives until the function returns, so it spans the GuiListViewEx call; for the focused list it
  // stays empty.
  std::optional<tools_ui::BorrowedStyle> calm;
  if (!focused) calm.emplace(LISTVIEW, std::initializer_list<tools_ui::BorrowedStyle::Borrow>{
                                           {BORDER_COLOR_FOCUSED, BORDER_COLOR_NORMAL}});
  // The pointers borrow the strings in names, which must stay unchanged until raygui has drawn the
  // list.
  std::vector<const char*> items;
  items.reserve(names.size());
  for (const auto& n : names) items.push_back(n.c_str());
  int focus = -1;
  return GuiListViewEx(bounds, items.empty() ? nullptr : items.data(), static_cast<int>(items.size()), &focus, &scroll,
                       selection);
}

}  // namespace

Request draw(const Font& font, State& state, const View& view) {
  using namespace tools_ui;
  Request req;
  GuiPanel(kPanel, "Jukebox");
  text(font, "project: " + view.project, kHeadlineAt.x, kHeadlineAt.y, kDarkBlue);
  float y = kFolderLinesY;
  if (view.sfx_dir) {
    text(font, "sfx: " + *view.sfx_dir, kHeadlineAt.x, y, kDarkPurple);
    // The music line moves up when there is no sfx folder: it stands at 144 below an sfx line,
    // otherwise at 122.
    y += kFolderLineStep;
  }
  if (view.music_dir) text(font, "music: " + *view.music_dir, kHeadlineAt.x, y, kDarkPurple);
  text(font, "SFX [" + std::to_string(state.sounds.size()) + "]", kSoundCountAt.x, kSoundCountAt.y, kBlack);
  text(font, "Music [" + std::to_string(state.music.size()) + "]", kMusicCountAt.x, kMusicCountAt.y, kBlack);

  const int sound_pick = list_view(kSoundList, state.sounds, state.sound_scroll, state.sound_selection,
                                   state.focus == List::Sounds);
  // pick's result replaces the whole request, so both lists must be handled before the buttons add
  // their own fields to it.
  if (sound_pick != state.sound_selection) req = pick(state, List::Sounds, sound_pick);
  const int music_pick = list_view(kMusicList, state.music, state.music_scroll, state.music_selection,
                                   state.focus == List::Music);
  if (music_pick != state.music_selection) req = pick(state, List::Music, music_pick);
  if (state.sounds.empty()) text(font, "no .wav files found", kNoSoundsAt.x, kNoSoundsAt.y, kDarkGray);
  if (state.music.empty()) text(font, "no music files found", kNoMusicAt.x, kNoMusicAt.y, kDarkGray);

  // GuiButton also draws the button, so it has to come first in the condition. Behind the valid
  // check, the button would vanish whenever nothing is selected.
  if (GuiButton(kPlaySound, "Play") && valid(state.sound_selection, state.sounds))
    req.play_sound = state.sounds[state.sound_selection];
  if (valid(state.sound_selection, state.sounds))
    text(font, "selected: " + state.sounds[state.sound_selection], kSelectedAt.x, kSelectedAt.y, kDarkBlue);
  if (GuiButton(kPlayMusic, "Play") && valid(state.music_selection, state.music))
    req.start_music = state.music[state.music_selection];
  if (GuiButton(kStopMusic, "Stop")) req.stop_music = true;
  text(font, "playing: " + view.playing.value_or("-"), kPlayingAt.x, kPlayingAt.y, kDarkBlue);

  // The line is as thick as the rectangle was grown and is drawn inwards, so it fills the 3 pixels
  // around the list without covering its border.
  DrawRectangleLinesEx(around(state.focus == List::Sounds ? kSoundList : kMusicList, kFocusFrame), kFocusFrame, kPink);
  text(font, "Tab: switch list   up/down or W/S: select   space/enter: play   click: select+play", kHelpAt.x,
       kHelpAt.y, kDarkGray);
  return req;
}

}  // namespace jukebox
