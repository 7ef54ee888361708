// The texts that name the tool and its maker: the window caption, the footer and the title of
// every message box that names none of its own.
#pragma once

#include <string_view>

inline constexpr std::string_view kWindowCaption =
    "QX7719K水分温度传感器工具软件-启星测控 www.qixing-ck.com.example";

inline constexpr std::string_view kFooterText =
    "启星测控   技术支持电话：400-000-0000   网址：www.qixing-ck.com.example";

inline constexpr std::string_view kApplicationTitle = "QX7719K传感器工具";
