// Font files read through openFontFile give FreeType the same faces as the file's bytes handed
// over in memory (FreeType's own path, the peer here): the same names, glyph count, advances and
// rendered bitmaps of the window's texts, hinted and not. Broken files are refused with FreeType's
// error and leave no descriptor open. Qt's font engine opens its faces through it: after the
// window's faces have drawn, no font file is mapped in the process, and the face's file is open.
#include "ui/fontstream.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The paths must name the real files, not symbolic links to them, since fileIsOpen compares them
// as text with what /proc/self/fd resolves to.
const char* const kSans = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* const kSerifBold = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc";
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A FreeType instance for the span of one test. Declare it before any face handle:
// FT_Done_FreeType frees the faces still open in it, so a handle destroyed later would free its
// face a second time.
struct Library
{
    Library() { FT_Init_FreeType(&library); }
    ~Library() { FT_Done_FreeType(library); }
    FT_Library library = nullptr;
};

using FaceHandle = std::unique_ptr<FT_FaceRec, decltype(&FT_Done_Face)>;

// The deleter is a plain function pointer and has to be handed over with the face. A null face is
// allowed, as unique_ptr then calls no deleter.
FaceHandle own(FT_Face face)
{
    return FaceHandle(face, &FT_Done_Face);
}

// The process's open descriptors (the listing's own among them, each time).
std::vector<std::filesystem::path> openFiles()
{
    // Descriptors without a file, such as pipes and sockets, appear too, under the kernel's text
    // for them. If the folder cannot be listed, the result is empty.
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec))
        files.push_back(std::filesystem::read_symlink(fd.path(), ec));
    return files;
}

// Only the difference between two calls means something: both include the descriptor of their own
// listing, which cancels out.
int openDescriptors()
{
    return int(openFiles().size());
}

// The index of the face of `path` whose family and style are these, or -1.
FT_Long faceIndexOf(FT_Library library, const char* path, const QByteArray& family,
                    const QByteArray& style)
{
    // The index is looked up through memory faces, so that openFontFile, the code under test, has
    // no part in choosing the face it is asked for.
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const FT_Byte*>(bytes.constData());
    // Face 0 is opened only to learn how many faces the file holds; a .ttc collection has several,
    // a plain .ttf one.
    FT_Face first = nullptr;
    if (FT_New_Memory_Face(library, data, bytes.size(), 0, &first) != 0)
        return -1;
    const FT_Long faces = first->num_faces;
    FT_Done_Face(first);
    for (FT_Long i = 0; i < faces; ++i) {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, data, bytes.size(), i, &face) != 0)
            continue;
        // Compared before FT_Done_Face, because the name strings belong to the face and go with
        // it.
        const bool match = family == face->family_name && style == face->style_name;
        FT_Done_Face(face);
        if (match)
            return i;
    }
    return -1;
}

// A copy of what FreeType rendered, needed because the next load into the same face overwrites its
// glyph slot. Left at its defaults it stands for a failed load, which the caller notices by the
// advance of 0.
struct Glyph
{
    FT_Pos advance = 0;
    unsigned width = 0, rows = 0;
    int left = 0, top = 0;
    QByteArray pixels;
};

// The glyph of `code` at 12 pixels (9 points on the window's 96 dpi), rendered in grey.
Glyph render(FT_Face face, char32_t code, FT_Int32 flags)
{
    Glyph glyph;
    // A width of 0 means the same as the height. 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels.
    if (FT_Set_Pixel_Sizes(face, 0, 12) != 0 ||
        FT_Load_Char(face, code, flags | FT_LOAD_RENDER) != 0)
        return glyph;
    const FT_GlyphSlot slot = face->glyph;
    // In 64ths of a pixel, so a full-width character at 12 pixels advances 12 * 64 = 768.
    glyph.advance = slot->advance.x;
    glyph.width = slot->bitmap.width;
    glyph.rows = slot->bitmap.rows;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // Copied row by row, width bytes from each, because pitch, the distance between rows, may be
    // larger than the width. Padding bytes thus stay out of the comparison. A blank such as the
    // space has no rows and leaves pixels empty.
    for (unsigned y = 0; y < slot->bitmap.rows; ++y)
        glyph.pixels.append(reinterpret_cast<const char*>(slot->bitmap.buffer) +
                                y * slot->bitmap.pitch,
                            slot->bitmap.width);
    return glyph;
}

// Text in /proc/self/maps naming a font file, or empty.
QString mappedFontFile()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Reported as text, not as empty, so that a test comparing with QString() fails instead of
    // passing unchecked.
    if (!maps.open(QIODevice::ReadOnly))
        return QStringLiteral("(no /proc/self/maps)");
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The path is the last field of a line in maps, so the suffix is enough to tell a font
        // file.
        if (line.endsWith(".ttc") || line.endsWith(".ttf") || line.endsWith(".otf"))
            return QString::fromUtf8(line);
    }
    return {};
}

bool fileIsOpen(const char* path)
{
    const std::vector<std::filesystem::path> files = openFiles();
    return std::find(files.begin(), files.end(), std::filesystem::path(path)) != files.end();
}

} // namespace

// Qt Test runs the slots in the order declared. The drawing test stays last: Qt keeps its font
// file open afterwards, and closesItsFileWithTheFace could then find kSans open through Qt's
// descriptor and not its own.
class TestFontStream : public QObject
{
    Q_OBJECT

private slots:
    // The first two rows take different faces from one collection, so a reader that ignored the
    // index would fail at least one of them. The characters of each text must exist in that row's
    // face.
    void givesTheFacesOfTheFilesBytes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("family");
        QTest::addColumn<QByteArray>("style");
        QTest::addColumn<QString>("text");
        QTest::newRow("mono sans CJK, captions and hexadecimal")
            << kSans << QByteArray("Noto Sans Mono CJK SC") << QByteArray("Regular")
            << QStringLiteral("接收命令:01 03 04 09 C4 FF 38 CB 70 地址值范围为：1-250");
        QTest::newRow("sans CJK, the proportional face")
            << kSans << QByteArray("Noto Sans CJK SC") << QByteArray("Regular")
            << QStringLiteral("水分量程缩放系数 0.2000-5.0000");
        QTest::newRow("serif CJK bold, the buttons")
            << kSerifBold << QByteArray("Noto Serif CJK SC") << QByteArray("Bold")
            << QStringLiteral("单次循环停止水分温度 -02.00 25.00");
        QTest::newRow("DejaVu Sans, TrueType outlines")
            << kDejaVu << QByteArray("DejaVu Sans") << QByteArray("Book")
            << QStringLiteral("MODBUS Tools (T) Help (H) 9600 COM5");
    }
    void givesTheFacesOfTheFilesBytes()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, family);
        QFETCH(QByteArray, style);
        QFETCH(QString, text);
        if (!QFile::exists(path))
            QSKIP(qPrintable(path + QStringLiteral(" is not installed")));
        const Library lib;
        const QByteArray file = path.toLocal8Bit();
        const FT_Long index = faceIndexOf(lib.library, file.constData(), family, style);
        QVERIFY2(index >= 0, family + " " + style + " is not in the file");

        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // FreeType does not copy these bytes, it reads them as glyphs are loaded. They are
        // declared before memoryFace and so outlive it.
        const QByteArray bytes = in.readAll();
        FT_Face byMemory = nullptr, byStream = nullptr;
        QCOMPARE(FT_New_Memory_Face(lib.library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                    bytes.size(), index, &byMemory),
                 0);
        const FaceHandle memoryFace = own(byMemory);
        QCOMPARE(openFontFile(lib.library, file.constData(), index, &byStream), 0);
        const FaceHandle streamFace = own(byStream);

        QCOMPARE(QByteArray(byStream->family_name), family);
        QCOMPARE(QByteArray(byStream->style_name), style);
        QCOMPARE(byStream->num_glyphs, byMemory->num_glyphs);
        QCOMPARE(byStream->units_per_EM, byMemory->units_per_EM);
        int inked = 0;
        // Each text is rendered twice, since hinting reads further data from the font and changes
        // the outlines.
        for (const FT_Int32 flags : {FT_Int32(FT_LOAD_DEFAULT), FT_Int32(FT_LOAD_NO_HINTING)}) {
            for (const char32_t code : text.toUcs4()) {
                const Glyph expected = render(byMemory, code, flags);
                const Glyph got = render(byStream, code, flags);
                const QByteArray where = QByteArray::number(uint(code), 16);
                QVERIFY2(expected.advance > 0, "no glyph for U+" + where);
                QCOMPARE(got.advance, expected.advance);
                QCOMPARE(got.width, expected.width);
                QCOMPARE(got.rows, expected.rows);
                QCOMPARE(got.left, expected.left);
                QCOMPARE(got.top, expected.top);
                QVERIFY2(got.pixels == expected.pixels, "pixels of U+" + where);
                // Counts characters that left a bitmap, over both passes. The buttons' text has 23
                // characters, 2 of them spaces, which gives 2 * 21 = 42, above the 23 required
                // below.
                inked += !expected.pixels.isEmpty();
            }
        }
        QVERIFY(inked > text.size()); // not a text of blanks
    }

    // Null and empty content differ here: QByteArray() writes no file, while QByteArray("") writes
    // one of zero bytes.
    void refusesBrokenFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // written to `name`, a file, unless null
        QFile sans(QString::fromUtf8(kSans));
        QByteArray head;
        if (sans.open(QIODevice::ReadOnly))
            head = sans.read(64 * 1024);
        QTest::newRow("missing") << "missing.ttc" << QByteArray();
        QTest::newRow("a folder") << "folder" << QByteArray();
        QTest::newRow("empty") << "empty.ttf" << QByteArray("");
        QTest::newRow("text") << "text.otf" << QByteArray("5,9600\r\n");
        // The collection's header and table directories, its tables cut off.
        QTest::newRow("cut after 64 KiB") << "cut.ttc" << head;
    }
    void refusesBrokenFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        const Library lib;
        // What FreeType says of the same bytes in memory; a file that cannot be read as one
        // fails as FreeType's own FT_New_Face fails it.
        FT_Error expected = FT_Err_Cannot_Open_Resource;
        // Linux lets a folder be opened read-only, so this row asks for a refusal that does not
        // rest on a failing open.
        if (name == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else if (!content.isNull()) {
            // The file is closed at the end of this block, which writes out its buffered bytes and
            // gives back its descriptor before the count below is taken.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(content), content.size());
            FT_Face inMemory = nullptr;
            expected = FT_New_Memory_Face(lib.library,
                                          reinterpret_cast<const FT_Byte*>(content.constData()),
                                          content.size(), 0, &inMemory);
            QVERIFY2(expected != 0, "FreeType opened the broken bytes in memory");
        }
        const int before = openDescriptors();
        FT_Face face = nullptr;
        QCOMPARE(openFontFile(lib.library, path.toLocal8Bit().constData(), 0, &face), expected);
        // Callers can rely on the face pointer staying null after an error.
        QCOMPARE(face, nullptr);
        QCOMPARE(openDescriptors(), before);
    }

    void closesItsFileWithTheFace()
    {
        const Library lib;
        // Taken after the library is made, so that the differences below come from the face alone.
        const int before = openDescriptors();
        FT_Face face = nullptr;
        QCOMPARE(openFontFile(lib.library, kSans, 0, &face), 0);
        QVERIFY(fileIsOpen(kSans));
        QCOMPARE(openDescriptors(), before + 1);
        // Called directly and not through own(), because the count has to be checked after the
        // face is gone.
        FT_Done_Face(face);
        QCOMPARE(openDescriptors(), before);
    }

    void qtDrawsWithoutMappingFontFiles()
    {
        // Checks the starting state, so that a mapping found at the end can only come from the
        // drawing.
        QCOMPARE(mappedFontFile(), QString());
        QImage image(400, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is compared.
            QPainter painter(&image);
            QFont font(QStringLiteral("Noto Sans Mono CJK SC"));
            font.setPointSizeF(9);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(4, 20, QStringLiteral("接收命令: 01 03 04 09 C4"));
        }
        QImage blank(image.size(), image.format());
        blank.fill(Qt::white);
        QVERIFY(image != blank);
        // Without this the last check would prove little: a fallback face from elsewhere could
        // draw the text while kSans was never opened.
        QVERIFY2(fileIsOpen(kSans), "Qt drew with a face from another file");
        QCOMPARE(mappedFontFile(), QString());
    }
};

int main(int argc, char** argv)
{
    // Qt's fonts need a QGuiApplication before the first text is drawn. It also takes its own
    // options, such as -platform, out of argc and argv, so Qt Test does not see them.
    QGuiApplication app(argc, argv);
    TestFontStream test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fontstream.moc"
