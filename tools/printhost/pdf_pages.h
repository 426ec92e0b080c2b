// PDF documents for the print host: read with poppler's C++ library, each page
// rendered at the printer DC's resolution as 8-bit grey in four bands of rows
// (a large band in a few strips) and drawn onto the DC with StretchDIBits, the
// page's top left on the paper's. The bands render on worker threads (each
// with a document of its own) a few ahead of the one the host plays into the
// DC; every DC call stays on the caller's thread.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace poppler {
class document;
}

class PdfRenderQueue;

class PdfDocument {
public:
    // Opens a document; nullptr with *error a one-line reason when the file
    // cannot be read, is no PDF poppler understands, or is locked.
    static std::unique_ptr<PdfDocument> Open(const std::string& path, std::string* error);
    ~PdfDocument();

    int PageCount() const;
    // Worker threads that render bands of pages ahead of the one drawn; at
    // most two bands more than that are rendering or rendered and not yet
    // drawn. 0 (the default): the cores, at most 8, and fewer where the pages
    // are large, so that the images in flight stay within about 512 MB.
    void SetJobs(int jobs);
    // Draws page index (from 0) between StartPage and EndPage; FALSE with
    // *error when poppler or the DC fails. Pages drawn in order from the
    // first are rendered ahead on the workers. *blank, when asked: nothing
    // of the page was drawn (it is white on the printable area).
    bool DrawPage(int index, HDC hdc, std::string* error, bool* blank = nullptr);

private:
    PdfDocument(poppler::document* doc, const std::string& path);
    poppler::document* m_doc;
    std::string m_path;
    int m_jobs = 0;
    std::unique_ptr<PdfRenderQueue> m_queue;
};
