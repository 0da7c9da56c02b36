/*
 * Gives raygui one look and offers small drawing and clipboard helpers on top of it. raygui's
 * style is a global table: apply_style fills it once, and BorrowedStyle changes entries for the
 * length of a scope and puts them back, which is how tab_button draws an active tab. Copying goes
 * through a replaceable clipboard function, whose answer picks the message that report_copy prints
 * and returns.
 */
#include "tools/tools_ui.hpp"

#include <fmt/format.h>
#include <raygui.h>


#include "base/msg.hpp"

namespace tools_ui {

namespace {

// raygui stores colours as packed RGBA integers: kDarkBlue, {29, 43, 83, 255}, becomes 0x1D2B53FF.
int as_style(Color c) { return ColorToInt(c); }

}  // namespace

void apply_style(const Font& font) {
  GuiSetFont(font);
  GuiSetStyle(DEFAULT, TEXT_SIZE, static_cast<int>(kTextSize));
  GuiSetStyle(DEFAULT, TEXT_SPACING, 0);
  GuiSetStyle(DEFAULT, BORDER_COLOR_NORMAL, as_style(kDarkBlue));
  GuiSetStyle(DEFAULT, TEXT_COLOR_NORMAL, as_style(kDarkBlue));
  GuiSetStyle(DEFAULT, TEXT_COLOR_FOCUSED, as_style(kDarkBlue));
  GuiSetStyle(DEFAULT, LINE_COLOR, as_style(kDarkBlue));
  GuiSetStyle(DEFAULT, BASE_COLOR_NORMAL, as_style(kWhite));
  GuiSetStyle(DEFAULT, BORDER_COLOR_FOCUSED, as_style(kPink));
  GuiSetStyle(DEFAULT, BASE_COLOR_FOCUSED, as_style(kPeach));
  GuiSetStyle(DEFAULT, BACKGROUND_COLOR, as_style(kPeach));
  GuiSetStyle(DEFAULT, BORDER_COLOR_PRESSED, as_style(kDarkPurple));
  GuiSetStyle(DEFAULT, BASE_COLOR_PRESSED, as_style(kDarkPurple));
  GuiSetStyle(DEFAULT, TEXT_COLOR_PRESSED, as_style(kWhite));
  GuiSetStyle(DEFAULT, BORDER_COLOR_DISABLED, as_style(kDarkGray));
  GuiSetStyle(DEFAULT, TEXT_COLOR_DISABLED, as_style(kDarkGray));
  GuiSetStyle(DEFAULT, BASE_COLOR_DISABLED, as_style(kLightGray));
  GuiSetStyle(DEFAULT, BORDER_WIDTH, 2);
  // Setting a base property on DEFAULT copies it to every control, so the status bar's own colours
  // must come after the block above or they would be overwritten.
  GuiSetStyle(STATUSBAR, BORDER_COLOR_NORMAL, as_style(kDarkBlue));
  GuiSetStyle(STATUSBAR, BASE_COLOR_NORMAL, as_style(kDarkBlue));
  GuiSetStyle(STATUSBAR, TEXT_COLOR_NORMAL, as_style(kWhite));
}

void text(const Font& font, std::string_view s, float x, float y, Color colour, float size) {
  const std::string copy(s);  // raylib wants a terminated string
  DrawTextEx(font, copy.c_str(), {x, y}, size, 0, colour);
}

BorrowedStyle::BorrowedStyle(int control, std::initializer_list<Borrow> borrows) : control_(control) {
  // Each value is saved before it is replaced. Borrows apply in order, so a source changed by an
  // earlier entry would pass on its changed value. List a property only once: the destructor
  // restores in the same order, and a second entry would have saved the borrowed value.
  for (const Borrow& b : borrows) {
    saved_.emplace_back(b.property, GuiGetStyle(control, b.property));
    GuiSetStyle(control, b.property, GuiGetStyle(control, b.from));
  }
}

BorrowedStyle::~BorrowedStyle() {
  for (const auto& [property, own] : saved_) GuiSetStyle(control_, property, own);
}

bool tab_button(Rectangle bounds, const char* label, bool active) {
  if (!active) return GuiButton(bounds, label);
  // The normal and focused looks borrow the pressed colours while it draws.
  const BorrowedStyle held(BUTTON, {
                                       {BORDER_COLOR_NORMAL, BORDER_COLOR_PRESSED},
                                       {BASE_COLOR_NORMAL, BASE_COLOR_PRESSED},
                                       {TEXT_COLOR_NORMAL, TEXT_COLOR_PRESSED},
                                       {BORDER_COLOR_FOCUSED, BORDER_COLOR_PRESSED},
                                       {BASE_COLOR_FOCUSED, BASE_COLOR_PRESSED},
                                       {TEXT_COLOR_FOCUSED, TEXT_COLOR_PRESSED},
                                   });
  // The button is drawn and its click read before `held` is destroyed, so the borrowed colours
  // cover exactly this call.
  return GuiButton(bounds, label);
}

bool system_clipboard(const std::string& text) {
  SetClipboardText(text.c_str());
  // raylib reports nothing; reading it back tells whether the window system took it.
  const char* now = GetClipboardText();
  return now != nullptr && text == now;
}

std::string report_copy(const Clipboard& clipboard, const std::string& copied, std::string_view done,
                        std::string_view refused) {
  // The pattern is chosen at run time, so fmt cannot check it while compiling, and a malformed one
  // throws. With `done` as "copied {}" and the text "7" the result is "copied 7"; a pattern
  // without {} simply ignores the text.
  const std::string result = fmt::format(fmt::runtime(clipboard(copied) ? done : refused), copied);
  msg::info("{}", result);
  return result;
}

}  // namespace tools_ui
