#pragma once

#include "app/Core/AppModel.h"
#include "app/Files/FakeDesktop.h"
#include "app/Publish/PostBinding.h"
#include "app/support/PostProject.h"

#include <memory>

namespace vexa::app::test {

// A saved project with posts put straight into the model, places looked up
// nowhere, the desktop a fake, the library read from a temporary projects folder.
struct PublishWorkspace {
    PublishWorkspace();
    ~PublishWorkspace();

    PostProject project;
    AppModel& model = project.model;
    FakeDesktop desktop;
    Desktop::Override desktopInUse{desktop};

    // Adds a post of the timeline and returns its id.
    UUID add(PublishPlatform platform, const std::string& name = "Ride",
             PublishPost::Source source = PublishPost::Source::timeline());
    std::shared_ptr<PostBinding> bind(const UUID& id) { return PostBinding::make(model.posts(), id); }
    const PublishPost& post(const UUID& id) const { return project.post(id); }
    void edit(const UUID& id, const std::function<void(PublishPost&)>& change) { project.edit(id, change); }
};

} // namespace vexa::app::test
