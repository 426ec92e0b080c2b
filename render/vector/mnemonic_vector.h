// The printer's mnemonic vector dialect: the coordinate set-up of the job's
// resolution that every job sends, and the path commands (NP, MA, PR, BR,
// CP, EP, ST, FL, EF) that carry a curve path when the binary path writer
// cannot get memory for it.
#pragma once

#include <windows.h>
#include <winddi.h>

typedef struct _PDEV PDEV;

// Leaves command mode and sends the coordinate set-up of the job's
// resolution; sets cCoordMul and, at 200 and 300 dpi, PDEVSTATE_DOUBLED.
void SelectVectorScale(PDEV* pPdev);

// "NP;": a new path.
void WriteNewPath(PDEV* pPdev);
// "MA x,y;" to a 28.4 page point, unless the pen stands there already.
void WriteMoveAbsolute(PDEV* pPdev, const POINTL* pptfx);
// "dx,dy": the step from the pen to a 28.4 page point (inside a PR list).
void WritePolylineRelative(PDEV* pPdev, const POINTL* pptfx);
// Six numbers of one cubic: p1 from the pen, p2 from p1, p3 from p2. The
// points are page dots, doubled already when the job doubles.
void WriteBezierRelative(PDEV* pPdev, const POINTL* p1, const POINTL* p2, const POINTL* p3);
// "ST;": stroke the path.
void WriteStroke(PDEV* pPdev);
// "FL;" with FP_WINDINGMODE in flOptions, else "EF;".
void WriteFill(PDEV* pPdev, FLONG flOptions);
// Writes the values as decimal text separated by ","; FALSE with
// ERROR_BUFFER_OVERFLOW and nothing written when the text would reach 255
// characters, else the result of the write.
BOOL WriteDecimalList(PDEV* pPdev, const LONG* pl, DWORD c);
// A mnemonic text as it stands (no terminating zero is sent).
void WriteMnemonic(PDEV* pPdev, const char* psz);
