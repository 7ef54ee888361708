#include "ui/guidewindow.h"

#include "ui/pictures.h"
#include "ui/windowtexts.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

std::filesystem::path guideFile(const std::filesystem::path& programDir)
{
    const std::filesystem::path candidates[] = {
        programDir / "docs" / "guide.md",
        // The Debian package: the tool in /usr/bin, the guide in the package's data folder.
        programDir.parent_path() / "share" / "qx7719k-tool" / "docs" / "guide.md",
        std::filesystem::path(QX_SOURCE_DIR) / "docs" / "guide.md",
    };
    for (const auto& candidate : candidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    return {};
}

GuideWindow::GuideWindow(const std::filesystem::path& programDir, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("guideWindow"));
    setWindowTitle(QStringLiteral("使用说明 - ") +
                   QString::fromUtf8(kApplicationTitle.data(),
                                     static_cast<qsizetype>(kApplicationTitle.size())));
    setWindowIcon(toolIcon());
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("guideText"));
    m_browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    // Wide enough for the window's screenshot beside a margin.
    resize(940, 720);

    const std::filesystem::path guide = guideFile(programDir);
    if (guide.empty()) {
        m_browser->setPlainText(
            QStringLiteral("找不到使用说明：") +
            QString::fromStdString((programDir / "docs" / "guide.md").string()));
        return;
    }
    // A file URL, so that the screenshots are found beside the guide.
    m_browser->setSource(QUrl::fromLocalFile(QString::fromStdString(guide.string())),
                         QTextDocument::MarkdownResource);
}
