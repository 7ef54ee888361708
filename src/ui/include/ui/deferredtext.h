// For text boxes that show a text before their Qt widget takes it: the events after which the
// widget may look at, select, edit or lay out its text again, so it must hold the shown text
// first. Painting, hovering, tooltips, moves and the like leave it alone.
#pragma once

#include <QEvent>

bool eventLeavesTextAlone(QEvent::Type type);
