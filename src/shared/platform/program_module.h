#pragma once
// The till's own modules (audio, PDF printing): shared libraries next to the
// program, loaded the first time their work is asked for, so that the till
// starts without the libraries behind them.
#include <QFunctionPointer>
#include <QString>

namespace vpos {

// The function `entry` of the module `name` in the program's folder, or of
// the module file `path` when one is given (tests). The module is loaded by
// its full path, never searched for, and stays loaded for the rest of the run
// (its objects' code). Null when it cannot be loaded; `error` then says why.
QFunctionPointer programModuleEntry(const QString& path, const QString& name, const char* entry, QString* error);

}  // namespace vpos
