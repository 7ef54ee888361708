// The window's style for its one-line text boxes: the application's style, except that the panel
// of a text box (its filled, anti-aliased rounded frame) is drawn once for each size, state,
// palette and pixel ratio and then copied. Drawing that frame costs more than the text inside it,
// and the value boxes are repainted on every reply. The picture is the same as the style's own.
#pragma once

class QStyle;

// One instance for the application, made on first use and owned by qApp.
QStyle* panelCacheStyle();
