#pragma once
// The platform's photo facility: a photo from the camera, or an image file
// the user picks. The till's picker lives in the UI library
// (photoPickerProvider: the system's dialog for opening image files, and no
// camera on the desktop); tests put a scripted one in, so no test ever opens
// a real dialog.
#include "core/platform/bluetooth.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <deque>
#include <optional>
#include <variant>
#include <vector>

namespace vpos::platform {

enum class PhotoSource { camera, gallery };

struct PickedPhoto {
    QByteArray bytes;   // the file as it is stored
    QString fileName;
};

class PhotoPicker {
public:
    virtual ~PhotoPicker() = default;
    // One image; none when the user cancelled. Throws
    // PlatformUnavailableError when this machine has no such source (a
    // camera), and the failure of reading the chosen file.
    virtual QCoro::Task<std::optional<PickedPhoto>> pick(PhotoSource source) = 0;
};

// Tests: answers each pick with the next scripted answer (a photo, nothing
// for a cancelled dialog, or a failure to throw); nothing left: cancelled.
// Records the sources asked for.
class ScriptedPhotoPicker final : public PhotoPicker {
public:
    using Answer = std::variant<std::optional<PickedPhoto>, std::exception_ptr>;

    QCoro::Task<std::optional<PickedPhoto>> pick(PhotoSource source) override
    {
        asked.push_back(source);
        if (answers.empty())
            co_return std::nullopt;
        Answer answer = std::move(answers.front());
        answers.pop_front();
        if (auto* error = std::get_if<std::exception_ptr>(&answer))
            std::rethrow_exception(*error);
        co_return std::get<std::optional<PickedPhoto>>(std::move(answer));
    }

    std::deque<Answer> answers;
    std::vector<PhotoSource> asked;
};

}  // namespace vpos::platform
