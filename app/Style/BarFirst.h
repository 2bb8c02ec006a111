#pragma once

class QScrollArea;

namespace vexa::app {

// Has a scroll area that sizes its form to its width decide, each time it takes
// a size with its vertical bar hidden, whether the form needs the bar, before it
// lays the form out: by the form's height at the whole width. Left alone, the
// area lays the form out at the whole width, finds it too tall, shows the bar
// on a later turn and lays the form out again at the narrower width; a long
// form's wrapped labels and text boxes are then laid out twice as it shows.
// The bar's range and whether it shows end as before: the area sets them from
// the form as laid out.
void decideBarFirst(QScrollArea& area);

} // namespace vexa::app
