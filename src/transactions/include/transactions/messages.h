// Every message text the transactions show, character for character as the sensor's users
// know them.
#pragma once

#include <string_view>

namespace Msg {
// sending
inline constexpr std::string_view kPortNotOpen = "打开串口出错，请确定串口是否已被占用";
// measurement read and polling
inline constexpr std::string_view kBadStation = "你输入的设备地址格式有误!";
inline constexpr std::string_view kBadFunction = "你输入的功能码格式有误!";
inline constexpr std::string_view kBadLength = "你输入的数据长度格式有误!";
inline constexpr std::string_view kBadStart = "你输入的起始地址格式有误!";
inline constexpr std::string_view kLengthRange = "你输入的数据长度格式有误,正确的值应该为1-7!";
inline constexpr std::string_view kIntervalNotNumeric =
    "你输入的定时时长格式有误，应该为数字，值范围为100-60000!";
inline constexpr std::string_view kIntervalRange =
    "你输入的定时时长格式有误，应该为数字，值范围为50-60000!";
// parameters
inline constexpr std::string_view kBadValue = "你输入的值有误!";
// device address
inline constexpr std::string_view kBadOldAddress = "你输入的原设备地址格式有误!";
inline constexpr std::string_view kBadNewAddress = "你输入的目标设备地址格式有误!";
inline constexpr std::string_view kAddressZero = "请指定正确的设备地址，正确值范围为1-35";
inline constexpr std::string_view kAddressAbove = "请指定正确的设备地址，正确值范围为1-35!";
// calibration
inline constexpr std::string_view kDivisorZero = "除数不能为零";
inline constexpr std::string_view kCalibrationNotNumeric =
    "请输入正确的电阻值：RL、RH、RA、RB 都必须是数字!";
inline constexpr std::string_view kCalibrationOutOfRange =
    "计算结果超出范围，请检查RL、RH、RA、RB的电阻值!";
} // namespace Msg
