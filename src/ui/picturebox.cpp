/*
 * Runs the frame's painting only when the update touches the border around the contents.
 */
#include "ui/picturebox.h"

#include <QPaintEvent>
#include <QRegion>

void PictureBox::paintEvent(QPaintEvent* event)
{
    const QRegion border = QRegion(frameRect()).subtracted(QRegion(contentsRect()));
    if (event->region().intersects(border))
        QFrame::paintEvent(event);
}
