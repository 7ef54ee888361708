/*
 * Holds the window's controls as one constant table and gives access to it as a whole or to a
 * single control's text by name. A row gives name, kind, container, text, left, top, width, height
 * and, where needed, a ControlLook. Each container's row stands before the rows that name it, so
 * one pass in table order can create parents before children. Order also decides stacking among
 * siblings that overlap. Everything is built at compile time and never changes afterwards.
 */
#include "ui/controltable.h"

#include "ui/windowtexts.h"

#include <array>

namespace {

using K = ControlKind;
using C = TextColour;
using F = FontFace;
using B = Background;
using P = LampPicture;

// The looks named here are shared by several rows; a look used once or twice is written in its
// row. Fields left out keep ControlLook's defaults. Designated initializers must follow the order
// in which the fields are declared, so colour comes before font and font before centred. The table
// uses this one for text boxes, such as txtStationID and txtsetValue(0).
constexpr ControlLook kCentred{.centred = true};
// Serves two kinds of row: the range hints, which are labels, and the lines Line1(1) and Line1(2)
// in frame3. The colour means text for the first and the stroke's palette role for the second.
constexpr ControlLook kRed{.colour = C::Red};
// Shared by comDoOnce, cmdOneM and cmdStopOnce, so a change here alters the three buttons
// together. They are 480 twips high, which limits how large the font can become.
constexpr ControlLook kPollButton{.font = F::SongBold14};
// For the four txtValue boxes. Two of them are out of sight: PictureShow is 2055 twips high, while
// txtValue(2) starts at 3240 and txtValue(3) at 3840. They are still in the table, so a lookup by
// name finds them.
constexpr ControlLook kValueBox{.font = F::Song15, .centred = true};
// Used for the captions of the two displayed values. The transparent background means the label
// does not fill its own rectangle, so PictureShow's ground shows through. Black is set explicitly
// here and so does not follow the desktop's text colour.
constexpr ControlLook kUnitBlack{
    .colour = C::Black, .font = F::SansSerif18, .background = B::Transparent};
// Differs from kUnitBlack in colour only and marks the unit signs to the right of the value boxes.
// Keep font and background equal in both, or caption and unit on one row no longer match.
constexpr ControlLook kUnitRed{
    .colour = C::Red, .font = F::SansSerif18, .background = B::Transparent};
// The three lamps in Picture2 share this tip, since any of them may be the one in front and the
// pointer should find the same words. It is defined ahead of the table because the constexpr rows
// use it in their initializers.
constexpr std::string_view kLampTip = "数据采集通讯状态指示";

// clang-format off
constexpr std::array kRows = std::to_array<ControlRow>({
    // Top-level containers.
    {"Frame10", K::Frame, "", "MODBUS设置",            120,  120,  6375,  735},
    {"Frame5",  K::Frame, "", "串口设置",              6840, 120,  5835,  780},
    {"Frame2",  K::Frame, "", "观察窗",                120,  960,  6375,  4212},
    {"Frame12", K::Frame, "", "设备地址修改操作",      6840, 960,  5775,  972},
    {"Frame7",  K::Frame, "", "参数",                  6840, 1920, 5895,  3375},
    {"Frame1",  K::Frame, "", "二次开发命令观察窗口",  120,  5280, 12735, 1695},
    {"Label4",  K::Label, "", kFooterText,             0,    6960, 12372, 252},
    {"frame3",  K::Frame, "", "温度两点法校准",        120,  7680, 12615, 3015, {.disabled = true}},

    // Frame10: the request fields of the measurement read. txtStationID gets its "1" at start-up.
    {"Label8(0)",     K::Label,   "Frame10", "设备地址", 120,  360, 855, 255},
    {"txtStationID",  K::TextBox, "Frame10", "",         840,  360, 495, 270, kCentred},
    {"Label8(3)",     K::Label,   "Frame10", "功 能 码", 1560, 360, 855, 255},
    {"txtFunID",      K::TextBox, "Frame10", "3",        2280, 360, 495, 270, kCentred},
    {"Label8(1)",     K::Label,   "Frame10", "超始地址", 2880, 360, 855, 255},
    {"txtStartID",    K::TextBox, "Frame10", "0",        3600, 360, 495, 270, kCentred},
    {"Label8(2)",     K::Label,   "Frame10", "数据长度", 4320, 360, 735, 255},
    {"txtDataLength", K::TextBox, "Frame10", "2",        5040, 360, 495, 270, kCentred},

    // Frame5: port and rate lists; their entries come from portlists.h.
    {"Label3",    K::Label,    "Frame5", "串口号",   120,  240, 615,  255},
    {"Combo1",    K::ComboBox, "Frame5", "COM4",     720,  240, 1095, 300},
    {"Label5(2)", K::Label,    "Frame5", "波特率",   2040, 240, 615,  255},
    {"Combo2",    K::ComboBox, "Frame5", "19200",    2640, 240, 1095, 300},
    {"cmdCom",    K::Button,   "Frame5", "保存设置", 4080, 120, 1095, 495},

    // Frame2: the observation panel.
    {"Frame6",      K::Frame,   "Frame2", "运行状态指示", 120,  240,  5895, 615},
    {"PictureShow", K::Picture, "Frame2", "",             120,  960,  5895, 2055, {.border = true}},
    {"Label8(4)",   K::Label,   "Frame2", "定时时长(ms)", 120,  3240, 1212, 252},
    {"txtTimerSet", K::TextBox, "Frame2", "1000",         1560, 3240, 615,  270},
    {"comDoOnce",   K::Button,  "Frame2", "单次",         1440, 3480, 1080, 480, kPollButton},
    {"cmdOneM",     K::Button,  "Frame2", "循环",         3240, 3480, 1080, 480, kPollButton},
    {"cmdStopOnce", K::Button,  "Frame2", "停止",         5160, 3480, 960,  480, kPollButton},

    // Frame6: lamp and counters, a slash between them.
    {"Picture2",      K::Picture, "Frame6", "",  120,  240, 900,  255},
    {"lblErrCounter", K::Label,   "Frame6", "0", 1200, 240, 855,  255, {.centred = true, .toolTip = "误码率"}},
    {"Line1(0)",      K::Line,    "Frame6", "",  2160, 240, 2040, 480},
    {"lblCounter",    K::Label,   "Frame6", "0", 2280, 240, 735,  255, {.centred = true, .toolTip = "测试统计"}},

    // The status lamp, stacked in Picture2; the red one is created last and so starts in front.
    {"imgConnected",    K::Image, "Picture2", "", 360, 0, 240, 240, {.toolTip = kLampTip, .picture = P::Green}},
    {"ImgYellow",       K::Image, "Picture2", "", 360, 0, 240, 240, {.toolTip = kLampTip, .picture = P::Yellow}},
    {"imgNotConnected", K::Image, "Picture2", "", 360, 0, 225, 240, {.toolTip = kLampTip, .picture = P::Red}},

    // PictureShow: the value display; txtValue(2) and (3) lie below its visible area.
    {"lblDanWei(2)", K::Label,   "PictureShow", "水  分", 120,  360,  1455, 495, kUnitBlack},
    {"txtValue(0)",  K::TextBox, "PictureShow", "0",      3120, 360,  1935, 420, kValueBox},
    {"lblDanWei(0)", K::Label,   "PictureShow", "%",      5160, 360,  495,  375, kUnitRed},
    {"lblDanWei(1)", K::Label,   "PictureShow", "温  度", 120,  1200, 1335, 495, kUnitBlack},
    {"txtValue(1)",  K::TextBox, "PictureShow", "0",      3120, 1200, 1935, 420, kValueBox},
    {"lblDanWei(3)", K::Label,   "PictureShow", "℃",      5160, 1200, 495,  495, kUnitRed},
    {"txtValue(2)",  K::TextBox, "PictureShow", "0",      3240, 3240, 1935, 420, kValueBox},
    {"txtValue(3)",  K::TextBox, "PictureShow", "0",      1800, 3840, 2895, 780, kValueBox},

    // Frame12: the device address; txtSetID(0) covers the blanks of Label2(7).
    {"Label2(7)",   K::Label,   "Frame12", "将地址       改为",  360,  240, 1572, 252},
    {"txtSetID(0)", K::TextBox, "Frame12", "1",                  960,  240, 435,  270},
    {"txtSetID(1)", K::TextBox, "Frame12", "1",                  2280, 240, 555,  270},
    {"cmdChangeID", K::Button,  "Frame12", "执行",               3120, 120, 972,  372},
    {"cmdReadAdd",  K::Button,  "Frame12", "读地址",             4200, 120, 1092, 372},
    {"Label2(13)",  K::Label,   "Frame12", "地址值范围为：1-250", 360,  600, 1812, 252, kRed},

    // Frame7: parameters 0 to 3, one row each: name, value, read, write, range hint.
    {"lblsetValue(0)", K::Label,   "Frame7", "水分量程缩放系数",         240,  360,  1455, 255},
    {"txtsetValue(0)", K::TextBox, "Frame7", "1.0000",                   1680, 360,  975,  270, kCentred},
    {"cmdREAD(0)",     K::Button,  "Frame7", "读出",                     3240, 240,  1215, 495},
    {"cmdSet(0)",      K::Button,  "Frame7", "写入",                     4560, 240,  1215, 495},
    {"Label2(1)",      K::Label,   "Frame7", "值范围为：0.2000-5.0000",  240,  720,  2175, 255, kRed},
    {"lblsetValue(1)", K::Label,   "Frame7", "水分偏移校准值",           240,  1080, 1335, 255},
    {"txtsetValue(1)", K::TextBox, "Frame7", "0.00",                     1680, 1080, 975,  270, kCentred},
    {"cmdREAD(1)",     K::Button,  "Frame7", "读出",                     3240, 1080, 1215, 495},
    {"cmdSet(1)",      K::Button,  "Frame7", "设置",                     4560, 1080, 1215, 495},
    {"Label2(3)",      K::Label,   "Frame7", "值范围为：1000到64535",    240,  1440, 2175, 255, kRed},
    {"lblsetValue(2)", K::Label,   "Frame7", "水分最大值",               240,  1920, 975,  255},
    {"txtsetValue(2)", K::TextBox, "Frame7", "100",                      1680, 1920, 975,  270, kCentred},
    {"cmdREAD(2)",     K::Button,  "Frame7", "读出",                     3240, 1800, 1215, 495},
    {"cmdSet(2)",      K::Button,  "Frame7", "设置",                     4560, 1800, 1215, 495},
    {"Label2(6)",      K::Label,   "Frame7", "值范围为：1000-10000",     240,  2160, 2895, 255, kRed},
    {"lblsetValue(3)", K::Label,   "Frame7", "水分最小值",               240,  2640, 975,  255},
    {"txtsetValue(3)", K::TextBox, "Frame7", "0",                        1680, 2640, 975,  270, kCentred},
    {"cmdREAD(3)",     K::Button,  "Frame7", "读出",                     3240, 2520, 1215, 495},
    {"cmdSet(3)",      K::Button,  "Frame7", "设置",                     4560, 2520, 1215, 495},
    {"Label2(0)",      K::Label,   "Frame7", "值范围为：0-1000",         240,  3000, 2895, 255, kRed},

    // Frame1: the request and reply texts.
    {"Label1",     K::Label,            "Frame1", "发送命令:", 120, 240, 855,   255},
    {"txtCommand", K::TextBox,          "Frame1", "",          960, 240, 4575,  315},
    {"Label7",     K::Label,            "Frame1", "接收命令:", 120, 600, 855,   255},
    {"txtState",   K::MultiLineTextBox, "Frame1", "",          960, 600, 11655, 855},

    // frame3: the two-point calibration, disabled and below the client area.
    {"lblAlarm(6)",    K::Label,   "frame3", "低温点", 120, 600, 615, 255, {.colour = C::Red, .background = B::System}},
    {"Line1(2)",       K::Line,    "frame3", "",       720, 240, 720, 1200, kRed},
    {"Label2(5)",      K::Label,   "frame3", "1.将PT100放入低温环境中，比如度冰水混合物中，用精确的万用表量出此时的电阻值 RL=", 840, 240, 5415, 615},
    {"txtRL",          K::TextBox, "frame3", "100",    2760, 480,  735,  270},
    {"Label14",        K::Label,   "frame3", "2.在相同的低温环境中，接到设备上，读出此时的电阻值 RB=", 840, 840, 4215, 495},
    {"txtRB",          K::TextBox, "frame3", "0",      1680, 1080, 1095, 270},
    {"txtRead100",     K::Button,  "frame3", "读阻值", 5160, 960,  1095, 375},
    {"lblAlarm(7)",    K::Label,   "frame3", "高温点", 120,  1920, 615,  255, {.colour = C::Red, .background = B::System}},
    {"Line1(1)",       K::Line,    "frame3", "",       720,  1800, 720,  2280, kRed},
    {"Label9",         K::Label,   "frame3", "1.将PT100放入70环境中，用精确万用表量出此时的电阻值  RH=", 840, 1680, 5175, 495},
    {"TXTRH",          K::TextBox, "frame3", "127.08", 2160, 1920, 735,  270},
    {"Label10",        K::Label,   "frame3", "2.在相同的高温环境中，接到设备上，读出此时的电阻值 RA=", 840, 2280, 3375, 495},
    {"txtRA",          K::TextBox, "frame3", "0",      2520, 2520, 1095, 270},
    {"cmdRead0",       K::Button,  "frame3", "读阻值", 5160, 2160, 1095, 375},
    {"Line2",          K::Line,    "frame3", "",       6600, 720,  6600, 2640},
    {"Label12",        K::Label,   "frame3", "斜率计算公式：LA=(RH-RL)/(RA-RB)", 6720, 240, 3135, 255},
    {"Label13",        K::Label,   "frame3", "偏移量计算公式：OF=RH-RB*LA",      6720, 480, 3135, 255},
    {"lblAlarm(0)",    K::Label,   "frame3", "斜率   LA=", 6720,  840,  1095, 255},
    {"txtsetValue(4)", K::TextBox, "frame3", "1",          7680,  840,  975,  270, kCentred},
    {"cmdREAD(4)",     K::Button,  "frame3", "读出",       9120,  720,  975,  375},
    {"cmdSet(4)",      K::Button,  "frame3", "设置",       10440, 720,  975,  375},
    {"lblAlarm(4)",    K::Label,   "frame3", "此值为10000时，实际系数为1，LA'=LA/10000(值范围为5000-15000)", 6720, 1200, 5655, 255},
    {"lblAlarm(1)",    K::Label,   "frame3", "偏移量 OF=", 6720,  1650, 975,  255},
    {"txtsetValue(5)", K::TextBox, "frame3", "1",          7680,  1560, 975,  270, kCentred},
    {"cmdREAD(5)",     K::Button,  "frame3", "读出",       9120,  1560, 975,  375},
    {"cmdSet(5)",      K::Button,  "frame3", "设置",       10440, 1560, 975,  375},
    {"lblAlarm(5)",    K::Label,   "frame3", "此值为5000时实际偏移量为0欧，实际偏移量为LF'=(5000-LF)/100欧,值范围为0-9500", 6720, 2040, 4815, 495},
    {"cmdCatalute",    K::Button,  "frame3", "计数参数",   10200, 2280, 1215, 495},
});
// clang-format on

} // namespace

// The span points at static storage, so it stays valid for the life of the program, and its rows
// are const. Callers get the rows in table order and should keep it when creating widgets: the red
// lamp, last of the three, would otherwise not lie in front. Only frame3 carries the disabled
// flag; Qt disables the children with their parent, so the rows inside it need none. A line's last
// two numbers are its second end point: Line1(0) runs from (2160, 240) to (2040, 480).
std::span<const ControlRow> controlTable()
{
    // The row count comes from std::to_array, so a row can be added or removed without a number to
    // correct elsewhere, and the span takes its length from the array.
    return kRows;
}

// Returns the text a control has in the table, not what its widget shows now: "txtTimerSet" gives
// "1000" even after the user has typed another value. An index is part of the name, so
// "txtsetValue(2)" gives "100" while "txtsetValue" matches nothing. The view refers to constant
// text and stays valid.
std::string_view controlText(std::string_view name)
{
    // A linear search is enough for a table of this size. The container is not looked at, so a
    // name has to be unique in the whole table; of two equal names the first row would win and the
    // second could never be reached.
    for (const ControlRow& row : kRows) {
        // The comparison is exact, including case: "frame3" is found and "Frame3" is not. The
        // names mix cases, as in ImgYellow and imgConnected, so they must be copied from the table
        // as written.
        if (row.name == name)
            return row.text;
    }
    // An unknown name gives an empty view, and so does a row whose text is empty, such as
    // txtCommand. A caller cannot tell the two apart, so a misspelt name shows up only as missing
    // text.
    return {};
}
