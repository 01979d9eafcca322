/*
 * Keeps one SHA-256 fingerprint per printer address in a single preference entry, a JSON object
 * from pinKey to fingerprint text. check is the path that adds a pin; contradictsPin and pinned
 * just read, and forget and forgetAll remove. Nothing is cached here: each call reads the
 * preference again, and a change rewrites the whole object.
 */
#include "core/services/printing/epos_certificate_pins.h"

#include "core/platform/platform.h"
#include "core/services/printing/printer_transport.h"

#include <QCryptographicHash>
#include <QHostAddress>

#include <nlohmann/json.hpp>

namespace vpos::printing {

namespace {

using Pins = nlohmann::ordered_json;

// Brings different spellings of one address to the same key: IP addresses take Qt's canonical text
// ("FE80::1" becomes "fe80::1"), host names become lower case.
QString pinKey(const QString& host)
{
    QHostAddress address;
    if (address.setAddress(host))
        return address.toString();
    return host.toLower();
}

// Throws when the stored value is not a JSON object of texts.
Pins readPins()
{
    const auto stored = platform::preferences().getString(QString::fromLatin1(EposCertificatePins::kPreferenceKey));
    if (!stored || stored->isEmpty())
        return Pins::object();
    Pins pins = Pins::parse(stored->toStdString());
    if (!pins.is_object())
        throw std::runtime_error("stored certificate pins are not an object");
    // Checking the values here lets callers use get<std::string>() without a type error of their
    // own.
    for (const auto& [key, value] : pins.items()) {
        if (!value.is_string())
            throw std::runtime_error("stored certificate pin is not a text");
    }
    return pins;
}

void writePins(const Pins& pins)
{
    platform::preferences().setString(QString::fromLatin1(EposCertificatePins::kPreferenceKey),
                                      QString::fromStdString(pins.dump()));
}

}  // namespace

QString EposCertificatePins::fingerprint(const QSslCertificate& certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex().toUpper());
}

std::optional<QString> EposCertificatePins::pinned(const QString& host)
{
    try {
        const Pins pins = readPins();
        const auto it = pins.find(pinKey(host).toStdString());
        if (it == pins.end())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool EposCertificatePins::contradictsPin(const QString& host, const QSslCertificate& certificate)
{
    const std::optional<QString> pin = pinned(host);
    // With a pin stored, a null certificate counts as a contradiction; without a pin the result is
    // false for any certificate.
    return pin && (certificate.isNull() || *pin != fingerprint(certificate));
}

// An unreadable store throws to the caller before anything is written, so the stored text stays as
// it was. A host without a pin is no error.
void EposCertificatePins::forget(const QString& host)
{
    Pins pins = readPins();
    pins.erase(pinKey(host).toStdString());
    writePins(pins);
}

void EposCertificatePins::forgetAll()
{
    // Removes the entry without parsing it, which is why this also works when readPins would
    // throw.
    platform::preferences().remove(QString::fromLatin1(kPreferenceKey));
}

EposCertificatePins::Verdict EposCertificatePins::check(const QString& host, const QSslCertificate& certificate)
{
    if (!isPrivateIp(host) || certificate.isNull())
        return Verdict::notPrivate;
    try {
        Pins pins = readPins();
        const std::string key = pinKey(host).toStdString();
        const std::string seen = fingerprint(certificate).toStdString();
        const auto it = pins.find(key);
        // A mismatch leaves the stored pin untouched; a new certificate is accepted after forget
        // or forgetAll has removed the old one.
        if (it != pins.end())
            return it->get<std::string>() == seen ? Verdict::matches : Verdict::mismatch;
        pins[key] = seen;
        // pinnedNow is returned after the write, so an exception while storing ends in storeFailed
        // and the certificate is not reported as accepted.
        writePins(pins);
        return Verdict::pinnedNow;
    } catch (const std::exception&) {
        return Verdict::storeFailed;
    }
}

}  // namespace vpos::printing
