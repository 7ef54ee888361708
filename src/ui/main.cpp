// Placeholder start-up until the main window lands: shows an empty window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("QX7719K水分温度传感器工具软件"));
    w.show();
    return app.exec();
}
