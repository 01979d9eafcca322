#pragma once
// Trust on first use for the self-signed certificates of ePOS printers: the
// first certificate a private printer address shows is remembered (its
// SHA-256 fingerprint, in the preferences under "epos_certificate_pins"),
// and from then on only that certificate is accepted from the address. The
// pins belong to the device and its printers: a change of server keeps them.
#include <QByteArray>
#include <QSslCertificate>
#include <QString>

#include <optional>

namespace vpos::printing {

class EposCertificatePins {
public:
    static constexpr const char* kPreferenceKey = "epos_certificate_pins";

    enum class Verdict {
        pinnedNow,      // first certificate of the address: accepted and remembered
        matches,        // the remembered certificate
        mismatch,       // another certificate than the remembered one: refused
        notPrivate,     // not an address that may use its own certificate: refused
        storeFailed,    // the remembered certificates cannot be read or written: refused
    };

    // Decides on a certificate that failed the ordinary verification.
    static Verdict check(const QString& host, const QSslCertificate& certificate);

    // The address has a remembered certificate and this is another one.
    // Checked for every certificate, also one the ordinary verification
    // accepted: a pin once made is what counts.
    static bool contradictsPin(const QString& host, const QSslCertificate& certificate);

    // Upper-case hexadecimal SHA-256 of the certificate (DER).
    static QString fingerprint(const QSslCertificate& certificate);
    static std::optional<QString> pinned(const QString& host);
    // For a printer that was replaced: the next certificate is trusted anew.
    static void forget(const QString& host);
    // Every remembered certificate, also when the store cannot be read: each
    // printer's next certificate is trusted anew.
    static void forgetAll();
};

}  // namespace vpos::printing
