// The image-adjustment page of the document sheet: brightness and contrast,
// one pair for all objects of a page or one pair for each object class (text,
// graphics, images), each shown as a number, on an up-down and on a scroll bar.
#pragma once

#include <windows.h>

// The page's template in the language module and its controls.
#define IDD_IMAGE_ADJUST_PAGE 537
#define IDC_IA_ALLOBJECTS 1311  // one setting for all objects
#define IDC_IA_PERCLASS 1319    // a setting per object class
#define IDC_IA_CLASSLIST 1098   // the object classes
#define IDC_IA_CLASSLABEL 3560
#define IDC_IA_BRIGHTNESS 1094  // edit
#define IDC_IA_BRIGHTNESS_UD 3563
#define IDC_IA_BRIGHTNESS_BAR 1097
#define IDC_IA_CONTRAST 1103  // edit
#define IDC_IA_CONTRAST_UD 3562
#define IDC_IA_CONTRAST_BAR 1104
#define IDC_IA_DEFAULTS 1090
// The labels around the values (help only).
#define IDC_IA_GROUP 3561
#define IDC_IA_BRIGHTNESS_LABEL 1108
#define IDC_IA_BRIGHTNESS_UNIT 1173
#define IDC_IA_BRIGHTNESS_LOW 1146
#define IDC_IA_BRIGHTNESS_HIGH 1147
#define IDC_IA_CONTRAST_LABEL 1106
#define IDC_IA_CONTRAST_UNIT 1107
#define IDC_IA_CONTRAST_LOW 1150
#define IDC_IA_CONTRAST_HIGH 1151

// The class names in the language module: text, graphics, images.
#define IDS_IA_CLASS_TEXT 872
// The sample picture in this module (156 x 216, 24 bits).
#define IDB_IMAGE_ADJUST 2000

// Object classes (the value of the class field and the list's item data).
#define IMAGEADJUST_TEXT 0
#define IMAGEADJUST_GRAPHICS 1
#define IMAGEADJUST_IMAGES 2
#define IMAGEADJUST_LIMIT 100

// The page procedure of the sheet's third page.
INT_PTR CALLBACK ImageAdjustPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Sets every control of the page from the working copy.
void FillImageAdjustPage(HWND hPage);
