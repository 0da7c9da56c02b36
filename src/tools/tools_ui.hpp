// What the tools window's tabs share: the colours, the raygui style, plain
// text in the built-in font, the tab buttons and the clipboard.
#pragma once

#include <raylib.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools_ui {

inline constexpr Color kBackground{131, 118, 156, 255};  // palette colour 13
inline constexpr Color kDarkBlue{29, 43, 83, 255};
inline constexpr Color kDarkPurple{126, 37, 83, 255};
inline constexpr Color kDarkGray{95, 87, 79, 255};
inline constexpr Color kLightGray{194, 195, 199, 255};
inline constexpr Color kWhite{255, 241, 232, 255};
inline constexpr Color kPink{255, 119, 168, 255};
inline constexpr Color kPeach{255, 204, 170, 255};
inline constexpr Color kRed{255, 0, 77, 255};
inline constexpr Color kBlack{0, 0, 0, 255};

inline constexpr float kTextSize = 24;

// Every tab's panel, its first line of text and its help line.
inline constexpr Rectangle kPanel{20, 70, 1240, 630};
inline constexpr Vector2 kHeadlineAt{30, 100};
inline constexpr Vector2 kHelpAt{30, 676};

// raygui drawn with `font` and the tools' colours.
void apply_style(const Font& font);

// Plain text in the built-in font, spacing 0.
void text(const Font& font, std::string_view s, float x, float y, Color colour, float size = kTextSize);

// While it lives, some style properties of one raygui control take the
// values of others; they get their own back after.
class BorrowedStyle {
 public:
  struct Borrow {
    int property;
    int from;
  };
  BorrowedStyle(int control, std::initializer_list<Borrow> borrows);
  ~BorrowedStyle();
  BorrowedStyle(const BorrowedStyle&) = delete;
  BorrowedStyle& operator=(const BorrowedStyle&) = delete;

 private:
  int control_;
  std::vector<std::pair<int, int>> saved_;  // each property with its own value
};

// A raygui button that looks held down while `active`. True when clicked.
bool tab_button(Rectangle bounds, const char* label, bool active);

// Puts text on the clipboard; false when the clipboard did not take it.
using Clipboard = std::function<bool(const std::string&)>;

// The window system's clipboard. Needs an open window.
bool system_clipboard(const std::string& text);

// Copies `copied` and gives the result text, also printed to the console:
// `done` with the text in its {} when the clipboard took it, else `refused`.
std::string report_copy(const Clipboard& clipboard, const std::string& copied, std::string_view done,
                        std::string_view refused);

}  // namespace tools_ui
