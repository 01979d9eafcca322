#pragma once
// The Windows print spooler's RAW job through winspool.drv, in plain C++ with
// the Win32 API (no Qt). The entry points are looked up at run time into a
// table, so a test can run the same job against a table of its own and see
// every step's failure handled.
#include "core/platform/raw_spooler.h"

#include <windows.h>
#include <winspool.h>

#include <memory>

namespace vpos::platform::win {

struct SpoolerApi {
    BOOL(WINAPI* openPrinter)(LPWSTR, LPHANDLE, LPPRINTER_DEFAULTSW) = nullptr;
    BOOL(WINAPI* closePrinter)(HANDLE) = nullptr;
    DWORD(WINAPI* startDocPrinter)(HANDLE, DWORD, LPBYTE) = nullptr;
    BOOL(WINAPI* endDocPrinter)(HANDLE) = nullptr;
    BOOL(WINAPI* writePrinter)(HANDLE, LPVOID, DWORD, LPDWORD) = nullptr;
    DWORD(WINAPI* lastError)() = nullptr;   // may stay null: the error then reads 0
};

// Loads winspool.drv (kept loaded for the process) and fills `api`; false
// with `error` set when the library or a function is missing.
bool loadSpoolerApi(SpoolerApi& api, std::string& error);

// One RAW document "documentName" with all bytes in one WritePrinter call. A
// started document is ended and an opened printer closed on every path.
RawPrintResult printRaw(const SpoolerApi& api, const std::u16string& printerName, const std::u16string& documentName,
                        const unsigned char* data, std::size_t length);

// The spooler of this computer.
class WinspoolRawSpooler final : public RawSpooler {
public:
    RawPrintResult printRaw(const std::u16string& printerName, const std::u16string& documentName,
                            const unsigned char* data, std::size_t length) override;
};

}  // namespace vpos::platform::win
