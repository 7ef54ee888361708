#include "ui/mainwindow.h"

#include "serial/portlists.h"
#include "serial/settingsplace.h"
#include "ui/accessiblenames.h"
#include "ui/adaptersettings.h"
#include "ui/controlfactory.h"
#include "ui/controltable.h"
#include "ui/helpmenu.h"
#include "ui/menubar.h"
#include "ui/monitorwindow.h"
#include "ui/pictures.h"
#include "ui/searchwindow.h"
#include "ui/trendwindow.h"
#include "ui/windowhelp.h"
#include "ui/windowtexts.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <string>
#include <utility>

namespace {

const QColor kWindowGrey(224, 224, 224);

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string indexedName(std::string_view array, int index)
{
    return std::string(array) + '(' + std::to_string(index) + ')';
}

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MainWindow::MainWindow(const std::filesystem::path& programDir, QWidget* parent)
    : QWidget(parent), m_settingsDir(settingsFolder(programDir)), m_serial(m_settingsDir),
      m_transactions(*this, m_serial, m_link),
      m_portSetup(m_serial, *this, m_link, m_settingsDir / "comm.set"),
      m_trendFeed(systemNowMs, [this] { return m_timer ? std::int64_t(m_timer->interval()) : 0; }),
      m_monitorFeed(m_serial, [this] {
          // A search's frames are its own probes, whatever the window sent last.
          if (m_search && m_search->searching())
              return RequestContext{m_search->probeKind() == ProbeKind::AddressRead
                                        ? Kind::AddressRead
                                        : Kind::Measurement,
                                    0};
          const TransactionState& state = m_transactions.state();
          return RequestContext{state.CmdType, state.ParamIndex};
      })
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(qs(kWindowCaption));
    setWindowIcon(toolIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    m_menuBar = new MenuBar(this);
    // Before the bar's height is taken: a menu without entries stays out of the bar.
    addHelpEntries(m_menuBar->helpMenu(), this, programDir, m_settingsDir);
    connect(m_menuBar->trendAction(), &QAction::triggered, this, [this] { showTrend(); });
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("clientArea"));
    setColour(m_client, QPalette::Window, kWindowGrey);
    m_client->setAutoFillBackground(true);
    const QSize client(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));
    // The menu bar lies above the client area, as a form's menu does, and adds its height.
    resize(client.width(), client.height() + m_menuBar->sizeHint().height());
    layOutClientArea(size());
    m_serial.setObjectName(QStringLiteral("MSComm1"));
    connect(m_menuBar->monitorAction(), &QAction::triggered, this, [this] { openMonitor(); });
    connect(m_menuBar->searchAction(), &QAction::triggered, this, [this] { showSearch(); });

    buildControls();
    applyAccessibleNames(*m_client);
    setUpLists();
    mapFields();
    wireHandlers();
    m_transactions.setMeasurementObserver(&m_trendFeed);
    // Before the start-up opens the stored port, which then opens with them.
    installAdapterSettings(m_serial, this, m_menuBar->advancedPortAction());
    startUp();
    installWindowHelp({m_portList, qobject_cast<QPlainTextEdit*>(control("txtState")),
                       qobject_cast<QLineEdit*>(control("txtCommand"))},
                      *this, m_settingsDir);
}

TrendWindow* MainWindow::showTrend()
{
    return showTrendWindow(this, m_trendFeed);
}

MainWindow::~MainWindow()
{
    // Nothing may reach the transactions while the members go away; a search gives the port back.
    m_search.reset();
    m_timer->stop();
    m_serial.setOnComm({});
    m_transactions.setMeasurementObserver(nullptr);
    // The trend window observes m_trendFeed, so it goes while the feed still exists.
    delete findChild<TrendWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

void MainWindow::buildControls()
{
    for (const ControlRow& row : controlTable()) {
        QWidget* container = row.container.empty() ? m_client : control(row.container);
        QWidget* widget = createControl(row, container);
        widget->setObjectName(qs(row.name));
        m_controls.emplace(row.name, widget);
    }
    // Captions, lines and lamp pictures are painted on their container, beneath every box,
    // button and list in it, so that a text box that overlaps a label's rectangle stays whole.
    // Lowered last to first, they keep their own order.
    const auto rows = controlTable();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (row->kind == ControlKind::Label || row->kind == ControlKind::Line ||
            row->kind == ControlKind::Image)
            control(row->name)->lower();
    }
    // Timer2 has no visible form; it belongs to the observation panel.
    m_timer = new QTimer(control("Frame2"));
    m_timer->setObjectName(QStringLiteral("Timer2"));
    m_timer->setTimerType(Qt::PreciseTimer);
}

void MainWindow::setUpLists()
{
    m_portList = qobject_cast<QComboBox*>(control("Combo1"));
    m_rateList = qobject_cast<QComboBox*>(control("Combo2"));
    const auto fill = [](QComboBox* list, auto entries, int* selected) {
        const QString initialText = list->currentText();
        list->setInsertPolicy(QComboBox::NoInsert);
        // No completion: typed text stays as typed and selects nothing.
        list->setCompleter(nullptr);
        for (std::string_view entry : entries)
            list->addItem(qs(entry));
        list->setCurrentIndex(-1);
        list->setEditText(initialText);
        // Qt would turn typed text that matches an entry into a selection when editing ends;
        // here only choosing an entry selects it.
        QObject::disconnect(list->lineEdit(), &QLineEdit::editingFinished, list, nullptr);
        QObject::connect(list, &QComboBox::activated, list, [selected](int i) { *selected = i; });
        QObject::connect(list->lineEdit(), &QLineEdit::textEdited, list,
                         [selected] { *selected = kNoEntry; });
    };
    fill(m_portList, kPortEntries, &m_portEntry);
    fill(m_rateList, kRateEntries, &m_rateEntry);
}

void MainWindow::mapFields()
{
    for (int i = 0; i < kFieldCount; ++i) {
        QWidget* widget = control(fieldName(static_cast<Field>(i)));
        FieldWidget& field = m_fields[static_cast<std::size_t>(i)];
        field.lineEdit = qobject_cast<QLineEdit*>(widget);
        field.label = qobject_cast<QLabel*>(widget);
        field.plainText = qobject_cast<QPlainTextEdit*>(widget);
        Q_ASSERT(field.lineEdit || field.label || field.plainText);
    }
    m_lamps[static_cast<std::size_t>(Lamp::Connected)] = control("imgConnected");
    m_lamps[static_cast<std::size_t>(Lamp::Yellow)] = control("ImgYellow");
    m_lamps[static_cast<std::size_t>(Lamp::NotConnected)] = control("imgNotConnected");
}

void MainWindow::wireHandlers()
{
    // The selection tracking of setUpLists was connected first, so it runs before this.
    connect(m_portList, &QComboBox::activated, this, [this] {
        stopSearch();
        m_portSetup.portSelected();
    });
    connect(button("cmdCom"), &QPushButton::clicked, this, [this] {
        stopSearch();
        m_portSetup.save();
    });
    givePortBack();

    connect(button("comDoOnce"), &QPushButton::clicked, this,
            [this] { send(&Transactions::comDoOnceClick); });
    connect(button("cmdOneM"), &QPushButton::clicked, this,
            [this] { send(&Transactions::cmdOneMClick); });
    connect(button("cmdStopOnce"), &QPushButton::clicked, this,
            [this] { m_transactions.cmdStopOnceClick(); });
    // Polling stops before a search starts; a tick already queued then sends nothing.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!m_search || !m_search->searching())
            m_transactions.Timer2Tick();
    });

    for (int i = 0; i < kParameterBoxes; ++i) {
        connect(button(indexedName("cmdREAD", i)), &QPushButton::clicked, this,
                [this, i] { send(&Transactions::cmdREADClick, i); });
        connect(button(indexedName("cmdSet", i)), &QPushButton::clicked, this,
                [this, i] { send(&Transactions::cmdSetClick, i); });
    }
    connect(button("cmdReadAdd"), &QPushButton::clicked, this,
            [this] { send(&Transactions::cmdReadAddClick); });
    connect(button("cmdChangeID"), &QPushButton::clicked, this,
            [this] { send(&Transactions::cmdChangeIDClick); });

    connect(button("cmdRead0"), &QPushButton::clicked, this,
            [this] { send(&Transactions::cmdRead0Click); });
    connect(button("txtRead100"), &QPushButton::clicked, this,
            [this] { send(&Transactions::txtRead100Click); });
    connect(button("cmdCatalute"), &QPushButton::clicked, this,
            [this] { m_transactions.cmdCataluteClick(); });
}

void MainWindow::startUp()
{
    control("PictureShow")->setVisible(true);
    m_portSetup.readStoredSettings();
    setText(Field::txtStationID, "1");
    m_portSetup.restoreControl();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    layOutClientArea(event->size());
    QWidget::resizeEvent(event);
}

void MainWindow::layOutClientArea(QSize size)
{
    const int bar = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, size.width(), bar);
    m_client->setGeometry(0, bar, size.width(), std::max(0, size.height() - bar));
}

void MainWindow::placeBeside(QWidget& window) const
{
    const QRect frame = frameGeometry();
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        window.move(frame.topRight() + QPoint(8, 0));
        return;
    }
    // On the side with more room; narrower where the screen has not the room for its width.
    const QRect room = screen->availableGeometry();
    const int right = room.right() - frame.right() - 8;
    const int left = frame.left() - room.left() - 8;
    const int width =
        std::max(std::min(window.width(), std::max(right, left)), window.minimumSizeHint().width());
    window.resize(width, window.height());
    const int x = right >= left ? std::min(frame.right() + 8, room.right() - width)
                                : std::max(frame.left() - 8 - width, room.left());
    window.move(x, frame.top());
}

MonitorWindow& MainWindow::openMonitor()
{
    if (!m_monitor) {
        m_monitor = std::make_unique<MonitorWindow>(m_monitorFeed);
        m_monitor->setWindowIcon(windowIcon());
        // Beside the statistics: whether the last open got low latency from the driver.
        const auto showLatency = [this] {
            m_monitor->setLatencyStatus(latencyStatusText(m_serial));
        };
        showLatency();
        connect(&m_serial, &QtSerialControl::adapterOpened, m_monitor.get(), showLatency);
        // Beside the window the first time; later where the user left it.
        if (!m_monitor->hasStoredPlace())
            placeBeside(*m_monitor);
    }
    m_monitor->show();
    m_monitor->raise();
    m_monitor->activateWindow();
    return *m_monitor;
}

SearchWindow& MainWindow::showSearch()
{
    if (!m_search) {
        m_search = std::make_unique<SearchWindow>(*this);
        m_search->setWindowIcon(windowIcon());
        placeBeside(*m_search);
    }
    m_search->show();
    m_search->raise();
    m_search->activateWindow();
    return *m_search;
}

bool MainWindow::searchRefuses()
{
    if (!m_search || !m_search->searching())
        return false;
    showMessage(kSearchOwnsPort);
    return true;
}

void MainWindow::send(void (Transactions::*handler)())
{
    if (!searchRefuses())
        (m_transactions.*handler)();
}

void MainWindow::send(void (Transactions::*handler)(int), int index)
{
    if (!searchRefuses())
        (m_transactions.*handler)(index);
}

void MainWindow::stopSearch()
{
    if (m_search)
        m_search->stop();
}

std::int32_t MainWindow::portRate() const
{
    return m_serial.lineSettings().baudRate;
}

bool MainWindow::takePortForSearch()
{
    if (!m_serial.portOpen())
        return false;
    // Cyclic polling stops first, as 停止 does.
    m_transactions.cmdStopOnceClick();
    return true;
}

void MainWindow::givePortBack()
{
    m_serial.setOnComm([this] { m_transactions.OnComm(); });
}

void MainWindow::useDevice(std::int32_t rate, int station)
{
    // The entry a user would pick, picked the way a user's click picks it.
    const int entry = m_rateList->findText(QString::number(rate));
    if (entry >= 0) {
        m_rateList->setCurrentIndex(entry);
        emit m_rateList->activated(entry);
    }
    // The station typed into the field: the edit's own insert, which keystrokes end in.
    if (auto* field = qobject_cast<QLineEdit*>(control("txtStationID"))) {
        field->selectAll();
        field->insert(QString::number(station));
    }
}

void MainWindow::centreOnScreen()
{
    const QScreen* screen = this->screen();
    if (screen == nullptr)
        return;
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

QWidget* MainWindow::control(std::string_view name) const
{
    const auto found = m_controls.find(name);
    return found == m_controls.end() ? nullptr : found->second;
}

QPushButton* MainWindow::button(std::string_view name) const
{
    return qobject_cast<QPushButton*>(control(name));
}

std::string MainWindow::text(Field field) const
{
    const FieldWidget& widget = m_fields[static_cast<std::size_t>(field)];
    if (widget.lineEdit)
        return widget.lineEdit->text().toStdString();
    if (widget.label)
        return widget.label->text().toStdString();
    return widget.plainText->toPlainText().toStdString();
}

void MainWindow::setText(Field field, std::string_view text)
{
    const FieldWidget& widget = m_fields[static_cast<std::size_t>(field)];
    const QString value = qs(text);
    // A value that repeats leaves a one-line box or a label alone: no repaint, and a caret the
    // user has put there stays where it is. The reply text is set every time.
    if (widget.lineEdit) {
        if (widget.lineEdit->text() != value)
            widget.lineEdit->setText(value);
    } else if (widget.label) {
        if (widget.label->text() != value)
            widget.label->setText(value);
    } else {
        widget.plainText->setPlainText(value);
    }
}

void MainWindow::setTextColor(Field field, std::uint32_t rgb)
{
    const FieldWidget& widget = m_fields[static_cast<std::size_t>(field)];
    const QColor colour = QColor::fromRgb(static_cast<QRgb>(rgb));
    QWidget* target = widget.lineEdit ? static_cast<QWidget*>(widget.lineEdit)
                      : widget.label  ? static_cast<QWidget*>(widget.label)
                                      : static_cast<QWidget*>(widget.plainText);
    const QPalette::ColorRole role = widget.label ? QPalette::WindowText : QPalette::Text;
    // Every measurement reply colours its boxes black again; a new palette each time would
    // cost a style pass per box per reply.
    if (target->palette().color(role) != colour)
        setColour(target, role, colour);
}

void MainWindow::bringToFront(Lamp lamp)
{
    QWidget* image = m_lamps[static_cast<std::size_t>(lamp)];
    // The lamp in front is the last of its siblings; raising it again would only repaint.
    if (image->parentWidget()->children().constLast() != image)
        image->raise();
}

void MainWindow::setTimerInterval(int milliseconds)
{
    // A new interval starts the count again; 0 stops the ticks.
    m_timer->setInterval(milliseconds);
    if (milliseconds <= 0)
        m_timer->stop();
    else if (m_timerEnabled)
        m_timer->start();
}

void MainWindow::setTimerEnabled(bool enabled)
{
    m_timerEnabled = enabled;
    if (!enabled)
        m_timer->stop();
    else if (!m_timer->isActive() && m_timer->interval() > 0)
        m_timer->start();
}

void MainWindow::selectPortEntry(int index)
{
    if (index < 0 || index >= m_portList->count())
        return;
    m_portList->setCurrentIndex(index);
    m_portEntry = index;
}

void MainWindow::selectRateEntry(int index)
{
    if (index < 0 || index >= m_rateList->count())
        return;
    m_rateList->setCurrentIndex(index);
    m_rateEntry = index;
}

void MainWindow::showMessage(std::string_view text, MessageIcon icon, std::string_view title)
{
    QMessageBox box(boxIcon(icon), qs(title.empty() ? kApplicationTitle : title), qs(text),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
