/*
 * Finds the group of a stream key by an exact lookup in a fixed table, and gives each group a
 * translatable heading.
 */
#include "app/Inspect/StreamGroup.h"

#include <QObject>
#include <algorithm>
#include <initializer_list>

namespace vexa::app {

StreamGroup streamGroup(std::string_view key) {
    struct Keys {
        StreamGroup group;
        std::initializer_list<std::string_view> keys;
    };
    // Built on the first call and kept after that. Rows are searched in order and the first match
    // wins, so a key belongs in one row only.
    static const Keys table[] = {
        {StreamGroup::motion, {"ACCL", "GYRO", "GRAV", "CORI", "IORI", "MAGN"}},
        {StreamGroup::location, {"GPS9", "GPS5"}},
        {StreamGroup::content, {"SCEN", "HUES", "FACE", "YAVG", "UNIF"}},
        {StreamGroup::audio, {"AALP", "WNDM", "MWET"}},
        {StreamGroup::camera,
         {"SHUT", "ISOE", "ISOG", "WBAL", "WRGB", "TMPC", "CSCM", "MSKP", "LRVO", "LRVS", "LSKP"}},
    };
    for (const Keys& entry : table)
        if (std::find(entry.keys.begin(), entry.keys.end(), key) != entry.keys.end()) return entry.group;
    return StreamGroup::other;
}

QString title(StreamGroup group) {
    switch (group) {
    case StreamGroup::motion:
        return QObject::tr("Motion");
    case StreamGroup::location:
        return QObject::tr("Location");
    case StreamGroup::content:
        return QObject::tr("Content");
    case StreamGroup::audio:
        return QObject::tr("Audio");
    case StreamGroup::camera:
        return QObject::tr("Camera");
    case StreamGroup::other:
        // Leaves the switch so that `other` shares the last return, which also covers a value
        // outside the enum.
        break;
    }
    return QObject::tr("Other");
}

} // namespace vexa::app
