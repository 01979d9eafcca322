/*
 * Sends a block of bytes to a printer queue as one raw document, through spooler functions looked
 * up at run time. The calls go through a table of function pointers, so the print sequence itself
 * does not depend on how the table was filled. A job runs open, start document, write, end
 * document, close; a failure at any step undoes the steps before it and is returned in the result,
 * not thrown.
 */
#include "core/platform/windows_spooler_win.h"

#include <string>
#include <vector>

namespace vpos::platform::win {

namespace {

// F is deduced from the table's field, so the address takes that field's type. The error text is
// written only when the name is missing.
template <class F>
bool lookUp(HMODULE module, const char* name, F& target, std::string& error)
{
    target = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!target)
        error = std::string("winspool.drv has no ") + name;
    return target != nullptr;
}

unsigned long lastErrorOf(const SpoolerApi& api)
{
    return api.lastError ? api.lastError() : 0;
}

}  // namespace

bool loadSpoolerApi(SpoolerApi& api, std::string& error)
{
    HMODULE spooler = LoadLibraryW(L"winspool.drv");
    if (!spooler) {
        error = "winspool.drv cannot be loaded (" + std::to_string(GetLastError()) + ")";
        return false;
    }
    // Stops at the first missing function, which is then the one the error names.
    if (!lookUp(spooler, "OpenPrinterW", api.openPrinter, error) || !lookUp(spooler, "ClosePrinter", api.closePrinter, error) ||
        !lookUp(spooler, "StartDocPrinterW", api.startDocPrinter, error) ||
        !lookUp(spooler, "EndDocPrinter", api.endDocPrinter, error) || !lookUp(spooler, "WritePrinter", api.writePrinter, error))
        return false;
    // Optional: without it lastErrorOf() gives 0 and loading still succeeds, which is why the
    // error text is cleared afterwards.
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll"))
        lookUp(kernel, "GetLastError", api.lastError, error);
    error.clear();
    return true;
}

RawPrintResult printRaw(const SpoolerApi& api, const std::u16string& printerName, const std::u16string& documentName,
                        const unsigned char* data, std::size_t length)
{
    RawPrintResult result;
    result.length = length;
    // WritePrinter takes a 32-bit length. Without this check 4294967296 bytes would be cast to 0
    // below.
    if (length > MAXDWORD) {
        result.failure = RawPrintResult::Failure::unavailable;
        result.error = "job too large for one write";
        return result;
    }
    // Own, zero-terminated copies: the API takes non-const pointers.
    std::wstring name(printerName.begin(), printerName.end());
    std::wstring document(documentName.begin(), documentName.end());
    std::wstring dataType = L"RAW";
    std::vector<unsigned char> buffer(data, data + length);

    HANDLE printer = nullptr;
    if (!api.openPrinter(name.data(), &printer, nullptr)) {
        result.failure = RawPrintResult::Failure::openPrinter;
        result.lastError = lastErrorOf(api);
        return result;
    }
    DOC_INFO_1W info{};
    info.pDocName = document.data();
    info.pOutputFile = nullptr;
    info.pDatatype = dataType.data();
    if (api.startDocPrinter(printer, 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
        result.failure = RawPrintResult::Failure::startDoc;
        // The code is read before the handle is closed, as the clean-up call could replace it; the
        // write failure below keeps the same order.
        result.lastError = lastErrorOf(api);
        api.closePrinter(printer);
        return result;
    }
    DWORD written = 0;
    if (!api.writePrinter(printer, buffer.empty() ? nullptr : buffer.data(), static_cast<DWORD>(length), &written)) {
        result.failure = RawPrintResult::Failure::writePrinter;
        result.lastError = lastErrorOf(api);
        api.endDocPrinter(printer);
        api.closePrinter(printer);
        return result;
    }
    // May be less than the length even though the call succeeded; the result carries both numbers
    // for the caller to compare.
    result.written = written;
    api.endDocPrinter(printer);
    api.closePrinter(printer);
    return result;
}

RawPrintResult WinspoolRawSpooler::printRaw(const std::u16string& printerName, const std::u16string& documentName,
                                           const unsigned char* data, std::size_t length)
{
    static SpoolerApi api;
    static std::string loadError;
    // Runs once, at the first print, and its outcome holds for the rest of the process, including
    // a failure. The table and the error text are declared first because the load fills them.
    static const bool loaded = loadSpoolerApi(api, loadError);
    if (!loaded) {
        RawPrintResult result;
        result.failure = RawPrintResult::Failure::unavailable;
        result.length = length;
        result.error = loadError;
        return result;
    }
    // The qualifier picks the free function; the plain name would find this member instead.
    return win::printRaw(api, printerName, documentName, data, length);
}

}  // namespace vpos::platform::win
