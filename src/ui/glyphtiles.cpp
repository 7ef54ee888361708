#include "ui/glyphtiles.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>
#include <QVarLengthArray>

#include <cmath>

namespace {

// Room around a glyph's outline box for what hinting and stem darkening add to its pixels.
constexpr int kMargin = 4;
// A few dozen glyphs in two sizes, each at up to 64 sub-pixel offsets: about 2 MiB at most.
constexpr qsizetype kMaxTiles = 2048;

bool wholePixelShift(const QTransform& t)
{
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
           t.dy() == std::floor(t.dy());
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

namespace {

// Whether two placed tiles cover one pixel: Qt would blend that pixel twice.
bool shareAPixel(const QImage& a, const QRect& inA, const QImage& b, const QRect& inB)
{
    const QRect both = inA.intersected(inB);
    for (int y = both.top(); y <= both.bottom(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y - inA.top()));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y - inB.top()));
        for (int x = both.left(); x <= both.right(); ++x) {
            if (lineA[x - inA.left()] != 0 && lineB[x - inB.left()] != 0)
                return true;
        }
    }
    return false;
}

} // namespace

bool GlyphTiles::draw(QPainter& painter, const QTextLayout& layout, const QPointF& position,
                      const QColor& colour, const QColor& ground)
{
    const QTransform toDevice = painter.deviceTransform();
    if (!painter.isActive() || painter.paintEngine()->type() != QPaintEngine::Raster ||
        !wholePixelShift(toDevice) ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() != 1.0 || !painter.testRenderHint(QPainter::TextAntialiasing) ||
        colour.alpha() != 255 || ground.alpha() != 255)
        return false;

    struct Placed
    {
        Tile tile;
        QRect rect; // in device pixels
    };
    QVarLengthArray<Placed, 64> placed;
    // Line by line: a document block's layout gives its glyphs only through its lines. Glyph
    // positions are from the layout's own position.
    const QPointF origin = position + layout.position();
    for (int l = 0; l < layout.lineCount(); ++l) {
        for (const QGlyphRun& run : layout.lineAt(l).glyphRuns()) {
            if (run.overline() || run.underline() || run.strikeOut())
                return false;
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                // Qt places a glyph in sixty-fourths of a device pixel.
                const QPointF at = toDevice.map(origin + positions[i]);
                const qint64 x = qRound64(at.x() * 64);
                const qint64 y = qRound64(at.y() * 64);
                const Tile& t =
                    tile({font, glyphs[i], int(x & 63), int(y & 63), colour.rgba(), ground.rgba()});
                if (t.cut)
                    return false;
                if (!t.image.isNull())
                    placed.append(
                        {t, QRect(QPoint(int(x >> 6), int(y >> 6)) + t.offset, t.image.size())});
            }
        }
    }
    for (qsizetype a = 0; a < placed.size(); ++a) {
        for (qsizetype b = a + 1; b < placed.size(); ++b) {
            if (placed[a].rect.intersects(placed[b].rect) &&
                shareAPixel(placed[a].tile.image, placed[a].rect, placed[b].tile.image,
                            placed[b].rect))
                return false;
        }
    }
    const QPoint shift(int(toDevice.dx()), int(toDevice.dy()));
    for (const Placed& p : placed)
        painter.drawImage(p.rect.topLeft() - shift, p.tile.image);
    return true;
}
