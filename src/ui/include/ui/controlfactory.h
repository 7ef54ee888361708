// The widget of one row of the control table: the widget of its kind with the row's caption or
// initial text, its place and size in pixels, and its look (font, colour, tooltip, border,
// background, enabled). Only builds; no signal is connected here.
#pragma once

#include "ui/controltable.h"

#include <QPalette>

class QColor;
class QWidget;

QWidget* createControl(const ControlRow& row, QWidget* container);

// Sets one colour of the widget's palette.
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);
