#pragma once

#include "Project/Ride.h"
#include "platform/media/Composition.h"

#include <memory>

namespace vexa::CompositionFactory {

// The whole ride as filmed: every chapter on one video track (and one sound
// track when any chapter has sound), turned by the ride's display matrix, with
// nothing drawn over it. Throws the media layer's error when a chapter's
// picture cannot be laid; a chapter's sound that cannot be laid stays silent.
std::shared_ptr<media::Composition> plain(const Ride& ride);

} // namespace vexa::CompositionFactory
