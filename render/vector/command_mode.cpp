// The printer's command mode: page control (sheet end, page setup, trailer)
// talks to the printer in command mode (FS Z); drawing commands need it left
// (FS Y). An owed sub-mode is closed first (FS R) either way.
#include "command_mode.h"

#include <cstring>

#include "pdev.h"
#include "spool_stream.h"

namespace {

const BYTE kCloseSubMode[2] = {0x1C, 0x52};  // FS R
const BYTE kEnterCommand[2] = {0x1C, 0x5A};  // FS Z
const BYTE kLeaveCommand[2] = {0x1C, 0x59};  // FS Y

void CloseOwedSubMode(PDEV* pPdev) {
    if (!(pPdev->dwDevState & PDEVSTATE_SUBMODE)) return;
    WriteSpoolData(pPdev, kCloseSubMode, sizeof kCloseSubMode);
    pPdev->dwDevState &= ~PDEVSTATE_SUBMODE;
}

}  // namespace

void EnterCommandMode(PDEV* pPdev) {
    CloseOwedSubMode(pPdev);
    if (pPdev->dwDevState & PDEVSTATE_COMMANDMODE) return;
    WriteSpoolData(pPdev, kEnterCommand, sizeof kEnterCommand);
    pPdev->dwDevState |= PDEVSTATE_COMMANDMODE;
    // The printer forgets its clip rectangle in command mode.
    memset(&pPdev->clip.rclClipSent, 0, sizeof pPdev->clip.rclClipSent);
}

void LeaveCommandMode(PDEV* pPdev) {
    CloseOwedSubMode(pPdev);
    if (!(pPdev->dwDevState & PDEVSTATE_COMMANDMODE)) return;
    WriteSpoolData(pPdev, kLeaveCommand, sizeof kLeaveCommand);
    pPdev->dwDevState &= ~PDEVSTATE_COMMANDMODE;
}
