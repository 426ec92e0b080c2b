// PDF documents for the print host: read with poppler's C++ library, each page
// rendered at the printer DC's resolution in strips of 8-bit grey and drawn
// onto the DC with StretchDIBits, the page's top left on the paper's.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace poppler {
class document;
}

class PdfDocument {
public:
    // Opens a document; nullptr with *error a one-line reason when the file
    // cannot be read, is no PDF poppler understands, or is locked.
    static std::unique_ptr<PdfDocument> Open(const std::string& path, std::string* error);
    ~PdfDocument();

    int PageCount() const;
    // Draws page index (from 0) between StartPage and EndPage; FALSE with
    // *error when poppler or the DC fails.
    bool DrawPage(int index, HDC hdc, std::string* error) const;

private:
    explicit PdfDocument(poppler::document* doc) : m_doc(doc) {}
    poppler::document* m_doc;
};
