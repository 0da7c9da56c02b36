// The jukebox tab: the project's sounds and music tracks in two lists.
// Selecting a sound auditions it once; tracks play on request.
#pragma once

#include <raylib.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/tools_input.hpp"

namespace jukebox {

enum class List { Sounds, Music };

// Items a list view shows at once (376 pixels of 28-pixel items 2 apart).
inline constexpr int kVisibleItems = 12;

struct State {
  std::vector<std::string> sounds;  // sorted names
  std::vector<std::string> music;
  int sound_selection = -1;  // index into sounds, or -1
  int music_selection = -1;
  int last_played = -1;  // the sound the audition last played, or -1
  List focus = List::Sounds;
  int sound_scroll = 0;  // first item shown
  int music_scroll = 0;
};

// What the user asked for this frame, for the window to carry out.
struct Request {
  std::optional<std::string> play_sound;
  std::optional<std::string> start_music;  // once, not looping
  bool stop_music = false;
};

// Moving through a list of `count` items: up from the first item or from no
// selection wraps to the last, down from the last or from none to the first.
// An empty list stays at -1.
int select_up(int selection, int count);
int select_down(int selection, int count);
// A selection kept inside a list that now has `count` items.
int clamp_selection(int selection, int count);
// The first item to show so that `selection` is among kVisibleItems shown.
int scroll_to_show(int selection, int scroll);

// New names after a reload: the selection is clamped and the next audition
// plays afresh.
void set_sounds(State& state, std::vector<std::string> names);
void set_music(State& state, std::vector<std::string> names);

// Tab switches the list, up/W and down/S move in it, Space/Enter plays.
Request handle_input(const tools_input::Snapshot& in, State& state);

// A list view's answer to a click: `picked` is the index it now selects
// (-1 when the click went to the item already selected). The list takes the
// focus; picking the selected sound again plays it again, and a clicked track
// starts, as the help line's "click: select+play" says.
Request pick(State& state, List list, int picked);

// After drawing: the newly selected sound, once per change of selection.
std::optional<std::string> audition(State& state);

struct View {
  std::string project;                    // the path argument as given
  std::optional<std::string> sfx_dir;     // with a project
  std::optional<std::string> music_dir;
  std::optional<std::string> playing;     // the current track
};

Request draw(const Font& font, State& state, const View& view);

}  // namespace jukebox
