#pragma once

#include <QString>
#include <array>
#include <optional>

namespace vexa::app {

// Choices of the window whose stored form is their display title: the
// project document keeps the comparison layout this way.

enum class WorkspaceMode { edit, timeline, compare, publish };
inline constexpr std::array<WorkspaceMode, 4> allWorkspaceModes = {
    WorkspaceMode::edit, WorkspaceMode::timeline, WorkspaceMode::compare, WorkspaceMode::publish};

enum class EditorInspectorTab { widgets, adjust, engine, data };
inline constexpr std::array<EditorInspectorTab, 4> allEditorInspectorTabs = {
    EditorInspectorTab::widgets, EditorInspectorTab::adjust, EditorInspectorTab::engine,
    EditorInspectorTab::data};

enum class LayoutChoice { automatic, sideBySide, stacked };
inline constexpr std::array<LayoutChoice, 3> allLayoutChoices = {
    LayoutChoice::automatic, LayoutChoice::sideBySide, LayoutChoice::stacked};

// What the colour panel edits: the item's own adjustments or the project look.
enum class AdjustScope { clip, all };
inline constexpr std::array<AdjustScope, 2> allAdjustScopes = {AdjustScope::clip, AdjustScope::all};

QString title(WorkspaceMode mode);
QString title(EditorInspectorTab tab);
QString title(LayoutChoice layout);
QString title(AdjustScope scope);

// The case whose title is exactly `text` (same case, same spaces), else none.
std::optional<WorkspaceMode> workspaceMode(const QString& text);
std::optional<EditorInspectorTab> editorInspectorTab(const QString& text);
std::optional<LayoutChoice> layoutChoice(const QString& text);

} // namespace vexa::app
