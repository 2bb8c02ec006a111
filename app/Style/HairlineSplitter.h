#pragma once

#include <QSplitter>

namespace vexa::app {

// A splitter whose handles are hairlines in the palette's dark colour. They are
// painted, not styled: a style sheet on the splitter would put every widget
// built inside it through the style sheet's style, and a workspace's build
// would spend a third of its time restyling.
class HairlineSplitter : public QSplitter {
    Q_OBJECT

  public:
    explicit HairlineSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

  protected:
    QSplitterHandle* createHandle() override;
};

} // namespace vexa::app
