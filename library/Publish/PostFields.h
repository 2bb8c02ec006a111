#pragma once

#include "Publish/PublishPost.h"

namespace vexa {

// Every field a post stores, under its key in "post.json", in one place:
// the post's JSON is written from it, and the bound on its bytes and the
// test for a change no filled-in text reads go over it, so a field added
// here is counted by all three. `visit` takes the key and the member.
template <typename Visit> void eachPostField(Visit&& visit) {
    visit("id", &PublishPost::id);
    visit("name", &PublishPost::name);
    visit("platform", &PublishPost::platform);
    visit("source", &PublishPost::source);
    visit("presetID", &PublishPost::presetID);
    visit("created", &PublishPost::created);
    visit("scope", &PublishPost::scope);
    visit("units", &PublishPost::units);
    visit("placeDetail", &PublishPost::placeDetail);
    visit("sport", &PublishPost::sport);
    visit("startPlace", &PublishPost::startPlace);
    visit("endPlace", &PublishPost::endPlace);
    visit("timeZone", &PublishPost::timeZone);
    visit("titleTemplate", &PublishPost::titleTemplate);
    visit("textTemplate", &PublishPost::textTemplate);
    visit("text", &PublishPost::text);
    visit("hashtags", &PublishPost::hashtags);
    visit("tags", &PublishPost::tags);
    visit("links", &PublishPost::links);
    visit("chapterTitles", &PublishPost::chapterTitles);
    visit("settings", &PublishPost::settings);
    visit("notes", &PublishPost::notes);
    visit("videoFile", &PublishPost::videoFile);
    visit("renderedAt", &PublishPost::renderedAt);
    visit("renderedFrom", &PublishPost::renderedFrom);
    visit("postedAt", &PublishPost::postedAt);
    visit("postURL", &PublishPost::postURL);
}

} // namespace vexa
