// Test control of the spooler service: the current user's right to administer
// printers, Standard TCP/IP ports (which Windows adds through its port monitor's
// dialogs), and the sink that WritePrinter feeds. Not a Windows header. The
// sink settings are per process and return to their defaults when the system
// root changes.
#pragma once

#include <cstddef>

#include <windef.h>

#ifndef QUILL_CTL_API
#define QUILL_CTL_API extern "C" __attribute__((visibility("default")))
#endif

// Whether the current user may open printers and the server with administer
// rights (default TRUE). When FALSE, OpenPrinterW asking PRINTER_ACCESS_ADMINISTER
// (or PRINTER_ALL_ACCESS, GENERIC_ALL ...) fails with ERROR_ACCESS_DENIED, and
// AddPrinterW and AddPrinterDriverW are refused the same way.
QUILL_CTL_API void QuillSpoolerSetUserMayAdminister(BOOL may);

// Adds (or, for an existing name, re-points) a Standard TCP/IP port: monitor
// "Standard TCP/IP Port", the RAW protocol on portNumber (0: 9100), printer at
// address. EnumPortsW lists it and XcvDataW "IPAddress" answers address.
QUILL_CTL_API BOOL QuillSpoolerAddTcpPort(const char16_t* portName, const char16_t* address, DWORD portNumber);

// Sinks. Every WritePrinter is counted; after okWrites more writes go through
// as usual, each later write fails (FALSE, nothing written, ERROR_WRITE_FAULT) or
// is short (TRUE, at most maxBytes taken and reported in *pcWritten). Calling
// again re-arms; QuillSpoolerResetSinks() disarms.
QUILL_CTL_API void QuillSpoolerFailWritesAfter(unsigned okWrites);
QUILL_CTL_API void QuillSpoolerShortWritesAfter(unsigned okWrites, DWORD maxBytes);
// With capture on, the bytes of every job go to one memory buffer of the process
// instead of the jobs' spool files (the jobs are still made and counted).
QUILL_CTL_API void QuillSpoolerCaptureWrites(BOOL on);
QUILL_CTL_API const unsigned char* QuillSpoolerCapturedBytes(size_t* size);
// The byte counts WritePrinter was asked to write, one per call, in order.
QUILL_CTL_API size_t QuillSpoolerWriteCount();
QUILL_CTL_API DWORD QuillSpoolerWriteSize(size_t index);
// Sets the id the spooler gave its last job, as a spooler that has run a long
// time reaches high ids; the next job takes the next free id after it.
QUILL_CTL_API BOOL QuillSpoolerSetLastJobId(DWORD id);
// The next closing of a job's spool file (at EndDocPrinter) fails, as a full
// disk can make it fail.
QUILL_CTL_API void QuillSpoolerFailNextClose();
// Back to the spool-file sink with no fault, an empty capture and write log.
QUILL_CTL_API void QuillSpoolerResetSinks();

// Writes a printer's stored default devmode as the given bytes, unchecked (NULL:
// none), as a damaged or hand-edited store may hold it.
QUILL_CTL_API BOOL QuillSpoolerStoreRawDevmode(const char16_t* printerName, const void* bytes, size_t size);

// The POSIX path of a job's spool file (<root>/spool/NNNNN.SPL), for tools that
// hand the printed bytes on. FALSE when there is no such job or cb is too small.
QUILL_CTL_API BOOL QuillSpoolerJobFile(DWORD jobId, char* path, size_t cb);

// Printer-data writes. With logging on, the value name of every successful
// SetPrinterDataW/SetPrinterDataExW is recorded in order, so that a test can
// tell what a call wrote and what it left alone. Turning it on clears the log.
QUILL_CTL_API void QuillSpoolerLogDataWrites(BOOL on);
QUILL_CTL_API size_t QuillSpoolerDataWriteCount();
// The index-th name written, or NULL past the end; valid until the log changes.
QUILL_CTL_API const char16_t* QuillSpoolerDataWriteName(size_t index);
