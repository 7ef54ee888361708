// A picture area: a QFrame that draws its border only when a repaint reaches the border. The
// value boxes inside PictureShow are repainted on every reply and Qt paints the area beneath
// them each time; the border lies outside them, so drawing it there is work the clip discards.
#pragma once

#include <QFrame>

class PictureBox : public QFrame
{
public:
    explicit PictureBox(QWidget* parent = nullptr) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};
