#pragma once

#include <QLabel>

namespace vexa::app {

// The text styles of sidebar rows: headline, caption and the smaller caption2,
// in the primary or the secondary colour, on one line or wrapped.
enum class RowTextStyle { headline, caption, caption2 };

QLabel* rowLabel(RowTextStyle style, bool secondary, bool oneLine, QWidget* parent);

} // namespace vexa::app
