// The print host's built-in test page: a frame and rules with a millimetre
// scale, a circle, a row of grey boxes, text in several sizes and faces, and
// an image, drawn in device units on the DC of the page being printed.
#pragma once

#include <windows.h>

#include <string>

// Draws the test page between StartPage and EndPage. printerName is printed
// in its heading. FALSE with *error naming the first drawing call the DC
// refused.
bool DrawTestPage(HDC hdc, const std::u16string& printerName, std::string* error);
