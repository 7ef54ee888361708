#include "ui/fonts.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

void installFonts(QApplication& app)
{
    // Without these, Qt under a C locale picks the Japanese forms of the CJK glyphs.
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC"),
                                                        QStringLiteral("Noto Sans CJK SC")});
    // The Chinese of those labels comes from the face the rest of the window uses: the mono and
    // the proportional Noto Sans CJK draw the same Chinese glyphs, and one face of that font file
    // resident instead of two keeps about 1.4 MiB of it out of memory.
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans Mono CJK SC")});
    // The window's captions were fitted to a face whose Latin letters and blanks are half as
    // wide as its Chinese ones; the monospaced Noto CJK keeps those widths, so the range hints
    // fit on one line and the blanks of "将地址       改为" leave room for the address box.
    QFont font = app.font();
    font.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(9);
    // Chinese, digits, hexadecimal and Latin text need no OpenType shaping (Qt still shapes a
    // script that does): each text laid out or measured costs a plain character-to-glyph lookup,
    // and HarfBuzz never loads the CJK faces' large layout tables. The pixels are the same.
    font.setStyleStrategy(QFont::PreferNoShaping);
    app.setFont(font);
}
