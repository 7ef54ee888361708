// Text drawn from small opaque pictures of its glyphs. The CJK faces are CFF fonts, which Qt
// blends in linear light, pixel by pixel: the text of every reply cost more than the rest of its
// repaint. A tile is one glyph at one sub-pixel offset, drawn once by Qt's own text path on the
// ground it will lie on, and holds only the pixels the glyph covers, so copying it gives exactly
// the pixels drawing the glyph there would. That holds while no pixel is covered by two glyphs
// of one text (Qt blends such a pixel twice), the ground beneath them is the given colour, and
// the painter only shifts by whole pixels; draw() checks what it can and otherwise draws nothing
// and returns false, so the caller draws the text as usual. Where the painter paints into an
// image of its own (a window's backing store), the tiles' pixels are copied straight into it,
// inside the painter's clip and the region being repainted.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QTransform>
#include <QVarLengthArray>

class QPainter;
class QPointF;
class QTextLayout;

class GlyphTiles
{
public:
    // Draws `layout`, laid out, at `position` in `colour` on a ground of `ground`. A valid
    // `clip`, in the painter's coordinates, bounds the drawing besides the painter's own clip
    // (cheaper than setting it on the painter).
    bool draw(QPainter& painter, const QTextLayout& layout, const QPointF& position,
              const QColor& colour, const QColor& ground, const QRect& clip = QRect());

    // One line of printable ASCII in `font`, placed as QTextLayout would place it but without
    // laying it out: false for any text or font whose layout does more than map characters to
    // one face's glyphs and advance by them. Then its width and ascent, as the line's
    // naturalTextWidth() and ascent(), and drawLine() draws it with the line's top left at
    // `lineStart`; where two of its glyphs share a pixel, Qt draws its glyphs, still without
    // a layout.
    bool prepareLine(const QString& text, const QFont& font);
    qreal lineWidth() const { return m_lineWidth; }
    qreal lineAscent() const { return m_lineRawFont.ascent(); }
    qreal lineHeight() const { return m_lineRawFont.ascent() + m_lineRawFont.descent(); }
    bool drawLine(QPainter& painter, const QPointF& lineStart, const QColor& colour,
                  const QColor& ground, const QRect& clip = QRect());

    // The tiles of one thread's window, shared by its text boxes.
    static GlyphTiles& shared();

private:
    struct Key
    {
        QRawFont font;
        quint32 glyph = 0;
        int subX = 0; // sixty-fourths of a pixel, the first of its sub-pixel class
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

    struct Placed
    {
        Tile tile;
        QRect rect; // in device pixels
    };

    // The last tile looked up in each of a few slots, found without hashing a key: a reply
    // repeats the glyphs of the one before it. A font is known by its place in m_fonts.
    struct Recent
    {
        int font = -1;
        quint32 glyph = 0;
        int subX = 0;
        int subY = 0;
        QRgb colour = 0;
        QRgb ground = 0;
        Tile tile;
    };
    static constexpr int kRecentSlots = 512;
    static constexpr qsizetype kMaxRecentFonts = 8;

    const Tile& tile(const Key& key);
    int recentFont(const QRawFont& font);
    bool begin(QPainter& painter, const QColor& colour, const QColor& ground);
    // One glyph's tile at (x, y) in sixty-fourths of a device pixel; false for a cut tile.
    bool placeTile(const Tile& tile, qint64 x, qint64 y);
    bool place(const QRawFont& font, const quint32* glyphs, const QPointF* positions,
               qsizetype count, const QPointF& origin);
    bool finish(QPainter& painter, const QRect& clip);
    bool finishInPlace(QPainter& painter, QImage& target, const QRect& clip);

    QHash<Key, Tile> m_tiles;
    Recent m_recent[kRecentSlots];
    QVarLengthArray<QRawFont, kMaxRecentFonts> m_fonts;
    QVarLengthArray<Placed, 64> m_placed;
    QTransform m_toDevice;
    QRgb m_colour = 0;
    QRgb m_ground = 0;
    static constexpr int kMaxLineLength = 64;
    QFont m_lineFont;
    QRawFont m_lineRawFont;
    quint32 m_lineGlyphs[kMaxLineLength] = {};
    QPointF m_linePositions[kMaxLineLength];
    int m_lineCount = 0;
    qreal m_lineWidth = 0;
};
