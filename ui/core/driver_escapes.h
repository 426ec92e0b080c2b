// The rendering module's private escapes the interface module sends while an
// application prints (the same codes and sizes the rendering module answers).
#pragma once

#define DRVESC_GETSTAMP 9000       // out: a STAMPRECORD, in every mode
#define DRVESC_SETAPPDC 9006       // in: the application's device context
#define DRVESC_GETPAGELABEL 9100   // out: the page label as a STAMPRECORD
#define DRVESC_SETJOBACCOUNT 9200  // in: a whole DRVDEVMODE (print-time credentials)
#define DRVESC_SETLAYOUT 9999      // in: a whole DRVDEVMODE (layout, copies, label, stamp)
#define ESCAPE_HDC_SIZE 8          // DRVESC_SETAPPDC's input
