#pragma once

#include "Document/ProjectDocument.h"
#include "app/Core/DocumentSnapshot.h"
#include "app/Core/FreshPart.h"

#include <QDateTime>
#include <cstdint>
#include <memory>
#include <optional>

namespace vexa::app {

// The document as last saved or opened: the model's revision then, and the
// document itself without bookmarks, or what it is made of until a worker has
// made it. A later revision is compared with it off the main thread, so an
// edit taken back reads as not edited again.
struct DocumentSignature {
    uint64_t revision = 0;
    std::shared_ptr<const ProjectDocument> document; // none when it could not be made, or is not yet
    std::shared_ptr<const DocumentSnapshot> parts;   // what it is made of, while it is not yet

    bool operator==(const DocumentSignature&) const = default;
};

// The document as AppModel::makeDocument(false) makes it, from the one it
// makes with bookmarks.
ProjectDocument withoutBookmarks(ProjectDocument document);

// What is on disk: the document as last saved or opened and when, and a
// count of finished exports so lists of the exports folder read it again.
struct SavedState {
    std::optional<DocumentSignature> savedSignature;
    std::optional<QDateTime> savedAt;
    int64_t exportsRevision = 0;

    // A new project was never saved; the exports count goes on.
    SavedState forNewProject() const { return freshKeeping(*this, &SavedState::exportsRevision); }
};

} // namespace vexa::app
