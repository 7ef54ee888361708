#include "ui/glyphtiles.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <QVarLengthArray>

#include <cmath>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Room around a glyph's outline box for what hinting and stem darkening add to its pixels.
constexpr int kMargin = 4;
// A few dozen glyphs in two sizes, each at up to 64 sub-pixel offsets: about 2 MiB at most.
constexpr qsizetype kMaxTiles = 2048;

// Qt renders a glyph at one of four horizontal sub-pixel positions, chosen from the
// sixty-fourths after adding one: 0 to 14 give the first, 15 to 30 the second, and so on, and
// 63 the first of the next pixel. One tile serves each class, drawn at the class's first
// offset; tst_glyphtiles compares every offset with Qt's own drawing.
int subPixelClass(int sixtyFourths)
{
    return sixtyFourths == 0 ? 0 : std::max(0, ((sixtyFourths + 1) / 16) * 16 - 1);
}

// ORs a row of tile pixels onto the picture; returns the AND of the two, non-zero where a
// pixel was covered already.
QRgb putRow(QRgb* to, const QRgb* from, int width)
{
    int x = 0;
    QRgb clash = 0;
#ifdef __SSE2__
    __m128i clashes = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x));
        clashes = _mm_or_si128(clashes, _mm_and_si128(f, t));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_or_si128(f, t));
    }
    clashes = _mm_or_si128(clashes, _mm_srli_si128(clashes, 8));
    clashes = _mm_or_si128(clashes, _mm_srli_si128(clashes, 4));
    clash = QRgb(_mm_cvtsi128_si32(clashes));
#endif
    for (; x < width; ++x) {
        clash |= from[x] & to[x];
        to[x] |= from[x];
    }
    return clash;
}

bool wholePixelShift(const QTransform& t)
{
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
           t.dy() == std::floor(t.dy());
}

// Where a painter paints into an image in place: the image, if its pixels may be written
// directly (an unshared image of a 32-bit opaque-capable format), or null.
QImage* writableTarget(QPainter& painter)
{
    QPaintDevice* device = painter.paintEngine()->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) ||
        !image->isDetached() || image->devicePixelRatio() != 1.0)
        return nullptr;
    return image;
}

// The painter bounded by a valid clip rectangle as well, and as it was again afterwards.
class ClipTo
{
public:
    ClipTo(QPainter& painter, const QRect& clip) : m_painter(painter)
    {
        m_painter.save();
        if (clip.isValid())
            m_painter.setClipRect(clip, Qt::IntersectClip);
    }
    ~ClipTo() { m_painter.restore(); }
    ClipTo(const ClipTo&) = delete;
    ClipTo& operator=(const ClipTo&) = delete;

private:
    QPainter& m_painter;
};

// Whether two rows of tile pixels cover a pixel both.
bool sharedPixel(const QRgb* a, const QRgb* b, int width)
{
    int x = 0;
    QRgb both = 0;
#ifdef __SSE2__
    __m128i common = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4)
        common = _mm_or_si128(
            common, _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x))));
    both = QRgb(_mm_movemask_epi8(_mm_cmpeq_epi8(common, _mm_setzero_si128())) != 0xffff);
#endif
    for (; x < width; ++x)
        both |= a[x] & b[x];
    return both != 0;
}

// Copies a row of tile pixels onto the image where the tile covers a pixel (not 0).
void copyCovered(QRgb* to, const QRgb* from, int width)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x));
        const __m128i uncovered = _mm_cmpeq_epi32(f, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                         _mm_or_si128(f, _mm_and_si128(t, uncovered)));
    }
#endif
    for (; x < width; ++x) {
        if (from[x] != 0)
            to[x] = from[x];
    }
}

} // namespace

GlyphTiles& GlyphTiles::shared()
{
    thread_local GlyphTiles tiles;
    return tiles;
}

const GlyphTiles::Tile& GlyphTiles::tile(const Key& key)
{
    const auto found = m_tiles.constFind(key);
    if (found != m_tiles.constEnd())
        return *found;
    if (m_tiles.size() >= kMaxTiles)
        m_tiles.clear();

    const QRectF box = key.font.boundingRect(key.glyph);
    const int left = kMargin - int(std::floor(box.left()));
    const int top = kMargin - int(std::floor(box.top()));
    const QSize size(int(std::ceil(box.width())) + 2 * kMargin + 2,
                     int(std::ceil(box.height())) + 2 * kMargin + 2);
    // The glyph drawn on its ground gives the pixels; drawn on nothing, which pixels it covers
    // at all (Qt leaves a pixel of coverage 0 alone, any other gets an alpha above 0).
    const auto drawn = [&](QImage::Format format, QRgb fill) {
        QImage canvas(size, format);
        canvas.fill(fill);
        QPainter painter(&canvas);
        painter.setPen(QColor::fromRgba(key.colour));
        QGlyphRun run;
        run.setRawFont(key.font);
        run.setGlyphIndexes({key.glyph});
        run.setPositions({QPointF(left + key.subX / 64.0, top + key.subY / 64.0)});
        painter.drawGlyphRun(QPointF(0, 0), run);
        painter.end();
        return canvas;
    };
    const QImage onGround = drawn(QImage::Format_RGB32, key.ground | 0xff000000u);
    const QImage coverage = drawn(QImage::Format_ARGB32_Premultiplied, 0);

    // The tile holds the covered pixels, opaque, and nothing elsewhere.
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    int x0 = size.width(), y0 = size.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < size.height(); ++y) {
        const auto* value = reinterpret_cast<const QRgb*>(onGround.constScanLine(y));
        const auto* covered = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            out[x] = qAlpha(covered[x]) != 0 ? value[x] | 0xff000000u : 0;
            if (out[x] != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    Tile made;
    if (x1 >= 0) {
        made.image = picture.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
        made.offset = QPoint(x0 - left, y0 - top);
        // Coverage up to the canvas's edge: the glyph may reach beyond it, so it is never tiled.
        made.cut = x0 == 0 || y0 == 0 || x1 == size.width() - 1 || y1 == size.height() - 1;
    }
    return *m_tiles.insert(key, made);
}

bool GlyphTiles::begin(QPainter& painter, const QColor& colour, const QColor& ground)
{
    m_placed.clear();
    m_toDevice = painter.deviceTransform();
    m_colour = colour.rgba();
    m_ground = ground.rgba();
    return painter.isActive() && painter.paintEngine()->type() == QPaintEngine::Raster &&
           wholePixelShift(m_toDevice) &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           painter.opacity() == 1.0 && painter.testRenderHint(QPainter::TextAntialiasing) &&
           colour.alpha() == 255 && ground.alpha() == 255;
}

int GlyphTiles::recentFont(const QRawFont& font)
{
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i] == font)
            return int(i);
    }
    if (m_fonts.size() == kMaxRecentFonts)
        return -1; // looked up in m_tiles alone
    m_fonts.append(font);
    return int(m_fonts.size() - 1);
}

bool GlyphTiles::placeTile(const Tile& tile, qint64 x, qint64 y)
{
    if (tile.cut)
        return false;
    if (!tile.image.isNull())
        m_placed.append(
            {tile, QRect(QPoint(int(x >> 6), int(y >> 6)) + tile.offset, tile.image.size())});
    return true;
}

bool GlyphTiles::place(const QRawFont& font, const quint32* glyphs, const QPointF* positions,
                       qsizetype count, const QPointF& origin)
{
    const int fontIndex = recentFont(font);
    // The painter only shifts by whole pixels (begin()).
    const QPointF shift(m_toDevice.dx(), m_toDevice.dy());
    for (qsizetype i = 0; i < count; ++i) {
        // Qt places a glyph in sixty-fourths of a device pixel.
        const QPointF at = origin + positions[i] + shift;
        const qint64 x = qRound64(at.x() * 64);
        const qint64 y = qRound64(at.y() * 64);
        const int subX = subPixelClass(int(x & 63));
        const int subY = int(y & 63);
        const quint32 glyph = glyphs[i];
        // Mixed so that a line's glyphs, at their few sub-pixel offsets and in the few colours
        // of the window, seldom share a slot.
        const quint32 mixed = (glyph * 0x9e3779b1u) ^ (quint32(subX << 6 | subY) * 0x85ebca77u) ^
                              (quint32(fontIndex) * 0xc2b2ae3du) ^ (m_colour * 0x27d4eb2fu) ^
                              (m_ground * 0x165667b1u);
        Recent& recent = m_recent[(mixed ^ (mixed >> 15)) % kRecentSlots];
        const bool recentFits = fontIndex >= 0 && recent.font == fontIndex &&
                                recent.glyph == glyph && recent.subX == subX &&
                                recent.subY == subY && recent.colour == m_colour &&
                                recent.ground == m_ground;
        if (!recentFits) {
            const Tile& found = tile({font, glyph, subX, subY, m_colour, m_ground});
            if (fontIndex < 0) {
                if (!placeTile(found, x, y))
                    return false;
                continue;
            }
            recent = {fontIndex, glyph, subX, subY, m_colour, m_ground, found};
        }
        if (!placeTile(recent.tile, x, y))
            return false;
    }
    return true;
}

bool GlyphTiles::finishInPlace(QPainter& painter, QImage& target, const QRect& clip)
{
    QVarLengthArray<const QRgb*, 64> firstRows;
    QVarLengthArray<qsizetype, 64> strides;
    for (const Placed& p : m_placed) {
        firstRows.append(reinterpret_cast<const QRgb*>(p.tile.image.constBits()));
        strides.append(p.tile.image.bytesPerLine() / qsizetype(sizeof(QRgb)));
    }
    // Two tiles that cover one pixel refuse the text, as in finish(). Tiles come from left to
    // right, more or less: the leftmost edge of those still to come ends the search early.
    const qsizetype n = m_placed.size();
    QVarLengthArray<int, 64> leftmostFrom(n + 1);
    leftmostFrom[n] = std::numeric_limits<int>::max();
    for (qsizetype i = n - 1; i >= 0; --i)
        leftmostFrom[i] = std::min(leftmostFrom[i + 1], m_placed[i].rect.left());
    for (qsizetype i = 0; i < n; ++i) {
        const QRect& a = m_placed[i].rect;
        for (qsizetype j = i + 1; j < n && leftmostFrom[j] <= a.right(); ++j) {
            const QRect& b = m_placed[j].rect;
            const int left = std::max(a.left(), b.left());
            const int right = std::min(a.right(), b.right());
            const int top = std::max(a.top(), b.top());
            const int bottom = std::min(a.bottom(), b.bottom());
            if (left > right || top > bottom)
                continue;
            const QRgb* rowA = firstRows[i] + (top - a.top()) * strides[i] + (left - a.left());
            const QRgb* rowB = firstRows[j] + (top - b.top()) * strides[j] + (left - b.left());
            for (int y = top; y <= bottom; ++y, rowA += strides[i], rowB += strides[j]) {
                if (sharedPixel(rowA, rowB, right - left + 1))
                    return false;
            }
        }
    }
    // What the painter may touch, in the image's pixels: the system clip (the region being
    // repainted), the painter's own clip and the caller's.
    QRect bound = target.rect();
    if (clip.isValid())
        bound &= m_toDevice.mapRect(clip);
    QRegion allowed = painter.paintEngine()->systemClip();
    allowed = allowed.isEmpty() ? QRegion(bound) : allowed & bound;
    if (painter.hasClipping())
        allowed &= m_toDevice.map(painter.clipRegion());
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (qsizetype i = 0; i < m_placed.size(); ++i) {
        const QRect& r = m_placed[i].rect;
        for (const QRect& piece : allowed) {
            const QRect part = r & piece;
            if (part.isEmpty())
                continue;
            const QRgb* from =
                firstRows[i] + (part.top() - r.top()) * strides[i] + (part.left() - r.left());
            for (int y = part.top(); y <= part.bottom(); ++y, from += strides[i])
                copyCovered(reinterpret_cast<QRgb*>(bits + y * stride) + part.left(), from,
                            part.width());
        }
    }
    return true;
}

bool GlyphTiles::finish(QPainter& painter, const QRect& clip)
{
    if (m_placed.isEmpty())
        return true;
    // Straight into the image the painter paints on: no picture of the line to build and blend.
    if (QImage* target = writableTarget(painter))
        return finishInPlace(painter, *target, clip);
    QRect all;
    for (const Placed& p : m_placed)
        all |= p.rect;
    // All tiles go into one picture, drawn at once; a pixel two of them cover refuses the text.
    QImage picture(all.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(0);
    auto* bits = reinterpret_cast<QRgb*>(picture.bits());
    const qsizetype stride = picture.bytesPerLine() / qsizetype(sizeof(QRgb));
    // A tile's pixels are opaque or 0, so OR puts one on the picture and AND finds a pixel that
    // two cover.
    QRgb clash = 0;
    for (const Placed& p : m_placed) {
        const QImage& image = p.tile.image;
        const int width = image.width();
        const auto* from = reinterpret_cast<const QRgb*>(image.constBits());
        const qsizetype fromStride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
        QRgb* to = bits + (p.rect.top() - all.top()) * stride + (p.rect.left() - all.left());
        for (int y = 0; y < image.height(); ++y, from += fromStride, to += stride)
            clash |= putRow(to, from, width);
    }
    if (clash != 0)
        return false;
    const ClipTo clipped(painter, clip);
    painter.drawImage(all.topLeft() - QPoint(int(m_toDevice.dx()), int(m_toDevice.dy())), picture);
    return true;
}

bool GlyphTiles::draw(QPainter& painter, const QTextLayout& layout, const QPointF& position,
                      const QColor& colour, const QColor& ground, const QRect& clip)
{
    if (!begin(painter, colour, ground))
        return false;
    // Line by line: a document block's layout gives its glyphs only through its lines. Glyph
    // positions are from the layout's own position.
    const QPointF origin = position + layout.position();
    for (int l = 0; l < layout.lineCount(); ++l) {
        for (const QGlyphRun& run : layout.lineAt(l).glyphRuns()) {
            if (run.overline() || run.underline() || run.strikeOut())
                return false;
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            if (!place(run.rawFont(), glyphs.constData(), positions.constData(), glyphs.size(),
                       origin))
                return false;
        }
    }
    return finish(painter, clip);
}

bool GlyphTiles::prepareLine(const QString& text, const QFont& font)
{
    m_lineCount = 0;
    // What QTextLayout does to such a line without shaping: characters to glyphs of the font's
    // first face, hinted advances, pair kerning. Anything else is left to the layout.
    if (text.size() > kMaxLineLength || font.letterSpacing() != 0 || font.wordSpacing() != 0 ||
        font.capitalization() != QFont::MixedCase || !font.kerning() ||
        !(font.styleStrategy() & QFont::PreferNoShaping))
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    if (!(m_lineFont == font) || !m_lineRawFont.isValid()) {
        m_lineFont = font;
        m_lineRawFont = QRawFont::fromFont(font);
    }
    const QRawFont& raw = m_lineRawFont;
    int count = kMaxLineLength;
    if (!raw.isValid() ||
        !raw.glyphIndexesForChars(text.constData(), int(text.size()), m_lineGlyphs, &count) ||
        count != text.size())
        return false;
    QPointF advances[kMaxLineLength];
    if (!raw.advancesForGlyphIndexes(m_lineGlyphs, advances, count,
                                     QRawFont::SeparateAdvances | QRawFont::KernedAdvances))
        return false;
    QPointF pen(0, raw.ascent());
    for (int i = 0; i < count; ++i) {
        if (m_lineGlyphs[i] == 0)
            return false; // not in the first face: the layout would take another
        m_linePositions[i] = pen;
        pen += advances[i];
    }
    m_lineCount = count;
    m_lineWidth = pen.x();
    return true;
}

bool GlyphTiles::drawLine(QPainter& painter, const QPointF& lineStart, const QColor& colour,
                          const QColor& ground, const QRect& clip)
{
    if (m_lineCount == 0 || !begin(painter, colour, ground) ||
        !place(m_lineRawFont, m_lineGlyphs, m_linePositions, m_lineCount, lineStart))
        return false;
    if (finish(painter, clip))
        return true;
    // Two glyphs share a pixel, which Qt blends twice: Qt draws the glyphs already placed,
    // as its own layout would, without the layout.
    QGlyphRun run;
    run.setRawFont(m_lineRawFont);
    run.setGlyphIndexes(QList<quint32>(m_lineGlyphs, m_lineGlyphs + m_lineCount));
    run.setPositions(QList<QPointF>(m_linePositions, m_linePositions + m_lineCount));
    const ClipTo clipped(painter, clip);
    painter.setPen(colour);
    painter.drawGlyphRun(lineStart, run);
    return true;
}
