// 搜索设备: its own top-level window that searches the line for sensors of unknown rate and
// address. The user picks the rates, the station scan, the range and the allowance, starts with
// 开始搜索 and stops with 停止; a progress bar names the rate and station being probed and the
// time left; the results table can be copied or saved as CSV, and 使用此设备 hands the selected
// row's rate and station to the main window. While it searches it owns the port (SearchRun); it
// changes nothing in the main window except on 使用此设备.
#pragma once

#include "ui/searchhost.h"
#include "ui/searchrun.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

class SearchWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SearchWindow(SearchHost& host, QWidget* parent = nullptr);
    ~SearchWindow() override;

    bool searching() const { return m_run.running(); }
    // The kind of the probe under way (or the last one).
    ProbeKind probeKind() const { return m_run.progress().kind; }
    // What 停止 does; also when the main window needs its port back.
    void stop() { m_run.cancel(); }
    // What 开始搜索 does with the choices shown; false when refused (the reason is in the status).
    bool startSearch();
    // The results as CSV, as 复制 and 保存 give them.
    QString resultsCsvText() const;

signals:
    void searchFinished();

protected:
    // Closing the window stops its search: a hidden search would keep the port from the user.
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();
    void onFinished();
    void fillRow(int row, const SearchFinding& finding);
    void useSelected();
    void copyResults();
    void saveResults();
    void saveTo(const QString& path);
    void updateButtons();

    SearchHost& m_host;
    SearchRun m_run;
    std::array<QCheckBox*, 4> m_rates{};
    QCheckBox* m_scan = nullptr;
    QSpinBox* m_first = nullptr;
    QSpinBox* m_last = nullptr;
    QSpinBox* m_allowance = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_use = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_save = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_status = nullptr;
    QTableWidget* m_table = nullptr;
    int m_shownRows = 0;
};
