// GDAL keeps a stack of error handlers per thread, so pushing one here
// leaves other threads' handlers and GDAL's global one untouched.
#include "formats/gdal_session.h"

#include <mutex>
#include <new>
#include <string>

#include <cpl_error.h>
#include <gdal.h>

namespace fdmatch {

namespace {

void CPL_STDCALL gather(CPLErr level, CPLErrorNum /*number*/, const char* message) {
    if (level != CE_Failure && level != CE_Fatal) return;
    auto* session = static_cast<gdal_session*>(CPLGetErrorHandlerUserData());
    // GDAL's messages may span lines; ours are one line each.
    std::string line = message != nullptr ? message : "";
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    session->record(std::move(line));
}

void CPL_STDCALL hand_over(CPLErr level, CPLErrorNum number, const char* message) {
    const auto print = *static_cast<const message_printer*>(CPLGetErrorHandlerUserData());
    const std::string_view text = message != nullptr ? message : "";
    if (level == CE_Debug) {
        print(text);
        return;
    }
    // No exception may leave for GDAL's C frames: short of memory, the
    // words go without their prefix.
    try {
        print((level == CE_Warning ? "Warning " : "ERROR ") + std::to_string(number) + ": " + std::string(text));
    } catch (const std::bad_alloc&) {
        print(text);
    }
}

}  // namespace

void route_gdal_messages(message_printer print) {
    // GDAL holds the pointer to the end of the process, so it is never
    // freed.
    CPLSetErrorHandlerEx(hand_over, new message_printer(print));
}

gdal_session::gdal_session() {
    // The handler first, so that what registration says is gathered too.
    CPLPushErrorHandlerEx(gather, this);
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
}

gdal_session::~gdal_session() { CPLPopErrorHandler(); }

std::string gdal_session::first_failure(const std::string& fallback) const {
    return failures_.empty() || failures_.front().empty() ? fallback : failures_.front();
}

}  // namespace fdmatch
