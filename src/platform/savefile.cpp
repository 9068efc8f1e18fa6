/*
 * Commits a QSaveFile only after an explicit flush has succeeded, and cancels the write otherwise.
 */
#include "platform/savefile.h"

namespace platform {

bool commitCompletely(QSaveFile &file, QString *error)
{
    bool ok = file.isOpen() && file.error() == QFileDevice::NoError && file.flush();
    if (!ok) {
        // The reason is taken before cancelWriting(), which sets an error of its own.
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    ok = file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

} // namespace platform
