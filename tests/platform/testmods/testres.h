// Resource ids of the test module qtmoda, shared by its script and the tests.
#pragma once

#define IDS_HELLO 1
#define IDS_EMPTY 2
#define IDS_WARNING 17
#define IDS_TRAY1 200
#define IDS_UNUSED_IN_BLOCK 3

#define IDD_MAIN 501
#define IDC_NAME 1001
#define IDC_SLIDER 1002
#define IDC_CHECK 1003
#define IDC_COMBO 1004
#define IDC_DROPDOWN 1005
#define IDC_SIMPLE 1006
#define IDC_BASE 1100
#define IDC_DERIVED (IDC_BASE + 5)

#define IDD_CLASSIC 502

#define IDM_CONTEXT 1009
#define IDM_WHATSTHIS 40001

#define IDR_TABLE 7
#define IDB_MARK 301
#define IDI_APP 302
