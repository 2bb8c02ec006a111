#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace vexa::app {

// What failed, for the heading above the error message: a failed save must
// not read "Couldn't open", a file shown shortened not "Couldn't read", an
// import that left files out not "Couldn't import".
enum class ErrorHeading {
    open,
    read,
    shortened,
    save,
    copy,
    nothingToCopy,
    exportFiles,
    trash,
    import,
    importedInPart
};

// What the model is busy with and what it tells the user: the files being
// read in, the photos being copied, the last error and the passing toast.
struct StatusState {
    int64_t importing = 0;
    int64_t photosCopying = 0;
    std::optional<double> photosProgress;
    std::optional<QString> errorMessage;
    ErrorHeading errorHeading = ErrorHeading::open;
    std::optional<QString> toast;
};

} // namespace vexa::app
