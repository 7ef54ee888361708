// The measurement behind the choice of plotting widget: QCustomPlot and Qt Charts each hold two
// series of N points (a day of 50 ms polling by default), shown offscreen at 1000 x 600, and
// this program times what the trend needs of them: loading the series, a full repaint of the
// "all" span (repaint() returns once the pixels are in the backing store), appending one point,
// and the resident memory the series add. Both run in this one process, one after the other,
// each starting from the RSS it finds.
#include "procstat.h"
#include "report.h"
#include "stats.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>
#include <qcustomplot.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double usSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// Moisture and temperature as the simulator makes them: slow waves with a little noise.
double moistureAt(std::size_t i)
{
    return 25.34 + 3 * std::sin(i * 0.05 / 240 * 6.283) + (i % 7) * 0.01;
}
double temperatureAt(std::size_t i)
{
    return 21.5 + 1.5 * std::sin(i * 0.05 / 600 * 6.283) + (i % 5) * 0.01;
}

struct Result
{
    double loadMs = 0;
    Summary redraw;
    Summary append;
    double rssMiB = 0;
};

template <typename Repaint> Summary timeRepaints(int count, Repaint repaint)
{
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const auto t0 = Clock::now();
        repaint();
        samples.push_back(usSince(t0) / 1000.0);
    }
    return summarize(samples);
}

Result measureCustomPlot(std::size_t n, int repaints)
{
    Result r;
    const long rss0 = statusKiB(0, "VmRSS");
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(1000, 600);
    plot->show();
    plot->addGraph(plot->xAxis, plot->yAxis);
    plot->addGraph(plot->xAxis, plot->yAxis2);
    plot->yAxis2->setVisible(true);
    const auto t0 = Clock::now();
    QVector<double> keys(static_cast<qsizetype>(n));
    QVector<double> m(static_cast<qsizetype>(n));
    QVector<double> t(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) {
        keys[static_cast<qsizetype>(i)] = 1.8e9 + i * 0.05;
        m[static_cast<qsizetype>(i)] = moistureAt(i);
        t[static_cast<qsizetype>(i)] = temperatureAt(i);
    }
    plot->graph(0)->setData(keys, m, true);
    plot->graph(1)->setData(keys, t, true);
    keys = {};
    m = {};
    t = {};
    plot->rescaleAxes();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    r.loadMs = usSince(t0) / 1000.0;
    r.rssMiB = (statusKiB(0, "VmRSS") - rss0) / 1024.0;
    bool flip = false;
    r.redraw = timeRepaints(repaints, [&] {
        flip = !flip;
        plot->xAxis->setRange(1.8e9 + (flip ? 0.001 : 0), 1.8e9 + n * 0.05);
        plot->replot(QCustomPlot::rpImmediateRefresh);
    });
    std::vector<double> appends;
    for (std::size_t i = n; i < n + 2000; ++i) {
        const auto a0 = Clock::now();
        plot->graph(0)->addData(1.8e9 + i * 0.05, moistureAt(i));
        plot->graph(1)->addData(1.8e9 + i * 0.05, temperatureAt(i));
        appends.push_back(usSince(a0));
    }
    r.append = summarize(appends);
    return r;
}

Result measureCharts(std::size_t n, int repaints)
{
    Result r;
    const long rss0 = statusKiB(0, "VmRSS");
    auto* chart = new QChart;
    auto* ms = new QLineSeries;
    auto* ts = new QLineSeries;
    chart->addSeries(ms);
    chart->addSeries(ts);
    auto* x = new QValueAxis;
    auto* y1 = new QValueAxis;
    auto* y2 = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y1, Qt::AlignLeft);
    chart->addAxis(y2, Qt::AlignRight);
    ms->attachAxis(x);
    ms->attachAxis(y1);
    ts->attachAxis(x);
    ts->attachAxis(y2);
    QChartView view(chart);
    view.resize(1000, 600);
    view.show();
    const auto t0 = Clock::now();
    QList<QPointF> mp;
    QList<QPointF> tp;
    mp.reserve(static_cast<qsizetype>(n));
    tp.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) {
        mp.append(QPointF(1.8e9 + i * 0.05, moistureAt(i)));
        tp.append(QPointF(1.8e9 + i * 0.05, temperatureAt(i)));
    }
    ms->replace(mp);
    ts->replace(tp);
    mp = {};
    tp = {};
    x->setRange(1.8e9, 1.8e9 + n * 0.05);
    y1->setRange(20, 30);
    y2->setRange(18, 25);
    view.repaint();
    r.loadMs = usSince(t0) / 1000.0;
    r.rssMiB = (statusKiB(0, "VmRSS") - rss0) / 1024.0;
    // A chart view caches its scene: a range that moves by a hair makes it lay the series out
    // again, as following the newest point does.
    bool flip = false;
    r.redraw = timeRepaints(repaints, [&] {
        flip = !flip;
        x->setRange(1.8e9 + (flip ? 0.001 : 0), 1.8e9 + n * 0.05);
        // The chart lays its series out from posted events; grab() then draws every item.
        QCoreApplication::processEvents();
        (void)view.grab();
    });
    std::vector<double> appends;
    for (std::size_t i = n; i < n + 5; ++i) {
        const auto a0 = Clock::now();
        ms->append(1.8e9 + i * 0.05, moistureAt(i));
        ts->append(1.8e9 + i * 0.05, temperatureAt(i));
        appends.push_back(usSince(a0));
    }
    r.append = summarize(appends);
    return r;
}

void print(Report& report, const char* name, const Result& r)
{
    const std::string p(name);
    report.figure(p + "_load", r.loadMs, "ms");
    report.figure(p + "_redraw_all_median", r.redraw.median, "ms");
    report.figure(p + "_redraw_all_max", r.redraw.max, "ms");
    report.figure(p + "_append_median", r.append.median, "us");
    report.figure(p + "_rss_added", r.rssMiB, "MiB");
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t n = 1728000;
    int repaints = 20;
    bool charts = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--points") && i + 1 < argc)
            n = std::stoul(argv[++i]);
        else if (!std::strcmp(argv[i], "--repaints") && i + 1 < argc)
            repaints = std::stoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-charts"))
            charts = false;
    }
    QApplication app(argc, argv);
    Report report("plotchoice");
    report.figure("points_per_series", static_cast<double>(n), "");
    const Result qcp = measureCustomPlot(n, repaints);
    print(report, "qcustomplot", qcp);
    if (charts) {
        const Result qc = measureCharts(n, std::max(3, repaints / 5));
        print(report, "qtcharts", qc);
    }
    // What the trend hands the widget for any span: four points per pixel column.
    const Result qcpDecimated = measureCustomPlot(4000, repaints);
    report.figure("decimated_points_per_series", 4000, "");
    if (charts) {
        const Result qcDecimated = measureCharts(4000, repaints);
        report.figure("qtcharts_decimated_redraw_median", qcDecimated.redraw.median, "ms");
        report.figure("qtcharts_decimated_append_median", qcDecimated.append.median, "us");
    }
    // The trend hands QCustomPlot decimated spans; that is the redraw that must fit a frame.
    report.atMost("qcustomplot_decimated_redraw_median", qcpDecimated.redraw.median, 16, "ms");
    return report.exitCode();
}
