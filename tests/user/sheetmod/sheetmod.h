// The recording sheet module's resource ids.
#define IDD_PAGE_ONE 100
#define IDD_PAGE_TWO 101
#define IDC_COLLATE 1001
#define IDC_COPIES 1002
#define IDC_NOTE 1003
