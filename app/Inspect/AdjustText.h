#pragma once

#include "Render/ImageAdjustments.h"
#include "Render/ImageLook.h"

#include <QString>
#include <optional>

namespace vexa::app::AdjustText {

// What a slider stores: the delivered value on the key's step (halves away
// from zero), within the key's range; 0 for a value that is not a number.
double snapped(ImageAdjustments::Key key, double value);

// The note under the scope picker.
QString scopeNote(bool allClips, const QString& noun, bool lookIsIdentity);

// "Zooms in 1.09× so the turned picture still fills the frame." for an
// output of `width` × `height`; none while nothing is turned.
std::optional<QString> zoomNote(double straighten, double width, double height);

// What Auto set, key by key, or that nothing needed changing; with the
// gravity-sensor sentence when it straightened.
QString autoNote(const ImageAdjustments& result, const QString& noun);
QString autoFailedNote(const QString& noun);

// "Vivid. The sliders show what it set, so you can fine-tune."
QString lookAppliedNote(const QString& name);
QString lookSavedNote(const QString& name);

// A look's name as typed, without blanks and tabs at either end; none when
// nothing is left.
std::optional<QString> lookName(const QString& typed);

// The adjustments `look` gives while keeping the current straightening.
ImageAdjustments applying(const ImageLook* look, const ImageAdjustments& current);

// A tile shows as chosen when the colour values equal its look's, whatever
// the straightening.
bool showsLook(const ImageAdjustments& values, const ImageAdjustments& look);

} // namespace vexa::app::AdjustText
