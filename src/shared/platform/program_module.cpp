/*
 * Looks up an entry function in a shared library that is loaded at run time.
 */
#include "shared/platform/program_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace vpos {

QFunctionPointer programModuleEntry(const QString& path, const QString& name, const char* entry, QString* error)
{
    // Destroying a QLibrary does not unload its library, so the returned function outlives this
    // local.
    QLibrary module(path.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(name) : path);
    const QFunctionPointer function = module.resolve(entry);
    if (!function && error)
        *error = module.errorString();
    return function;
}

}  // namespace vpos
