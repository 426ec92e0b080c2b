// Resource ids of the window-system test module qtuserdlg, shared by its
// script and the tests.
#pragma once

#define IDD_OPTIONS 100
#define IDC_COPIES 1001
#define IDC_COLLATE 1002
#define IDC_PAPER 1003
#define IDC_PORTRAIT 1004
#define IDC_LANDSCAPE 1005
#define IDC_NAME 1006
#define IDC_TRAYS 1007
#define IDC_SWATCH 1008
#define IDC_REMOVE 1009
#define IDC_ASK 1010
#define IDC_ZOOM 1011
#define IDC_INFO 1012
#define IDM_CONTEXT 200
#define IDM_WHATSTHIS 40001
#define IDM_RESET 40002
#define IDI_INFO 300

#define IDD_SMALL 101
#define IDC_LABEL 1101
#define IDC_SHADES 1102
#define IDC_MARK 1103
#define IDB_MARK 301
