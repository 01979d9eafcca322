#pragma once
#include <QString>

#include <optional>

namespace vpos::platform {

// The receipt-link key: a secret of the installation, mixed into the hash of
// every digital-receipt link so that a guest cannot guess the link of
// another invoice. Like the access token it is never part of the preferences
// store and never logged or shown.
//
// $VASKORINE_RECEIPT_LINK_KEY, else the first line of the file
// "receipt-link-key" in the installation's configuration folder (see
// InstallationAccessToken). None when neither is set, or when the value is
// not 25 characters without blanks or control characters (logged without
// the value): the till then shares no digital receipts.
inline constexpr int kReceiptLinkKeyLength = 25;

std::optional<QString> receiptLinkKey();
bool isWellFormedReceiptLinkKey(const QString& key);

}  // namespace vpos::platform
