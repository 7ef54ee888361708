// Text drawn from small opaque pictures of its glyphs. The CJK faces are CFF fonts, which Qt
// blends in linear light, pixel by pixel: the text of every reply cost more than the rest of its
// repaint. A tile is one glyph at one sub-pixel offset, drawn once by Qt's own text path on the
// ground it will lie on, and holds only the pixels the glyph covers, so copying it gives exactly
// the pixels drawing the glyph there would. That holds while no pixel is covered by two glyphs
// of one text (Qt blends such a pixel twice), the ground beneath them is the given colour, and
// the painter only shifts by whole pixels; draw() checks what it can and otherwise draws nothing
// and returns false, so the caller draws the text as usual.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRawFont>

class QPainter;
class QPointF;
class QTextLayout;

class GlyphTiles
{
public:
    // Draws `layout`, laid out, at `position` in `colour` on a ground of `ground`.
    bool draw(QPainter& painter, const QTextLayout& layout, const QPointF& position,
              const QColor& colour, const QColor& ground);

    // The tiles of one thread's window, shared by its text boxes.
    static GlyphTiles& shared();

private:
    struct Key
    {
        QRawFont font;
        quint32 glyph = 0;
        int subX = 0; // sixty-fourths of a pixel
        int subY = 0;
        QRgb colour = 0;
        QRgb ground = 0;
        bool operator==(const Key& o) const
        {
            return glyph == o.glyph && subX == o.subX && subY == o.subY && colour == o.colour &&
                   ground == o.ground && font == o.font;
        }
        friend size_t qHash(const Key& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.font, k.glyph, k.subX, k.subY, k.colour, k.ground);
        }
    };
    struct Tile
    {
        QImage image;  // the covered pixels, opaque; empty for a glyph that covers none
        QPoint offset; // of the image's corner from the glyph's whole-pixel origin
        bool cut = false;
    };

    const Tile& tile(const Key& key);

    QHash<Key, Tile> m_tiles;
};
