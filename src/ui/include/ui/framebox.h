// A captioned frame drawn flat and the same in every style: an etched rectangle whose top
// edge runs through the middle of the caption, the caption on the frame's own background at
// the left. Children are placed from the frame's outer corner, caption band included, and
// disabling the frame disables them.
#pragma once

#include <QGroupBox>

class FrameBox : public QGroupBox
{
    Q_OBJECT

public:
    FrameBox(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
