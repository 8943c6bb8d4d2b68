#pragma once

class QWidget;

// Lays out a widget and everything inside it at their present sizes, as showing it would, so
// that a widget never shown can be measured and drawn.
void layOut(QWidget &widget);
