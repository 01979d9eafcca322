#pragma once
#include <QString>

#include <optional>

namespace vpos::platform {

// The back-end access token: a setting of the installation, the same for every
// server address and never part of the preferences store. 128 lower-case
// hexadecimal characters. Never log or show it.
class AccessTokenSource {
public:
    virtual ~AccessTokenSource() = default;
    // The token, or none when it is not set up (or not well-formed).
    virtual std::optional<QString> token() const = 0;

    static bool isWellFormed(const QString& token);
};

// $VASKORINE_ACCESS_TOKEN, else the first line of the file "access-token" in the
// installation's configuration folder: $VASKORINE_INSTALL_CONFIG_DIR, or the
// folder "config" beside the executable. Read once; a malformed value counts
// as none (logged without the value).
class InstallationAccessToken final : public AccessTokenSource {
public:
    InstallationAccessToken();
    std::optional<QString> token() const override { return m_token; }

    static QString configFolder();

private:
    std::optional<QString> m_token;
};

class FixedAccessToken final : public AccessTokenSource {
public:
    explicit FixedAccessToken(std::optional<QString> value) : m_value(std::move(value)) {}
    std::optional<QString> token() const override { return m_value; }

private:
    std::optional<QString> m_value;
};

}  // namespace vpos::platform
