// Font files read with pread, never mapped. FreeType maps a font file whole when a face is opened
// by its path; every glyph then faults in its page of the file, and the kernel maps the cached
// pages around it too (64 KiB for each glyph of a CJK face, scattered over 16 MiB of outlines).
// Read instead, a face holds only the bytes FreeType asks for: the same bytes, so the same glyphs
// and pixels. What FreeType keeps of a face it now keeps in its heap (a CJK face's cmap and local
// subroutines, about 1.4 MiB), and each open face holds a descriptor. The tool's FT_New_Face
// (fontstream.cpp, pulled into every program that links qxui) takes the place of FreeType's own,
// so Qt's font engine opens every face this way.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

// FT_New_Face's contract: face `index` of the font file at `path`, or FreeType's error (the file
// left closed). The face reads the file through its own descriptor until FT_Done_Face.
FT_Error openFontFile(FT_Library library, const char* path, FT_Long index, FT_Face* face);
