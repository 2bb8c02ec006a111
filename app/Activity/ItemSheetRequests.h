#pragma once

#include "app/Core/AppModel.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

namespace vexa::app {

// Shows one `Sheet` over `window` whenever the model's request field names an
// item, and clears the field when the sheet closes. `changed` is the field's
// signal, `requested` finds the item it names (null when none) and `clear`
// empties it. A request made while a sheet is up waits for it to close.
template <class Sheet, class Item>
void presentItemSheets(AppModel& model, QWidget* window, void (AppModel::*changed)(),
                       std::function<Item*()> requested, std::function<void()> clear) {
    auto shown = std::make_shared<QPointer<Sheet>>();
    QObject::connect(&model, changed, window, [&model, window, shown, requested, clear] {
        Item* item = requested();
        if (!item || *shown) return;
        auto* sheet = new Sheet(model, *item, window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        *shown = sheet;
        QObject::connect(sheet, &QDialog::finished, &model, clear);
        sheet->open();
    });
}

} // namespace vexa::app
