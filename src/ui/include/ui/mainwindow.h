// The tool's one window. It creates its controls from controltable.h, shows what the
// transactions and the port selection tell it (Form, PortForm), forwards each click, timer tick
// and serial event to them in one call, and runs the start-up before it is first shown: the
// stored port settings are read and the stored port is opened. Controls keep their places when
// the window is resized. comm.set and the port links live in the program directory when the
// tool may write it, else in the user's configuration folder (serial/settingsplace.h).
// The controls lie in the client area, below the menu bar; the line monitor's feed counts the
// traffic from start-up and its window opens from the menu.
#pragma once

#include "qtserial/qtserialcontrol.h"
#include "serial/linkstate.h"
#include "serial/portform.h"
#include "serial/portsetup.h"
#include "transactions/form.h"
#include "transactions/transactions.h"
#include "ui/monitorfeed.h"
#include "ui/searchhost.h"
#include "ui/trendfeed.h"

#include <QWidget>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class MenuBar;
class TrendWindow;
class MonitorWindow;
class SearchWindow;
struct ControlRow;

class MainWindow final : public QWidget, public Form, public PortForm, public SearchHost
{
    Q_OBJECT

public:
    explicit MainWindow(const std::filesystem::path& programDir, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Places the window in the middle of its screen.
    void centreOnScreen();

    // The area the controls lie in, of the specified size, below the menu bar.
    QWidget* clientArea() const { return m_client; }
    MenuBar* menuBar() const { return m_menuBar; }
    // The points of every decoded measurement, for the trend window and the recording.
    TrendFeed& trendFeed() { return m_trendFeed; }
    // What 数据曲线 (Ctrl+T) and --trend do: the one trend window, made on the first call,
    // shown and raised.
    TrendWindow* showTrend();

    // The line monitor: its feed counts from start-up; its window is made on first opening.
    MonitorFeed& monitorFeed() { return m_monitorFeed; }
    MonitorWindow* monitorWindow() const { return m_monitor.get(); }
    MonitorWindow& openMonitor();

    // What 搜索设备 and --search do: the one search window, made on the first call, shown and
    // raised. While it searches, the senders refuse with a box, and a port choice or save stops
    // the search first.
    SearchWindow& showSearch();
    SearchWindow* searchWindow() const { return m_search.get(); }

    // SearchHost
    SerialControl& searchPort() override { return m_serial; }
    std::int32_t portRate() const override;
    bool takePortForSearch() override;
    void givePortBack() override;
    void useDevice(std::int32_t rate, int station) override;

    // The control of that objectName ("cmdREAD(4)"), or nullptr.
    QWidget* control(std::string_view name) const;

    QtSerialControl& serialControl() { return m_serial; }
    // The folder of comm.set and the comN links, chosen once at construction.
    const std::filesystem::path& settingsDir() const { return m_settingsDir; }
    const LinkState& linkState() const { return m_link; }
    const Transactions& transactions() const { return m_transactions; }

    // Form
    std::string text(Field field) const override;
    void setText(Field field, std::string_view text) override;
    void setTextColor(Field field, std::uint32_t rgb) override;
    void bringToFront(Lamp lamp) override;
    void setTimerInterval(int milliseconds) override;
    void setTimerEnabled(bool enabled) override;

    // PortForm
    int selectedPortEntry() const override { return m_portEntry; }
    int selectedRateEntry() const override { return m_rateEntry; }
    void selectPortEntry(int index) override;
    void selectRateEntry(int index) override;

    // Form and PortForm: a modal box with an OK button; an empty title means the tool's own.
    void showMessage(std::string_view text, MessageIcon icon = MessageIcon::None,
                     std::string_view title = {}) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The widget a Field shows its text in: exactly one pointer is set.
    struct FieldWidget
    {
        QLineEdit* lineEdit = nullptr;
        QLabel* label = nullptr;
        QPlainTextEdit* plainText = nullptr;
    };

    void layOutClientArea(QSize size);
    void placeBeside(QWidget& window) const;
    void buildControls();
    void setUpLists();
    void mapFields();
    void wireHandlers();
    void startUp();
    QPushButton* button(std::string_view name) const;
    // Runs a sender's handler, unless a search owns the port: then the box that says so.
    void send(void (Transactions::*handler)());
    void send(void (Transactions::*handler)(int), int index);
    bool searchRefuses();
    // A port choice or save takes the port back from a running search first.
    void stopSearch();

    std::filesystem::path m_settingsDir; // before m_serial and m_portSetup, which take it
    LinkState m_link;
    QtSerialControl m_serial;
    Transactions m_transactions;
    PortSetup m_portSetup;
    TrendFeed m_trendFeed;
    MonitorFeed m_monitorFeed;
    std::unique_ptr<MonitorWindow> m_monitor;
    std::unique_ptr<SearchWindow> m_search;
    QWidget* m_client = nullptr;
    MenuBar* m_menuBar = nullptr;

    std::map<std::string_view, QWidget*, std::less<>> m_controls;
    std::array<FieldWidget, kFieldCount> m_fields{};
    std::array<QWidget*, 3> m_lamps{}; // indexed by Lamp
    QComboBox* m_portList = nullptr;
    QComboBox* m_rateList = nullptr;
    int m_portEntry = kNoEntry;
    int m_rateEntry = kNoEntry;
    QTimer* m_timer = nullptr;
    bool m_timerEnabled = false;
};
