/*
 * Maps raylib key codes to the short text players see, by scanning one table from the top.
 */
#include "input/key_labels.hpp"

namespace input {

// A row too many fails to compile, but a missing one would leave a zeroed row at the end, and code
// 0 would then get a null label instead of "?". Left and right modifiers share a label (340 and
// 344 are both "Shift"), so a label does not identify one key.
const std::array<KeyLabel, 80> KEY_LABELS = {{
    {65, "A"},        {66, "B"},       {67, "C"},       {68, "D"},       {69, "E"},      {70, "F"},
    {71, "G"},        {72, "H"},       {73, "I"},       {74, "J"},       {75, "K"},      {76, "L"},
    {77, "M"},        {78, "N"},       {79, "O"},       {80, "P"},       {81, "Q"},      {82, "R"},
    {83, "S"},        {84, "T"},       {85, "U"},       {86, "V"},       {87, "W"},      {88, "X"},
    {89, "Y"},        {90, "Z"},       {48, "0"},       {49, "1"},       {50, "2"},      {51, "3"},
    {52, "4"},        {53, "5"},       {54, "6"},       {55, "7"},       {56, "8"},      {57, "9"},
    {262, "Right"},   {263, "Left"},   {264, "Down"},   {265, "Up"},     {32, "Space"},  {258, "Tab"},
    {39, "'"},        {44, ","},       {45, "-"},       {46, "."},       {47, "/"},      {59, ";"},
    {61, "="},        {91, "["},       {92, "\\"},      {93, "]"},       {96, "`"},      {260, "Ins"},
    {266, "PgUp"},    {267, "PgDn"},   {268, "Home"},   {269, "End"},
    // Not storable in the keymap file, but keys a game may prompt for.
    {257, "Enter"},   {256, "Esc"},    {259, "Bksp"},   {261, "Del"},    {340, "Shift"}, {344, "Shift"},
    {341, "Ctrl"},    {345, "Ctrl"},   {342, "Alt"},    {346, "Alt"},    {290, "F1"},    {291, "F2"},
    {292, "F3"},      {293, "F4"},     {294, "F5"},     {295, "F6"},     {296, "F7"},    {297, "F8"},
    {298, "F9"},      {299, "F10"},    {300, "F11"},    {301, "F12"},
}};

// Returns a string literal, which the caller must not free: 263 gives "Left", 0 gives "?".
const char* short_key_label(int code) {
  // Codes are unique in the table, so row order does not affect the answer.
  for (const KeyLabel& k : KEY_LABELS)
    if (k.code == code) return k.label;
  return "?";
}

}  // namespace input
