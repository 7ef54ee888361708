#include "ui/monitorwindow.h"

#include "fileio/atomicfile.h"
#include "fileio/failurereason.h"
#include "linemonitor/rowtext.h"
#include "ui/monitorfeed.h"
#include "ui/toolsettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace {

QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QString kGeometryKey = QStringLiteral("monitor/geometry");
const QString kTimeoutKey = QStringLiteral("monitor/timeoutMs");

QString statsText(const TrafficStats& s)
{
    return QStringLiteral(
               "请求 %1　正常应答 %2　CRC错误 %3　异常应答 %4　站号或长度不符 %5　无应答 %6")
        .arg(s.requests)
        .arg(s.goodReplies)
        .arg(s.crcErrors)
        .arg(s.exceptions)
        .arg(s.wrongStationOrLength)
        .arg(s.noReply);
}

// The statistics line may wrap only between its terms, never inside one ("CRC错 / 误"): within
// a term every character is held to the next by U+2060 WORD JOINER, and the space before its
// number is a no-break space. The ideographic spaces between the terms stay break points.
QString unbreakableTerms(const QString& line)
{
    QString out;
    const QStringList terms = line.split(QChar(0x3000));
    for (qsizetype t = 0; t < terms.size(); ++t) {
        if (t > 0)
            out += QChar(0x3000);
        for (qsizetype i = 0; i < terms[t].size(); ++i) {
            if (i > 0)
                out += QChar(0x2060);
            out += terms[t][i] == QLatin1Char(' ') ? QChar(0x00A0) : terms[t][i];
        }
    }
    return out;
}

// The line as words again, for the clipboard.
QString plainTerms(QString shown)
{
    return shown.remove(QChar(0x2060)).replace(QChar(0x00A0), QLatin1Char(' '));
}

QPushButton* addButton(QHBoxLayout* row, const QString& text, const char* name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    row->addWidget(button);
    return button;
}

} // namespace

// Holds the statistics label apart from the window's layout. A label's new text asks its
// parent's layout to run again, which here would be the whole window's, once a second; held
// here, a new count only repaints the line, and the window is laid out again only when the text
// needs another number of lines at its width.
class MonitorWindow::StatsLine : public QWidget
{
public:
    explicit StatsLine(QLabel* label) : m_label(label)
    {
        label->setParent(this);
        setSizePolicy(label->sizePolicy());
    }

    QSize sizeHint() const override { return m_label->sizeHint(); }
    QSize minimumSizeHint() const override { return m_label->minimumSizeHint(); }
    bool hasHeightForWidth() const override { return m_label->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return m_label->heightForWidth(width); }

    // After a new text. A text that fits one line at this width, as the one before did, needs
    // no new layout.
    void fit()
    {
        const bool oneLine = m_label->fontMetrics().horizontalAdvance(m_label->text()) <=
                             m_label->contentsRect().width();
        if (oneLine && m_oneLine)
            return;
        m_oneLine = oneLine;
        const int need = m_label->heightForWidth(width());
        if (need != m_need) {
            m_need = need;
            updateGeometry();
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        m_label->setGeometry(rect());
        m_need = m_label->heightForWidth(width());
        m_oneLine = false;
        QWidget::resizeEvent(event);
    }

private:
    QLabel* m_label;
    int m_need = -1;
    bool m_oneLine = false;
};

MonitorWindow::MonitorWindow(MonitorFeed& feed, QWidget* parent) : QWidget(parent), m_feed(feed)
{
    setObjectName(QStringLiteral("monitorWindow"));
    setWindowTitle(QStringLiteral("通信监视"));
    setWindowFlag(Qt::Window);
    // Closing the main window ends the tool even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* statsRow = new QHBoxLayout;
    // Plain text, not selectable: its menu copies it instead.
    m_stats = new QLabel;
    m_stats->setObjectName(QStringLiteral("lblTrafficStats"));
    m_stats->setTextFormat(Qt::PlainText);
    m_stats->setAutoFillBackground(true);
    m_stats->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copyStats = new QAction(QStringLiteral("复制统计"), m_stats);
    connect(copyStats, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(plainTerms(m_stats->text())); });
    m_stats->addAction(copyStats);
    // Its width does not hold the window's narrowest size, and a new count needs no new layout.
    m_stats->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_stats->setWordWrap(true);
    m_statsLine = new StatsLine(m_stats);
    statsRow->addWidget(m_statsLine, 1);
    m_latency = new QLabel;
    m_latency->setObjectName(QStringLiteral("lblLatencyStatus"));
    statsRow->addWidget(m_latency);
    QPushButton* reset = addButton(statsRow, QStringLiteral("统计清零"), "cmdResetStats");

    auto* handling = new QHBoxLayout;
    m_pause = addButton(handling, QStringLiteral("暂停"), "cmdPause");
    m_pause->setCheckable(true);
    QPushButton* clear = addButton(handling, QStringLiteral("清除"), "cmdClear");
    QPushButton* copy = addButton(handling, QStringLiteral("复制"), "cmdCopy");
    QPushButton* save = addButton(handling, QStringLiteral("保存…"), "cmdSave");
    handling->addSpacing(16);
    handling->addWidget(new QLabel(QStringLiteral("应答超时(ms)")));
    m_timeout = new QSpinBox;
    m_timeout->setObjectName(QStringLiteral("spinTimeout"));
    m_timeout->setRange(10, 60000);
    m_timeout->setSingleStep(100);
    m_timeout->setValue(m_feed.timeoutMs());
    handling->addWidget(m_timeout);
    handling->addStretch(1);

    m_view = new QTableView;
    m_view->setObjectName(QStringLiteral("tblTraffic"));
    m_view->setModel(&m_feed.model());
    m_view->setShowGrid(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setWordWrap(false);
    m_view->setAlternatingRowColors(false);
    // Fixed row heights and column widths: a hundred thousand rows cost no measuring.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {13, 8, 4, 5, 6, 36};
    for (int c = 0; c < 6; ++c)
        m_view->setColumnWidth(c, widths[c] * digit + 12);
    auto* copyAction = new QAction(m_view);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_view->addAction(copyAction);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(statsRow);
    layout->addLayout(handling);
    layout->addWidget(m_view, 1);

    // The line is shown as it changes, with the rows' batches, not once a frame.
    m_statsTimer = new QTimer(this);
    m_statsTimer->setSingleShot(true);
    m_statsTimer->setInterval(TrafficModel::kPublishMs);
    connect(m_statsTimer, &QTimer::timeout, this, &MonitorWindow::updateStats);
    connect(&m_feed, &MonitorFeed::statsChanged, this, [this] {
        if (isVisible() && !m_statsTimer->isActive())
            m_statsTimer->start();
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        m_feed.resetStats();
        updateStats();
    });
    connect(m_pause, &QPushButton::toggled, this, [this](bool on) {
        m_feed.model().setPaused(on);
        m_pause->setText(on ? QStringLiteral("继续") : QStringLiteral("暂停"));
        if (!on)
            m_view->scrollToBottom();
    });
    connect(clear, &QPushButton::clicked, this, [this] { m_feed.model().clear(); });
    connect(copy, &QPushButton::clicked, this, &MonitorWindow::copySelection);
    connect(copyAction, &QAction::triggered, this, &MonitorWindow::copySelection);
    connect(save, &QPushButton::clicked, this, &MonitorWindow::saveWithDialog);
    connect(m_timeout, &QSpinBox::valueChanged, this, [this](int ms) {
        m_feed.setTimeoutMs(ms);
        toolSettings().setValue(kTimeoutKey, ms);
    });
    // New rows follow the bottom only while the user has not scrolled away from it.
    QScrollBar* bar = m_view->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { m_stuckToBottom = value >= bar->maximum(); });
    connect(&m_feed.model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_stuckToBottom && isVisible())
            m_view->scrollToBottom();
    });

    resize(900, 420);
    QSettings settings = toolSettings();
    m_storedPlace = restoreGeometry(settings.value(kGeometryKey).toByteArray());
    const int timeout = settings.value(kTimeoutKey, m_feed.timeoutMs()).toInt();
    if (timeout >= m_timeout->minimum() && timeout <= m_timeout->maximum())
        m_timeout->setValue(timeout);
    updateStats();
}

MonitorWindow::~MonitorWindow()
{
    m_feed.setKeepingRows(false);
}

void MonitorWindow::setLatencyStatus(const QString& text)
{
    m_latency->setText(text);
}

void MonitorWindow::showEvent(QShowEvent* event)
{
    m_feed.setKeepingRows(true);
    updateStats();
    QWidget::showEvent(event);
}

void MonitorWindow::hideEvent(QHideEvent* event)
{
    // Minimised it still keeps its rows; closed it only counts.
    if (!isMinimized()) {
        m_feed.setKeepingRows(false);
        saveGeometryToSettings();
    }
    QWidget::hideEvent(event);
}

void MonitorWindow::updateStats()
{
    if (!isVisible())
        return;
    m_stats->setText(unbreakableTerms(statsText(m_feed.stats())));
    m_statsLine->fit();
}

void MonitorWindow::saveGeometryToSettings() const
{
    toolSettings().setValue(kGeometryKey, saveGeometry());
}

QString MonitorWindow::selectedRowsText() const
{
    std::set<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    QStringList lines;
    for (int r : rows) {
        if (const TrafficRow* row = m_feed.model().rowAt(r))
            lines << qs(textLine(*row));
    }
    return lines.join(QLatin1Char('\n'));
}

void MonitorWindow::copySelection()
{
    const QString text = selectedRowsText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

bool MonitorWindow::saveRows(const QString& path, SaveFormat format, QString* error) const
{
    // Written beside the target and renamed over it: a save that fails leaves the old file whole.
    AtomicFile file;
    int failure = file.begin(QFile::encodeName(path).toStdString());
    const RowRing& ring = m_feed.model().ring();
    const bool csv = format == SaveFormat::Csv;
    std::string out = csv ? "\xEF\xBB\xBF" + csvHeader() : textHeader();
    out += csv ? "\r\n" : "\n";
    for (std::size_t i = 0; failure == 0 && i < ring.size(); ++i) {
        out += csv ? csvLine(ring.at(i)) : textLine(ring.at(i));
        out += csv ? "\r\n" : "\n";
        // Written in pieces, so a full ring never needs its whole text in memory.
        if (out.size() > (1 << 20)) {
            failure = file.write(out);
            out.clear();
        }
    }
    if (failure == 0)
        failure = file.write(out);
    if (failure == 0)
        failure = file.commit();
    if (failure != 0 && error)
        *error = QString::fromStdString(failureReason(failure));
    return failure == 0;
}

void MonitorWindow::saveWithDialog()
{
    QString filter;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("保存监视记录"), QStringLiteral("通信监视.txt"),
        QStringLiteral("文本文件 (*.txt);;CSV 文件 (*.csv)"), &filter);
    if (path.isEmpty())
        return;
    const SaveFormat format = filter.contains(QLatin1String("csv")) ||
                                      path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
                                  ? SaveFormat::Csv
                                  : SaveFormat::Text;
    QString error;
    if (!saveRows(path, format, &error))
        QMessageBox::warning(this, QStringLiteral("通信监视"),
                             QStringLiteral("无法保存到 %1：%2").arg(path, error));
}
