// The 使用说明 window: the user guide (docs/guide.md beside the tool, or for the tool in
// PREFIX/bin PREFIX/share/qx7719k-tool/docs/guide.md, with its screenshots) rendered from Markdown
// by Qt, in a top-level window of its own that only shows text. A tool run from its build folder,
// where no guide lies beside it, shows the guide of the source tree it was built from.
#pragma once

#include <QWidget>

#include <filesystem>

class QTextBrowser;

// The guide the window shows for a tool in programDir: the installed copy when it exists (the
// folder's, else the system prefix's), else the source tree's; empty when none exists.
std::filesystem::path guideFile(const std::filesystem::path& programDir);

class GuideWindow : public QWidget
{
    Q_OBJECT

public:
    explicit GuideWindow(const std::filesystem::path& programDir, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser = nullptr;
};
