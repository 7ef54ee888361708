// The settings of the windows beyond the main one (their sizes and places, their options), in
// an INI file under the user's configuration folder. comm.set keeps the port alone.
#pragma once

#include <QSettings>

inline QSettings toolSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("qixing-ck"),
                     QStringLiteral("qx7719k-tool"));
}
