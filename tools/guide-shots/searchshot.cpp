// qx-search-shot DOCS_DIR: the user guide's picture of 搜索设备 after a search that found two
// sensors, taken from the real windows on the simulated sensor: station 2 at 9600 and station 30
// at 4800, the tool at 9600.
#include "demofolder.h"
#include "simprocess.h"
#include "ui/fonts.h"
#include "ui/mainwindow.h"
#include "ui/searchwindow.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installFonts(app);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qx-search-shot DOCS_DIR\n");
        return 2;
    }
    const QString docs = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    SimProcess sim;
    if (!startDemoFolder(dir, sim, {"--fixed", "--station", "2,30", "--baud", "9600,4800"}))
        return 1;

    MainWindow window(dir.path().toStdString());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    SearchWindow& search = window.showSearch();
    if (!QTest::qWaitForWindowExposed(&search))
        return 1;
    QSignalSpy done(&search, &SearchWindow::searchFinished);
    QTest::mouseClick(search.findChild<QPushButton*>("cmdStartSearch"), Qt::LeftButton);
    if (!done.wait(30000)) {
        std::fprintf(stderr, "the search did not end\n");
        return 1;
    }
    auto* table = search.findChild<QTableWidget*>("tblSearchResults");
    if (table->rowCount() != 2) {
        std::fprintf(stderr, "the search found %d rows, not 2\n", table->rowCount());
        return 1;
    }
    // Beside the main window it takes what the screen leaves; the picture shows it at its own size.
    search.resize(720, 460);
    table->resizeColumnsToContents();
    table->selectRow(0);
    QTest::qWait(100);
    const QString path = QDir(docs).filePath("search.png");
    if (!search.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
