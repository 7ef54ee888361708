/*
 * Draws the feed's moisture and temperature against time, reads out the point nearest the mouse,
 * and starts and stops the recording. The view either follows the newest point, as wide as the
 * chosen span, or stays where a drag or the wheel put it. Redraws of the curves go through one
 * single-shot timer, so a burst of points or mouse moves ends in a single pass from visibleRange()
 * over decimate() to the replot. The feed's times are in milliseconds, the plot's keys in seconds.
 * The feed must outlive the window, which clears its callbacks there on destruction.
 */
#include "ui/trendwindow.h"

#include "trend/csvrow.h"
#include "trend/decimate.h"
#include "trend/timeview.h"
#include "ui/toolsettings.h"
#include "ui/trendfeed.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <cmath>
#include <limits>

namespace {

// Indexed by the range box, so the order must match the items added there; the 0 at the end means
// all points held.
constexpr std::int64_t kSpanMs[] = {60'000, 600'000, 3'600'000, 0};
const QColor kMoistureColour(0, 90, 200);
const QColor kTemperatureColour(210, 40, 30);

QString number(double v)
{
    return QString::number(v, 'f', 2); // always a dot
}

QString statsText(const char* name, const trend::SpanStats& s, const char* unit)
{
    if (s.count == 0)
        return QString::fromUtf8(name) + QStringLiteral(" —");
    const QString u = QString::fromUtf8(unit);
    return QString::fromUtf8(name) + QStringLiteral(" 最小 ") + number(s.min) + u +
           QStringLiteral(" 最大 ") + number(s.max) + u + QStringLiteral(" 平均 ") +
           number(s.mean) + u;
}

QString timeText(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

void setValues(QCPGraph* graph, const trend::PlotSeries& s)
{
    QVector<QCPGraphData> data(static_cast<qsizetype>(s.keys.size()));
    for (std::size_t i = 0; i < s.keys.size(); ++i)
        data[static_cast<qsizetype>(i)] = QCPGraphData(s.keys[i], s.values[i]);
    // The true tells QCustomPlot that the keys are sorted already, so it does not sort them:
    // decimate() has to deliver them in ascending order.
    graph->data()->set(data, true);
}

// The series' own range with a margin, so a flat line sits inside the plot and not on its edge.
void fitValues(QCPAxis* axis, const trend::PlotSeries& s)
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (double v : s.values) {
        // NaN is QCustomPlot's mark for a gap in a line and is no value to fit the axis to.
        if (!std::isnan(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Without a single usable value lo is still +infinity and hi -infinity; the axis then keeps
    // the range it has.
    if (lo > hi)
        return;
    // Values from 25.00 to 27.00 get a margin of 0.16. A flat line at 25.34 gets the least margin,
    // 0.05, and so an axis from 25.29 to 25.39.
    const double margin = std::max((hi - lo) * 0.08, 0.05);
    axis->setRange(lo - margin, hi + margin);
}

} // namespace

TrendWindow::TrendWindow(TrendFeed& feed, QWidget* parent)
    : QWidget(parent, Qt::Window), m_feed(feed)
{
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(QStringLiteral("数据曲线"));
    // Left open, this window does not keep the application running once the others are closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_span = new QComboBox(this);
    m_span->setObjectName(QStringLiteral("cboSpan"));
    m_span->addItems({QStringLiteral("1 分钟"), QStringLiteral("10 分钟"), QStringLiteral("1 小时"),
                      QStringLiteral("全部")});
    m_follow = new QPushButton(QStringLiteral("跟随最新"), this);
    m_follow->setObjectName(QStringLiteral("cmdFollow"));
    m_follow->setEnabled(false);
    m_record = new QPushButton(QStringLiteral("开始记录"), this);
    m_record->setObjectName(QStringLiteral("cmdRecord"));

    m_plot = new QCustomPlot(this);
    m_plot->setObjectName(QStringLiteral("plotTrend"));
    m_plot->setMinimumSize(480, 280);
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss"));
    m_plot->xAxis->setTicker(ticker);
    m_plot->xAxis->setLabel(QStringLiteral("时间"));
    m_plot->yAxis->setLabel(QStringLiteral("水分 (%)"));
    m_plot->yAxis2->setLabel(QStringLiteral("温度 (℃)"));
    m_plot->yAxis2->setVisible(true);
    m_plot->yAxis->setLabelColor(kMoistureColour);
    m_plot->yAxis->setTickLabelColor(kMoistureColour);
    m_plot->yAxis2->setLabelColor(kTemperatureColour);
    m_plot->yAxis2->setTickLabelColor(kTemperatureColour);
    QCPGraph* moisture = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis);
    moisture->setName(QStringLiteral("水分 (%)"));
    moisture->setPen(QPen(kMoistureColour, 1));
    QCPGraph* temperature = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis2);
    temperature->setName(QStringLiteral("温度 (℃)"));
    temperature->setPen(QPen(kTemperatureColour, 1));
    m_plot->legend->setVisible(true);
    // Unsmoothed lines draw in about two thirds of the time, and stay clear at one pixel.
    moisture->setAntialiased(false);
    temperature->setAntialiased(false);
    m_plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // Mouse moves act on time alone: the value axes are fitted again at each redraw, which would
    // undo a vertical drag.
    m_plot->axisRect()->setRangeDrag(Qt::Horizontal);
    m_plot->axisRect()->setRangeZoom(Qt::Horizontal);
    m_cursorLine = new QCPItemStraightLine(m_plot);
    m_cursorLine->setPen(QPen(Qt::gray, 1, Qt::DashLine));
    m_cursorLine->setVisible(false);
    m_plot->installEventFilter(this);

    m_cursor = new QLabel(QStringLiteral("光标：—"), this);
    m_cursor->setObjectName(QStringLiteral("lblCursor"));
    m_stats = new QLabel(this);
    m_stats->setObjectName(QStringLiteral("lblStats"));
    m_recordState = new QLabel(QStringLiteral("未记录"), this);
    m_recordState->setObjectName(QStringLiteral("lblRecord"));
    m_recordState->setTextFormat(Qt::PlainText);
    for (QLabel* label : {m_cursor, m_stats, m_recordState})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("时间范围："), this));
    top->addWidget(m_span);
    top->addWidget(m_follow);
    top->addStretch(1);
    top->addWidget(m_record);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_plot, 1);
    layout->addWidget(m_cursor);
    layout->addWidget(m_stats);
    layout->addWidget(m_recordState);

    m_recordTimer = new QTimer(this);
    m_recordTimer->setInterval(500);
    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setSingleShot(true);
    connect(m_redrawTimer, &QTimer::timeout, this, [this] { redraw(); });

    connect(m_span, &QComboBox::currentIndexChanged, this, [this] { follow(); });
    connect(m_follow, &QPushButton::clicked, this, [this] { follow(); });
    connect(m_record, &QPushButton::clicked, this, [this] { recordClicked(); });
    connect(m_plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { showCursor(e); });
    // Only the mouse moves the time axis outside a redraw: a drag or the wheel. A click that
    // moves nothing keeps the following.
    connect(m_plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange& range) {
                if (m_inRedraw)
                    return;
                if (keepViewInLimits(range))
                    return; // the range set within the limits has come through here already
                stopFollowing();
                scheduleRedraw();
            });
    connect(m_recordTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            showRecordState();
    });
    m_feed.setOnPoint([this] { pointAdded(); });
    m_feed.setOnRecordingFailed([this](const trend::RecordError& e) {
        recordingFailed(QString::fromStdString(e.message()));
    });

    QSettings settings = toolSettings(); // the window's place and size are under trend/
    if (!restoreGeometry(settings.value(QStringLiteral("trend/geometry")).toByteArray()))
        resize(960, 600);
    // A recording belongs to the feed and may have been started before this window was made, so
    // the button and the timer take up its state here.
    if (m_feed.recorder().isOpen()) {
        m_record->setText(QStringLiteral("停止记录"));
        m_recordTimer->start();
    }
    showRecordState();
}

// The feed's callbacks capture this, so they must be gone before the window is. The recorder is
// left alone: a running recording goes on without the window.
TrendWindow::~TrendWindow()
{
    m_feed.setOnPoint({});
    m_feed.setOnRecordingFailed({});
}

void TrendWindow::setSpan(Span span)
{
    // setCurrentIndex() signals only a change, so follow() is called here as well, for the case
    // that the span was chosen already and the view had been dragged away.
    m_span->setCurrentIndex(static_cast<int>(span));
    follow();
}

// The axis is not moved here: with m_following set, the redraw takes its range from the newest
// point again.
void TrendWindow::follow()
{
    m_following = true;
    m_follow->setEnabled(false);
    scheduleRedraw();
}

void TrendWindow::stopFollowing()
{
    m_following = false;
    m_follow->setEnabled(true);
}

// When not following, the range is the axis's own, rounded outwards to whole milliseconds so that
// no point at its edges is lost. When following, it ends at the newest point, or at the present
// time while the ring is empty.
void TrendWindow::visibleRange(std::int64_t& fromMs, std::int64_t& toMs) const
{
    if (!m_following) {
        fromMs = static_cast<std::int64_t>(std::floor(m_plot->xAxis->range().lower * 1000));
        toMs = static_cast<std::int64_t>(std::ceil(m_plot->xAxis->range().upper * 1000));
        return;
    }
    const trend::TrendRing& ring = m_feed.ring();
    toMs = ring.empty() ? m_feed.nowMs() : ring.back().timeMs;
    // currentIndex() is -1 when nothing is selected; the clamp keeps that inside the table.
    const std::int64_t span = kSpanMs[std::clamp(m_span->currentIndex(), 0, 3)];
    if (span > 0)
        fromMs = toMs - span;
    else
        fromMs = ring.empty() ? toMs - kSpanMs[0] : ring.at(0).timeMs;
    if (toMs - fromMs < 1000)
        fromMs = toMs - 1000; // a lone point still gets a second of axis
}

// Returns true when it had to replace the range. Its setRange() raises rangeChanged again, and
// that inner call finds the range within the limits, stops the following and schedules the redraw,
// which leaves the outer call nothing to do. This relies on limitView() giving back unchanged a
// range it has limited before; otherwise the calls would go on nesting.
bool TrendWindow::keepViewInLimits(const QCPRange& range)
{
    const trend::TrendRing& ring = m_feed.ring();
    // An empty ring is passed to limitView() as a reversed pair, from 1 to 0.
    const double first = ring.empty() ? 1 : ring.at(0).timeMs / 1000.0;
    const double last = ring.empty() ? 0 : ring.back().timeMs / 1000.0;
    // As wide as the points held, or the chosen span where that is wider.
    const double chosen = kSpanMs[std::clamp(m_span->currentIndex(), 0, 3)] / 1000.0;
    // With 20 s of points and 10 minutes chosen, the widest view is 600 s. With all points chosen,
    // the span counts as 0 and the minute in front of the table holds until the points cover more.
    const double widest = std::max({last - first, chosen, kSpanMs[0] / 1000.0});
    const trend::TimeView limited =
        trend::limitView({range.lower, range.upper}, first, last, widest);
    if (limited == trend::TimeView{range.lower, range.upper})
        return false;
    m_plot->xAxis->setRange(limited.lower, limited.upper);
    return true;
}

void TrendWindow::redraw()
{
    m_redrawTimer->stop();
    // Started before the drawing, so the time a redraw takes counts towards the wait that
    // schedulePointRedraw() works out.
    m_sinceRedraw.start();
    std::int64_t from = 0;
    std::int64_t to = 0;
    visibleRange(from, to);
    // Before the first layout the plot may have no width; at least one column is asked for, which
    // also keeps a zero out of the division in schedulePointRedraw().
    const trend::PlotSpan span =
        trend::decimate(m_feed.ring(), from, to, std::max(1, m_plot->axisRect()->width()));
    // Without the flag the setRange() below would come back through rangeChanged as if the mouse
    // had moved the axis, and end the following.
    m_inRedraw = true;
    setValues(m_plot->graph(0), span.moisture);
    setValues(m_plot->graph(1), span.temperature);
    // When not following, the axis stays as the mouse left it; from and to are rounded outwards,
    // and writing them back could widen it.
    if (m_following)
        m_plot->xAxis->setRange(from / 1000.0, to / 1000.0);
    auto* ticker = static_cast<QCPAxisTickerDateTime*>(m_plot->xAxis->ticker().data());
    ticker->setDateTimeFormat(QString::fromLatin1(trend::tickFormat((to - from) / 1000.0)));
    fitValues(m_plot->yAxis, span.moisture);
    fitValues(m_plot->yAxis2, span.temperature);
    m_inRedraw = false;
    m_stats->setText(QStringLiteral("可见范围（%1 个点）：").arg(span.moistureStats.count) +
                     statsText("水分", span.moistureStats, " %") + QStringLiteral("；") +
                     statsText("温度", span.temperatureStats, " ℃"));
    m_plot->replot(QCustomPlot::rpImmediateRefresh);
}

void TrendWindow::scheduleRedraw(int delayMs)
{
    // Nothing is drawn for a hidden window; showEvent() asks for a redraw that catches up on all
    // that was missed.
    if (!isVisible())
        return;
    // A redraw already due sooner stands; one due later is brought forward.
    if (m_redrawTimer->isActive() && m_redrawTimer->remainingTime() <= delayMs)
        return;
    m_redrawTimer->start(delayMs);
}

void TrendWindow::schedulePointRedraw()
{
    // A new point moves the picture by a pixel column only once a column's time has passed since
    // the last redraw: no sooner than that (a day on 全部 would otherwise be drawn again for
    // every reply), and at least once a second.
    std::int64_t from = 0;
    std::int64_t to = 0;
    visibleRange(from, to);
    // One minute over 600 pixels makes 100 ms a column: if the last redraw was 40 ms ago, the next
    // is due in 60 ms. A day over the same width makes 144 s a column, which the limit cuts to
    // 1000 ms.
    const std::int64_t columnMs =
        std::min<std::int64_t>((to - from) / std::max(1, m_plot->axisRect()->width()), 1000);
    // Before the first redraw there is nothing to measure from; taking a whole column's time as
    // passed makes the delay 0.
    const std::int64_t sinceMs = m_sinceRedraw.isValid() ? m_sinceRedraw.elapsed() : columnMs;
    scheduleRedraw(static_cast<int>(std::max<std::int64_t>(0, columnMs - sinceMs)));
}

void TrendWindow::pointAdded()
{
    if (!isVisible())
        return;
    if (m_following) {
        schedulePointRedraw();
        return;
    }
    // In a view the user has placed, a point outside it changes nothing that can be seen, so it
    // costs no redraw.
    const double t = m_feed.ring().back().timeMs / 1000.0;
    if (m_plot->xAxis->range().contains(t))
        schedulePointRedraw();
}

void TrendWindow::showCursor(QMouseEvent* event)
{
    const trend::TrendRing& ring = m_feed.ring();
    if (ring.empty())
        return;
    const double key = m_plot->xAxis->pixelToCoord(event->position().x());
    const std::size_t i = ring.nearest(static_cast<std::int64_t>(std::llround(key * 1000)));
    const trend::TrendSample s = ring.at(i).sample();
    // The sample holds hundredths: 2534 is shown as 25.34.
    m_cursor->setText(QStringLiteral("光标：") + timeText(s.timeMs) + QStringLiteral("  水分 ") +
                      number(s.moisture() / 100.0) + QStringLiteral(" %  温度 ") +
                      number(s.temperature() / 100.0) + QStringLiteral(" ℃"));
    // The line runs without end through both points, so the values 0 and 1 only make it vertical
    // and need not lie in the visible range.
    m_cursorLine->point1->setCoords(s.timeMs / 1000.0, 0);
    m_cursorLine->point2->setCoords(s.timeMs / 1000.0, 1);
    m_cursorLine->setVisible(true);
    // Queued, so that several mouse moves handled in one turn of the event loop share a replot.
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void TrendWindow::hideCursor()
{
    m_cursor->setText(QStringLiteral("光标：—"));
    if (m_cursorLine->visible()) {
        m_cursorLine->setVisible(false);
        m_plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

bool TrendWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Outside the plot the read-out would name a point the mouse no longer points at.
    if (watched == m_plot && event->type() == QEvent::Leave)
        hideCursor();
    return QWidget::eventFilter(watched, event);
}

void TrendWindow::recordClicked()
{
    if (m_feed.recorder().isOpen()) {
        stopRecording();
        return;
    }
    // writableLocation() names a folder without making it, so it may not exist; the home folder
    // stands in then.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(folder).exists())
        folder = QDir::homePath();
    const QString name = QString::fromStdString(trend::recordingFileName(m_feed.nowMs()));
    auto* dialog = new QFileDialog(this, QStringLiteral("开始记录"), folder,
                                   QStringLiteral("CSV 文件 (*.csv)"));
    dialog->setObjectName(QStringLiteral("dlgRecord"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->selectFile(QDir(folder).filePath(name));
    // open() returns at once and nothing here keeps the pointer, so the dialog has to delete
    // itself. Recording starts only from fileSelected; a cancelled dialog changes nothing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { startRecording(path); });
    dialog->open();
}

void TrendWindow::startRecording(const QString& path)
{
    // Cleared before the attempt, so that an earlier failure does not show up again under the plot
    // once this recording is stopped.
    m_lastFailure.clear();
    if (const auto error = m_feed.startRecording(path.toStdString())) {
        recordingFailed(QString::fromStdString(error->message()));
        return;
    }
    m_record->setText(QStringLiteral("停止记录"));
    m_recordTimer->start();
    showRecordState();
}

void TrendWindow::stopRecording()
{
    m_feed.stopRecording();
    m_record->setText(QStringLiteral("开始记录"));
    m_recordTimer->stop();
    showRecordState();
}

void TrendWindow::recordingFailed(const QString& message)
{
    // Kept after the box is closed, so that the label can go on naming the failure until the next
    // start clears it.
    m_lastFailure = message;
    m_record->setText(QStringLiteral("开始记录"));
    m_recordTimer->stop();
    showRecordState();
    // Modal to this window only: the main window goes on polling and taking clicks.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("记录"), message,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("msgRecord"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

// Also run by the timer twice a second, since a pause shows itself only by time passing without a
// point, and no signal tells of that.
void TrendWindow::showRecordState()
{
    const trend::CsvRecorder& rec = m_feed.recorder();
    QString text;
    if (rec.isOpen()) {
        text = (m_feed.recordingPaused() ? QStringLiteral("记录暂停（没有新的测量值）：")
                                         : QStringLiteral("记录中：")) +
               QString::fromStdString(rec.path()) +
               QStringLiteral("（已写 %1 行）").arg(rec.rows());
    } else if (!m_lastFailure.isEmpty()) {
        text = QStringLiteral("记录已停止：") + m_lastFailure;
    } else {
        text = QStringLiteral("未记录");
    }
    if (m_recordState->text() != text)
        m_recordState->setText(text);
}

// Closing only hides the window: showTrendWindow() finds it again, and a recording goes on
// meanwhile. So the geometry is saved at each close and not in the destructor.
void TrendWindow::closeEvent(QCloseEvent* event)
{
    QSettings settings = toolSettings(); // the window's place and size are under trend/
    settings.setValue(QStringLiteral("trend/geometry"), saveGeometry());
    QWidget::closeEvent(event);
}

void TrendWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // scheduleRedraw() refuses while the window is hidden, so this has to wait until the window
    // counts as visible, as it does inside showEvent().
    scheduleRedraw();
}

// Keeps one window for each owner. A closed one is found again with its span and view as they
// were; the feed given is used only when a window has to be made.
TrendWindow* showTrendWindow(QWidget* owner, TrendFeed& feed)
{
    auto* window = owner->findChild<TrendWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (window == nullptr)
        window = new TrendWindow(feed, owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
