// Drawing shared by the program's owner-drawn buttons and list items, so they all look alike:
// a push button's face and focus, and a list item of a picture followed by its text.
#pragma once

#include <windows.h>

#include <string>

#include "ui/pictures.h"

// A font of the given character height in pixels, weight and face.
UniqueFont MakeFont(int height, int weight, const char* face, BYTE charset = DEFAULT_CHARSET);

// Draws the button's face, pressed in when it is; returns the area for its content, moved with
// the press.
RECT DrawButtonFace(const DRAWITEMSTRUCT& item);
// The focus rectangle inside the face, when the button has the focus.
void DrawButtonFocus(const DRAWITEMSTRUCT& item);

// A list or combo box item: the selection colours, the picture at `pictureX` centred in the
// row's height, the text 4 px to its right, and the focus rectangle.
void DrawPictureItem(const DRAWITEMSTRUCT& item, HFONT font, const Picture& picture, int pictureX,
                     const std::string& text);
