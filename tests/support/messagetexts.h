// Every text the tool's message boxes show, typed here once more as the user reads it, so that
// the suites compare what a box shows with these literals and never with the tool's own
// constants (two of those swapped would otherwise pass every test). The last three are texts
// this tool chose for cases nobody had worded before; they are fixed here the same way.
#pragma once

#include <string>

namespace boxtext {
// sending
inline const std::string kPortNotOpen = "打开串口出错，请确定串口是否已被占用";
// measurement read and cyclic polling
inline const std::string kBadStation = "你输入的设备地址格式有误!";
inline const std::string kBadFunction = "你输入的功能码格式有误!";
inline const std::string kBadLength = "你输入的数据长度格式有误!";
inline const std::string kBadStart = "你输入的起始地址格式有误!";
inline const std::string kLengthRange = "你输入的数据长度格式有误,正确的值应该为1-7!";
inline const std::string kIntervalNotNumeric =
    "你输入的定时时长格式有误，应该为数字，值范围为100-60000!";
inline const std::string kIntervalRange = "你输入的定时时长格式有误，应该为数字，值范围为50-60000!";
// parameter write
inline const std::string kBadValue = "你输入的值有误!";
// address change
inline const std::string kBadOldAddress = "你输入的原设备地址格式有误!";
inline const std::string kBadNewAddress = "你输入的目标设备地址格式有误!";
inline const std::string kAddressZero = "请指定正确的设备地址，正确值范围为1-35";
inline const std::string kAddressAbove = "请指定正确的设备地址，正确值范围为1-35!";
// calibration
inline const std::string kDivisorZero = "除数不能为零";
// port selection and save, with their titles
inline const std::string kSelectPort = "请选择端口";
inline const std::string kPortInUse = "所选的串行端口已被其他设备所使用!";
inline const std::string kSaved = "串口设置保存成功";
inline const std::string kInfoTitle = "系统信息";
inline const std::string kNoticeTitle = "系统提示";
// start-up with a stored port that has no entry: the number goes between the two parts
inline const std::string kStoredPortBefore = "请检查串口端口,串口端口";
inline const std::string kStoredPortAfter = "无法打开!";
inline const std::string kErrorTitle = "ORVI系统出错提示";

// The tool's own texts.
inline const std::string kCalibrationNotNumeric =
    "请输入正确的电阻值：RL、RH、RA、RB 都必须是数字!";
inline const std::string kCalibrationOutOfRange = "计算结果超出范围，请检查RL、RH、RA、RB的电阻值!";
inline const std::string kSaveFailedBefore = "串口设置保存失败：无法写入 ";
} // namespace boxtext
