// A lamp picture: a QLabel showing its pixmap scaled to its rectangle on its own filled
// ground. The lamps come to the front on every request and reply; the label paints a picture of
// itself that QLabel drew once on that ground, with QLabel's pixels, and draws QLabel's way
// again whenever its size, pixel ratio, palette, state or pixmap changes.
#pragma once

#include <QImage>
#include <QLabel>

class LampLabel : public QLabel
{
public:
    explicit LampLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Key
    {
        QSize size;
        qreal ratio = 0;
        qint64 palette = 0;
        qint64 pixmap = 0;
        bool enabled = false;
        bool operator==(const Key&) const = default;
    };

    Key currentKey() const;
    void makePicture();

    QImage m_picture;
    Key m_pictureKey;
    bool m_drawing = false;
    bool m_picturePending = false;
};
