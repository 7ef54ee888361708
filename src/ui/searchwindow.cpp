#include "ui/searchwindow.h"

#include "search/probe.h"
#include "search/resulttable.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Whole seconds, rounded up, of microseconds.
qint64 secondsOf(SearchMicros us)
{
    return (us + 999'999) / 1'000'000;
}

const QStringList kColumns{QStringLiteral("波特率"),  QStringLiteral("地址"),
                           QStringLiteral("应答"),    QStringLiteral("水分(%)"),
                           QStringLiteral("温度(℃)"), QStringLiteral("应答字节")};

} // namespace

SearchWindow::SearchWindow(SearchHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), m_host(host), m_run(host.searchPort())
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("搜索设备"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* rates = new QGroupBox(QStringLiteral("波特率"));
    auto* rateRow = new QHBoxLayout(rates);
    for (std::size_t i = 0; i < m_rates.size(); ++i) {
        const std::int32_t rate = SearchLimits::kRates[i];
        m_rates[i] = new QCheckBox(QString::number(rate));
        m_rates[i]->setObjectName(QStringLiteral("chkRate%1").arg(rate));
        m_rates[i]->setChecked(true);
        rateRow->addWidget(m_rates[i]);
    }
    rateRow->addStretch();

    auto* choices = new QGridLayout;
    m_scan = new QCheckBox(QStringLiteral("逐个地址搜索"));
    m_scan->setObjectName(QStringLiteral("chkScan"));
    m_scan->setToolTip(
        QStringLiteral("不勾选时，只在读地址的应答混杂（多台设备同时应答）时逐个地址搜索"));
    const auto spin = [](const char* name, int lo, int hi, int value) {
        auto* box = new QSpinBox;
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(lo, hi);
        box->setValue(value);
        return box;
    };
    m_first = spin("spnFirst", SearchLimits::kLowestStation, SearchLimits::kHighestStation,
                   SearchLimits::kDefaultFirstStation);
    m_last = spin("spnLast", SearchLimits::kLowestStation, SearchLimits::kHighestStation,
                  SearchLimits::kDefaultLastStation);
    m_allowance = spin("spnAllowance", SearchLimits::kMinAllowanceMs, SearchLimits::kMaxAllowanceMs,
                       SearchLimits::kDefaultAllowanceMs);
    m_allowance->setSuffix(QStringLiteral(" 毫秒"));
    m_allowance->setSingleStep(10);
    choices->addWidget(m_scan, 0, 0, 1, 4);
    choices->addWidget(new QLabel(QStringLiteral("地址范围")), 1, 0);
    choices->addWidget(m_first, 1, 1);
    choices->addWidget(new QLabel(QStringLiteral("至")), 1, 2);
    choices->addWidget(m_last, 1, 3);
    choices->addWidget(new QLabel(QStringLiteral("设备响应时间")), 2, 0);
    choices->addWidget(m_allowance, 2, 1);
    // The boxes keep their own width; the room left goes to the right.
    choices->setColumnStretch(4, 1);

    m_start = new QPushButton(QStringLiteral("开始搜索"));
    m_start->setObjectName(QStringLiteral("cmdStartSearch"));
    m_stop = new QPushButton(QStringLiteral("停止"));
    m_stop->setObjectName(QStringLiteral("cmdStopSearch"));
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(m_start);
    runRow->addWidget(m_stop);
    runRow->addStretch();

    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("barSearch"));
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(true);
    m_bar->setFormat(QString());
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lblSearchStatus"));

    m_table = new QTableWidget(0, int(kColumns.size()));
    m_table->setObjectName(QStringLiteral("tblSearchResults"));
    m_table->setHorizontalHeaderLabels(kColumns);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_use = new QPushButton(QStringLiteral("使用此设备"));
    m_use->setObjectName(QStringLiteral("cmdUseDevice"));
    m_copy = new QPushButton(QStringLiteral("复制"));
    m_copy->setObjectName(QStringLiteral("cmdCopyResults"));
    m_save = new QPushButton(QStringLiteral("保存为CSV…"));
    m_save->setObjectName(QStringLiteral("cmdSaveResults"));
    auto* resultRow = new QHBoxLayout;
    resultRow->addWidget(m_use);
    resultRow->addStretch();
    resultRow->addWidget(m_copy);
    resultRow->addWidget(m_save);

    auto* page = new QVBoxLayout(this);
    page->addWidget(rates);
    page->addLayout(choices);
    page->addLayout(runRow);
    page->addWidget(m_bar);
    page->addWidget(m_status);
    page->addWidget(m_table, 1);
    page->addLayout(resultRow);
    resize(640, 480);

    connect(m_start, &QPushButton::clicked, this, [this] { startSearch(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { stop(); });
    connect(m_use, &QPushButton::clicked, this, &SearchWindow::useSelected);
    connect(m_copy, &QPushButton::clicked, this, &SearchWindow::copyResults);
    connect(m_save, &QPushButton::clicked, this, &SearchWindow::saveResults);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &SearchWindow::updateButtons);
    connect(&m_run, &SearchRun::progressed, this, &SearchWindow::refresh);
    connect(&m_run, &SearchRun::finished, this, &SearchWindow::onFinished);
    updateButtons();
}

void SearchWindow::closeEvent(QCloseEvent* event)
{
    m_run.cancel();
    QWidget::closeEvent(event);
}

SearchWindow::~SearchWindow()
{
    // The port goes back to the main window before this window's parts go.
    m_run.cancel();
}

bool SearchWindow::startSearch()
{
    if (m_run.running())
        return false;
    std::vector<std::int32_t> chosen;
    for (std::size_t i = 0; i < m_rates.size(); ++i) {
        if (m_rates[i]->isChecked())
            chosen.push_back(SearchLimits::kRates[i]);
    }
    SearchPlan plan;
    plan.rates = rateOrder(chosen, m_host.portRate());
    plan.scanStations = m_scan->isChecked();
    plan.firstStation = m_first->value();
    plan.lastStation = m_last->value();
    plan.allowanceMs = m_allowance->value();
    if (const std::string_view error = planError(plan); !error.empty()) {
        m_status->setText(QString::fromUtf8(error.data(), qsizetype(error.size())));
        return false;
    }
    if (!m_host.takePortForSearch()) {
        m_status->setText(QStringLiteral("串口未打开，请先在主窗口选择串口"));
        return false;
    }
    m_table->setRowCount(0);
    m_shownRows = 0;
    if (!m_run.start(plan, m_host.portRate(), [this] { m_host.givePortBack(); })) {
        m_host.givePortBack();
        m_status->setText(QStringLiteral("串口未打开，请先在主窗口选择串口"));
        return false;
    }
    updateButtons();
    // "At most": the waits alone are a floor; each probe also keeps the line silent before it,
    // counted here at the slowest chosen rate.
    const SearchProgress start = m_run.progress();
    const std::int32_t slowest = *std::min_element(plan.rates.begin(), plan.rates.end());
    const SearchMicros most = start.left + (start.total - start.done) * interFrameSilence(slowest);
    m_status->setText(QStringLiteral("正在搜索，预计最多 %1 秒").arg(secondsOf(most)));
    refresh();
    return true;
}

void SearchWindow::refresh()
{
    const SearchEngine* engine = m_run.engine();
    if (engine == nullptr)
        return;
    const SearchProgress p = m_run.progress();
    if (p.total > 0)
        m_bar->setValue(int(1000LL * p.done / p.total));
    if (m_run.running()) {
        const QString station = p.kind == ProbeKind::AddressRead
                                    ? QStringLiteral("读地址")
                                    : QStringLiteral("地址 %1").arg(p.station);
        m_bar->setFormat(QStringLiteral("%1 波特  %2  %3/%4  剩余约 %5 秒")
                             .arg(p.rate)
                             .arg(station)
                             .arg(p.done)
                             .arg(p.total)
                             .arg(secondsOf(p.left)));
    }
    // A found station's values arrive with the probe after its row: the last row is refreshed.
    const auto& findings = engine->findings();
    const int from = std::max(0, m_shownRows - 1);
    m_table->setRowCount(int(findings.size()));
    for (int row = from; row < int(findings.size()); ++row)
        fillRow(row, findings[std::size_t(row)]);
    m_shownRows = int(findings.size());
}

void SearchWindow::fillRow(int row, const SearchFinding& finding)
{
    const ResultRow r = resultRow(finding);
    const std::array<std::string, 6> cells{r.rate,     r.station,     r.answer,
                                           r.moisture, r.temperature, r.bytes};
    for (int c = 0; c < int(cells.size()); ++c) {
        QTableWidgetItem* item = m_table->item(row, c);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            m_table->setItem(row, c, item);
        }
        item->setText(qs(cells[std::size_t(c)]));
    }
    // The rate and station, for 使用此设备; none for a row that names no station.
    m_table->item(row, 0)->setData(Qt::UserRole, finding.rate);
    m_table->item(row, 1)->setData(Qt::UserRole, finding.judgement.station
                                                     ? QVariant(int(*finding.judgement.station))
                                                     : QVariant());
}

void SearchWindow::onFinished()
{
    refresh();
    const SearchEngine* engine = m_run.engine();
    const int found = engine ? int(engine->findings().size()) : 0;
    QString status;
    if (!m_run.failure().isEmpty())
        status = m_run.failure();
    else if (engine && engine->cancelled())
        status = QStringLiteral("搜索已停止");
    if (found == 0)
        status = status.isEmpty() ? QStringLiteral("未找到设备")
                                  : status + QStringLiteral("，未找到设备");
    else
        status = (status.isEmpty() ? QString() : status + QStringLiteral("，")) +
                 QStringLiteral("共 %1 条结果").arg(found);
    m_status->setText(status);
    m_bar->setFormat(engine && engine->cancelled() ? QStringLiteral("已停止")
                                                   : QStringLiteral("完成"));
    if (engine && !engine->cancelled())
        m_bar->setValue(m_bar->maximum());
    updateButtons();
    emit searchFinished();
}

void SearchWindow::updateButtons()
{
    const bool running = m_run.running();
    m_start->setEnabled(!running);
    m_stop->setEnabled(running);
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    const int row = selected.isEmpty() ? -1 : selected.first()->row();
    const bool named =
        row >= 0 && m_table->item(row, 1) && m_table->item(row, 1)->data(Qt::UserRole).isValid();
    m_use->setEnabled(!running && named);
    m_copy->setEnabled(m_table->rowCount() > 0);
    m_save->setEnabled(m_table->rowCount() > 0);
}

void SearchWindow::useSelected()
{
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty() || m_run.running())
        return;
    const int row = selected.first()->row();
    const QVariant station = m_table->item(row, 1)->data(Qt::UserRole);
    if (!station.isValid())
        return;
    m_host.useDevice(m_table->item(row, 0)->data(Qt::UserRole).toInt(), station.toInt());
}

QString SearchWindow::resultsCsvText() const
{
    const SearchEngine* engine = m_run.engine();
    return engine ? qs(resultsCsv(engine->findings())) : QString();
}

void SearchWindow::copyResults()
{
    QApplication::clipboard()->setText(resultsCsvText());
}

void SearchWindow::saveResults()
{
    // Opened, not run: the window and a running search go on while it is up.
    auto* dialog = new QFileDialog(this, QStringLiteral("保存搜索结果"), QString(),
                                   QStringLiteral("CSV 文件 (*.csv)"));
    dialog->setObjectName(QStringLiteral("dlgSaveSearch"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->selectFile(QStringLiteral("搜索结果.csv"));
    connect(dialog, &QFileDialog::fileSelected, this, &SearchWindow::saveTo);
    dialog->open();
}

void SearchWindow::saveTo(const QString& path)
{
    QSaveFile file(path);
    // A byte-order mark, so that spreadsheet programs read the Chinese headings as UTF-8.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + resultsCsvText().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        QMessageBox::warning(this, QStringLiteral("搜索设备"),
                             QStringLiteral("无法保存文件 %1（%2）").arg(path, file.errorString()));
    }
}
