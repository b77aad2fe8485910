#pragma once

#include <cstdint>

// Advance widths of the twelve standard text fonts (Helvetica, Times and
// Courier in four styles each, in PdfDocument::CoreFont order) for every
// WinAnsiEncoding code, in 1/1000 em.
namespace CoreFontMetrics {

struct FontMetrics
{
    const char *postScriptName;
    std::uint16_t widths[256];
};

extern const FontMetrics kFonts[12];

} // namespace CoreFontMetrics
