#include "ui/fonts.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

void installFonts(QApplication& app)
{
    // Without these, Qt under a C locale picks the Japanese forms of the CJK glyphs.
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC"),
                                                        QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    QFont font = app.font();
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(9);
    app.setFont(font);
}
