#include "ui/eventloop.h"

#include <QByteArray>
#include <QtGlobal>

void chooseEventLoop()
{
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", QByteArray("1"));
}
