// Font set-up for the window: the faces the window names ("宋体", "MS Sans Serif") map to fonts
// that exist on Linux, and Chinese always renders with Simplified Chinese glyph forms, whatever
// the locale says.
#pragma once

class QApplication;

void installFonts(QApplication& app);
