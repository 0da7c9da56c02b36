// The one translation unit that compiles raygui's implementation.
#define RAYGUI_IMPLEMENTATION
#include <raygui.h>
