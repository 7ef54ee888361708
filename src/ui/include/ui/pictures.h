// The pictures the window draws for itself: the three status lamps (16 by 16 pixels, a filled
// circle on a transparent ground) and the window icon. No image files are needed.
#pragma once

#include "ui/controltable.h"

#include <QIcon>
#include <QPixmap>

// A lamp of the given colour; an empty pixmap for LampPicture::None.
QPixmap lampPixmap(LampPicture picture);

// A sensor probe with a green lamp, in a few sizes.
QIcon toolIcon();
