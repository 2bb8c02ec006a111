/*
 * Maps the window's choices to their display titles and back. The way back compares the text with
 * the titles the same functions return, so the two directions cannot drift apart. Rewording a
 * title therefore also changes which stored text is recognised.
 */
#include "app/Core/WorkspaceChoices.h"

namespace vexa::app {

QString title(WorkspaceMode mode) {
    switch (mode) {
    case WorkspaceMode::edit:
        return QStringLiteral("Edit");
    case WorkspaceMode::timeline:
        return QStringLiteral("Timeline");
    case WorkspaceMode::compare:
        return QStringLiteral("Compare");
    case WorkspaceMode::publish:
        // The last case leaves the switch for the return below it, so the function returns a title
        // on every path.
        break;
    }
    return QStringLiteral("Publish");
}

QString title(EditorInspectorTab tab) {
    switch (tab) {
    case EditorInspectorTab::widgets:
        return QStringLiteral("Widgets");
    case EditorInspectorTab::adjust:
        return QStringLiteral("Adjust");
    case EditorInspectorTab::engine:
        return QStringLiteral("Engine");
    case EditorInspectorTab::data:
        break;
    }
    return QStringLiteral("Data");
}

QString title(LayoutChoice layout) {
    switch (layout) {
    case LayoutChoice::automatic:
        return QStringLiteral("Auto");
    case LayoutChoice::sideBySide:
        return QStringLiteral("Side by side");
    case LayoutChoice::stacked:
        break;
    }
    return QStringLiteral("Stacked");
}

QString title(AdjustScope scope) {
    return scope == AdjustScope::clip ? QStringLiteral("This clip") : QStringLiteral("All clips");
}

namespace {

// Tries the cases in array order and returns the first match, so titles within one enum must
// differ. For layouts, "Stacked" is found on the third try, while "stacked" matches nothing.
template <class Enum, size_t N>
std::optional<Enum> byTitle(const std::array<Enum, N>& cases, const QString& text) {
    for (Enum value : cases) {
        if (title(value) == text) return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<WorkspaceMode> workspaceMode(const QString& text) {
    return byTitle(allWorkspaceModes, text);
}

std::optional<EditorInspectorTab> editorInspectorTab(const QString& text) {
    return byTitle(allEditorInspectorTabs, text);
}

std::optional<LayoutChoice> layoutChoice(const QString& text) {
    return byTitle(allLayoutChoices, text);
}

} // namespace vexa::app
