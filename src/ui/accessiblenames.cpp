#include "ui/accessiblenames.h"

#include <QAccessible>
#include <QLabel>
#include <QWidget>

namespace {

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

const std::vector<AccessibleNameRow>& accessibleNameTable()
{
    // The captions spread some names with blanks ("功 能 码", "水  分"), end others with a colon
    // or a unit, and misspell one ("超始地址"); a listener hears the plain word.
    static const std::vector<AccessibleNameRow> table = {
        {"txtStationID", "Label8(0)", "设备地址"},
        {"txtFunID", "Label8(3)", "功能码"},
        {"txtStartID", "Label8(1)", "起始地址"},
        {"txtDataLength", "Label8(2)", "数据长度"},
        {"Combo1", "Label3", "串口号"},
        {"Combo2", "Label5(2)", "波特率"},
        {"txtValue(0)", "lblDanWei(2)", "水分"},
        {"txtValue(1)", "lblDanWei(1)", "温度"},
        {"txtTimerSet", "Label8(4)", "定时时长"},
        // One label reads "将地址 … 改为" around both boxes, so it can be the buddy of neither.
        {"txtSetID(0)", "", "将地址"},
        {"txtSetID(1)", "", "改为"},
        {"txtsetValue(0)", "lblsetValue(0)", "水分量程缩放系数"},
        {"txtsetValue(1)", "lblsetValue(1)", "水分偏移校准值"},
        {"txtsetValue(2)", "lblsetValue(2)", "水分最大值"},
        {"txtsetValue(3)", "lblsetValue(3)", "水分最小值"},
        {"txtCommand", "Label1", "发送命令"},
        {"txtState", "Label7", "接收命令"},
        {"txtRL", "Label2(5)", "RL"},
        {"txtRB", "Label14", "RB"},
        {"TXTRH", "Label9", "RH"},
        {"txtRA", "Label10", "RA"},
        {"txtsetValue(4)", "lblAlarm(0)", "斜率 LA"},
        {"txtsetValue(5)", "lblAlarm(1)", "偏移量 OF"},
    };
    return table;
}

void applyAccessibleNames(QWidget& window)
{
    for (const AccessibleNameRow& row : accessibleNameTable()) {
        auto* field = window.findChild<QWidget*>(qs(row.field));
        if (field == nullptr)
            continue;
        const QString name = qs(row.name);
        auto* label = row.label.empty() ? nullptr : window.findChild<QLabel*>(qs(row.label));
        if (label != nullptr)
            label->setBuddy(field);
        // Qt reads a buddy's caption as a text box's name; where that is not the plain name,
        // or the kind of field names itself otherwise (a list by its text), it is set outright.
        const QAccessibleInterface* face = QAccessible::queryAccessibleInterface(field);
        if (face == nullptr || face->text(QAccessible::Name) != name)
            field->setAccessibleName(name);
    }
}
